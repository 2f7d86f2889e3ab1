/*
 * Collects the sections, contents, relocations, line numbers, symbols and strings of a COFF-style
 * object file in separate buffers in st.obj and joins them at the end. Pass 1 creates the sections
 * and finds their sizes. Pass 2 walks the same list in the same order and notes where each
 * section's share of a buffer begins. Those positions are relative to their own buffer;
 * finishHeaders turns them into file positions once the sizes are final. A section has to be sized
 * with updateSectionSize before switchSection leaves it, and the file may be finished only once,
 * because finishing adds the closing symbol.
 */
#include "ObjFile.h"

#include "ByteCodec.h"
#include "IoFault.h"
#include "OutputFile.h"
#include "Report.h"
#include "SourceFiles.h"
#include "ToolBox.h"

#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

// File positions are computed from these sizes, so each must equal what its encoder writes. The
// file header, for example, is 2+2+4+4+4+2+2 = 20 bytes. Symbols and their auxiliary entries share
// the 18-byte size, which lets an index be turned into a byte position.
const uint32_t kFileHeaderSize = 20;
const uint32_t kOptHeaderSize = 16;
const uint32_t kSectionHeaderSize = 40;
const uint32_t kEntrySize = 18;
const uint32_t kMaxCount = 0xFFFF; // relocation and line counts are 16-bit fields
const size_t kMaxSections = 0x7FFF;
const uint32_t kGenericExtendedProcType = 0x4620;

// ---- One little-endian encoder per record ----

void put16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t> &out, uint32_t value)
{
    // Low half first: 0x12345678 becomes 78 56 34 12.
    put16(out, static_cast<uint16_t>(value));
    put16(out, static_cast<uint16_t>(value >> 16));
}

void encodeFileHeader(std::vector<uint8_t> &out, uint16_t sections, uint32_t time, uint32_t symbolsAt,
                      uint32_t symbols, uint16_t flags)
{
    put16(out, 0x1234);
    put16(out, sections);
    put32(out, time);
    put32(out, symbolsAt);
    put32(out, symbols);
    put16(out, static_cast<uint16_t>(kOptHeaderSize));
    put16(out, flags);
}

void encodeOptHeader(std::vector<uint8_t> &out, uint32_t procType, uint32_t romWidth, uint32_t ramWidth)
{
    put16(out, 0x5678);
    put16(out, 1);
    put32(out, procType);
    put32(out, romWidth);
    put32(out, ramWidth);
}

void encodeSectionHeader(std::vector<uint8_t> &out, const ObjSection &s, uint32_t contentsAt, uint32_t relocsAt,
                         uint32_t linesAt)
{
    out.insert(out.end(), s.cNameField.begin(), s.cNameField.end());
    // The address goes out twice, for the physical and the virtual address field of a COFF section
    // header.
    put32(out, s.cAddress);
    put32(out, s.cAddress);
    put32(out, s.cSize);
    put32(out, contentsAt);
    put32(out, relocsAt);
    put32(out, linesAt);
    // The casts lose nothing, as countEntry stops both counts at 0xFFFF.
    put16(out, static_cast<uint16_t>(s.cRelocCount));
    put16(out, static_cast<uint16_t>(s.cLineCount));
    put32(out, s.cFlags);
}

void encodeReloc(std::vector<uint8_t> &out, uint32_t address, uint32_t symbol, int16_t offset, uint16_t type)
{
    // Built whole and added at once: one per relocatable operand.
    uint8_t entry[12];
    putLe32(entry, address);
    putLe32(entry + 4, symbol);
    putLe16(entry + 8, static_cast<uint16_t>(offset));
    putLe16(entry + 10, type);
    out.insert(out.end(), entry, entry + sizeof entry);
}

