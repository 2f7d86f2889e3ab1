#include "CodFile.h"

#include "ByteCodec.h"
#include "IoFault.h"
#include "Lister.h"
#include "Mapper.h"
#include "ObjFile.h"
#include "OutputFile.h"
#include "Report.h"
#include "ToolBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {

const uint32_t kMaxPages = 64;
const size_t kMaxBlocks = 32768;
const size_t kMaxMessage = 127;

// Directory fields.
const size_t kSourceLen = 256, kDateLen = 320, kTime = 328, kVersionLen = 330, kCompilerLen = 350;
const size_t kSymTab = 426, kSymEnd = 428, kNamTab = 430, kNamEnd = 432, kLineTab = 434, kLineEnd = 436;
const size_t kAddrSize = 438, kHighAddr = 439, kNextDir = 441, kMemMapOfs = 443, kMemMapEnd = 445;
const size_t kProcessorLen = 453, kLSymTab = 462, kLSymEnd = 464, kMessTab = 466, kMessEnd = 468;
const size_t kIsExtended = 470;

void putCounted(CodBlock &block, size_t offset, const std::string &text, size_t area)
{
    size_t length = text.size() < area ? text.size() : area;
    block[offset] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length; ++i)
        block[offset + 1 + i] = static_cast<uint8_t>(text[i]);
}

void put16(CodBlock &block, size_t offset, uint32_t value)
{
    putLe16(&block[offset], static_cast<uint16_t>(value));
}

bool inEepromWindow(const AsmState &st, uint32_t location)
{
    if (st.proc.cLastEepromAddress == 0)
        return false;
    int64_t address = st.proc.cCoreType == 7 ? location : location / 2;
    return address >= st.proc.cEepromStart && address <= st.proc.cLastEepromAddress;
}

// The page of the image that holds location, made the current one; null
// for a page beyond the 64th (reported when the store moved there).
ImagePage *imagePageFor(AsmState &st, uint32_t location)
{
    uint32_t pageNumber = location >> 16;
    if (pageNumber == st.image.cImagePage && st.image.cImageCache && st.image.cImageCacheNumber == pageNumber)
        return st.image.cImageCache;
    auto it = st.image.cImage.find(pageNumber);
    if (pageNumber != st.image.cImagePage) {
        st.image.cImagePage = pageNumber;
        if (it == st.image.cImage.end()) {
            if (st.image.cImage.size() >= kMaxPages) {
                if (!storeCheckReported(st, false, kErrOutOfMemory))
                    reportError(st, kErrOutOfMemory);
            }
            else
                it = st.image.cImage.emplace(pageNumber, ImagePage{}).first;
        }
    }
    if (it == st.image.cImage.end())
        return nullptr;
    st.image.cImageCache = &it->second;
    st.image.cImageCacheNumber = pageNumber;
    return st.image.cImageCache;
}

void storeIntoPage(AsmState &st, ImagePage &page, uint32_t location, uint8_t byte)
{
    markPageRomUsed(st, page, location);
    uint32_t offset = location & 0xFFFF;
    page.cBytes[offset] = byte;
    page.cStretches[offset / ImagePage::kStretch] = true;
}

// Two bytes at location and the next, in the same page: both usage bits at
// once where they share a byte of the map and neither is set yet; else
// byte by byte, so the overwriting reports come as they always have.
void storePairIntoPage(AsmState &st, ImagePage &page, uint32_t location, uint8_t first, uint8_t second)
{
    uint32_t offset = location & 0xFFFF;
    uint8_t &used = page.cUsed[offset >> 3];
    uint32_t bits = 3u << (offset & 7);
    if ((offset & 7) != 7 && (used & bits) == 0) {
        used = static_cast<uint8_t>(used | bits);
        page.cBytes[offset] = first;
        page.cBytes[offset + 1] = second;
        page.cStretches[offset / ImagePage::kStretch] = true;
        page.cStretches[(offset + 1) / ImagePage::kStretch] = true;
        return;
    }
    storeIntoPage(st, page, location, first);
    storeIntoPage(st, page, location + 1, second);
}

