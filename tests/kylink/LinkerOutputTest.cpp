// The output object built from placed and patched inputs: numbering,
// symbol bases, contents and images, names, flags; the fill sections; and
// the counts an object file cannot hold.
#include "LinkerFixtures.h"

#include "UtError.h"
#include "reloctype.h"

namespace {

using kytest::CoffBuilder;
using kytest::ramMemory;
using kytest::romMemory;

// Goes through at(), so a section with no contents entry throws and fails the test, whereas a
// section that exists but is empty gives an empty vector.
std::vector<uint8_t> bytesOf(const Coff &coff, const std::string &section)
{
    const Data &d = coff.cRawData.at(section);
    return std::vector<uint8_t>(d.bytes(), d.bytes() + d.size());
}

// --- Fill sections ---------------------------------------------------------------

struct FillCase
{
    const char *what;
    uint16_t romWidth;
    const char *fill;
    // Counted in program locations, not bytes: three locations take six bytes at a width of 12, 14
    // or 16 bits, but three bytes at 8 bits.
    uint32_t locations;
    std::vector<uint8_t> contents;
    bool warns;
};

TEST(LinkerFill, PatternsRepeatOverTheHole)
{
    // The pattern is laid down as 16-bit words, the high word first and each word low byte first.
    // With "0x12345678" over three 14-bit locations, the six bytes are 34 12, 78 56, then 34 12
    // again; the hole ends halfway through the second repetition, hence the warning. A decimal
    // pattern is one word cut to 16 bits: 70196 is 0x11234, which leaves 0x1234. Words are not
    // masked to the ROM width, so 0xABCD stays whole at 12 bits.
    const FillCase cases[] = {
        {"one word, whole repetitions", 14, "0x1234", 3, {0x34, 0x12, 0x34, 0x12, 0x34, 0x12}, false},
        {"two words ending after the first", 14, "0x12345678", 3, {0x34, 0x12, 0x78, 0x56, 0x34, 0x12}, true},
        {"two words, whole repetitions", 14, "0x12345678", 2, {0x34, 0x12, 0x78, 0x56}, false},
        {"decimal", 14, "4660", 3, {0x34, 0x12, 0x34, 0x12, 0x34, 0x12}, false},
        {"decimal keeps 16 bits", 16, "70196", 1, {0x34, 0x12}, false},
        {"byte locations, a byte left", 8, "0x1234", 3, {0x34, 0x12, 0x34}, true},
        {"byte locations, decimal", 8, "4660", 3, {0x34, 0x12, 0x34}, true},
        {"byte left takes the next word", 8, "0x12345678", 3, {0x34, 0x12, 0x78}, true},
        {"a single byte", 8, "0x12345678", 1, {0x34}, true},
        {"upper-case digits and prefix", 12, "0XABCD", 1, {0xCD, 0xAB}, false},
    };
    for (const FillCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Fill sections are numbered per linker, so a new one for each case keeps the name at
        // ".fill_1".
        Linker linker;
        linker.cRomWidthBits = c.romWidth;
        // The warning count is shared by the whole process and may already be above zero, so only
        // the difference is checked.
        const int warnings = Error::warnings();
        // The end address is inclusive: three locations from 0x10 end at 0x12.
        linker.buildOutputHole("page", 0x10, 0x10 + c.locations - 1, c.fill);
        EXPECT_EQ(bytesOf(linker.cOutput, ".fill_1"), c.contents);
        EXPECT_EQ(Error::warnings() - warnings, c.warns ? 1 : 0);
        const scnhdr &header = linker.cOutput.cScnHdr.at(".fill_1");
        EXPECT_EQ(header.s_paddr, 0x10u);
        EXPECT_EQ(header.s_vaddr, 0u);
        EXPECT_EQ(header.s_flags, STYP_TEXT);
    }
}

TEST(LinkerFill, WarningTextAndVerboseOutput)
{
    // Capturing has to start before the hole is built, or the warning would go to the real output.
    testing::internal::CaptureStdout();
    Error::verbose(true);
    Linker linker;
    linker.cRomWidthBits = 8;
    // A hole of one byte-wide location takes only 0x34 of the two-byte pattern, which is what
    // makes the warning appear.
    linker.buildOutputHole("page", 0, 0, "0x1234");
    // Verbose mode is process-wide, so it goes off again before the check and cannot leak into
    // later tests.
    Error::verbose(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning - Fill pattern for memory 'page' doesn't divide evenly into\n"
              "          unused program locations.  Last value was truncated.\n");
}

TEST(LinkerFill, EveryHoleOfEveryFilledPageInOrder)
{
    Linker linker;
    std::string error;
    // Of the two flags after the memory kind, the first is protection and the second says whether
    // the page has a fill pattern.
    ASSERT_TRUE(linker.AddCodePage(Memory("a", 0x0, 0xF, rom, false, true, "0x3FFF"), error));
    ASSERT_TRUE(linker.AddCodePage(Memory("plain", 0x10, 0x1F, rom, false, false, ""), error));
    ASSERT_TRUE(linker.AddCodePage(Memory("b", 0x20, 0x2F, rom, true, true, "0x0000"), error));
    ASSERT_TRUE(linker.AddCodePage(Memory("full", 0x30, 0x31, rom, false, true, "0x1111"), error));
    // At 14 bits each location holds two bytes. The section and hole sizes below depend on this.
    linker.cRomWidthBits = 14;
    for (Memory &m : linker.cCodePage)
        ASSERT_TRUE(m.setRangeWidths(14, error));
    auto page = linker.cCodePage.begin();
    // Four bytes at address 4 take locations 4 and 5, so page "a" is left with two holes, 0x0 to
    // 0x3 and 0x6 to 0xF.
    page->allocateAbsSection("mid", 4, 4, false);
    // The fourth page has just two locations, and these four bytes use both, so its pattern has
    // nowhere to go.
    std::next(page, 3)->allocateAbsSection("all", 0x30, 4, false);
    // Numbers 1 and 2 are taken by hand so that the fill sections must continue at 3 instead of
    // starting over.
    linker.cOutput.cScnNum[1] = "mid";
    linker.cOutput.cScnNum[2] = "all";

    linker.buildOutputHoles();
    // The left remainder of the split hole comes first; a PROTECTED page is
    // filled too; pages without FILL or without free locations get nothing.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {".fill_1", 0x0}, {".fill_2", 0x6}, {".fill_3", 0x20}};
    // Two sections entered by hand and three fill sections; a sixth would mean that "plain" or
    // "full" had been filled.
    ASSERT_EQ(linker.cOutput.cScnNum.size(), 5u);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(linker.cOutput.cScnNum.at(int(i) + 3), expected[i].first);
        EXPECT_EQ(linker.cOutput.cScnHdr.at(expected[i].first).s_paddr, expected[i].second);
    }
    // Four free locations make 8 bytes, and the ten from 0x6 to 0xF make 20.
    EXPECT_EQ(linker.cOutput.cRawData.at(".fill_1").size(), 8u);
    EXPECT_EQ(linker.cOutput.cRawData.at(".fill_2").size(), 20u);
    // A pattern of zero is still a pattern: the section exists and covers all 16 locations with 32
    // zero bytes.
    EXPECT_EQ(bytesOf(linker.cOutput, ".fill_3"), std::vector<uint8_t>(32, 0));
}