void encodeLineNumber(std::vector<ObjLineEntry> &out, uint32_t fileSymbol, uint16_t line, uint32_t address)
{
    // One entry per code word: on a little-endian host the fields are
    // copied whole rather than put together byte by byte.
    ObjLineEntry entry{};
    if constexpr (std::endian::native == std::endian::little) {
        // The address starts at offset 6, which is not aligned for a 32-bit store, so the fields
        // are copied as bytes.
        std::memcpy(entry.data(), &fileSymbol, 4);
        std::memcpy(entry.data() + 4, &line, 2);
        std::memcpy(entry.data() + 6, &address, 4);
    } else {
        putLe32(entry.data(), fileSymbol);
        putLe16(entry.data() + 4, line);
        putLe32(entry.data() + 6, address);
    }
    out.push_back(entry);
}

void encodeSymbol(std::vector<uint8_t> &out, const std::array<uint8_t, 8> &name, uint32_t value, int16_t section,
                  int8_t storageClass, uint8_t auxCount)
{
    uint8_t entry[kEntrySize];
    std::copy(name.begin(), name.end(), entry);
    putLe32(entry + 8, value);
    putLe16(entry + 12, static_cast<uint16_t>(section));
    putLe16(entry + 14, 0);
    entry[16] = static_cast<uint8_t>(storageClass);
    entry[17] = auxCount;
    out.insert(out.end(), entry, entry + sizeof entry);
}

void encodeAuxFile(std::vector<uint8_t> &out, uint32_t nameAt, uint32_t includeLine)
{
    put32(out, nameAt);
    put32(out, includeLine);
    // Padding to the 18 bytes of a symbol entry: 4 + 4 + 10.
    out.insert(out.end(), 10, 0);
}

void encodeAuxSection(std::vector<uint8_t> &out, uint32_t size, uint16_t relocs, uint16_t lines)
{
    put32(out, size);
    put16(out, relocs);
    put16(out, lines);
    out.insert(out.end(), 10, 0);
}

// ---- Names ----

uint32_t addString(AsmState &st, const std::string &text)
{
    // Offsets count from the table's 4-byte size field, which is written in front of the strings
    // only at the end. The first string is therefore at 4, and after "abc" with its zero byte the
    // next is at 8.
    uint32_t at = static_cast<uint32_t>(st.obj.cObjStrings.size() + 4);
    st.obj.cObjStrings.insert(st.obj.cObjStrings.end(), text.begin(), text.end());
    st.obj.cObjStrings.push_back(0);
    return at;
}

// Short names in place, longer ones in the string table.
std::array<uint8_t, 8> nameField(AsmState &st, const std::string &name)
{
    std::array<uint8_t, 8> field{};
    // Seven characters at most stay in place, so a short name always ends in a zero byte. A name
    // of exactly eight already goes to the string table.
    if (name.size() < 8) {
        std::copy(name.begin(), name.end(), field.begin());
        return field;
    }
    // The first four bytes stay zero, which marks a long name; the last four hold its string table
    // offset.
    putLe32(&field[4], addString(st, name));
    return field;
}

bool byteUnit(const AsmState &st)
{
    // With any other unit the location counter still runs in bytes while section addresses count
    // words. That is why the callers double the start address or halve the location.
    return st.proc.cAddrUnit == AddrUnit::Byte;
}

// Counts one relocation or line number; a 16-bit count cannot hold more.
bool countEntry(AsmState &st, ObjSection &section, uint32_t &count)
{
    // Entry 65535 is the last one accepted. A refused entry leaves the count alone and the caller
    // must not store it, otherwise the counts and the buffers would disagree. Relocations and line
    // numbers share one report per section.
    if (count >= kMaxCount) {
        if (!section.cCountsReported)
            reportError(st, kErrOutOfMemory, "section \"" + section.cName + "\"");
        section.cCountsReported = true;
        return false;
    }
    ++count;
    return true;
}

void createSection(AsmState &st, const std::string &name, uint32_t start, uint32_t flags, uint8_t access)
{
    ObjSection section;
    // Section numbers start at 1, since 0 in a symbol means that it is defined elsewhere.
    section.cNumber = static_cast<uint16_t>(st.obj.cSections.size() + 1);
    section.cName = name;
    section.cAccess = access;
    section.cAddress = start;
    section.cFlags = flags;
    section.cNameField = nameField(st, name);
    st.obj.cSections.push_back(section);
    // The section has to be stored and current before its symbol is added, because addObjectSymbol
    // takes the section number from the current section.
    st.obj.cCurrentSection = static_cast<int32_t>(st.obj.cSections.size() - 1);
    // An entry already there for the name is kept, so the index leads to the first section of that
    // name.
    st.obj.cSectionIndex.emplace(name, st.obj.cCurrentSection);
    st.obj.cSections.back().cSymbol = addObjectSymbol(st, name, kSymSection, start);
}

