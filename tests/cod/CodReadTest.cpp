// Reading COD files: what each walker takes from a block, every message of
// the reader, and damaged files that must neither crash nor run away.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Cod.h"
#include "CodFixture.h"
#include "support/RunProgram.h"

namespace {

using namespace kytest;

// One encoded directory is the smallest file the reader accepts: a single block with no tables and
// no code.
std::string directoryImage(const Directory &directory = Directory())
{
    Block block;
    directory.encode(block.bytes());
    return std::string(reinterpret_cast<const char *>(block.bytes()), COD_BLOCK_SIZE);
}

// A file of the first directory with one table in block 1, holding `bytes`.
std::string withTable(size_t firstField, const std::string &bytes)
{
    // The field of a table's last block lies two bytes after that of its first. The range is
    // inclusive, so 1 and 1 mean the single block 1.
    std::string image = directoryImage();
    setField16(image, 0, firstField, 1);
    setField16(image, 0, firstField + 2, 1);
    std::string block = bytes;
    block.resize(COD_BLOCK_SIZE, '\0');
    return image + block;
}

// Pads with zeros or cuts to the size of a record. Text with zero bytes inside must arrive as a
// std::string built with an explicit length, because a plain literal ends at its first zero.
std::string slot(const std::string &bytes, size_t size)
{
    std::string s = bytes;
    s.resize(size, '\0');
    return s;
}

std::string message(const std::string &what)
{
    return "Error - Cod file 't.cod' " + what + "\n";
}

// A directory without tables still gets its entry in each per-directory list, so code can index
// those lists by any directory number without checking their size.
TEST(CodRead, OneDirectoryGivesOneOfEachList)
{
    Cod cod = codModel();
    CodRead r = readCod(codImage(cod));
    ASSERT_TRUE(r.cod);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.cod->cDirectories.size(), 1u);
    EXPECT_EQ(r.cod->cLineInfos.size(), 1u);
    EXPECT_TRUE(r.cod->cLineInfos[0].empty());
    EXPECT_EQ(r.cod->cMemoryMaps.size(), 1u);
    EXPECT_TRUE(r.cod->cMemoryMaps[0].empty());
    EXPECT_EQ(r.cod->cRawData.size(), 1u);
    EXPECT_TRUE(r.cod->cRawData[0].empty());
}

