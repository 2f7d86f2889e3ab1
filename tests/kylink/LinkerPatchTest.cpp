// The patch rules of the four families, one relocation entry at a time: for
// each family and type the word before, the value and the word after, and
// every refusal with its message and the contents left as they were.
#include "Linker.h"
#include "UtDebug.h"
#include "qdproc.h"
#include "reloctype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Processor-type codes of devices with the geometry each case needs.
constexpr uint16_t MIDRO_1BANK_1PAGE = 0x61D3;
constexpr uint16_t MIDRO_2BANKS = 0x0A5E;
constexpr uint16_t MIDRO_4BANKS = 0x4727;
constexpr uint16_t MIDRO_2PAGES = 0x14E8;
constexpr uint16_t MIDRO_3PAGES = 0xAF87;
constexpr uint16_t MIDRO_4PAGES = 0x0DB4;
constexpr uint16_t HIVEK_DEV = 0x0163;  // GPRs above bank offset 0x1F
constexpr uint16_t TARNA_1PAGE = 0x06A5;
constexpr uint16_t TARNA_2PAGES = 0x77F9;
constexpr uint16_t TARNA_4PAGES = 0x0CD6;
constexpr uint16_t ENHAR_DEV = 0x1584;

// cDevice must be set before cInstSet, which is derived from it. A failing ASSERT returns from
// this helper alone, so the calling test carries on with whatever device the linker held before.
void target(Linker &linker, uint16_t procType)
{
    ASSERT_TRUE(isDvsProcTypeSupported(procType));
    linker.cDevice = convertDvsProcType(procType);
    linker.cInstSet = getInstSet(linker.cDevice);
}

// Makes a defined external symbol whose name sits in the entry itself. At most SYMNMLEN bytes are
// copied, so a longer name would be cut rather than sent to a string table; doPatch gets an empty
// table throughout, so names used here must stay short.
syment symbolNamed(const std::string &name, uint32_t value)
{
    syment entry;
    std::memcpy(entry._n_name, name.data(), std::min<size_t>(name.size(), SYMNMLEN));
    entry.n_value = value;
    entry.n_scnum = 1;
    entry.n_sclass = C_EXT;
    return entry;
}

// The words of a contents buffer, low byte first.
std::vector<uint16_t> words(const Data &d)
{
    // The bound i + 1 < size leaves out a trailing odd byte, so a one-byte buffer yields no words.
    // Tests on odd-sized contents therefore look at bytes() directly.
    std::vector<uint16_t> out;
    for (uint32_t i = 0; i + 1 < d.size(); i += 2)
        out.push_back(uint16_t(d.bytes()[i] | d.bytes()[i + 1] << 8));
    return out;
}

Data wordsData(const std::vector<uint16_t> &in)
{
    // The inverse of words(): 0x1234 is stored as 0x34, 0x12. The buffer length is always even, so
    // a case that needs an odd length builds its Data itself.
    Data d(uint32_t(in.size() * 2));
    for (size_t i = 0; i < in.size(); ++i) {
        d.bytes()[2 * i] = uint8_t(in[i]);
        d.bytes()[2 * i + 1] = uint8_t(in[i] >> 8);
    }
    return d;
}

// The words are read back whether or not the patch succeeded, which lets a refusal be checked for
// contents left alone.
struct Outcome
{
    bool ok;
    std::string error;
    std::vector<uint16_t> words;
};

// One entry of type `type` against a symbol `name` of value `value`, with
// the addend `offset`, applied to `before` at byte 0 (load point `load`).
Outcome apply(uint16_t procType, uint16_t type, std::vector<uint16_t> before, uint32_t value, int16_t offset = 0,
              const std::string &name = "target", uint64_t load = 0, Linker *setUp = nullptr)
{
    // A caller passes setUp when the rule depends on sections or access banks already held by a
    // linker. That linker is used in place and gets the device set again, so it can serve several
    // calls in a row; otherwise a fresh one is used.
    Linker own;
    Linker &linker = setUp ? *setUp : own;
    target(linker, procType);
    Data d = wordsData(before);
    // The symbol under test is at index 1, behind a decoy of value 0. A patch that ignored
    // r_symndx would pick the decoy and produce visibly different words.
    Coff::SymbolTbl symbols{symbolNamed("other", 0), symbolNamed(name, value)};
    reloc entry;
    entry.r_vaddr = 0;
    entry.r_symndx = 1;
    entry.r_offset = offset;
    entry.r_type = type;
    Outcome out;
    out.ok = linker.doPatch(load, d, entry, symbols, Coff::StringTbl{}, out.error);
    out.words = words(d);
    return out;
}

