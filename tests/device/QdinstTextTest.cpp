// The one-line instruction text and its word count.

#include "qdinst.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks what disasm returns: a mnemonic padded to a column, the operands, and the number of
// program words used. One test runs fixed rows over wildcard addresses and flags, another builds a
// word of each ENHAR type with the codec's own setters, and a last one sweeps the 65536 word
// values through each family. disasm returns a pointer into a buffer kept per family, so the tests
// copy the text to a std::string before the next call, except where the sharing itself is tested.
constexpr uint32_t kAnyAddress = 0xA5A5A5A5; // the row holds for every address
constexpr unsigned kNoWord2 = 0xF000;        // a valid second word that must not be taken
constexpr int kAnyFlag = -100;               // the row holds with the flag 0 and 1

// One call of disasm and its expected result. The operands field is only the part after the padded
// mnemonic, and the mnemonic is written without padding.
struct TextCase {
    InstSet set;
    uint32_t address;
    unsigned word;
    unsigned word2;
    int flag;
    const char *mnemonic;
    const char *operands;
    int count;
};

const TextCase kCases[] = {
    {MIDRO, kAnyAddress, 0x1683, kNoWord2, 0, "BSF", "0x3,0x5", 1},
    {MIDRO, kAnyAddress, 0x0008, kNoWord2, 0, "RETURN", "", 1},
    {MIDRO, kAnyAddress, 0x2FFF, kNoWord2, 0, "GOTO", "0x7ff", 1},
    {TARNA, kAnyAddress, 0x0BFF, kNoWord2, 0, "GOTO", "0x1ff", 1},
    {TARNA, kAnyAddress, 0x0006, kNoWord2, 0, "TRIS", "0x6", 1},
    {TARNA, kAnyAddress, 0x0002, kNoWord2, 0, "OPTION", "", 1},
    {HIVEK, kAnyAddress, 0xA9F0, kNoWord2, 0, "TABLRD", "0x0,0x1,0xf0", 1},
    {HIVEK, kAnyAddress, 0xA0F0, kNoWord2, 0, "TLRD", "0x0,0xf0", 1},
    {HIVEK, kAnyAddress, 0x5A34, kNoWord2, 0, "MOVPF", "0x1a,0x34", 1},
    {HIVEK, kAnyAddress, 0x7A34, kNoWord2, 0, "MOVFP", "0x34,0x1a", 1},
    {MIDRO, kAnyAddress, 0x0000, kNoWord2, 0, "NOP", "", 1},
    {HIVEK, kAnyAddress, 0x0000, kNoWord2, 0, "NOP", "", 1},
    {TARNA, kAnyAddress, 0x0000, kNoWord2, 0, "NOP", "", 1},
    {ENHAR, kAnyAddress, 0x0000, kNoWord2, 0, "NOP", "", 1},
    {ENHAR, kAnyAddress, 0x0009, kNoWord2, 0, "TBLRDPOSTINC", "", 1},
    {ENHAR, kAnyAddress, 0x000B, kNoWord2, 0, "TBLRDPREINC", "", 1},
    {ENHAR, kAnyAddress, 0x0013, kNoWord2, 0, "RETURN", "0x1", 1},
    {ENHAR, kAnyAddress, 0xF123, kNoWord2, 0, "WORD2", "0x123", 1},
    {ENHAR, 0x100, 0xD7FF, kNoWord2, 0, "BRA", "0x100", 1},
    {ENHAR, 0, 0xD400, kNoWord2, 0, "BRA", "0xfffff802", 1},
    {ENHAR, 0xFFFFFFFE, 0xD000, kNoWord2, 0, "BRA", "0x0", 1},
    {ENHAR, 0, 0xD800, kNoWord2, 0, "RCALL", "0x2", 1},
    {ENHAR, 0x200, 0xE2FE, kNoWord2, 0, "BC", "0x1fe", 1},
    {ENHAR, 0x200, 0xE27F, kNoWord2, 0, "BC", "0x300", 1},
    {ENHAR, 0x200, 0xE280, kNoWord2, 0, "BC", "0x102", 1},
    {ENHAR, kAnyAddress, 0xEC12, 0xF345, 0, "CALL", "0x68a24,0x0", 2},
    {ENHAR, kAnyAddress, 0xED12, 0xF345, 0, "CALL", "0x68a24,0x1", 2},
    {ENHAR, kAnyAddress, 0xEC12, 0x1234, 0, "CALL", "???,0x0", 1},
    {ENHAR, kAnyAddress, 0xEC12, 0xEE00, 0, "CALL", "???,0x0", 1},
    {ENHAR, kAnyAddress, 0xEF12, 0xF345, 0, "GOTO", "0x68a24", 2},
    {ENHAR, kAnyAddress, 0xEF12, 0x0000, 0, "GOTO", "???", 1},
    {ENHAR, kAnyAddress, 0xEE2A, 0xF0BC, 0, "LFSR", "0x2,0xabc", 2},
    {ENHAR, kAnyAddress, 0xEE2A, 0xFFBC, 0, "LFSR", "0x2,0xabc", 2},
    {ENHAR, kAnyAddress, 0xEE2A, 0x00BC, 0, "LFSR", "0x2,???", 1},
    {ENHAR, kAnyAddress, 0xC123, 0xF456, 0, "MOVFF", "0x123,0x456", 2},
    {ENHAR, kAnyAddress, 0xC123, 0x0456, 0, "MOVFF", "0x123,???", 1},
    {ENHAR, kAnyAddress, 0xEB05, 0xF123, kAnyFlag, "MOVSF", "[0x5],0x123", 2},
    {ENHAR, kAnyAddress, 0xEB85, 0xF0A3, kAnyFlag, "MOVSS", "[0x5],[0x23]", 2},
    {ENHAR, kAnyAddress, 0xEB85, 0x00A3, kAnyFlag, "MOVSS", "[0x5],???", 1},
    {ENHAR, kAnyAddress, 0x2612, kNoWord2, 1, "ADDWF", "[0x12],0x1", 1},
    {ENHAR, kAnyAddress, 0x2612, kNoWord2, 0, "ADDWF", "0x12,0x1,0x0", 1},
    {ENHAR, kAnyAddress, 0x2660, kNoWord2, 1, "ADDWF", "0x60,0x1,0x0", 1},
    {ENHAR, kAnyAddress, 0x2712, kNoWord2, 1, "ADDWF", "0x12,0x1,0x1", 1},
    {ENHAR, kAnyAddress, 0x9A12, kNoWord2, 1, "BCF", "[0x12],0x5", 1},
    {ENHAR, kAnyAddress, 0x6A25, kNoWord2, 1, "CLRF", "[0x25]", 1},
    {ENHAR, kAnyAddress, 0x6A25, kNoWord2, 0, "CLRF", "0x25,0x0", 1},
    {ENHAR, kAnyAddress, 0x6B25, kNoWord2, 1, "CLRF", "0x25,0x1", 1},
    {ENHAR, kAnyAddress, 0x6A60, kNoWord2, 1, "CLRF", "0x60,0x0", 1},
    {ENHAR, kAnyAddress, 0xE845, kNoWord2, kAnyFlag, "ADDFSR", "0x1,0x5", 1},
    {ENHAR, kAnyAddress, 0xE8C5, kNoWord2, kAnyFlag, "ADDULNK", "0x5", 1},
    {ENHAR, kAnyAddress, 0x0014, kNoWord2, kAnyFlag, "CALLW", "", 1},
};

