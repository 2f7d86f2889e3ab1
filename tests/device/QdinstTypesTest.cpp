// Type names and the mnemonic lookup of each family.

#include "qdinst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace {

// The names are the mnemonics in ascending order, then the two directives
// the assembler treats as instructions; checked by their properties and a
// few fixed points rather than against a second copy of the table.
TEST(QdinstTypes, NamesOfAllTypes)
{
    std::set<std::string> seen;
    for (unsigned t = 1; t <= 106; ++t) {
        const char *name = getInstName(t);
        // An ASSERT, since the lines below build a std::string from the pointer, which must not be
        // null.
        ASSERT_NE(name, nullptr) << "type " << t;
        EXPECT_NE(std::string(name), "") << "type " << t;
        EXPECT_TRUE(seen.insert(name).second) << "type " << t << " repeats " << name;
        // Compares each name with the one before it, so it starts at 2. It ends at 104 because the
        // directives at 105 and 106 stand outside the ascending order.
        if (t >= 2 && t <= 104) {
            EXPECT_LT(std::string(getInstName(t - 1)), std::string(name)) << "type " << t;
        }
    }
    EXPECT_EQ(seen.size(), 106u);
    const struct
    {
        InstType type;
        const char *name;
    } fixed[] = {{INST_ADDFSR, "ADDFSR"}, {INST_BCF, "BCF"},       {INST_BSF, "BSF"},     {INST_MOVLB, "MOVLB"},
                 {INST_MOVLR, "MOVLR"},   {INST_MOVLW, "MOVLW"},   {INST_MOVWF, "MOVWF"}, {INST_RETLW, "RETLW"},
                 {INST_XORWF, "XORWF"},   {INST_BANKSEL, "BANKSEL"}, {INST_PAGESEL, "PAGESEL"}};
    for (const auto &f : fixed)
        EXPECT_STREQ(getInstName(unsigned(f.type)), f.name);
    // The loop above ties constants to names but would still pass if both moved together. These
    // lines pin the numbers themselves.
    EXPECT_EQ(INST_ADDFSR, 1);
    EXPECT_EQ(INST_BCF, 9);
    EXPECT_EQ(INST_BSF, 17);
    EXPECT_EQ(INST_MOVLB, 48);
    EXPECT_EQ(INST_MOVLR, 49);
    EXPECT_EQ(INST_MOVLW, 50);
    EXPECT_EQ(INST_MOVWF, 54);
    EXPECT_EQ(INST_RETLW, 68);
    EXPECT_EQ(INST_XORWF, 104);
    EXPECT_EQ(INST_BANKSEL, 105);
    EXPECT_EQ(INST_PAGESEL, 106);
}

// Which of the 106 names each family knows, found through the lookup.
int familySize(InstSet set, int extendedMode)
{
    int count = 0;
    for (unsigned t = 1; t <= 106; ++t) {
        // -7 is no type, so it shows whether the lookup wrote to the out argument: a match must
        // store exactly t, and a miss must leave -7 in place.
        InstType type = -7;
        if (mnemonic2type(getInstName(t), &type, set, extendedMode)) {
            EXPECT_EQ(type, static_cast<InstType>(t)) << getInstName(t);
            ++count;
        } else {
            EXPECT_EQ(type, -7) << "out argument touched for " << getInstName(t);
        }
    }
    return count;
}

TEST(QdinstTypes, FamilySizes)
{
    EXPECT_EQ(familySize(TARNA, 0), 33);
    EXPECT_EQ(familySize(MIDRO, 0), 37);
    EXPECT_EQ(familySize(HIVEK, 0), 61);
    // Extended mode adds eight types to ENHAR, PUSHL and CALLW among them. The other families do
    // not react to the flag, as the TARNA line below shows.
    EXPECT_EQ(familySize(ENHAR, 0), 82);
    EXPECT_EQ(familySize(ENHAR, 1), 90);
    EXPECT_EQ(familySize(TARNA, 1), 33);
}

