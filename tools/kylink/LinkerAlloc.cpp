// The section allocators: the only places that ask a memory to take a
// section. Each either places the section in one memory and records it in
// the section's record, or changes nothing and says why.
#include "Linker.h"

#include "TraceSwitch.h"
#include "UtDebug.h"
#include "UtMisc.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

namespace {

// Finds room for linker sections along two choices: whether the script names a memory, and whether
// the section's address is already fixed. The four allocators that result follow one path: look up
// or walk the memories, ask canFit, let the memory take the section, then hand the returned slot
// to recordPlacement. The caller's list of memories is the shared state, so each success changes
// the holes that later calls see, and the order of calls affects the result. The initialization
// image works out its own name and size, then goes through one of the two allocators for sections
// without a fixed address.
const char *const notDefined = "which is not defined in the linker command file.";

} // namespace

// Callers pass the result of addSection or addAbsSection as the slot, so the memory has already
// taken the section when this body runs. A record that is already placed must therefore be kept
// out before an allocator is called; the assertion comes too late to undo anything.
void Linker::recordPlacement(ScnRecord &scn, Memory &memory, Memory::Slot slot)
{
    // Each name is placed once: the steps of placement take disjoint sets.
    KY_ASSERT(!scn.isPlaced());
    scn.place(memory, slot);
}

// The result depends on the record's type at the time of the call, so the type must be set before
// allocation. With 8-bit ROM a text section gets 2, while data in the same ROM, or text in wider
// ROM, gets 1.
uint16_t Linker::alignment(const ScnRecord &section) const
{
    // Instructions of the byte-addressed family are two-byte words.
    return cRomWidthBits == 8 && section.type() == Coff::text ? 2 : 1;
}

bool Linker::allocateRelAssigned(std::list<Memory> &memories, const std::string &memName, ScnRecord &scn,
                                 uint32_t size, bool isOverlay, std::string &error)
{
    const std::string &section = scn.cName;
    const bool trace = traceOn("Linker::allocateRelAssigned");
    if (trace)
        std::cout << "Linker::allocateRelAssigned(): trying to allocate section '" << section
                  << "' with length=" << hexPrint(size, 4) << " into Memory '" << memName << "'.\n";
    std::list<Memory>::iterator memory;
    // The iterator has no value until hasName fills it in, so it is used only after this test has
    // succeeded.
    if (!hasName(memories, memory, memName)) {
        error = "section '" + section + "' has a memory '" + memName + "' " + notDefined;
        return false;
    }
    // The same alignment goes to canFit and addSection, so the memory is asked about exactly the
    // request it is then given.
    const uint16_t align = alignment(scn);
    // A PROTECTED memory takes what a directive assigns to it.
    if (!memory->canFit(size, align)) {
        error = "section '" + section + "' has a memory '" + memName + "' which can not fit the section. Section '" +
                section + "' length=" + hexPrint(size, 4) + ".";
        return false;
    }
    if (trace)
        std::cout << "Linker::allocateRelAssigned(): memory '" << memName << "' can fit the section! Will allocate.\n\n";
    recordPlacement(scn, *memory, memory->addSection(section, size, isOverlay, align));
    return true;
}

// Tries the tightest memory first to keep large holes free for large sections. With largest holes
// of 0x400, 0x80 and 0x100, a section of length 0x90 fails in the 0x80 memory and goes to the
// 0x100 one. The stable sort leaves memories with equal holes in list order, which keeps the
// placement repeatable.
bool Linker::allocateRelUnassigned(std::list<Memory> &memories, ScnRecord &scn, uint32_t size, bool isOverlay,
                                   std::string &error)
{
    const std::string &section = scn.cName;
    const bool trace = traceOn("Linker::allocateRelUnassigned");
    if (trace)
        std::cout << "Linker::allocateRelUnassigned(): looking for a Memory for section '" << section
                  << "' with length=" << hexPrint(size, 4) << '\n';
    // Kept from call to call: one allocation per section would cost more
    // than the choice itself.
    std::vector<std::pair<Memory *, uint32_t>> &candidates = cCandidates;
    // The entries point into the list of an earlier call, so they must go before anything is
    // added. Clearing a vector keeps its capacity, which is what makes the reuse pay.
    candidates.clear();
    for (Memory &memory : memories)
        if (!memory.isProtected())
            if (const uint32_t largest = memory.largestHole())
                candidates.emplace_back(&memory, largest);
    // The memory with the smallest largest hole that takes the section wins.
    if (candidates.size() > 1)
        std::stable_sort(candidates.begin(), candidates.end(), memsize_less());
    if (trace) {
        std::cout << "Linker::allocateRelUnassigned():\n  ********** \n"
                     "  dumping memory's sorted by increasing largest hole size: \n";
        for (const auto &candidate : candidates) {
            std::cout << "    ";
            candidate.first->print(std::cout);
        }
        std::cout << "  ********** \n";
    }
    const uint16_t align = alignment(scn);
    // The hole size only sets the order; canFit decides, because it also takes the alignment into
    // account.
    for (const auto &candidate : candidates) {
        Memory &memory = *candidate.first;
        if (!memory.canFit(size, align))
            continue;
        if (trace)
            std::cout << "Linker::allocateRelUnassigned(): memory '" << memory.getName()
                      << "' can fit the section! Will allocate.\n\n";
        recordPlacement(scn, memory, memory.addSection(section, size, isOverlay, align));
        return true;
    }
    error = "section '" + section + "' can not fit the section. Section '" + section + "' length=" + hexPrint(size, 4);
    return false;
}

