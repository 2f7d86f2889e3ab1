#ifndef KY_ASCIICASE_H
#define KY_ASCIICASE_H

#include <string>

// ASCII-only case folding, independent of the locale.
char asciiUpper(char c);
char asciiLower(char c);
std::string asciiUpper(const std::string &text);
std::string asciiLower(const std::string &text);
bool equalsNoCase(const std::string &a, const std::string &b);

#endif
