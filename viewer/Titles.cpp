#include "Titles.h"

#include "AsciiCase.h"
#include "ReadFile.h"

#include <string_view>

std::string textTitle(const std::string &start)
{
    size_t end = 0;
    while (end < start.size() && static_cast<unsigned char>(start[end]) >= 0x20
           && static_cast<unsigned char>(start[end]) <= 0x7E)
        ++end;
    const std::string line = start.substr(0, end);
    const std::string upper = asciiUpper(line);

    // Longest first: the shorter prefixes are the tails of the older notes'
    // headings. Whatever stands before the prefix goes with it.
    static constexpr std::string_view prefixes[] = {
        "RELEASE NOTES FOR KYRANDEL(R) ",
        "RELEASE NOTES FOR KYRANDEL ",
        "RELEASE NOTES FOR ",
    };
    for (std::string_view prefix : prefixes) {
        size_t at = upper.find(prefix);
        if (at != std::string::npos)
            return line.substr(at + prefix.size());
    }
    return line;
}

std::optional<std::string> htmlTitle(const std::string &start)
{
    // The bytes are text up to a zero byte, as a list item is.
    const std::string text = textBeforeZero(start);
    const std::string upper = asciiUpper(text);
    static constexpr std::string_view open = "<TITLE>", close = "</TITLE>";
    const size_t openAt = upper.find(open);
    const size_t closeAt = upper.find(close);
    if (openAt == std::string::npos || closeAt == std::string::npos)
        return std::nullopt;
    const size_t from = openAt + open.size();
    // A closing tag before the opening one leaves the title open to the end
    // of the data read.
    if (closeAt < from)
        return text.substr(from);
    return text.substr(from, closeAt - from);
}