// A COFF header holds a name of up to eight characters. ".fill_99" just fits, while ".fill_100"
// has nine and needs the string table.
TEST(LinkerFill, AHundredAndMoreFillSectionsGetTheirNamesIntoTheStringTable)
{
    Linker linker;
    linker.cRomWidthBits = 14;
    // The holes are one location each at even addresses, and each call creates a section of its
    // own, so the hundredth name is reached.
    for (uint32_t i = 0; i < 120; ++i)
        linker.buildOutputHole("page", 2 * i, 2 * i, "0x3FFF");
    ASSERT_EQ(linker.cOutput.cScnNum.size(), 120u);
    const scnhdr &header = linker.cOutput.cScnHdr.at(".fill_100");
    EXPECT_TRUE(Coff::needsString(header));
    EXPECT_EQ(Coff::getName(header, linker.cOutput.cStringTbl), ".fill_100");
    EXPECT_EQ(Coff::getName(linker.cOutput.cScnHdr.at(".fill_99"), linker.cOutput.cStringTbl), ".fill_99");
    // preWrite() comes before verify(), the same order as for an output built by the whole
    // sequence of phases.
    EXPECT_TRUE(linker.cOutput.preWrite());
    EXPECT_TRUE(linker.cOutput.verify());
}

// --- The output object -------------------------------------------------------------

