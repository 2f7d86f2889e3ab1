// Symbol relocation, external resolution and the patching walk over placed
// inputs. The placement is set up here by hand - memories, allocations and
// contributions - so these phases are tested apart from the placement phases.
#include "Linker.h"
#include "qdproc.h"
#include "reloctype.h"
#include "support/CoffBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using kytest::CoffBuilder;

constexpr uint16_t MIDRO_DEV = 0x4727;  // 14-bit words, 2 bytes a location
constexpr uint16_t TARNA_DEV = 0x0CD6;  // 512-word pages
constexpr uint16_t ENHAR_DEV = 0x1584;  // 1 byte a location

// Does by hand what the placement phases would do. A test calls target() first, because memories
// take their widths from it, then input() and place(). Pointers stored in cExtSymDef must be taken
// through symbol(), that is from the object already held in cCoff, not from the builder.
class PlacedLinkTest : public testing::Test
{
protected:
    // Everything that depends on the processor is derived from this one code. Calling it again
    // switches the family for inputs that are already loaded, which the last test uses.
    void target(uint16_t procType)
    {
        cLinker.cDevice = convertDvsProcType(procType);
        cLinker.cInstSet = getInstSet(cLinker.cDevice);
        cLinker.cRomWidthBits = getRomWidth(cLinker.cDevice);
        cLinker.cRamWidthBits = getRamWidth(cLinker.cDevice);
    }

    // Adds an input object under `name`; returns its position in cCoff.
    size_t input(CoffBuilder &b, const std::string &name)
    {
        auto coff = std::make_unique<Coff>(b.coff());
        coff->cName = name;
        cLinker.cCoff.push_back(std::move(coff));
        return cLinker.cCoff.size() - 1;
    }
    Coff &coff(size_t position) { return *cLinker.cCoff[position]; }
    syment &symbol(size_t position, uint32_t index) { return coff(position).cSymbolTbl[index]; }

    // The memories live in std::list, so the returned reference stays valid when further memories
    // are added. The location width must match the kind of memory, and so the target must already
    // be set.
    Memory &memory(std::list<Memory> &list, const std::string &name, uint32_t start, uint32_t end, MemType type)
    {
        list.emplace_back(name, start, end, type, false, false, "");
        std::string error;
        EXPECT_TRUE(list.back().setRangeWidths(type == rom ? cLinker.cRomWidthBits : cLinker.cRamWidthBits, error));
        return list.back();
    }
    Memory &codePage(uint32_t start, uint32_t end) { return memory(cLinker.cCodePage, "page", start, end, rom); }
    Memory &dataBank(uint32_t start, uint32_t end) { return memory(cLinker.cDataBanks, "gpr", start, end, ram); }

    // Places `scn` at `start` in `mem`; each input contributes the bytes
    // given, in order, or at its own address when the section is absolute.
    void place(Memory &mem, const std::string &scn, Coff::ScnType type, uint32_t start,
               const std::vector<std::pair<size_t, uint32_t>> &contributions, bool absolute = false)
    {
        // The section is allocated as one block, so the size of all contributions together has to
        // be known before the first one is loaded.
        uint32_t total = 0;
        for (const auto &c : contributions)
            total += c.second;
        const Memory::Slot slot = mem.allocateAbsSection(scn, start, total, false);
        // Contributions are packed in the order listed. With two bytes a location, 0x40 bytes from
        // the first input at 0x100 put the second input at 0x120.
        for (const auto &[position, bytes] : contributions) {
            if (absolute)
                mem.loadAbsSection(cLinker.inputKey(position), scn, start, bytes);
            else
                mem.loadSection(cLinker.inputKey(position), scn, bytes);
        }
        // The phases under test find the section through this record, so it must carry the memory
        // and slot just allocated as well as the size and type.
        ScnRecord &record = cLinker.cScn.intern(scn);
        record.place(mem, slot);
        record.setSize(total);
        record.setType(type);
        record.cHasFlags = true;
        record.cAbs = absolute;
    }

