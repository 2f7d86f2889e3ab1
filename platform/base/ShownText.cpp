/*
 * Copies text to a new string, deciding at each position whether a whole character may pass or one
 * byte must be escaped. Printable ASCII passes directly; bytes from 0x80 up are measured by
 * utf8Length, whose 0 means escape. Other bytes, such as line feeds and tabs, are escaped too.
 */
#include "ShownText.h"

#include <cstdint>

namespace {

void escapeByte(std::string &out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The length of the well-formed UTF-8 character at `at`, not one of the
// 8-bit controls, or 0.
size_t utf8Length(const std::string &text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    uint32_t value = 0;
    // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so none of
    // them is a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates, values past the last character, and the
    // 8-bit controls are not shown as characters.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length: E0 80 80 decodes to 0, below 0x800, and is refused. C2 85
    // decodes to 0x85, an 8-bit control.
    if (value < least[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF || value <= 0x9F)
        return 0;
    return length;
}

} // namespace

std::string shownText(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += char(byte);
            ++i;
            continue;
        }
        const size_t length = byte >= 0x80 ? utf8Length(text, i) : 0;
        if (length == 0) {
            escapeByte(out, byte);
            // Only one byte is skipped, so the bytes after a broken lead are judged afresh and a
            // valid character among them survives.
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}