size_t lineBytes(const AsmState &st)
{
    return st.obj.cObjLines.size() * sizeof(ObjLineEntry);
}

// Pass 2 fills the contents and line-number spools with what pass 1 sized:
// room for them once, rather than growing them copy by copy. Only a hint,
// bounded by the largest program memory, so sizes a broken source made up
// cost nothing.
void reserveSpools(AsmState &st)
{
    // Upper bound of 4 MiB for the contents estimate. Sizes adding up to 8000 bytes give 8000 +
    // 1000 + 4096 = 13096 bytes of contents and room for 6549 line numbers.
    const uint64_t kMostContents = 4u << 20;
    uint64_t contents = 0;
    for (const ObjSection &section : st.obj.cSections)
        if (!(section.cFlags & kSectionUdata))
            contents += section.cSize;
    // The last section of pass 1 was never sized: some room to spare.
    contents += contents / 8 + 4096;
    if (contents > kMostContents)
        contents = kMostContents;
    // A line number for each stored word.
    uint64_t lines = contents / 2 + 1;
    st.obj.cObjContents.reserve(static_cast<size_t>(contents) + 1);
    st.obj.cObjLines.reserve(static_cast<size_t>(lines));
}

void addDebugSymbol(AsmState &st, const char *name, uint32_t value, int8_t storageClass)
{
    // Section number -2 is COFF's mark for a symbol that serves debugging and belongs to no
    // section.
    encodeSymbol(st.obj.cObjSymbols, nameField(st, name), value, -2, storageClass, 0);
    ++st.obj.cObjSymbolCount;
}

} // namespace

// Accepts three letters, an optional sign, one or two digits and optionally three more letters.
// Anything else, and a variable that is not set, gives the default of 18000 seconds.
int32_t timeZoneOffset(const std::optional<std::string> &tz)
{
    const int32_t kDefault = 5 * 3600;
    if (!tz)
        return kDefault;
    const std::string &v = *tz;
    auto letters = [&](size_t at) {
        // The length is tested first, so no character beyond the end is read.
        return at + 3 <= v.size() && std::isalpha(static_cast<unsigned char>(v[at]))
            && std::isalpha(static_cast<unsigned char>(v[at + 1])) && std::isalpha(static_cast<unsigned char>(v[at + 2]));
    };
    if (!letters(0))
        return kDefault;
    size_t i = 3;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        negative = v[i++] == '-';
    size_t digits = 0;
    int32_t hours = 0;
    // A third digit is left unread and then fails the test for letters, so "EST123" gives the
    // default, as do minutes after a colon.
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && digits < 2) {
        hours = hours * 10 + (v[i++] - '0');
        ++digits;
    }
    if (digits == 0)
        return kDefault;
    bool daylight = false;
    if (i != v.size()) {
        if (!letters(i) || i + 3 != v.size())
            return kDefault;
        daylight = true;
    }
    if (negative)
        hours = -hours;
    // "EST5EDT" gives 4 * 3600 = 14400 and "EST5" gives 6 * 3600 = 21600. A daylight name lowers
    // the hours only when they are positive: "GMT0BST" gives 3600, and "CET-1" gives 0.
    return (daylight && hours > 0 ? hours - 1 : hours + 1) * 3600;
}

uint32_t objectTimeStamp(AsmState &st)
{
    std::time_t when = static_cast<std::time_t>(st.opt.cRunTime);
    std::tm parts{};
    int64_t local = st.opt.cRunTime;
    // If the conversion fails, the time goes on without the local offset from UTC.
    if (localtime_r(&when, &parts))
        local += parts.tm_gmtoff;
    return static_cast<uint32_t>(local + timeZoneOffset(st.cEnv.variable("TZ")));
}

