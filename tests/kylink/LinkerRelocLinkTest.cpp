// Relocation and patching after a real placement: the words written follow
// the addresses placement chose, and the failures of these phases reach the
// driver's caller with the file and section named.
#include "LinkerFixtures.h"

#include "reloctype.h"

#include <filesystem>

namespace {

using kytest::CoffBuilder;
using kytest::ramMemory;
using kytest::romMemory;

// `offset` counts bytes, not device locations, and the low byte comes first: bytes 0x80, 0x00 read
// as 0x0080. A section missing from cRawData makes at() throw, which fails the test.
uint16_t wordAt(const Coff &coff, const std::string &scn, uint32_t offset)
{
    const Data &d = coff.cRawData.at(scn);
    return uint16_t(d.bytes()[offset] | d.bytes()[offset + 1] << 8);
}

TEST(LinkerRelocLink, PlacedInputsArePatchedWithTheirFinalAddresses)
{
    // A 14-bit device with two banks: a bank selection is one word.
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddCodePage(romMemory("page", 0, 0x1FF), error));
    // The two banks differ in address bit 7: 0x20-0x6F has it clear, 0xA0-0xEF has it set. The
    // expected bank selection below relies on this, whichever bank placement picks.
    ASSERT_TRUE(linker.AddDataBank(ramMemory("gpr0", 0x20, 0x6F), error));
    ASSERT_TRUE(linker.AddDataBank(ramMemory("gpr1", 0xA0, 0xEF), error));

    CoffBuilder a;
    a.procType(kytest::MIDRO_A);
    // CALL, a bank selection slot, MOVWF, MOVLW.
    a.section(".code", STYP_TEXT, {0x00, 0x20, 0x00, 0x00, 0x80, 0x00, 0x00, 0x30});
    // These three have section number 0, so their values come from resolveExternals: two by name
    // from b, while "..udata" loses one leading dot and takes the start of section .udata.
    const uint32_t helper = a.symbol("_helper", 0, 0, 0, C_EXT);
    const uint32_t var = a.symbol("_var", 0, 0, 0, C_EXT);
    const uint32_t udata = a.symbol("..udata", 0, 0, 0, C_EXT);
    a.reloc(".code", 0, helper, RELOCT_CALL);
    a.reloc(".code", 2, var, RELOCT_BANKSEL);
    a.reloc(".code", 4, var, RELOCT_F);
    a.reloc(".code", 6, udata, RELOCT_LOW, 1);
    CoffBuilder b;
    b.procType(kytest::MIDRO_A);
    kytest::sized(b, ".code", STYP_TEXT, 2);
    b.bssSection(".udata", 4);
    kytest::sized(b, "library_code", STYP_TEXT, 6);
    // Section numbers count from 1 in the order the sections were added, so 2 is .udata and 3 is
    // library_code; the values 2 and 1 are offsets into them.
    b.symbol("_var", 2, 2, 0, C_EXT);
    b.symbol("_helper", 1, 3, 0, C_EXT);
    kytest::setInputs(linker, {a, b});

    ASSERT_TRUE(kytest::placeAndLoad(linker, error)) << error;
    ASSERT_TRUE(linker.relocateSymbols(error) && linker.relocateLineInfo(error) && linker.resolveExternals(error))
        << error;
    ASSERT_TRUE(linker.verifyRelocations(error) && linker.patchSections(error)) << error;

    const std::string key = linker.inputKey(1);
    // Expected addresses are worked out from the placement records, so the test holds wherever the
    // sections land. `key` selects b's share of the section, and the symbol's offset within it is
    // added.
    const uint64_t helperAt = linker.cScn.at("library_code").loadedStart(key) + 1;
    const uint64_t varAt = linker.cScn.at(".udata").loadedStart(key) + 2;
    const uint64_t udataAt = linker.cScn.at(".udata").allocatedStart();
    const Coff &patched = *linker.cCoff[0];
    EXPECT_EQ(wordAt(patched, ".code", 0), 0x2000 | (helperAt & 0x7FF));
    EXPECT_EQ(wordAt(patched, ".code", 2), (varAt & 0x80) ? 0x1683 : 0x1283);  // BSF or BCF 3,5
    // Only the low seven address bits fit this instruction; bit 7 went into the bank selection
    // word before it.
    EXPECT_EQ(wordAt(patched, ".code", 4), 0x0080 | (varAt & 0x7F));
    EXPECT_EQ(wordAt(patched, ".code", 6), 0x3000 | ((udataAt + 1) & 0xFF));
    EXPECT_EQ(linker.cCoff[0]->cSymbolTbl[helper].n_value, helperAt);
}

class LinkerRelocRun : public kytest::LinkerFolderTest
{
};

TEST_F(LinkerRelocRun, FailuresOfTheRelocationPhasesEndTheLinkWithThePartialMap)
{
    // The first case resolves its symbol and fails only when the word is patched; the second fails
    // earlier, because no section is called nosuch.
    const struct
    {
        const char *what;
        uint16_t type;
        const char *reference;
        const char *error;
    } cases[] = {
        {"a type the family refuses", RELOCT_BRA, "_f", "file './a.o', section '.code', unsupported relocation type."},
        {"a section that does not exist", RELOCT_LOW, ".nosuch",
         "could not resolve section reference 'nosuch' in file './a.o'."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A map left by the previous case would let the exists() check below pass without this run
        // having written one.
        std::filesystem::remove("link.map");
        CoffBuilder a;
        a.procType(kytest::MIDRO_A);
        a.section(".code", STYP_TEXT, {0x00, 0x00});
        const uint32_t f = a.symbol("_f", 0, 1, 0, C_EXT);
        const uint32_t ref = c.reference[0] == '.' ? a.symbol(c.reference, 0, 0, 0, C_EXT) : f;
        a.reloc(".code", 0, ref, c.type);
        put("a.o", a.image());

        Linker linker;
        std::string error;
        ASSERT_TRUE(linker.AddObjectFile("a.o", error));
        ASSERT_TRUE(linker.AddMapFile("link.map", error));
        ASSERT_TRUE(linker.AddCodePage(romMemory("page", 0, 0x1FF), error));
        EXPECT_FALSE(linker.run(error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(std::filesystem::exists("link.map"));
        EXPECT_FALSE(std::filesystem::exists("a.out"));
    }
}

} // namespace
