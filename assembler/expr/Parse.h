#ifndef KY_PARSE_H
#define KY_PARSE_H

#include "NewTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// The assembler's one expression evaluator. Values are 32-bit and wrap. In
// object mode a value only the linker knows becomes one relocation of the
// word about to be emitted, when the caller allows it.
int32_t evaluate(AsmState &st, const std::string &text, bool relocationAllowed);
// The same over a view, so a caller need not copy the operand out of its line.
int32_t evaluate(AsmState &st, std::string_view text, bool relocationAllowed);
int32_t evaluate(AsmState &st, const char *text, bool relocationAllowed);
// The general parser alone, without the quick route evaluate takes for
// common operands: checks hold the two to the same results.
int32_t evaluateGeneral(AsmState &st, std::string_view text, bool relocationAllowed);

#endif
