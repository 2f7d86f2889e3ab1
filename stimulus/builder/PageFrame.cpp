/*
 * Implements the frame's stateless text conversions: register names and values into SCL form,
 * clock times into seconds and back, and free text into numbers. The readers in the unnamed
 * namespace take the number that leads a text and saturate instead of overflowing; the public
 * helpers build on them and bring results into 32-bit range. Several helpers rewrite the caller's
 * string, so a caller that still needs the old text must keep a copy.
 */
#include "PageFrame.h"

#include "TextLine.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <vector>

namespace ky::stim {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The leading hexadecimal number of a text ("0x" allowed), saturating at
// the largest 32-bit value; 0 when there is none.
uint32_t leadingHex(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // The prefix is skipped only when a hex digit follows it, so "0x1F" gives 31 while a bare "0x"
    // is read as the digit 0.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && isHexDigit(text[i + 2]))
        i += 2;
    uint64_t value = 0;
    for (; i < text.size() && isHexDigit(text[i]); ++i) {
        value = value * 16 + static_cast<uint64_t>(hexValue(text[i]));
        // Pinning the value just above the 32-bit range after each digit keeps the next
        // multiplication far inside 64 bits, however long the text is.
        if (value > std::numeric_limits<uint32_t>::max())
            value = std::numeric_limits<uint32_t>::max() + uint64_t{1};
    }
    return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                         : static_cast<uint32_t>(value);
}

// Reads a signed decimal number at `i` (blanks first, as the C library
// does); false when there is none. The value saturates far beyond 32 bits.
bool readDecimal(const std::string &text, size_t &i, int64_t &value)
{
    size_t j = i;
    while (j < text.size() && isBlank(text[j]))
        ++j;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
        negative = text[j++] == '-';
    // Neither `i` nor `value` has been touched yet, so after a failure the caller still has its
    // own position and default.
    if (j >= text.size() || text[j] < '0' || text[j] > '9')
        return false;
    int64_t number = 0;
    for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j)
        number = std::min<int64_t>(number * 10 + (text[j] - '0'), int64_t{1} << 40);
    value = negative ? -number : number;
    i = j;
    return true;
}

} // namespace

std::string CPageFrame::Indent(int level)
{
    return std::string(static_cast<size_t>(std::clamp(level, 0, 9)) * 4, ' ');
}

// An empty value leaves the name whole as well. Otherwise "PORTB" with "0x05" becomes "PORTB.RB"
// with "0000000000000101"; a name that matches no pattern keeps both texts unchanged.
void CPageFrame::MapPortRegisterToBits(std::string &name, std::string &value)
{
    if (value.empty())
        return;
    bool applied = false;
    if (name.size() == 5 && name.compare(0, 4, "PORT") == 0) {
        name = "PORT" + std::string(1, name[4]) + ".R" + std::string(1, name[4]);
        applied = true;
    }
    if (name.size() == 5 && name.compare(0, 4, "TRIS") == 0) {
        name = "TRIS" + std::string(1, name[4]) + ".TRIS" + std::string(1, name[4]);
        applied = true;
    }
    if (name.size() == 4 && name.compare(0, 3, "LAT") == 0) {
        name = "LAT" + std::string(1, name[3]) + ".LAT" + std::string(1, name[3]);
        applied = true;
    }
    // These names have no port letter, so the length tests above pass them by. A name already
    // rewritten above contains a dot and cannot match here.
    if (name == "GPIO") {
        name = "GPIO.GP";
        applied = true;
    } else if (name == "TRIS") {
        name = "TRIS.TRISIO";
        applied = true;
    } else if (name == "TRISIO") {
        name = "TRISIO.TRISIO";
        applied = true;
    }
    if (!applied)
        return;
    // Only the low 16 bits survive, and bit 15 becomes the first character.
    const uint32_t bits = leadingHex(value) & 0xFFFFu;
    value.assign(16, '0');
    for (int bit = 0; bit < 16; ++bit)
        if (bits & (1u << bit))
            value[static_cast<size_t>(15 - bit)] = '1';
}