TEST(QdinstTypes, EnharLacksExactlyFourteenMnemonics)
{
    const std::string lacking[] = {"CLRW", "LCALL", "MOVFP", "MOVLR", "MOVPF", "NEGW", "OPTION",
                                   "RLF", "RRF", "TABLRD", "TABLWT", "TLRD", "TLWT", "TRIS"};
    // Stops at 104 to leave out the two directives. Of the 104 mnemonics 14 are lacking, which
    // leaves the 90 counted above with extended mode on.
    for (unsigned t = 1; t <= 104; ++t) {
        const std::string name = getInstName(t);
        InstType type = 0;
        // find returns the end when the name is not in the list, so true here means that ENHAR
        // must know the mnemonic.
        const bool expected = std::find(std::begin(lacking), std::end(lacking), name) == std::end(lacking);
        EXPECT_EQ(mnemonic2type(name.c_str(), &type, ENHAR, 1), expected ? 1 : 0) << name;
    }
}

// One lookup by name, family and flag. When expected is 0, the test also demands that the out
// argument keeps its starting value.
struct LookupCase {
    const char *mnemonic;
    InstSet set;
    int extendedMode;
    InstType expected; // 0: no match
};

TEST(QdinstTypes, MnemonicLookup)
{
    // Letter case does not matter, and any flag other than 0, such as 2 or -1, turns extended mode
    // on. That mode matters to ENHAR alone: PUSHL stays unknown to the other three even with the
    // flag set.
    const LookupCase cases[] = {
        {"addlw", MIDRO, 0, INST_ADDLW}, {"AdDlW", MIDRO, 0, INST_ADDLW}, {"addlw", TARNA, 0, 0},
        {"PUSHL", ENHAR, 0, 0},          {"PUSHL", ENHAR, 1, INST_PUSHL}, {"pushl", ENHAR, 2, INST_PUSHL},
        {"PUSHL", ENHAR, -1, INST_PUSHL}, {"PUSHL", MIDRO, 1, 0},         {"PUSHL", HIVEK, 1, 0},
        {"PUSHL", TARNA, 1, 0},          {"WORD2", ENHAR, 0, INST_WORD2}, {"word2", ENHAR, 1, INST_WORD2},
        {"WORD2", MIDRO, 0, 0},          {"WORD2", HIVEK, 0, 0},          {"WORD2", TARNA, 0, 0},
        {"TRIS", HIVEK, 0, 0},           {"TRIS", ENHAR, 1, 0},           {"TRIS", TARNA, 0, INST_TRIS},
        {"TBLRDPOSTINC", ENHAR, 0, INST_TBLRDPOSTINC},
        {"CALLW", ENHAR, 0, 0},          {"callw", ENHAR, 1, INST_CALLW},
    };
    for (const LookupCase &c : cases) {
        InstType type = -7;
        EXPECT_EQ(mnemonic2type(c.mnemonic, &type, c.set, c.extendedMode), c.expected != 0 ? 1 : 0)
            << c.mnemonic << " in family " << c.set << " flag " << c.extendedMode;
        EXPECT_EQ(type, c.expected != 0 ? c.expected : -7) << c.mnemonic;
    }
}

TEST(QdinstTypes, OnlyWholeNamesMatch)
{
    for (InstSet set : {MIDRO, HIVEK, TARNA, ENHAR}) {
        // Covers a space on either side, a mere beginning of a name, the empty text, a longer word
        // and a digit in place of a letter. The directives are refused too, although getInstName
        // has names for them, so the lookup does not simply search that table.
        for (const char *text : {" NOP", "NOP ", "NO", "", "NOPE", "N0P", "BANKSEL", "PAGESEL", "banksel"}) {
            InstType type = -7;
            EXPECT_EQ(mnemonic2type(text, &type, set, 1), 0) << "'" << text << "' in family " << set;
            EXPECT_EQ(type, -7);
        }
    }
}

} // namespace