// Cases that change one word. The `before` values are mostly all ones or all zeros, so a field
// that is too wide, too narrow or misplaced shows up in the neighbouring bits.
struct FieldCase
{
    uint16_t procType;
    uint16_t type;
    uint16_t before;
    uint32_t value;
    uint16_t after;
};

// Each rule copies a run of value bits into a field and keeps the rest of the word. For the first
// case, 0x1234 & 0x7FF is 0x234, and 0xFFFF without its low 11 bits is 0xF800, giving 0xFA34.
// Values too large for a field are cut without an error: TRIS with 10 keeps three bits, so 2 goes
// in.
TEST(LinkerPatchTest, PlainFieldRulesOfMidroHivekAndTarna)
{
    const FieldCase cases[] = {
        // MIDRO: call and goto reach 11 bits, file registers 7.
        {MIDRO_1BANK_1PAGE, RELOCT_CALL, 0xFFFF, 0x1234, 0xFA34},
        {MIDRO_1BANK_1PAGE, RELOCT_CALL, 0x2000, 0x1234, 0x2234},
        {MIDRO_1BANK_1PAGE, RELOCT_GOTO, 0x0000, 0xABCD, 0x03CD},
        {MIDRO_1BANK_1PAGE, RELOCT_HIGH, 0xFFFF, 0xABCD, 0xFFAB},
        {MIDRO_1BANK_1PAGE, RELOCT_LOW, 0xFFFF, 0x1234, 0xFF34},
        {MIDRO_1BANK_1PAGE, RELOCT_ALL, 0xFFFF, 0x1234, 0x1234},
        {MIDRO_1BANK_1PAGE, RELOCT_F, 0xFFFF, 0x1234, 0xFFB4},
        {MIDRO_1BANK_1PAGE, RELOCT_F, 0x0000, 0xABCD, 0x004D},
        // HIVEK: 13-bit call and goto, the page field in bits 8-12.
        {HIVEK_DEV, RELOCT_CALL, 0xFFFF, 0x1234, 0xF234},
        {HIVEK_DEV, RELOCT_GOTO, 0x0000, 0xABCD, 0x0BCD},
        {HIVEK_DEV, RELOCT_HIGH, 0x0000, 0xABCD, 0x00AB},
        {HIVEK_DEV, RELOCT_LOW, 0x0000, 0xABCD, 0x00CD},
        {HIVEK_DEV, RELOCT_P, 0x0000, 0x15, 0x1500},
        {HIVEK_DEV, RELOCT_P, 0xFFFF, 0x15, 0xF5FF},
        {HIVEK_DEV, RELOCT_ALL, 0x0000, 0xABCD, 0xABCD},
        {HIVEK_DEV, RELOCT_F, 0xFFFF, 0x1234, 0xFF34},
        // TARNA: calls reach 8 bits, gotos 9, file registers 5, TRIS 3.
        {TARNA_1PAGE, RELOCT_CALL, 0xFFFF, 0x1234, 0xFF34},
        {TARNA_1PAGE, RELOCT_GOTO, 0xFFFF, 0x1234, 0xFE34},
        {TARNA_1PAGE, RELOCT_GOTO, 0x0000, 0xABCD, 0x01CD},
        {TARNA_1PAGE, RELOCT_HIGH, 0xFFFF, 0xABCD, 0xFFAB},
        {TARNA_1PAGE, RELOCT_LOW, 0x0000, 0xABCD, 0x00CD},
        {TARNA_1PAGE, RELOCT_ALL, 0x0000, 0xABCD, 0xABCD},
        {TARNA_1PAGE, RELOCT_F, 0xFFFF, 0x1234, 0xFFF4},
        {TARNA_1PAGE, RELOCT_TRIS, 0xFFFF, 10, 0xFFFA},
        {TARNA_1PAGE, RELOCT_TRIS, 0x0000, 10, 0x0002},
        {TARNA_1PAGE, RELOCT_TRIS_4BIT, 0xFFF0, 5, 0xFFF5},
        {TARNA_1PAGE, RELOCT_TRIS_4BIT, 0x0000, 9, 0x0009},
    };
    // The trace names the device, type and value because a failed EXPECT inside the loop would
    // otherwise not tell which row it came from.
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "proc " << std::hex << c.procType << " " << Linker::relocTypeName(c.type)
                                        << " value " << c.value);
        Outcome out = apply(c.procType, c.type, {c.before}, c.value);
        EXPECT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.words, std::vector<uint16_t>{c.after});
    }
}