// The phases from placement to the output's headers, as the driver runs them.
bool buildOutput(Linker &linker, std::string &error)
{
    // The chain stops at the first phase that fails, so the error text is that phase's own and
    // nothing later works on half-built state.
    if (!kytest::placeAndLoad(linker, error) || !linker.relocateSymbols(error) || !linker.relocateLineInfo(error) ||
        !linker.resolveExternals(error) || !linker.patchSections(error))
        return false;
    // Section numbers come first because the output's symbol entries carry them, and the headers
    // come after the contents they describe.
    return linker.buildOutputScnNum(error) && linker.buildOutputSymbolTbl(error) &&
           linker.buildOutputRawData(error) && linker.buildOutputLineInfo(error) && linker.addInitScnNames(error) &&
           linker.buildOutputScnHdrs(error) && linker.buildOutputHdrs(error);
}

class LinkerOutputTest : public testing::Test
{
protected:
    // Two MIDRO inputs: the first has 10 symbol-table entries, the second 7.
    // Both contribute to ".code"; the second's function has aux indexes.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(cLinker.AddCodePage(romMemory("page", 0, 0x7F), error));
        ASSERT_TRUE(cLinker.AddDataBank(ramMemory("gpr", 0x20, 0x6F), error));

        CoffBuilder a;
        a.procType(kytest::MIDRO_A);
        a.section(".code", STYP_TEXT, {0x01, 0x00, 0x02, 0x00});
        // Image names add "_i" to the section name. Seven characters become nine and six become
        // eight, one on each side of the eight-character limit for a name in the header.
        a.section("abcdefg", STYP_DATA, {0xA1, 0xA2, 0xA3});
        a.section("abcdef", STYP_DATA, {0xB1});
        a.fileSymbol("a.asm");                                        // 0, 1
        // Shifting DT_FCN left by four puts it in the derived-type bits of the symbol type, which
        // marks the symbol as a function.
        const uint32_t f = a.symbol("_f", 0, 1, DT_FCN << 4, C_EXT);  // 2
        a.aux(aux_fcn{});                                             // 3
        // These fillers bring the table to ten entries, so the second input's indexes have to move
        // by a base that is not zero.
        for (int i = 0; i < 6; ++i)
            a.symbol("s" + std::to_string(i), 0, 2, 0, C_STAT);       // 4 to 9
        a.line(".code", f, 1, 0);

