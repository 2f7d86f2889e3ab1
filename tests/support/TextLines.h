#ifndef KY_TEST_TEXTLINES_H
#define KY_TEST_TEXTLINES_H

#include <string>
#include <vector>

namespace kytest {

// The lines of a text the programs write with carriage return and line
// feed, without their ends; a last line without an end counts too, a text
// that ends in one gives no empty last line.
std::vector<std::string> crlfLines(const std::string &text);

// The text written `times` times over.
std::string repeat(const std::string &text, size_t times);

} // namespace kytest

#endif
