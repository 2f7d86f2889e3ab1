/*
 * Tests the writing of COFF object files by driving the assembler's object functions by hand,
 * without assembling source. A test puts the shared state into object mode, opens the spools, runs
 * one or both passes over sections, symbols and relocations, and then either inspects the spooled
 * state or has readBack finish, write and reread the file. Locations are held in bytes while
 * section addresses are in the processor's own unit, so on the word core a section at 0x10 begins
 * at location 0x20.
 */
#include "AsmFixture.h"

#include "ByteCodec.h"

#include "Coff.h"
#include "CodFile.h"
#include "ObjFile.h"

#include <memory>

namespace {

class ObjFileTest : public AsmFixture
{
protected:
    // Object mode on a 14-bit core, counted in words.
    AsmState &objectMode()
    {
        AsmState &s = st();
        s.opt.cObjectSwitch = true;
        s.proc.cCoreType = 2;
        s.proc.cAddrUnit = AddrUnit::Word;
        s.proc.cLastProgramAddress = 0x3FF;
        return s;
    }

    // Object mode with the object file's spools open, for "prog.O".
    void objectSpools()
    {
        objectMode();
        openObjectSpools(st(), cDir.file("prog.O"));
    }

    // Starts a pass with the location and section bookkeeping rewound, so that the second pass can
    // declare the same sections again in the same order.
    void pass(bool first)
    {
        st().cPass1 = first;
        st().image.cLocation = 0;
        resetSectionBookkeeping(st());
    }

    // Finishes the object file, writes it and parses it again, so callers check what is really on
    // disk. A failed read is recorded but returns null, which is why callers assert on the result
    // before using it.
    std::unique_ptr<Coff> readBack()
    {
        std::vector<uint8_t> image = finishObjectFile(st());
        EXPECT_TRUE(writeObjectFile(st(), image));
        std::unique_ptr<Coff> coff = Coff::read(st().obj.cObjectName);
        EXPECT_NE(coff, nullptr);
        if (coff) {
            EXPECT_TRUE(coff->verify());
        }
        return coff;
    }

    // Auxiliary records sit in the symbol table as ordinary 18-byte entries and were read as
    // syment. Encoding one again restores its bytes, which are then decoded as the wanted
    // auxiliary type.
    template <class Aux> static Aux auxOf(const syment &entry)
    {
        unsigned char bytes[18];
        encode(entry, bytes);
        Aux aux;
        decode(bytes, aux);
        return aux;
    }

    // A code section with a label and a GOTO to an external, and a data
    // section, in both passes.
    void smallProgram()
    {
        openFiles();
        objectSpools();
        setObjectProcessor(st(), 0x6628, 14, 8, false);
        for (bool first : {true, false}) {
            pass(first);
            switchSection(st(), "main_code", 0x10, 0x20, 0);
            st().image.cLocation = 0x20;
            // Symbols are added in the first pass only; the indices kept from it serve the
            // relocation of the second pass.
            if (first) {
                cStart = addObjectSymbol(st(), "start", kSymAddress, 0x10);
                cExtern = addObjectSymbol(st(), "far_away_routine", kSymExtern, 0);
                makeSymbolGlobal(st(), cStart);
            }
            st().src.cCurrentLine = 3;
            // The relocation takes its type from the state and its address from the current
            // location, so both must be right before the word is stored and the location moves on.
            st().obj.cRelocType = 2; // GOTO
            addRelocation(st(), cExtern, 4);
            storeImageWord(st(), 0x2800);
            st().src.cCurrentLine = 4;
            storeImageWord(st(), 0x0000);
            // Two words were stored from 0x20 on, so the section is measured as 4 bytes.
            updateSectionSize(st());
            switchSection(st(), "vars", 0x20, 0x80, 0);
            st().image.cLocation = 0x40 + 2 * 3; // three registers reserved
            if (first)
                addObjectSymbol(st(), "count", kSymAddress, 0x20);
        }
    }