    // The order matters: the sections are indexed first, and definitions must have their final
    // values before resolveExternals hands them to the references. The chain stops at the first
    // failing phase, leaving its message in `error`.
    bool relocate(std::string &error)
    {
        return cLinker.indexSections(error) && cLinker.relocateSymbols(error) && cLinker.relocateLineInfo(error) &&
               cLinker.resolveExternals(error);
    }

    uint16_t word(size_t position, const std::string &scn, uint32_t offset)
    {
        const Data &d = coff(position).cRawData.at(scn);
        return uint16_t(d.bytes()[offset] | d.bytes()[offset + 1] << 8);
    }

    // GoogleTest builds a new fixture for each test, so nothing carries over between tests; tests
    // that loop over cases have to clear what they reuse themselves.
    Linker cLinker;
};

std::vector<uint8_t> zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

TEST_F(PlacedLinkTest, SymbolsMoveWithTheirContribution)
{
    target(MIDRO_DEV);
    CoffBuilder a;
    a.section(".code", STYP_TEXT, zeros(0x40));
    const uint32_t f1 = a.symbol("f1", 0x10, 1, 0, C_EXT);
    // Aux bytes that look like a relocatable symbol of section 1 (value
    // 0x10, n_scnum 1, class 2) must not be read as one.
    std::string lookalike(18, '\0');
    // A COFF symbol entry is 18 bytes, with the value at offset 8, the section number at 12 and
    // the storage class at 16. The multi-byte fields are little-endian, so setting the low byte is
    // enough.
    lookalike[8] = 0x10;
    lookalike[12] = 1;
    lookalike[16] = C_EXT;
    // Two aux entries follow f1, so a walk that stepped over just one would take the second for a
    // symbol and move it to 0x110.
    const uint32_t aux1 = a.rawAux(lookalike);
    a.rawAux(lookalike);
    const uint32_t label = a.symbol("lbl", 0x3, 1, 0, C_LABEL);
    const uint32_t local = a.symbol("stat", 0x4, 1, 0, C_STAT);
    const uint32_t absolute = a.symbol("abs", 0x55, N_ABS, 0, C_EXT);
    // An undefined symbol normally has value 0; the 0x77 is there so that a wrongly applied shift,
    // or a reset, would show.
    const uint32_t undefined = a.symbol("ext", 0x77, 0, 0, C_EXT);
    const uint32_t other = a.symbol("mos", 0x5, 1, 0, 8);  // a class that never moves
    CoffBuilder b;
    b.section(".code", STYP_TEXT, zeros(0x10));
    // The object already gives this section address 0x200, where it is placed too, so the shift is
    // zero and `fixed` keeps 0x201.
    b.section(".abs", STYP_TEXT | STYP_ABS, zeros(4), 0x200);
    const uint32_t f2 = b.symbol("f2", 0x10, 1, 0, C_EXT);
    const uint32_t fixed = b.symbol("fixed", 0x201, 2, 0, C_EXT);
    const size_t ia = input(a, "a.o");
    const size_t ib = input(b, "b.o");

    Memory &page = codePage(0, 0x7FF);
    // Input a fills locations 0x100-0x11F and b starts at 0x120, so the two inputs' symbols move
    // by different amounts although both are in .code.
    place(page, ".code", Coff::text, 0x100, {{ia, 0x40}, {ib, 0x10}});
    place(page, ".abs", Coff::text, 0x200, {{ib, 4}}, true);

    std::string error;
    ASSERT_TRUE(cLinker.indexSections(error)) << error;
    ASSERT_TRUE(cLinker.relocateSymbols(error));
    EXPECT_EQ(symbol(ia, f1).n_value, 0x110u);
    EXPECT_EQ(symbol(ib, f2).n_value, 0x130u);  // after a's 0x20 locations
    EXPECT_EQ(symbol(ia, label).n_value, 0x103u);
    EXPECT_EQ(symbol(ia, local).n_value, 0x104u);
    EXPECT_EQ(symbol(ib, fixed).n_value, 0x201u);
    EXPECT_EQ(symbol(ia, absolute).n_value, 0x55u);
    EXPECT_EQ(symbol(ia, undefined).n_value, 0x77u);
    EXPECT_EQ(symbol(ia, other).n_value, 0x5u);
    EXPECT_EQ(symbol(ia, aux1).n_value, 0x10u);
    EXPECT_EQ(symbol(ia, aux1 + 1).n_value, 0x10u);
    EXPECT_TRUE(error.empty());
}