bool Linker::allocateAbsAssigned(std::list<Memory> &memories, const std::string &memName, ScnRecord &scn,
                                 uint32_t start, uint32_t size, bool isOverlay, std::string &error)
{
    const std::string &section = scn.cName;
    const bool trace = traceOn("Linker::allocateAbsAssigned");
    if (trace)
        std::cout << "Linker::allocateAbsAssigned(): trying to allocate section '" << section
                  << "' with start=" << hexPrint(start, 4) << ", length=" << hexPrint(size, 4) << " into Memory '"
                  << memName << "'.\n";
    // Tested before the memory is looked up, so an odd start is reported even if the memory name
    // is unknown too. For code in byte-addressed ROM, 0x101 is refused and 0x102 passes.
    if (alignment(scn) == 2 && start % 2 != 0) {
        error = "Absolute code section '" + section + "' must start at a word-aligned address.";
        return false;
    }
    std::list<Memory>::iterator memory;
    if (!hasName(memories, memory, memName)) {
        error = "section '" + section + "' has a memory '" + memName + "' " + notDefined;
        return false;
    }
    // The arguments here are start and size, whereas the allocators that choose an address pass
    // size and alignment.
    if (!memory->canFit(start, size)) {
        error = "section '" + section + "' has a memory '" + memName +
                "' which can not fit the absolute section. Section '" + section + "' start=" + hexPrint(start, 4) +
                ", length=" + hexPrint(size, 4) + ".";
        return false;
    }
    if (trace)
        std::cout << "Linker::allocateAbsAssigned(): memory '" << memName << "' can fit the section! Will allocate.\n\n";
    recordPlacement(scn, *memory, memory->addAbsSection(section, start, size, isOverlay));
    return true;
}

// Takes the first memory in list order that can hold the range. No sorting by hole size is needed,
// since the address is fixed in advance.
bool Linker::allocateAbsUnassigned(std::list<Memory> &memories, ScnRecord &scn, uint32_t start, uint32_t size,
                                   bool isOverlay, std::string &error)
{
    const std::string &section = scn.cName;
    const bool trace = traceOn("Linker::allocateAbsUnassigned");
    if (trace)
        std::cout << "Linker::allocateAbsUnassigned(): looking for a Memory for section '" << section
                  << "' with start=" << hexPrint(start, 4) << ", length=" << hexPrint(size, 4) << '\n';
    if (alignment(scn) == 2 && start % 2 != 0) {
        error = "Absolute code section '" + section + "' must start at a word-aligned address.";
        return false;
    }
    // An absolute address is the section's own choice, PROTECTED or not.
    for (Memory &memory : memories) {
        if (!memory.canFit(start, size))
            continue;
        if (trace)
            std::cout << "Linker::allocateAbsUnassigned(): memory '" << memory.getName()
                      << "' can fit the section! Will allocate.\n\n";
        recordPlacement(scn, memory, memory.addAbsSection(section, start, size, isOverlay));
        return true;
    }
    error = "section '" + section + "' can not fit the absolute section. Section '" + section +
            "' start=" + hexPrint(start, 4) + ", length=" + hexPrint(size, 4);
    return false;
}

bool Linker::allocateInitSection(const std::string &image, std::string &error)
{
    const std::string ramName = getInitRamName(image);
    const ScnRecord *data = cScn.find(ramName);
    // A RAM section that is missing or has no size yet counts as 0 bytes. The sum is kept in 64
    // bits so that the limit below can be tested.
    const uint64_t size = getInitImageSize(data && data->cHasSize ? data->cSize : 0);
    const std::string name = getInitImageName(ramName);
    // Must come before the casts to uint32_t below: a size of 0x100000000 would turn into 0 and
    // appear to fit.
    if (size > UINT32_MAX) {
        error = "section '" + name + "' can not fit the section. Section '" + name + "' is larger than 0xffffffff bytes";
        return false;
    }
    bool placed;
    // A section description in the script fixes the memory by its load attribute; without one, any
    // unprotected memory of the code page may be chosen.
    if (const SectionDesc *desc = findSectionDesc(name)) {
        if (!desc->getRunMemory().empty()) {
            error = "section '" + name + "' can not have a 'RAM' memory attribute specified in the linker command file.";
            return false;
        }
        placed = allocateRelAssigned(cCodePage, desc->getLoadMemory(), cScn.intern(name), uint32_t(size), false, error);
    } else {
        placed = allocateRelUnassigned(cCodePage, cScn.intern(name), uint32_t(size), false, error);
    }
    if (placed) {
        cScn.intern(image).setType(Coff::romdata);
    }
    return placed;
}
