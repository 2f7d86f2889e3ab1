#ifndef KY_DIRECTIVDATA_H
#define KY_DIRECTIVDATA_H

#include "NewTypes.h"
#include "TextKit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The directives that place data, reserve space, move the location
// counter, define lists of symbols and select banks and pages. Each takes
// the line's label and operand as dispatchDirective hands them on.

// ---- DirectivData.cpp: DB, DW and DATA, DA, DT, DE ----
// The start of a directive that places data or code: the label names the
// location counter and the list line shows it; false, after the report,
// while no processor is selected.
bool startPlacing(AsmState &st, const std::string &label);
// The items of a list as splitListItems (TextKit) gives them, as views into
// text, into a vector the caller reuses.
void splitListViews(std::string_view text, std::vector<std::string_view> &items, bool &trailingComma);
enum class DataDirective : uint8_t { Db, Dw, Da, Dt, De };
void dirData(AsmState &st, DataDirective which, const std::string &label, const std::string &operand);
// The data list of those directives: mode 0 bytes, 1 words, 2 one word per
// byte added to base; sevenBit packs two 7-bit characters to a word.
void emitDataList(AsmState &st, const std::string &operand, int32_t mode, int32_t base, bool sevenBit);

// ---- DirectivSpace.cpp: FILL, RES, ORG ----
void dirFill(AsmState &st, const std::string &label, const std::string &operand);
void dirRes(AsmState &st, const std::string &label, const std::string &operand);
void dirOrg(AsmState &st, const std::string &label, const std::string &operand);

// ---- DirectivSymbols.cpp: symbol lists and CBLOCK ----
// A comma-separated list of names, each optionally "= expression", defined
// with the given symbol kind (CONSTANT, VARIABLE, EXTERN, GLOBAL, LOCAL).
void defineSymbolList(AsmState &st, const std::string &operand, uint8_t kind);
void dirSymbolList(AsmState &st, uint8_t kind, const std::string &label, const std::string &operand);
void dirCblock(AsmState &st, const std::string &label, const std::string &operand);
void dirEndc(AsmState &st, const std::string &label, const std::string &operand);
// A line inside a CBLOCK: names to number, or the ENDC that ends the block.
void cblockLine(AsmState &st, const std::string &codeLine);

// ---- DirectivSelect.cpp: bank and page selection ----
void dirBanksel(AsmState &st, const std::string &label, const std::string &operand);
void dirBankisel(AsmState &st, const std::string &label, const std::string &operand);
void dirPagesel(AsmState &st, const std::string &label, const std::string &operand);
void dirPageselw(AsmState &st, const std::string &label, const std::string &operand);

#endif