// The addend joins the symbol value before the field is cut out. 0x100 - 1 gives 0x00FF; 0 - 2
// wraps to 0xFFFFFFFE, whose low 16 bits are 0xFFFE. For the TRIS check the wrapped 0 - 1 is
// 0xFFFFFFFF, far above the upper limit of 9.
TEST(LinkerPatchTest, AddendIsSignedAndTheValueWraps)
{
    EXPECT_EQ(apply(MIDRO_1BANK_1PAGE, RELOCT_ALL, {0}, 0x100, -1).words, std::vector<uint16_t>{0x00FF});
    EXPECT_EQ(apply(MIDRO_1BANK_1PAGE, RELOCT_ALL, {0}, 0x100, 0x7FFF).words, std::vector<uint16_t>{0x80FF});
    EXPECT_EQ(apply(HIVEK_DEV, RELOCT_ALL, {0}, 0, -2).words, std::vector<uint16_t>{0xFFFE});
    // The TRIS range is tested on the sum, unsigned: 3 + 2 passes, 0 - 1 does not.
    EXPECT_TRUE(apply(TARNA_1PAGE, RELOCT_TRIS_4BIT, {0}, 3, 2).ok);
    EXPECT_FALSE(apply(TARNA_1PAGE, RELOCT_TRIS_4BIT, {0}, 0, -1).ok);
}

// A selection can take zero, one or two instruction words depending on the device, so these cases
// start from two words with distinct patterns. A pattern that survives in `after` proves that its
// word was not written.
struct SelectCase
{
    uint16_t procType;
    uint16_t type;
    uint32_t value;
    std::vector<uint16_t> after;  // from the words 0xAAAA, 0x5555
};

// Unlike the field rules, these replace whole instruction words. Bit selections turn an address
// bit into a set or a clear instruction: on MIDRO_4BANKS, 0x1A0 has bits 7 and 8 set, giving
// 0x1683 and 0x1703, while 0x020 has neither and gives the clear forms 0x1283 and 0x1303.
TEST(LinkerPatchTest, BankAndPageSelectionWords)
{
    // Also the expected result where the device has too few banks or pages to need a selection.
    // Such a patch still counts as a success, which the loop checks through out.ok.
    const std::vector<uint16_t> untouched{0xAAAA, 0x5555};
    // On HIVEK the offset inside the bank decides the instruction: 0x120 has offset 0x20, above
    // 0x1F, so bank 1 goes into bits 4-7 of MOVLR (0xBA10); 0x110 has offset 0x10, so bank 1 goes
    // into bits 0-3 of MOVLB (0xB801). Page selections through W put the high address byte in the
    // first word, as 0x1234 gives 0xB012 here and 0x3012 on MIDRO.
    const SelectCase cases[] = {
        // HIVEK: MOVLR for a general-purpose register, MOVLB otherwise.
        {HIVEK_DEV, RELOCT_BANKSEL, 0x120, {0xBA10, 0x5555}},
        {HIVEK_DEV, RELOCT_BANKSEL, 0x110, {0xB801, 0x5555}},
        {HIVEK_DEV, RELOCT_IBANKSEL, 0x120, {0xBA10, 0x5555}},
        {HIVEK_DEV, RELOCT_IBANKSEL, 0x310, {0xB803, 0x5555}},
        {HIVEK_DEV, RELOCT_PAGESEL, 0x1234, {0xB012, 0x0103}},
        {HIVEK_DEV, RELOCT_PAGESEL_WREG, 0x1234, {0xB012, 0x0103}},
        // TARNA: the bank bits go to FSR bits 5 and 6 on any device.
        {TARNA_1PAGE, RELOCT_BANKSEL, 0x45, {0x04A4, 0x05C4}},
        {TARNA_4PAGES, RELOCT_IBANKSEL, 0x20, {0x05A4, 0x04C4}},
        // TARNA pages: bits 9 and 10 into STATUS bits 5 and 6, as needed.
        {TARNA_1PAGE, RELOCT_PAGESEL, 0x600, untouched},
        {TARNA_2PAGES, RELOCT_PAGESEL, 0x600, {0x05A3, 0x5555}},
        {TARNA_4PAGES, RELOCT_PAGESEL, 0x600, {0x05A3, 0x05C3}},
        {TARNA_4PAGES, RELOCT_PAGESEL_BITS, 0x400, {0x04A3, 0x05C3}},
        // MIDRO banks: bits 7 and 8 into STATUS bits 5 and 6.
        {MIDRO_1BANK_1PAGE, RELOCT_BANKSEL, 0x1A0, untouched},
        {MIDRO_2BANKS, RELOCT_BANKSEL, 0x1A0, {0x1683, 0x5555}},
        {MIDRO_4BANKS, RELOCT_BANKSEL, 0x1A0, {0x1683, 0x1703}},
        {MIDRO_4BANKS, RELOCT_BANKSEL, 0x020, {0x1283, 0x1303}},
        // MIDRO indirect bank: bit 8 into STATUS bit 7, only above two banks.
        {MIDRO_2BANKS, RELOCT_IBANKSEL, 0x120, untouched},
        {MIDRO_4BANKS, RELOCT_IBANKSEL, 0x120, {0x1783, 0x5555}},
        {MIDRO_4BANKS, RELOCT_IBANKSEL, 0x0A0, {0x1383, 0x5555}},
        // MIDRO pages through W into PCLATH, on every device.
        {MIDRO_1BANK_1PAGE, RELOCT_PAGESEL, 0x1234, {0x3012, 0x008A}},
        {MIDRO_1BANK_1PAGE, RELOCT_PAGESEL_WREG, 0x1234, {0x3012, 0x008A}},
        // MIDRO page bits 11 and 12 into PCLATH bits 3 and 4, as needed.
        {MIDRO_1BANK_1PAGE, RELOCT_PAGESEL_BITS, 0x0800, untouched},
        {MIDRO_2PAGES, RELOCT_PAGESEL_BITS, 0x0800, {0x158A, 0x5555}},
        {MIDRO_3PAGES, RELOCT_PAGESEL_BITS, 0x1000, {0x118A, 0x160A}},
        {MIDRO_4PAGES, RELOCT_PAGESEL_BITS, 0x0800, {0x158A, 0x120A}},
    };
    for (const SelectCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "proc " << std::hex << c.procType << " " << Linker::relocTypeName(c.type)
                                        << " value " << c.value);
        Outcome out = apply(c.procType, c.type, untouched, c.value);
        EXPECT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.words, c.after);
    }
}

