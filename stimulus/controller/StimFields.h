#ifndef KY_CONTROLLER_STIMFIELDS_H
#define KY_CONTROLLER_STIMFIELDS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ky::stim {

// The fields of a line of an old stimulus file: runs of characters other
// than `separators`; separators in a row count as one, so no field is empty.
std::vector<std::string> SplitFields(const std::string &line, const char *separators);

// A whole decimal number with an optional sign, or (with `hex`) a hexadecimal
// one after an optional "0x"; empty when the text is not one or leaves
// 32 bits.
std::optional<int64_t> ParseNumber(const std::string &text, bool hex = false);

} // namespace ky::stim

#endif