    // Symbol table indices, in which auxiliary records count as entries too.
    uint32_t cStart = 0;
    uint32_t cExtern = 0;
};

TEST_F(ObjFileTest, ASmallProgramReadsBack)
{
    smallProgram();
    std::unique_ptr<Coff> coff = readBack();
    ASSERT_NE(coff, nullptr);
    EXPECT_EQ(st().diag.cErrors, 0);
    EXPECT_EQ(coff->cFileHdr.f_magic, 0x1234);
    EXPECT_EQ(coff->cFileHdr.f_nscns, 2);
    EXPECT_EQ(coff->cFileHdr.f_opthdr, 16);
    EXPECT_EQ(coff->cOptHdr.proc_type, 0x6628u);
    EXPECT_EQ(coff->cOptHdr.rom_width_bits, 14u);

    ASSERT_EQ(coff->cScnNum.size(), 2u);
    EXPECT_EQ(coff->cScnNum[1], "main_code"); // 9 characters: in the string table
    EXPECT_EQ(coff->cScnNum[2], "vars");
    const scnhdr &code = coff->cScnHdr["main_code"];
    EXPECT_EQ(code.s_paddr, 0x10u);
    EXPECT_EQ(code.s_size, 4u);
    EXPECT_EQ(code.s_nreloc, 1);
    EXPECT_EQ(code.s_nlnno, 2);
    EXPECT_EQ(coff->cRawData["main_code"].size(), 4u);
    // Words are stored low byte first, so the high byte of 0x2800 comes second.
    EXPECT_EQ(coff->cRawData["main_code"].bytes()[1], 0x28);
    const scnhdr &vars = coff->cScnHdr["vars"];
    EXPECT_EQ(vars.s_size, 3u);
    EXPECT_EQ(vars.s_scnptr, 0u); // uninitialised data has no contents
    EXPECT_EQ(vars.s_relptr, 0u);
    EXPECT_EQ(vars.s_lnnoptr, 0u);

    const Coff::RelocList &relocs = coff->cRelocInfo["main_code"];
    ASSERT_EQ(relocs.size(), 1u);
    // Relocation addresses count from the start of the section, whereas the line entries below
    // hold the full word address: 0x10 + 1 = 0x11 for the second word.
    EXPECT_EQ(relocs[0].r_vaddr, 0u);
    EXPECT_EQ(relocs[0].r_symndx, cExtern);
    EXPECT_EQ(relocs[0].r_offset, 4);
    EXPECT_EQ(relocs[0].r_type, 2);
    const Coff::LineList &lines = coff->cLineInfo["main_code"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].l_srcndx, 0u);
    EXPECT_EQ(lines[0].l_lnno, 3);
    EXPECT_EQ(lines[1].l_paddr, 0x11u);

    // .file, aux, main_code, aux, start, far_away_routine, vars, aux, count, .eof
    const Coff::SymbolTbl &symbols = coff->cSymbolTbl;
    ASSERT_EQ(symbols.size(), 10u);
    EXPECT_EQ(Coff::getName(symbols[0], coff->cStringTbl), ".file");
    EXPECT_EQ(symbols[0].n_sclass, 103);
    EXPECT_EQ(Coff::getName(auxOf<aux_file>(symbols[1]), coff->cStringTbl), st().opt.cMainSourceName);
    EXPECT_EQ(symbols[2].n_sclass, 109);
    EXPECT_EQ(auxOf<aux_scn>(symbols[3]).x_scnlen, 4u);
    EXPECT_EQ(auxOf<aux_scn>(symbols[3]).x_nreloc, 1);
    EXPECT_EQ(auxOf<aux_scn>(symbols[3]).x_nlinno, 2);
    EXPECT_EQ(symbols[4].n_sclass, 2); // made global
    EXPECT_EQ(symbols[4].n_scnum, 1);
    EXPECT_EQ(Coff::getName(symbols[5], coff->cStringTbl), "far_away_routine");
    // Section numbers count from 1; an external symbol belongs to none and has 0.
    EXPECT_EQ(symbols[5].n_scnum, 0);
    EXPECT_EQ(symbols[5].n_sclass, 2);
    EXPECT_EQ(symbols[8].n_sclass, 3); // a label in a data section
    EXPECT_EQ(symbols[8].n_scnum, 2);
    EXPECT_EQ(Coff::getName(symbols[9], coff->cStringTbl), ".eof");
    EXPECT_EQ(symbols[9].n_sclass, 107);

    // The dump tool takes the file as it is.
    kytest::RunResult dump = kytest::runProgram(kytest::binPath("kycoff"), {st().obj.cObjectName});
    EXPECT_EQ(dump.status, 0) << dump.out << dump.err;
}

TEST_F(ObjFileTest, LabelsNeedASection)
{
    openFiles();
    objectMode().cPass1 = false;
    // Zero is also a valid index, so the error count is what tells a refused label from a first
    // entry. The external needs no section, and its index 0 shows that the label left no entry
    // behind.
    EXPECT_EQ(addObjectSymbol(st(), "lbl", kSymAddress, 0), 0u);
    EXPECT_EQ(st().diag.cErrors, 1);
    EXPECT_EQ(addObjectSymbol(st(), "ext", kSymExtern, 0), 0u); // the first entry
    EXPECT_EQ(st().diag.cErrors, 1);
    EXPECT_NE(errText().find("Error[150]"), std::string::npos);
}