// The bank number is the value shifted right by 8, so the offset inside the bank has no effect:
// 0x520 and 0x5FF both mean bank 5. For 0x1300 the number is 0x13, of which 3 is kept. These types
// fill the operand of an existing instruction, where BANKSEL writes the whole word.
TEST(LinkerPatchTest, HivekBankNumberFields)
{
    // Bank 5: MOVLR keeps everything but bits 4-7, MOVLB all but bits 0-3.
    EXPECT_EQ(apply(HIVEK_DEV, RELOCT_MOVLR, {0xFFFF}, 0x520).words, std::vector<uint16_t>{0xFF5F});
    EXPECT_EQ(apply(HIVEK_DEV, RELOCT_MOVLR, {0x0000}, 0x5FF).words, std::vector<uint16_t>{0x0050});
    EXPECT_EQ(apply(HIVEK_DEV, RELOCT_MOVLB, {0xFFFF}, 0x520).words, std::vector<uint16_t>{0xFFF5});
    // Only the bank number's low four bits reach the word.
    EXPECT_EQ(apply(HIVEK_DEV, RELOCT_MOVLB, {0x0000}, 0x1300).words, std::vector<uint16_t>{0x0003});
}

// Walks the type numbers from 0 to 40, so it covers both gaps inside a family's list and numbers
// past its end. Adding a type to a family's rules means adding its number to the list here, or the
// test reports an unexpected success.
TEST(LinkerPatchTest, EachFamilyRefusesTheTypesItDoesNotKnow)
{
    const struct
    {
        // Raw numbers rather than RELOCT_ names, so a change to a constant's value is noticed as
        // well.
        uint16_t procType;
        std::vector<uint16_t> accepted;
    } families[] = {
        {MIDRO_4PAGES, {1, 2, 3, 4, 6, 7, 8, 9, 10, 23, 24}},
        {HIVEK_DEV, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 23}},
        {TARNA_4PAGES, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 24, 33}},
        {ENHAR_DEV, {1, 2, 3, 4, 6, 8, 9, 10, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30, 31, 32}},
    };
    for (const auto &family : families)
        for (uint16_t type = 0; type <= 40; ++type) {
            bool accepted = false;
            for (uint16_t known : family.accepted)
                accepted = accepted || known == type;
            SCOPED_TRACE(testing::Message() << "proc " << std::hex << family.procType << " type " << std::dec << type);
            // A section reference of value 6 with 4 bytes: every accepted
            // type of every family passes with it.
            Linker linker;
            // The inputs are chosen so that no other check can refuse an accepted type: 6 is even
            // for ENHAR calls, lies between 5 and 9 for TRIS_4BIT, is close enough to address 0
            // for a branch and is not a refused MOVFF destination. The section record gives the
            // size and end types something to find, and two words leave room for a double
            // selection.
            linker.cScn.intern("tbl").setSize(4);
            Outcome out = apply(family.procType, type, {0x1234, 0x5678}, 6, 0, ".tbl", 0, &linker);
            EXPECT_EQ(out.ok, accepted) << out.error;
            if (!accepted) {
                EXPECT_EQ(out.error, "unsupported relocation type.");
                EXPECT_EQ(out.words, (std::vector<uint16_t>{0x1234, 0x5678}));
            }
        }
}

