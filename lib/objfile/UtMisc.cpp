/*
 * Small text and number helpers that keep no state between calls. Number parsing goes through
 * convert(), which stops at the first character that is not a digit of the base, so "12ab" in
 * decimal gives 12 and a text without digits gives 0.
 */
#include "UtMisc.h"

#include <cstdio>

namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Above every base used here, so any other character ends the digit loop.
    return 99;
}

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The C library's unsigned conversion, held to 32 bits: overflow saturates
// at 0xFFFFFFFF and a minus sign negates modulo 2^32.
uint32_t convert(const std::string &text, std::string::size_type pos, int base)
{
    while (pos < text.size() && isBlank(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The prefix is skipped only when a hex digit follows; otherwise the "0" is read as the number
    // and the "x" ends it.
    if (base == 16 && pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')
        && digitValue(text[pos + 2]) < 16)
        pos += 2;
    uint64_t value = 0;
    bool overflow = false;
    for (; pos < text.size() && digitValue(text[pos]) < base; ++pos) {
        value = value * base + digitValue(text[pos]);
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            // Clamping keeps the next multiplication by the base well inside 64 bits, however many
            // digits follow.
            value = 0xFFFFFFFFu;
        }
    }
    // Overflow wins over the sign: "-4294967296" gives 0xFFFFFFFF, not 0.
    if (overflow)
        return 0xFFFFFFFFu;
    uint32_t result = static_cast<uint32_t>(value);
    return negative ? static_cast<uint32_t>(0u - result) : result;
}

} // namespace

uint32_t str2ul(const std::string &text)
{
    // The first character is not looked at.
    if (text.size() >= 3 && (text[1] == 'x' || text[1] == 'X'))
        return convert(text, 2, 16);
    return convert(text, 0, 10);
}

std::string quote(const std::string &text)
{
    return "\"" + text + "\"";
}

std::string unquote(const std::string &text)
{
    std::string result;
    for (char c : text)
        if (c != '"')
            result += c;
    return result;
}

std::list<std::string> split(const std::string &text, char separator)
{
    std::list<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == separator) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // Only a trailing empty piece is dropped: "a,,b," split at ',' gives "a", "" and "b".
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

bool extractToken(std::istream &in, std::string &token)
{
    token.clear();
    while (in && isBlank(in.peek()))
        in.get();
    bool quoting = false;
    bool appended = false;
    // Reading past the end fails the stream and ends the loop, so a last token needs no blank
    // after it. The quotes themselves are not stored; a bare "" or an unclosed quote makes the
    // result false.
    for (int c = in.get(); in; c = in.get()) {
        if (c == '"') {
            quoting = !quoting;
        } else if (!quoting && isBlank(c)) {
            break;
        } else {
            token += static_cast<char>(c);
            appended = true;
        }
    }
    return appended && !quoting;
}

uint32_t swapBytes(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

std::string hexPrint(uint32_t value, int bytes)
{
    if (bytes < 1 || bytes > 4)
        return "<NaN>";
    // Four bytes need no mask, and shifting a 32-bit value by 32 would be undefined. With bytes 1,
    // 0x1234 prints as "0x34".
    if (bytes < 4)
        value &= (1u << (8 * bytes)) - 1;
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", 2 * bytes, value);
    return text;
}