void openObjectSpools(AsmState &st, const std::string &name)
{
    st.obj.cObjectName = name;
    st.obj.cObjectTime = objectTimeStamp(st);
    // The strings must be cleared before the file symbol is added, since that puts the source
    // file's name into them.
    st.obj.cObjStrings.clear();
    addFileSymbol(st, sourceFileName(st, st.src.cCurrentFile));
}

// The section list itself stays, because pass 2 needs the sizes and the order pass 1 found. With
// the current and last section at -1, the first new section of a pass is entry 0.
void resetSectionBookkeeping(AsmState &st)
{
    st.obj.cCurrentSection = -1;
    st.obj.cLastSection = -1;
    st.obj.cSwitchSection = -1;
    st.obj.cSwitchFlags = 0;
    st.obj.cOverlaySize = -1;
    st.obj.cSectionsFull = false;
}

void setObjectProcessor(AsmState &st, uint32_t procType, uint32_t romWidth, uint32_t ramWidth, bool endsInX)
{
    // Flag bits are only added here. A further call replaces the processor type and the widths but
    // does not take a bit back.
    if (endsInX)
        st.obj.cObjectFlags |= 0x8000;
    if (st.proc.cExtendedOn)
        st.obj.cObjectFlags |= 0x4000;
    st.obj.cObjectProcType = procType;
    st.obj.cObjectRomWidth = romWidth;
    st.obj.cObjectRamWidth = ramWidth;
}

// Either goes back into an overlay section already entered in this pass or moves on to the next
// section in order. It does not size the section being left; the caller must have done that, as
// the flags and the current section are overwritten here.
void switchSection(AsmState &st, const std::string &name, uint32_t start, uint32_t flags, uint8_t access)
{
    st.obj.cOverlaySize = -1;
    st.obj.cSwitchFlags = flags;
    // With no section current (after a configuration word) the sections so
    // far still count: the lookup and pass 2's order go on from the last.
    int32_t leaving = st.obj.cCurrentSection >= 0 ? st.obj.cCurrentSection : st.obj.cLastSection;
    // The first section of that name, if it is among those entered so far.
    int32_t found = -1;
    auto first = st.obj.cSectionIndex.find(name);
    // In pass 2 the index already holds the names from all of pass 1. A section beyond the one
    // being left has not been entered yet, so it is no repetition: from section 0, a name with
    // index 1 is simply the next section.
    if (first != st.obj.cSectionIndex.end() && first->second <= leaving)
        found = first->second;
    if (found >= 0) {
        ObjSection &section = st.obj.cSections[static_cast<size_t>(found)];
        // Remembers the section to return to. When an overlay outside code has been sized,
        // updateSectionSize makes this one current again, so the count of sections goes on from
        // there.
        st.obj.cSwitchSection = leaving;
        if (!(flags & kSectionOverlay)) {
            reportError(st, kErrSectionNotContiguous, "section " + name);
            return;
        }
        st.obj.cCurrentSection = found;
        if (section.cFlags != flags) {
            reportError(st, kErrSectionNotContiguous, "section " + name);
        } else {
            // The size reached so far is kept for updateSectionSize, so that a shorter part does
            // not shrink the overlay. A different start address is reported and the section keeps
            // its first one.
            st.obj.cOverlaySize = section.cSize;
            if (start != section.cAddress)
                reportError(st, kErrOverlayAddressDiffers);
        }
        return;
    }
    size_t next = static_cast<size_t>(leaving + 1);
    if ((st.cPass1 || next >= st.obj.cSections.size()) && st.obj.cSections.size() >= kMaxSections) {
        // Symbols give their section's number in a signed 16-bit field: no
        // reader takes a file with more. One report; the run fails, so its
        // code may stay in the section at hand.
        if (!st.obj.cSectionsFull)
            reportError(st, kErrOutOfMemory, "more than " + std::to_string(kMaxSections) + " sections");
        st.obj.cSectionsFull = true;
        return;
    }
    if (st.cPass1 || next >= st.obj.cSections.size()) {
        // A pass 2 that meets a section pass 1 never saw (the source took
        // another road) gets a new one rather than another's entry.
        createSection(st, name, start, flags, access);
    } else {
        // Pass 2 takes the next entry by position and does not compare names, so both passes must
        // meet new sections in the same order.
        st.obj.cCurrentSection = static_cast<int32_t>(next);
    }
    ObjSection &section = st.obj.cSections[static_cast<size_t>(st.obj.cCurrentSection)];
    st.obj.cSwitchSection = st.obj.cCurrentSection;
    st.obj.cLastSection = st.obj.cCurrentSection;
    if (!st.cPass1) {
        // Zero capacity means nothing has been reserved yet, so this happens at the first section
        // of pass 2.
        if (st.obj.cObjContents.capacity() == 0)
            reserveSpools(st);
        // Only the beginning is noted, so what a section stores must follow in one piece.
        // Uninitialized data stores no contents and gets no position.
        if (!(section.cFlags & kSectionUdata))
            section.cContentsAt = static_cast<uint32_t>(st.obj.cObjContents.size());
        section.cRelocsAt = static_cast<uint32_t>(st.obj.cObjRelocs.size());
        section.cLinesAt = static_cast<uint32_t>(lineBytes(st));
    }
}