// 4 and 10 sit just outside the accepted range of 5 to 9, and 0xFFFFFFFF shows that the comparison
// is unsigned, since as a signed number it would be -1. The message prints the value in eight hex
// digits.
TEST(LinkerPatchTest, TrisArgumentOutOfRange)
{
    for (uint32_t value : {4u, 10u, 0xFFFFFFFFu}) {
        Outcome out = apply(TARNA_1PAGE, RELOCT_TRIS_4BIT, {0x0F0F}, value);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.words, std::vector<uint16_t>{0x0F0F});
        char expected[80];
        std::snprintf(expected, sizeof expected, "TRIS argument is out of range (0x%08x not between 0x05 and 0x09)",
                      value);
        EXPECT_EQ(out.error, expected);
    }
}

// As FieldCase, but for a single device, with a label that names the row in the trace.
struct EnharCase
{
    const char *what;
    uint16_t type;
    uint16_t before;
    uint32_t value;
    uint16_t after;
};

// The call target is split over two words. For 0x1234, shifting right by 1 gives 0x91A, whose low
// byte 0x1A goes into the first word; shifting right by 9 gives 9 for the second. 0x3FFE00 >> 9 is
// 0x1FFF, cut to twelve bits as 0xFFF. The indirect bank case starts from 0x01FF and ends as
// 0x0103, so the whole low byte is replaced, not just its low nibble.
TEST(LinkerPatchTest, EnharOperandFields)
{
    const EnharCase cases[] = {
        {"call: word address bits 1-8", RELOCT_CALL, 0xEC00, 0x1234, 0xEC1A},
        {"goto: word address bits 1-8", RELOCT_GOTO, 0xEFFF, 0x1234, 0xEF1A},
        {"second word: bits 9-20", RELOCT_CALL2, 0xF000, 0x1234, 0xF009},
        {"second word: bit 21 dropped", RELOCT_CALL2, 0x0000, 0x3FFE00, 0x0FFF},
        {"high byte", RELOCT_HIGH, 0x0F00, 0xABCD, 0x0FAB},
        {"low byte", RELOCT_LOW, 0x0F00, 0xABCD, 0x0FCD},
        {"bank", RELOCT_BANKSEL, 0x0100, 0x3A5, 0x0103},
        {"indirect bank", RELOCT_IBANKSEL, 0x01FF, 0x3A5, 0x0103},
        {"movlb", RELOCT_MOVLB, 0x0100, 0x3A5, 0x0103},
        {"whole word", RELOCT_ALL, 0x0000, 0xABCD, 0xABCD},
        {"file register", RELOCT_F, 0x6E00, 0x1A5, 0x6EA5},
        {"movff source", RELOCT_FF1, 0xC000, 0xFFD, 0xCFFD},
        {"movff destination", RELOCT_FF2, 0xF000, 0x123, 0xF123},
        {"movff destination above 12 bits", RELOCT_FF2, 0xF000, 0x1FFD, 0xFFFD},
        {"lfsr high nibble", RELOCT_LFSR1, 0xEE00, 0xABC, 0xEE0A},
        {"lfsr low byte", RELOCT_LFSR2, 0xF000, 0xABC, 0xF0BC},
        {"upper byte", RELOCT_UPPER, 0x0E00, 0x123456, 0x0E12},
    };
    for (const EnharCase &c : cases) {
        SCOPED_TRACE(c.what);
        Outcome out = apply(ENHAR_DEV, c.type, {c.before}, c.value);
        EXPECT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.words, std::vector<uint16_t>{c.after});
    }
}

// An odd target is refused because the instruction stores the address without its bit 0, so 0x1235
// could not be told from 0x1234. The test is on symbol plus addend. Messages are compared exactly:
// this one says "can not", while the one for relative branches says "cannot".
TEST(LinkerPatchTest, EnharCallAndGotoTargetsMustBeWordAligned)
{
    for (uint16_t type : {RELOCT_CALL, RELOCT_GOTO}) {
        Outcome out = apply(ENHAR_DEV, type, {0xEC00}, 0x1235);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, "Symbol 'target' is not word-aligned.\n"
                             "It can not be used as the target of a call or goto instruction.");
        EXPECT_EQ(out.words, std::vector<uint16_t>{0xEC00});
    }
    // The addend counts: an even symbol plus 1 is odd.
    EXPECT_FALSE(apply(ENHAR_DEV, RELOCT_CALL, {0}, 0x1234, 1).ok);
    // The second word has no such test.
    EXPECT_TRUE(apply(ENHAR_DEV, RELOCT_CALL2, {0}, 0x1235).ok);
}

