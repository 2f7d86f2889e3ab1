#ifndef KY_UTMISC_H
#define KY_UTMISC_H

#include <cstdint>
#include <istream>
#include <list>
#include <string>

#include "AsciiCase.h"

// Reads a number: a text of three or more characters whose second character
// is "x" or "X" is hexadecimal from its third character on, anything else is
// decimal. Bad text gives a defined value and is never reported.
uint32_t str2ul(const std::string &text);

std::string quote(const std::string &text);
std::string unquote(const std::string &text);
std::list<std::string> split(const std::string &text, char separator);

// Reads one blank-separated token; double quotes group blanks into it.
bool extractToken(std::istream &in, std::string &token);

uint32_t swapBytes(uint32_t value);

// "0x" and two lower-case hex digits per byte, for 1 to 4 bytes.
std::string hexPrint(uint32_t value, int bytes);

#endif