TEST_F(PlacedLinkTest, SymbolsOfASectionPlacedAwayFromItsObjectAddressWrap)
{
    // The object's frame starts at 0x300, the section lands at 0x100: the
    // shift is negative and computed in 32 bits.
    target(MIDRO_DEV);
    CoffBuilder a;
    // The shift is 0x100 - 0x300, which is 0xFFFFFE00 in 32 bits. Adding it to 0x301 wraps round
    // to 0x101.
    a.section(".code", STYP_TEXT, zeros(4), 0x300);
    const uint32_t f = a.symbol("f", 0x301, 1, 0, C_EXT);
    // This symbol lies one location below its own section's start. It still moves by the same
    // shift, 0x2FF to 0xFF, and ends up below the placed section.
    const uint32_t before = a.symbol("odd", 0x2FF, 1, 0, C_EXT);
    const size_t ia = input(a, "a.o");
    place(codePage(0, 0x7FF), ".code", Coff::text, 0x100, {{ia, 4}});
    std::string error;
    ASSERT_TRUE(cLinker.indexSections(error)) << error;
    ASSERT_TRUE(cLinker.relocateSymbols(error));
    EXPECT_EQ(symbol(ia, f).n_value, 0x101u);
    EXPECT_EQ(symbol(ia, before).n_value, 0xFFu);
}

TEST_F(PlacedLinkTest, StackSymbolsTakeTheStackSection)
{
    target(MIDRO_DEV);
    CoffBuilder a;
    a.section(".code", STYP_TEXT, zeros(2));
    const uint32_t ref = a.symbol("_stack", 0, 0, 0, C_EXT);
    const uint32_t refSize = a.symbol("_stksize", 0, 0, 0, C_EXT);
    const size_t ia = input(a, "a.o");
    place(codePage(0, 0x7FF), ".code", Coff::text, 0, {{ia, 2}});
    Memory &bank = dataBank(0x20, 0x7F);
    // The stack takes 0x70-0x7F, the top of the bank. cStackDesc is left at its default, so the 16
    // expected for _stksize can only come from this allocation.
    cLinker.cScn.intern(".stack").place(bank, bank.allocateAbsSection(".stack", 0x70, 16, false));
    cLinker.cStackDescSet = true;
    // The definitions are the linker's own symbols, not entries of an input. relocateSymbols fills
    // them in, and resolveExternals then copies them into a's two references.
    cLinker.cExtSymDef["_stack"] = &cLinker.cStackSym;
    cLinker.cExtSymDef["_stksize"] = &cLinker.cStksizeSym;

    std::string error;
    ASSERT_TRUE(relocate(error)) << error;
    EXPECT_EQ(cLinker.cStackSym.n_value, 0x70u);
    EXPECT_EQ(cLinker.cStksizeSym.n_value, 16u);
    EXPECT_EQ(symbol(ia, ref).n_value, 0x70u);
    EXPECT_EQ(symbol(ia, refSize).n_value, 16u);
}

TEST_F(PlacedLinkTest, WithoutAStackDirectiveTheStackSymbolsStayAsTheyAre)
{
    target(MIDRO_DEV);
    // A value that no placement here could produce, so any write to the symbol shows. There are no
    // inputs either, and both phases must still succeed.
    cLinker.cStackSym.n_value = 0x1234;
    std::string error;
    ASSERT_TRUE(cLinker.indexSections(error)) << error;
    ASSERT_TRUE(cLinker.relocateSymbols(error));
    EXPECT_EQ(cLinker.cStackSym.n_value, 0x1234u);
    EXPECT_EQ(cLinker.cStksizeSym.n_value, 0u);
}