// Gives the mnemonic column: RETURN gets four trailing spaces even when no operand follows.
std::string padded(const char *mnemonic)
{
    std::string text = mnemonic;
    // resize also shortens, so without this check TBLRDPOSTINC would lose its last two letters.
    // Names of ten letters or more stay whole and get no space after them.
    if (text.size() < 10)
        text.resize(10, ' ');
    return text;
}

TEST(QdinstText, TableOfTexts)
{
    for (const TextCase &c : kCases) {
        // A wildcard address becomes three calls, the last close to the 32-bit limit. With a
        // wildcard flag as well, a row is run six times.
        const std::vector<uint32_t> addresses =
            c.address == kAnyAddress ? std::vector<uint32_t>{0, 0x1234, 0xFFFFFFFE} : std::vector<uint32_t>{c.address};
        const std::vector<int> flags = c.flag == kAnyFlag ? std::vector<int>{0, 1} : std::vector<int>{c.flag};
        for (uint32_t address : addresses) {
            for (int flag : flags) {
                // No row expects 99, so a count that disasm failed to write would be noticed.
                uint8_t count = 99;
                // The copy matters: the next call for the same family reuses the buffer behind the
                // returned pointer.
                const std::string text = disasm(address, c.word, c.word2, &count, c.set, flag);
                EXPECT_EQ(text, padded(c.mnemonic) + c.operands)
                    << "family " << c.set << " word " << std::hex << c.word << " second " << c.word2 << " address "
                    << address << " flag " << flag;
                EXPECT_EQ(count, c.count) << std::hex << c.word;
            }
        }
    }
}

TEST(QdinstText, WordsAreCutTo16Bits)
{
    uint8_t count = 0;
    // 0x1EC12 and 0x7F345 must act as 0xEC12 and 0xF345, so the text and count equal those of the
    // CALL row in the table.
    EXPECT_EQ(std::string(disasm(0, 0x1EC12, 0x7F345, &count, ENHAR, 0)), "CALL      0x68a24,0x0");
    EXPECT_EQ(count, 2);
}