void storeIntoImage(AsmState &st, uint32_t location, uint8_t byte)
{
    st.list.cLineFlags &= static_cast<uint8_t>(~kLineNoCodeBit);
    if (ImagePage *page = imagePageFor(st, location))
        storeIntoPage(st, *page, location, byte);
}

void storeOneByte(AsmState &st, uint8_t byte)
{
    if (!st.cPass1) {
        if (st.opt.cObjectSwitch)
            objWriteByte(st, byte);
        else
            storeIntoImage(st, st.image.cLocation, byte);
    }
    ++st.image.cLocation;
}

// Two bytes at the location counter, as two storeOneByte calls would store
// them, with one page search where both fall in the same page.
void storeTwoBytes(AsmState &st, uint8_t first, uint8_t second)
{
    uint32_t location = st.image.cLocation;
    if (st.opt.cObjectSwitch && !st.cPass1) {
        objWriteTwoBytes(st, first, second);
        st.image.cLocation = location + 2;
        return;
    }
    if (st.cPass1 || st.opt.cObjectSwitch || (location & 0xFFFF) == 0xFFFF) {
        storeOneByte(st, first);
        storeOneByte(st, second);
        return;
    }
    st.list.cLineFlags &= static_cast<uint8_t>(~kLineNoCodeBit);
    // The second byte's page is the current one now: no search, no report.
    ImagePage *page = st.image.cImageCache;
    uint32_t pageNumber = location >> 16;
    if (!page || pageNumber != st.image.cImagePage || st.image.cImageCacheNumber != pageNumber) [[unlikely]]
        page = imagePageFor(st, location);
    if (page)
        storePairIntoPage(st, *page, location, first, second);
    st.image.cLocation = location + 2;
}

// checkRomAddress's warning for address, without a call where no limit and
// no bad range is set, as in nearly every run.
void checkRom(AsmState &st, int32_t address)
{
    if (st.image.cMaxRom >= 0 || !st.image.cBadRom.empty())
        checkRomAddress(st, address);
}

// Appends the blocks of a table and sets its first and last pointers.
void appendTable(std::vector<CodBlock> &blocks, const std::vector<CodBlock> &table, size_t first, size_t last)
{
    if (table.empty())
        return;
    put16(blocks[0], first, static_cast<uint32_t>(blocks.size()));
    blocks.insert(blocks.end(), table.begin(), table.end());
    put16(blocks[0], last, static_cast<uint32_t>(blocks.size() - 1));
}

std::vector<CodBlock> sourceNameBlocks(AsmState &st)
{
    std::vector<CodBlock> table;
    // Names given relative to the working folder and names made absolute
    // from it meet here, so both sides are taken from the working folder.
    std::filesystem::path here = currentDirectory(st);
    std::filesystem::path codFolder = (here / std::filesystem::path(st.cod.cCodName).parent_path()).lexically_normal();
    for (size_t i = 0; i < st.src.cSourceFiles.size(); ++i) {
        const SourceFileRecord &record = st.src.cSourceFiles[i];
        std::string name = record.cPath;
        if (name.size() > 62) {
            // Long paths are kept relative to the COD file, as debuggers find them.
            std::filesystem::path relative =
                (here / std::filesystem::path(name)).lexically_normal().lexically_relative(codFolder);
            if (!relative.empty() && relative.string().size() < name.size())
                name = relative.string();
        }
        if (name.size() > 62 && !st.opt.cObjectSwitch)
            reportError(st, kErrSourcePathTooLong, name);
        uint32_t slot = record.cNumber & 7u;
        if (i == 0 || slot == 0)
            table.push_back(CodBlock{});
        putCounted(table.back(), slot * 64, name, 63);
    }
    return table;
}