// The refused addresses are single registers, not a range: 0xFFC and 0xFFA lie between them and
// pass. The limit concerns destinations, as EnharOperandFields accepts 0xFFD as a MOVFF source.
TEST(LinkerPatchTest, EnharMovffDestinationRefusesTheStackTopAndPcl)
{
    const struct
    {
        uint32_t value;
        const char *reg;
    } refused[] = {{0xFFF, "TOSU"}, {0xFFE, "TOSH"}, {0xFFD, "TOSL"}, {0xFF9, "PCL"}};
    for (const auto &c : refused) {
        Outcome out = apply(ENHAR_DEV, RELOCT_FF2, {0xF000}, c.value);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, std::string(c.reg) + " cannot be used as the destination of a MOVFF or MOVSF instruction.");
        EXPECT_EQ(out.words, std::vector<uint16_t>{0xF000});
    }
    EXPECT_TRUE(apply(ENHAR_DEV, RELOCT_FF2, {0}, 0xFFC).ok);
    EXPECT_TRUE(apply(ENHAR_DEV, RELOCT_FF2, {0}, 0xFFA).ok);
}

// One branch from a fixed address; `after` equals the starting word where the branch is refused.
struct BranchCase
{
    uint16_t type;
    uint32_t target;  // the word sits at byte address 0x1000
    bool ok;
    uint16_t after;  // from 0xD000 (BRA) or 0xE000 (conditional)
    const char *error;
};

