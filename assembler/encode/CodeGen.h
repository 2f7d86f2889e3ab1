#ifndef KY_CODEGEN_H
#define KY_CODEGEN_H

#include "NewTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// The only ways generated code and data leave a handler, and the operand
// routines the instruction encoders share. Both passes call them alike, so
// each emits the same number of units in pass 1 as in pass 2.

// One program word: fitted to the core, added to the list line's code
// column (with "?" for the digits the linker patches) and stored at the
// location counter. In object mode outside a code section it reports
// Error[152] and emits nothing.
void emitWord(AsmState &st, int32_t value);
// One data word of an object-mode data section: its low byte goes to the
// section contents; the location advances by 2.
void emitDataWord(AsmState &st, int32_t value);
// One byte.
void emitByte(AsmState &st, int32_t value);
// Truncates value to a program word of the core type, with Message[303]
// when it did not fit.
void fitWordToCore(AsmState &st, int32_t &value);

// A word the data directives pack from two bytes: set cPackedWord before
// emitWord and say which of the two bytes were relocatable, so the list
// line shows the right digits as "?". emitWord clears all three.
// (AsmState::Image::cPackedWord, cPackedFirstRelocatable, cPackedSecondRelocatable)

// ---- Operand routines; each replaces the text by its decimal result ----
// "" gives 1 (Message[305] except on core type 7), "F" 1, "W" 0; anything
// else is evaluated and limited to 0..1.
int32_t destinationOperand(AsmState &st, std::string &operand);
// The access bit of a core type 7 instruction for register reg; empty: 0
// inside the access bank, else 1.
int32_t accessBitOperand(AsmState &st, std::string &operand, int32_t reg, bool regRelocatable);
// "" gives 0; anything else is evaluated and limited to 0..1.
int32_t flagOperand(AsmState &st, std::string &operand);
bool inAccessBank(const AsmState &st, int32_t reg);

// ---- The same on a view of the text, which is left as it is ----
int32_t destinationValue(AsmState &st, std::string_view operand);
int32_t accessBitValue(AsmState &st, std::string_view operand, int32_t reg, bool regRelocatable);
int32_t flagValue(AsmState &st, std::string_view operand);

// Evaluates an operand text held in a view, through a reused buffer.
int32_t evaluateView(AsmState &st, std::string_view text, bool relocationAllowed);
// The same for the operand of an instruction or data item, whose word
// count never depends on the value. Pass 1 keeps only the location and the
// lasting side effects of an evaluation, and only "$" (a label in object
// mode) and the section operators (symbols) have any; without them the
// text is not evaluated in pass 1, and 0 stands in for the value.
int32_t evaluateCodeOperand(AsmState &st, std::string_view text, bool relocationAllowed);
// True when pass 1 evaluates no part of text: no piece an encoder cuts from
// it (a field, a literal, an offset without its brackets) can then hold "$"
// or a section operator. False may also mean "cannot tell".
bool passOneSkipsWhole(const AsmState &st, std::string_view text);

#endif