void leaveNoSection(AsmState &st)
{
    // The last section is still remembered, so the next switchSection can carry on behind it.
    st.obj.cCurrentSection = -1;
}

void updateSectionSize(AsmState &st)
{
    ObjSection *section = currentSection(st);
    // The flags are 0 from the start of a pass until a section directive sets them, so there is
    // nothing to size before that.
    if (!section || st.obj.cSwitchFlags == 0)
        return;
    int64_t location = st.image.cLocation;
    int64_t start = section->cAddress;
    int64_t size;
    if (section->cFlags & kSectionCode) {
        // Sizes are in bytes for code. With word addresses, a start of 0x10 and a location of 0x30
        // give 0x30 - 0x20 = 0x10 bytes.
        size = byteUnit(st) ? location - start : location - 2 * start;
        section->cSize = static_cast<uint32_t>(size < 0 ? 0 : size);
        return;
    }
    // Outside code the size is in address units: a location of 0x60 and a start of 0x20 give 0x30
    // - 0x20 = 0x10.
    size = byteUnit(st) ? location - start : location / 2 - start;
    // An overlay is as large as its largest part: 8 from before and 5 now leave 8. The value -1
    // means there was no earlier part.
    if ((section->cFlags & kSectionOverlay) && st.obj.cOverlaySize > size)
        size = st.obj.cOverlaySize;
    section->cSize = static_cast<uint32_t>(size < 0 ? 0 : size);
    st.obj.cCurrentSection = st.obj.cSwitchSection;
}

void objWriteByte(AsmState &st, uint8_t byte)
{
    st.obj.cObjContents.push_back(byte);
}

void objWriteTwoBytes(AsmState &st, uint8_t first, uint8_t second)
{
    st.obj.cObjContents.push_back(first);
    st.obj.cObjContents.push_back(second);
}

// Adds one symbol, plus an auxiliary entry for a section. The index returned counts entries of
// both sorts, so index times 18 is the position in the symbol buffer.
uint32_t addObjectSymbol(AsmState &st, const std::string &name, uint8_t kind, uint32_t value)
{
    ObjSection *section = currentSection(st);
    // Only an external symbol can do without a section. For the other kinds the section is known
    // to exist from here on, and the code below relies on it.
    if (!section && kind != kSymExtern) {
        reportError(st, kErrLabelOutsideSection);
        return 0;
    }
    uint32_t index = st.obj.cObjSymbolCount;
    int8_t storageClass;
    if (kind == kSymExtern || kind == kSymGlobal)
        storageClass = 2;
    else if (kind == kSymSection)
        storageClass = 109;
    else
        storageClass = section->cFlags & (kSectionData | kSectionUdata) ? 3 : 6;
    int16_t number = kind == kSymExtern ? 0 : static_cast<int16_t>(section->cNumber);
    uint8_t auxCount = kind == kSymSection ? 1 : 0;
    encodeSymbol(st.obj.cObjSymbols, nameField(st, name), value, number, storageClass, auxCount);
    if (auxCount)
        encodeAuxSection(st.obj.cObjSymbols, 0, 0, 0); // completed at the merge
    // A section symbol at index 5 takes up 5 and 6, so the next symbol gets 7.
    st.obj.cObjSymbolCount += 1 + auxCount;
    return index;
}

