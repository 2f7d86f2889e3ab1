#ifndef KY_SYMTAB_H
#define KY_SYMTAB_H

#include "NewTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The symbol table, its redefinition rules, the cross-reference file and
// the symbol sections of the listing and the COD file.

// Symbol kinds: the COD file's symbol type codes.
enum : uint8_t {
    kKindAddress = 46,
    kKindConstant = 47,
    kKindMacroS = 62,
    kKindMacroA = 63,
    kKindMacroC = 64,
    kKindLocal = 137,
    kKindUnknown = 138,
    kKindVariable = 139,
    kKindExtern = 140,
    kKindGlobal = 141,
    kKindSegment = 142,
};

const std::string::size_type kMaxSymbolName = 32;

void defineSymbol(AsmState &st, const std::string &name, uint8_t kind, int32_t value);
// LOCAL inside a macro expansion: the name with the expansion's prefix.
void defineLocalSymbol(AsmState &st, const std::string &name, int32_t value);
void defineAddressLabel(AsmState &st, const std::string &name);
// The value, or 0 after Error[113]; name becomes the name found.
int32_t lookupSymbolValue(AsmState &st, std::string &name);
uint8_t symbolTypeOf(const AsmState &st, std::string &name);
// lookupSymbolValue, symbolTypeOf and getSymbolSection with one search;
// only while no name has the LOCAL prefix form (cPrefixedNames), since
// then every name resolves to itself.
void lookupPlainSymbol(AsmState &st, std::string &name, int32_t &value, uint8_t &kind, int32_t &section,
                       int32_t &objIndex);
// The same over a view, which is cut to the longest name as the string is.
void lookupPlainSymbol(AsmState &st, std::string_view &name, int32_t &value, uint8_t &kind, int32_t &section,
                       int32_t &objIndex);
void getSymbolSection(const AsmState &st, std::string &name, int32_t &section, int32_t &objIndex);
// The entry of exactly that name, or null; records no reference and reports
// nothing, so a caller may look before it commits to a use.
const Symbol *findSymbol(const AsmState &st, std::string_view name);
bool isSymbolDefined(AsmState &st, const std::string &name);
void deleteSymbol(AsmState &st, const std::string &name);
void clearSymbolTable(AsmState &st);
void removeLocalNames(AsmState &st);
// mark 1: a definition, 2: a use.
void addReference(AsmState &st, const std::string &name, int32_t mark);
void addReference(AsmState &st, std::string_view name, int32_t mark);

// The names in output order.
std::vector<std::string> sortedSymbolNames(const AsmState &st);
char kindLetter(uint8_t kind);

void setXrefFileName(AsmState &st, const std::string &name);
void writeXrefFile(AsmState &st);
// The cross-reference file written under a temporary name, to be put in
// place with the run's other outputs; null when none is asked for or it
// could not be created (then the stop flag is set).
std::unique_ptr<TextOut> prepareXrefFile(AsmState &st);
void listSymbolTable(AsmState &st);
void writeCodSymbolTable(AsmState &st);
void writeCodLongSymbols(AsmState &st);
// Both of them, from one sort of the symbols.
void writeCodSymbols(AsmState &st);

#endif
