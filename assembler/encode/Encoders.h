#ifndef KY_ENCODERS_H
#define KY_ENCODERS_H

#include "NewTypes.h"

#include <cstdint>
#include <string>

// The entry points from the line engine into the instruction encoders.
// row is the row number (from 1) that findInstruction or findPseudoOp gave
// in the current core's table. With no processor selected both report
// Error[131] and emit nothing.
void runInstructionHandler(AsmState &st, int32_t row, const std::string &operand);
void runPseudoOpHandler(AsmState &st, int32_t row, const std::string &operand);

#endif
