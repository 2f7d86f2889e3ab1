// Field splitting and number parsing for the old stimulus files.

#include "StimFields.h"

#include <cstring>

namespace ky::stim {

std::vector<std::string> SplitFields(const std::string &line, const char *separators)
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(separators, at);
        // Only separators are left, so trailing ones add no field.
        if (start == std::string::npos)
            break;
        size_t end = line.find_first_of(separators, start);
        if (end == std::string::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        // Stays on the separator that ended the field; the next search skips it with its
        // neighbours, so "a,,b" split at commas gives "a" and "b".
        at = end;
    }
    return fields;
}

std::optional<int64_t> ParseNumber(const std::string &text, bool hex)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // Needs a character after the prefix: a bare "0x" is not skipped and fails at the "x".
    if (hex && text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        at += 2;
    // Empty text or a lone sign.
    if (at == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        // Tested after each digit, so a text of any length is rejected long before the 64-bit
        // value could overflow.
        if (value > 0xFFFFFFFFll)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Hexadecimal may fill all 32 bits, up to FFFFFFFF, while decimal stops at 2147483647. Both go
    // down to -2147483648.
    if (value < INT32_MIN || value > (hex ? int64_t{0xFFFFFFFF} : int64_t{INT32_MAX}))
        return std::nullopt;
    return value;
}

} // namespace ky::stim
