#ifndef KY_DIRECTIV_H
#define KY_DIRECTIV_H

#include "NewTypes.h"

#include <cstdint>
#include <string>

// The directive handlers. Each takes the line's label (up to 32
// characters) and operand (up to 200); dispatchDirective has already
// applied the row's label and operand rules.

// Applies the label and operand rules of directive row (from 1, as
// findDirective gives it) and runs its handler. False, with the rules
// applied, for the line supply's own directives (IF and its kin, #define,
// MACRO, ENDM, EXITM, WHILE, ENDW, INCLUDE): runDirective runs those.
[[nodiscard]] bool dispatchDirective(AsmState &st, int32_t row, const std::string &label, const std::string &operand);

// A line inside a CBLOCK block.
void dispatchCblockLine(AsmState &st, const std::string &line);

// ---- DirectivCore.cpp: the end, processor, radix and symbol directives ----
// Selects the processor (selectProcessor's result), then tells the COD
// writer, the symbol table (__<name>) and the object writer, in that order.
int32_t useProcessor(AsmState &st, const std::string &name);
void dirEnd(AsmState &st, const std::string &label, const std::string &operand);
void dirProcessor(AsmState &st, const std::string &label, const std::string &operand);
void dirRadix(AsmState &st, const std::string &label, const std::string &operand);
void dirEqu(AsmState &st, const std::string &label, const std::string &operand);
void dirSet(AsmState &st, const std::string &label, const std::string &operand);

// ---- DirectivSection.cpp: the object file's sections ----
// Opens or resumes a section named name (the label, or the directive's
// default name); an address text makes it absolute.
void openSection(AsmState &st, const std::string &name, const std::string &address, uint32_t flags, bool packed);
// The nine section directives; handler tells which.
void dirSection(AsmState &st, uint8_t handler, const std::string &label, const std::string &operand);

#endif
