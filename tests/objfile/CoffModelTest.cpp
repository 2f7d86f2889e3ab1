// The Coff model: names by the long-name rule, section kinds and flags,
// external-symbol tests, copying.

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

#include "Coff.h"
#include "support/CoffBuilder.h"

namespace {

// A fatal report prints on standard output; the death test sees stderr.
#define EXPECT_FATAL(statement, text)                                                                         \
    EXPECT_EXIT(                                                                                              \
        {                                                                                                     \
            std::cout.rdbuf(std::cerr.rdbuf());                                                               \
            statement;                                                                                        \
        },                                                                                                    \
        ::testing::ExitedWithCode(1), text)

// Offsets follow the COFF layout, in which a four-byte length comes first and each string ends
// with a zero: 4 + 11 + 1 = 16, then 16 + 16 + 1 = 33. The first name is repeated at 33 to test
// duplicates.
Coff::StringTbl strings()
{
    return {{4, "a_long_name"}, {16, "another_long_one"}, {33, "a_long_name"}};
}

TEST(CoffNames, InlineAndLongNamesRoundTrip)
{
    const Coff::StringTbl table = strings();
    // The boundary is eight characters: "exactly8" still fits inline, and longer names need a
    // table entry. Symbols and section headers must follow the same rule.
    for (const char *name : {"a", ".code", "exactly8", "a_long_name", "another_long_one"}) {
        syment s;
        Coff::setName(s, table, name);
        EXPECT_EQ(Coff::getName(s, table), name);
        EXPECT_EQ(Coff::needsString(s), std::strlen(name) > 8) << name;
        scnhdr h;
        Coff::setName(h, table, name);
        EXPECT_EQ(Coff::getName(h, table), name);
        EXPECT_EQ(Coff::needsString(h), std::strlen(name) > 8) << name;
    }
    syment eight;
    Coff::setName(eight, table, "exactly8");
    // Compared as raw bytes because a full name field has no terminator.
    EXPECT_EQ(0, std::memcmp(eight._n_name, "exactly8", 8));

    // A name held twice is stored by its lower offset.
    syment twice;
    Coff::setName(twice, table, "a_long_name");
    EXPECT_EQ(nameOffset(twice), 4u);

    // Storing a short name clears the whole field first.
    syment reused;
    // Leftover bytes after a short name would be read back as part of it: "ab" would become
    // "abzzzzzz".
    std::memcpy(reused._n_name, "zzzzzzzz", 8);
    Coff::setName(reused, table, "ab");
    EXPECT_EQ(0, std::memcmp(reused._n_name, "ab\0\0\0\0\0\0", 8));

    // Inline names stop at the first zero byte.
    syment odd;
    // The first four bytes are not all zero, so this is an inline name, and the bytes after the
    // zero are ignored.
    std::memcpy(odd._n_name, "abc\0xyzw", 8);
    EXPECT_EQ(Coff::getName(odd, table), "abc");

    aux_file file;
    file.x_offset = 16;
    EXPECT_EQ(Coff::getName(file, table), "another_long_one");
}

// Each statement runs in a child process that must exit with code 1, so whatever it does to these
// records does not reach the next check. The expected text is a regular expression searched for in
// the child's error output.
TEST(CoffNamesDeathTest, UnresolvedNamesEndTheProgram)
{
    const Coff::StringTbl table = strings();
    // Lookup needs the exact start of a string. Offset 5 lies within the one starting at 4 and
    // must not yield its tail.
    syment inside;
    inside._n_name[4] = 5;  // long form, offset 5: inside a string
    EXPECT_FATAL(Coff::getName(inside, table), "Error - Unable to find symbol name in string table.\nErrors    : 1");
    scnhdr header;
    header._s_name[4] = 99;
    EXPECT_FATAL(Coff::getName(header, table), "Error - Unable to find section name in string table.");
    aux_file file;
    file.x_offset = 0;
    EXPECT_FATAL(Coff::getName(file, table), "Error - Unable to find aux_file name in string table.");
    // setName looks up a long name and does not add it, so the table has to hold the name
    // beforehand. The nine-character name below is one over the inline limit.
    EXPECT_FATAL(Coff::setName(header, table, "not_in_the_table"),
                 "Error - Could not find section name 'not_in_the_table' in string table.");
    EXPECT_FATAL(Coff::setName(inside, table, "ninechars"),
                 "Error - Could not find symbol name 'ninechars' in string table.");
}

// An empty name cannot be stored: an all-zero field would read as a long name at offset 0. It is
// caught by an assertion, whose text reaches standard error without the redirection that
// EXPECT_FATAL needs.
TEST(CoffNamesDeathTest, EmptyNameIsAnInternalFault)
{
    syment s;
    EXPECT_DEATH(Coff::setName(s, strings(), ""), "Assertion failed: !text.empty\\(\\)");
    scnhdr h;
    EXPECT_DEATH(Coff::setName(h, strings(), ""), "Assertion failed");
    // A name counts up to its first zero character: this one is empty too.
    EXPECT_DEATH(Coff::setName(s, strings(), std::string("\0abc", 4)), "Assertion failed: !text.empty\\(\\)");
}

TEST(CoffSections, KindAndPlacement)
{
    // When several kind bits are set, one fixed kind wins, such as bss over romdata. Placement
    // bits do not affect the choice: an absolute flag alone gives none, and overlay leaves actrec
    // as it is.
    struct Case
    {
        uint32_t flags;
        Coff::ScnType type;
    } cases[] = {
        {0, Coff::none},          {STYP_ABS, Coff::none},      {STYP_TEXT, Coff::text},
        {0x60, Coff::text},       {STYP_DATA, Coff::data},     {STYP_BSS | STYP_ROMDATA, Coff::bss},
        {STYP_ROMDATA, Coff::romdata}, {STYP_ACTREC | STYP_OVERLAY, Coff::actrec},
    };
    for (const Case &c : cases) {
        scnhdr h;
        h.s_flags = c.flags;
        EXPECT_EQ(Coff::getScnType(h), c.type) << std::hex << c.flags;
    }

    scnhdr h;
    h.s_flags = STYP_ABS | STYP_SHARED | STYP_OVERLAY | STYP_ACCESS;
    EXPECT_TRUE(Coff::isAbs(h) && Coff::isShared(h) && Coff::isOverlay(h) && Coff::isAccess(h));
    // The flags are replaced, not merged: the header held four placement bits, and only those
    // requested here remain beside the kind. The next call, with none and three false values,
    // therefore clears the word.
    Coff::setScnFlags(h, Coff::romdata, false, true, true);
    EXPECT_EQ(h.s_flags, 0xA100u);
    Coff::setScnFlags(h, Coff::none, false, false, false);
    EXPECT_EQ(h.s_flags, 0u);
    Coff::setScnFlags(h, Coff::actrec, true, false, false);
    EXPECT_EQ(h.s_flags, 0x11000u);
    // A value outside the enumeration adds no kind bit, and the previous 0x11000 is still cleared.
    Coff::setScnFlags(h, Coff::ScnType(9), false, false, false);
    EXPECT_EQ(h.s_flags, 0u);
}

TEST(CoffSymbols, ExternalDefinitionAndReference)
{
    syment s;
    s.n_sclass = C_EXT;
    // Among these section numbers only 1 makes an external symbol a definition and only 0 a
    // reference; the negative ones are neither.
    for (int scnum : {-2, -1, 0, 1}) {
        s.n_scnum = int16_t(scnum);
        EXPECT_EQ(Coff::isExtDefinition(s), scnum == 1) << scnum;
        EXPECT_EQ(Coff::isExtReference(s), scnum == 0) << scnum;
    }
    // The section number is still 1 from the last pass, so only the change of class can make the
    // definition test fail. Setting it to 0 does the same for the reference test.
    s.n_sclass = C_STAT;
    EXPECT_FALSE(Coff::isExtDefinition(s));
    s.n_scnum = 0;
    EXPECT_FALSE(Coff::isExtReference(s));
}

TEST(CoffModel, NewObjectIsEmptyAndZero)
{
    Coff c;
    unsigned char zero[FILHSZ] = {}, image[FILHSZ];
    // Comparing encoded images checks the fields without depending on padding inside the structs.
    // The buffer is sized for the file header, 20 bytes, which also holds the 16 of the optional
    // header.
    encode(c.cFileHdr, image);
    EXPECT_EQ(0, std::memcmp(zero, image, FILHSZ));
    encode(c.cOptHdr, image);
    EXPECT_EQ(0, std::memcmp(zero, image, OPTHSZ));
    EXPECT_TRUE(c.cName.empty() && c.cScnNum.empty() && c.cSymbolTbl.empty() && c.cStringTbl.empty());
}

TEST(CoffModel, CopiesAreDeepAndSelfAssignmentKeepsAll)
{
    kytest::CoffBuilder b;
    b.section(".code", STYP_TEXT, {1, 2, 3});
    b.reloc(".code", 0, 0, RELOCT_CALL);
    b.line(".code", 0, 1, 0);
    // The name is over eight characters, so it goes to the string table, at offset 4 as its first
    // entry. The checks below rely on that.
    b.symbol("a_long_symbol_name", 0, 1, 0, C_EXT);
    // A reference into the builder, so b has to outlive its use.
    Coff &source = b.coff();

    // The copy is changed in its raw data, relocations, symbols and strings, and the source is
    // then checked in each; storage shared between the two would show the change there.
    Coff copy(source);
    copy.cRawData[".code"].bytes()[0] = 9;
    copy.cRelocInfo[".code"][0].r_type = RELOCT_GOTO;
    copy.cSymbolTbl[0].n_value = 5;
    copy.cStringTbl.clear();
    EXPECT_EQ(source.cRawData[".code"].bytes()[0], 1);
    EXPECT_EQ(source.cRelocInfo[".code"][0].r_type, RELOCT_CALL);
    EXPECT_EQ(source.cSymbolTbl[0].n_value, 0u);
    EXPECT_EQ(source.cStringTbl.size(), 1u);

    Coff assigned;
    assigned = source;
    EXPECT_EQ(assigned.cName, source.cName);
    EXPECT_EQ(assigned.cRawData[".code"].size(), 3u);
    EXPECT_EQ(assigned.cAuxKind, source.cAuxKind);

    Coff &alias = assigned;
    // Both sides are the same object, so an assignment that released its old contents before
    // copying would lose the data checked next.
    assigned = alias;
    EXPECT_EQ(assigned.cRawData[".code"].bytes()[2], 3);
    EXPECT_EQ(assigned.cStringTbl.at(4), "a_long_symbol_name");
}

} // namespace
