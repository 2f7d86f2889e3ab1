// The COD model a conversion builds, checked on the model itself: code
// blocks and memory map where sections meet block and page boundaries,
// source names at the format's limit, and the two symbol tables.

#include <gtest/gtest.h>

#include <string>

#include "Coff2Cod.h"
#include "UtError.h"
#include "support/CoffBuilder.h"

namespace {

constexpr uint32_t MIDRO_DEVICE = 0x5A1B;

kytest::CoffBuilder object()
{
    kytest::CoffBuilder b;
    b.procType(MIDRO_DEVICE);
    b.name("dir/prog.o");
    return b;
}

// Runs the model steps (no listing); the messages they print.
std::string convert(Coff2Cod &c, kytest::CoffBuilder &b, bool *ok = nullptr)
{
    testing::internal::CaptureStdout();
    // A null result means the conversion failed. Its messages go to standard output, so the
    // capture has to begin before this call.
    const bool result = c.transform(b.coff(), 0, true) != nullptr;
    if (ok)
        *ok = result;
    return testing::internal::GetCapturedStdout();
}

TEST(Coff2Cod, OutputNamesBesideTheObject)
{
    EXPECT_EQ(Coff2Cod::codFileName("prog.o"), "prog.cod");
    EXPECT_EQ(Coff2Cod::codFileName("prog"), "prog.cod");
    EXPECT_EQ(Coff2Cod::codFileName("dir/prog.o"), "dir/prog.cod");
    // Only the last extension is replaced, so prog.x.o keeps its .x, and backslashes come out as
    // slashes.
    EXPECT_EQ(Coff2Cod::codFileName("dir\\prog.x.o"), "dir/prog.x.cod");
    EXPECT_EQ(Coff2Cod::codFileName("/prog.o"), "/prog.cod");
    EXPECT_EQ(Coff2Cod::listFileName("dir/prog.o"), "dir/prog.lst");
}

TEST(Coff2Cod, SectionsAcrossBlocksAndOverlapping)
{
    // The builder takes section addresses in words, while blocks and maps count bytes: word 0x1F8
    // is byte 0x3F0, which lies in block 1 (0x200 bytes a block) at offset 0x1F0.
    kytest::CoffBuilder b = object();
    // 0x20 words at 0: bytes 0 to 0x3F of block 0.
    b.section(".a", STYP_TEXT, std::vector<uint8_t>(0x40, 0x11), 0);
    // From byte 0x3F0 to 0x40F: the end of block 1 and the start of block 2.
    b.section(".b", STYP_TEXT, std::vector<uint8_t>(0x20, 0x22), 0x1F8);
    // Overlaps .a from byte 0x30: written last, as the higher address.
    b.section(".c", STYP_ROMDATA, std::vector<uint8_t>(0x4, 0x33), 0x18);
    Coff2Cod c;
    bool ok = false;
    EXPECT_EQ(convert(c, b, &ok), "");
    ASSERT_TRUE(ok);
    ASSERT_EQ(c.cDirectories.size(), 1u);
    ASSERT_EQ(c.cRawData[0].size(), 3u);
    // Byte 0x2F is the last of .a before .c, 0x34 the first after the four bytes of .c, and 0x40
    // the first past .a, which stays zero because no section fills it.
    const unsigned char *block0 = c.cRawData[0].at(0).bytes();
    EXPECT_EQ(block0[0x2F], 0x11);
    EXPECT_EQ(block0[0x30], 0x33);
    EXPECT_EQ(block0[0x34], 0x11);
    EXPECT_EQ(block0[0x40], 0);
    EXPECT_EQ(c.cRawData[0].at(1).bytes()[0x1EF], 0);
    EXPECT_EQ(c.cRawData[0].at(1).bytes()[0x1F0], 0x22);
    EXPECT_EQ(c.cRawData[0].at(2).bytes()[0xF], 0x22);
    EXPECT_EQ(c.cRawData[0].at(2).bytes()[0x10], 0);
    std::vector<std::pair<int, int>> maps;
    for (const MemoryMap &m : c.cMemoryMaps[0])
        maps.push_back({m.Start, m.Last});
    // Last is inclusive: 0x3F0 + 0x20 - 1 = 0x40F. Overlapping sections keep separate entries, and
    // the order is by address, so .c comes before .b although it was added later.
    EXPECT_EQ(maps, (std::vector<std::pair<int, int>>{{0, 0x3F}, {0x30, 0x33}, {0x3F0, 0x40F}}));
}

TEST(Coff2Cod, SourceNamesUpToTheFormatsLimit)
{
    for (size_t length : {62u, 63u}) {
        kytest::CoffBuilder b = object();
        b.section(".code", STYP_TEXT, {0, 0});
        const std::string name = std::string(length - 4, 'a') + ".asm";
        b.fileSymbol("skipped.asm");
        // Slot 0 holds the file symbol and slot 1 its auxiliary record. The flag is set in a copy,
        // so it counts only once stored back; with it set, the file must not appear among the
        // source names.
        aux_file aux = asAux<aux_file>(b.coff().cSymbolTbl[1]);
        aux.x_flags = 1;
        b.coff().cSymbolTbl[1] = asSyment(aux);
        const uint32_t index = b.fileSymbol(name);
        Coff2Cod c;
        bool ok = false;
        const std::string out = convert(c, b, &ok);
        if (length == 62) {
            ASSERT_TRUE(ok) << out;
            ASSERT_EQ(c.cSourceNames.size(), 1u);
            EXPECT_EQ(c.cSourceNames.front().name(), name);
            // The map leads from symbol index to position in cSourceNames; the skipped file takes
            // no position, so this one is 0.
            EXPECT_EQ(c.cFileIndex.at(int32_t(index)), 0);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(out, "Error - Source file '" + name + "' name exceeds file format maximum of 62 characters.\n");
        }
    }
}

TEST(Coff2Cod, SymbolTables)
{
    kytest::CoffBuilder b = object();
    b.section(".code", STYP_TEXT, {0, 0}, 0);
    b.section(".rom", STYP_ROMDATA, {0, 0}, 0x80);
    b.bssSection(".ram", 2);
    b.symbol("code_label", 0x12345, 1, 0, C_LABEL);
    b.symbol("rom_table", 0x80, 2, 0, C_STAT);
    b.symbol("ram_variable_with_a_long_name", 0x20, 3, 0, C_EXT);
    b.symbol("absolute", 5, N_ABS, 0, C_EXT);
    b.symbol("reference", 0, N_UNDEF, 0, C_EXT);
    // Section 9 does not exist, yet the symbol is kept, with the same type 47 as the one in .ram.
    b.symbol("no_section", 1, 9, 0, C_EXT);
    b.symbol("a_block", 0, 1, 0, C_BLOCK);
    b.symbol(std::string(200, 'L'), 7, 1, 0, C_EXT);
    Coff2Cod c;
    bool ok = false;
    convert(c, b, &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> shorts, longs;
    for (const Symbol &s : c.cSymbols)
        shorts.push_back(s.name() + "/" + std::to_string(s.SymbolType) + "/" + std::to_string(s.SymbolValue));
    for (const LongSymbol &s : c.cLongSymbols)
        longs.push_back(std::to_string(s.NameLen) + "/" + std::to_string(s.Type) + "/" + std::to_string(s.Value));
    // Short entries cut the name to 12 characters and the value to 16 bits: 0x12345 becomes
    // 0x2345, or 9029. The absolute, undefined and block symbols appear in neither list.
    EXPECT_EQ(shorts, (std::vector<std::string>{"code_label/46/9029", "rom_table/46/128", "ram_variable/47/32",
                                                "no_section/47/1", "LLLLLLLLLLLL/46/7"}));
    // Long entries keep the whole value, 0x12345 = 74565, and at most 127 characters of the name.
    EXPECT_EQ(longs, (std::vector<std::string>{"10/46/74565", "9/46/128", "29/47/32", "10/47/1", "127/46/7"}));
    EXPECT_EQ(c.cLongSymbols.back().Name, std::string(127, 'L'));
}

} // namespace