// With d as target minus instruction address, the stored offset is (d - 2) / 2, since the
// processor counts in words from the next instruction. For d = 2048 that is 1023, the largest
// value in BRA's signed 11-bit field; d = -2046 gives -1024, the smallest, stored as 0x400.
// Conditional branches have 8 bits, hence d from -254 to 256. Range is checked before alignment,
// which decides the message for 0x1803.
TEST(LinkerPatchTest, EnharRelativeBranches)
{
    const char *range = "Symbol 'target' out of range of relative branch instruction.";
    const char *odd = "Symbol 'target' is not word-aligned.\n"
                      "It cannot be used as the target of a call or goto instruction.";
    const BranchCase cases[] = {
        {RELOCT_BRA, 0x0FFE, true, 0xD7FE, ""},   // d = -2: offset -2
        {RELOCT_BRA, 0x1002, true, 0xD000, ""},   // d = 2: offset 0
        {RELOCT_BRA, 0x1000, true, 0xD7FF, ""},   // d = 0: offset -1, itself
        {RELOCT_BRA, 0x1800, true, 0xD3FF, ""},   // d = 2048: offset 1023
        {RELOCT_BRA, 0x0802, true, 0xD400, ""},   // d = -2046: offset -1024
        {RELOCT_BRA, 0x1802, false, 0xD000, range}, // d = 2050
        {RELOCT_BRA, 0x0800, false, 0xD000, range}, // d = -2048
        {RELOCT_BRA, 0x1003, false, 0xD000, odd},
        {RELOCT_BRA, 0x1803, false, 0xD000, range}, // odd and out of range: the range wins
        {RELOCT_BRA, 0x0, false, 0xD000, range},    // far below: the distance wraps
        {RELOCT_CONDBRA, 0x1100, true, 0xE07F, ""}, // d = 256: offset 127
        {RELOCT_CONDBRA, 0x0F02, true, 0xE080, ""}, // d = -254: offset -128
        {RELOCT_CONDBRA, 0x0FFE, true, 0xE0FE, ""}, // d = -2: offset -2
        {RELOCT_CONDBRA, 0x1102, false, 0xE000, range},
        {RELOCT_CONDBRA, 0x0F00, false, 0xE000, range},
        {RELOCT_CONDBRA, 0x1011, false, 0xE000, odd},
    };
    for (const BranchCase &c : cases) {
        SCOPED_TRACE(testing::Message() << Linker::relocTypeName(c.type) << " to " << std::hex << c.target);
        const uint16_t before = c.type == RELOCT_BRA ? 0xD000 : 0xE000;
        // The word lies 0x10 bytes into a contribution loaded at 0xFF0.
        Linker linker;
        // doPatch is called directly because apply() fixes r_vaddr at 0. The instruction address
        // is load point plus r_vaddr, 0xFF0 + 0x10 = 0x1000, so leaving out either part would give
        // a wrong distance in these cases.
        target(linker, ENHAR_DEV);
        Data d(0x12);
        d.bytes()[0x10] = uint8_t(before);
        d.bytes()[0x11] = uint8_t(before >> 8);
        // There is a single symbol and r_symndx is not assigned, so the case relies on a new reloc
        // referring to index 0 with no addend.
        Coff::SymbolTbl symbols{symbolNamed("target", c.target)};
        reloc entry;
        entry.r_vaddr = 0x10;
        entry.r_type = c.type;
        std::string error;
        EXPECT_EQ(linker.doPatch(0xFF0, d, entry, symbols, Coff::StringTbl{}, error), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(uint16_t(d.bytes()[0x10] | d.bytes()[0x11] << 8), c.after);
    }
}

// The access bit is bit 8 of the word: cleared when the address is in one of the access banks, set
// when it is not. The values sit on both ends of each bank and one step beyond, so both bounds are
// inclusive: 0x05F clears the bit and 0x060 sets it. Starting from 0x6FFF shows the clearing, and
// the last check, from 0x6E00, shows the setting.
TEST(LinkerPatchTest, EnharAccessBitFollowsTheAccessBanks)
{
    Linker linker;
    linker.cAccessBanks.emplace_back("gpracs", 0x000, 0x05F, ram, false, false, "");
    linker.cAccessBanks.emplace_back("accesssfr", 0xF60, 0xFFF, ram, true, false, "");
    const struct
    {
        uint32_t value;
        uint16_t after;
    } cases[] = {{0x000, 0x6EFF}, {0x05F, 0x6EFF}, {0xF60, 0x6EFF}, {0xFFF, 0x6EFF},
                 {0x060, 0x6FFF}, {0x100, 0x6FFF}, {0xF5F, 0x6FFF}, {0x1000, 0x6FFF}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        EXPECT_EQ(apply(ENHAR_DEV, RELOCT_ACCESS, {0x6FFF}, c.value, 0, "target", 0, &linker).words,
                  std::vector<uint16_t>{c.after});
    }
    // Without ACCESSBANK memories the bit is always set.
    EXPECT_EQ(apply(ENHAR_DEV, RELOCT_ACCESS, {0x6E00}, 0x000).words, std::vector<uint16_t>{0x6F00});
}

// The size types use the section's size plus the addend and ignore the symbol's value: .tbl gives
// 0x1234, so high is 0x12 although the symbol is at 0x200. The end types use the address of the
// last byte, value + size - 1 + addend: for .buf that is 0x200 + 0x10 - 1 = 0x20F, and with an
// addend of -0x10 it is 0x1FF, whose low byte is 0xFF.
TEST(LinkerPatchTest, EnharSectionSizeAndEnd)
{
    Linker linker;
    // The record is stored without the dot and the symbol carries it; the lookup takes the dot
    // off. That is why plain "tbl" is refused further down even though a record of that name
    // exists.
    linker.cScn.intern("tbl").setSize(0x1234);  // referred to as ".tbl", placed at 0x200
    linker.cScn.intern("buf").setSize(0x10);    // referred to as ".buf", placed at 0x200
    const struct
    {
        uint16_t type;
        const char *name;
        int16_t offset;
        uint16_t after;  // from 0xFF00
    } cases[] = {
        {RELOCT_SCNSZ_LOW, ".tbl", 0, 0xFF34},    {RELOCT_SCNSZ_HIGH, ".tbl", 0, 0xFF12},
        {RELOCT_SCNSZ_UPPER, ".tbl", 0, 0xFF00},  {RELOCT_SCNSZ_LOW, ".tbl", 1, 0xFF35},
        {RELOCT_SCNEND_LOW, ".buf", 0, 0xFF0F},   {RELOCT_SCNEND_HIGH, ".buf", 0, 0xFF02},
        {RELOCT_SCNEND_UPPER, ".buf", 0, 0xFF00}, {RELOCT_SCNEND_LFSR1, ".buf", 0, 0xFF02},
        {RELOCT_SCNEND_LFSR2, ".buf", 0, 0xFF0F}, {RELOCT_SCNEND_LOW, ".buf", -0x10, 0xFFFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << Linker::relocTypeName(c.type) << " " << c.name << " " << c.offset);
        Outcome out = apply(ENHAR_DEV, c.type, {0xFF00}, 0x200, c.offset, c.name, 0, &linker);
        EXPECT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.words, std::vector<uint16_t>{c.after});
    }
    // A symbol that names no section of the link is refused, not trusted.
    for (const char *name : {"tbl", ".nosuch"}) {
        SCOPED_TRACE(name);
        Outcome out = apply(ENHAR_DEV, RELOCT_SCNSZ_LOW, {0xFF00}, 0x200, 0, name, 0, &linker);
        EXPECT_FALSE(out.ok);
        // The message names the section without its leading dot, so the expected text skips that
        // character when there is one.
        EXPECT_EQ(out.error, std::string("Symbol '") + (name[0] == '.' ? name + 1 : name) +
                                 "' does not name a section; it has no section size or end.");
        EXPECT_EQ(out.words, std::vector<uint16_t>{0xFF00});
    }
    // A refused type stays refused for a section reference.
    EXPECT_EQ(apply(ENHAR_DEV, RELOCT_PAGESEL, {0}, 0x200, 0, ".tbl", 0, &linker).error,
              "unsupported relocation type.");
}

