/*
 * Splits program output at its line ends and builds repeated text for tests.
 */
#include "TextLines.h"

namespace kytest {

std::vector<std::string> crlfLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find("\r\n", start);
        // For "a\r\nb" the last line has end 4, so start becomes 6 and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string repeat(const std::string &text, size_t times)
{
    std::string result;
    result.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

} // namespace kytest