TEST_F(PlacedLinkTest, LineAddressesMoveOnlyInCode)
{
    target(MIDRO_DEV);
    CoffBuilder a;
    a.section(".code", STYP_TEXT, zeros(8), 0x10);
    a.section(".idata", STYP_DATA, zeros(2));
    const uint32_t file = a.fileSymbol("a.asm");
    a.line(".code", file, 7, 0x12);
    a.line(".code", file, 8, 0x13);
    a.line(".idata", file, 9, 0x1);
    CoffBuilder b;
    b.section(".code", STYP_TEXT, zeros(2));
    b.line(".code", 0, 3, 0x0);
    const size_t ia = input(a, "a.o");
    const size_t ib = input(b, "b.o");
    // a's .code moves from 0x10 to 0x40, so line address 0x12 becomes 0x42. Its 8 bytes are 4
    // locations, which puts b's first line at 0x44.
    place(codePage(0, 0x7FF), ".code", Coff::text, 0x40, {{ia, 8}, {ib, 2}});
    place(dataBank(0x20, 0x7F), ".idata", Coff::data, 0x30, {{ia, 2}});

    std::string error;
    ASSERT_TRUE(cLinker.indexSections(error)) << error;
    ASSERT_TRUE(cLinker.relocateLineInfo(error));
    const auto &codeLines = coff(ia).cLineInfo.at(".code");
    EXPECT_EQ(codeLines[0].l_paddr, 0x42u);
    EXPECT_EQ(codeLines[1].l_paddr, 0x43u);
    // The section was placed at 0x30, yet the address stays 0x1, because line addresses of data
    // sections are left alone.
    EXPECT_EQ(coff(ia).cLineInfo.at(".idata")[0].l_paddr, 0x1u);
    EXPECT_EQ(coff(ib).cLineInfo.at(".code")[0].l_paddr, 0x44u);
}

TEST_F(PlacedLinkTest, ReferencesTakeTheRelocatedDefinitionAndSectionStarts)
{
    target(MIDRO_DEV);
    CoffBuilder a;
    a.section(".code", STYP_TEXT, zeros(4));
    const uint32_t toF2 = a.symbol("f2", 0, 0, 0, C_EXT);
    // One leading dot marks a section reference and is dropped before the lookup: "..code" means
    // .code, and ".table" means table.
    const uint32_t toCode = a.symbol("..code", 0, 0, 0, C_EXT);
    const uint32_t toTable = a.symbol(".table", 0, 0, 0, C_EXT);
    CoffBuilder b;
    b.section(".code", STYP_TEXT, zeros(4));
    b.section("table", STYP_DATA, zeros(3));
    const uint32_t f2 = b.symbol("f2", 1, 1, 0, C_EXT);
    const size_t ia = input(a, "a.o");
    const size_t ib = input(b, "b.o");
    place(codePage(0, 0x7FF), ".code", Coff::text, 0x100, {{ia, 4}, {ib, 4}});
    place(dataBank(0x20, 0x7F), "table", Coff::data, 0x40, {{ib, 3}});
    // This points into b's symbol table, so the reference sees the relocated value: 0x100, plus 2
    // locations for a's share, plus the offset 1, gives 0x103.
    cLinker.cExtSymDef["f2"] = &symbol(ib, f2);

    std::string error;
    ASSERT_TRUE(relocate(error)) << error;
    EXPECT_EQ(symbol(ib, f2).n_value, 0x103u);
    EXPECT_EQ(symbol(ia, toF2).n_value, 0x103u);
    // A section reference gets the start of the whole section, not that of one input's share.
    EXPECT_EQ(symbol(ia, toCode).n_value, 0x100u);
    EXPECT_EQ(symbol(ia, toTable).n_value, 0x40u);
    // Only the value is copied; the reference keeps section number 0 and so still reads as
    // undefined in its own file.
    EXPECT_EQ(symbol(ia, toF2).n_scnum, 0);
}