TEST_F(ObjFileTest, SectionsMustBeContiguousAndOverlaysAgree)
{
    openFiles();
    objectSpools();
    for (bool first : {true, false}) {
        pass(first);
        switchSection(st(), "A", 0, 0x20, 0);
        switchSection(st(), "B", 0x100, 0x20, 0);
        // Returning to A after B is refused, since A is not an overlay. The current section is a
        // zero-based index, so 1 is B.
        switchSection(st(), "A", 0, 0x20, 0);
        EXPECT_EQ(st().obj.cCurrentSection, 1); // stays in B
        switchSection(st(), "ovr", 0x30, 0x4080, 0);
        st().image.cLocation = 0x60 + 2 * 8;
        updateSectionSize(st());
        // An overlay may be entered again with the same address and flags. Its size is measured
        // anew, here 4 after 8, and the larger is kept.
        switchSection(st(), "ovr", 0x30, 0x4080, 0);
        st().image.cLocation = 0x60 + 2 * 4;
        updateSectionSize(st());
        EXPECT_EQ(st().obj.cSections[2].cSize, 8u); // the larger of the two
        // A different start address gives error 155. Different flags, on the next line, make it
        // count as a plain repeated section, which gives error 154.
        switchSection(st(), "ovr", 0x40, 0x4080, 0);
        switchSection(st(), "ovr", 0x30, 0x4040, 0);
    }
    EXPECT_EQ(st().obj.cSections.size(), 3u);
    std::string path = st().opt.cMainSourceName;
    // Each message is expected once although the calls run in both passes.
    EXPECT_EQ(errText(), "Error[154]   " + path + " 0 : Each object file section must be contiguous (section A)\r\n"
                         "Error[155]   " + path
                             + " 0 : All overlayed sections of the same name must have the same starting address\r\n"
                               "Error[154]   " + path
                             + " 0 : Each object file section must be contiguous (section ovr)\r\n");
}

TEST_F(ObjFileTest, RelocationShapes)
{
    openFiles();
    objectSpools();
    pass(false);
    switchSection(st(), "c", 0x10, 0x20, 0);
    // Packed data bytes: the linker sees the bytes of the word exchanged.
    st().obj.cRelocType = 4;
    st().image.cBytePacking = true;
    // The even byte 0x24 is recorded at offset 5 and the odd byte 0x25 at offset 4, counted from
    // the section's start at 0x20.
    st().image.cPackedByte = 0x24;
    EXPECT_TRUE(addRelocation(st(), 0, 0));
    st().image.cPackedByte = 0x25;
    EXPECT_TRUE(addRelocation(st(), 0, 0));
    st().image.cBytePacking = false;
    // The offset field is a signed 16-bit number, so 40000 is refused with error 151 and no entry
    // is added.
    EXPECT_FALSE(addRelocation(st(), 0, 40000));
    // Core 7: CALL, GOTO and the LFSR types get their second word's entry.
    st().proc.cCoreType = 7;
    st().proc.cAddrUnit = AddrUnit::Byte;
    // With byte addressing the section's start 0x10 is itself a location, so the offset is 0x18 -
    // 0x10 = 8, and 0x0A for a second word.
    st().image.cLocation = 0x18;
    for (uint16_t type : {1, 2, 17, 31, 19}) {
        st().obj.cRelocType = type;
        EXPECT_TRUE(addRelocation(st(), 0, -2));
    }
    std::vector<uint8_t> &r = st().obj.cObjRelocs;
    // Entries are 12 bytes long. Two come from the packed bytes; the first four types below give
    // two each and type 19 gives one, which makes nine more.
    ASSERT_EQ(r.size(), 12u * (2 + 9));
    auto entry = [&](size_t i, size_t field) { return getLe32(&r[i * 12 + field]); };
    EXPECT_EQ(entry(0, 0), 0x24u + 1 - 0x20);
    EXPECT_EQ(entry(1, 0), 0x25u - 1 - 0x20);
    uint16_t types[] = {1, 14, 2, 14, 17, 18, 31, 32, 19};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(getLe16(&r[(i + 2) * 12 + 10]), types[i]) << i;
        EXPECT_EQ(getLe16(&r[(i + 2) * 12 + 8]), 0xFFFEu) << i;
        // Odd positions hold the entries for second words, two bytes further on. Type 19 stands
        // last and alone at position 8.
        EXPECT_EQ(entry(i + 2, 0), i % 2 == 1 && i < 8 ? 0x0Au : 0x08u) << i;
    }
    std::string err = errText();
    EXPECT_NE(err.find("Error[151]"), std::string::npos);
}

