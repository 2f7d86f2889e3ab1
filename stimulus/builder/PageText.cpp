/*
 * Holds the small text rules for writing and reading SCL and workbook lines. The functions keep no
 * state; the only thing they change is the stream they are given.
 */
#include "PageText.h"

#include "TextLine.h"

#include <algorithm>
#include <cctype>

namespace ky::stim::pagetext {

void putLine(std::ostream &out, const std::string &line)
{
    out << line << '\n';
}

std::string trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string quoted(const std::string &text)
{
    std::string result = "\"";
    for (char c : text) {
        if (c == '"')
            result += '"';
        result += c;
    }
    return result + "\"";
}

bool skipTo(std::istream &in, const std::string &header)
{
    std::string line;
    // The whole line must equal the header. A failed search has read the stream to its end, so
    // later sections can no longer be found from there.
    while (ReadTextLine(in, line))
        if (line == header)
            return true;
    return false;
}

std::string sclUnit(const std::string &unit)
{
    return unit == "cyc" ? "ic" : unit;
}

std::string leadingDigits(const std::string &text)
{
    size_t n = 0;
    // The cast matters because isdigit is undefined for negative char values.
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n])))
        ++n;
    return text.substr(0, n);
}

int64_t decimalValue(const std::string &text)
{
    int64_t value = 0;
    // Digits after the limit is passed are ignored, so the result stays near 10^13 at most.
    for (char c : leadingDigits(text)) {
        // Far beyond any time a stimulus holds; keeps sums from overflowing.
        if (value > 1'000'000'000'000LL)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace ky::stim::pagetext
