// Reading a COD file into the model: the directory chain, then every table
// through the first directory's pointers, then the code blocks.

#include "Cod.h"

#include <memory>
#include <set>

#include "CodBytes.h"
#include "InputFile.h"
#include "UtError.h"

using namespace codbytes;

namespace {

// Loads a COD file from an open stream into a new Cod. The reader decodes block 0, follows the
// directory chain to its end, then hands each table's block range to readTable, which fetches one
// block at a time and passes it to the record type's maker. The maker walks the slots and calls a
// hook for each record it finds, and the hook appends to whatever the context pointer names. The
// chain must be complete before the tables are read, because line info, memory maps and code
// blocks are gathered per directory. File reads go through readBlock, which shares one read budget
// across the whole load.
class CodReader
{
public:
    CodReader(FILE *stream, const std::string &name) : cStream(stream), cName(name)
    {
        // Only blocks 0 to 32767 can be named; a read past the end fails.
        cBlocks = COD_MAX_BLOCK + 1;
        // Integer division drops a partial block at the end, so a file of two blocks plus ten
        // bytes counts as 2. If the stream cannot be sized, the upper limit stays and a short read
        // is what reveals the end.
        if (std::fseek(stream, 0, SEEK_END) == 0) {
            const long size = std::ftell(stream);
            if (size >= 0)
                cBlocks = std::min<int64_t>(int64_t(size) / COD_BLOCK_SIZE, cBlocks);
        }
    }

    Cod *read();

private:
    // The result is a plain false; read() discards it with the comma operator and returns nullptr
    // in the same statement.
    bool fail(const char *what)
    {
        Error::report(Error::error, "Cod::make()", "Cod file '" + cName + "' " + what, false);
        return false;
    }

    // A well-formed file holds every block in one place only, so a file
    // never needs more block reads than it has blocks. Tables that claim
    // the same blocks over and over would otherwise make a small file grow
    // into an unbounded model.
    bool readBlock(int32_t number, Block &block)
    {
        // Directories, tables and code blocks draw on the same budget. With 3 blocks in the file,
        // numbers 0 to 2 are valid and a fourth read is refused even for a valid number.
        if (number < 0 || number >= cBlocks || cReads >= cBlocks)
            return false;
        ++cReads;
        if (std::fseek(cStream, long(number) * long(COD_BLOCK_SIZE), SEEK_SET) != 0)
            return false;
        // After a short read the block may hold a mix of old and new bytes, so callers must stop
        // on false and not decode it.
        return std::fread(block.bytes(), 1, COD_BLOCK_SIZE, cStream) == COD_BLOCK_SIZE;
    }

    // Reads the inclusive range first to last, so 5 and 7 mean blocks 5, 6 and 7. The context must
    // be the type that the given hook casts it back to.
    template <class Record>
    bool readTable(int16_t first, int16_t last, typename Record::Hook hook, void *context)
    {
        // Block 0 is the first directory, so a first of 0 means there is no table. A reversed
        // range also counts as empty rather than as a failure, while a negative first in an
        // ordered range fails in readBlock.
        if (first == 0 || first > last)
            return true;
        Block block;
        // The counter is wider than the int16_t bounds: with last at 32767, a 16-bit counter could
        // not pass it to end the loop.
        for (int32_t number = first; number <= last; ++number) {
            if (!readBlock(number, block))
                return false;
            Record::maker(block, hook, context);
        }
        return true;
    }