        CoffBuilder b;
        b.procType(kytest::MIDRO_A);
        // Declared before ".code", so here "zeros" is section 1 and ".code" section 2. In the
        // output they become 6 and 1, which shows up any number copied without translation.
        b.bssSection("zeros", 2);
        b.section(".code", STYP_TEXT, {0x03, 0x00});
        b.fileSymbol("b.asm");                                        // 0, 1
        const uint32_t g = b.symbol("_g", 0, 2, DT_FCN << 4, C_EXT);  // 2
        aux_fcn fcn;
        // Both indexes count within this input's own table. With a base of 10 they have to come
        // out as 10 and 15.
        fcn.x_tagndx = 0;
        fcn.x_endndx = 5;
        b.aux(fcn);                                                   // 3
        // Section number -1 marks an absolute symbol, so neither its number nor its value of 7 may
        // change.
        b.symbol("_abs", 7, -1, 0, C_EXT);                            // 4
        b.symbol("_z", 1, 1, 0, C_EXT);                               // 5
        b.symbol(".eof", 0, -2, 0, 107);                              // 6
        // Passes the function's index twice, as source symbol and as function, so both fields are
        // seen to move.
        b.line(".code", g, 5, 0, g);
        // Must precede the next statement, which alters the contents held by the linker's own
        // second input.
        kytest::setInputs(cLinker, {a, b});
        // The reader gives an uninitialised section zeros; these are not.
        cLinker.cCoff[1]->cRawData["zeros"] = Data(2, "\x55\x66");
    }

    bool build(std::string &error) { return buildOutput(cLinker, error); }

    Linker cLinker;
};

TEST_F(LinkerOutputTest, NumbersSymbolsContentsAndNames)
{
    std::string error;
    ASSERT_TRUE(build(error)) << error;
    const Coff &out = cLinker.cOutput;

    // Each image directly follows its data section, ".code" appears once although both inputs have
    // it, and ".cinit" comes after the sections of the inputs.
    EXPECT_EQ(out.cScnNum, (std::map<int, std::string>{{1, ".code"},
                                                       {2, "abcdefg"},
                                                       {3, "abcdefg_i"},
                                                       {4, "abcdef"},
                                                       {5, "abcdef_i"},
                                                       {6, "zeros"},
                                                       {7, ".cinit"}}));

    // The second input's entries start at 10; its section numbers are the
    // output's; the first aux entry's indexes move, absolute symbols stay.
    ASSERT_EQ(out.cSymbolTbl.size(), 17u);
    EXPECT_EQ(cLinker.cSymIndexBase, (std::vector<uint32_t>{0, 10}));
    // Entry 12 is "_g", index 2 plus the base of 10. Its section number 2 in the input becomes 1.
    EXPECT_EQ(out.cSymbolTbl[12].n_scnum, 1);
    EXPECT_EQ(out.cAuxKind[13], AUX_FCN);
    const aux_fcn fcn = asAux<aux_fcn>(out.cSymbolTbl[13]);
    EXPECT_EQ(fcn.x_tagndx, 10u);
    EXPECT_EQ(fcn.x_endndx, 15u);
    EXPECT_EQ(out.cSymbolTbl[14].n_scnum, -1);
    EXPECT_EQ(out.cSymbolTbl[14].n_value, 7u);
    // Entry 15 is "_z", which moves from section 1 of its input to section 6, "zeros".
    EXPECT_EQ(out.cSymbolTbl[15].n_scnum, 6);
    EXPECT_EQ(out.cSymbolTbl[4].n_scnum, 2);

    // One ".code" holding both contributions at their load points.
    const uint32_t codeAt = uint32_t(cLinker.cScn.at(".code").allocatedStart());
    EXPECT_EQ(out.cScnHdr.at(".code").s_paddr, codeAt);
    EXPECT_EQ(bytesOf(out, ".code"), (std::vector<uint8_t>{0x01, 0x00, 0x02, 0x00, 0x03, 0x00}));
    // The input held 0x55 and 0x66, so these zeros come from the link and not from a copy.
    EXPECT_EQ(bytesOf(out, "zeros"), (std::vector<uint8_t>{0, 0}));
    // 14-bit words: each image byte is a RETLW.
    EXPECT_EQ(bytesOf(out, "abcdefg_i"), (std::vector<uint8_t>{0xA1, 0x34, 0xA2, 0x34, 0xA3, 0x34}));
    EXPECT_EQ(bytesOf(out, "abcdefg"), (std::vector<uint8_t>{0xA1, 0xA2, 0xA3}));
    // Two initialised data sections give a table of 14 program words, or 28 bytes.
    EXPECT_EQ(bytesOf(out, ".cinit").size(), 2 * (2 + 2 * 6u));

    // A nine-character image name lives in the string table, an
    // eight-character one in its header.
    EXPECT_TRUE(Coff::needsString(out.cScnHdr.at("abcdefg_i")));
    EXPECT_EQ(Coff::getName(out.cScnHdr.at("abcdefg_i"), out.cStringTbl), "abcdefg_i");
    EXPECT_FALSE(Coff::needsString(out.cScnHdr.at("abcdef_i")));
    EXPECT_EQ(out.cScnHdr.at("abcdefg_i").s_flags, STYP_ROMDATA);
    EXPECT_EQ(out.cScnHdr.at("zeros").s_flags, STYP_BSS);
    // No stack was asked for in this link, so no section for it may appear.
    EXPECT_EQ(out.cScnHdr.count(".stack"), 0u);

    // Line numbers: the second input's indexes move by its base.
    const Coff::LineList &lines = out.cLineInfo.at(".code");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].l_srcndx, 12u);
    EXPECT_EQ(lines[1].l_fcnndx, 12u);
    // The line was at address 0 of its own contribution. The first input's four bytes fill two
    // locations before it, hence the offset of 2.
    EXPECT_EQ(lines[1].l_paddr, codeAt + 2);

    EXPECT_EQ(out.cFileHdr.f_flags, 0x0002);
    EXPECT_EQ(out.cOptHdr.proc_type, kytest::MIDRO_A);
    // A name is set before the checks, though neither of the two calls below is followed by a
    // write.
    cLinker.cOutput.cName = "unused";
    EXPECT_TRUE(cLinker.cOutput.preWrite());
    EXPECT_TRUE(cLinker.cOutput.verify());
}

