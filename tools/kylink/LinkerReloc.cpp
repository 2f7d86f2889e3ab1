// Symbol relocation: the values of symbols and the addresses of line numbers,
// recorded relative to each object's own section start, become addresses of
// the target once every contribution has its place; then every external
// reference takes the value of its definition.
#include "Linker.h"

#include "UtAssert.h"
#include "UtDebug.h"
#include "UtMisc.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <string_view>
#include <vector>

namespace {

// Where one section of one input lay in the object's own frame (base) and
// where its contribution lies in the target (load).
struct Shift
{
    uint32_t base;
    uint32_t load;
};

// The record of a section placement placed; every section of a link is.
const ScnRecord &placedSection(const ScnTable &scns, size_t input, int number, const std::string &scnName)
{
    const ScnRecord *scn = scns.find(input, number, scnName);
    KY_ASSERT(scn && scn->isPlaced());
    return *scn;
}

// Section number to shift for input `input`, built once per input so that
// each symbol table is walked once. Indexed by the section number; the
// numbers of an input run from 1 without gaps, so the table stays small.
struct Shifts
{
    std::vector<Shift> cShift;
    std::vector<bool> cHas;

    const Shift *find(int number) const
    {
        return number >= 0 && size_t(number) < cHas.size() && cHas[size_t(number)] ? &cShift[size_t(number)]
                                                                                   : nullptr;
    }
};

Shifts sectionShifts(const Coff &coff, size_t input, const std::string &key, const ScnTable &scns)
{
    Shifts shifts;
    const size_t last = coff.cScnNum.empty() ? 0 : size_t(std::max(0, coff.cScnNum.rbegin()->first));
    shifts.cShift.resize(last + 1);
    shifts.cHas.resize(last + 1);
    for (const auto &[number, name] : coff.cScnNum) {
        if (number < 0)
            continue;
        auto header = coff.cScnHdr.find(name);
        KY_ASSERT(header != coff.cScnHdr.end());
        // Locations count in 32 bits in the object format; the memories
        // never hold a location beyond that.
        const uint32_t load = uint32_t(placedSection(scns, input, number, name).loadedStart(key));
        shifts.cShift[size_t(number)] = Shift{header->second.s_paddr, load};
        shifts.cHas[size_t(number)] = true;
    }
    return shifts;
}

} // namespace

bool Linker::relocateSymbols(std::string &)
{
    if (cStackDescSet) {
        const ScnRecord *stack = cScn.find(cStackName);
        KY_ASSERT(stack && stack->isPlaced());
        cStackSym.n_value = uint32_t(stack->allocatedStart());
        cStksizeSym.n_value = stack->allocatedSize();
    }

    const bool trace = bool(Debug("Linker::relocateSymbols"));
    for (size_t input = 0; input < cCoff.size(); ++input) {
        Coff &coff = *cCoff[input];
        const Shifts shifts = sectionShifts(coff, input, inputKey(input), cScn);
        Coff::SymbolTbl &table = coff.cSymbolTbl;
        // Aux entries are skipped, never read as symbols: their bytes may
        // look like anything.
        for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1) {
            syment &entry = table[i];
            if (!isRelocatable(entry))
                continue;
            const Shift *shift = shifts.find(entry.n_scnum);
            // Coff::verify has refused symbols of sections the object lacks.
            KY_ASSERT(shift);
            const uint32_t old = entry.n_value;
            entry.n_value = old - shift->base + shift->load;
            if (trace)
                std::cout << "Linker::relocateSymbols() - symbol '" << Coff::getName(entry, coff.cStringTbl)
                          << "' in section '" << coff.cName << ":" << coff.cScnNum.at(entry.n_scnum)
                          << "'  from " << hexPrint(old, 4) << " to " << hexPrint(entry.n_value, 4) << '\n';
        }
    }
    return true;
}

bool Linker::relocateLineInfo(std::string &)
{
    const bool trace = bool(Debug("Linker::relocateLineInfo"));
    for (size_t input = 0; input < cCoff.size(); ++input) {
        Coff &coff = *cCoff[input];
        const Shifts shifts = sectionShifts(coff, input, inputKey(input), cScn);
        for (const auto &[number, name] : coff.cScnNum) {
            // Only code has line addresses in program memory that move with
            // it; the lines of data sections keep what the object says.
            const ScnRecord *scn = cScn.find(input, number, name);
            if (!scn || scn->type() != Coff::text)
                continue;
            auto lines = coff.cLineInfo.find(name);
            if (lines == coff.cLineInfo.end())
                continue;
            const Shift *shift = shifts.find(number);
            KY_ASSERT(shift);
            for (coff_lineno &line : lines->second) {
                const uint32_t old = line.l_paddr;
                line.l_paddr = old - shift->base + shift->load;
                if (trace)
                    std::cout << "Linker::relocateLineInfo() - line num '" << line.l_lnno << "' in section '"
                              << coff.cName << ":" << name << "'  from " << hexPrint(old, 4) << " to "
                              << hexPrint(line.l_paddr, 4) << '\n';
            }
        }
    }
    return true;
}

bool Linker::resolveExternals(std::string &error)
{
    const bool trace = bool(Debug("Linker::resolveExternals"));
    for (const auto &coff : cCoff) {
        Coff::SymbolTbl &table = coff->cSymbolTbl;
        for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1) {
            syment &entry = table[i];
            if (!Coff::isExtReference(entry))
                continue;
            const std::string_view name = Coff::nameView(entry, coff->cStringTbl);
            const uint32_t old = entry.n_value;
            if (!name.empty() && name[0] == '.') {
                // A section reference: exactly one dot goes, so a section
                // whose own name begins with a dot is referred to by two.
                const std::string scnName(name.substr(1));
                const ScnRecord *scn = cScn.find(scnName);
                if (!scn || !scn->cHasSize) {
                    error = "could not resolve section reference '" + scnName + "' in file '" + coff->cName + "'.";
                    return false;
                }
                KY_ASSERT(scn->isPlaced());
                entry.n_value = uint32_t(scn->allocatedStart());
                if (trace)
                    std::cout << "Linker::resolveExternals() - resolving external reference symbol '" << scnName
                              << "' in file '" << coff->cName << "'; from " << hexPrint(old, 4)
                              << " to address " << entry.n_value << '\n';
                continue;
            }
            auto definition = cExtSymDef.find(name);
            if (definition == cExtSymDef.end()) {
                error = "could not resolve symbol '" + std::string(name) + "' in file '" + coff->cName + "'.";
                return false;
            }
            entry.n_value = definition->second->n_value;
            if (trace)
                std::cout << "Linker::resolveExternals() - resolving external reference symbol '" << name
                          << "' in file '" << coff->cName << "'; from " << hexPrint(old, 4) << " to "
                          << hexPrint(entry.n_value, 4) << '\n';
        }
    }
    return true;
}
