// Relocation types of operand fields and of the second program word, for
// every type of every family.

#include "qdinst.h"
#include "reloctype.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The types of a family, found by their names.
std::vector<InstType> typesOf(InstSet set)
{
    std::vector<InstType> types;
    for (unsigned t = 1; t <= 106; ++t) {
        InstType type = 0;
        // The lookup runs with extended mode on, so ENHAR yields its 90 types and not the 82 it
        // knows without the flag. Names the family lacks return 0 and are skipped, which also
        // drops the two directives.
        if (mnemonic2type(getInstName(t), &type, set, 1))
            types.push_back(type);
    }
    return types;
}

// Expected answers keyed by mnemonic, with operand[0] standing for operand one. Only the
// exceptions are entered: a name without an entry means that the codec must answer -1.
struct Answers {
    std::map<std::string, int> operand[3];
    std::map<std::string, int> word2;
    std::map<std::string, int> word2Arg;
};

// Uses find, not the index operator, because the map is const and a missing name has to become -1,
// not a new entry holding 0. The difference matters in word2Arg, where 0 is a real answer.
int answerFor(const std::map<std::string, int> &answers, const std::string &name)
{
    const auto it = answers.find(name);
    return it == answers.end() ? -1 : it->second;
}

Answers enharAnswers()
{
    Answers a;
    for (const char *name : {"ADDLW", "ADDWF", "ADDWFC", "ANDLW", "ANDWF", "BCF", "BSF", "BTFSC", "BTFSS",
                             "BTG", "CLRF", "COMF", "CPFSEQ", "CPFSGT", "CPFSLT", "DCFSNZ", "DECF", "DECFSZ",
                             "INCF", "INCFSZ", "INFSNZ", "IORLW", "IORWF", "MOVF", "MOVLW", "MOVWF", "MULLW",
                             "MULWF", "NEGF", "RETLW", "RLCF", "RLNCF", "RRCF", "RRNCF", "SETF", "SUBFWB",
                             "SUBLW", "SUBWF", "SUBWFB", "SWAPF", "TSTFSZ", "XORLW", "XORWF"})
        a.operand[0][name] = RELOCT_F;
    for (const char *name : {"BC", "BN", "BNC", "BNN", "BNOV", "BNZ", "BOV", "BZ"})
        a.operand[0][name] = RELOCT_CONDBRA;
    // The relative branches BRA and RCALL share one type with each other but not with the
    // conditional branches above, whose offset field is shorter: 8 bits against 11.
    a.operand[0]["BRA"] = RELOCT_BRA;
    a.operand[0]["RCALL"] = RELOCT_BRA;
    a.operand[0]["CALL"] = RELOCT_CALL;
    a.operand[0]["GOTO"] = RELOCT_GOTO;
    a.operand[0]["MOVFF"] = RELOCT_FF1;
    a.operand[0]["MOVLB"] = RELOCT_MOVLB;
    a.operand[0]["PUSHL"] = RELOCT_LOW;
    // LFSR is the one type whose relocation sits on operand two. Operand one selects the register,
    // and operand two holds the upper four bits of the value, as 0xA does in 0xABC; the second
    // word carries the rest.
    a.operand[1]["LFSR"] = RELOCT_LFSR1;
    // CALL and GOTO differ in their first word but share the type for the second. MOVFF and MOVSF
    // share theirs in the same way.
    a.word2["CALL"] = RELOCT_CALL2;
    a.word2["GOTO"] = RELOCT_CALL2;
    a.word2["LFSR"] = RELOCT_LFSR2;
    a.word2["MOVFF"] = RELOCT_FF2;
    a.word2["MOVSF"] = RELOCT_FF2;
    // This table does not follow word2. MOVSS has the argument index 2 but no relocation for its
    // second word, and RCALL, TRAP and TRET answer 0 although they take one word.
    a.word2Arg = {{"CALL", 1}, {"GOTO", 1}, {"LFSR", 2}, {"MOVFF", 2}, {"MOVSF", 2},
                  {"MOVSS", 2}, {"RCALL", 0}, {"TRAP", 0}, {"TRET", 0}};
    return a;
}