void makeSymbolGlobal(AsmState &st, uint32_t index)
{
    // The storage class is byte 16 of an entry, so for index 3 it is at 3 * 18 + 16 = 70. An index
    // beyond the table changes nothing.
    size_t at = static_cast<size_t>(index) * kEntrySize + 16;
    if (at < st.obj.cObjSymbols.size())
        st.obj.cObjSymbols[at] = 2;
}

// Adds a relocation for the current location in pass 2; false means that none was stored. The
// address written is relative to the start of the section.
bool addRelocation(AsmState &st, uint32_t symbolIndex, int32_t offset)
{
    ObjSection *section = currentSection(st);
    if (st.cPass1 || !section)
        return false;
    // The entry holds the offset in a signed 16-bit field.
    if (offset < -32768 || offset > 32767) {
        reportError(st, kErrOperandTooComplex);
        return false;
    }
    int64_t start = section->cAddress;
    int64_t address;
    if (section->cFlags & kSectionCode) {
        int64_t position = st.image.cLocation;
        if (st.image.cBytePacking) {
            // Packed data is placed by its own byte counter. For core types other than 5, 6 and 7,
            // position 6 becomes 7 and 7 becomes 6.
            position = st.image.cPackedByte;
            // The linker sees the two bytes of a packed word exchanged.
            if (st.proc.cCoreType != 5 && st.proc.cCoreType != 6 && st.proc.cCoreType != 7)
                position = position % 2 == 0 ? position + 1 : position - 1;
        }
        // With word addresses, position 0x30 in a section starting at 0x10 gives byte 0x30 - 0x20
        // = 0x10 of the section.
        address = byteUnit(st) ? position - start : position - 2 * start;
    } else {
        address = byteUnit(st) ? int64_t(st.image.cLocation) - start : int64_t(st.image.cLocation / 2) - start;
    }
    // Counted before it is stored, so a full section gets no entry its count does not cover.
    if (!countEntry(st, *section, section->cRelocCount))
        return false;
    encodeReloc(st.obj.cObjRelocs, static_cast<uint32_t>(address), symbolIndex, static_cast<int16_t>(offset), st.obj.cRelocType);
    st.obj.cWordRelocType = st.obj.cRelocType;
    if (st.proc.cCoreType == 7) {
        // On this core these instructions take a second word that holds part of the same operand.
        // It needs a relocation of its own, two bytes further on, with the same symbol and offset.
        uint16_t second = 0;
        switch (st.obj.cRelocType) {
        case 1: // CALL
        case 2: // GOTO
            second = 14;
            break;
        case 17: // LFSR1
            second = 18;
            break;
        case 31: // SCNEND_LFSR1
            second = 32;
            break;
        default:
            break;
        }
        if (second && countEntry(st, *section, section->cRelocCount))
            encodeReloc(st.obj.cObjRelocs, static_cast<uint32_t>(address + 2), symbolIndex, static_cast<int16_t>(offset),
                        second);
    }
    return true;
}

void addLineNumber(AsmState &st)
{
    ObjSection *section = currentSection(st);
    if (!section || !countEntry(st, *section, section->cLineCount))
        return;
    // Looking up the source file for each code word would be slow, so the result is kept. It holds
    // while the file number and the number of records are unchanged; a new record could carry the
    // same number.
    if (st.obj.cLineFileNumber != st.src.cCurrentFile || st.obj.cLineFileRecords != st.src.cSourceFiles.size()) {
        // The last record of that number, as a search from the front finds it.
        st.obj.cLineFileRecord = SIZE_MAX;
        for (size_t i = 0; i < st.src.cSourceFiles.size(); ++i)
            if (st.src.cSourceFiles[i].cNumber == st.src.cCurrentFile)
                st.obj.cLineFileRecord = i;
        st.obj.cLineFileNumber = st.src.cCurrentFile;
        st.obj.cLineFileRecords = st.src.cSourceFiles.size();
    }
    uint32_t fileSymbol = st.obj.cLineFileRecord == SIZE_MAX ? 0 : st.src.cSourceFiles[st.obj.cLineFileRecord].cFileSymbol;
    // Unlike a relocation's address this one is not relative to the section: it is the location
    // itself, in bytes or words.
    uint32_t address = byteUnit(st) ? st.image.cLocation : st.image.cLocation / 2;
    encodeLineNumber(st.obj.cObjLines, fileSymbol, static_cast<uint16_t>(st.src.cCurrentLine), address);
}

