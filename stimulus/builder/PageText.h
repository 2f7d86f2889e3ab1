#ifndef KY_BUILDER_PAGETEXT_H
#define KY_BUILDER_PAGETEXT_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// Small text rules the five pages share when they write SCL and workbook
// lines.
namespace ky::stim::pagetext {

// One line; the file layer gives it its carriage return and line feed.
void putLine(std::ostream &out, const std::string &line);
std::string trim(const std::string &text);
// The text between double quotes, each double quote inside doubled.
std::string quoted(const std::string &text);
// Lines up to (and including) `header`; false when the data ends first.
bool skipTo(std::istream &in, const std::string &header);
// The unit a page writes for a time: "cyc" is "ic", the rest as it is.
std::string sclUnit(const std::string &unit);
// The leading decimal digits of a text.
std::string leadingDigits(const std::string &text);
// The number of a text's leading decimal digits (0 for none), kept in
// range however many digits there are.
int64_t decimalValue(const std::string &text);

} // namespace ky::stim::pagetext

#endif