// The line table, one entry of six bytes a list line and 85 a block, put
// straight after the blocks so far (the caller has reserved the room) and
// entered in the first directory, as appendTable would.
void appendLineInfo(const AsmState &st, std::vector<CodBlock> &blocks)
{
    if (!st.opt.cListSwitch || st.list.cLineRecords.empty())
        return;
    put16(blocks[0], kLineTab, static_cast<uint32_t>(blocks.size()));
    for (size_t i = 0; i < st.list.cLineRecords.size(); ++i) {
        const LineRecord &record = st.list.cLineRecords[i];
        if (i % 85 == 0)
            blocks.push_back(CodBlock{});
        uint8_t *p = &blocks.back()[(i % 85) * 6];
        p[0] = static_cast<uint8_t>(record.cFile);
        p[1] = record.cFlags;
        putLe16(p + 2, static_cast<uint16_t>(record.cLine));
        putLe16(p + 4, static_cast<uint16_t>(record.cLocation));
    }
    put16(blocks[0], kLineEnd, static_cast<uint32_t>(blocks.size() - 1));
}

} // namespace

std::vector<std::pair<uint32_t, uint32_t>> usedRuns(const ImagePage &page)
{
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    uint32_t offset = 0;
    while (offset < ImagePage::kSize) {
        if (page.cUsed[offset >> 3] == 0 && (offset & 7) == 0) {
            offset += 8;
            continue;
        }
        if (!isPageByteUsed(page, offset)) {
            ++offset;
            continue;
        }
        uint32_t first = offset;
        while (offset < ImagePage::kSize) {
            // Eight used bytes at a time, as most of a program is.
            if ((offset & 7) == 0 && page.cUsed[offset >> 3] == 0xFF) {
                offset += 8;
                continue;
            }
            if (!isPageByteUsed(page, offset))
                break;
            ++offset;
        }
        runs.push_back({first, offset - 1});
    }
    return runs;
}

void openCodFile(AsmState &st, const std::string &name)
{
    st.cod.cCodName = name;
}

void setCodSourceName(AsmState &st, const std::string &path)
{
    if (!st.opt.cObjectSwitch && path.size() > 62)
        reportError(st, kErrSourcePathTooLong, path);
    std::string source = path;
    if (source.size() >= 64) {
        PathParts parts = splitPath(path);
        source = parts.cBase + parts.cExtension;
    }
    st.cod.cCodSource = source.substr(0, 63);
}

void setCodProcessorName(AsmState &st, const std::string &name)
{
    st.cod.cProcessorName = name.substr(0, 8);
}

namespace {

// The checks of a word about to be stored at location: the ROM map, the
// last program address, the hex format's limits. False when the word must
// not be stored.
bool checkWordPlace(AsmState &st, uint32_t location)
{
    bool words = st.proc.cAddrUnit == AddrUnit::Word;
    int64_t last = st.proc.cLastProgramAddress;
    if (!st.opt.cObjectSwitch) {
        if (words) {
            if (location / 2 <= last)
                checkRom(st, static_cast<int32_t>(location / 2));
        } else if (location <= last) {
            checkRom(st, static_cast<int32_t>(location));
            checkRom(st, static_cast<int32_t>(location + 1));
        }
    }
    int64_t address = words ? location / 2 : location;
    if (address > last && !st.config.cConfigWord && !inEepromWindow(st, location) && !storeCheckReported(st, true, kWarnAddressBeyondRange))
        reportWarning(st, kWarnAddressBeyondRange);

    uint8_t format = st.image.cHexFormat;
    bool below128k = format == kHexInhx32 || format == kHexInhx8sLow || format == kHexInhx8sHigh
        || format == kHexInhx16 || format == kHexAscii;
    bool unlimited = format == kHexInhx32 || format == kHexAscii;
    if ((location >= 0x10000 && !below128k) || (location >= 0x20000 && !unlimited)) {
        if (!st.opt.cObjectSwitch) {
            if (!storeCheckReported(st, false, kErrInhx32Required))
                reportError(st, kErrInhx32Required);
            return false;
        }
    }
    if (location >= 0x20000 && !st.config.cConfigWord && st.proc.cCoreType != 7) {
        if (!storeCheckReported(st, false, kErrAddressWrapped))
            reportError(st, kErrAddressWrapped);
        st.image.cLocation = 0;
    }
    return true;
}

// True when checkWordPlace has nothing to say about location: inside
// program memory, no ROM limit or bad range to check, and inside what the
// hex format holds (or object mode, which has no such limit).
bool quietWordPlace(const AsmState &st, uint32_t location)
{
    uint32_t address = st.proc.cAddrUnit == AddrUnit::Word ? location / 2 : location;
    if (static_cast<int64_t>(address) > st.proc.cLastProgramAddress)
        return false;
    if (!st.opt.cObjectSwitch && (st.image.cMaxRom >= 0 || !st.image.cBadRom.empty()))
        return false;
    if (location < 0x10000)
        return true;
    uint8_t format = st.image.cHexFormat;
    bool unlimited = format == kHexInhx32 || format == kHexAscii;
    if (location >= 0x20000)
        return (unlimited || st.opt.cObjectSwitch) && (st.config.cConfigWord || st.proc.cCoreType == 7);
    bool below128k = unlimited || format == kHexInhx8sLow || format == kHexInhx8sHigh || format == kHexInhx16;
    return below128k || st.opt.cObjectSwitch;
}

} // namespace

