#include "TextFile.h"

std::string toCrLf(const std::string &text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

bool TextFile::write(const std::string &text)
{
    return cOut.write(toCrLf(text));
}
