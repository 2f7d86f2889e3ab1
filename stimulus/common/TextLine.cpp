#include "TextLine.h"

namespace ky::stim {

bool ReadTextLine(std::istream &in, std::string &line)
{
    line.clear();
    if (!in.good())
        return false;
    std::getline(in, line);
    // getline sets eof when it met the end before a line feed: no line end.
    if (in.fail() || in.eof())
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool IsAllDigits(const std::string &text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace ky::stim
