// Section placement in its fixed order of steps, the stack, and the record
// of where each input's contribution lies.
#include "Linker.h"

#include "UtAssert.h"
#include "UtDebug.h"

#include <iostream>
#include <set>
#include <utility>
#include <vector>

namespace {

using SizeSet = std::multiset<std::pair<std::string, uint32_t>, pair_less>;

std::string unknownType(const std::string &section)
{
    return "unknown section type for section '" + section + "'.";
}

} // namespace

std::list<Memory> *Linker::memoryList(const std::string &section)
{
    switch (cScnType.at(section)) {
    case Coff::text:
    case Coff::romdata:
        return &cCodePage;
    case Coff::data:
    case Coff::bss:
        // No fallback between lists: a shared section goes to SHAREBANKs only.
        if (cScnShare.at(section))
            return &cShareBanks;
        if (cScnAccess.at(section))
            return &cAccessBanks;
        return &cDataBanks;
    default:
        return nullptr;
    }
}

std::string Linker::directiveMemory(const std::string &section, const SectionDesc &desc) const
{
    const Coff::ScnType type = cScnType.at(section);
    return type == Coff::text || type == Coff::romdata ? desc.getLoadMemory() : desc.getRunMemory();
}

bool Linker::isStackAssigned() const
{
    return cStackDescSet && !cStackDesc.getRunMemory().empty();
}

bool Linker::allocateStack(std::string &error)
{
    if (!cStackDescSet)
        return true;
    const uint32_t size = cStackDesc.getSize();
    const std::string memName = cStackDesc.getRunMemory();
    if (memName.empty())
        return allocateRelUnassigned(cDataBanks, cStackName, size, false, error);
    std::list<Memory>::iterator found;
    for (std::list<Memory> *list : {&cDataBanks, &cShareBanks, &cAccessBanks})
        if (hasName(*list, found, memName))
            return allocateRelAssigned(*list, memName, cStackName, size, false, error);
    error = "undefined DATABANK/SHAREBANK '" + memName + "' for STACK. ";
    return false;
}