TEST(CodRead, MissingFile)
{
    TempDir dir;
    const std::string name = dir.file("none.cod");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Cod::make(name.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error - Could not open Cod file '" + name + "' for reading.\n");
}

// Each table pointer aimed outside the file fails with that table's text.
TEST(CodRead, EveryFailureHasItsMessage)
{
    struct Case
    {
        const char *what;
        std::string image;
    };
    const std::string one = directoryImage();
    // A table field gets the same value in its last-block field, because a last block below the
    // first would mean that there is no table. Index entries, below offset 256, and NextDir are
    // single fields without such a partner.
    auto pointing = [&](size_t offset, int16_t value) {
        std::string image = one;
        setField16(image, 0, offset, value);
        if (offset != dir::NextDir && offset >= 426)
            setField16(image, 0, offset + 2, value);
        return image;
    };
    // Directory 0 links to 1 and directory 1 links to itself, a chain that would never end if the
    // reader followed it blindly.
    std::string loop = one + one;
    setField16(loop, 0, dir::NextDir, 1);
    setField16(loop, 1, dir::NextDir, 1);
    // The image is one block long, so block 1 is already the first one outside it. Negative
    // numbers fail for a linked directory and for a table, unlike in the Index, where they mean no
    // block. An image of 511 bytes is one byte short of a directory.
    const Case cases[] = {
        {"does not have a properly formed first directory.", one.substr(0, 511)},
        {"does not have a properly formed first directory.", ""},
        {"does not have a properly formed linked directory.", pointing(dir::NextDir, 1)},
        {"does not have a properly formed linked directory.", pointing(dir::NextDir, -3)},
        {"does not have a properly formed linked directory.", loop},
        {"does not have a proper symbol table.", pointing(dir::SymTab, 1)},
        {"does not have a proper symbol table.", pointing(dir::SymTab, -2)},
        {"does not have a proper name table.", pointing(dir::NamTab, 1)},
        {"does not have a proper line info table.", pointing(dir::LineTab, 1)},
        {"does not have a proper memory map table.", pointing(dir::MemMapOfs, 1)},
        {"does not have a proper long symbol table.", pointing(dir::LSymTab, 1)},
        {"does not have a proper local vars table.", pointing(dir::LocalVars, 1)},
        {"does not have a proper debug message table.", pointing(dir::MessTab, 1)},
        {"does not have a proper Index.", pointing(2 * 3, 1)},
        {"does not have a proper Index.", pointing(2 * 127, 0x7FFF)},
    };
    for (const Case &c : cases) {
        CodRead r = readCod(c.image);
        EXPECT_EQ(r.cod, nullptr) << c.what;
        EXPECT_EQ(r.out, message(c.what)) << c.what;
    }
}

// A file never yields more block reads than it has blocks, so tables that
// claim the same blocks again and again cannot blow a small file up.
TEST(CodRead, TablesSharingBlocksAreRefused)
{
    // The file has two blocks. The directory and the symbol table use up both reads, so the name
    // table, which asks for block 1 again, would be the third and is refused.
    std::string image = withTable(dir::SymTab, slot("\1a", 16));
    setField16(image, 0, dir::NamTab, 1);
    setField16(image, 0, dir::NamEnd, 1);
    CodRead r = readCod(image);
    EXPECT_EQ(r.cod, nullptr);
    EXPECT_EQ(r.out, message("does not have a proper name table."));
}

TEST(CodRead, AbsentTablesAndIndexEntries)
{
    std::string image = directoryImage() + std::string(COD_BLOCK_SIZE, '\x5A');
    // Blocks 5 and 3 both lie outside this file of two blocks. The reversed range counts as absent
    // before either number is checked against the file size.
    setField16(image, 0, dir::SymTab, 5);  // last below first: no table
    setField16(image, 0, dir::SymEnd, 3);
    setField16(image, 0, 2 * 7, int16_t(0x8000));  // negative: no block
    setField16(image, 0, 2 * 8, -1);
    // Only this entry names a block, so the map holds the single key 9, with the contents of block
    // 1.
    setField16(image, 0, 2 * 9, 1);
    CodRead r = readCod(image);
    ASSERT_TRUE(r.cod) << r.out;
    EXPECT_TRUE(r.cod->cSymbols.empty());
    ASSERT_EQ(r.cod->cRawData[0].size(), 1u);
    EXPECT_EQ(r.cod->cRawData[0].count(9), 1u);
    EXPECT_EQ(r.cod->cRawData[0].at(9).bytes()[0], 0x5A);
}

TEST(CodRead, FixedSlotsSkipEmptyOnes)
{
    // A symbol slot has 16 bytes: the length, 12 for the name, the type at 13 and a little-endian
    // value at 14. The zero slot in the middle is passed over and does not end the table, so "bc"
    // is still found.
    CodRead symbols = readCod(withTable(dir::SymTab, slot("\1a", 16) + slot("", 16) + std::string("\2bc\0\0\0\0\0\0\0\0\0\0\x8A\xFF\xFF", 16)));
    ASSERT_TRUE(symbols.cod);
    ASSERT_EQ(symbols.cod->cSymbols.size(), 2u);
    EXPECT_EQ(symbols.cod->cSymbols.back().name(), "bc");
    EXPECT_EQ(symbols.cod->cSymbols.back().SymbolType, 0x8A);
    EXPECT_EQ(symbols.cod->cSymbols.back().SymbolValue, -1);

    // Flags alone do not make a line record; Start and Last 0 no range.
    CodRead lines = readCod(withTable(dir::LineTab, std::string("\0\x90\0\0\0\0", 6) + std::string("\0\0\0\0\x10\0", 6) + std::string("\1\0\0\0\0\0", 6)));
    ASSERT_TRUE(lines.cod);
    ASSERT_EQ(lines.cod->cLineInfos[0].size(), 2u);
    EXPECT_EQ(lines.cod->cLineInfos[0].front().CodeAddress, 0x10);
    // A range has four bytes, and one value other than zero is enough to keep it. So 0 to 1
    // counts, and so does a start of 2 with a last of 0.
    CodRead maps = readCod(withTable(dir::MemMapOfs, std::string("\0\0\0\0\0\0\1\0", 8) + std::string("\2\0\0\0", 4)));
    ASSERT_TRUE(maps.cod);
    ASSERT_EQ(maps.cod->cMemoryMaps[0].size(), 2u);
    EXPECT_EQ(maps.cod->cMemoryMaps[0].front().Last, 1);

    // Source names take 64 bytes each, the length byte first, and follow the same rule for empty
    // slots.
    CodRead names = readCod(withTable(dir::NamTab, slot("\5a.asm", 64) + slot("", 64) + slot("\5b.asm", 64)));
    ASSERT_TRUE(names.cod);
    ASSERT_EQ(names.cod->cSourceNames.size(), 2u);
    EXPECT_EQ(names.cod->cSourceNames.back().name(), "b.asm");
}

TEST(CodRead, VariableRecordsEndAtLengthZeroOrNegative)
{
    // Ten bytes: length 3, "abc", the type 0x2E in little-endian order and the value 1 in
    // big-endian order.
    const std::string rec = std::string("\3abc\x2E\0\0\0\0\x01", 10);
    // Unlike in the tables of fixed slots, a zero length ends the block here, because without a
    // length the start of the next record is unknown. The second copy is never reached.
    CodRead longs = readCod(withTable(dir::LSymTab, rec + std::string(1, '\0') + rec));
    ASSERT_TRUE(longs.cod);
    ASSERT_EQ(longs.cod->cLongSymbols.size(), 1u);
    EXPECT_EQ(longs.cod->cLongSymbols.front().Name, "abc");
    EXPECT_EQ(longs.cod->cLongSymbols.front().Type, 46);
    EXPECT_EQ(longs.cod->cLongSymbols.front().Value, 1);
    // 0x80 is -128 as a signed length. It ends the block as zero does, and the two records before
    // it are kept.
    longs = readCod(withTable(dir::LSymTab, rec + rec + "\x80"));
    ASSERT_TRUE(longs.cod);
    EXPECT_EQ(longs.cod->cLongSymbols.size(), 2u);

    // A message is a big-endian address of four bytes, a type, a length and the text. The second
    // one has an address and a type but length 0, so it ends the block and is not stored.
    CodRead messages = readCod(withTable(dir::MessTab, std::string("\0\0\x12\x34X\2hi", 8) + std::string("\0\0\0\1Y\0", 6)));
    ASSERT_TRUE(messages.cod);
    ASSERT_EQ(messages.cod->cDebugMsgs.size(), 1u);
    EXPECT_EQ(messages.cod->cDebugMsgs.front().Address, 0x1234);
    EXPECT_EQ(messages.cod->cDebugMsgs.front().Type, 'X');
    EXPECT_EQ(messages.cod->cDebugMsgs.front().Msg, "hi");
}

TEST(CodRead, LocalGroupsPerBlock)
{
    // A header fills 16 bytes just as a symbol does: the name "__LOCAL" with its length, then
    // start and end as four little-endian bytes each. Only the name tells the two apart.
    auto header = [](uint8_t start, uint8_t end) {
        return std::string("\7__LOCAL", 8) + std::string(1, char(start)) + std::string(3, '\0') +
               std::string(1, char(end)) + std::string(3, '\0');
    };
    const std::string sym = slot("\1v", 16);
    struct Case
    {
        std::string block;
        std::vector<size_t> groupSizes;
        int32_t firstStart;
    };
    // Symbols before any header go into a group of their own with start 0, hence {2, 1} in the
    // third case. The nine-character name in the fifth case still opens a group, since it begins
    // with "__LOCAL". In the sixth the length byte alone decides: zero ends the block although
    // name bytes follow.
    const Case cases[] = {
        {header(1, 2) + sym + sym + sym, {3}, 1},
        {header(1, 2) + sym + header(3, 4) + sym + sym, {1, 2}, 1},
        {sym + sym + header(3, 4) + sym, {2, 1}, 0},                // continued from an earlier block
        {header(5, 6) + slot("", 16) + sym, {0}, 5},                // an empty slot ends the block
        {header(1, 2) + sym + slot("\x09__LOCALXY", 16) + sym, {1, 1}, 1},
        {header(1, 2) + slot(std::string("\0named", 6), 16) + sym, {1}, 1},  // a name but no length
        {"", {}, 0},
    };
    for (const Case &c : cases) {
        CodRead r = readCod(withTable(dir::LocalVars, c.block));
        ASSERT_TRUE(r.cod) << r.out;
        std::vector<size_t> sizes;
        for (const LocalGroup &group : r.cod->cLocalGroups)
            sizes.push_back(group.Symbols.size());
        EXPECT_EQ(sizes, c.groupSizes);
        // The case with an empty block has no group, and front() on an empty list is undefined.
        if (!sizes.empty()) {
            EXPECT_EQ(r.cod->cLocalGroups.front().StartAddr, c.firstStart);
        }
    }
}

// Lengths beyond a record's capacity are clamped; records that would reach
// past the block's end are not read.
TEST(CodRead, DamagedLengthsStayInsideTheirRecords)
{
    // The length 0xC8 is -56 as a signed byte and 0x0D is 13. Both become 12, the capacity of the
    // name, so the type is still read from byte 13, here the letter 'm'.
    std::string image = withTable(dir::SymTab, slot("\xC8" "abcdefghijklmnopq", 16) + slot("\x0D" "0123456789ABCDEF", 16));
    Directory directory;
    directory.SourceLen = -56;
    std::memcpy(directory.Source, "name", 4);
    // Only the 64 bytes of the source field are replaced. Copying the whole directory would wipe
    // the table pointers that withTable has set.
    image.replace(256, 64, directoryImage(directory).substr(256, 64));
    CodRead r = readCod(image);
    ASSERT_TRUE(r.cod);
    ASSERT_EQ(r.cod->cSymbols.size(), 2u);
    EXPECT_EQ(r.cod->cSymbols.front().NameLen, 12);
    EXPECT_EQ(r.cod->cSymbols.front().name(), "abcdefghijkl");
    EXPECT_EQ(r.cod->cSymbols.front().SymbolType, 'm');
    EXPECT_EQ(r.cod->cSymbols.back().name(), "0123456789AB");
    EXPECT_EQ(r.cod->cDirectories[0].SourceLen, 63);

    // 0xFF is clamped to 63, what remains of the 64 bytes after the length byte.
    CodRead names = readCod(withTable(dir::NamTab, slot("\xFF" "x", 64)));
    ASSERT_TRUE(names.cod);
    EXPECT_EQ(names.cod->cSourceNames.front().FileNameLen, 63);

    // A long symbol at 500 whose 7 + 10 bytes would end at 517.
    std::string longs = std::string(1, '\x7F') + std::string(127, 'a') + std::string(6, '\0');  // 134
    longs += longs + longs;                                                                     // 402
    longs += std::string(1, char(91)) + std::string(91, 'b') + std::string(6, '\0');           // 500
    // These 12 bytes fill the block to exactly 512, so no zero length stops the reader first. Only
    // the check of the record's end keeps the fifth record out.
    longs += std::string(1, char(10)) + std::string(11, 'c');
    CodRead l = readCod(withTable(dir::LSymTab, longs));
    ASSERT_TRUE(l.cod);
    EXPECT_EQ(l.cod->cLongSymbols.size(), 4u);

    // A message whose header would reach past the block, and one whose text would.
    std::string msgs = std::string("\0\0\0\0a\x7F", 6) + std::string(127, 'm');  // 133
    msgs += msgs + msgs;                                                         // 399
    msgs += std::string("\0\0\0\0b\x64", 6) + std::string(100, 'n');           // 505
    // The header takes bytes 505 to 510 and fits, but five bytes of text from 511 on would end at
    // 516.
    msgs += std::string("\0\0\0\0c\x05", 6);                                     // its length at 510
    CodRead m = readCod(withTable(dir::MessTab, msgs));
    ASSERT_TRUE(m.cod);
    EXPECT_EQ(m.cod->cDebugMsgs.size(), 4u);
    // Back to the first three messages. The fourth is now two bytes longer and ends at 507, so the
    // next header has its address and type in bytes 507 to 511 and its length would be byte 512.
    msgs.resize(399);
    msgs += std::string("\0\0\0\0b\x66", 6) + std::string(102, 'n');  // 507
    msgs += std::string("\0\0\0\0c", 5);                              // no room for its length
    m = readCod(withTable(dir::MessTab, msgs));
    ASSERT_TRUE(m.cod);
    EXPECT_EQ(m.cod->cDebugMsgs.size(), 4u);
}

TEST(CodRead, ChainedDirectoriesInChainOrder)
{
    // codModel puts the directory number into HighAddr, which shows that the chain order survived.
    // The records sit in different directories, so a list attached to the wrong one would be
    // noticed.
    Cod cod = codModel(3);
    addCode(cod, 1, 4, 0x44);
    cod.cLineInfos[2].push_back(LineInfo(0, 0x80, 7, 0x20));
    cod.cMemoryMaps[1].push_back(MemoryMap(0x800, 0x9FF));
    CodRead r = readCod(codImage(cod));
    ASSERT_TRUE(r.cod);
    ASSERT_EQ(r.cod->cDirectories.size(), 3u);
    EXPECT_EQ(r.cod->cDirectories[2].HighAddr, 2);
    EXPECT_EQ(r.cod->cRawData[1].count(4), 1u);
    EXPECT_EQ(r.cod->cLineInfos[2].size(), 1u);
    EXPECT_EQ(r.cod->cMemoryMaps[1].size(), 1u);
    EXPECT_TRUE(r.cod->cMemoryMaps[2].empty());
}

} // namespace