TEST_F(PlacedLinkTest, UnresolvedReferencesNameTheFile)
{
    target(MIDRO_DEV);
    CoffBuilder a;
    a.section(".code", STYP_TEXT, zeros(2));
    a.symbol(".nosuch", 0, 0, 0, C_EXT);
    CoffBuilder b;
    b.section(".code", STYP_TEXT, zeros(2));
    b.symbol("missing_symbol", 0, 0, 0, C_EXT);
    const size_t ia = input(a, "a.o");
    const size_t ib = input(b, "lib/b.o");
    place(codePage(0, 0x7FF), ".code", Coff::text, 0, {{ia, 2}, {ib, 2}});

    std::string error;
    // Resolution stops at the first failure, so b's missing symbol is not reported until a's
    // section reference can be resolved.
    EXPECT_FALSE(cLinker.resolveExternals(error));
    EXPECT_EQ(error, "could not resolve section reference 'nosuch' in file 'a.o'.");
    // An empty section is enough to satisfy the reference: it has to be placed, but its size may
    // be 0.
    ScnRecord &nosuch = cLinker.cScn.intern("nosuch");
    nosuch.setSize(0);
    nosuch.place(cLinker.cCodePage.back(), cLinker.cCodePage.back().allocateSection("nosuch", 0, false, 1));
    // Clearing the text makes sure that the next message comes from the second call.
    error.clear();
    EXPECT_FALSE(cLinker.resolveExternals(error));
    EXPECT_EQ(error, "could not resolve symbol 'missing_symbol' in file 'lib/b.o'.");
}

TEST_F(PlacedLinkTest, PatchingAppliesEveryEntryInOrderAtItsContribution)
{
    target(MIDRO_DEV);
    CoffBuilder a;
    // The opcode bits are already in the contents, and an entry replaces just its own field. The
    // third word starts as 0x3FFF so that bits which are merely ORed in would be noticed.
    a.section(".code", STYP_TEXT, {0x00, 0x20, 0x00, 0x28, 0xFF, 0x3F});
    const uint32_t toF2 = a.symbol("f2", 0, 0, 0, C_EXT);
    a.reloc(".code", 0, toF2, RELOCT_CALL);
    a.reloc(".code", 2, toF2, RELOCT_GOTO, 2);
    // Two entries on one word: the later one wins for its bits.
    a.reloc(".code", 4, toF2, RELOCT_LOW);
    // The addend comes from the entry, not from the word: f2 is 0x104, so the first entry leaves
    // 0x3F04 and this one 0x3F05.
    a.reloc(".code", 4, toF2, RELOCT_LOW, 1);
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {0x00, 0x28, 0x00, 0x00});
    const uint32_t f2 = b.symbol("f2", 1, 1, 0, C_EXT);
    b.reloc(".code", 0, f2, RELOCT_GOTO);
    b.reloc(".code", 2, f2, RELOCT_PAGESEL_BITS);  // one page: nothing written
    const size_t ia = input(a, "a.o");
    const size_t ib = input(b, "b.o");
    // a's 6 bytes are 3 locations, so b starts at 0x103 and f2 becomes 0x104. The GOTO with addend
    // 2 therefore goes to 0x106.
    place(codePage(0, 0x7FF), ".code", Coff::text, 0x100, {{ia, 6}, {ib, 4}});
    cLinker.cExtSymDef["f2"] = &symbol(ib, f2);

    std::string error;
    ASSERT_TRUE(relocate(error)) << error;
    ASSERT_TRUE(cLinker.verifyRelocations(error));
    ASSERT_TRUE(cLinker.patchSections(error)) << error;
    EXPECT_EQ(word(ia, ".code", 0), 0x2104);  // CALL 0x104
    EXPECT_EQ(word(ia, ".code", 2), 0x2906);  // GOTO 0x106
    EXPECT_EQ(word(ia, ".code", 4), 0x3F05);
    EXPECT_EQ(word(ib, ".code", 0), 0x2904);
    EXPECT_EQ(word(ib, ".code", 2), 0x0000);
}

