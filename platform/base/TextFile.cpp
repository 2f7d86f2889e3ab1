/*
 * Converts line ends in memory, then hands the result to the output file in one write.
 */
#include "TextFile.h"

std::string toCrLf(const std::string &text)
{
    std::string result;
    // Room for one added byte per 16; text with shorter lines just makes the string grow.
    result.reserve(text.size() + text.size() / 16);
    // A line at a time: big files pass through here.
    std::string::size_type pos = 0;
    for (std::string::size_type end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
        result.append(text, pos, end - pos);
        result += "\r\n";
    }
    // The rest after the last line feed, empty when the text ends in one.
    result.append(text, pos, std::string::npos);
    return result;
}

bool TextFile::write(const std::string &text)
{
    return cOut.write(toCrLf(text));
}
