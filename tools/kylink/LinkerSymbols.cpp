// One string table for the whole link, and the tables of external
// definitions and references.
#include "Linker.h"

#include "ByteCodec.h"
#include "UtAssert.h"
#include "UtDebug.h"

#include <algorithm>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

// How many symbols' own entries of all inputs pass `test` (aux entries
// skipped): the size a table keyed by them is given up front.
template <class Test>
size_t countSymbols(const std::vector<std::unique_ptr<Coff>> &coffs, Test test)
{
    size_t count = 0;
    for (const auto &coff : coffs) {
        const Coff::SymbolTbl &table = coff->cSymbolTbl;
        for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1)
            count += test(table[i]) ? 1 : 0;
    }
    return count;
}

void setOffset(char *name, uint32_t offset)
{
    putLe32(reinterpret_cast<unsigned char *>(name) + 4, offset);
}

// A linker-defined external symbol: no section yet, no type, no aux entry.
syment linkerSymbol(const std::string &name, const Coff::StringTbl &strings)
{
    syment entry;
    Coff::setName(entry, strings, name);
    entry.n_scnum = N_UNDEF;
    entry.n_sclass = C_EXT;
    return entry;
}

// The merged offset of a text of an input's table. An empty text (only a
// damaged table holds one) reads as the merged table's last zero byte.
uint32_t mergedOffset(const Coff::StringTbl &merged, std::string_view text)
{
    uint32_t offset = 0;
    if (!text.empty() && merged.findText(text, offset))
        return offset;
    KY_ASSERT(text.empty());
    return merged.length() > 4 ? merged.length() - 1 : 4;
}

} // namespace

void Linker::mergeStringTbls()
{
    // Every text of every input once, in byte order. The views stay valid
    // until the inputs' tables are replaced, after the merged one is made.
    std::vector<std::string_view> strings;
    size_t total = 0;
    for (const auto &coff : cCoff)
        total += coff->cStringTbl.size();
    strings.reserve(total);
    for (const auto &coff : cCoff)
        for (const auto &[offset, text] : coff->cStringTbl)
            if (!text.empty())
                strings.push_back(text);
    std::sort(strings.begin(), strings.end());
    strings.erase(std::unique(strings.begin(), strings.end()), strings.end());

    cOutput.cStringTbl.clear();
    uint64_t offset = 4;
    for (std::string_view text : strings) {
        const uint32_t at = cOutput.cStringTbl.add(text);
        KY_ASSERT(at == offset);
        offset += text.size() + 1;
    }
    if (Debug("Linker::mergeStringTbls")) {
        std::cout << "Linker::mergeStringTbls() - cOutput=\n";
        cOutput.print(std::cout);
        std::cout << '\n';
    }
    for (const auto &coff : cCoff)
        replaceStringTbl(*coff, cOutput.cStringTbl);
}

void Linker::replaceStringTbl(Coff &coff, const Coff::StringTbl &merged)
{
    const Coff::StringTbl &old = coff.cStringTbl;
    for (auto &[name, header] : coff.cScnHdr)
        if (Coff::needsString(header))
            setOffset(header._s_name, mergedOffset(merged, Coff::nameView(header, old)));

    const bool trace = bool(Debug("Linker::replaceStringTbl"));
    Coff::SymbolTbl &table = coff.cSymbolTbl;
    for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1) {
        syment &entry = table[i];
        const std::string_view name = Coff::nameView(entry, old);
        const bool fileAux = i + 1 < coff.cAuxKind.size() && coff.cAuxKind[i + 1] == AUX_FILE;
        if (name == ".file" && entry.n_numaux > 0 && i + 1 < table.size() && fileAux) {
            // The file name lives in the aux entry; a ".file" without one
            // has nothing to move, and an entry of another kind holds no
            // string offset to rewrite.
            aux_file file = asAux<aux_file>(table[i + 1]);
            auto text = old.find(file.x_offset);
            if (text != old.end()) {
                if (trace) {
                    std::cout << "Linker::replaceStringTbl() - in file '" << coff.cName << "';    updating aux_file:\n";
                    ::print(file, std::cout);
                }
                file.x_offset = mergedOffset(merged, text->second);
                table[i + 1] = asSyment(file);
                if (trace) {
                    std::cout << "Linker::replaceStringTbl() - in file '" << coff.cName << "'; updated aux_file: \n";
                    ::print(file, std::cout);
                    std::cout << '\n';
                }
            }
        }
        // Every offset must point into the merged table, a ".file" name kept
        // in the table included.
        if (Coff::needsString(entry)) {
            if (trace) {
                std::cout << "Linker::replaceStringTbl() - in file '" << coff.cName << "';    updating symbol:\n";
                ::print(entry, std::cout);
            }
            setOffset(entry._n_name, mergedOffset(merged, name));
            if (trace) {
                std::cout << "Linker::replaceStringTbl() - in file '" << coff.cName << "'; updated symbol '" << name
                          << "': \n";
                ::print(entry, std::cout);
                std::cout << '\n';
            }
        }
    }
    // Every input now reads its names from the one merged table.
    coff.cStringTbl = merged;
}

bool Linker::buildExtSymDef(std::string &error)
{
    cCinitSym = linkerSymbol("_cinit", cOutput.cStringTbl);
    cExtSymDef["_cinit"] = &cCinitSym;
    if (cStackDescSet) {
        cStackSym = linkerSymbol("_stack", cOutput.cStringTbl);
        cStksizeSym = linkerSymbol("_stksize", cOutput.cStringTbl);
        cExtSymDef["_stack"] = &cStackSym;
        cExtSymDef["_stksize"] = &cStksizeSym;
    }
    const bool trace = bool(Debug("Linker::buildExtSymDef"));
    cExtSymDef.reserve(cExtSymDef.size() + countSymbols(cCoff, Coff::isExtDefinition));
    for (const auto &coff : cCoff) {
        Coff::SymbolTbl &table = coff->cSymbolTbl;
        for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1) {
            if (!Coff::isExtDefinition(table[i]))
                continue;
            const std::string_view name = Coff::nameView(table[i], coff->cStringTbl);
            if (!cExtSymDef.emplace(name, &table[i]).second) {
                error = "symbol '" + std::string(name) + "' has multiple definitions.";
                return false;
            }
            if (trace)
                std::cout << "Linker::buildExtSymDef() - adding external definition symbol '" << name << "' in file '"
                          << coff->cName << "'. \n";
        }
    }
    return true;
}

bool Linker::buildExtRefDef(std::string &error)
{
    cExtRefDef.reserve(countSymbols(cCoff, Coff::isExtReference));
    for (const auto &coff : cCoff) {
        Coff::SymbolTbl &table = coff->cSymbolTbl;
        for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1) {
            if (!Coff::isExtReference(table[i]))
                continue;
            const std::string_view name = Coff::nameView(table[i], coff->cStringTbl);
            // References to section names are resolved to section addresses.
            if (!name.empty() && name[0] == '.')
                continue;
            auto definition = cExtSymDef.find(name);
            if (definition == cExtSymDef.end()) {
                error = "could not find definition of symbol '" + std::string(name) + "' in file '" + coff->cName +
                        "'.";
                cExtRefDef.sortAll();
                return false;
            }
            cExtRefDef.append(&table[i], definition->second);
        }
    }
    cExtRefDef.sortAll();
    return true;
}
