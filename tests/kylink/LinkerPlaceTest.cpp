// Placement of whole links, address by address, and the refusals of the
// allocators and of the initialisation table.
#include "LinkerFixtures.h"

#include <sstream>
#include <tuple>

namespace {

using kytest::CoffBuilder;
using kytest::ramMemory;
using kytest::romMemory;
using kytest::setInputs;
using kytest::sized;

// Start and size have different units on a device with word-wide ROM: start counts locations, size
// counts bytes. A section of 16 bytes at 0x1 thus ends before 0x9.
struct Placed
{
    std::string section;
    std::string memory;
    uint64_t start;
    uint32_t size;  // allocated bytes, whole locations
};

// The count comes first so that a placed section absent from the list also fails. Each start is
// then checked twice, in the memory's own allocation table and in the section record, because the
// two must agree. A missing section ends the helper, since cMem could not be followed.
void expectPlaced(Linker &linker, const std::vector<Placed> &expected)
{
    size_t placed = 0;
    for (const ScnRecord *scn : linker.cScn.ordered())
        placed += scn->isPlaced() ? 1 : 0;
    EXPECT_EQ(placed, expected.size());
    for (const Placed &p : expected) {
        SCOPED_TRACE(p.section);
        const ScnRecord *scn = linker.cScn.find(p.section);
        ASSERT_TRUE(scn && scn->isPlaced());
        EXPECT_EQ(scn->cMem->getName(), p.memory);
        EXPECT_EQ(scn->cMem->getAllocatedStart(p.section), p.start);
        EXPECT_EQ(scn->cMem->getAllocatedSize(p.section), p.size);
        EXPECT_EQ(scn->allocatedStart(), p.start);
    }
}

CoffBuilder midro()
{
    CoffBuilder b;
    b.procType(kytest::MIDRO_A);
    return b;
}

// Two objects on a 14-bit device: code, initialised data with its image,
// uninitialised data, an absolute section and the stack.
class MixedLink : public testing::Test
{
protected:
    // Both pages and both banks have equal sizes, so the choice between them depends on what has
    // been placed before. Tests add their directives or change the stack before calling setInputs,
    // which is why the objects are only prepared here.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(cLinker.AddCodePage(romMemory("page0", 0, 0x7FF), error));
        ASSERT_TRUE(cLinker.AddCodePage(romMemory("page1", 0x800, 0xFFF), error));
        ASSERT_TRUE(cLinker.AddDataBank(ramMemory("gpr0", 0x20, 0x6F), error));
        ASSERT_TRUE(cLinker.AddDataBank(ramMemory("gpr1", 0xA0, 0xEF), error));
        ASSERT_TRUE(cLinker.AddStackDesc(StackDesc(0x10, ""), error));

        CoffBuilder a = midro();
        sized(a, ".reset", STYP_TEXT | STYP_ABS, 2, 0);
        sized(a, ".code", STYP_TEXT, 6);
        sized(a, ".idata", STYP_DATA, 4);
        sized(a, ".udata", STYP_BSS, 0x10);
        a.symbol("_main", 0, 2, 0, C_EXT);
        // Section number 0 means undefined in COFF. This reference is met by the second object,
        // which defines _helper in its third section, library_code; its own _cinit reference is
        // left for the symbol the linker supplies.
        a.symbol("_helper", 0, 0, 0, C_EXT);
        CoffBuilder b = midro();
        sized(b, ".code", STYP_TEXT, 4);
        sized(b, ".udata", STYP_BSS, 8);
        sized(b, "library_code", STYP_TEXT, 0x20);
        b.symbol("_helper", 0, 3, 0, C_EXT);
        b.symbol("_cinit", 0, 0, 0, C_EXT);
        cObjects = {a, b};
    }

    Linker cLinker;
    std::vector<CoffBuilder> cObjects;
};