TEST(LinkerPatchTest, FieldsOutsideTheContentsAreRefusedAndNothingIsWritten)
{
    // One byte of contents: a byte field fits, a word field does not.
    Linker linker;
    target(linker, MIDRO_1BANK_1PAGE);
    Data d(1);
    d.bytes()[0] = 0x77;
    Coff::SymbolTbl symbols{symbolNamed("target", 0x1234)};
    reloc entry;
    entry.r_type = RELOCT_LOW;
    std::string error;
    // RELOCT_LOW needs just the byte it changes, so it succeeds on the last byte. RELOCT_CALL
    // reads and writes a whole word and must be refused before it touches the first half, which is
    // why the byte is expected to keep the 0x34 from this call.
    EXPECT_TRUE(linker.doPatch(0, d, entry, symbols, Coff::StringTbl{}, error));
    EXPECT_EQ(d.bytes()[0], 0x34);
    entry.r_type = RELOCT_CALL;
    EXPECT_FALSE(linker.doPatch(0, d, entry, symbols, Coff::StringTbl{}, error));
    EXPECT_EQ(error, "relocation at offset 0x00000000 lies outside the section's contents.");
    EXPECT_EQ(d.bytes()[0], 0x34);

    // Two selection words need four bytes; with two neither is written.
    target(linker, MIDRO_1BANK_1PAGE);
    Data two = wordsData({0x1111});
    entry.r_type = RELOCT_PAGESEL;
    EXPECT_FALSE(linker.doPatch(0, two, entry, symbols, Coff::StringTbl{}, error));
    EXPECT_EQ(words(two), std::vector<uint16_t>{0x1111});

    // ENHAR data may hold a byte-wide value in its last byte.
    target(linker, ENHAR_DEV);
    Data three(3);
    // Offset 2 is the last of three bytes: RELOCT_UPPER fits there, while RELOCT_ALL would also
    // need byte 3.
    entry.r_vaddr = 2;
    entry.r_type = RELOCT_UPPER;
    EXPECT_TRUE(linker.doPatch(0, three, entry, symbols, Coff::StringTbl{}, error));
    entry.r_type = RELOCT_ALL;
    EXPECT_FALSE(linker.doPatch(0, three, entry, symbols, Coff::StringTbl{}, error));
    EXPECT_EQ(error, "relocation at offset 0x00000002 lies outside the section's contents.");
}

// The arguments after the value are source bit, destination bit and width. Clearing bits 3-7 of
// 0xFFFF leaves 0xFF07, and 0x1C << 3 is 0xE0, which together make 0xFFE7. bitToggle writes the
// given state instead of inverting, and counts bits through the whole buffer: bit 15 is the top of
// the first word, bit 31 the top of the second.
TEST(LinkerPatchTest, PatchAndBitToggleTouchOnlyTheField)
{
    Data d = wordsData({0x0000, 0xFFFF});
    Linker::patch(d, 2, 0xABCD, 4, 3, 5);  // bits 4-8 of 0xABCD (0x1C) into bits 3-7
    EXPECT_EQ(words(d), (std::vector<uint16_t>{0x0000, 0xFFE7}));
    Linker::bitToggle(d, 0, true);
    Linker::bitToggle(d, 15, true);
    Linker::bitToggle(d, 31, false);
    EXPECT_EQ(words(d), (std::vector<uint16_t>{0x8001, 0x7FE7}));
}

} // namespace

namespace {

// The trace switches are set outside any Linker, so they are turned off again before the
// comparison; left on, they would make later tests print. The text is matched exactly, including
// the value format: plain hex for field rules, eight digits for the bank selection that writes
// nothing.
TEST(LinkerPatchTest, TraceLinesShowTheRuleApplied)
{
    const char *switches[] = {"Linker::doPatchMIDRO", "Linker::doPatchENHAR"};
    for (const char *name : switches)
        Debug(name, 1);
    testing::internal::CaptureStdout();
    apply(MIDRO_1BANK_1PAGE, RELOCT_CALL, {0}, 0x1234);
    apply(MIDRO_1BANK_1PAGE, RELOCT_BANKSEL, {0, 0}, 0x1234);
    apply(ENHAR_DEV, RELOCT_LOW, {0}, 0xABCD);
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char *name : switches)
        Debug(name, 0);
    EXPECT_EQ(out, "Linker::doPatchMIDRO() -  RELOCT_CALL, srcBegin=0, dstBegin=0, width=11, rawOffset=0, "
                   "value=0x1234\n\n"
                   "Linker::doPatchMIDRO() -  RELOCT_BANKSEL, rawOffset=0, value=0x00001234, nothing written "
                   "for a device with only one bank!\n\n"
                   "Linker::doPatchENHAR() -  RELOCT_LOW, srcBegin=0, dstBegin=0, width=8, rawOffset=0, "
                   "value=0xabcd\n\n");
}

} // namespace
