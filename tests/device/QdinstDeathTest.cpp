// Every misuse of the codec stops the program, in every build type.

#include "qdinst.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs calls with a bad family, a foreign type, an undecodable word or an operand number out of
// range, and expects the process to end with the message below. The tests gather Misuse entries,
// each a label and a deferred call, and hand the list to expectStops, which runs them one by one
// as death tests. badFamilies and typeQueryMisuses build the entries that recur from function to
// function. The pattern stops at the stem of the file name and holds no line number, so moving
// code within the codec source does not disturb it.
constexpr const char *kStops = "Assertion failed: 0, file qdinst";

// The call is stored, not run, while a list is built, because running it would end the process.
// Whatever it captures by reference must stay alive until expectStops has returned.
struct Misuse {
    std::string what;
    std::function<void()> call;
};

// EXPECT_DEATH runs the call in a child process and passes when that child dies and its error
// output matches kStops. What the call writes is lost with the child, so one misuse cannot affect
// the next.
void expectStops(const std::vector<Misuse> &misuses)
{
    // In this style the child starts the test binary anew and runs the test again up to the death
    // statement. The lists must therefore come out the same on every run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Misuse &m : misuses)
        EXPECT_DEATH(m.call(), kStops) << m.what;
}

// A word that decodes in no family of the four, one per family.
struct Undecodable {
    InstSet set;
    uint16_t word;
};
// A word is undecodable in its own family, not everywhere: 0x0006 stops HIVEK and 0x0002 stops
// ENHAR, but TARNA reads them as TRIS and OPTION.
const Undecodable kUndecodable[] = {{MIDRO, 0x0001}, {HIVEK, 0x0006}, {TARNA, 0x0010}, {ENHAR, 0x0002}};

// A type outside each family.
struct Foreign {
    InstSet set;
    InstType type;
};
// Three kinds of wrong type are mixed here: instructions that exist in another family, the
// directives BANKSEL and PAGESEL, which have names but belong to no family, and the numbers 0, 107
// and -1, which lie outside the range 1 to 106.
const Foreign kForeign[] = {{MIDRO, INST_ADDFSR}, {HIVEK, INST_MOVF},    {TARNA, INST_ADDULNK},
                            {ENHAR, INST_CLRW},   {MIDRO, INST_BANKSEL}, {ENHAR, INST_PAGESEL},
                            {TARNA, 0},           {HIVEK, 107},          {ENHAR, -1}};

std::vector<Misuse> badFamilies(const std::function<void(InstSet)> &call, const std::string &name)
{
    // The lambdas copy call, since the parameter is often a temporary that is gone by the time the
    // entries run. The valid families lie between the two values tried, 0 and 5.
    return {{name + " with family 0", [call] { call(0); }}, {name + " with family 5", [call] { call(5); }}};
}

