// Numbering the blocks of a COD model and writing them.

#include "Cod.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "CodBytes.h"
#include "OutputFile.h"
#include "RunClock.h"
#include "UtAssert.h"
#include "UtDebug.h"
#include "UtError.h"

using namespace codbytes;

namespace {

// Turns a COD model into a file in two phases that must agree. preWrite() counts the blocks of
// each table, numbers them in file order and stores the numbers in the directories; write() then
// builds the blocks again in that same order and asserts that each table lands where it was
// numbered. preWrite() must therefore run before write(), and again after a change to the model.
// cBlockCount links the phases: it holds the total, and write() asserts that it is not negative
// before doing anything else.
int64_t blocksFor(size_t records, uint32_t perBlock)
{
    // Rounds up: 17 records at 16 to a block give (17 + 15) / 16 = 2, and 0 records give 0.
    return int64_t((records + perBlock - 1) / perBlock);
}

// The blocks that variable-size records take when packed: a record that
// would end beyond the block begins the next one.
template <class Record>
int64_t packedBlocks(const std::list<Record> &records)
{
    int64_t count = 0;
    uint32_t used = 0;
    for (const Record &record : records) {
        const uint32_t size = record.size();
        // The first record opens the first block, so an empty list takes none.
        if (count == 0)
            count = 1;
        // A record may end exactly at the block's end. With 6 bytes left, a 6-byte record stays
        // and a 7-byte record opens a new block.
        if (used + size > COD_BLOCK_SIZE) {
            ++count;
            used = 0;
        }
        used += size;
    }
    return count;
}

// Uses the same fit test as packedBlocks(). If the two ever differed, the table would have another
// number of blocks than preWrite() reserved, and checkPlace() would assert.
template <class Record>
void packVariable(const std::list<Record> &records, std::list<Block> &blocks)
{
    blocks.clear();
    Block block;
    uint32_t used = 0;
    for (const Record &record : records) {
        const uint32_t size = record.size();
        if (used + size > COD_BLOCK_SIZE) {
            blocks.push_back(block);
            // The one buffer is reused, so it is cleared before refilling; otherwise bytes of the
            // previous block would remain behind the last record and could be read as more
            // records.
            block.clear();
            used = 0;
        }
        record.encode(block.bytes() + used);
        used += size;
    }
    // The loop stores a block only when the next record does not fit, so the last one, full or
    // not, is stored here.
    if (!records.empty())
        blocks.push_back(block);
}

// Gives a table of `count` blocks its first and last block, or none.
void placeTable(int64_t &next, int64_t count, int16_t &first, int16_t &last)
{
    // An empty table gets 0 for both pointers, which readTable() takes as no table, and uses up no
    // block numbers.
    if (count == 0) {
        first = last = 0;
        return;
    }
    // With next at 4 and a count of 3, the table gets 4 and 6, and next becomes 7. The casts can
    // lose high bits when the model is too large; write() checks the 64-bit total and refuses such
    // a model before any pointer reaches a file.
    first = static_cast<int16_t>(next);
    last = static_cast<int16_t>(next + count - 1);
    next += count;
}

// The creation stamp: day, English month abbreviation and two-digit year
// ("05Mar04"), and the time as hour * 100 + minute, in local time.
void stamp(Directory &directory)
{
    // A fixed table keeps the month names English whatever locale is set, which strftime would
    // not.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = static_cast<std::time_t>(runClockSeconds());
    std::tm parts{};
    localtime_r(&now, &parts);
    char date[16];
    std::snprintf(date, sizeof date, "%02d%s%02d", parts.tm_mday % 100, months[parts.tm_mon % 12],
                  parts.tm_year % 100);
    Directory::setText(directory.Date, directory.DateLen, Directory::DATE_SIZE, date);
    // 23:59 becomes 2359 and midnight 0, so the value fits int16_t.
    directory.Time = static_cast<int16_t>(parts.tm_hour * 100 + parts.tm_min);
}

} // namespace

