// Section placement in its fixed order of steps, the stack, and the record
// of where each input's contribution lies.
#include "Linker.h"

#include "UtAssert.h"
#include "UtDebug.h"

#include <algorithm>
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

// A null result means the type has no list here, as with activation records. mapSections turns
// that null into an error wherever it calls this, so a new section type needs a case here before
// it can be placed.
std::list<Memory> *Linker::memoryList(const ScnRecord &section)
{
    switch (section.cType) {
    case Coff::text:
    case Coff::romdata:
        return &cCodePage;
    case Coff::data:
    // The order of the two tests matters: a section flagged both shared and access counts as
    // shared.
    case Coff::bss:
        // No fallback between lists: a shared section goes to SHAREBANKs only.
        if (section.cShare)
            return &cShareBanks;
        if (section.cAccess)
            return &cAccessBanks;
        return &cDataBanks;
    default:
        return nullptr;
    }
}

// Gives the memory name that the directive holds for the section itself. Initialized data lands in
// its run memory here, because its image in program memory is a separate section that
// allocateInitSection places.
std::string Linker::directiveMemory(const ScnRecord &section, const SectionDesc &desc) const
{
    const Coff::ScnType type = section.cType;
    return type == Coff::text || type == Coff::romdata ? desc.getLoadMemory() : desc.getRunMemory();
}

const SectionDesc *Linker::findSectionDesc(std::string_view name) const
{
    // The index is built on first need and rebuilt only when the number of directives changes. It
    // holds pointers into cSectionDescs, so a change that keeps the count the same goes unnoticed.
    if (cDescIndexed != cSectionDescs.size()) {
        cDescIndex.clear();
        // The first directive of a name is the one a walk would find.
        for (const SectionDesc &desc : cSectionDescs)
            cDescIndex.emplace(desc.getName(), &desc);
        cDescIndexed = cSectionDescs.size();
    }
    auto found = cDescIndex.find(name);
    return found == cDescIndex.end() ? nullptr : found->second;
}

// False both when there is no STACK directive and when the directive names no memory. mapSections
// tests it twice, in steps 2 and 4, so that allocateStack runs in exactly one of them.
bool Linker::isStackAssigned() const
{
    return cStackDescSet && !cStackDesc.getRunMemory().empty();
}

bool Linker::allocateStack(std::string &error)
{
    // A link without a stack is not an error; step 4 still calls this method and relies on the
    // early success.
    if (!cStackDescSet)
        return true;
    const uint32_t size = cStackDesc.getSize();
    const std::string memName = cStackDesc.getRunMemory();
    // With no memory named, only the data banks are candidates; share and access banks have to be
    // asked for by name.
    if (memName.empty())
        return allocateRelUnassigned(cDataBanks, cScn.intern(cStackName), size, false, error);
    std::list<Memory>::iterator found;
    // The first list that knows the name wins. Code pages are not searched, so naming one ends in
    // the error below.
    for (std::list<Memory> *list : {&cDataBanks, &cShareBanks, &cAccessBanks})
        if (hasName(*list, found, memName))
            return allocateRelAssigned(*list, memName, cScn.intern(cStackName), size, false, error);
    error = "undefined DATABANK/SHAREBANK '" + memName + "' for STACK. ";
    return false;
}

