// Target memories and their section allocator.
//
// The assertions below are written with the blanks their reports show: the
// preprocessor keeps them in the expression text it prints.

#include "MemTarg.h"

#include "UtAssert.h"
#include "UtMisc.h"

#include <algorithm>
#include <cstdio>

namespace {

// One past the highest 32-bit location, held in 64 bits so that a start plus a size can be
// compared with it without wrapping.
constexpr uint64_t ADDRESS_SPACE = uint64_t(1) << 32;

// hexPrint with four bytes, and more digits for the one location past the
// top of the address space that a full range's load point can reach.
std::string hex8(uint64_t value)
{
    if (value <= UINT32_MAX)
        return hexPrint(uint32_t(value), 4);
    // The longest result is "0x", sixteen digits and the terminator, 19 characters, so the text is
    // never cut.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Right-aligned in the width; a longer text is written whole.
std::string field(const std::string &text, size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Header, rule and data rows all pass through here, which keeps the columns aligned. A cell longer
// than its width pushes the rest of its row to the right.
void row(std::ostream &out, const std::string &memory, const std::string &start, const std::string &end,
         const std::string &section, const std::string &address, const std::string &size)
{
    out << field(memory, 10) << ' ' << field(start, 10) << ' ' << field(end, 10) << ' ' << field(section, 20) << ' '
        << field(address, 10) << ' ' << field(size, 10) << '\n';
}

}  // namespace

// ---------------------------------------------------------------- Range

Range::Range() : cStart(0), cSize(0), cPc(0), cMemType(ram), cWidthBits(8), cIsOverlay(false), cLoadComplete(false)
{
}

Range::Range(uint32_t start, uint64_t size, MemType type, uint16_t widthBits)
    : cStart(start), cSize(size), cPc(start), cMemType(type), cWidthBits(widthBits), cIsOverlay(false),
      cLoadComplete(false)
{
    // The sum is taken in 64 bits because size is. A range may end exactly at the top: start
    // 0xFFFFFFFF with size 1 gives 2^32 and passes, size 2 does not.
    KY_ASSERT(start + size <= ADDRESS_SPACE);
}

uint64_t Range::getEnd() const
{
    // An empty range has no last location. At start 0 the subtraction below would wrap to the
    // largest 64-bit value, so callers test cSize first.
    KY_ASSERT(cSize > 0);
    return cStart + cSize - 1;
}

// Gives 0 both for a range without records and for an unknown name. Memory can therefore pass the
// section's name every time: an ordinary section gets its plain start, a record gets its place in
// the block.
uint32_t Range::recordOffset(const std::string &recName) const
{
    if (!cActRecs)
        return 0;
    auto it = cActRecs->find(recName);
    return it == cActRecs->end() ? 0 : it->second;
}

uint64_t Range::getStart(const std::string &recName) const
{
    return uint64_t(cStart) + recordOffset(recName);
}

uint64_t Range::getStart(const std::string &file, const std::string &recName) const
{
    KY_ASSERT(isLoaded (file));
    const Load *load = findLoad(file);
    return load->cStart + recordOffset(recName);
}

uint16_t Range::getWidth() const
{
    KY_ASSERT(cWidthBits);
    return cWidthBits;
}

uint16_t Range::bytesPerLocation() const
{
    KY_ASSERT(cWidthBits);
    // Rounds the width up to whole bytes: 8 bits give 1, 12 and 16 bits give 2, 17 bits give 3.
    return uint16_t((uint32_t(cWidthBits) + 7) / 8);
}

uint32_t Range::size() const
{
    uint64_t bytes = uint64_t(bytesPerLocation()) * cSize;
    // Memory::setRangeWidths refuses a window whose bytes do not fit.
    KY_ASSERT(bytes <= UINT32_MAX);
    return uint32_t(bytes);
}

uint32_t Range::size(const std::string &file) const
{
    KY_ASSERT(isLoaded (file));
    const Load *load = findLoad(file);
    return load->cLength;
}

// Rounds up to whole locations: 5 bytes at 2 bytes per location need 3. Adding the remainder test
// after the division, instead of rounding the length up first, keeps lengths near 2^32 from
// wrapping.
uint32_t Range::locs(uint32_t length) const
{
    uint32_t perLocation = bytesPerLocation();
    return length / perLocation + (length % perLocation ? 1 : 0);
}

// Read from the name or the records and not from the size, since an allocated empty section has a
// size of 0.
bool Range::isAllocated() const
{
    return !cAllocName.empty() || (cActRecs && !cActRecs->empty());
}

bool Range::isLoaded(const std::string &file) const
{
    return findLoad(file) != nullptr;
}

namespace {

// Contributions up to this many are found by a walk.
constexpr size_t shortLoads = 8;

} // namespace

// The pointer leads into cLoads, so the next addLoad may invalidate it; callers use it at once. An
// empty index means that the list is still short enough to walk.
const Range::Load *Range::findLoad(const std::string &file) const
{
    if (cLoadIndex.empty()) {
        for (const Load &load : cLoads)
            if (load.cFile == file)
                return &load;
        return nullptr;
    }
    auto found = cLoadIndex.find(file);
    return found == cLoadIndex.end() ? nullptr : &cLoads[found->second];
}

void Range::addLoad(const std::string &file, uint64_t start, uint32_t length)
{
    cLoads.push_back(Load{file, start, length});
    // The ninth contribution builds the index: the loop enters the first eight, and the line after
    // it enters the new one. Later calls add just their own. The index holds positions, not
    // pointers, so it survives growth of the vector and copying of the range.
    if (cLoads.size() > shortLoads) {
        if (cLoadIndex.empty())
            for (size_t i = 0; i + 1 < cLoads.size(); ++i)
                cLoadIndex.emplace(cLoads[i].cFile, uint32_t(i));
        cLoadIndex.emplace(file, uint32_t(cLoads.size() - 1));
    }
}

uint64_t Range::alignedStart(uint16_t alignment) const
{
    // An alignment of 0 is not meaningful; it is taken as no alignment.
    uint32_t step = alignment ? alignment : 1;
    // For start 0x105 and alignment 4 the remainder is 1, and the result is 0x105 + 4 - 1 = 0x108.
    // The sum is 64 bits wide because start 0xFFFFFFFF with alignment 2 gives 2^32.
    uint32_t rest = cStart % step;
    return rest == 0 ? cStart : uint64_t(cStart) + step - rest;
}

// Compares the last location needed with the last one available. A hole 0x101 to 0x108 of one-byte
// locations, asked for alignment 4, starts at 0x104: 5 bytes end at 0x108 and fit, 6 bytes do not.
// The two early returns must come first, because the subtraction needs at least one location and
// getEnd needs a non-empty range.
bool Range::canFit(uint32_t length, uint16_t alignment) const
{
    if (length == 0)
        return true;
    if (cSize == 0)
        return false;
    return alignedStart(alignment) + locs(length) - 1 <= getEnd();
}

bool Range::canFit(uint32_t start, uint32_t length) const
{
    if (length == 0)
        return true;
    if (cSize == 0)
        return false;
    if (start < cStart)
        return false;
    return uint64_t(start) + locs(length) - 1 <= getEnd();
}

// Shrinks this range to the section's locations and hands back what is left as free ranges, the
// front piece before the back piece. With one-byte locations, taking 0x20 bytes at 0x120 from
// 0x100 to 0x1FF leaves 0x100 with size 0x20 and 0x140 with size 0xC0.
void Range::split(uint32_t start, uint32_t length, std::vector<Range> &remainders)
{
    if (length == 0) {
        // The section takes no locations: the whole hole stays free.
        remainders.emplace_back(cStart, cSize, cMemType, cWidthBits);
        // Must follow the line above, which still needs the old start and size. If the hole was
        // itself empty, the remainder handed back has no locations either.
        cSize = 0;
        cStart = start;
        cPc = start;
        return;
    }
    uint32_t n = locs(length);
    uint64_t s0 = cStart;
    // Read before cStart and cSize change, since getEnd computes from both.
    uint64_t e0 = getEnd();
    uint64_t last = uint64_t(start) + n - 1;
    cStart = start;
    cPc = start;
    cSize = n;
    if (start != s0)
        remainders.emplace_back(uint32_t(s0), start - s0, cMemType, cWidthBits);
    if (last != e0)
        remainders.emplace_back(uint32_t(last + 1), e0 - last, cMemType, cWidthBits);
}

void Range::allocate(const std::string &secName, uint32_t start, uint32_t length, std::vector<Range> &remainders,
                     bool isOverlay)
{
    // Has to be tested before cAllocName is set, because that name is what makes a range count as
    // allocated.
    KY_ASSERT(!isAllocated ());
    KY_ASSERT(canFit (start, length));
    cAllocName = secName;
    cIsOverlay = isOverlay;
    split(start, length, remainders);
}

void Range::allocateActRecs(ActRecSet records, uint32_t start, uint32_t length, std::vector<Range> &remainders)
{
    KY_ASSERT(!isAllocated ());
    KY_ASSERT(canFit (start, length));
    // Turns the set, which is ordered by offset, into a lookup by name. If "f" appears with
    // offsets 0 and 8, the map keeps 8.
    std::map<std::string, uint32_t> offsets;
    // In the set's order, so a later record of the same name wins.
    for (const auto &record : records)
        offsets[record.first] = record.second;
    cActRecs = std::make_shared<const std::map<std::string, uint32_t>>(std::move(offsets));
    cIsOverlay = false;
    split(start, length, remainders);
}

void Range::load(const std::string &file, uint32_t length)
{
    KY_ASSERT(isAllocated ());
    KY_ASSERT(!isLoaded (file));
    // An empty contribution takes no locations, so it may still be loaded after the range is full;
    // it is then recorded at the load point one past the end.
    if (length > 0)
        KY_ASSERT(!loadComplete ());
    addLoad(file, cPc, length);
    // A section without locations is complete after its first contribution. It returns here
    // because getEnd below does not accept an empty range.
    if (cSize == 0) {
        if (!cIsOverlay)
            cLoadComplete = true;
        return;
    }
    uint64_t newPc = cPc + locs(length);
    KY_ASSERT(newPc <= (getEnd () + 1));
    // Every contribution to an overlay starts at the range's start.
    if (cIsOverlay)
        return;
    // In a range 0x100 to 0x10F of one-byte locations, two files of 8 bytes land at 0x100 and
    // 0x108. The load point then stands at 0x110, past the end, and the range is complete.
    cPc = newPc;
    if (cPc > getEnd())
        cLoadComplete = true;
}

// An absolute contribution to a normal section must fill the whole range, so one load completes it
// and a second stops at the loadComplete check. An overlay leaves the flag unset, so further files
// can be loaded at the same start.
void Range::load(const std::string &file, uint32_t start, uint32_t length)
{
    KY_ASSERT(isAllocated ());
    KY_ASSERT(!isLoaded (file));
    KY_ASSERT(!loadComplete ());
    KY_ASSERT(start == cStart);
    if (!cIsOverlay)
        KY_ASSERT(locs (length) == cSize);
    addLoad(file, cStart, length);
    if (cIsOverlay)
        return;
    cLoadComplete = true;
    if (cSize > 0)
        cPc = getEnd() + 1;
}

std::vector<std::string> Range::actRecNames() const
{
    std::vector<std::string> names;
    if (cActRecs)
        for (const auto &record : *cActRecs)
            names.push_back(record.first);
    return names;
}

void Range::print(std::ostream &out) const
{
    if (!cAllocName.empty()) {
        out << "Range:   allocName=" << cAllocName << " start=" << hexPrint(cStart, 4) << " size=" << hexPrint(size(), 4);
    } else {
        // A free hole has neither a name nor records, so it is printed here with an empty list.
        // This branch does not ask for the byte size, so it needs no word width.
        out << "Range:    actRecs=";
        const char *separator = "";
        for (const std::string &name : actRecNames()) {
            out << separator << name;
            separator = ", ";
        }
    }
    if (cSize > 0)
        out << " end=" << hex8(getEnd());
    // The load point can be 2^32 once a range ending at the top is full, hence hex8 and not a
    // four-byte print.
    out << " pc=" << hex8(cPc) << " type=" << (cMemType == rom ? "rom" : "ram") << " isOverlay=" << (cIsOverlay ? 1 : 0)
        << '\n';
    for (const Load &load : cLoads) {
        const uint64_t start = load.cStart;
        const uint32_t length = load.cLength;
        out << std::string(20, ' ') << "Loaded Section: file=" << load.cFile << " start=" << hex8(start)
            << " size=" << hexPrint(length, 4);
        if (cSize > 0 && length != 0)
            out << " end=" << hex8(start + locs(length) - 1);
        out << '\n';
    }
}

// ---------------------------------------------------------------- Memory

Memory::Memory()
    : cMemType(ram), cProtected(false), cHasFill(false), cPhysicalStart(0), cPhysicalEnd(0),
      cHoles(0, 1, ram), cWidthBits(0)
{
}

// The end is inclusive, and the hole's size is computed in 64 bits: 0 to 0xFFFFFFFF gives 2^32
// locations. The width stays 0 until setRangeWidths, and Range stops on a width of 0 when it
// converts bytes to locations.
Memory::Memory(const std::string &name, uint32_t start, uint32_t end, MemType type, bool isProtected, bool hasFill,
               const std::string &fill)
    : cName(name), cMemType(type), cProtected(isProtected), cHasFill(hasFill), cFill(fill), cPhysicalStart(start),
      cPhysicalEnd(end), cHoles(start, uint64_t(end) - start + 1, type), cWidthBits(0)
{
}

bool Memory::overlap(const Memory &other) const
{
    // Both ends are inclusive, so sharing a single location counts: 0 to 0xFF overlaps a window
    // starting at 0xFF, but not one starting at 0x100.
    return std::max(cPhysicalStart, other.cPhysicalStart) <= std::min(cPhysicalEnd, other.cPhysicalEnd);
}

const Memory::Slot *Memory::slotOf(const std::string &secName) const
{
    // Indexes the allocations added since the last lookup. If a name was added twice, the later
    // slot replaces the earlier one. The views stay valid because appending to a deque does not
    // move its elements.
    for (; cIndex.cIndexed < cAllocated.size(); ++cIndex.cIndexed) {
        const Slot slot = Slot(cIndex.cIndexed);
        cIndex.cSlots.insert_or_assign(std::string_view(cAllocated[slot].cName), slot);
    }
    auto it = cIndex.cSlots.find(std::string_view(secName));
    return it == cIndex.cSlots.end() ? nullptr : &it->second;
}

const Range &Memory::rangeOf(Slot slot) const
{
    KY_ASSERT(slot < cAllocated.size());
    return cAllocated[slot].cRange;
}

Range &Memory::rangeOf(Slot slot)
{
    KY_ASSERT(slot < cAllocated.size());
    return cAllocated[slot].cRange;
}

// The slot is the position in cAllocated. Entries are not removed or reordered, so a slot stays
// valid for the life of the memory.
Memory::Slot Memory::add(const std::string &secName, Range range)
{
    KY_ASSERT(cAllocated.size() < UINT32_MAX);
    cAllocated.push_back(Allocation{secName, std::move(range)});
    return Slot(cAllocated.size() - 1);
}

Memory::Slot Memory::replaceOrAdd(const std::string &secName, Range range)
{
    if (const Slot *slot = slotOf(secName)) {
        // The slot is kept, so a caller that stored it from the earlier allocation now sees the
        // new range.
        cAllocated[*slot].cRange = std::move(range);
        return *slot;
    }
    return add(secName, std::move(range));
}

std::vector<Memory::Slot> Memory::slotsByName() const
{
    std::vector<Slot> slots(cAllocated.size());
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = Slot(i);
    std::sort(slots.begin(), slots.end(),
              [this](Slot a, Slot b) { return cAllocated[a].cName < cAllocated[b].cName; });
    return slots;
}

bool Memory::isAllocated(const std::string &secName) const
{
    const Slot *slot = slotOf(secName);
    return slot && rangeOf(*slot).isAllocated();
}

bool Memory::isLoaded(const std::string &file, const std::string &secName) const
{
    const Slot *slot = slotOf(secName);
    return slot && rangeOf(*slot).isLoaded(file);
}

bool Memory::canFit(uint32_t length, uint16_t alignment) const
{
    // Zero length fits even when no hole is left; the allocators have a separate branch for that
    // case.
    return length == 0 || cHoles.firstFit(length, alignment).has_value();
}

bool Memory::canFit(uint32_t start, uint32_t length) const
{
    return length == 0 || cHoles.firstFitAt(start, length).has_value();
}

uint32_t Memory::largestHole() const
{
    std::optional<Range> hole = cHoles.largest();
    return hole ? hole->size() : 0;
}

bool Memory::loadComplete() const
{
    return std::all_of(cAllocated.begin(), cAllocated.end(),
                       [](const Allocation &entry) { return entry.cRange.loadComplete(); });
}

uint64_t Memory::getAllocatedStart(const std::string &secName) const
{
    KY_ASSERT(isAllocated (secName));
    // The check above also guarantees that slotOf finds an entry, so the result can be
    // dereferenced. The other lookups by name rely on the same order.
    return getAllocatedStart(*slotOf(secName));
}

uint32_t Memory::getAllocatedSize(const std::string &secName) const
{
    KY_ASSERT(isAllocated (secName));
    return getAllocatedSize(*slotOf(secName));
}

uint64_t Memory::getLoadedStart(const std::string &file, const std::string &secName) const
{
    KY_ASSERT(isLoaded (file, secName));
    return getLoadedStart(file, *slotOf(secName));
}

uint32_t Memory::getLoadedSize(const std::string &file, const std::string &secName) const
{
    KY_ASSERT(isLoaded (file, secName));
    return getLoadedSize(file, *slotOf(secName));
}

uint64_t Memory::getAllocatedStart(Slot slot) const
{
    const Range &range = rangeOf(slot);
    KY_ASSERT(range.isAllocated());
    // A record in a block at 0x200 with offset 0x10 answers 0x210. getAllocatedSize makes no such
    // distinction: for a record it gives the size of the whole block.
    return range.getStart(cAllocated[slot].cName);
}

uint32_t Memory::getAllocatedSize(Slot slot) const
{
    const Range &range = rangeOf(slot);
    KY_ASSERT(range.isAllocated());
    return range.size();
}

uint64_t Memory::getLoadedStart(const std::string &file, Slot slot) const
{
    return rangeOf(slot).getStart(file, cAllocated[slot].cName);
}

uint32_t Memory::getLoadedSize(const std::string &file, Slot slot) const
{
    return rangeOf(slot).size(file);
}

namespace {

std::string hexDigits(uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The test comes last so that 0 still yields one digit.
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value);
    return text;
}

} // namespace

// Both limits are tested before anything is stored, so a refusal changes nothing. Ranges already
// allocated keep the width they were made with, so this has to run before sections are placed.
bool Memory::setRangeWidths(uint16_t widthBits, std::string &err)
{
    uint64_t bytes = size() * ((uint64_t(widthBits) + 7) / 8);
    // 2^31 locations of 16 bits make 2^32 bytes and are refused; one location fewer is accepted.
    if (bytes > UINT32_MAX) {
        err = "memory '" + cName + "' is too large: " + std::to_string(size()) + " locations of " +
              std::to_string(widthBits) + " bits do not fit in 32-bit byte sizes";
        return false;
    }
    // The output holds program memory by byte address in 32 bits, so the
    // last byte of a CODEPAGE must have one.
    const uint64_t lastByte = (uint64_t(cPhysicalEnd) + 1) * ((uint64_t(widthBits) + 7) / 8) - 1;
    // Depends on where the window ends, not on its size. With 16-bit words, an end of 0x7FFFFFFF
    // has its last byte at 0xFFFFFFFF and passes; an end of 0x80000000 is refused even for a tiny
    // window. Data memory is not held to this.
    if (cMemType == rom && lastByte > UINT32_MAX) {
        err = "memory '" + cName + "' is too large: its byte addresses, up to 0x" + hexDigits(lastByte) +
              ", do not fit in 32 bits";
        return false;
    }
    cHoles.setWidths(widthBits);
    cWidthBits = widthBits;
    return true;
}

Range Memory::emptyRange(uint32_t start) const
{
    return Range(start, 0, cMemType, cWidthBits);
}

void Memory::enterRemainders(std::vector<Range> &remainders)
{
    for (const Range &hole : remainders)
        cHoles.append(hole);
}

Memory::Slot Memory::allocateSection(const std::string &secName, uint32_t length, bool isOverlay,
                                     uint16_t alignment)
{
    KY_ASSERT(!isAllocated (secName));
    return addSection(secName, length, isOverlay, alignment);
}

// Takes the smallest hole that fits, as the holes are tried by ascending size. With one-byte
// locations and holes of 0x40 and 0x100, a section of 0x50 bytes uses the second and leaves 0xB0
// free.
Memory::Slot Memory::addSection(const std::string &secName, uint32_t length, bool isOverlay, uint16_t alignment)
{
    KY_ASSERT(canFit (length, alignment));
    // Fixes the list order before this allocation, so its remainders come after the sorted holes
    // when fillHoles or print walks the list.
    cHoles.sortAll();
    std::optional<Range> hole = cHoles.firstFit(length, alignment);
    bool found = hole.has_value();
    std::vector<Range> remainders;
    if (!found && length == 0) {
        // A full memory still takes an empty section: it is recorded at the
        // window's aligned start and splits nothing.
        uint64_t start = emptyRange(cPhysicalStart).alignedStart(alignment);
        Range section = emptyRange(start <= UINT32_MAX ? uint32_t(start) : cPhysicalStart);
        section.allocate(secName, section.getStart(), 0, remainders, isOverlay);
        return add(secName, std::move(section));
    }
    KY_ASSERT(found);
    uint64_t start = hole->alignedStart(alignment);
    // Only an empty section can meet an aligned start past the address
    // space (in a hole at its very top); it keeps the hole's start.
    if (start > UINT32_MAX)
        start = hole->getStart();
    // firstFit returned a copy, so the hole is removed from the list by its start, which is unique
    // among the holes. From here until enterRemainders, its unused part is held only in
    // remainders.
    Range section = cHoles.take(hole->getStart());
    section.allocate(secName, uint32_t(start), length, remainders, isOverlay);
    const Slot slot = add(secName, std::move(section));
    enterRemainders(remainders);
    return slot;
}

Memory::Slot Memory::allocateAbsSection(const std::string &secName, uint32_t start, uint32_t length, bool isOverlay)
{
    KY_ASSERT(!isAllocated (secName));
    return addAbsSection(secName, start, length, isOverlay);
}

Memory::Slot Memory::addAbsSection(const std::string &secName, uint32_t start, uint32_t length, bool isOverlay)
{
    KY_ASSERT(canFit (start, length));
    cHoles.sortAll();
    std::optional<Range> hole = cHoles.firstFitAt(start, length);
    bool found = hole.has_value();
    std::vector<Range> remainders;
    if (!found && length == 0) {
        // With no hole to take, an empty section is recorded exactly at the requested start, and
        // its empty remainder is dropped by the return.
        Range section = emptyRange(start);
        section.allocate(secName, start, 0, remainders, isOverlay);
        return add(secName, std::move(section));
    }
    KY_ASSERT(found);
    Range section = cHoles.take(hole->getStart());
    section.allocate(secName, start, length, remainders, isOverlay);
    const Slot slot = add(secName, std::move(section));
    enterRemainders(remainders);
    return slot;
}

std::vector<Memory::Slot> Memory::allocateActRecs(const ActRecSet &records, uint32_t length)
{
    return placeActRecs(records, length, true);
}

std::vector<Memory::Slot> Memory::addActRecs(const ActRecSet &records, uint32_t length)
{
    return placeActRecs(records, length, false);
}

std::vector<Memory::Slot> Memory::placeActRecs(const ActRecSet &records, uint32_t length, bool byName)
{
    // The cast selects the overload taking an alignment. A plain 1 would convert equally well to
    // either second parameter, and the call would be ambiguous.
    KY_ASSERT(canFit (length, (unsigned short)1));
    cHoles.sortAll();
    std::optional<Range> hole = cHoles.firstFit(length, 1);
    bool found = hole.has_value();
    std::vector<Range> remainders;
    Range block;
    if (!found && length == 0) {
        block = emptyRange(cPhysicalStart);
        block.allocateActRecs(records, cPhysicalStart, 0, remainders);
        // Splitting an empty block hands back a remainder without locations. It must not reach the
        // hole list, whose walkers ask for a last location.
        remainders.clear();
    } else {
        KY_ASSERT(found);
        uint32_t start = hole->getStart();
        block = cHoles.take(start);
        block.allocateActRecs(records, start, length, remainders);
    }
    std::vector<Slot> slots;
    slots.reserve(records.size());
    // Each record gets its own copy of the block, so a load through one slot does not advance the
    // others; only the offset map is shared. When a name occurs twice, the lookup by name returns
    // the same slot twice, while plain adding makes two slots.
    for (const auto &record : records)
        slots.push_back(byName ? replaceOrAdd(record.first, block) : add(record.first, block));
    enterRemainders(remainders);
    return slots;
}

void Memory::loadSection(const std::string &file, const std::string &secName, uint32_t length)
{
    KY_ASSERT(isAllocated (secName));
    KY_ASSERT(!isLoaded (file, secName));
    loadSection(file, *slotOf(secName), length);
}

void Memory::loadAbsSection(const std::string &file, const std::string &secName, uint32_t start, uint32_t length)
{
    KY_ASSERT(isAllocated (secName));
    KY_ASSERT(!isLoaded (file, secName));
    loadAbsSection(file, *slotOf(secName), start, length);
}

void Memory::loadSection(const std::string &file, Slot slot, uint32_t length)
{
    rangeOf(slot).load(file, length);
}

void Memory::loadAbsSection(const std::string &file, Slot slot, uint32_t start, uint32_t length)
{
    rangeOf(slot).load(file, start, length);
}

void Memory::fillHoles(FillCallback callback, void *user) const
{
    if (!cHasFill)
        return;
    // Both bounds passed on are inclusive locations. The end fits in 32 bits because each hole
    // lies inside the window.
    cHoles.forEach([&](const Range &hole) {
        callback(user, cName, hole.getStart(), uint32_t(hole.getEnd()), cFill);
    });
}

void Memory::print(std::ostream &out) const
{
    const std::string indent(10, ' ');
    out << "Memory: name=" << cName << " start=" << hexPrint(cPhysicalStart, 4) << " end=" << hexPrint(cPhysicalEnd, 4)
        << " type=" << (cMemType == rom ? "rom" : "ram") << " protected=" << (cProtected ? 1 : 0)
        << " hasFill=" << (cHasFill ? 1 : 0) << " fill=" << cFill << '\n';
    out << indent << "---Allocated Ranges--- \n";
    for (Slot slot : slotsByName()) {
        out << indent;
        cAllocated[slot].cRange.print(out);
    }
    out << indent << "---Unallocated Ranges--- \n";
    cHoles.forEach([&](const Range &hole) {
        out << indent;
        hole.print(out);
    });
}

void Memory::display(std::ostream &out, bool header) const
{
    if (header) {
        row(out, "Memory", "Start", "End", "Section", "Address", "Size(Bytes)");
        const std::string rule = "---------";
        row(out, rule, rule, rule, rule, rule, rule);
    }
    // By address; a block's records share its start and stay in name order.
    std::vector<std::pair<const std::string *, const Range *>> entries;
    for (Slot slot : slotsByName())
        entries.emplace_back(&cAllocated[slot].cName, &cAllocated[slot].cRange);
    // The entries arrive in name order, and the sort must be stable to keep that order among equal
    // starts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.second->getStart() < b.second->getStart(); });
    const std::string start = hexPrint(cPhysicalStart, 3);
    const std::string end = hexPrint(cPhysicalEnd, 3);
    if (entries.empty())
        row(out, cName, start, end, "", "", "");
    bool first = true;
    for (const auto &[name, range] : entries) {
        // Name and bounds of the memory appear only in its first row. The address is the range's
        // own start, so records of one block all show the block's start and full size, without
        // their offsets.
        row(out, first ? cName : "", first ? start : "", first ? end : "", *name, hexPrint(range->getStart(), 3),
            hexPrint(range->size(), 3));
        first = false;
    }
    out << '\n';
}