// Sets the block pointers in every directory, the total block count and the creation stamp. The
// code, line info and memory map containers are parallel to cDirectories and are indexed together
// below, so their sizes must match.
void Cod::preWrite()
{
    KY_ASSERT(!cDirectories.empty());
    KY_ASSERT(cRawData.size() == cDirectories.size());
    KY_ASSERT(cLineInfos.size() == cDirectories.size());
    KY_ASSERT(cMemoryMaps.size() == cDirectories.size());

    // Step 1: how many blocks each table takes when packed.
    const int64_t numDirectoryBlock = int64_t(cDirectories.size());
    int64_t numRawDataBlock = 0;
    for (const RawDataMap &map : cRawData)
        numRawDataBlock += int64_t(map.size());
    const int64_t numSymbolBlock = blocksFor(cSymbols.size(), Symbol::PER_BLOCK);
    const int64_t numSourceNameBlock = blocksFor(cSourceNames.size(), SourceName::PER_BLOCK);
    // Rounded up for each directory separately, because each table starts in a block of its own:
    // two directories with one line record each need 2 blocks, not 1.
    int64_t numLineInfoBlock = 0;
    for (const auto &lines : cLineInfos)
        numLineInfoBlock += blocksFor(lines.size(), LineInfo::PER_BLOCK);
    // A group takes one slot for its header and one for each symbol, and groups share blocks.
    // Groups of 2 and 3 symbols take 3 + 4 = 7 slots.
    size_t localSlots = 0;
    for (const LocalGroup &group : cLocalGroups)
        localSlots += 1 + group.Symbols.size();
    const int64_t numLocalGroupBlock = blocksFor(localSlots, Symbol::PER_BLOCK);
    int64_t numMemMapBlock = 0;
    for (const auto &maps : cMemoryMaps)
        numMemMapBlock += blocksFor(maps.size(), MemoryMap::PER_BLOCK);
    const int64_t numLongBlock = packedBlocks(cLongSymbols);
    const int64_t numDebugBlock = packedBlocks(cDebugMsgs);

    // Step 2: developer trace.
    if (Debug("Cod::preWrite")) {
        std::cout << "Cod::preWrite()- dump of block mappings:\n"
                  << "  numDirectoryBlock=" << numDirectoryBlock << '\n'
                  << "  numRawDataBlock=" << numRawDataBlock << '\n'
                  << "  numSymbolBlock=" << numSymbolBlock << '\n'
                  << "  numSourceNameBlock=" << numSourceNameBlock << '\n'
                  << "  numLineInfoBlock=" << numLineInfoBlock << '\n'
                  << "  numLocalGroupBlock=" << numLocalGroupBlock << '\n'
                  << "  numMemMapBlock=" << numMemMapBlock << '\n'
                  << "  numLongBlock=" << numLongBlock << '\n'
                  << "  numDebugBlock=" << numDebugBlock << '\n'
                  << std::endl;
    }

    // Step 3: numbering, in exactly the order write() puts the blocks.
    // Every pointer is set afresh, so a model read from a file or numbered
    // before never keeps a pointer to a table that has no blocks now.
    Directory &first = cDirectories.front();
    // The directories fill blocks 0 to n - 1, so the first code block gets number n.
    int64_t next = numDirectoryBlock;
    for (size_t d = 0; d < cDirectories.size(); ++d) {
        Directory &directory = cDirectories[d];
        for (int16_t &entry : directory.Index)
            entry = 0;
        // The numbers follow the map's own order, which is also the order in which
        // makeRawDataBlockList() emits the blocks.
        for (const auto &[k, block] : cRawData[d]) {
            KY_ASSERT(k >= 0 && k < Directory::INDEX_ENTRIES);
            directory.Index[k] = static_cast<int16_t>(next++);
        }
        // Directories are written in sequence, so three of them get 1, 2 and 0; the 0 ends the
        // chain for the reader.
        directory.NextDir = static_cast<int16_t>(d + 1 < cDirectories.size() ? d + 1 : 0);
        if (d > 0) {
            // The tables of the whole program belong to the first directory.
            directory.SymTab = directory.SymEnd = directory.NamTab = directory.NamEnd = 0;
            directory.LocalVars = directory.LocalEnd = directory.LSymTab = directory.LSymEnd = 0;
            directory.MessTab = directory.MessEnd = 0;
        }
    }
    // The order of these calls is the layout of the file after the code blocks: symbols, source
    // names, line info, local groups, memory maps, long symbols, debug messages. Moving one means
    // moving its counterpart in writeBlocks() as well.
    placeTable(next, numSymbolBlock, first.SymTab, first.SymEnd);
    placeTable(next, numSourceNameBlock, first.NamTab, first.NamEnd);
    for (size_t d = 0; d < cDirectories.size(); ++d)
        placeTable(next, blocksFor(cLineInfos[d].size(), LineInfo::PER_BLOCK), cDirectories[d].LineTab,
                   cDirectories[d].LineEnd);
    placeTable(next, numLocalGroupBlock, first.LocalVars, first.LocalEnd);
    for (size_t d = 0; d < cDirectories.size(); ++d)
        placeTable(next, blocksFor(cMemoryMaps[d].size(), MemoryMap::PER_BLOCK), cDirectories[d].MemMapOfs,
                   cDirectories[d].MemMapEnd);
    placeTable(next, numLongBlock, first.LSymTab, first.LSymEnd);
    placeTable(next, numDebugBlock, first.MessTab, first.MessEnd);
    // Kept in 64 bits so that write() can recognise a total beyond what the 16-bit pointers can
    // express.
    cBlockCount = next;

    // Step 4: stamp.
    stamp(first);
}