TEST_F(LinkerOutputTest, StripDropsSymbolsAndLinesOnly)
{
    std::string error;
    // Both options have to be in place before build(), since they change what the output contains.
    ASSERT_TRUE(cLinker.AddStrip(true, error));
    ASSERT_TRUE(cLinker.AddStackDesc(StackDesc(4, ""), error));
    ASSERT_TRUE(build(error)) << error;
    const Coff &out = cLinker.cOutput;
    EXPECT_TRUE(out.cSymbolTbl.empty());
    EXPECT_TRUE(out.cLineInfo.empty());
    // With no symbols merged there are no index bases either, so the list is empty and not a row
    // of zeros.
    EXPECT_TRUE(cLinker.cSymIndexBase.empty());
    // Compared with 0x0002 for the link that keeps its symbols, the bits 0x0084 are set as well.
    EXPECT_EQ(out.cFileHdr.f_flags, 0x0086);
    // rbegin() gives the highest number, so the stack comes after all other sections.
    EXPECT_EQ(out.cScnNum.rbegin()->second, ".stack");
    EXPECT_EQ(out.cScnHdr.at(".stack").s_flags, STYP_BSS);
    EXPECT_EQ(out.cRawData.at(".stack").size(), 4u);
    EXPECT_EQ(bytesOf(out, ".code"), (std::vector<uint8_t>{0x01, 0x00, 0x02, 0x00, 0x03, 0x00}));
    // Set after the build, with only the headers made again: the one change is the added bit
    // 0x4000.
    cLinker.cExtended = true;
    ASSERT_TRUE(cLinker.buildOutputHdrs(error));
    EXPECT_EQ(cLinker.cOutput.cFileHdr.f_flags, 0x4086);
}

