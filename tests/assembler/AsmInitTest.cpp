/*
 * Checks the tables of directives, instructions and pseudo-ops, the look-ups over them and the
 * choice of a processor. Row numbers count from 1 with 0 for no match, so a found row is read at
 * index row - 1. The halving searches need sorted tables, which is tested first, and the hashed
 * look-up is then held against the same tables, row by row. The processor tests separate choosing
 * a part, which fills the processor state, from using it, which also tells the debug file and the
 * symbol table. The last test follows such a choice into the bytes of an object file.
 */
#include "AsmFixture.h"

#include "AsmInit.h"
#include "Directiv.h"
#include "ObjFile.h"
#include "SymTab.h"
#include "TestParts.h"

#include <string>

namespace {

class AsmInitTest : public AsmFixture
{
};

// Asks for strictly rising names, so a duplicate fails as well as a wrong order. An empty table or
// one with a single row passes.
template <class Row> void expectSorted(const Row *rows, int32_t count)
{
    for (int32_t i = 1; i < count; ++i)
        EXPECT_LT(std::string(rows[i - 1].cName), std::string(rows[i].cName));
}

TEST_F(AsmInitTest, TablesAreCompleteAndSorted)
{
    EXPECT_EQ(kDirectiveCount, 84);
    expectSorted(kDirectives, kDirectiveCount);
    // Each row gives a core type and the sizes of its two tables. Cores 5, 6 and 0 have neither
    // table, and cores 3, 4 and 7 have instructions but no pseudo-ops.
    struct Case
    {
        uint8_t core;
        int32_t instructions, pseudoOps;
    } cases[] = {{1, 33, 30}, {2, 37, 30}, {3, 56, 0}, {4, 59, 0}, {5, 0, 0}, {6, 0, 0}, {7, 85, 0}, {0, 0, 0}};
    for (const Case &c : cases) {
        // No table has -1 rows, so a look-up that failed to set the count would be noticed.
        int32_t count = -1;
        const OpcodeRow *rows = instructionTable(c.core, count);
        EXPECT_EQ(count, c.instructions) << int(c.core);
        if (rows)
            expectSorted(rows, count);
        const PseudoOpRow *pseudo = pseudoOpTable(c.core, count);
        EXPECT_EQ(count, c.pseudoOps) << int(c.core);
        if (pseudo)
            expectSorted(pseudo, count);
    }
}

TEST_F(AsmInitTest, Searches)
{
    // 99 is a starting value that the first look-up must overwrite with the rule of its row.
    uint16_t rule = 99;
    EXPECT_EQ(findDirective("#define", rule), 1);
    EXPECT_EQ(rule, kOperandRequired);
    // The directive table has 84 rows, so this is the last one, as "#define" is the first; both
    // ends of the search are reached, and lower case matches too.
    EXPECT_EQ(findDirective("__maxrom", rule), 84);
    EXPECT_GT(findDirective("endc", rule), 0);
    EXPECT_EQ(rule, kOperandNone);
    EXPECT_GT(findDirective("Udata_Shr", rule), 0);
    EXPECT_EQ(rule, kOperandOptional);
    EXPECT_EQ(findDirective("ENDX", rule), 0);
    EXPECT_EQ(findDirective("", rule), 0);
    // Trailing blanks belong to the word and are not trimmed, so this is not EQU.
    EXPECT_EQ(findDirective("EQU" + std::string(40, ' '), rule), 0);

    int32_t count = 0;
    const OpcodeRow *core7 = instructionTable(7, count);
    // These words are in the core 7 table whatever the mode, but they count as instructions only
    // while cExtendedOn is set.
    for (const char *word : {"ADDFSR", "pushl", "CALLW", "MOVSS"}) {
        st().proc.cExtendedOn = false;
        EXPECT_EQ(findInstruction(st(), core7, word, count), 0) << word;
        st().proc.cExtendedOn = true;
        EXPECT_GT(findInstruction(st(), core7, word, count), 0) << word;
    }
    int32_t row = findInstruction(st(), core7, "xorwf", count);
    // The last name in the table gives a row equal to the count, which is valid because rows count
    // from 1.
    ASSERT_EQ(row, count);
    EXPECT_EQ(core7[row - 1].cBase, 0x1800u);
    const PseudoOpRow *pseudo = pseudoOpTable(2, count);
    row = findPseudoOp(pseudo, "setlat", count);
    ASSERT_GT(row, 0);
    EXPECT_EQ(pseudo[row - 1].cBase, 0x000C);
    // RETURN is a pseudo-op for core 1 but not for core 2, so the answer depends on the table
    // passed in.
    EXPECT_EQ(findPseudoOp(pseudo, "RETURN", count), 0);
    pseudo = pseudoOpTable(1, count);
    EXPECT_GT(findPseudoOp(pseudo, "RETURN", count), 0);
}

// The one hashed look-up must give every table's own row for each of its
// names in any case, and nothing for near misses.
template <class Row> void expectEveryNameFound(const Row *rows, int32_t count, int32_t slot)
{
    for (int32_t i = 0; i < count; ++i) {
        std::string name = rows[i].cName;
        std::string lower = name;
        // Only A to Z are changed, so names with signs such as # or _ keep them.
        for (char &c : lower)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        for (const std::string &word : {name, lower}) {
            const WordRows *found = findWord(word);
            ASSERT_NE(found, nullptr) << word;
            EXPECT_EQ(found->cRows[slot], i + 1) << word;
        }
        // The longer or shorter word may itself be a name in some table, so a result is allowed as
        // long as it does not point to this row.
        EXPECT_TRUE(findWord(name + "X") == nullptr || findWord(name + "X")->cRows[slot] != i + 1) << name;
        EXPECT_TRUE(findWord(name.substr(0, name.size() - 1)) == nullptr
                    || findWord(name.substr(0, name.size() - 1))->cRows[slot] != i + 1)
            << name;
        // The word is compared by its full length: a zero byte at the end makes it another word.
        // It is built with a count because a literal "\0" would append nothing.
        EXPECT_EQ(findWord(name + std::string(1, '\0')), nullptr) << name;
    }
}

TEST_F(AsmInitTest, OneLookUpFindsEveryTablesRow)
{
    expectEveryNameFound(kDirectives, kDirectiveCount, kDirectiveSlot);
    // findInstruction turns away the extended words of core 7 while this is off; findWord takes no
    // state and does not depend on it.
    st().proc.cExtendedOn = true;
    for (uint8_t core : {1, 2, 3, 4, 7}) {
        int32_t count = 0;
        const OpcodeRow *rows = instructionTable(core, count);
        expectEveryNameFound(rows, count, instructionSlot(core));
        // The halving search over part of a table still works.
        EXPECT_EQ(findInstruction(st(), rows, rows[0].cName, 1), 1) << int(core);
        // The count passed leaves out the last row, so its name must not be found even though it
        // stands right behind the range.
        EXPECT_EQ(findInstruction(st(), rows, rows[count - 1].cName, count - 1), 0) << int(core);
    }
    for (uint8_t core : {1, 2}) {
        int32_t count = 0;
        expectEveryNameFound(pseudoOpTable(core, count), count, pseudoOpSlot(core));
    }
    for (uint8_t core : {0, 5, 6}) {
        // Cores without tables have slot -1, which must not be used as an index into cRows.
        EXPECT_EQ(instructionSlot(core), -1);
        EXPECT_EQ(pseudoOpSlot(core), -1);
    }
    EXPECT_EQ(findWord(""), nullptr);
    EXPECT_EQ(findWord("NO_SUCH_WORD"), nullptr);
    EXPECT_EQ(findWord(std::string(40, 'A')), nullptr);
}

TEST_F(AsmInitTest, SelectProcessor)
{
    openFiles();
    // The table's part: the core and memory of the row, and which row it was.
    ProcessorChoice chosen;
    // The "ziv" prefix is accepted but not kept: the key reported below is the bare part name.
    EXPECT_EQ(selectProcessor(st(), std::string("ziv") + testparts::P14, &chosen), 1);
    EXPECT_EQ(st().proc.cCoreType, 2);
    // This is the last address and not the size, so 0x3FF stands for 1024 words.
    EXPECT_EQ(st().proc.cLastProgramAddress, 0x3FF);
    EXPECT_EQ(st().proc.cBankMask, 0x7Fu);
    EXPECT_EQ(st().proc.cBanks, 2);
    EXPECT_FALSE(st().proc.cConfig2);
    EXPECT_EQ(st().proc.cAddrUnit, AddrUnit::Word);
    EXPECT_EQ(chosen.cKey, testparts::P14);
    EXPECT_EQ(chosen.cRomWidth, 14u);
    EXPECT_EQ(chosen.cId, st().proc.cProcessorId);
    // Telling the others is its caller's.
    EXPECT_TRUE(st().cod.cProcessorName.empty());
    // The part's symbol is its name behind two underscores. It is still unknown after
    // selectProcessor and becomes a variable once useProcessor has run.
    std::string symbol = std::string("__") + testparts::P14;
    EXPECT_EQ(symbolTypeOf(st(), symbol), kKindUnknown);

    EXPECT_EQ(useProcessor(st(), std::string("ziv") + testparts::P14), 1);
    EXPECT_EQ(st().cod.cProcessorName, testparts::P14);
    EXPECT_EQ(symbolTypeOf(st(), symbol), kKindVariable);

    // The same row without the family prefix; then a larger part of the core.
    EXPECT_EQ(useProcessor(st(), testparts::P14), 1);
    EXPECT_EQ(useProcessor(st(), testparts::P14L), 1);
    EXPECT_EQ(st().proc.cLastProgramAddress, 0x1FFF);
    // Another core type changes nothing, and an unknown name names nothing.
    EXPECT_EQ(useProcessor(st(), testparts::P12), -1);
    EXPECT_EQ(useProcessor(st(), "NOSUCH"), 0);
    EXPECT_EQ(st().proc.cCoreType, 2);
    EXPECT_EQ(st().cod.cProcessorName, testparts::P14L);
    // The five are the useProcessor calls: prefixed, bare, larger part, other core, unknown name.
    // The two that failed warn as well.
    EXPECT_EQ(st().diag.cWarnings, 5); // Warning[223] for every selection after the first
}

TEST_F(AsmInitTest, CoreTypesOfTheTestParts)
{
    struct Case
    {
        const char *name;
        uint8_t core;
        int32_t last;
        AddrUnit unit;
    } cases[] = {{testparts::P12, 1, 0x1FF, AddrUnit::Word},  {testparts::P12L, 1, 0x7FF, AddrUnit::Word},
                 {testparts::P16, 3, 0x7FF, AddrUnit::Word},  {testparts::P16M, 4, 0xFFF, AddrUnit::Word},
                 {"EEPROM8", 5, 0xFFFF, AddrUnit::None},     {"eeprom16", 6, 0xFFFF, AddrUnit::None},
                 {"ENHAR", 7, 0x7FFF, AddrUnit::Byte}};
    for (const Case &c : cases) {
        // Each part needs a state of its own, since a state that has a core refuses a part of
        // another core type.
        AsmState s(cBoxes, cStatus, cAbort, cEnv);
        ASSERT_EQ(selectProcessor(s, c.name), 1) << c.name;
        EXPECT_EQ(s.proc.cCoreType, c.core) << c.name;
        EXPECT_EQ(s.proc.cLastProgramAddress, c.last) << c.name;
        EXPECT_EQ(s.proc.cAddrUnit, c.unit) << c.name;
    }
}

TEST_F(AsmInitTest, GenericEnharInExtendedModeWritesItsOwnCode)
{
    // Object output, the extended mode and the open spools are all set up before the processor is
    // chosen, so that the choice finds them in place.
    st().opt.cObjectSwitch = true;
    st().proc.cExtendedOn = true;
    openObjectSpools(st(), cDir.file("x.O"));
    ASSERT_EQ(useProcessor(st(), "ENHAR"), 1);
    EXPECT_TRUE(st().proc.cGenericRow);
    EXPECT_EQ(st().proc.cAccessBoundary, 0xF60u);
    std::vector<uint8_t> image = finishObjectFile(st());
    // The checks below read up to index 25, so a shorter image has to stop the test here.
    ASSERT_GE(image.size(), 36u);
    // Two-byte values are stored low byte first: 0x20 at 24 and 0x46 at 25 make 0x4620.
    EXPECT_EQ(image[24] | (image[25] << 8), 0x4620);
    EXPECT_EQ(image[18] | (image[19] << 8), 0x4000); // extended
}

} // namespace
