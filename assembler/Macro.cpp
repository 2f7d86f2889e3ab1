/*
 * Keeps the #define table and the symbol table in step, entering each new define in both under one
 * shortened key.
 */
#include "Macro.h"

#include "Lister.h"
#include "SymTab.h"

void addDefine(AsmState &st, const std::string &name, const std::vector<std::string> &parameters,
               const std::string &text)
{
    // Cut before the duplicate test, so names alike in their first kMaxSymbolName characters count
    // as the same define.
    std::string key = name.substr(0, kMaxSymbolName);
    if (st.cDefineTable.count(key)) {
        reportError(st, 15, "\"" + key + "\" or redefining symbol that cannot be redefined");
        return;
    }
    DefineEntry entry;
    entry.cParameters = parameters;
    entry.cText = text.substr(0, 200);
    st.cDefineTable.emplace(key, entry);
    defineSymbol(st, key, parameters.empty() ? kKindMacroC : kKindMacroS, 1);
    // The symbol table lists a #define with its text.
    auto symbol = st.cSymbols.find(key);
    if (symbol != st.cSymbols.end())
        symbol->second.cText = entry.cText;
}

void freeMacros(AsmState &st)
{
    st.cDefineTable.clear();
}