void Cod::makeRawDataBlockList(const RawDataMap &map, std::list<Block> &blocks)
{
    blocks.clear();
    for (const auto &[k, block] : map)
        blocks.push_back(block);
}

void Cod::makeLocalGroupBlockList(const std::list<LocalGroup> &groups, std::list<Block> &blocks)
{
    // A group whose slots do not fit runs on into the next block without a
    // header of its own, as the format lays slots out.
    blocks.clear();
    Block block;
    uint32_t used = 0;
    // Hands out the next free slot and stores the full block only when another slot is asked for,
    // so a block that is filled exactly is not followed by an empty one. The pointer leads into
    // the shared buffer and must be filled before the next call, which may clear it.
    auto slot = [&]() {
        if (used + Symbol::SIZE > COD_BLOCK_SIZE) {
            blocks.push_back(block);
            block.clear();
            used = 0;
        }
        unsigned char *at = block.bytes() + used;
        used += Symbol::SIZE;
        return at;
    };
    for (const LocalGroup &group : groups) {
        unsigned char *header = slot();
        // 7 is the length of "__LOCAL" without a terminator. The reader recognises a header by
        // these 7 bytes and takes the little-endian addresses from offsets 8 and 12.
        header[0] = 7;
        std::memcpy(header + 1, "__LOCAL", 7);
        putLe32(header + 8, static_cast<uint32_t>(group.StartAddr));
        putLe32(header + 12, static_cast<uint32_t>(group.EndAddr));
        for (const Symbol &symbol : group.Symbols) {
            // A slot without a name ends its block's slots for every reader.
            KY_ASSERT(symbol.NameLen > 0 && symbol.Name[0] != 0);
            symbol.encode(slot());
        }
    }
    // Stores the block still being filled; with no groups there is nothing to store, which matches
    // the count of 0 in preWrite().
    if (!groups.empty())
        blocks.push_back(block);
}

void Cod::makeLongSymbolBlockList(const std::list<LongSymbol> &symbols, std::list<Block> &blocks)
{
    packVariable(symbols, blocks);
}

void Cod::makeDebugMsgBlockList(const std::list<DebugMsg> &messages, std::list<Block> &blocks)
{
    packVariable(messages, blocks);
}

// On a failed write it reports the error and discards the output itself, so callers only need to
// return false. An empty list writes nothing and succeeds.
bool Cod::writeBlockList(OutputFile &file, const std::string &name, const std::list<Block> &blocks, const char *kind)
{
    for (const Block &block : blocks)
        if (!file.write(block.bytes(), COD_BLOCK_SIZE)) {
            Error::report(Error::error, "Cod::writeBlockList()",
                          std::string("Could not write ") + kind + " block in Cod file '" + name + "'.", false);
            file.discard();
            return false;
        }
    return true;
}

// Takes the file name from the source field of the first directory; an empty name is turned down
// by the other overload.
bool Cod::write()
{
    KY_ASSERT(!cDirectories.empty());
    const Directory &first = cDirectories.front();
    return write(fieldText(first.Source, first.SourceLen));
}

namespace {

// The blocks of a table must land exactly where preWrite numbered them.
void checkPlace(int64_t &block, const std::list<Block> &blocks, int16_t first, int16_t last)
{
    if (blocks.empty()) {
        KY_ASSERT(first == 0 && last == 0);
        return;
    }
    // With block at 4 and 3 blocks in the list, first must be 4 and last 6, and block moves on to
    // 7 for the next table.
    KY_ASSERT(first == block && last == block + int64_t(blocks.size()) - 1);
    block += int64_t(blocks.size());
}

} // namespace