// ROM locations hold two bytes: .reset takes location 0, the table's 16 bytes take 1-8,
// library_code 0x9-0x18 and .code 0x19-0x1D, so the image starts at 0x1E. In RAM a location is one
// byte: the stack fills 0x20-0x2F, .udata 0x30-0x47, and .idata follows at 0x48. Page0 wins over
// page1 because .reset has already made its largest hole smaller.
TEST_F(MixedLink, PlacesEverySectionInTheFixedOrder)
{
    setInputs(cLinker, cObjects);
    std::string error;
    ASSERT_TRUE(kytest::placeAndLoad(cLinker, error)) << error;

    // Absolute first; the unassigned stack and table next, by best fit; then
    // the rest largest first, the image (sorted as size 0) last.
    expectPlaced(cLinker, {
                              {".reset", "page0", 0x0, 2},
                              {".stack", "gpr0", 0x20, 0x10},
                              {".cinit", "page0", 0x1, 16},
                              {"library_code", "page0", 0x9, 0x20},
                              {".udata", "gpr0", 0x30, 0x18},
                              {".code", "page0", 0x19, 10},
                              {".idata", "gpr0", 0x48, 4},
                              {".idata_i", "page0", 0x1E, 8},
                          });
    EXPECT_EQ(cLinker.cScn.at(".idata_i").type(), Coff::romdata);
    EXPECT_EQ(cLinker.cCinitSym.n_value, 1u);
    // The _cinit reference must resolve to the linker's own symbol, whose value is the start of
    // the table.
    EXPECT_EQ(cLinker.cExtSymDef.at("_cinit"), &cLinker.cCinitSym);
    EXPECT_EQ(cLinker.cExtSymDef.count("_stack"), 1u);

    // Contributions follow the input order, each on a whole location.
    Memory &page0 = *cLinker.cScn.at(".code").cMem;
    // The first object's .code is 6 bytes, three locations, so the second one starts at 0x19 + 3 =
    // 0x1C. Its .udata of 0x10 bytes likewise puts the next at 0x40.
    EXPECT_EQ(page0.getLoadedStart(cLinker.inputKey(0), ".code"), 0x19u);
    EXPECT_EQ(page0.getLoadedStart(cLinker.inputKey(1), ".code"), 0x1Cu);
    Memory &gpr0 = *cLinker.cScn.at(".udata").cMem;
    EXPECT_EQ(gpr0.getLoadedStart(cLinker.inputKey(0), ".udata"), 0x30u);
    EXPECT_EQ(gpr0.getLoadedStart(cLinker.inputKey(1), ".udata"), 0x40u);

    // One entry: image start, section start and size, 16 bits each.
    const Data &table = cLinker.cInitTable;
    // The first two bytes are the entry count, low byte first like the fields after it. The
    // explicit length of 8 is needed because the text contains zero bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(table.bytes()), table.size()),
              std::string("\x01\x00\x1E\x00\x48\x00\x04\x00", 8));
}

TEST_F(MixedLink, DirectivesComeBeforeTheRest)
{
    std::string error;
    ASSERT_TRUE(cLinker.AddSectionDesc(SectionDesc(".idata_i", "page1", ""), error));
    ASSERT_TRUE(cLinker.AddSectionDesc(SectionDesc(".cinit", "page1", ""), error));
    ASSERT_TRUE(cLinker.AddSectionDesc(SectionDesc(".udata", "", "gpr1"), error));
    ASSERT_TRUE(cLinker.AddSectionDesc(SectionDesc(".reset", "page0", ""), error));
    // A directive for a section that no object contains is accepted and has no effect on the
    // result.
    ASSERT_TRUE(cLinker.AddSectionDesc(SectionDesc("absent", "page0", ""), error));
    setInputs(cLinker, cObjects);
    ASSERT_TRUE(kytest::placeAndLoad(cLinker, error)) << error;
    expectPlaced(cLinker, {
                              {".reset", "page0", 0x0, 2},
                              {".cinit", "page1", 0x800, 16},
                              {".idata_i", "page1", 0x808, 8},
                              {".udata", "gpr1", 0xA0, 0x18},
                              // Best fit: the memory with the smaller largest hole.
                              {".stack", "gpr1", 0xB8, 0x10},
                              {"library_code", "page1", 0x80C, 0x20},
                              {".code", "page1", 0x81C, 10},
                              {".idata", "gpr1", 0xC8, 4},
                          });
    EXPECT_EQ(cLinker.cCinitSym.n_value, 0x800u);
}

