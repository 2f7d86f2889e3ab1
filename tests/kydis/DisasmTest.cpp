#include "Disasm.h"
#include "UtDebug.h"
#include "reloctype.h"
#include "support/CoffBuilder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kMidroDevice = 0x5A1B;
constexpr uint16_t kEnharDevice = 0x1584;

using kytest::words;

TEST(Disasm, OperandText)
{
    kytest::CoffBuilder b;
    b.symbol("short", 0, N_UNDEF, 0, C_EXT);
    b.aux(aux_fcn{});
    uint32_t longName = b.symbol("a_rather_long_symbol", 0, N_UNDEF, 0, C_EXT);
    struct Case
    {
        uint32_t symndx;
        int16_t offset;
        const char *text;
    } cases[] = {
        {0, 0, "short"},
        {0, 3, "short+3"},
        {0, -3, "short-3"},
        {0, 32767, "short+32767"},
        {0, -32768, "short-32768"},
        {longName, 1, "a_rather_long_symbol+1"},
    };
    for (const Case &c : cases) {
        reloc entry;
        entry.r_symndx = c.symndx;
        entry.r_offset = c.offset;
        EXPECT_EQ(Disasm::makeOperand(b.coff(), entry), c.text) << c.offset;
    }
}

// Every code section has an entry in both maps, every address one in cCode;
// labels only where a label sits. Other kinds of section are left out.
TEST(Disasm, MapsCoverEveryCodeAddress)
{
    kytest::CoffBuilder b;
    b.procType(kMidroDevice);
    b.section("code1", STYP_TEXT, words({0x0000, 0x0000, 0x0000}), 0x20);
    b.section("empty", STYP_TEXT);
    b.section("rom", STYP_ROMDATA, words({0x0000}));
    b.symbol("other", 0x21, 4, 0, C_LABEL);  // no such section
    b.symbol("here", 0x21, 1, 0, C_LABEL);
    b.symbol("there", 0x22, 1, 0, C_STAT);   // static, not a label
    Disasm disasm(b.coff());

    ASSERT_EQ(disasm.cCode.size(), 2u);
    ASSERT_EQ(disasm.cLabels.size(), 2u);
    EXPECT_TRUE(disasm.cCode.at("empty").empty());
    EXPECT_TRUE(disasm.cLabels.at("empty").empty());
    const auto &code = disasm.cCode.at("code1");
    ASSERT_EQ(code.size(), 3u);
    EXPECT_EQ(code.begin()->first, 0x20);
    EXPECT_EQ(code.rbegin()->first, 0x22);
    const std::map<int32_t, std::string> labels{{0x21, "here"}};
    EXPECT_EQ(disasm.cLabels.at("code1"), labels);
}

// A pseudo-instruction stands for its word alone: the word after it is
// decoded on its own even where the first word would have taken two.
TEST(Disasm, PseudoInstructionHidesOneWordOnly)
{
    kytest::CoffBuilder b;
    b.procType(kEnharDevice);
    b.section(".code", STYP_TEXT, words({0xEF00, 0xF000, 0x0E01}));
    uint32_t var = b.symbol("var", 0, N_UNDEF, 0, C_EXT);
    b.reloc(".code", 0, var, RELOCT_PAGESEL);
    Disasm disasm(b.coff());
    const std::map<int32_t, std::string> code{{0, "PAGESEL   var"}, {2, "WORD2     0x0"}, {4, "MOVLW     0x1"}};
    EXPECT_EQ(disasm.cCode.at(".code"), code);
}

// Relocations are placed by byte offset over the bytes per location, and
// one that lies past the contents is never looked at.
TEST(Disasm, RelocationAddresses)
{
    kytest::CoffBuilder b;
    b.procType(kMidroDevice);
    b.section(".code", STYP_TEXT, words({0x3000, 0x3000}), 0x100);
    uint32_t var = b.symbol("var", 0, N_UNDEF, 0, C_EXT);
    b.reloc(".code", 2, var, RELOCT_LOW, 5);
    b.reloc(".code", 40, var, RELOCT_LOW);
    Disasm disasm(b.coff());
    const std::map<int32_t, std::string> code{{0x100, "MOVLW     0x0"}, {0x101, "MOVLW     var+5"}};
    EXPECT_EQ(disasm.cCode.at(".code"), code);
}

// A section at the top of the address space wraps in the listing instead of
// walking on for ever.
TEST(Disasm, SectionAtTopOfAddressSpace)
{
    kytest::CoffBuilder b;
    b.procType(kMidroDevice);
    b.section(".code", STYP_TEXT, words({0x3001, 0x3002}), 0xFFFFFFFF);
    Disasm disasm(b.coff());
    std::ostringstream out;
    disasm.print(out, b.coff());
    EXPECT_EQ(out.str(), "\nSection '.code'  addr=0xffffff\n"
                         "  0xffffff                 MOVLW     0x1\n"
                         "  0x000000                 MOVLW     0x2\n");
}

TEST(Disasm, DeveloperTrace)
{
    kytest::CoffBuilder b;
    b.procType(kEnharDevice);
    b.section(".code", STYP_TEXT, words({0x0E12}), 0x10);
    Debug("Disasm::Disasm", 1);
    testing::internal::CaptureStdout();
    Disasm disasm(b.coff());
    std::string trace = testing::internal::GetCapturedStdout();
    Debug::cleanup();
    EXPECT_EQ(trace, "Disasm::Disasm() - section '.code', addr=0x000010, inst=0x0e12\n");
}

} // namespace