TEST(LinkerOutputContents, ContributionsTakeWholeLocationsAndTheRestIsZero)
{
    // 14-bit program words: two bytes a location, so a 3-byte contribution
    // takes two locations and the next one starts at byte 4.
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddCodePage(romMemory("page", 0, 0x7F), error));
    CoffBuilder a;
    a.procType(kytest::MIDRO_A);
    a.section("joined", STYP_TEXT, {0x11, 0x22, 0x33});
    // Has no second contribution, so it shows that padding also applies at the end of a section
    // and not just between two parts.
    a.section("lone", STYP_TEXT, {0x44, 0x55, 0x66});
    a.section("exact", STYP_TEXT, {0x77, 0x88});
    // Empty in both inputs: a size of zero rounds to no locations, and the link still succeeds.
    a.section("empty", STYP_TEXT, {});
    CoffBuilder b;
    b.procType(kytest::MIDRO_A);
    b.section("joined", STYP_TEXT, {0x99, 0xAA});
    b.section("empty", STYP_TEXT, {});
    kytest::setInputs(linker, {a, b});
    ASSERT_TRUE(buildOutput(linker, error)) << error;
    const Coff &out = linker.cOutput;
    // The first three bytes round up to four, so 0x99 lands at byte 4 with one zero before it.
    EXPECT_EQ(bytesOf(out, "joined"), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x00, 0x99, 0xAA}));
    EXPECT_EQ(bytesOf(out, "lone"), (std::vector<uint8_t>{0x44, 0x55, 0x66, 0x00}));
    EXPECT_EQ(bytesOf(out, "exact"), (std::vector<uint8_t>{0x77, 0x88}));
    EXPECT_TRUE(bytesOf(out, "empty").empty());
    // The inputs keep their own contents.
    EXPECT_EQ(bytesOf(*linker.cCoff[0], "lone"), (std::vector<uint8_t>{0x44, 0x55, 0x66}));
}

TEST(LinkerOutputCounts, CountsBeyondSixteenBitsAreRefused)
{
    Linker linker;
    linker.cOutputFile = "app.out";
    std::string error;
    // An output with nothing in it passes, so the refusals below come from the counts alone.
    EXPECT_TRUE(linker.verifyOutputCounts(error));
    // 0x10000 is 65536, one more than a 16-bit count can express.
    linker.cOutput.cLineInfo[".code"].resize(0x10000);
    EXPECT_FALSE(linker.verifyOutputCounts(error));
    EXPECT_EQ(error, "section '.code' of output file 'app.out' would have 65536 line numbers, more than an object "
                     "file can hold (65535).");
    // Without this the line-number refusal could hide the one for sections.
    linker.cOutput.cLineInfo.clear();
    // Section numbers start at 1, so the inclusive bound gives exactly 65536 entries.
    for (int i = 1; i <= 0x10000; ++i)
        linker.cOutput.cScnNum[i] = "s" + std::to_string(i);
    EXPECT_FALSE(linker.verifyOutputCounts(error));
    EXPECT_EQ(error, "output file 'app.out' would have 65536 sections, more than an object file can hold (65535).");
}

} // namespace

namespace {

TEST(LinkerSymbolTables, AuxCountsMustMatchTheEntriesTheReaderFound)
{
    Linker linker;
    kytest::CoffBuilder good;
    good.fileSymbol("a.asm");
    good.symbol("_f", 0, 1, 0, C_EXT);
    // A symbol whose aux count covers an entry the reader took as a symbol.
    kytest::CoffBuilder bad;
    // The entry claims one aux entry, but the one after it is recorded as AUX_NONE, an ordinary
    // symbol. Trusting the count would skip that symbol.
    syment counted;
    counted.n_numaux = 1;
    kytest::rawEntry(bad.coff(), counted, AUX_NONE);
    kytest::rawEntry(bad.coff(), syment(), AUX_NONE);
    // The inputs are named by position, so the faulty second one is 'o1.o' in the message.
    kytest::setInputs(linker, {good, bad});
    std::string error;
    EXPECT_FALSE(linker.verifySymbolTables(error));
    EXPECT_EQ(error, "file 'o1.o' has a symbol table whose aux entries do not match their symbols.");
    // With the second input gone the same check passes, so the good file, whose file symbol does
    // have an aux entry, was not the cause.
    linker.cCoff.pop_back();
    EXPECT_TRUE(linker.verifySymbolTables(error));
}

} // namespace