bool Linker::mapSections(std::string &error)
{
    const bool trace = bool(Debug("Linker::mapSections"));
    std::vector<std::string> absolute;
    std::set<std::string> images;
    for (const auto &[name, isAbs] : cScnAbs) {
        if (isAbs)
            absolute.push_back(name);
        if (cScnType.at(name) == Coff::data)
            images.insert(getInitImageName(name));
    }

    // 1. Absolute sections at their own addresses.
    for (const std::string &name : absolute) {
        std::list<Memory> *list = memoryList(name);
        if (!list) {
            error = unknownType(name);
            return false;
        }
        const uint32_t start = cScnAbsStart.at(name);
        const uint32_t size = cScnAbsSize.at(name);
        const bool overlay = cScnOverlay.at(name);
        std::list<SectionDesc>::iterator desc;
        if (hasName(cSectionDescs, desc, name)) {
            if (trace) {
                std::cout << "Linker::mapSections() - absolute section '" << name << "' has the following SECTION:\n   ";
                desc->print(std::cout);
            }
            if (!allocateAbsAssigned(*list, directiveMemory(name, *desc), name, start, size, overlay, error))
                return false;
        } else if (!allocateAbsUnassigned(*list, name, start, size, overlay, error)) {
            return false;
        }
    }

    // 2. The stack and the table where the script assigns them.
    if (isStackAssigned() && !allocateStack(error))
        return false;
    if (isInitTableAssigned() && !allocateInitTable(error))
        return false;

    // 3. Sections that SECTION directives assign, in directive order.
    std::vector<std::string> assigned;
    for (const SectionDesc &desc : cSectionDescs) {
        const std::string &name = desc.getName();
        auto isAbs = cScnAbs.find(name);
        if ((isAbs != cScnAbs.end() && !isAbs->second) || images.count(name))
            assigned.push_back(name);
    }
    for (const std::string &name : assigned) {
        if (images.count(name)) {
            if (!allocateInitSection(name, error))
                return false;
            continue;
        }
        std::list<SectionDesc>::iterator desc;
        hasName(cSectionDescs, desc, name);
        if (trace) {
            std::cout << "Linker::mapSections() - relocatable section '" << name << "' has the following SECTION:\n   ";
            desc->print(std::cout);
        }
        std::list<Memory> *list = memoryList(name);
        if (!list) {
            error = unknownType(name);
            return false;
        }
        if (!allocateRelAssigned(*list, directiveMemory(name, *desc), name, cScnSize.at(name), cScnOverlay.at(name),
                                 error))
            return false;
    }

    // 4. The stack and the table where the script leaves them to the linker.
    if (!isStackAssigned() && !allocateStack(error))
        return false;
    if (!isInitTableAssigned() && !allocateInitTable(error))
        return false;

    // 5. Every other relocatable section, largest first.
    SizeSet unassigned;
    std::list<SectionDesc>::iterator desc;
    for (const auto &[name, isAbs] : cScnAbs) {
        if (!isAbs && !hasName(cSectionDescs, desc, name) && cScnType.at(name) != Coff::actrec)
            unassigned.emplace(name, cScnSize.at(name));
        const std::string image = getInitImageName(name);
        // An unassigned image sorts as a section of size 0; the lookup
        // records that 0 under the image's name, as the output expects.
        if (cScnType.at(name) == Coff::data && !hasName(cSectionDescs, desc, image))
            unassigned.emplace(image, cScnSize[image]);
    }
    for (auto it = unassigned.rbegin(); it != unassigned.rend(); ++it) {
        const std::string &name = it->first;
        if (images.count(name)) {
            if (!allocateInitSection(name, error))
                return false;
            continue;
        }
        std::list<Memory> *list = memoryList(name);
        if (!list) {
            error = unknownType(name);
            return false;
        }
        if (!allocateRelUnassigned(*list, name, it->second, cScnOverlay.at(name), error))
            return false;
    }

    // 6. Activation records, packed by the overlay analysis.
    SizeSet records;
    for (const auto &[name, owner] : cScnActRecFunc) {
        KY_ASSERT(!hasName(cSectionDescs, desc, name));
        KY_ASSERT(cScnType[name] == Coff::actrec);
        records.emplace(name, cScnSize.at(name));
    }
    if (!allocateActUnassigned(records, cDataBanks, error))
        return false;

    if (trace) {
        std::cout << "Linker::mapSections():\n";
        const auto line = [&](const std::string &name) {
            const uint64_t size = images.count(name) ? getInitImageSize(cScnSize[getInitRamName(name)]) : cScnSize[name];
            std::cout << "    section '" << name << "', size=" << size << '\n';
        };
        std::cout << "  absolute dump: \n";
        for (const std::string &name : absolute)
            line(name);
        std::cout << "  relocatable assigned dump: \n";
        for (const std::string &name : assigned)
            line(name);
        std::cout << "  relocatable unassigned dump: \n";
        for (const auto &entry : unassigned)
            line(entry.first);
        std::cout << "  activation record dump: \n";
        for (const auto &entry : records)
            line(entry.first);
    }
    return true;
}

bool Linker::loadSections(std::string &error)
{
    for (size_t input = 0; input < cCoff.size(); ++input) {
        const Coff &coff = *cCoff[input];
        const std::string key = inputKey(input);
        for (const auto &[number, name] : coff.cScnNum) {
            const scnhdr &header = coff.cScnHdr.at(name);
            auto placed = cScnMem.find(name);
            if (placed == cScnMem.end()) {
                // Only an activation record that no function owns is left
                // without a memory.
                error = "section '" + name + "' in file '" + coff.cName +
                        "' is an activation record that no function owns.";
                return false;
            }
            Memory &memory = *placed->second;
            if (cScnAbs.at(name))
                memory.loadAbsSection(key, name, header.s_paddr, header.s_size);
            else
                memory.loadSection(key, name, header.s_size);
        }
    }
    return true;
}
