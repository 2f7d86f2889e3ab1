/*
 * Converts between UTF-8 bytes and UTF-16 units without losing bytes that are not valid UTF-8.
 * toUtf16 decodes one sequence at a time and turns each byte it cannot decode into a lone low
 * surrogate; toUtf8 recognises those units and writes the bytes back. Both directions rest on the
 * strict check in sequenceLength, which refuses encoded surrogates, so valid input cannot be
 * mistaken for a carried byte.
 */
#include "com/Text16.h"

namespace kp::com {

namespace {

// Length of the valid UTF-8 sequence at text[at], or 0 when it is not one.
size_t sequenceLength(std::string_view text, size_t at, char32_t &code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms, values past the last code point and surrogates. C0 80, for instance,
    // decodes to 0, below the minimum of 0x80 for two bytes.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    // No byte yields more than one unit, and four-byte sequences yield two, so this is enough for
    // the whole result.
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        char32_t code = 0;
        const size_t length = sequenceLength(text, at, code);
        if (length == 0) {
            // Bytes below 0x80 always decode, so the unit lies in U+DC80..U+DCFF: byte FF becomes
            // U+DCFF. Only one byte is skipped, and decoding starts afresh at the next.
            out += static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (code >> 10));
            out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        at += length;
    }
    return out;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        // Pairs are tested before carried bytes, since the low half of a real pair can fall in the
        // same range: D83D DC80 is U+1F480, not a stray byte 80.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[at + 1] - 0xDC00));
            ++at;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit & 0xFF);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Any other unpaired surrogate has no UTF-8 form and becomes the replacement
            // character.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string toUtf8(const char16_t *text)
{
    return text ? toUtf8(std::u16string_view(text)) : std::string();
}

} // namespace kp::com
