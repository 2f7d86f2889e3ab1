// Numbering and writing COD models: the block layout byte for byte, the
// packing of every table, and writes that fail or are refused.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "Cod.h"
#include "CodFixture.h"
#include "support/RunProgram.h"

namespace {

using namespace kytest;

// Block 0 is the first directory. A number past the end of the image makes substr throw or return
// an empty string, so the tests check the image size first.
std::string blockAt(const std::string &image, int block)
{
    return image.substr(size_t(block) * COD_BLOCK_SIZE, COD_BLOCK_SIZE);
}

bool allZero(const std::string &bytes)
{
    return bytes.find_first_not_of('\0') == std::string::npos;
}

TEST(CodWrite, EmptyModelIsOneDirectoryWithNoTables)
{
    Cod cod = codModel();
    Directory::setText(cod.cDirectories[0].Source, cod.cDirectories[0].SourceLen, Directory::SOURCE_SIZE, "p.cod");
    std::string image = codImage(cod);
    ASSERT_EQ(image.size(), COD_BLOCK_SIZE);
    // An absent table has 0 in both fields. That cannot be confused with a real table, since block
    // 0 is always the first directory.
    for (size_t offset : {dir::SymTab, dir::SymEnd, dir::NamTab, dir::NamEnd, dir::LineTab, dir::LineEnd,
                          dir::NextDir, dir::MemMapOfs, dir::MemMapEnd, dir::LocalVars, dir::LocalEnd, dir::LSymTab,
                          dir::LSymEnd, dir::MessTab, dir::MessEnd})
        EXPECT_EQ(field16(image, 0, offset), 0) << offset;
    EXPECT_EQ(field16(image, 0, dir::CodType), 1);
    // The 128 Index entries of two bytes each fill the first 256 bytes, and the source field with
    // its length byte starts right after them.
    EXPECT_TRUE(allZero(image.substr(0, 256)));  // no code blocks
    EXPECT_EQ(image.substr(256, 6), std::string("\5p.cod", 6));
    EXPECT_TRUE(allZero(image.substr(471)));  // spare
}

TEST(CodWrite, StampIsDayMonthYearAndHourMinute)
{
    Cod cod = codModel();
    // The stamp is set by preWrite() in the model, so it can be checked without writing a file.
    cod.preWrite();
    const Directory &first = cod.cDirectories[0];
    ASSERT_EQ(first.DateLen, 7);
    EXPECT_TRUE(std::regex_match(std::string(first.Date, 7), std::regex("[0-3][0-9][A-Z][a-z][a-z][0-9][0-9]")));
    EXPECT_GE(first.Time, 0);
    EXPECT_LE(first.Time, 2359);
    // The time is hour * 100 + minute, so 14:37 is stored as 1437. The last two digits are minutes
    // and stay below 60.
    EXPECT_LT(first.Time % 100, 60);
}

// Records per block of the fixed-size tables: one block up to the limit,
// a second holding only the next record.
TEST(CodWrite, FixedRecordsFillBlocksExactly)
{
    // Symbols take 16 bytes, so 32 of them fill 512 exactly and must not open a second block. The
    // 33rd, "s32", starts block 2 and is followed by zeros only.
    for (int count : {32, 33}) {
        Cod cod = codModel();
        for (int i = 0; i < count; ++i)
            cod.cSymbols.push_back(Symbol("s" + std::to_string(i), COD_ADDRESS, int16_t(i)));
        std::string image = codImage(cod);
        const int blocks = count == 32 ? 1 : 2;
        ASSERT_EQ(image.size(), size_t(1 + blocks) * COD_BLOCK_SIZE) << count;
        EXPECT_EQ(field16(image, 0, dir::SymTab), 1);
        EXPECT_EQ(field16(image, 0, dir::SymEnd), blocks);
        if (count == 33) {
            EXPECT_EQ(blockAt(image, 2).substr(0, 4), std::string("\3s32"));
            EXPECT_TRUE(allZero(blockAt(image, 2).substr(16)));
        }
    }
    // Line records take six bytes, and 85 of them use 510. The last two bytes stay zero, because a
    // record is not split: the 86th moves to the next block as a whole.
    for (int count : {85, 86}) {
        Cod cod = codModel();
        for (int i = 0; i < count; ++i)
            cod.cLineInfos[0].push_back(LineInfo(0, 0x80, int16_t(i + 1), int16_t(i)));
        std::string image = codImage(cod);
        const int blocks = count == 85 ? 1 : 2;
        ASSERT_EQ(image.size(), size_t(1 + blocks) * COD_BLOCK_SIZE) << count;
        EXPECT_EQ(field16(image, 0, dir::LineEnd) - field16(image, 0, dir::LineTab) + 1, blocks);
        EXPECT_TRUE(allZero(blockAt(image, 1).substr(510)));
        // The 85th record starts at 84 * 6 = 504, so its flags are byte 505.
        EXPECT_EQ(uint8_t(blockAt(image, 1)[505]), 0x80);  // the 85th record ends at byte 509
    }
}

TEST(CodWrite, LocalGroupRunsOnWithoutHeader)
{
    // The header uses one of the 32 slots of the block, which leaves 31 for symbols. The 32nd,
    // "v31", opens the next block directly, with no second header before it.
    for (int symbols : {31, 32}) {
        Cod cod = codModel();
        std::list<Symbol> list;
        for (int i = 0; i < symbols; ++i)
            list.push_back(Symbol("v" + std::to_string(i), COD_CONSTANT, int16_t(i)));
        cod.cLocalGroups.push_back(LocalGroup(0x100, 0x1FF, list));
        std::string image = codImage(cod);
        const int blocks = symbols == 31 ? 1 : 2;
        ASSERT_EQ(image.size(), size_t(1 + blocks) * COD_BLOCK_SIZE);
        EXPECT_EQ(field16(image, 0, dir::LocalVars), 1);
        EXPECT_EQ(field16(image, 0, dir::LocalEnd), blocks);
        // Both addresses are little-endian: 0x100 becomes 0, 1, 0, 0 and 0x1FF becomes 0xFF, 1, 0,
        // 0.
        EXPECT_EQ(blockAt(image, 1).substr(0, 16), std::string("\7__LOCAL\0\1\0\0\xFF\1\0\0", 16));
        if (symbols == 32) {
            EXPECT_EQ(blockAt(image, 2).substr(0, 4), std::string("\3v31"));
        }
    }
}

TEST(CodWrite, VariableRecordsNeverCrossABlock)
{
    // Sizes 7 + name: three of 170 and one of 2 fill 512 exactly.
    Cod cod = codModel();
    // A record takes seven bytes plus its name, so these three end at 3 * 134 = 402. The fourth
    // needs 112 and would end at 514, two bytes too far, so the whole record goes to block 2.
    for (int i = 0; i < 3; ++i)
        cod.cLongSymbols.push_back(longSymbol(std::string(127, char('a' + i)), 46, 0));
    cod.cLongSymbols.push_back(longSymbol(std::string(105, 'd'), 47, 0));
    std::string image = codImage(cod);
    ASSERT_EQ(image.size(), 3u * COD_BLOCK_SIZE);
    EXPECT_EQ(field16(image, 0, dir::LSymTab), 1);
    EXPECT_EQ(field16(image, 0, dir::LSymEnd), 2);
    EXPECT_EQ(uint8_t(blockAt(image, 1)[0]), 127);
    EXPECT_EQ(uint8_t(blockAt(image, 2)[0]), 105);  // 3 * 134 + 112 > 512

    Cod exact = codModel();
    // A length of 249 does not fit the signed length byte, where 127 is the largest value. After
    // the cut both records share block 1, and the second starts at 134.
    exact.cLongSymbols.push_back(longSymbol(std::string(249, 'x'), 46, 0));
    exact.cLongSymbols.push_back(longSymbol(std::string(249, 'y'), 46, 0));
    // Names over 127 characters are cut, so two records of 134 bytes.
    image = codImage(exact);
    ASSERT_EQ(image.size(), 2u * COD_BLOCK_SIZE);
    EXPECT_EQ(uint8_t(blockAt(image, 1)[0]), 127);
    EXPECT_EQ(uint8_t(blockAt(image, 1)[134]), 127);

    Cod full = codModel();
    full.cLongSymbols.push_back(longSymbol(std::string(120, 'x'), 46, 0));
    full.cLongSymbols.push_back(longSymbol(std::string(120, 'y'), 46, 0));
    full.cLongSymbols.push_back(longSymbol(std::string(120, 'z'), 46, 0));
    full.cLongSymbols.push_back(longSymbol(std::string(109, 'w'), 46, 0));  // 3 * 127 + 116 = 497
    // A record that ends exactly at 512 still belongs to the block. Moving it on would make the
    // image three blocks long.
    full.cLongSymbols.push_back(longSymbol(std::string(8, 'v'), 46, 0));    // + 15 = 512
    image = codImage(full);
    EXPECT_EQ(image.size(), 2u * COD_BLOCK_SIZE);

    Cod messages = codModel();
    // A message takes six bytes plus its text: 116 for this one and 133 for each of the others.
    // The first three end at 382, and the fourth would pass 512.
    messages.cDebugMsgs.push_back(DebugMsg(0x12345678, 'a', 110, std::string(110, 'm')));
    messages.cDebugMsgs.push_back(DebugMsg(1, 'b', 127, std::string(127, 'n')));
    messages.cDebugMsgs.push_back(DebugMsg(2, 'c', 127, std::string(127, 'o')));
    messages.cDebugMsgs.push_back(DebugMsg(3, 'd', 127, std::string(127, 'p')));  // would end at 515
    image = codImage(messages);
    ASSERT_EQ(image.size(), 3u * COD_BLOCK_SIZE);
    EXPECT_EQ(field16(image, 0, dir::MessEnd) - field16(image, 0, dir::MessTab) + 1, 2);
    // The literal is split after \x78 because the letter 'a' would otherwise be read as one more
    // hex digit. The length byte 0x6e is 110.
    EXPECT_EQ(blockAt(image, 1).substr(0, 7), std::string("\x12\x34\x56\x78" "a\x6em"));
    EXPECT_EQ(blockAt(image, 2).substr(0, 6), std::string("\0\0\0\3d\x7f", 6));
}

TEST(CodWrite, BigEndianOnlyForLongSymbolValueAndMessageAddress)
{
    Cod cod = codModel();
    // The type 0x0102 is written low byte first, as 2 and 1, while the value next to it goes high
    // byte first. A writer that used one byte order for the whole record would fail here.
    cod.cLongSymbols.push_back(longSymbol("name", 0x0102, 0x0A0B0C0D));
    // A name of twelve characters fills its field completely, so the type byte follows with no
    // zero between them.
    cod.cSymbols.push_back(Symbol("twelve_chars", COD_CONSTANT, 0x1234));
    std::string image = codImage(cod);
    EXPECT_EQ(blockAt(image, 1).substr(0, 16), std::string("\x0Ctwelve_chars\x2F\x34\x12"));
    EXPECT_EQ(blockAt(image, 2).substr(0, 11), std::string("\4name\2\1\x0A\x0B\x0C\x0D"));
}

TEST(CodWrite, DirectoriesChainAndTablesFollowInOrder)
{
    Cod cod = codModel(3);
    // Index 5 is added before index 2, yet the block of index 2 is numbered first. The numbering
    // follows the index, not the order of insertion.
    addCode(cod, 0, 5, 0x11);
    addCode(cod, 0, 2, 0x22);
    addCode(cod, 2, 127, 0x33);
    cod.cSymbols.push_back(Symbol("a", COD_ADDRESS, 1));
    cod.cSourceNames.push_back(SourceName("a.asm"));
    cod.cLineInfos[0].push_back(LineInfo(0, 0x80, 1, 0));
    cod.cLineInfos[2].push_back(LineInfo(0, 0x80, 2, 0));  // directory 1 has none
    // A group without symbols still needs its header, so the local table exists and takes a block.
    cod.cLocalGroups.push_back(LocalGroup(0, 1, {}));
    cod.cMemoryMaps[0].push_back(MemoryMap(0x400, 0xBFF));
    // As unsigned 16-bit addresses this is 0xFE00 to 0xFFFF.
    cod.cMemoryMaps[2].push_back(MemoryMap(-512, -1));
    cod.cLongSymbols.push_back(longSymbol("a", 46, 1));
    cod.cDebugMsgs.push_back(DebugMsg(0, 'a', 1, "x"));
    std::string image = codImage(cod);

    // Three directories, three code blocks, one block each for symbols and names, two for lines,
    // one for locals, two for memory maps and one each for long symbols and messages make 15.
    ASSERT_EQ(image.size(), 15u * COD_BLOCK_SIZE);
    EXPECT_EQ(field16(image, 0, dir::NextDir), 1);
    EXPECT_EQ(field16(image, 1, dir::NextDir), 2);
    EXPECT_EQ(field16(image, 2, dir::NextDir), 0);
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(field16(image, d, dir::HighAddr), d);
    // Code: directory 0 in ascending index, then directory 2.
    EXPECT_EQ(field16(image, 0, 2 * 2), 3);
    EXPECT_EQ(field16(image, 0, 2 * 5), 4);
    EXPECT_EQ(field16(image, 2, 2 * 127), 5);
    EXPECT_EQ(uint8_t(blockAt(image, 3)[0]), 0x22);
    EXPECT_EQ(uint8_t(blockAt(image, 4)[0]), 0x11);
    EXPECT_EQ(uint8_t(blockAt(image, 5)[511]), 0x33);
    // Then symbols, names, lines, locals, memory maps, long symbols, messages.
    EXPECT_EQ(field16(image, 0, dir::SymTab), 6);
    EXPECT_EQ(field16(image, 0, dir::NamTab), 7);
    EXPECT_EQ(field16(image, 0, dir::LineTab), 8);
    // A directory without lines uses no block, so the lines of directory 2 follow directly in
    // block 9.
    EXPECT_EQ(field16(image, 1, dir::LineTab), 0);
    EXPECT_EQ(field16(image, 1, dir::LineEnd), 0);
    EXPECT_EQ(field16(image, 2, dir::LineTab), 9);
    EXPECT_EQ(field16(image, 0, dir::LocalVars), 10);
    EXPECT_EQ(field16(image, 0, dir::MemMapOfs), 11);
    EXPECT_EQ(field16(image, 2, dir::MemMapOfs), 12);
    EXPECT_EQ(field16(image, 0, dir::LSymTab), 13);
    EXPECT_EQ(field16(image, 0, dir::MessTab), 14);
    EXPECT_EQ(field16(image, 2, dir::SymTab), 0);  // program tables in the first directory only
}

TEST(CodWrite, WrittenModelReadsBackEqual)
{
    // The counts push several tables over one block: 40 symbols at 32 per block, 9 names at 8 and
    // 130 ranges at 128. The 90 line records are shared out, 45 to each directory.
    Cod cod = codModel(2);
    Directory &first = cod.cDirectories[0];
    Directory::setText(first.Source, first.SourceLen, Directory::SOURCE_SIZE, "dir/prog.cod");
    Directory::setText(first.Version, first.VersionLen, Directory::VERSION_SIZE, "KY2COD 3.92");
    Directory::setText(first.Processor, first.ProcessorLen, Directory::PROCESSOR_SIZE, "16F877A");
    first.IsExtended = 1;
    addCode(cod, 0, 0, 0x3F);
    addCode(cod, 1, 64, 0xA5);
    for (int i = 0; i < 40; ++i)
        cod.cSymbols.push_back(Symbol("sym" + std::to_string(i), i % 2 ? COD_ADDRESS : COD_CONSTANT, int16_t(-i)));
    for (int i = 0; i < 9; ++i)
        cod.cSourceNames.push_back(SourceName("src/file" + std::to_string(i) + ".asm"));
    for (int i = 0; i < 90; ++i)
        cod.cLineInfos[i % 2].push_back(LineInfo(int8_t(i % 9), uint8_t(i), int16_t(i + 1), int16_t(2 * i)));
    // No range is zero in both values, since the first one is 0 to 1. The reader would skip such a
    // record as an empty slot and the dumps would differ.
    for (int i = 0; i < 130; ++i)
        cod.cMemoryMaps[0].push_back(MemoryMap(int16_t(4 * i), int16_t(4 * i + 1)));
    cod.cLocalGroups.push_back(LocalGroup(0x10, 0x20, {Symbol("x", COD_CONSTANT, 1), Symbol("y", COD_CONSTANT, 2)}));
    cod.cLocalGroups.push_back(LocalGroup(-1, 0x7FFFFFFF, {Symbol("z", COD_CONSTANT, 3)}));
    for (int i = 0; i < 10; ++i)
        cod.cLongSymbols.push_back(longSymbol("a_rather_long_symbol_name_" + std::to_string(i), int16_t(i), -i));
    cod.cDebugMsgs.push_back(DebugMsg(0x1234, 'a', 5, "hello"));
    std::string image = codImage(cod);

    CodRead back = readCod(image);
    ASSERT_TRUE(back.cod) << back.out;
    // codImage has already run preWrite() on the model, so the block numbers and the stamp in its
    // dump are the ones that were written.
    EXPECT_EQ(dump(*back.cod), dump(cod));
    // Written again, the model read back gives the same bytes.
    std::string again = codImage(*back.cod);
    // The first block is left out because writing again renews the stamp, and the minute may have
    // changed in between. The rest must match byte for byte.
    EXPECT_EQ(again.substr(COD_BLOCK_SIZE), image.substr(COD_BLOCK_SIZE));
}

TEST(CodWrite, FileThatCannotBeCreatedLeavesNothing)
{
    TempDir dir;
    Cod cod = codModel();
    cod.preWrite();
    // Three names that cannot be opened: one in a directory that does not exist, one that is
    // itself a directory, and an empty one. A failed write leaves the model usable, so one
    // preWrite() serves all three.
    for (const std::string &name : {dir.file("missing/t.cod"), dir.path(), std::string()}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(cod.write(name));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error - Could not open Cod file '" + name + "' for writing.\n");
    }
    EXPECT_FALSE(fileExists(dir.file("missing/t.cod")));
}

TEST(CodWrite, ModelOfMoreThan32768BlocksIsRefused)
{
    // 256 directories and 254 * 128 code blocks: the last block is 32767.
    Cod cod = codModel(256);
    for (int d = 0; d < 254; ++d)
        for (int k = 0; k < 128; ++k)
            addCode(cod, d, k, uint8_t(d));
    TempDir dir;
    // An existing file shows whether a refused write touches its target.
    writeFile(dir.file("over.cod"), "older");
    cod.preWrite();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(cod.write(dir.file("full.cod")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile(dir.file("full.cod")).size(), 32768u * COD_BLOCK_SIZE);

    // One symbol needs a table block of its own, which would be number 32768 and no longer fit an
    // int16_t. The blocks must be numbered again before the write.
    cod.cSymbols.push_back(Symbol("one_more", COD_ADDRESS, 0));
    cod.preWrite();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(cod.write(dir.file("over.cod")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error - Cod file '" + dir.file("over.cod") + "' would need more than 32768 blocks.\n");
    // The refusal has to come before the file is opened for writing, because opening it would
    // already have emptied it.
    EXPECT_EQ(readFile(dir.file("over.cod")), "older");
}

} // namespace

namespace {

// Names over a record's capacity are the producer's fault, never the file's.
TEST(CodRecordDeathTest, NamesOverCapacityAssert)
{
    // A death test runs its statement in a child process, so the failed assertion does not end the
    // test program. A symbol name may use all 12 characters.
    EXPECT_DEATH(Symbol(std::string(13, 'a'), COD_ADDRESS, 0), "Assertion failed: len <= MAX_LENGTH");
    // The limit for source names is strict, so 62 is the longest a producer may pass, although the
    // reader accepts a length of 63 from a file.
    EXPECT_DEATH(SourceName(std::string(63, 'a')), "Assertion failed: len < MAX_LENGTH");
    EXPECT_EQ(Symbol(std::string(12, 'a'), COD_ADDRESS, 0).NameLen, 12);
    EXPECT_EQ(SourceName(std::string(62, 'a')).FileNameLen, 62);
}

} // namespace
