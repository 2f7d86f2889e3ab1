#ifndef KY_TOOLBOX_H
#define KY_TOOLBOX_H

#include "NewTypes.h"
#include "TextKit.h"

#include <cstdint>
#include <string>
#include <string_view>

// The small routines every part of the assembler leans on that read or
// change the run state or report: the files of a run, texts in the run's
// radix and clock, the values of literals and the range checks. The helpers that need neither are TextKit's, included here.

// ---- Files ----
// The box "Couldn't open <role> "<name>"." and the stop flag, for an output
// of the output stage, whose reason also goes to the error and list files
// as Error[105].
void reportOutputFailure(AsmState &st, const std::string &name, const std::string &role);
// Judges a planned output of the run: the box its option's token gets
// ("Error in parameter"), or the open box for a default name or a path
// that is not a regular file, and the stop flag. False when refused.
bool planRunOutput(AsmState &st, const std::string &name, const std::string &token, const std::string &role);
// Removes an older output of a failed run, only when a plain regular file
// stands at the name: never a folder, a device, a FIFO or a link.
void removeOldOutput(const std::string &name);
// Reads a whole regular file; on failure reports Error[105] and returns
// false. A failure while reading throws IoFault. A file that is one of the
// run's outputs is refused before anything is written: the run stops and
// leaves every file as it was.
bool readTextFile(AsmState &st, const std::string &name, const std::string &role, std::string &content);

// ---- Text forms of numbers ----
// The value in the current radix.
std::string radixText(const AsmState &st, int32_t value);
// The run's date as "ddmmmyy" with English month names, and its time as
// hour * 100 + minute.
std::string dateText(const AsmState &st);
int32_t timeText(const AsmState &st);
// The current folder, ending in "/".
std::string currentDirectory(const AsmState &st);

// ---- Scanning source text ----
// The text inside the parentheses that open at open, with pos set past
// them; a group left open (Error[109]) takes the rest of the text.
std::string parenthesisedText(AsmState &st, std::string_view text, std::string::size_type open,
                              std::string::size_type &pos);
// ".org_<n>" with the next number of the run.
std::string nextOrgSectionName(AsmState &st);

// ---- Values of literals ----
// The value of a run of digits in the radix named; a digit outside it is
// reported and skipped.
uint32_t binaryValue(AsmState &st, std::string_view digits);
uint32_t decimalValue(AsmState &st, std::string_view digits);
uint32_t hexValue(AsmState &st, std::string_view digits);
uint32_t octalValue(AsmState &st, std::string_view digits);
uint32_t escapeValue(AsmState &st, char c);
// Upper-cases word and sets the radix it names; false when unknown.
bool setRadixByName(AsmState &st, std::string &word);
// "ON" or "OFF"; anything else reports Error[129] with expected and gives on.
bool onOffValue(AsmState &st, const std::string &word, const std::string &expected);

// ---- Range checks: out of range, the value is masked ----
void checkRange(AsmState &st, int32_t &value, int32_t lo, int32_t hi);
void checkBankRange(AsmState &st, int32_t &value, int32_t lo, int32_t hi);
void checkRangeTruncate(AsmState &st, int32_t &value, int32_t lo, int32_t hi);

#endif