void addFileSymbol(AsmState &st, const std::string &fileName)
{
    // The count is the index the file symbol is about to get, so it must be noted before the
    // entries are added. Line numbers refer to the file through it.
    for (SourceFileRecord &record : st.src.cSourceFiles)
        if (record.cNumber == st.src.cCurrentFile)
            record.cFileSymbol = st.obj.cObjSymbolCount;
    encodeSymbol(st.obj.cObjSymbols, nameField(st, ".file"), 0, -2, 103, 1);
    // The file name always goes to the string table, however short. The current line is stored
    // with it.
    encodeAuxFile(st.obj.cObjSymbols, addString(st, fileName), st.src.cCurrentLine);
    st.obj.cObjSymbolCount += 2;
}

void addEofSymbol(AsmState &st)
{
    addDebugSymbol(st, ".eof", 0, 107);
}

void addListSymbol(AsmState &st)
{
    addDebugSymbol(st, ".list", st.src.cCurrentLine, 108);
}

void addNolistSymbol(AsmState &st)
{
    addDebugSymbol(st, ".nolist", st.src.cCurrentLine, 108);
}

namespace {

// Completes the sections and the symbol table and returns the headers; the
// spools follow them in the file as they stand, then the string table.
std::vector<uint8_t> finishHeaders(AsmState &st)
{
    // The section still open must be sized before its header is written, and the closing symbol
    // has to be in before the symbol count is.
    updateSectionSize(st);
    addEofSymbol(st);

    // Each part starts where the one before it ends. Two sections give 20 + 16 + 80 = 116; 200
    // bytes of contents put the relocations at 316, and three of those at 12 bytes put the line
    // numbers at 352.
    uint32_t contentsBase = kFileHeaderSize + kOptHeaderSize
        + kSectionHeaderSize * static_cast<uint32_t>(st.obj.cSections.size());
    uint32_t relocBase = contentsBase + static_cast<uint32_t>(st.obj.cObjContents.size());
    uint32_t lineBase = relocBase + static_cast<uint32_t>(st.obj.cObjRelocs.size());
    uint32_t symbolBase = lineBase + static_cast<uint32_t>(lineBytes(st));
    uint32_t procType = st.obj.cObjectProcType;
    if (st.proc.cExtendedOn && st.proc.cGenericRow)
        procType = kGenericExtendedProcType;

    std::vector<uint8_t> head;
    head.reserve(contentsBase);
    encodeFileHeader(head, static_cast<uint16_t>(st.obj.cSections.size()), st.obj.cObjectTime, symbolBase,
                     st.obj.cObjSymbolCount, st.obj.cObjectFlags);
    encodeOptHeader(head, procType, st.obj.cObjectRomWidth, st.obj.cObjectRamWidth);
    std::vector<uint8_t> entry;
    for (const ObjSection &s : st.obj.cSections) {
        // A part the section does not have gets position 0 rather than a place that belongs to
        // another section.
        uint32_t contentsAt = s.cSize == 0 || (s.cFlags & kSectionUdata) ? 0 : contentsBase + s.cContentsAt;
        uint32_t relocsAt = s.cRelocCount == 0 ? 0 : relocBase + s.cRelocsAt;
        uint32_t linesAt = s.cLineCount == 0 ? 0 : lineBase + s.cLinesAt;
        encodeSectionHeader(head, s, contentsAt, relocsAt, linesAt);
        // The auxiliary entry lies directly behind the section's symbol: for symbol 4 it begins at
        // 5 * 18 = 90. It was added with zeros and is now overwritten in place, so no index or
        // position moves.
        size_t aux = (static_cast<size_t>(s.cSymbol) + 1) * kEntrySize;
        if (aux + kEntrySize <= st.obj.cObjSymbols.size()) {
            entry.clear();
            encodeAuxSection(entry, s.cSize, static_cast<uint16_t>(s.cRelocCount), static_cast<uint16_t>(s.cLineCount));
            std::copy(entry.begin(), entry.end(), st.obj.cObjSymbols.begin() + static_cast<std::ptrdiff_t>(aux));
        }
    }
    return head;
}

// The pieces of the file in their order, the headers first.
std::array<std::pair<const uint8_t *, size_t>, 7> filePieces(const AsmState &st, const std::vector<uint8_t> &head,
                                                              const uint8_t (&stringsSize)[4])
{
    // The order must match the positions computed in finishHeaders. The pieces only point into the
    // buffers, so head, stringsSize and the spools must stay alive and unchanged while they are
    // used.
    return {{{head.data(), head.size()},
             {st.obj.cObjContents.data(), st.obj.cObjContents.size()},
             {st.obj.cObjRelocs.data(), st.obj.cObjRelocs.size()},
             {reinterpret_cast<const uint8_t *>(st.obj.cObjLines.data()), lineBytes(st)},
             {st.obj.cObjSymbols.data(), st.obj.cObjSymbols.size()},
             {stringsSize, sizeof stringsSize},
             {st.obj.cObjStrings.data(), st.obj.cObjStrings.size()}}};
}

} // namespace