bool Cod::write(const std::string &name)
{
    // Numbering is what makes the pointers right: writing without it is a
    // fault of the caller, not of the file.
    KY_ASSERT(cBlockCount >= 0);
    // The highest number a pointer can hold is COD_MAX_BLOCK, and numbering starts at 0, so one
    // more block than that still fits. The check comes before the file is opened, so a refused
    // model leaves the target alone.
    if (cBlockCount > int64_t(COD_MAX_BLOCK) + 1) {
        Error::report(Error::error, "Cod::write()",
                      "Cod file '" + name + "' would need more than 32768 blocks.", false);
        return false;
    }
    auto cannotOpen = [&name] {
        Error::report(Error::error, "Cod::write()", "Could not open Cod file '" + name + "' for writing.", false);
        return false;
    };
    // The error_code overload keeps is_directory() from throwing. A name that cannot be examined
    // counts as no directory, and opening it decides.
    std::error_code ignored;
    if (name.empty() || std::filesystem::is_directory(name, ignored))
        return cannotOpen();
    OutputFile file(name);
    if (!file.isOpen())
        return cannotOpen();
    // The failure has already been reported and the output discarded inside writeBlocks().
    if (!writeBlocks(file, name))
        return false;
    if (!file.commit()) {
        // Buffered bytes that cannot reach the disk show only when the file
        // is flushed, closed or renamed.
        Error::report(Error::error, "Cod::write()", "Cod file '" + name + "' could not be written.", false);
        return false;
    }
    return true;
}

// Repeats the numbering of preWrite() with a counter of its own while it writes, so a model
// changed in size since then trips an assertion instead of producing pointers to the wrong blocks.
bool Cod::writeBlocks(OutputFile &file, const std::string &name)
{
    // The directories go first, in vector order, because NextDir was set to their positions in
    // that vector.
    for (const Directory &directory : cDirectories) {
        Block block;
        directory.encode(block.bytes());
        if (!file.write(block.bytes(), COD_BLOCK_SIZE)) {
            Error::report(Error::error, "Cod::write()", "Could not write directory in Cod file '" + name + "'.",
                          false);
            file.discard();
            return false;
        }
    }

    const Directory &first = cDirectories.front();
    int64_t next = int64_t(cDirectories.size());
    std::list<Block> blocks;
    for (size_t d = 0; d < cDirectories.size(); ++d) {
        makeRawDataBlockList(cRawData[d], blocks);
        // Compares the stored index entries with the running number, in the same order as the
        // blocks just listed.
        for (const auto &[k, block] : cRawData[d])
            KY_ASSERT(cDirectories[d].Index[k] == next++);
        if (!writeBlockList(file, name, blocks, "code"))
            return false;
    }

    makeBlockList(cSymbols, blocks);
    checkPlace(next, blocks, first.SymTab, first.SymEnd);
    if (!writeBlockList(file, name, blocks, "symbol"))
        return false;
    makeBlockList(cSourceNames, blocks);
    checkPlace(next, blocks, first.NamTab, first.NamEnd);
    if (!writeBlockList(file, name, blocks, "source name"))
        return false;
    // The line tables of all directories stand together, ahead of the local groups, just as
    // preWrite() numbered them; the memory maps below are laid out in the same way.
    for (size_t d = 0; d < cDirectories.size(); ++d) {
        makeBlockList(cLineInfos[d], blocks);
        checkPlace(next, blocks, cDirectories[d].LineTab, cDirectories[d].LineEnd);
        if (!writeBlockList(file, name, blocks, "line info"))
            return false;
    }
    makeLocalGroupBlockList(cLocalGroups, blocks);
    checkPlace(next, blocks, first.LocalVars, first.LocalEnd);
    if (!writeBlockList(file, name, blocks, "local group"))
        return false;
    for (size_t d = 0; d < cDirectories.size(); ++d) {
        makeBlockList(cMemoryMaps[d], blocks);
        checkPlace(next, blocks, cDirectories[d].MemMapOfs, cDirectories[d].MemMapEnd);
        if (!writeBlockList(file, name, blocks, "memory map"))
            return false;
    }
    makeLongSymbolBlockList(cLongSymbols, blocks);
    checkPlace(next, blocks, first.LSymTab, first.LSymEnd);
    if (!writeBlockList(file, name, blocks, "long symbol"))
        return false;
    makeDebugMsgBlockList(cDebugMsgs, blocks);
    checkPlace(next, blocks, first.MessTab, first.MessEnd);
    if (!writeBlockList(file, name, blocks, "debug msg"))
        return false;
    // The counter must end at the total that preWrite() found, so no table was left out or counted
    // twice.
    KY_ASSERT(next == cBlockCount);
    return true;
}