TEST(QdinstText, EachFamilyKeepsItsOwnText)
{
    uint8_t count = 0;
    // The raw pointers are kept on purpose, so that the four texts are compared only after all
    // four calls have been made.
    const char *midro = disasm(0, 0x1683, 0, &count, MIDRO, 0);
    const char *tarna = disasm(0, 0x0BFF, 0, &count, TARNA, 0);
    const char *hivek = disasm(0, 0x5A34, 0, &count, HIVEK, 0);
    const char *enhar = disasm(0, 0xD800, 0, &count, ENHAR, 0);
    EXPECT_STREQ(midro, "BSF       0x3,0x5");
    EXPECT_STREQ(tarna, "GOTO      0x1ff");
    EXPECT_STREQ(hivek, "MOVPF     0x1a,0x34");
    EXPECT_STREQ(enhar, "RCALL     0x2");
    // The next call for the same family overwrites the same buffer.
    const char *again = disasm(0, 0x0008, 0, &count, MIDRO, 0);
    // This compares the addresses, not the texts. The checks after it show that the old MIDRO
    // pointer now reads the new text while the TARNA text is untouched.
    EXPECT_EQ(again, midro);
    EXPECT_STREQ(midro, "RETURN    ");
    EXPECT_STREQ(tarna, "GOTO      0x1ff");
}

// The ENHAR text rows, listed by name apart from the codec's own grouping:
// a type filed under the wrong row (an indexed form lost or gained, a branch
// printed raw) shows here, while the operand fields alone would not tell.
struct EnharTextRow {
    std::vector<const char *> names;
    // Raw field values for operands one to three, not the printed ones: a conditional branch is
    // given 0xFE, which is the offset -2 and prints as 0x1fe from address 0x200. Operands a type
    // does not have are 0.
    uint16_t operands[3]; // inserted into a word of each type
    uint32_t address;
    unsigned word2;
    const char *plain;    // extended-mode flag 0
    // With the flag on, a file operand prints in brackets and the last operand is dropped,
    // provided that operand is 0 and the address is low: 0x12 becomes [0x12]. The fixed table has
    // the exceptions, where 0x60 or a last operand of 1 keeps the plain form.
    const char *extended; // extended-mode flag 1
    int count;
};

