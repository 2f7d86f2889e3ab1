// Same-name sections merged into one set of attributes, the merged string
// table and the external symbol tables.
#include "LinkerFixtures.h"

#include <algorithm>
#include <iterator>

namespace {

using kytest::CoffBuilder;
using kytest::setInputs;
using kytest::sized;

struct Occurrence
{
    uint32_t flags;
    uint32_t size;
    uint32_t address = 0;
};

// A failing row leaves size at 0, since sizes are compared when the message is empty.
struct MergeCase
{
    const char *what;
    uint16_t proc;
    std::vector<Occurrence> occurrences;  // one per object, all named "s"
    std::string message;                  // empty: merged
    uint32_t size = 0;                    // merged size when it passes
};

TEST(LinkerSectionsTest, MergesSameNameSections)
{
    using namespace kytest;
    const uint32_t OVR = STYP_OVERLAY, ABS = STYP_ABS;
    // Sizes are rounded per contribution, before they are added. MIDRO_A has two bytes to a
    // program location, so 3 and 3 become 4 and 4 and give 8, where rounding the sum would leave
    // 6. ENHAR_A has one byte to a location, so 3 and 3 stay 6. Overlays share their space, so
    // 0x10 and 0x20 need 0x20. Some failing rows break two rules and so fix the order of the
    // tests: the last one mixes an absolute with a relocatable section, yet expects the
    // non-overlay message, not the one about absolute types.
    const std::vector<MergeCase> cases = {
        {"relocatable sizes add up", MIDRO_A, {{STYP_TEXT, 0x10}, {STYP_TEXT, 0x20}}, "", 0x30},
        // Every contribution, the last one too, is taken in whole locations.
        {"odd program contributions", MIDRO_A, {{STYP_TEXT, 3}, {STYP_TEXT, 3}}, "", 8},
        {"a lone odd program section", MIDRO_A, {{STYP_TEXT, 3}}, "", 4},
        {"an odd absolute program section", MIDRO_A, {{STYP_TEXT | ABS, 3, 0x10}}, "", 4},
        {"odd contributions on bytes", ENHAR_A, {{STYP_ROMDATA, 3}, {STYP_ROMDATA, 3}}, "", 6},
        {"overlays take the largest", MIDRO_A, {{STYP_BSS | OVR, 0x10}, {STYP_BSS | OVR, 0x20}}, "", 0x20},
        {"a zero-size section", MIDRO_A, {{STYP_BSS, 0}}, "", 0},
        {"absolute overlays at one address", MIDRO_A,
         {{STYP_BSS | OVR | ABS, 0x20, 0x40}, {STYP_BSS | OVR | ABS, 0x10, 0x40}}, "", 0x20},
        {"no kind", MIDRO_A, {{STYP_ABS, 2}}, "unknown section type for 's' in file 'o0.o'."},
        {"overlay against non-overlay, before any other test", MIDRO_A, {{STYP_TEXT, 2}, {STYP_BSS | OVR, 2}},
         "section overlay types for 's' do not match across input files."},
        {"absolute against relocatable overlay", MIDRO_A, {{STYP_BSS | OVR, 2}, {STYP_BSS | OVR | ABS, 2}},
         "section absolute types for 's' do not match across input files."},
        {"absolute overlays at two addresses", MIDRO_A,
         {{STYP_BSS | OVR | ABS, 2, 0x40}, {STYP_BSS | OVR | ABS, 2, 0x42}},
         "starting addresses for absolute overlay section 's' do not match across all input files."},
        {"kinds differ", MIDRO_A, {{STYP_DATA, 2}, {STYP_BSS, 2}},
         "section types for 's' do not match across input files."},
        {"share differs", MIDRO_A, {{STYP_BSS, 2}, {STYP_BSS | STYP_SHARED, 2}},
         "section share types for 's' do not match across input files."},
        {"access differs", MIDRO_A, {{STYP_BSS, 2}, {STYP_BSS | STYP_ACCESS, 2}},
         "section access types for 's' do not match across input files."},
        {"absolute non-overlay twice", MIDRO_A, {{STYP_BSS | ABS, 2, 0x40}, {STYP_BSS, 2}},
         "section 's' type is non-overlay and absolute but occurs in more than one input file."},
    };
    for (const MergeCase &c : cases) {
        SCOPED_TRACE(c.what);
        Linker linker;
        std::vector<CoffBuilder> objects;
        for (const Occurrence &o : c.occurrences) {
            CoffBuilder b;
            b.procType(c.proc);
            sized(b, "s", o.flags, o.size, o.address);
            objects.push_back(b);
        }
        setInputs(linker, objects);
        std::string error;
        // The device has to be known before the merge, as it decides how many bytes a program
        // location takes and so how odd sizes are rounded.
        ASSERT_TRUE(linker.verifyProcessor(error));
        EXPECT_EQ(linker.buildSectionAttribs(error), c.message.empty());
        EXPECT_EQ(error, c.message);
        if (c.message.empty()) {
            const ScnRecord &s = linker.cScn.at("s");
            EXPECT_TRUE(s.cHasSize && s.cHasFlags);
            EXPECT_EQ(s.cSize, c.size);
            // An absolute section keeps its size a second time in cAbsSize, and the two have to
            // agree after rounding: 3 bytes at 0x10 give 4 in both.
            if (s.cAbs) {
                EXPECT_EQ(s.cAbsSize, c.size);
            }
        }
    }
}

TEST(LinkerSectionsTest, AnEmptySectionNameIsRefused)
{
    // An inline name whose first byte is NUL reads as the empty name.
    Linker linker;
    CoffBuilder b;
    b.procType(kytest::MIDRO_A);
    sized(b, "s", STYP_TEXT | STYP_ABS, 2, 0x10);
    setInputs(linker, {b});
    Coff &coff = *linker.cCoff[0];
    scnhdr header = coff.cScnHdr.at("s");
    std::fill(std::begin(header._s_name), std::end(header._s_name), '\0');
    // A nonzero byte behind the NUL keeps the field from starting with four zero bytes, which in
    // COFF marks a name held in the string table.
    header._s_name[1] = 2;
    // The header map and the table from section number to name have to change together, or section
    // 1 would still lead to the old name s.
    coff.cScnHdr.clear();
    coff.cScnHdr[""] = header;
    coff.cScnNum[1] = "";
    std::string error;
    ASSERT_TRUE(linker.verifyProcessor(error));
    EXPECT_FALSE(linker.buildSectionAttribs(error));
    EXPECT_EQ(error, "a section in file 'o0.o' has an empty name.");
}

TEST(LinkerSectionsTest, NamesTheLinkerMakesAreRefused)
{
    struct Case
    {
        std::string section;
        uint32_t flags;
        bool stack;
    };
    // The names are reserved for different reasons: .cinit as it stands, .stack through the stack
    // description, .fill_ when digits follow, and data_i because it is the image name of the
    // section data that the objects here also hold.
    const std::vector<Case> cases = {
        {".cinit", STYP_ROMDATA, false},
        {".stack", STYP_BSS, true},
        {".fill_12", STYP_TEXT, false},
        {"data_i", STYP_ROMDATA, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        Linker linker;
        std::string error;
        if (c.stack) {
            ASSERT_TRUE(linker.AddStackDesc(StackDesc(8, ""), error));
        }
        CoffBuilder b;
        b.procType(kytest::MIDRO_A);
        sized(b, "data", STYP_DATA, 2);
        sized(b, c.section, c.flags, 2);
        setInputs(linker, {b});
        ASSERT_TRUE(linker.verifyProcessor(error));
        EXPECT_FALSE(linker.buildSectionAttribs(error));
        EXPECT_EQ(error,
                  "section '" + c.section + "' in file 'o0.o' has a name that the linker reserves for a section it makes.");
    }
    // Without a STACK directive ".stack" is an ordinary name, and so are
    // names that only look similar.
    Linker linker;
    std::string error;
    CoffBuilder b;
    b.procType(kytest::MIDRO_A);
    // Three near misses in one object: .stack with no stack description, .fill_ followed by a
    // letter, and code_i with no section code beside it.
    sized(b, ".stack", STYP_BSS, 2);
    sized(b, ".fill_x", STYP_TEXT, 2);
    sized(b, "code_i", STYP_TEXT, 2);
    setInputs(linker, {b});
    ASSERT_TRUE(linker.verifyProcessor(error));
    EXPECT_TRUE(linker.buildSectionAttribs(error)) << error;
}

// Of several reserved names the first in name order is reported, with the
// input that first holds it, whatever order the inputs bring them in.
TEST(LinkerSectionsTest, TheFirstReservedNameInNameOrderIsReported)
{
    Linker linker;
    std::string error;
    CoffBuilder first, second;
    first.procType(kytest::MIDRO_A);
    second.procType(kytest::MIDRO_A);
    // A search that stopped at the first input would report .fill_3 in o0.o. The name .cinit sorts
    // before it, so o1.o is named instead.
    sized(first, ".fill_3", STYP_TEXT, 2);
    sized(second, "zz", STYP_TEXT, 2);
    sized(second, ".cinit", STYP_ROMDATA, 2);
    setInputs(linker, {first, second});
    ASSERT_TRUE(linker.verifyProcessor(error));
    EXPECT_FALSE(linker.buildSectionAttribs(error));
    EXPECT_EQ(error, "section '.cinit' in file 'o1.o' has a name that the linker reserves for a section it makes.");
}

TEST(LinkerSectionsTest, ImageNamesAndSizes)
{
    Linker linker;
    // getInitRamName undoes getInitImageName by taking off a trailing _i. The bare _i stays whole,
    // since nothing would remain of it, and the suffix is matched in lower case, so x_I stays too.
    EXPECT_EQ(linker.getInitImageName("data"), "data_i");
    EXPECT_EQ(linker.getInitRamName("data_i"), "data");
    EXPECT_EQ(linker.getInitRamName("_i"), "_i");
    EXPECT_EQ(linker.getInitRamName("x_I"), "x_I");
    // With 12 or 14 bits a byte of data takes a whole two-byte location, so 5 bytes need 10, while
    // with 16 or 8 bits they need 5. The width is set directly here, without a device.
    for (const auto &[width, size] : std::vector<std::pair<uint16_t, uint64_t>>{{12, 10}, {14, 10}, {16, 5}, {8, 5}}) {
        linker.cRomWidthBits = width;
        EXPECT_EQ(linker.getInitImageSize(5), size) << width;
    }
}

// Runs the string and symbol phases on the objects.
std::string symbolPhases(Linker &linker, const std::vector<CoffBuilder> &objects)
{
    setInputs(linker, objects);
    // Merging rewrites the name offsets in the symbol tables, so it comes before the phases that
    // look names up.
    linker.mergeStringTbls();
    std::string error;
    // Definitions of all objects are collected before a reference is looked up, so an object may
    // refer to a symbol that a later one defines. A failure in the first phase skips the second.
    if (linker.buildExtSymDef(error) && linker.buildExtRefDef(error))
        return std::string();
    return error;
}

TEST(LinkerSectionsTest, ExternalSymbols)
{
    const auto object = [](const std::vector<std::string> &defs, const std::vector<std::string> &refs) {
        return kytest::objectBuilder(defs, refs);
    };
    struct Case
    {
        const char *what;
        bool stack;
        std::vector<CoffBuilder> objects;
        std::string message;
    };
    // _cinit can be referenced with no input defining it, because the linker supplies it, and an
    // input that defines it therefore counts as a second definition. _stack is treated the same
    // way once there is a stack description.
    const std::vector<Case> cases = {
        {"every reference bound", false, {object({"_a"}, {"_b", "_cinit"}), object({"_b"}, {"_a"})}, ""},
        {"a second definition", false, {object({"_a"}, {}), object({"_a"}, {})},
         "symbol '_a' has multiple definitions."},
        {"an input may not define _cinit", false, {object({"_cinit"}, {})}, "symbol '_cinit' has multiple definitions."},
        {"_stack is free without a STACK directive", false, {object({"_stack"}, {}), object({}, {"_stack"})}, ""},
        {"_stack is the linker's with one", true, {object({"_stack"}, {})}, "symbol '_stack' has multiple definitions."},
        {"_stksize undefined without a directive", false, {object({}, {}), object({"_x"}, {"_stksize"})},
         "could not find definition of symbol '_stksize' in file 'o1.o'."},
        {"section-name references wait for relocation", false, {object({}, {".nosuchsection"})}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Linker linker;
        std::string error;
        if (c.stack) {
            ASSERT_TRUE(linker.AddStackDesc(StackDesc(8, ""), error));
        }
        EXPECT_EQ(symbolPhases(linker, c.objects), c.message);
    }

    // A static symbol may share its name with another object's.
    CoffBuilder a = kytest::objectBuilder({});
    // Both objects define _local, and as static symbols they stay out of the table of external
    // definitions, so no multiple definition is reported.
    a.symbol("_local", 0, 1, 0, C_STAT);
    CoffBuilder b = kytest::objectBuilder({"_x"});
    b.symbol("_local", 0, 1, 0, C_STAT);
    Linker linker;
    EXPECT_EQ(symbolPhases(linker, {a, b}), "");
}

TEST(LinkerSectionsTest, OneStringTableForTheWholeLink)
{
    CoffBuilder a = kytest::objectBuilder({"a_long_symbol_name"});
    a.fileSymbol("source_file.asm");
    sized(a, "a_long_section_name", STYP_TEXT, 2);
    CoffBuilder b = kytest::objectBuilder({}, {"a_long_symbol_name"});
    b.string("zz_unused_string");
    // A ".file" symbol that lost its aux entry is left alone.
    b.symbol(".file", 0, N_DEBUG, 0, C_FILE);
    Linker linker;
    EXPECT_EQ(symbolPhases(linker, {a, b}), "");

    // Strings are sorted and stored once, although both objects use a_long_symbol_name. Offsets
    // start at 4, behind the table's length field, and grow by the length plus a NUL: 19
    // characters put the second string at 4 + 20 = 24, 18 put the third at 24 + 19 = 43 and 15 put
    // the last at 43 + 16 = 59.
    const Coff::StringTbl expected = {{4, "a_long_section_name"},
                                      {24, "a_long_symbol_name"},
                                      {43, "source_file.asm"},
                                      {59, "zz_unused_string"}};
    EXPECT_EQ(linker.cOutput.cStringTbl, expected);
    // The inputs receive the whole merged table, not just their own strings, so an offset means
    // the same string in whichever object it is read.
    for (const auto &coff : linker.cCoff) {
        EXPECT_EQ(coff->cStringTbl, expected);
        EXPECT_TRUE(coff->verify());
    }
    const Coff &first = *linker.cCoff[0];
    EXPECT_EQ(Coff::getName(first.cScnHdr.at("a_long_section_name"), first.cStringTbl), "a_long_section_name");
    EXPECT_EQ(nameOffset(first.cSymbolTbl[0]), 24u);
    EXPECT_EQ(nameOffset(linker.cCoff[1]->cSymbolTbl[0]), 24u);
    // The reference is bound to the definition.
    EXPECT_EQ(linker.cExtRefDef.at(&linker.cCoff[1]->cSymbolTbl[0]), &first.cSymbolTbl[0]);
    // Entry 0 is the external symbol, 1 the .file symbol and 2 its aux entry, which holds the
    // offset of the long file name and has to be adjusted by the merge as well.
    const aux_file file = asAux<aux_file>(first.cSymbolTbl[2]);
    EXPECT_EQ(file.x_offset, 43u);
}

} // namespace
