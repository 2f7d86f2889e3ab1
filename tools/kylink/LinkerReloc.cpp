// Symbol relocation: once every contribution has its place, each section of
// each input and of the output gets one record, found by number; the values
// of symbols and the addresses of line numbers, recorded relative to each
// object's own section start, become addresses of the target; then every
// external reference takes the value of its definition.
#include "Linker.h"

#include "UtAssert.h"
#include "UtDebug.h"
#include "UtMisc.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <string_view>
#include <vector>

bool Linker::indexSections(std::string &)
{
    cOutputScn.clear();
    cAddedScnNames.clear();
    cInputScn.clear();
    cInputScnFirst.clear();
    size_t total = 0;
    for (const auto &coff : cCoff)
        total += coff->cScnIndex.size();
    cInputScn.reserve(total);
    cInputScnFirst.reserve(cCoff.size());
    // At most each input section and its image, the table and the stack.
    cOutputScn.reserve(2 * total + 2);

    // One name, one record: the record holds its section's place, which is
    // this run's when the place holds the record.
    const auto placeOf = [this](ScnRecord &record) {
        const uint32_t place = record.cOutputPlace;
        return place < cOutputScn.size() && cOutputScn[place].cRecord == &record ? place : UINT32_MAX;
    };

    // A section the linker adds: placed later than the inputs' sections are
    // loaded, so its record and memory are looked up when the output is built.
    const auto add = [&](std::string name, OutputScn::Role role, Coff::ScnType type) {
        ScnRecord *record = cScn.find(name);
        if (record) {
            if (placeOf(*record) != UINT32_MAX)
                return placeOf(*record);
            record->cOutputPlace = uint32_t(cOutputScn.size());
        }
        cAddedScnNames.push_back(std::move(name));
        OutputScn scn;
        scn.cName = &cAddedScnNames.back();
        scn.cRole = role;
        scn.cType = type;
        scn.cRecord = record;
        cOutputScn.push_back(scn);
        return uint32_t(cOutputScn.size() - 1);
    };

    for (size_t input = 0; input < cCoff.size(); ++input) {
        const Coff &coff = *cCoff[input];
        const std::string key = inputKey(input);
        cInputScnFirst.push_back(cInputScn.size());
        for (const Coff::ScnRef &ref : coff.cScnIndex) {
            ScnRecord *record = cScn.find(input, ref.number, *ref.name);
            // Every section of a link is placed.
            KY_ASSERT(record && record->isPlaced());
            uint32_t place = placeOf(*record);
            if (place == UINT32_MAX) {
                place = record->cOutputPlace = uint32_t(cOutputScn.size());
                OutputScn scn;
                scn.cName = &record->cName;
                scn.cType = record->type();
                scn.cRecord = record;
                cOutputScn.push_back(scn);
                // An image follows its section, when that section is first numbered.
                if (scn.cType == Coff::data) {
                    const uint32_t image = add(getInitImageName(record->cName), OutputScn::image, Coff::romdata);
                    cOutputScn[place].cImage = image;
                }
            }
            KY_ASSERT(ref.header);
            InputScn scn;
            scn.cOutput = place;
            scn.cBase = ref.header->s_paddr;
            scn.cLoad = record->loadedStart(key);
            cInputScn.push_back(scn);
        }
    }
    add(cInitTableName, OutputScn::table, Coff::romdata);
    if (cStackDescSet)
        add(cStackName, OutputScn::stack, Coff::bss);

    // The name order: the records' own, when every section has a record.
    cOutputOrder.clear();
    cOutputOrder.reserve(cOutputScn.size());
    for (ScnRecord *record : cScn.ordered())
        if (const uint32_t place = placeOf(*record); place != UINT32_MAX)
            cOutputOrder.push_back(place);
    if (cOutputOrder.size() == cOutputScn.size())
        return true;
    std::vector<std::pair<std::string_view, uint32_t>> byName;
    byName.reserve(cOutputScn.size());
    for (uint32_t place = 0; place < cOutputScn.size(); ++place)
        byName.emplace_back(*cOutputScn[place].cName, place);
    std::sort(byName.begin(), byName.end());
    cOutputOrder.clear();
    for (const auto &entry : byName)
        cOutputOrder.push_back(entry.second);
    return true;
}

const Linker::InputScn *Linker::inputScn(size_t input, int number) const
{
    KY_ASSERT(input < cInputScnFirst.size());
    const Coff &coff = *cCoff[input];
    const Coff::ScnRef *ref = coff.section(number);
    if (!ref)
        return nullptr;
    return &cInputScn[cInputScnFirst[input] + size_t(ref - coff.cScnIndex.data())];
}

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
        Coff::SymbolTbl &table = coff.cSymbolTbl;
        // Aux entries are skipped, never read as symbols: their bytes may
        // look like anything.
        for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1) {
            syment &entry = table[i];
            if (!isRelocatable(entry))
                continue;
            const InputScn *scn = inputScn(input, entry.n_scnum);
            // Coff::verify has refused symbols of sections the object lacks.
            KY_ASSERT(scn);
            // Locations count in 32 bits in the object format; the memories
            // never hold a location beyond that.
            const uint32_t old = entry.n_value;
            entry.n_value = old - scn->cBase + uint32_t(scn->cLoad);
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
        const InputScn *scn = cInputScn.data() + cInputScnFirst.at(input);
        for (const Coff::ScnRef &ref : coff.cScnIndex) {
            const InputScn &placed = *scn++;
            // Only code has line addresses in program memory that move with
            // it; the lines of data sections keep what the object says.
            if (cOutputScn[placed.cOutput].cType != Coff::text || !ref.lines)
                continue;
            for (coff_lineno &line : *ref.lines) {
                const uint32_t old = line.l_paddr;
                line.l_paddr = old - placed.cBase + uint32_t(placed.cLoad);
                if (trace)
                    std::cout << "Linker::relocateLineInfo() - line num '" << line.l_lnno << "' in section '"
                              << coff.cName << ":" << *ref.name << "'  from " << hexPrint(old, 4) << " to "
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