// The absolute .reset is placed before the stack is tried, so the map can list it although the
// link failed; .code would have come later and must not appear. The banks hold 0x50 bytes, less
// than the 0x60 asked for.
TEST_F(MixedLink, PartialMapAfterAFailedPlacement)
{
    kytest::TempDir dir;
    std::string error;
    ASSERT_TRUE(cLinker.AddMapFile(dir.file("app.map"), error));
    // The stack takes more than any bank.
    cLinker.cStackDesc = StackDesc(0x60, "");
    setInputs(cLinker, cObjects);
    EXPECT_FALSE(kytest::placeAndLoad(cLinker, error));
    EXPECT_EQ(error, "section '.stack' can not fit the section. Section '.stack' length=0x00000060");
    cLinker.writeErrorMapFile();
    const std::string map = kytest::readFile(dir.file("app.map"));
    EXPECT_NE(map.find("     page0   0x000000   0x0007ff               .reset   0x000000   0x000002\r\n"),
              std::string::npos)
        << map;
    EXPECT_EQ(map.find(".code"), std::string::npos);
}

// One refused link: the directives, the sections of a single object and the exact message.
struct AllocCase
{
    const char *what;
    std::vector<SectionDesc> directives;
    std::vector<std::pair<std::string, uint32_t>> sections;  // name, flags (2-byte code unless data kinds)
    std::string message;
};