std::vector<uint8_t> finishObjectFile(AsmState &st)
{
    std::vector<uint8_t> head = finishHeaders(st);
    uint8_t stringsSize[4];
    // The size counts its own four bytes, so an empty string table has size 4.
    putLe32(stringsSize, static_cast<uint32_t>(st.obj.cObjStrings.size() + 4));
    auto pieces = filePieces(st, head, stringsSize);
    size_t total = 0;
    for (const auto &piece : pieces)
        total += piece.second;
    std::vector<uint8_t> image;
    image.reserve(total);
    for (const auto &piece : pieces)
        image.insert(image.end(), piece.first, piece.first + piece.second);
    return image;
}

bool writeObjectFile(AsmState &st, const std::vector<uint8_t> &image)
{
    OutputFile out(st.obj.cObjectName);
    // A file that cannot be opened is reported and gives false, while a failed commit throws.
    if (!out.isOpen()) {
        reportFileFailure(st, st.obj.cObjectName, "object file");
        return false;
    }
    out.write(image.data(), image.size());
    // Cleared so that a value left by an earlier call is not taken for the cause of a failed
    // commit.
    errno = 0;
    if (!out.commit())
        throwIoFault(true);
    return true;
}

// The file returned is written but not committed; the caller has to commit it. Null comes back
// after a report when it could not be opened, and a failed write throws.
std::unique_ptr<OutputFile> prepareObjectFile(AsmState &st)
{
    // As finishObjectFile and writeObjectFile, without the copy of the spools.
    std::vector<uint8_t> head = finishHeaders(st);
    uint8_t stringsSize[4];
    putLe32(stringsSize, static_cast<uint32_t>(st.obj.cObjStrings.size() + 4));
    auto out = std::make_unique<OutputFile>(st.obj.cObjectName);
    if (!out->isOpen()) {
        reportOutputFailure(st, st.obj.cObjectName, "object file");
        return nullptr;
    }
    errno = 0;
    for (const auto &piece : filePieces(st, head, stringsSize))
        if (!out->write(piece.first, piece.second))
            throwIoFault(true);
    return out;
}

bool finishAndWriteObjectFile(AsmState &st)
{
    return commitOrFault(prepareObjectFile(st));
}

void deleteObjectFile(AsmState &st)
{
    // The name is empty until openObjectSpools has set it, and then there is nothing to remove.
    if (!st.obj.cObjectName.empty())
        removeOldOutput(st.obj.cObjectName);
}
