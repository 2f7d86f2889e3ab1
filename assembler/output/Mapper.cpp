/*
 * Keeps the maps behind the program image: one bit per program byte for used, one per RAM address
 * for valid, and a list of bad ROM ranges. Marking a byte reports an overwrite, the check
 * functions warn about addresses the processor does not have, and listMemoryMap prints the used
 * bits. Functions that take no page work on the one chosen by cImagePage, so it must be set before
 * they are called. The hex output reads the same used bits to decide what it writes.
 */
#include "Mapper.h"

#include "Lister.h"
#include "Report.h"
#include "ToolBox.h"

#include <algorithm>
#include <cstdio>

namespace {

const char *const kMapTitle = "MEMORY USAGE MAP ('X' = Used,  '-' = Unused)";

// Creates the page when it does not exist yet, so this overload is for callers that change the
// map.
ImagePage &currentPage(AsmState &st)
{
    return st.image.cImage[st.image.cImagePage];
}

// Returns null for a page that does not exist, so a mere query never adds one to the image.
const ImagePage *currentPage(const AsmState &st)
{
    auto it = st.image.cImage.find(st.image.cImagePage);
    return it == st.image.cImage.end() ? nullptr : &it->second;
}

} // namespace

bool isPageByteUsed(const ImagePage &page, uint32_t offset)
{
    // Only the low 16 bits count, so a full byte address can be passed, provided the page is the
    // right one.
    offset &= 0xFFFF;
    return (page.cUsed[offset >> 3] >> (offset & 7)) & 1;
}

void markRomUsed(AsmState &st, uint32_t byteAddress)
{
    markPageRomUsed(st, currentPage(st), byteAddress);
}

// The page must be the one byteAddress belongs to, as only the low 16 bits pick the bit. A byte
// already used is an overwrite, reported unless storeCheckReported returns true; the bit is set
// either way.
void markPageRomUsed(AsmState &st, ImagePage &page, uint32_t byteAddress)
{
    uint32_t offset = byteAddress & 0xFFFF;
    if (isPageByteUsed(page, offset) && !storeCheckReported(st, false, kErrOverwritingAddress))
        reportError(st, kErrOverwritingAddress, hexWord(st.proc.cCoreType == 7 ? byteAddress : byteAddress / 2));
    page.cUsed[offset >> 3] = static_cast<uint8_t>(page.cUsed[offset >> 3] | (1u << (offset & 7)));
}

bool isRomUsed(const AsmState &st, uint32_t byteAddress)
{
    const ImagePage *page = currentPage(st);
    return page && isPageByteUsed(*page, byteAddress);
}

// A count of zero gives false.
bool isRangeUsed(const AsmState &st, uint32_t byteAddress, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (isRomUsed(st, byteAddress + i))
            return true;
    return false;
}

// Tests the eight bytes around the address with one look at the map. A missing page counts as
// unused. This is not the opposite of isOctetUsed: for a partly used octet both are false.
bool isOctetUnused(const AsmState &st, uint32_t byteAddress)
{
    const ImagePage *page = currentPage(st);
    return !page || page->cUsed[(byteAddress & 0xFFFF) >> 3] == 0;
}

bool isOctetUsed(const AsmState &st, uint32_t byteAddress)
{
    const ImagePage *page = currentPage(st);
    return page && page->cUsed[(byteAddress & 0xFFFF) >> 3] == 0xFF;
}

// Clears the used bits of the current page only; its stored bytes stay. Storing there again then
// raises no overwrite error.
void clearRomMap(AsmState &st)
{
    ImagePage &page = currentPage(st);
    std::fill(page.cUsed.begin(), page.cUsed.end(), 0);
}

// Makes every address valid again, undoing earlier markRamInvalid calls, so it must run before
// them. Without a RAM limit the map is left alone, as checkRamAddress does not read it then.
void resetRamMap(AsmState &st)
{
    if (st.image.cMaxRam >= 0)
        std::fill(st.image.cRamValid.begin(), st.image.cRamValid.end(), 0xFF);
}

void markRamInvalid(AsmState &st, int32_t address)
{
    // Only addresses the map holds; anything else has been refused before.
    if (address < 0 || address >= 4096)
        return;
    // Address 10 clears bit 2 of the second map byte, an AND with 0xFB.
    st.image.cRamValid[static_cast<size_t>(address) >> 3] &= static_cast<uint8_t>(~(1u << (address & 7)));
}

// Forgets the bad ranges only; the used bits and cMaxRom are not touched.
void resetRomMap(AsmState &st)
{
    st.image.cBadRom.clear();
}

// Both ends belong to the range. Overlapping ranges are harmless, because checkRomAddress stops at
// the first match.
void addBadRomRange(AsmState &st, int32_t first, int32_t last)
{
    st.image.cBadRom.insert(st.image.cBadRom.begin(), {first, last});
}