void storeImageWord(AsmState &st, uint32_t word)
{
    if (!quietWordPlace(st, st.image.cLocation) && !checkWordPlace(st, st.image.cLocation))
        return;
    if (st.cPass1) {
        // Nothing is stored in pass 1; the location moves on all the same.
        st.image.cLocation += st.proc.cCoreType == 5 ? 1 : 2;
        return;
    }
    if (st.opt.cObjectSwitch)
        addLineNumber(st);

    uint8_t low = static_cast<uint8_t>(word);
    uint8_t high = static_cast<uint8_t>(word >> 8);
    if (st.proc.cCoreType == 5) {
        // The 8-bit memory device keeps only the second byte of the pair.
        storeOneByte(st, low);
    } else if (st.proc.cAddrUnit == AddrUnit::None) {
        storeTwoBytes(st, high, low);
    } else {
        storeTwoBytes(st, low, high);
    }
}

void storeImageByte(AsmState &st, uint8_t byte)
{
    if (!st.opt.cObjectSwitch && static_cast<int64_t>(st.image.cLocation) <= st.proc.cLastProgramAddress)
        checkRom(st, static_cast<int32_t>(st.image.cLocation));
    if (st.cPass1)
        return;
    if (st.opt.cObjectSwitch) {
        addLineNumber(st);
        objWriteByte(st, byte);
    } else {
        storeIntoImage(st, st.image.cLocation, byte);
    }
    ++st.image.cLocation;
}

void addDebugMessage(AsmState &st, char command, const std::string &text)
{
    if (st.cPass1)
        return;
    std::string message = text;
    if (message.size() > kMaxMessage) {
        message.resize(kMaxMessage);
        reportWarning(st, kWarnExtraneousArguments, "text cut to 127 characters");
    }
    // A record never reaches a block's last byte.
    if (st.cod.cCodDebugBlocks.empty() || st.cod.cCodDebugPos + message.size() + 6 > 511) {
        st.cod.cCodDebugBlocks.push_back(CodBlock{});
        st.cod.cCodDebugPos = 0;
    }
    uint8_t *p = &st.cod.cCodDebugBlocks.back()[st.cod.cCodDebugPos];
    uint32_t address = (st.image.cLocation / 2) & 0xFFFF;
    p[0] = 0;
    p[1] = 0;
    p[2] = static_cast<uint8_t>(address >> 8);
    p[3] = static_cast<uint8_t>(address);
    p[4] = static_cast<uint8_t>(command);
    p[5] = static_cast<uint8_t>(message.size());
    for (size_t i = 0; i < message.size(); ++i)
        p[6 + i] = static_cast<uint8_t>(message[i]);
    st.cod.cCodDebugPos += static_cast<uint32_t>(message.size() + 6);
}

