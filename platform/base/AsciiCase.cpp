/*
 * Folds case for the 26 unaccented letters only; the string forms and the comparison apply the
 * single-character forms byte by byte, so other bytes pass unchanged.
 */
#include "AsciiCase.h"

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiUpper(const std::string &text)
{
    std::string result(text);
    for (char &c : result)
        c = asciiUpper(c);
    return result;
}

std::string asciiLower(const std::string &text)
{
    std::string result(text);
    for (char &c : result)
        c = asciiLower(c);
    return result;
}

bool equalsNoCase(const std::string &a, const std::string &b)
{
    // Folding never changes a length, so unequal sizes settle the answer at once.
    if (a.size() != b.size())
        return false;
    for (std::string::size_type i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}