// Each step takes space from the memories that the earlier ones have already used, so the least
// movable sections come first. The first failure ends the run with the error set, and placements
// already made are not undone here.
bool Linker::mapSections(std::string &error)
{
    const bool trace = bool(Debug("Linker::mapSections"));
    // The input sections in name order; every step below walks a part of
    // them. Records added on the way (the images) are not among them.
    std::vector<ScnRecord *> inputs;
    for (ScnRecord *scn : cScn.ordered())
        if (scn->cHasFlags)
            inputs.push_back(scn);
    std::vector<ScnRecord *> absolute;
    std::set<std::string> images;
    for (ScnRecord *scn : inputs) {
        if (scn->cAbs)
            absolute.push_back(scn);
        // This test stands apart from the one for absolute sections, since an absolute data
        // section needs an image for its initial values too.
        if (scn->type() == Coff::data)
            images.insert(getInitImageName(scn->cName));
    }

    // 1. Absolute sections at their own addresses.
    for (ScnRecord *scn : absolute) {
        const std::string &name = scn->cName;
        std::list<Memory> *list = memoryList(*scn);
        if (!list) {
            error = unknownType(name);
            return false;
        }
        const uint32_t start = scn->cAbsStart;
        const uint32_t size = scn->cAbsSize;
        const bool overlay = scn->cOverlay;
        // A directive limits the section to the memory it names; without one, the whole list for
        // its type is open. The address is the section's own either way.
        if (const SectionDesc *desc = findSectionDesc(name)) {
            if (trace) {
                std::cout << "Linker::mapSections() - absolute section '" << name << "' has the following SECTION:\n   ";
                desc->print(std::cout);
            }
            if (!allocateAbsAssigned(*list, directiveMemory(*scn, *desc), *scn, start, size, overlay, error))
                return false;
        } else if (!allocateAbsUnassigned(*list, *scn, start, size, overlay, error)) {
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
        const ScnRecord *scn = cScn.find(name);
        // A directive counts when it names a relocatable input section or the image of a data
        // section. Absolute sections were placed in step 1, and a directive for a section that no
        // input has is passed over without an error.
        if ((scn && scn->cHasFlags && !scn->cAbs) || images.count(name))
            assigned.push_back(name);
    }
    for (const std::string &name : assigned) {
        if (images.count(name)) {
            if (!allocateInitSection(name, error))
                return false;
            continue;
        }
        const SectionDesc *desc = findSectionDesc(name);
        if (trace) {
            std::cout << "Linker::mapSections() - relocatable section '" << name << "' has the following SECTION:\n   ";
            desc->print(std::cout);
        }
        ScnRecord &scn = cScn.at(name);
        std::list<Memory> *list = memoryList(scn);
        if (!list) {
            error = unknownType(name);
            return false;
        }
        if (!allocateRelAssigned(*list, directiveMemory(scn, *desc), scn, scn.cSize, scn.cOverlay, error))
            return false;
    }

    // 4. The stack and the table where the script leaves them to the linker.
    if (!isStackAssigned() && !allocateStack(error))
        return false;
    if (!isInitTableAssigned() && !allocateInitTable(error))
        return false;

    // 5. Every other relocatable section, largest first; of equal sizes
    // the one met last goes first.
    struct Unassigned
    {
        // The size is a copy taken when the entry is made, and both the sort and the placement use
        // it. cImage sends the entry to allocateInitSection instead of the search by type.
        ScnRecord *cScn;
        uint32_t cSize;
        bool cImage;
    };
    std::vector<Unassigned> unassigned;
    for (ScnRecord *scn : inputs) {
        const std::string &name = scn->cName;
        // Activation records wait for step 6, as memoryList has no list for them.
        if (!scn->cAbs && !findSectionDesc(name) && scn->type() != Coff::actrec)
            unassigned.push_back({scn, scn->cSize, false});
        // An unassigned image sorts as a section of size 0, and its record
        // keeps that 0 as its size, as the output expects.
        if (scn->type() == Coff::data) {
            const std::string image = getInitImageName(name);
            if (!findSectionDesc(image)) {
                ScnRecord &imageScn = cScn.intern(image);
                imageScn.setSize(imageScn.cSize);
                unassigned.push_back({&imageScn, imageScn.cSize, true});
            }
        }
    }
    // The stable ascending sort is walked backwards below. With A=10, B=30 and C=10 met in that
    // order, it yields A, C, B, and the walk places B, C, A. Sorting in descending order instead
    // would place A before C and change the layout.
    std::stable_sort(unassigned.begin(), unassigned.end(),
                     [](const Unassigned &a, const Unassigned &b) { return a.cSize < b.cSize; });
    for (auto it = unassigned.rbegin(); it != unassigned.rend(); ++it) {
        ScnRecord &scn = *it->cScn;
        if (it->cImage) {
            if (!allocateInitSection(scn.cName, error))
                return false;
            continue;
        }
        std::list<Memory> *list = memoryList(scn);
        if (!list) {
            error = unknownType(scn.cName);
            return false;
        }
        if (!allocateRelUnassigned(*list, scn, it->cSize, scn.cOverlay, error))
            return false;
    }

    // 6. Activation records, packed by the overlay analysis.
    SizeSet records;
    for (ScnRecord *scn : cScn.ordered()) {
        if (!scn->cActRecFunc)
            continue;
        // A directive that names an input's relocatable activation record has already failed in
        // step 3, where memoryList returned null.
        KY_ASSERT(!findSectionDesc(scn->cName));
        KY_ASSERT(scn->type() == Coff::actrec);
        KY_ASSERT(scn->cHasSize);
        records.emplace(scn->cName, scn->cSize);
    }
    if (!allocateActUnassigned(records, cDataBanks, error))
        return false;

    if (trace) {
        std::cout << "Linker::mapSections():\n";
        const auto line = [&](const std::string &name) {
            // An image's own record may hold size 0, so its size is worked out from the data
            // section it initializes. A section with no known size prints as 0.
            const ScnRecord *scn = cScn.find(images.count(name) ? getInitRamName(name) : name);
            const uint32_t known = scn && scn->cHasSize ? scn->cSize : 0;
            const uint64_t size = images.count(name) ? getInitImageSize(known) : known;
            std::cout << "    section '" << name << "', size=" << size << '\n';
        };
        std::cout << "  absolute dump: \n";
        for (const ScnRecord *scn : absolute)
            line(scn->cName);
        std::cout << "  relocatable assigned dump: \n";
        for (const std::string &name : assigned)
            line(name);
        std::cout << "  relocatable unassigned dump: \n";
        for (const Unassigned &entry : unassigned)
            line(entry.cScn->cName);
        std::cout << "  activation record dump: \n";
        for (const auto &entry : records)
            line(entry.first);
    }
    return true;
}

// Needs the places that mapSections set. It tells each memory how much every input contributes to
// a section, under the input's key; indexSections later asks for the start with the same key.
bool Linker::loadSections(std::string &error)
{
    for (size_t input = 0; input < cCoff.size(); ++input) {
        const Coff &coff = *cCoff[input];
        const std::string key = inputKey(input);
        for (const auto &[number, name] : coff.cScnNum) {
            const scnhdr &header = coff.cScnHdr.at(name);
            const ScnRecord *placed = cScn.find(input, number, name);
            if (!placed || !placed->isPlaced()) {
                // Only an activation record that no function owns is left
                // without a memory.
                error = "section '" + name + "' in file '" + coff.cName +
                        "' is an activation record that no function owns.";
                return false;
            }
            Memory &memory = *placed->cMem;
            KY_ASSERT(placed->cHasFlags);
            // An absolute contribution brings its own address from the header, while a relocatable
            // one passes only its size and leaves the address to the memory.
            if (placed->cAbs)
                memory.loadAbsSection(key, placed->cSlot, header.s_paddr, header.s_size);
            else
                memory.loadSection(key, placed->cSlot, header.s_size);
        }
    }
    return true;
}