bool buildCodBlocks(AsmState &st, std::vector<CodBlock> &blocks)
{
    blocks.assign(1, CodBlock{});
    CodBlock identity{};
    putCounted(identity, kSourceLen, st.cod.cCodSource, 63);
    putCounted(identity, kDateLen, dateText(st), 7);
    put16(identity, kTime, static_cast<uint32_t>(timeText(st)));
    putCounted(identity, kVersionLen, kVersionText, 19);
    putCounted(identity, kCompilerLen, kProductName, 11);
    identity[kAddrSize] = 4;
    putCounted(identity, kProcessorLen, st.cod.cProcessorName, 8);

    // Room for every block at once: a directory, the code blocks and a
    // memory map block or two for each page, and the tables.
    size_t expected = 1 + st.cod.cCodSymbolBlocks.size() + st.cod.cCodLongSymbolBlocks.size() + st.cod.cCodDebugBlocks.size()
        + st.src.cSourceFiles.size() / 8 + 1 + (st.opt.cListSwitch ? st.list.cLineRecords.size() / 85 + 1 : 0);
    for (const auto &entry : st.image.cImage)
        expected += 3 + static_cast<size_t>(std::count(entry.second.cStretches.begin(), entry.second.cStretches.end(), true));
    blocks.reserve(expected);

    std::vector<size_t> directories;
    for (const auto &entry : st.image.cImage) {
        size_t dir = directories.empty() ? 0 : blocks.size();
        if (dir != 0)
            blocks.push_back(CodBlock{});
        directories.push_back(dir);
        blocks[dir] = identity;
        put16(blocks[dir], kHighAddr, entry.first);
        const ImagePage &page = entry.second;
        for (uint32_t k = 0; k < page.cStretches.size(); ++k) {
            if (!page.cStretches[k])
                continue;
            put16(blocks[dir], k * 2, static_cast<uint32_t>(blocks.size()));
            CodBlock code{};
            std::copy_n(page.cBytes.begin() + k * ImagePage::kStretch, ImagePage::kStretch, code.begin());
            blocks.push_back(code);
        }
        std::vector<std::pair<uint32_t, uint32_t>> runs = usedRuns(page);
        for (size_t i = 0; i < runs.size(); ++i) {
            if (i % 128 == 0) {
                if (i == 0)
                    put16(blocks[dir], kMemMapOfs, static_cast<uint32_t>(blocks.size()));
                blocks.push_back(CodBlock{});
                put16(blocks[dir], kMemMapEnd, static_cast<uint32_t>(blocks.size() - 1));
            }
            put16(blocks.back(), (i % 128) * 4, runs[i].first);
            put16(blocks.back(), (i % 128) * 4 + 2, runs[i].second);
        }
    }
    for (size_t i = 0; i + 1 < directories.size(); ++i)
        put16(blocks[directories[i]], kNextDir, static_cast<uint32_t>(directories[i + 1]));

    // Every table lies in the first directory.
    blocks[0][kIsExtended] = st.proc.cExtendedOn ? 1 : 0;
    appendTable(blocks, st.cod.cCodSymbolBlocks, kSymTab, kSymEnd);
    appendTable(blocks, st.cod.cCodLongSymbolBlocks, kLSymTab, kLSymEnd);
    appendTable(blocks, st.cod.cCodDebugBlocks, kMessTab, kMessEnd);
    appendTable(blocks, sourceNameBlocks(st), kNamTab, kNamEnd);
    appendLineInfo(st, blocks);

    if (blocks.size() > kMaxBlocks) {
        reportError(st, kErrOutOfMemory, "COD file");
        blocks.clear();
        return false;
    }
    return true;
}

std::unique_ptr<OutputFile> prepareCodFile(AsmState &st)
{
    std::vector<CodBlock> blocks;
    if (!buildCodBlocks(st, blocks))
        return nullptr;
    auto out = std::make_unique<OutputFile>(st.cod.cCodName);
    if (!out->isOpen()) {
        reportOutputFailure(st, st.cod.cCodName, "code file");
        return nullptr;
    }
    // The blocks lie end to end: the file in one write, not 512 bytes at a time.
    static_assert(sizeof(CodBlock) == 512, "COD blocks are written as they are held");
    errno = 0;
    if (!out->write(blocks.data(), blocks.size() * sizeof(CodBlock)))
        throwIoFault(true);
    return out;
}

bool writeCodFile(AsmState &st)
{
    return commitOrFault(prepareCodFile(st));
}

void deleteCodFile(AsmState &st)
{
    // Object mode never writes the COD file: a file of that name belongs to
    // an earlier absolute run and stays.
    if (!st.cod.cCodName.empty() && !st.opt.cObjectSwitch)
        removeOldOutput(st.cod.cCodName);
}
