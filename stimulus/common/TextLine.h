#ifndef KY_STIMULUS_TEXTLINE_H
#define KY_STIMULUS_TEXTLINE_H

#include <istream>
#include <string>

namespace ky::stim {

// Reads one line of a workbook or scenario file into `line`, without its
// line end (a line feed, or a carriage return and line feed). Empty lines
// count. False at the end of the data or on a read failure; a last line
// without a line end counts as the end, as the files are always written
// with one.
bool ReadTextLine(std::istream &in, std::string &line);

// True when the text is not empty and holds decimal digits only.
bool IsAllDigits(const std::string &text);

} // namespace ky::stim

#endif
