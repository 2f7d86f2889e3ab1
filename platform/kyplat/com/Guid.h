/*
 * Defines the 128-bit identifier, its comparisons and its text form. One constexpr parser does the
 * reading for both makeGuid, which must succeed during compilation, and guidFromString, which
 * answers malformed text with an empty optional. The comparisons are constexpr too, and the
 * ordering lets identifiers serve as keys of sorted containers.
 */
#ifndef KP_COM_GUID_H
#define KP_COM_GUID_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kp::com {

// A 128-bit class or interface identifier, laid out as its text form reads:
// {data1-data2-data3-data4[0..1]-data4[2..7]}.
struct GUID
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    friend constexpr bool operator==(const GUID &a, const GUID &b)
    {
        if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.data4[i] != b.data4[i])
                return false;
        return true;
    }
    // Compares field by field and then byte by byte, all unsigned, which is also the order of the
    // upper-case text forms.
    friend constexpr bool operator<(const GUID &a, const GUID &b)
    {
        if (a.data1 != b.data1)
            return a.data1 < b.data1;
        if (a.data2 != b.data2)
            return a.data2 < b.data2;
        if (a.data3 != b.data3)
            return a.data3 < b.data3;
        for (int i = 0; i < 8; ++i)
            if (a.data4[i] != b.data4[i])
                return a.data4[i] < b.data4[i];
        return false;
    }
};

using IID = GUID;
using CLSID = GUID;

namespace detail {

constexpr int hexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", braces optional.
constexpr std::optional<GUID> parseGuid(std::string_view text)
{
    // Braces are dropped only as a pair; text with just one of them has 37 characters and fails
    // the length check.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    uint8_t bytes[16] = {};
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes stand where a byte would otherwise begin, for example at 8 after four bytes of
        // two digits. The fixed length of 36 keeps `at + 1` inside the text for all 16 bytes.
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            if (text[at] != '-')
                return std::nullopt;
            ++at;
        }
        const int high = hexValue(text[at]), low = hexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
        at += 2;
    }
    GUID guid;
    // Bytes are joined most significant first, so "0726E177" becomes 0x0726E177 whatever the
    // machine's byte order.
    guid.data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    guid.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.data4[i] = bytes[8 + i];
    return guid;
}

} // namespace detail

// An identifier written in its text form in a declaration; a malformed
// literal does not compile.
consteval GUID makeGuid(std::string_view text)
{
    const std::optional<GUID> guid = detail::parseGuid(text);
    // A throw cannot be part of a constant expression, so reaching it stops the compilation.
    if (!guid)
        throw "malformed GUID literal";
    return *guid;
}

// "{0726E177-A8F4-4FD6-9046-289E1CF8326A}": upper-case digits, braces.
std::string guidToString(const GUID &guid);
std::u16string guidToString16(const GUID &guid);
// Accepts the text form with or without braces, digits in either case.
std::optional<GUID> guidFromString(std::string_view text);

} // namespace kp::com

#endif