// The memories are sized for these refusals: data sections have 0x40 bytes, more than gpr's 0x30
// and small's 0x10, and the larger bank is protected, so it is not used without an assignment. The
// first case names gpr, a data bank, for a shared section, whose memories are looked up in another
// list. Messages are compared whole, including the final full stop that some have and others lack.
TEST(LinkerPlaceTest, Refusals)
{
    const std::vector<AllocCase> cases = {
        {"assigned to a name of another list", {SectionDesc("data", "", "gpr")}, {{"data", STYP_BSS | STYP_SHARED}},
         "section 'data' has a memory 'gpr' which is not defined in the linker command file."},
        {"assigned memory too small", {SectionDesc("big", "", "small")}, {{"big", STYP_BSS}},
         "section 'big' has a memory 'small' which can not fit the section. Section 'big' length=0x00000040."},
        {"a directive with RAM= for a code section", {SectionDesc("code", "", "gpr")}, {{"code", STYP_TEXT}},
         "section 'code' contains code and can not have a 'RAM' memory attribute specified in the linker command "
         "file."},
        {"a directive with ROM= for initialised data", {SectionDesc("d", "page", "")}, {{"d", STYP_DATA}},
         "section 'd' contains initialized data and can not have a 'ROM' memory attribute specified in the linker "
         "command file."},
        {"a directive with ROM= for uninitialised data", {SectionDesc("u", "page", "")}, {{"u", STYP_BSS}},
         "section 'u' contains uninitialized data and can not have a 'ROM' memory attribute specified in the linker "
         "command file."},
        {"a directive with RAM= for ROM data", {SectionDesc("r", "", "gpr")}, {{"r", STYP_ROMDATA}},
         "section 'r' contains initialized rom data and can not have a 'RAM' memory attribute specified in the "
         "linker command file."},
        {"an image directive with RAM=", {SectionDesc("d_i", "page", "gpr")}, {{"d", STYP_DATA}},
         "section 'd_i' can not have a 'RAM' memory attribute specified in the linker command file."},
        {"the table with RAM=", {SectionDesc(".cinit", "", "gpr")}, {},
         "section '.cinit' contains initialized rom data and can not have a 'RAM' memory attribute specified in the "
         "linker command file."},
        {"an activation record named by a directive", {SectionDesc("rec", "", "gpr")}, {{"rec", STYP_ACTREC}},
         "unknown section type for section 'rec'."},
        {"an absolute section outside every memory", {}, {{"abs", STYP_BSS | STYP_ABS}},
         "section 'abs' can not fit the absolute section. Section 'abs' start=0x00000300, length=0x00000040"},
        {"an absolute section outside its assigned memory", {SectionDesc("abs", "", "gpr")}, {{"abs", STYP_BSS | STYP_ABS}},
         "section 'abs' has a memory 'gpr' which can not fit the absolute section. Section 'abs' start=0x00000300, "
         "length=0x00000040."},
        {"nothing unprotected is big enough", {}, {{"big", STYP_BSS}},
         "section 'big' can not fit the section. Section 'big' length=0x00000040"},
        {"an activation record that no function owns", {}, {{"rec", STYP_ACTREC}},
         "section 'rec' in file 'o0.o' is an activation record that no function owns."},
    };
    for (const AllocCase &c : cases) {
        SCOPED_TRACE(c.what);
        Linker linker;
        std::string error;
        ASSERT_TRUE(linker.AddCodePage(romMemory("page", 0, 0xFF), error));
        ASSERT_TRUE(linker.AddDataBank(ramMemory("gpr", 0x20, 0x4F), error));
        ASSERT_TRUE(linker.AddDataBank(ramMemory("small", 0x60, 0x6F), error));
        ASSERT_TRUE(linker.AddDataBank(ramMemory("prot", 0x100, 0x1FF, true), error));
        // Directives are stored without checking them against section kinds, so these calls must
        // succeed; the refusal is expected later, from placeAndLoad.
        for (const SectionDesc &d : c.directives)
            ASSERT_TRUE(linker.AddSectionDesc(d, error)) << error;
        CoffBuilder b = midro();
        // Code and ROM data get 2 bytes so that they fit the page, and the other kinds 0x40.
        // Absolute sections go to 0x300, past the end of prot at 0x1FF.
        for (const auto &[name, flags] : c.sections)
            sized(b, name, flags, (flags & STYP_TEXT) || (flags & STYP_ROMDATA) ? 2 : 0x40,
                  (flags & STYP_ABS) ? 0x300 : 0);
        setInputs(linker, {b});
        EXPECT_FALSE(kytest::placeAndLoad(linker, error));
        EXPECT_EQ(error, c.message);
    }
}

// With no initialised data the table is still placed and holds just its two-byte count. On this
// device a ROM location is one byte, so those bytes take 0x0-0x1 and the code 0x2-0x5, below the
// odd-addressed byte at 0x11. An absolute section cannot be moved to an even address, so odd
// absolute code is refused.
TEST(LinkerPlaceTest, ByteAddressedCodeIsWordAligned)
{
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddCodePage(romMemory("page", 0, 0xFF), error));
    CoffBuilder b;
    b.procType(kytest::ENHAR_A);
    sized(b, "odd", STYP_ROMDATA | STYP_ABS, 1, 0x11);
    sized(b, "code", STYP_TEXT, 4);
    setInputs(linker, {b});
    ASSERT_TRUE(kytest::placeAndLoad(linker, error)) << error;
    // ROM data may start at an odd address; code after it skips to an even one.
    expectPlaced(linker, {{"odd", "page", 0x11, 1}, {".cinit", "page", 0x0, 2}, {"code", "page", 0x2, 4}});

    Linker odd;
    ASSERT_TRUE(odd.AddCodePage(romMemory("page", 0, 0xFF), error));
    CoffBuilder c;
    c.procType(kytest::ENHAR_A);
    sized(c, "abs", STYP_TEXT | STYP_ABS, 2, 0x11);
    setInputs(odd, {c});
    EXPECT_FALSE(kytest::placeAndLoad(odd, error));
    EXPECT_EQ(error, "Absolute code section 'abs' must start at a word-aligned address.");
}