// A negative cMaxRam turns the check off.
void checkRamAddress(AsmState &st, int32_t address)
{
    if (st.image.cMaxRam < 0)
        return;
    uint32_t reg = static_cast<uint32_t>(address) & 0xFFFF;
    // The test against 4096 must come before the map is read, since cMaxRam alone does not keep
    // reg inside it. The address was cut to 16 bits, so -1 is tested as 0xFFFF.
    bool valid = static_cast<int32_t>(reg) <= st.image.cMaxRam && reg < 4096 && ((st.image.cRamValid[reg >> 3] >> (reg & 7)) & 1);
    if (!valid && !storeCheckReported(st, true, kWarnInvalidRamLocation))
        reportWarning(st, kWarnInvalidRamLocation);
}

// A negative cMaxRom turns off only the upper limit; the bad ranges are still searched. Each call
// warns at most once.
void checkRomAddress(AsmState &st, int32_t address)
{
    if (st.image.cMaxRom >= 0 && address > st.image.cMaxRom) {
        if (!storeCheckReported(st, true, kWarnInvalidRomLocation))
            reportWarning(st, kWarnInvalidRomLocation);
        return;
    }
    for (const auto &range : st.image.cBadRom)
        if (range.first <= address && address <= range.second) {
            if (!storeCheckReported(st, true, kWarnInvalidRomLocation))
                reportWarning(st, kWarnInvalidRomLocation);
            return;
        }
}

void listMemoryMap(AsmState &st)
{
    if (!st.list.cMemoryMapOn)
        return;
    // Saved here and put back at the end, so the caller's line flags survive the map.
    uint8_t flags = st.list.cLineFlags;
    st.list.cLineFlags = kLineOther;
    setColumnHeaders(st, kMapTitle, "");
    // The title is also the column header, so it is written by hand only when newListPage returns
    // false.
    if (!newListPage(st, 13)) {
        listBlank(st);
        listBlank(st);
        listText(st, kMapTitle);
        listBlank(st);
    }
    bool words = st.proc.cAddrUnit == AddrUnit::Word;
    uint32_t step = words ? 2 : 1;    // byte addresses per character
    // A row is always 64 characters: 128 bytes in word units, otherwise 64.
    uint32_t rowSpan = 64 * step;
    int64_t used = 0;
    for (const auto &entry : st.image.cImage) {
        uint32_t pageNumber = entry.first;
        const ImagePage &page = entry.second;
        for (uint32_t row = 0; row < ImagePage::kSize; row += rowSpan) {
            bool any = false;
            for (uint32_t i = 0; i < rowSpan && !any; ++i)
                any = isPageByteUsed(page, row + i);
            if (!any)
                continue;
            uint64_t rowAddress = static_cast<uint64_t>(pageNumber) * ImagePage::kSize + row;
            // In word units, row 0x80 of page 1 is byte address 0x10080 and is labelled 8040.
            std::string text = hexWord(static_cast<uint32_t>(words ? rowAddress / 2 : rowAddress)) + " :";
            for (uint32_t c = 0; c < 64; ++c) {
                if (c % 16 == 0)
                    text += ' ';
                // In word units the even byte's bit decides the character for the whole word.
                bool set = isPageByteUsed(page, row + c * step);
                text += set ? 'X' : '-';
                uint64_t address = rowAddress + c * step;
                // Locations above the last program address show an X but are not counted, so the
                // free total below is measured against program memory alone.
                if (set && static_cast<int64_t>(words ? address / 2 : address) <= st.proc.cLastProgramAddress)
                    ++used;
            }
            newListPage(st, 8);
            listText(st, text);
        }
    }
    listBlank(st);
    listText(st, "All other memory blocks unused.");
    listBlank(st);
    const char *unit = st.proc.cAddrUnit == AddrUnit::None ? "Memory Bytes" : words ? "Program Memory Words"
                                                                               : "Program Memory Bytes";
    char text[96];
    std::snprintf(text, sizeof text, "%s Used: %5lld", unit, static_cast<long long>(used));
    listText(st, text);
    if (st.proc.cCoreType != 3 && st.proc.cCoreType != 4) {
        // Addresses start at 0, so the size is the last address plus one: a last address of 2047
        // with 100 used leaves 1948 free. Widening first keeps the addition from overflowing.
        std::snprintf(text, sizeof text, "%s Free: %5lld", unit,
                      static_cast<long long>(st.proc.cLastProgramAddress) + 1 - static_cast<long long>(used));
        listText(st, text);
    }
    listBlank(st);
    // Two lines more than were written, so the totals that follow move to
    // a new page two lines sooner, as listings always have.
    st.list.cLinesOnPage += 2;
    st.list.cLineFlags = flags;
}