    // Not owned by the reader; whoever opened the stream closes it.
    FILE *cStream;
    std::string cName;
    int64_t cBlocks;
    int64_t cReads = 0;
};

Cod *CodReader::read()
{
    // The unique_ptr owns the half-built model, so each early return below deletes it. Only the
    // release() at the end hands it to the caller.
    std::unique_ptr<Cod> cod(new Cod);
    Block block;
    Directory directory;

    if (!readBlock(0, block))
        return fail("does not have a properly formed first directory."), nullptr;
    directory.decode(block.bytes());
    cod->cDirectories.push_back(directory);

    // A chain that leads back to a directory already read would never end.
    std::set<int32_t> seen{0};
    // A NextDir of 0 ends the chain, since block 0 is where it starts.
    while (cod->cDirectories.back().NextDir != 0) {
        const int32_t number = cod->cDirectories.back().NextDir;
        if (!seen.insert(number).second || !readBlock(number, block))
            return fail("does not have a properly formed linked directory."), nullptr;
        directory.decode(block.bytes());
        cod->cDirectories.push_back(directory);
    }

    const Directory first = cod->cDirectories.front();
    Cod *context = cod.get();
    if (!readTable<Symbol>(first.SymTab, first.SymEnd, Cod::makeSymbolHook, context))
        return fail("does not have a proper symbol table."), nullptr;
    if (!readTable<SourceName>(first.NamTab, first.NamEnd, Cod::makeSourceNameHook, context))
        return fail("does not have a proper name table."), nullptr;
    // A list is added for each directory, even one without a table, so that position d here
    // matches cDirectories[d]; preWrite() asserts equal sizes. The address of back() is used
    // before the next list is added, so it is still valid in the hook.
    for (const Directory &each : cod->cDirectories) {
        cod->cLineInfos.emplace_back();
        if (!readTable<LineInfo>(each.LineTab, each.LineEnd, Cod::makeLineInfoHook, &cod->cLineInfos.back()))
            return fail("does not have a proper line info table."), nullptr;
    }
    for (const Directory &each : cod->cDirectories) {
        cod->cMemoryMaps.emplace_back();
        if (!readTable<MemoryMap>(each.MemMapOfs, each.MemMapEnd, Cod::makeMemoryMapHook, &cod->cMemoryMaps.back()))
            return fail("does not have a proper memory map table."), nullptr;
    }
    if (!readTable<LongSymbol>(first.LSymTab, first.LSymEnd, Cod::makeLongSymbolHook, context))
        return fail("does not have a proper long symbol table."), nullptr;
    if (!readTable<LocalGroup>(first.LocalVars, first.LocalEnd, Cod::makeLocalGroupHook, context))
        return fail("does not have a proper local vars table."), nullptr;
    if (!readTable<DebugMsg>(first.MessTab, first.MessEnd, Cod::makeDebugMsgHook, context))
        return fail("does not have a proper debug message table."), nullptr;

    for (const Directory &each : cod->cDirectories) {
        cod->cRawData.emplace_back();
        // The position k is kept as the key: Index[3] = 9 stores block 9 under key 3. Zero and
        // negative entries are passed over as unused. The block numbers themselves are not kept in
        // cRawData, and preWrite() assigns new ones from the keys.
        for (int32_t k = 0; k < Directory::INDEX_ENTRIES; ++k) {
            if (each.Index[k] <= 0)
                continue;
            if (!readBlock(each.Index[k], block))
                return fail("does not have a proper Index."), nullptr;
            cod->cRawData.back()[k] = block;
        }
    }
    return cod.release();
}

} // namespace

// Reads seek to absolute positions, so the stream's position on entry does not matter, but it is
// changed on return. The caller owns both the stream and the returned model.
Cod *Cod::make(FILE *stream, const std::string &name)
{
    return CodReader(stream, name).read();
}

Cod *Cod::make(const char *name)
{
    // Only a regular file opens, and never by waiting on a FIFO.
    FILE *stream = openInputFile(name);
    if (!stream) {
        Error::report(Error::error, "Cod::make()", std::string("Could not open Cod file '") + name + "' for reading.",
                      false);
        return nullptr;
    }
    // The stream is closed whether or not the read succeeds; a null result has already been
    // reported by the reader.
    Cod *cod = make(stream, name);
    std::fclose(stream);
    return cod;
}

// ---- Block walkers: each hands over the records it finds, in block order,
// and reads nothing outside the block.

void Symbol::maker(const Block &block, Hook hook, void *context)
{
    for (uint32_t i = 0; i < PER_BLOCK; ++i) {
        const unsigned char *slot = block.bytes() + i * SIZE;
        // A zero length byte marks an unused slot. It is skipped rather than taken as the end, so
        // records behind a gap are still found.
        if (slot[0] == 0)
            continue;
        Symbol record;
        record.decode(slot);
        hook(context, record);
    }
}

void SourceName::maker(const Block &block, Hook hook, void *context)
{
    for (uint32_t i = 0; i < PER_BLOCK; ++i) {
        const unsigned char *slot = block.bytes() + i * SIZE;
        if (slot[0] == 0)
            continue;
        SourceName record;
        record.decode(slot);
        hook(context, record);
    }
}

void LineInfo::maker(const Block &block, Hook hook, void *context)
{
    for (uint32_t i = 0; i < PER_BLOCK; ++i) {
        // These slots have no length byte to test, so the slot is decoded first and judged by its
        // fields.
        LineInfo record;
        record.decode(block.bytes() + i * SIZE);
        // Flags alone do not make a record.
        if (record.FileNum != 0 || record.Line != 0 || record.CodeAddress != 0)
            hook(context, record);
    }
}

void MemoryMap::maker(const Block &block, Hook hook, void *context)
{
    for (uint32_t i = 0; i < PER_BLOCK; ++i) {
        MemoryMap record;
        record.decode(block.bytes() + i * SIZE);
        // A slot with both bounds at 0 counts as empty. A range from 0 to 5 is kept, because one
        // nonzero bound is enough.
        if (record.Start != 0 || record.Last != 0)
            hook(context, record);
    }
}