// Upper-case letters sort before lower-case ones in byte order, so Alpha comes before zeta
// regardless of the order of the sections in the object. The count is 2, not 3, because the empty
// section has no entry.
TEST(LinkerPlaceTest, InitialisationTable)
{
    // Entries in name byte order; an empty section gets none but is placed.
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddCodePage(romMemory("page", 0, 0xFF), error));
    ASSERT_TRUE(linker.AddDataBank(ramMemory("gpr", 0x20, 0x7F), error));
    CoffBuilder b = midro();
    sized(b, "zeta", STYP_DATA, 3);
    sized(b, "empty", STYP_DATA, 0);
    sized(b, "Alpha", STYP_DATA, 2);
    setInputs(linker, {b});
    ASSERT_TRUE(kytest::placeAndLoad(linker, error)) << error;
    const uint64_t table = linker.getInitTableSize();
    // The table has 2 count bytes and 6 bytes for each of two entries, 14 in all. Each byte takes
    // a two-byte ROM location here, so 28 bytes are allocated while cInitTable itself holds 14.
    EXPECT_EQ(table, 2u * (2 + 6 * 2));
    EXPECT_EQ(linker.cScn.at(".cinit").allocatedSize(), table);
    EXPECT_TRUE(linker.cScn.at("empty_i").isPlaced());
    // Narrowing to one byte loses nothing, as both memories end below 0x100; the high bytes of the
    // expected fields are therefore zero.
    const auto start = [&](const std::string &s) { return uint8_t(linker.cScn.at(s).allocatedStart()); };
    const std::string expected{'\x02', '\x00', char(start("Alpha_i")), '\x00', char(start("Alpha")), '\x00', '\x02',
                               '\x00', char(start("zeta_i")), '\x00', char(start("zeta")), '\x00', '\x03', '\x00'};
    const Data &data = linker.cInitTable;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data.bytes()), data.size()), expected);
}

// The section fits its bank, so the refusal comes from building the entry: a start of 0x10000 or
// more needs 17 bits, and cutting it to 16 would make the table point to a different address.
TEST(LinkerPlaceTest, InitialisationTableFieldsMustHoldTheirValues)
{
    // A data section beyond 16 bits on a device with 16-bit table fields.
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddCodePage(romMemory("page", 0, 0xFF), error));
    ASSERT_TRUE(linker.AddDataBank(ramMemory("gpr", 0x10000, 0x1007F), error));
    CoffBuilder b = midro();
    sized(b, "far", STYP_DATA, 3);
    setInputs(linker, {b});
    EXPECT_FALSE(kytest::placeAndLoad(linker, error));
    EXPECT_EQ(error, "section 'far' can not be entered in the initialization table: its RAM start does not fit in 2 "
                     "bytes.");
}

} // namespace

namespace {

// Records of owners that can be active together need separate storage. Without sharing, the three
// need 14 bytes and the bank has 10. Here f takes 0x20-0x25, h overlaps it from 0x20, and g must
// avoid f and takes 0x26-0x29, the last bytes of the bank.
TEST(LinkerPlaceTest, ActivationRecordsShareStorageOnlyWhenTheirOwnersNeverMeet)
{
    // Owners: f calls g; h meets neither. Records f 6, g 4, h 4 bytes.
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddDataBank(kytest::ramMemory("gpr", 0x20, 0x29), error));
    ASSERT_TRUE(linker.AddDataBank(kytest::ramMemory("prot", 0x40, 0x7F, true), error));
    // No input file is read in this test, so the widths that depend on the device are set by hand
    // before the allocator runs.
    linker.cRamWidthBits = 8;
    for (Memory &m : linker.cDataBanks)
        ASSERT_TRUE(m.setRangeWidths(8, error));
    // Owners are told apart by the address of their symbol, so three empty symbols are enough, but
    // they must outlive the linkers that point to them.
    const syment f{}, g{}, h{};
    const auto records3 = [&](Linker &l) {
        for (const auto &[name, owner, size] : {std::tuple{"f_rec", &f, 6u}, {"g_rec", &g, 4u}, {"h_rec", &h, 4u}}) {
            l.cScn.intern(name).cActRecFunc = owner;
            l.cScn.intern(name).setSize(size);
        }
    };
    records3(linker);
    linker.cInterferenceGraph.build({{&f, {&g}}}, {&f, &g, &h});