std::vector<Misuse> concat(std::vector<std::vector<Misuse>> parts)
{
    std::vector<Misuse> all;
    for (auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A query about a type in a family, asked with a bad family and with each
// type outside a family.
std::vector<Misuse> typeQueryMisuses(const std::string &name, int (*query)(InstType, InstSet))
{
    // NOP is known to the four families, so the family number is the only thing wrong in these two
    // entries. With the nine foreign types, one query yields eleven misuses.
    std::vector<Misuse> misuses = badFamilies([query](InstSet s) { query(INST_NOP, s); }, name);
    for (const Foreign &f : kForeign)
        misuses.push_back({name + " of type " + std::to_string(f.type), [query, f] { query(f.type, f.set); }});
    return misuses;
}

TEST(QdinstDeathTest, TypeNames)
{
    // Names run from type 1 to type 106, so these are the nearest values beyond either end.
    expectStops({{"type 0", [] { getInstName(0); }}, {"type 107", [] { getInstName(107); }}});
}

TEST(QdinstDeathTest, MnemonicLookupWithABadFamily)
{
    InstType type = 0;
    // Capturing type by reference works because expectStops runs the calls before this function
    // returns.
    expectStops(badFamilies([&type](InstSet s) { mnemonic2type("NOP", &type, s, 0); }, "mnemonic2type"));
}

TEST(QdinstDeathTest, DecodingAndValidity)
{
    // Word 0 is NOP in the four families, so it would decode if the family were good.
    std::vector<Misuse> misuses = concat({
        badFamilies([](InstSet s) { getInstType(0, s); }, "getInstType"),
        badFamilies([](InstSet s) { isOpcodeValid(0, s, 1); }, "isOpcodeValid"),
    });
    // The undecodable words go to getInstType but not to isOpcodeValid, which reports such a word
    // by its result instead of stopping.
    for (const Undecodable &u : kUndecodable)
        misuses.push_back({"getInstType of an undecodable word, family " + std::to_string(u.set),
                           [u] { getInstType(u.word, u.set); }});
    expectStops(misuses);
}

TEST(QdinstDeathTest, EncodingATypeOutsideTheFamily)
{
    std::vector<Misuse> misuses = badFamilies(
        [](InstSet s) {
            uint16_t word = 0;
            setInstType(&word, INST_NOP, s);
        },
        "setInstType");
    for (const Foreign &f : kForeign)
        misuses.push_back({"setInstType of type " + std::to_string(f.type) + ", family " + std::to_string(f.set),
                           [f] {
                               uint16_t word = 0x1234;
                               setInstType(&word, f.type, f.set);
                           }});
    expectStops(misuses);
}

TEST(QdinstDeathTest, OperandExtractionAndInsertion)
{
    using Get = uint16_t (*)(uint16_t, InstSet);
    using Set = void (*)(uint16_t *, uint16_t, InstSet);
    const Get gets[] = {getOperandOne, getOperandTwo, getOperandThree};
    const Set sets[] = {setOperandOne, setOperandTwo, setOperandThree};
    std::vector<Misuse> misuses;
    for (int k = 0; k < 3; ++k) {
        // The pointers are copied into locals of this pass so that the lambdas hold the function
        // itself and do not depend on k, which has moved on when they run.
        const Get get = gets[k];
        const Set set = sets[k];
        // The labels count operands from 1, like the function names, while getOperand counts from
        // 0: k = 0 stands for getOperandOne.
        const std::string n = std::to_string(k + 1);
        for (const Misuse &m : badFamilies([get](InstSet s) { get(0, s); }, "getOperand" + n))
            misuses.push_back(m);
        for (const Misuse &m : badFamilies(
                 [set](InstSet s) {
                     uint16_t word = 0;
                     set(&word, 1, s);
                 },
                 "setOperand" + n))
            misuses.push_back(m);
        for (const Undecodable &u : kUndecodable) {
            misuses.push_back({"getOperand" + n + " of an undecodable word", [get, u] { get(u.word, u.set); }});
            misuses.push_back({"setOperand" + n + " into an undecodable word", [set, u] {
                                   // The setter needs a writable word, and the captured u is const
                                   // inside the lambda, hence the local copy. The setter is given
                                   // no type, so the word itself has to tell it where the field
                                   // lies.
                                   uint16_t word = u.word;
                                   set(&word, 1, u.set);
                               }});
        }
    }
    // Operand numbers are 0, 1 and 2, so 3 and -1 are the first values outside. Word 0 in MIDRO is
    // a good pair, which leaves the number as the only fault.
    misuses.push_back({"getOperand number 3", [] { getOperand(0, MIDRO, 3); }});
    misuses.push_back({"getOperand number -1", [] { getOperand(0, MIDRO, -1); }});
    expectStops(misuses);
}

TEST(QdinstDeathTest, PresenceAndSecondWord)
{
    std::vector<Misuse> misuses = concat({typeQueryMisuses("hasOperandOne", hasOperandOne),
                                          typeQueryMisuses("hasOperandTwo", hasOperandTwo),
                                          typeQueryMisuses("hasOperandThree", hasOperandThree),
                                          typeQueryMisuses("hasWord2", hasWord2)});
    // The by-number form takes a third argument and does not fit typeQueryMisuses, so its entries
    // are added by hand.
    misuses.push_back({"hasOperand number 3", [] { hasOperand(INST_NOP, MIDRO, 3); }});
    misuses.push_back({"hasOperand number -1", [] { hasOperand(INST_NOP, MIDRO, -1); }});
    expectStops(misuses);
}

TEST(QdinstDeathTest, RelocationAnswers)
{
    std::vector<Misuse> misuses = concat({typeQueryMisuses("getOperandOneReloct", getOperandOneReloct),
                                          typeQueryMisuses("getOperandTwoReloct", getOperandTwoReloct),
                                          typeQueryMisuses("getOperandThreeReloct", getOperandThreeReloct),
                                          typeQueryMisuses("getWord2Reloct", getWord2Reloct),
                                          typeQueryMisuses("getWord2Arg", getWord2Arg)});
    misuses.push_back({"getOperandReloct number 3", [] { getOperandReloct(INST_NOP, MIDRO, 3); }});
    misuses.push_back({"getOperandReloct number -1", [] { getOperandReloct(INST_NOP, MIDRO, -1); }});
    // Operand number 0 is valid here, so the stop must come from the type, which TARNA lacks.
    misuses.push_back({"getOperandReloct of a foreign type", [] { getOperandReloct(INST_ADDULNK, TARNA, 0); }});
    expectStops(misuses);
}

TEST(QdinstDeathTest, InstructionText)
{
    std::vector<Misuse> misuses = badFamilies(
        [](InstSet s) {
            uint8_t count = 0;
            disasm(0, 0, 0, &count, s, 0);
        },
        "disasm");
    for (const Undecodable &u : kUndecodable)
        misuses.push_back({"disasm of an undecodable word, family " + std::to_string(u.set), [u] {
                               uint8_t count = 0;
                               // The second word 0xF000 is a valid one and the extended-mode flag
                               // is on, so neither can be the cause of the stop.
                               disasm(0, u.word, 0xF000, &count, u.set, 1);
                           }});
    expectStops(misuses);
}

} // namespace