TEST_F(PlacedLinkTest, APatchFailureNamesFileAndSection)
{
    target(MIDRO_DEV);
    CoffBuilder a;
    a.section(".code", STYP_TEXT, {0x00, 0x00});
    // The symbols are not relocated in this test, so f keeps its object value 1 and the patched
    // word is 0x0001 although the section sits at 0x10.
    const uint32_t f = a.symbol("f", 1, 1, 0, C_EXT);
    a.reloc(".code", 0, f, RELOCT_ALL);
    CoffBuilder b;
    // COFF keeps names longer than eight characters in the string table, so the message must show
    // the full name and not a cut one.
    b.section("longer_code_name", STYP_TEXT, {0x00, 0x00});
    const uint32_t g = b.symbol("g", 0, 1, 0, C_EXT);
    b.reloc("longer_code_name", 0, g, RELOCT_BRA);
    const size_t ia = input(a, "a.o");
    const size_t ib = input(b, "b.o");
    Memory &page = codePage(0, 0x7FF);
    place(page, ".code", Coff::text, 0x10, {{ia, 2}});
    place(page, "longer_code_name", Coff::text, 0x20, {{ib, 2}});

    std::string error;
    ASSERT_TRUE(cLinker.indexSections(error)) << error;
    EXPECT_FALSE(cLinker.patchSections(error));
    EXPECT_EQ(error, "file 'b.o', section 'longer_code_name', unsupported relocation type.");
    // Entries before the failing one stay applied.
    EXPECT_EQ(word(ia, ".code", 0), 0x0001);
}