// A record is a length byte, the name, a 2-byte type and a 4-byte big-endian value, which makes
// length + 7 bytes. For a length of 5 the name starts at offset + 1, the type at + 6, the value at
// + 8 and the next record at + 12.
void LongSymbol::maker(const Block &block, Hook hook, void *context)
{
    const unsigned char *b = block.bytes();
    uint32_t offset = 0;
    while (offset < COD_BLOCK_SIZE) {
        // Read as signed: a length above 127 ends the records as 0 does.
        const int8_t length = static_cast<int8_t>(b[offset]);
        // A record may end exactly at the block's end. One that would run over it ends this
        // block's walk without failing the load, and the next block starts again at offset 0.
        if (length <= 0 || offset + uint32_t(length) + 7 > COD_BLOCK_SIZE)
            break;
        LongSymbol record;
        record.NameLen = length;
        record.Name.assign(reinterpret_cast<const char *>(b + offset + 1), size_t(length));
        record.Type = getS16(b + offset + 1 + length);
        record.Value = static_cast<int32_t>(getBe32(b + offset + 3 + length));
        hook(context, record);
        offset += uint32_t(length) + 7;
    }
}

void DebugMsg::maker(const Block &block, Hook hook, void *context)
{
    const unsigned char *b = block.bytes();
    uint32_t offset = 0;
    // Six bytes must remain so that the length at offset + 5 lies inside the block. With a length
    // of 10, the text starts at offset + 6 and the next record at offset + 16.
    while (offset + 6 <= COD_BLOCK_SIZE) {
        const int8_t length = static_cast<int8_t>(b[offset + 5]);
        if (length <= 0 || offset + 6 + uint32_t(length) > COD_BLOCK_SIZE)
            break;
        DebugMsg record(static_cast<int32_t>(getBe32(b + offset)), static_cast<char>(b[offset + 4]), length,
                        std::string(reinterpret_cast<const char *>(b + offset + 6), size_t(length)));
        hook(context, record);
        offset += uint32_t(length) + 6;
    }
}

// Collects symbols under the latest "__LOCAL" header and delivers a group when the next header or
// the end of the slots is reached. For the slots header A, x, y, header B, z, group A goes out
// with x and y when B is met, and B with z after the loop. Grouping starts afresh in each block,
// so symbols ahead of a block's first header go into a default-built group.
void LocalGroup::maker(const Block &block, Hook hook, void *context)
{
    LocalGroup group;
    bool readAny = false;
    for (uint32_t offset = 0; offset < COD_BLOCK_SIZE; offset += Symbol::SIZE) {
        const unsigned char *slot = block.bytes() + offset;
        const char *name = reinterpret_cast<const char *>(slot + 1);
        // The name field need not be terminated, so the scan stops after its 7 bytes. An empty
        // name ends the walk, unlike the symbol table, where a zero length only skips the slot.
        const size_t nameLength = strnlen(name, 7);
        if (nameLength == 0)
            break;
        readAny = true;
        if (nameLength == 7 && std::memcmp(name, "__LOCAL", 7) == 0) {
            // A header in the first slot has no group before it, so nothing is delivered yet.
            if (offset != 0)
                hook(context, group);
            group = LocalGroup(static_cast<int32_t>(getLe32(slot + 8)), static_cast<int32_t>(getLe32(slot + 12)),
                               std::list<Symbol>());
            continue;
        }
        // A slot with a name but a length of 0 holds no symbol, as in the
        // symbol table; kept, it would be written back as an empty slot and
        // end its block early.
        if (slot[0] == 0)
            continue;
        Symbol symbol;
        symbol.decode(slot);
        group.Symbols.push_back(symbol);
    }
    // Delivers the group still open when the loop ended. A block whose first slot has no name
    // yields no group at all.
    if (readAny)
        hook(context, group);
}

// ---- Hooks: each appends a copy of the record to the model.

void Cod::makeSymbolHook(void *context, const Symbol &record)
{
    static_cast<Cod *>(context)->cSymbols.push_back(record);
}

void Cod::makeSourceNameHook(void *context, const SourceName &record)
{
    static_cast<Cod *>(context)->cSourceNames.push_back(record);
}

void Cod::makeLineInfoHook(void *context, const LineInfo &record)
{
    // The context here is one directory's list, not the Cod as in the symbol hook. The cast is
    // unchecked, so read() must pass exactly this list type.
    static_cast<std::list<LineInfo> *>(context)->push_back(record);
}

void Cod::makeMemoryMapHook(void *context, const MemoryMap &record)
{
    static_cast<std::list<MemoryMap> *>(context)->push_back(record);
}

void Cod::makeLongSymbolHook(void *context, const LongSymbol &record)
{
    static_cast<Cod *>(context)->cLongSymbols.push_back(record);
}

void Cod::makeLocalGroupHook(void *context, const LocalGroup &record)
{
    static_cast<Cod *>(context)->cLocalGroups.push_back(record);
}

void Cod::makeDebugMsgHook(void *context, const DebugMsg &record)
{
    static_cast<Cod *>(context)->cDebugMsgs.push_back(record);
}