void CPageFrame::FormatHexDigits(std::string &value, int n)
{
    if (value == "x" || value == "X") {
        value = "X";
        return;
    }
    if (value.empty())
        return;
    const size_t width = static_cast<size_t>(std::max(n, 0));
    // Works from the right: with n = 4, "1f" gives "001F" and "12345" gives "2345". A character
    // that is not a hex digit becomes 0 in its place.
    std::string result(width, '0');
    const size_t take = std::min(width, value.size());
    for (size_t k = 0; k < take; ++k) {
        char c = value[value.size() - take + k];
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
        result[width - take + k] = isHexDigit(c) ? c : '0';
    }
    value = result;
}

std::string CPageFrame::FormatSignalValue(uint32_t type, uint32_t width, const std::string &value)
{
    // Only the first character counts here; an empty text is written as '1'.
    if (type == 6 || type == 100)
        return !value.empty() && value[0] == '0' ? "'0'" : "'1'";
    if (type == 101) {
        // The zeros in front pad short values: "101" at width 8 gives B"00000101". A longer value
        // loses its leading digits.
        const std::string digits = "0000000000000000" + value;
        const size_t take = std::min<size_t>(width, digits.size());
        return "B\"" + digits.substr(digits.size() - take) + "\"";
    }
    return "16#" + value + "#";
}

std::string CPageFrame::SclTimeUnit(std::string &time, const std::string &unit)
{
    if (unit == "cyc")
        return "ic";
    if (unit == "h:m:s") {
        // This replaces the text of `time`, so a caller must write the time after asking for the
        // unit, not before.
        HmsToSeconds(time);
        return "sec";
    }
    return unit;
}

// Each further part multiplies the sum by 60: "1:02:03" gives 1, 62, then 3723. Reading stops
// after three parts, and a text without a number counts as 0. On false the text is unchanged.
bool CPageFrame::HmsToSeconds(std::string &text)
{
    // The parts as a scanner reads them: a number, then ":" and the next.
    std::vector<int64_t> parts;
    size_t i = 0;
    for (;;) {
        int64_t part = 0;
        if (!readDecimal(text, i, part))
            break;
        parts.push_back(part);
        if (parts.size() == 3 || i >= text.size() || text[i] != ':')
            break;
        ++i;
    }
    int64_t seconds = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        // Only the parts after the first are held to 59, so "90:00" is accepted as 5400 seconds.
        if (parts[k] < 0 || (k > 0 && parts[k] > 59))
            return false;
        seconds = seconds * 60 + parts[k];
    }
    if (seconds > std::numeric_limits<int32_t>::max())
        return false;
    text = std::to_string(seconds);
    return true;
}

void CPageFrame::SecondsToHms(std::string &text)
{
    size_t i = 0;
    int64_t s = 0;
    if (!readDecimal(text, i, s))
        s = 0;
    s = std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    char buffer[48];
    // Leading units that would be zero are dropped: 3723 gives "1:02:03", 125 gives "2:05" and 45
    // stays "45". Negative numbers fall through to plain seconds.
    if (s >= 3600)
        std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64 ":%02" PRId64, s / 3600, s / 60 % 60, s % 60);
    else if (s >= 60)
        std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64, s / 60, s % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%" PRId64, s);
    text = buffer;
}

bool CPageFrame::ConvertHmsCell(std::string &text)
{
    if (text.empty())
        return false;
    // Converting a copy keeps the cell's text when it is refused. The round trip also carries
    // large parts over, so "90:00" becomes "1:30:00".
    std::string seconds = text;
    if (!HmsToSeconds(seconds))
        return false;
    SecondsToHms(seconds);
    text = seconds;
    return true;
}

bool CPageFrame::NormalizeDecimal(std::string &text)
{
    size_t i = 0;
    int64_t number = 0;
    if (!readDecimal(text, i, number))
        number = 0;
    number = std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    const std::string result = std::to_string(number);
    // Has to be compared before `text` is overwritten. "007" is rewritten as "7" and so reports
    // false.
    const bool exact = result == text && ky::stim::IsAllDigits(text);
    text = result;
    return exact;
}

uint32_t CPageFrame::ReadHex(const std::string &text)
{
    return leadingHex(text);
}

bool CPageFrame::IsAllDigits(const std::string &text)
{
    return ky::stim::IsAllDigits(text);
}

} // namespace ky::stim
