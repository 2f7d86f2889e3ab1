#ifndef KY_LEX_H
#define KY_LEX_H

#include "NewTypes.h"

#include <cstdint>
#include <string>

// One source line at a time: where it comes from, how it is prepared and
// split, and where it is dispatched.

// A line of at most this many characters is assembled.
const std::string::size_type kMaxSourceLine = 200;

// Makes text the main source file (file number 0) and puts the reader at
// its start.
void openMainSource(AsmState &st, std::string text);
// Puts the reader back at the main file's start and closes include files.
void rewindMainSource(AsmState &st);

// The next line: the list line (as listed) and the code line (the part
// before the comment, prepared for the split). At the end of the main file
// both are empty and the end-of-main-file flag is set.
void nextSourceLine(AsmState &st, std::string &listLine, std::string &codeLine);
// Assembles one line and lists it.
void processLine(AsmState &st, const std::string &listLine, const std::string &codeLine);
// Reads, prepares, assembles and lists the next line, as nextSourceLine and
// processLine would (the buffers are theirs). False when the lines have run
// out (both buffers emptied) or when the run has stopped or reached END
// (the line that showed it read and prepared, not assembled).
bool assembleNextLine(AsmState &st, std::string &listLine, std::string &codeLine);

// Splits a code line into st's label, opcode word, operand, line kind and
// row; false when the line is rejected (the error is reported).
bool splitSourceLine(AsmState &st, const std::string &codeLine);

// The first ";" outside quoted text, or the text's length.
std::string::size_type commentPosition(const std::string &line);
// Tabs replaced by blanks up to the next multiple of tabSize; the result
// stops growing at limit characters.
std::string expandTabs(const std::string &line, int32_t tabSize, std::string::size_type limit);
// The same into result, whose buffer is reused.
void expandTabsInto(const std::string &line, int32_t tabSize, std::string::size_type limit, std::string &result);

// ---- Substitution ----
// The limit that asks for the whole text with #define expansion; any other
// limit substitutes macro arguments only, in the tokens starting before it.
const std::string::size_type kSubstituteAll = 201;
// A whole line's substitution: Error[106] past 7 levels, Error[148] when
// the result grew past 200 characters.
std::string substituteLine(AsmState &st, const std::string &text, std::string::size_type limit, bool evaluateV);
// One level of it, for the #define arguments.
std::string substituteText(AsmState &st, const std::string &text, std::string::size_type limit, bool evaluateV,
                           int32_t level);

// "label op operand" with op one of the assignment operators.
void runAssignment(AsmState &st, const std::string &label, const std::string &op, const std::string &operand);

#endif