    // The allocator removes what it places, so an empty set is part of the successful result. A
    // multiset is needed because g and h have equal sizes; equal elements keep their insertion
    // order.
    std::multiset<std::pair<std::string, uint32_t>, pair_less> records{{"f_rec", 6}, {"g_rec", 4}, {"h_rec", 4}};
    ASSERT_TRUE(linker.allocateActUnassigned(records, linker.cDataBanks, error)) << error;
    EXPECT_TRUE(records.empty());
    Memory &gpr = linker.cDataBanks.front();
    // Largest first, the last inserted of equal sizes first: h at 0, f over
    // it at 0, g after f.
    EXPECT_EQ(gpr.getAllocatedStart("h_rec"), 0x20u);
    EXPECT_EQ(gpr.getAllocatedStart("f_rec"), 0x20u);
    EXPECT_EQ(gpr.getAllocatedStart("g_rec"), 0x26u);
    EXPECT_EQ(linker.cScn.at("g_rec").cMem, &gpr);
    EXPECT_EQ(linker.cScn.at("g_rec").allocatedStart(), 0x26u);

    // When all three meet, the third no longer fits the 10-byte bank, and
    // the protected bank is never used.
    Linker full;
    ASSERT_TRUE(full.AddDataBank(kytest::ramMemory("gpr", 0x20, 0x29), error));
    ASSERT_TRUE(full.AddDataBank(kytest::ramMemory("prot", 0x40, 0x7F, true), error));
    for (Memory &m : full.cDataBanks)
        ASSERT_TRUE(m.setRangeWidths(8, error));
    records3(full);
    // Now each owner can meet both others. f and h together use up the 10 bytes; the record named
    // in the message is g because h, inserted after it with the same size, is taken first.
    full.cInterferenceGraph.build({{&f, {&g, &h}}, {&g, {&h}}}, {&f, &g, &h});
    std::multiset<std::pair<std::string, uint32_t>, pair_less> all{{"f_rec", 6}, {"g_rec", 4}, {"h_rec", 4}};
    EXPECT_FALSE(full.allocateActUnassigned(all, full.cDataBanks, error));
    EXPECT_EQ(error, "section 'g_rec' can not fit the section. Section 'g_rec' length=0x00000004");
}

} // namespace

namespace {

// One section more than a two-byte count can express, since 65535 is 0xFFFF. The large page keeps
// lack of space from being the reason for the refusal.
TEST(LinkerPlaceTest, InitialisationTableCountIsTwoBytes)
{
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddCodePage(kytest::romMemory("page", 0, 0xFFFFF), error));
    // Set by hand because the sections are created directly in the linker and no object supplies a
    // processor type.
    linker.cDevice = 1;
    linker.cRomWidthBits = 12;
    for (uint32_t i = 0; i < 0x10000; ++i) {
        const std::string name = "d" + std::to_string(i);
        linker.cScn.intern(name).setType(Coff::data);
        linker.cScn.intern(name).setSize(1);
    }
    EXPECT_FALSE(linker.allocateInitTable(error));
    EXPECT_EQ(error, "too many initialized data sections for the initialization table: 65536 (at most 65535).");
    // The count is checked before anything is allocated, so a refused table leaves no section
    // placed.
    for (const ScnRecord *scn : linker.cScn.ordered())
        EXPECT_FALSE(scn->isPlaced());
}

} // namespace
