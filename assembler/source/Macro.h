#ifndef KY_MACRO_H
#define KY_MACRO_H

#include "NewTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Conditional assembly, #defines, macros, WHILE loops and include files:
// the directives that decide which lines are assembled and where lines come
// from, and the routines the line supply and substitution use.

// ---- #define ----
// Enters a #define; a name that already has one gives Error[115].
void addDefine(AsmState &st, const std::string &name, const std::vector<std::string> &parameters,
               const std::string &text);
// Forgets every #define and macro (each pass starts without them).
void freeMacros(AsmState &st);
// The replacement of a #define used as word; text and pos are the line and
// the position after the word, moved past an argument list it consumes.
// The replacement is a view into the #define's text, or into storage when
// arguments were put in. False when word names no #define.
// level is the substitution's depth, which the argument list continues.
bool expandDefineUse(AsmState &st, std::string_view word, std::string_view text, std::string::size_type &pos,
                     std::string &storage, std::string_view &replacement, int32_t level);
// The argument bound to parameter word in the innermost call that has such
// a parameter; false when none has.
bool macroArgumentText(const AsmState &st, const std::string &word, std::string &argument);
// The same as a view into the call's arguments, valid while the call lasts.
bool macroArgumentView(const AsmState &st, std::string_view word, std::string_view &argument);

// ---- Macros ----
const MacroDef *findMacro(const AsmState &st, std::string_view name);
// Stores a line of the definition being made; true when the line is the
// ENDM that ends it (the line is then processed as ENDM).
bool storeMacroLine(AsmState &st, const std::string &listLine);
void callMacro(AsmState &st, const std::string &name, const std::string &operand);
void endMacroCall(AsmState &st);
// The next body line of the innermost call; false when its body is done
// (the call is then ended).
bool nextMacroLine(AsmState &st, std::string &line, uint32_t &lineNumber, uint16_t &fileNumber);
// The same as the body line itself, valid while the macro is defined;
// null when the body is done.
MacroBodyLine *nextMacroBodyLine(AsmState &st, uint32_t &lineNumber, uint16_t &fileNumber);

// ---- WHILE ----
// The next line of the innermost loop (a body line or its ENDW).
void nextWhileLine(AsmState &st, std::string &line, uint32_t &lineNumber, uint16_t &fileNumber);

// ---- Nesting ----
// Pops levels until the innermost is of the given kind; never an include
// level.
void unwindNesting(AsmState &st, uint8_t kind);

// ---- Directives ----
// Runs directive row (from 1, as findDirective gives it): through the
// directive table's handlers, and the ones that steer the line supply
// (conditionals, #define, macros, WHILE, INCLUDE) here, beside it.
void runDirective(AsmState &st, int32_t row, const std::string &label, const std::string &operand);
// Their handlers.
void dirIf(AsmState &st, const std::string &label, const std::string &operand);
void dirIfdef(AsmState &st, bool defined, const std::string &label, const std::string &operand);
void dirElse(AsmState &st, const std::string &label, const std::string &operand);
void dirEndif(AsmState &st, const std::string &label, const std::string &operand);
void dirDefine(AsmState &st, const std::string &label, const std::string &operand);
void dirUndefine(AsmState &st, const std::string &label, const std::string &operand);
void dirMacro(AsmState &st, const std::string &label, const std::string &operand);
void dirEndm(AsmState &st, const std::string &label, const std::string &operand);
void dirExitm(AsmState &st, const std::string &label, const std::string &operand);
void dirWhile(AsmState &st, const std::string &label, const std::string &operand);
void dirEndw(AsmState &st, const std::string &label, const std::string &operand);
void dirInclude(AsmState &st, const std::string &label, const std::string &operand);

#endif