TEST_F(PlacedLinkTest, EntriesOutsideTheContentsAreErrorsAndWriteNothing)
{
    // The contents are 4 bytes long. A word at offset 3 needs bytes 3 and 4, and a page selection
    // at 2 needs a second word at 4. For 0xFFFFFFFF, offset plus width would wrap to a small
    // number in 32 bits and must not pass as inside.
    const struct
    {
        const char *what;
        uint32_t vaddr;
        uint16_t type;
        bool bss;
        const char *error;
    } cases[] = {
        {"at the end", 4, RELOCT_LOW, false,
         "file 'a.o', section '.code', relocation at offset 0x00000004 lies outside the section's contents."},
        {"far beyond", 0xFFFFFFFF, RELOCT_ALL, false,
         "file 'a.o', section '.code', relocation at offset 0xffffffff lies outside the section's contents."},
        {"a word across the end", 3, RELOCT_CALL, false,
         "file 'a.o', section '.code', relocation at offset 0x00000003 lies outside the section's contents."},
        {"the second selection word", 2, RELOCT_PAGESEL, false,
         "file 'a.o', section '.code', relocation at offset 0x00000002 lies outside the section's contents."},
        {"no contents", 0, RELOCT_LOW, true,
         "file 'a.o', section '.code', relocation at offset 0x00000000 in a section without contents."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one linker, so inputs, section records and memories of the previous case
        // are dropped before the next placement.
        cLinker.cCoff.clear();
        cLinker.cScn.clear();
        cLinker.cCodePage.clear();
        target(MIDRO_DEV);
        CoffBuilder a;
        if (c.bss)
            a.section(".code", STYP_BSS);
        else
            a.section(".code", STYP_TEXT, {0x11, 0x22, 0x33, 0x44});
        // A value with all 14 low bits set changes the contents wherever a part of it is written,
        // so the checks below also catch a write made before the range error was found.
        const uint32_t f = a.symbol("f", 0x3FFF, 1, 0, C_EXT);
        a.reloc(".code", c.vaddr, f, c.type);
        const size_t ia = input(a, "a.o");
        place(codePage(0, 0x7FF), ".code", Coff::text, 0, {{ia, c.bss ? 0u : 4u}});
        std::string error;
        ASSERT_TRUE(cLinker.indexSections(error)) << error;
        EXPECT_FALSE(cLinker.patchSections(error));
        EXPECT_EQ(error, c.error);
        if (!c.bss) {
            EXPECT_EQ(word(ia, ".code", 0), 0x2211);
            // In the page selection case the first word would still fit, but it must stay
            // untouched as well: nothing is written unless the whole sequence fits.
            EXPECT_EQ(word(ia, ".code", 2), 0x4433);
        }
    }
}

TEST_F(PlacedLinkTest, EnharBranchesCountFromTheWordsPlacedAddress)
{
    target(ENHAR_DEV);
    CoffBuilder a;
    // This input only pushes b to 0x1020; on this family a byte is a location. Measured from b's
    // own offset 2, the branch to 0x1030 would come out as 0x816 instead of 6.
    a.section(".code", STYP_TEXT, zeros(0x20));
    CoffBuilder b;
    // BRA at b's offset 2 to its own offset 0x10; CALL to the same place.
    b.section(".code", STYP_TEXT, {0x00, 0x00, 0x00, 0xD0, 0x00, 0xEC, 0x00, 0xF0});
    b.symbol("tgt", 0x10, 1, 0, C_EXT);
    // The 0 is a symbol index and refers to tgt, the first symbol added to b.
    b.reloc(".code", 2, 0, RELOCT_BRA);
    b.reloc(".code", 4, 0, RELOCT_CALL);
    b.reloc(".code", 6, 0, RELOCT_CALL2);
    const size_t ia = input(a, "a.o");
    const size_t ib = input(b, "b.o");
    place(codePage(0, 0x7FFF), ".code", Coff::text, 0x1000, {{ia, 0x20}, {ib, 8}});

    std::string error;
    ASSERT_TRUE(relocate(error)) << error;
    ASSERT_TRUE(cLinker.patchSections(error)) << error;
    // The word sits at 0x1022, the target at 0x1030: offset (0xE - 2) / 2.
    EXPECT_EQ(word(ib, ".code", 2), 0xD006);
    EXPECT_EQ(word(ib, ".code", 4), 0xEC18);  // 0x1030 bits 1-8
    EXPECT_EQ(word(ib, ".code", 6), 0xF008);  // 0x1030 bits 9-20
}

TEST_F(PlacedLinkTest, TarnaCallsMustStayInTheLowerHalfOfAPage)
{
    target(TARNA_DEV);
    // The call rule turns on address bit 8: 0x2F0 has it clear and passes, while 0x100 and 0x3FF
    // have it set and fail. GOTO and LOW to such addresses are accepted.
    const struct
    {
        uint32_t value;
        uint16_t type;
        bool ok;
    } cases[] = {{0x100, RELOCT_CALL, false}, {0x1FF, RELOCT_CALL, false}, {0x3FF, RELOCT_CALL, false},
                 {0x2F0, RELOCT_CALL, true},  {0x2FF, RELOCT_CALL, true},  {0x0FF, RELOCT_CALL, true},
                 {0x100, RELOCT_GOTO, true},  {0x1FF, RELOCT_LOW, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value << " " << Linker::relocTypeName(c.type));
        // Nothing is placed here: the check reads symbol values as they stand, so the table can
        // give final addresses directly.
        cLinker.cCoff.clear();
        CoffBuilder a;
        a.section(".code", STYP_TEXT, zeros(2));
        a.symbol("near", 0, 1, 0, C_EXT);
        a.symbol("far_away_function", c.value, 1, 0, C_EXT);
        // A valid call comes first, so the check has to go on past it to reach the entry under
        // test.
        a.reloc(".code", 0, 0, RELOCT_CALL);
        a.reloc(".code", 0, 1, c.type);
        input(a, "a.o");
        std::string error;
        EXPECT_EQ(cLinker.verifyRelocations(error), c.ok);
        if (!c.ok) {
            EXPECT_EQ(error, "file 'a.o', section '.code', performs a call to \n"
                             " symbol 'far_away_function' which is not in the lower half of a page.");
        }
    }
    // The addend counts; other families are not checked.
    cLinker.cCoff.clear();
    CoffBuilder a;
    a.section(".code", STYP_TEXT, zeros(2));
    a.symbol("f", 0xFF, 1, 0, C_EXT);
    // The symbol itself, at 0xFF, is still in the lower half; with the addend the call goes to
    // 0x100, the first location of the upper half.
    a.reloc(".code", 0, 0, RELOCT_CALL, 1);
    input(a, "a.o");
    std::string error;
    EXPECT_FALSE(cLinker.verifyRelocations(error));
    // Same input, different family: only the target changes, so the new result is due to the
    // family alone.
    target(MIDRO_DEV);
    EXPECT_TRUE(cLinker.verifyRelocations(error));
}

} // namespace