// Walks the types the family really has and looks up each by name, so a type that gains or loses a
// relocation shows up even if no table mentions it. The size is checked first because a type
// missing from typesOf would otherwise go untested without notice.
void expectAnswers(InstSet set, const Answers &answers, std::size_t familySize)
{
    const std::vector<InstType> types = typesOf(set);
    EXPECT_EQ(types.size(), familySize);
    for (InstType type : types) {
        const std::string name = getInstName(static_cast<unsigned>(type));
        SCOPED_TRACE(name);
        EXPECT_EQ(getOperandOneReloct(type, set), answerFor(answers.operand[0], name));
        EXPECT_EQ(getOperandTwoReloct(type, set), answerFor(answers.operand[1], name));
        EXPECT_EQ(getOperandThreeReloct(type, set), answerFor(answers.operand[2], name));
        // The by-number form has to agree with the three named forms, with n = 0 matching operand
        // one.
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(getOperandReloct(type, set, n), answerFor(answers.operand[n], name));
        EXPECT_EQ(getWord2Reloct(type, set), answerFor(answers.word2, name));
        EXPECT_EQ(getWord2Arg(type, set), answerFor(answers.word2Arg, name));
    }
}

TEST(QdinstReloc, TarnaAndMidroNameNone)
{
    // With empty tables the expected answer is -1 for every type and every query.
    expectAnswers(TARNA, Answers{}, 33);
    expectAnswers(MIDRO, Answers{}, 37);
}

TEST(QdinstReloc, HivekNamesOneForAddlwAlone)
{
    Answers answers;
    answers.operand[0]["ADDLW"] = RELOCT_F;
    expectAnswers(HIVEK, answers, 61);
}

TEST(QdinstReloc, EnharTables)
{
    expectAnswers(ENHAR, enharAnswers(), 90);
}

TEST(QdinstReloc, Examples)
{
    // Plain numbers are used here, so a renumbering of the RELOCT constants fails even though the
    // tables above, written with the constants, would still agree.
    EXPECT_EQ(getOperandOneReloct(INST_ADDLW, HIVEK), 10);
    EXPECT_EQ(getOperandOneReloct(INST_ADDLW, MIDRO), -1);
    EXPECT_EQ(getOperandOneReloct(INST_ANDLW, HIVEK), -1);
    EXPECT_EQ(getOperandOneReloct(INST_ANDLW, ENHAR), 10);
    EXPECT_EQ(getOperandOneReloct(INST_PUSHL, ENHAR), 4);
    EXPECT_EQ(getOperandOneReloct(INST_MOVLB, ENHAR), 13);
    EXPECT_EQ(getOperandOneReloct(INST_BNZ, ENHAR), 20);
    EXPECT_EQ(getOperandOneReloct(INST_RCALL, ENHAR), 19);
    EXPECT_EQ(getOperandOneReloct(INST_LFSR, ENHAR), -1);
    EXPECT_EQ(getOperandReloct(INST_LFSR, ENHAR, 0), -1);
    EXPECT_EQ(getOperandReloct(INST_LFSR, ENHAR, 1), 17);
    EXPECT_EQ(getOperandReloct(INST_LFSR, ENHAR, 2), -1);
    EXPECT_EQ(getWord2Reloct(INST_LFSR, ENHAR), 18);
    EXPECT_EQ(getWord2Reloct(INST_MOVSS, ENHAR), -1);
    EXPECT_EQ(getWord2Arg(INST_MOVSS, ENHAR), 2);
    // An answer of 0 is distinct from no answer: RCALL gives 0, while BRA, which shares its
    // operand relocation, gives -1.
    EXPECT_EQ(getWord2Arg(INST_RCALL, ENHAR), 0);
    EXPECT_EQ(getWord2Arg(INST_BRA, ENHAR), -1);
    EXPECT_EQ(getWord2Arg(INST_CALL, ENHAR), 1);
    EXPECT_EQ(getOperandOneReloct(INST_ADDWF, TARNA), -1);
}

// The by-number form looks at the type's low 16 bits only.
TEST(QdinstReloc, ByNumberFormCutsTheTypeTo16Bits)
{
    // 0x10000 + INST_ADDLW has the low 16 bits of INST_ADDLW alone and so answers 10. The next
    // line does the same with two higher bits set.
    EXPECT_EQ(getOperandReloct(0x10000 + INST_ADDLW, HIVEK, 0), 10);
    EXPECT_EQ(getOperandReloct(0x30000 + INST_LFSR, ENHAR, 1), 17);
}

} // namespace