TEST(QdinstText, EveryEnharTypePrintsByItsRow)
{
    // Two-word values are joined from both words. CALL takes 0x12 as the low byte and 0x345 from
    // the second word, making 0x34512, which doubles to the byte address 0x68a24. LFSR puts
    // operand two, 0xA, above the low byte 0xBC. MOVSS keeps seven bits of its second word, so
    // 0xA3 prints as 0x23.
    const EnharTextRow rows[] = {
        {{"ADDWF", "ADDWFC", "ANDWF", "BCF", "BSF", "BTFSC", "BTFSS", "BTG", "COMF", "DCFSNZ", "DECF", "DECFSZ",
          "INCF", "INCFSZ", "INFSNZ", "IORWF", "MOVF", "RLCF", "RLNCF", "RRCF", "RRNCF", "SUBFWB", "SUBWF", "SUBWFB",
          "SWAPF", "XORWF"},
         {0x12, 1, 0}, 0, kNoWord2, "0x12,0x1,0x0", "[0x12],0x1", 1},
        {{"CLRF", "CPFSEQ", "CPFSGT", "CPFSLT", "MOVWF", "MULWF", "NEGF", "SETF", "TSTFSZ"},
         {0x12, 0, 0}, 0, kNoWord2, "0x12,0x0", "[0x12]", 1},
        {{"ADDLW", "ADDULNK", "ANDLW", "IORLW", "MOVLB", "MOVLW", "MULLW", "PUSHL", "RETFIE", "RETLW", "RETURN",
          "SUBLW", "SUBULNK", "WORD2", "XORLW"},
         {1, 0, 0}, 0, kNoWord2, "0x1", "0x1", 1},
        {{"ADDFSR", "SUBFSR"}, {1, 5, 0}, 0, kNoWord2, "0x1,0x5", "0x1,0x5", 1},
        {{"BC", "BN", "BNC", "BNN", "BNOV", "BNZ", "BOV", "BZ"}, {0xFE, 0, 0}, 0x200, kNoWord2, "0x1fe", "0x1fe", 1},
        {{"BRA", "RCALL"}, {0x7FF, 0, 0}, 0x100, kNoWord2, "0x100", "0x100", 1},
        {{"CALL"}, {0x12, 1, 0}, 0, 0xF345, "0x68a24,0x1", "0x68a24,0x1", 2},
        {{"GOTO"}, {0x12, 0, 0}, 0, 0xF345, "0x68a24", "0x68a24", 2},
        {{"LFSR"}, {2, 0xA, 0}, 0, 0xF0BC, "0x2,0xabc", "0x2,0xabc", 2},
        {{"MOVFF"}, {0x123, 0, 0}, 0, 0xF456, "0x123,0x456", "0x123,0x456", 2},
        {{"MOVSF"}, {5, 0, 0}, 0, 0xF123, "[0x5],0x123", "[0x5],0x123", 2},
        {{"MOVSS"}, {5, 0, 0}, 0, 0xF0A3, "[0x5],[0x23]", "[0x5],[0x23]", 2},
        {{"CALLW", "CLRWDT", "DAW", "HALT", "LOG", "NOP", "PAUSE", "POP", "PUSH", "RESET", "SLEEP", "STOP", "TBLRD",
          "TBLRDPOSTDEC", "TBLRDPOSTINC", "TBLRDPREINC", "TBLWT", "TBLWTPOSTDEC", "TBLWTPOSTINC", "TBLWTPREINC",
          "TRAP", "TRET"},
         {0, 0, 0}, 0, kNoWord2, "", "", 1},
    };
    // Collects the types met, so that a name filed in two rows fails at once and a type left out
    // shows in the final count.
    std::set<InstType> seen;
    for (const EnharTextRow &row : rows) {
        for (const char *name : row.names) {
            SCOPED_TRACE(name);
            InstType type = 0;
            // The lookup needs extended mode on, or names such as PUSHL and CALLW would not be
            // found. It is an ASSERT because the rest of the loop depends on the type.
            ASSERT_EQ(mnemonic2type(name, &type, ENHAR, 1), 1);
            EXPECT_TRUE(seen.insert(type).second) << "listed twice";
            uint16_t word = 0;
            // The type must go in before the operands, because the operand setters find their
            // fields from the word they are given.
            setInstType(&word, type, ENHAR);
            setOperandOne(&word, row.operands[0], ENHAR);
            setOperandTwo(&word, row.operands[1], ENHAR);
            setOperandThree(&word, row.operands[2], ENHAR);
            // Confirms that filling the fields, including those the type lacks, did not turn the
            // word into another instruction.
            ASSERT_EQ(getInstType(word, ENHAR), type);
            for (int flag : {0, 1}) {
                uint8_t count = 0;
                const std::string text = disasm(row.address, word, row.word2, &count, ENHAR, flag);
                EXPECT_EQ(text, padded(name) + (flag ? row.extended : row.plain)) << "flag " << flag;
                EXPECT_EQ(count, row.count) << "flag " << flag;
            }
        }
    }
    EXPECT_EQ(seen.size(), 90u) << "every ENHAR type has a row";
}

// Every decodable word of every family: short texts, the count of a second
// word only where one is taken, and the address read by ENHAR alone.
TEST(QdinstText, EveryWordOfEveryFamily)
{
    std::size_t longest = 0;
    for (InstSet set : {MIDRO, HIVEK, TARNA, ENHAR}) {
        std::size_t failures = 0;
        // The counter is wider than 16 bits because a uint16_t would wrap from 0xFFFF to 0 and the
        // loop would not end.
        for (unsigned w = 0; w <= 0xFFFF; ++w) {
            const uint16_t word = static_cast<uint16_t>(w);
            // This check has to come before getInstType and disasm, which stop the program on a
            // word that does not decode.
            if (!isOpcodeValid(word, set, 1))
                continue;
            const InstType type = getInstType(word, set);
            for (int flag : {0, 1}) {
                uint8_t count = 0;
                // 0xFFFF is acceptable as a second word, so each type that can take one does, and
                // the count must be 2 exactly where hasWord2 says so. Its set bits also give the
                // longest operands.
                const std::string text = disasm(0xFFFFFFFE, word, 0xFFFF, &count, set, flag);
                longest = std::max(longest, text.size());
                const uint8_t expectedCount = hasWord2(type, set) ? 2 : 1;
                const std::string mnemonic = padded(getInstName(static_cast<unsigned>(type)));
                // Mismatches are only counted, which leaves one report per family instead of one
                // for each word and flag.
                if (count != expectedCount || text.compare(0, mnemonic.size(), mnemonic) != 0 || text.size() > 23)
                    ++failures;
                // Outside ENHAR the text may not depend on the address, the second word or the
                // flag, so the second call changes all three. It overwrites count and the buffer,
                // which does no harm because count was checked above and text is a copy.
                if (set != ENHAR && flag == 0 && text != disasm(0, word, 0, &count, set, 1))
                    ++failures;
            }
        }
        EXPECT_EQ(failures, 0u) << "family " << set;
    }
    // Ten columns of mnemonic and thirteen characters of operands make 23. Equality shows that the
    // limit tested in the loop is really reached.
    EXPECT_EQ(longest, 23u); // MOVSS [0x7f],[0x7f]
}

} // namespace