TEST_F(ObjFileTest, CountsStopAt16Bits)
{
    openFiles();
    objectSpools();
    pass(false);
    switchSection(st(), "full", 0, 0x20, 0);
    st().obj.cRelocType = 8;
    // The count is full at 0xFFFF, so the last call of this loop and the one after it both exceed
    // it, yet only one error is reported.
    for (uint32_t i = 0; i < 0x10000; ++i)
        addRelocation(st(), 0, 0);
    addRelocation(st(), 0, 0);
    EXPECT_EQ(st().obj.cSections[0].cRelocCount, 0xFFFFu);
    EXPECT_EQ(st().diag.cErrors, 1);
    EXPECT_NE(errText().find("Out of memory (section \"full\")"), std::string::npos);
}

TEST_F(ObjFileTest, ExtendedGenericRowAndFlags)
{
    objectSpools();
    st().proc.cExtendedOn = true;
    st().proc.cGenericRow = true;
    setObjectProcessor(st(), 0x1234, 8, 8, true);
    std::unique_ptr<Coff> coff = readBack();
    ASSERT_NE(coff, nullptr);
    // With both switches on, the header holds this number in place of the 0x1234 passed in. A file
    // without sections still has to read back and verify.
    EXPECT_EQ(coff->cOptHdr.proc_type, 0x4620u);
    EXPECT_EQ(coff->cFileHdr.f_flags, 0xC000);
    EXPECT_EQ(coff->cFileHdr.f_nscns, 0);
}

TEST_F(ObjFileTest, DebugEntries)
{
    objectSpools();
    addSourceFile(st(), 1, "inc/defs.inc");
    st().src.cCurrentFile = 1;
    st().src.cCurrentLine = 12;
    addFileSymbol(st(), "inc/defs.inc");
    // The main file's symbol and its auxiliary record already take entries 0 and 1.
    EXPECT_EQ(st().src.cSourceFiles[1].cFileSymbol, 2u);
    addEofSymbol(st());
    st().src.cCurrentFile = 0;
    st().src.cCurrentLine = 20;
    addListSymbol(st());
    addNolistSymbol(st());
    std::unique_ptr<Coff> coff = readBack();
    ASSERT_NE(coff, nullptr);
    const Coff::SymbolTbl &symbols = coff->cSymbolTbl;
    ASSERT_EQ(symbols.size(), 8u);
    // The include line is the current line at the moment the file symbol was added.
    EXPECT_EQ(auxOf<aux_file>(symbols[3]).x_incline, 12u);
    EXPECT_EQ(Coff::getName(auxOf<aux_file>(symbols[3]), coff->cStringTbl), "inc/defs.inc");
    EXPECT_EQ(symbols[4].n_sclass, 107);
    EXPECT_EQ(symbols[5].n_value, 20u);
    EXPECT_EQ(symbols[5].n_sclass, 108);
    EXPECT_EQ(Coff::getName(symbols[6], coff->cStringTbl), ".nolist");
    EXPECT_EQ(symbols[6].n_scnum, -2);
}

// Accepted values have three letters, an optional sign, one or two digits and perhaps three more
// letters. In these rows the hour number goes up by one, as in EST5 to 6 and CET-1 to 0, except
// that an EDT ending takes one off, 5 to 4. Other shapes, such as ES5, EST123 or CET-1CEST, give
// the same five hours as a missing variable.
TEST(ObjTimeTest, ZoneOffsets)
{
    struct Case
    {
        const char *tz; // null: no variable
        int32_t hours;
    } cases[] = {
        {"EST5EDT", 4}, {"EST5", 6},  {nullptr, 5}, {"est5edt", 4}, {"CET-1", 0}, {"CET-1CES", 0}, {"CET-1CEST", 5},
        {"XYZ12", 13},  {"UTC0", 1},  {"UTC0ABC", 1}, {"EST123", 5}, {"ES5", 5},   {"EST5ED", 5},
        {"EST+5EDT", 4}, {"EST", 5},   {"EST5EDT1", 5}, {"", 5},
    };
    for (const Case &c : cases) {
        std::optional<std::string> tz;
        if (c.tz)
            tz = std::string(c.tz);
        EXPECT_EQ(timeZoneOffset(tz), c.hours * 3600) << (c.tz ? c.tz : "(none)");
    }
}

TEST_F(ObjFileTest, TimeStampFollowsTheRunsTz)
{
    // The variable must be in place before the spools are opened, as the time is checked right
    // after that. EST5EDT adds four hours to the fixture's clock.
    cEnv.cVariables = {{"TZ", "EST5EDT"}};
    objectSpools();
    EXPECT_EQ(st().obj.cObjectTime, kNow + 4 * 3600);
}

} // namespace
