/*
 * Runs the kydis executable on small COFF objects built in memory and compares its whole standard
 * output and exit status with expected values. A test sets the processor type, adds sections, then
 * symbols, then relocations, because a relocation needs the index its symbol got. The kydis helper
 * writes the object to a temporary folder and runs the program there. The expected text is joined
 * from banner, section, line and summary in the order the program prints them. Relocatable cases
 * must show symbol names as operands, linked ones the numbers decoded from the words themselves.
 */
#include "Coff.h"
#include "Version.h"
#include "reloctype.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Processor-type codes of one device per family.
constexpr uint16_t kTarnaDevice = 0xB661; // 2R1016A
constexpr uint16_t kMidroDevice = 0x5A1B; // 3D1013A
constexpr uint16_t kHivekDevice = 0xFA3F; // 5V1016B
constexpr uint16_t kEnharDevice = 0x1584; // 6N1020
// Marks an object as executable with its relocation entries stripped. Tests that set it add no
// relocations, so an operand can only come from the bits of the words.
constexpr uint16_t kLinked = F_EXEC | F_RELFLG;

// This text comes before everything else, usage and error messages included, so every expected
// output starts with it.
std::string banner()
{
    return std::string(Version::disasm()) + "\n" + Version::notice() + "\n\n";
}

// Ends the output once a file name was accepted, whether or not the file could be read; the usage
// message has no such line. In these tests a count of 0 goes with exit status 0 and a count of 1
// with status 1.
std::string summary(int errors)
{
    return "Errors    : " + std::to_string(errors) + "\n\n";
}

using kytest::words;

// The address is in the family's own unit, words or bytes. The leading newline is part of the
// heading, so an error message printed before a listing is followed by a blank line.
std::string section(const std::string &name, uint32_t address)
{
    // "0x", at most eight digits and the terminator take 11 bytes, so any 32-bit address fits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", address);
    return "\nSection '" + name + "'  addr=" + text + "\n";
}

// Callers pass the mnemonic already padded to ten columns, even without operands, as in "RETURN
// ". The second word of an instruction has an empty text, but its padded label and the blank after
// it must still match.
std::string line(uint32_t address, std::string label, const std::string &text)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%06x", address);
    // The check matters because resize would cut a longer label. "start" gets seven blanks, while
    // the 17 characters of "a_very_long_label" stay whole and move the text right.
    if (label.size() < 12)
        label.resize(12, ' ');
    return std::string("  ") + hex + "    " + label + " " + text + "\n";
}

// The program gets a bare file name and runs in the folder that holds it, so error messages quote
// 'x.o' and not a path that changes from run to run.
kytest::RunResult kydis(kytest::CoffBuilder &b, const std::string &file = "x.o")
{
    kytest::TempDir dir;
    b.writeFile(dir.file(file));
    return kytest::runProgram(kytest::binPath("kydis"), {file}, dir.path());
}

// The value is an address, not an offset into the section: with a section at 0x103, its third word
// is 0x105. Section numbers start at 1 in the order the sections were added. The auxiliary entry
// has to follow its symbol directly, so no other symbol may be added between the two calls.
uint32_t function(kytest::CoffBuilder &b, const std::string &name, uint32_t value, int16_t scnum)
{
    uint32_t index = b.symbol(name, value, scnum, DT_FCN << 4, C_EXT);
    b.aux(aux_fcn{});
    return index;
}

// An undefined symbol has no address here, so its name can reach the listing only through a
// relocation that uses the returned index.
uint32_t external(kytest::CoffBuilder &b, const std::string &name)
{
    return b.symbol(name, 0, N_UNDEF, 0, C_EXT);
}

// ---------------------------------------------------------------------------
// Mid-range family: labels, symbolic operands with offsets, the three
// pseudo-instructions, invalid words, section order and kinds.

TEST(Kydis, MidroRelocatable)
{
    kytest::CoffBuilder b;
    b.procType(kMidroDevice);
    // 0x1283, 0x1383 and 0x120A carry the same opcode bits as 0x1180, which is listed as BCF. Only
    // their relocation types turn them into BANKSEL, BANKISEL and PAGESEL.
    b.section(".code", STYP_TEXT,
              words({0x3012, 0x1283, 0x0080, 0x1180, 0x2000, 0x0001, 0x1383, 0x120A, 0x0008, 0x3001}));
    b.section(".data", STYP_DATA, words({0x3012}));
    b.section(".empty", STYP_TEXT);
    // Added last and at the highest address, yet expected first: the sections are listed by name,
    // neither in file order nor by address.
    b.section(".abc", STYP_TEXT, words({0x0000}), 0x10);
    b.fileSymbol("a.asm");
    function(b, "start", 4, 1);
    b.symbol("loop", 4, 1, 0, C_LABEL);                  // second label at 4: not shown
    b.symbol("ext_data", 0, 1, 0, C_EXT);                // not a function: never a label
    b.symbol("a_very_long_label", 5, 1, 0, C_LABEL);     // pushes the text right
    b.symbol("data_label", 0, 2, 0, C_LABEL);            // data sections are not listed
    // Section 4 is ".abc", the fourth one added.
    b.symbol("tail", 0x10, 4, 0, C_LABEL);
    uint32_t var = external(b, "var");
    uint32_t delay = external(b, "delay");
    // Relocation offsets count bytes while the listing counts words in this family, so offset 2
    // belongs to the line at address 1 and offset 18 to the one at address 9.
    b.reloc(".code", 2, var, RELOCT_BANKSEL);
    b.reloc(".code", 4, var, RELOCT_F, -3);
    b.reloc(".code", 6, var, RELOCT_F, 3);
    b.reloc(".code", 8, delay, RELOCT_CALL, 2);
    b.reloc(".code", 12, var, RELOCT_IBANKSEL);
    b.reloc(".code", 14, delay, RELOCT_PAGESEL);
    // Two entries on one word: only the first one's symbol is shown.
    b.reloc(".code", 18, var, RELOCT_LOW);
    b.reloc(".code", 18, delay, RELOCT_LOW);

    kytest::RunResult r = kydis(b);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, banner() +
                         section(".abc", 0x10) +
                         line(0x10, "tail", "NOP       ") +
                         section(".code", 0) +
                         line(0, "", "MOVLW     0x12") +
                         line(1, "", "BANKSEL   var") +
                         line(2, "", "MOVWF     var-3") +
                         line(3, "", "BCF       var+3,0x3") +
                         line(4, "start", "CALL      delay+2") +
                         line(5, "a_very_long_label", "0x0001") +
                         line(6, "", "BANKISEL  var") +
                         line(7, "", "PAGESEL   delay") +
                         line(8, "", "RETURN    ") +
                         line(9, "", "MOVLW     var") +
                         section(".empty", 0) + summary(0));
    EXPECT_EQ(r.err, "");
}

TEST(Kydis, MidroLinked)
{
    kytest::CoffBuilder b;
    b.procType(kMidroDevice).flags(kLinked);
    // 0x2105 holds the call target 0x105 in its low 11 bits. The listing keeps that number
    // although "sub" labels the same address, since labels do not replace operands without a
    // relocation.
    b.section(".code", STYP_TEXT | STYP_ABS, words({0x2105, 0x3012, 0x0008, 0x3FFF}), 0x103);
    function(b, "main", 0x103, 1);
    function(b, "sub", 0x105, 1);

    kytest::RunResult r = kydis(b);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, banner() + section(".code", 0x103) +
                         line(0x103, "main", "CALL      0x105") +
                         line(0x104, "", "MOVLW     0x12") +
                         line(0x105, "sub", "RETURN    ") +
                         line(0x106, "", "ADDLW     0xff") + summary(0));
}

// ---------------------------------------------------------------------------
// Baseline family.

TEST(Kydis, TarnaRelocatableAndLinked)
{
    {
        kytest::CoffBuilder b;
        b.procType(kTarnaDevice);
        // 0x05A3 and 0x04A4 are bit instructions shown as PAGESEL and BANKSEL because of their
        // relocations. 0x0010 is no instruction of this family and stays hex.
        b.section(".code", STYP_TEXT, words({0x0900, 0x0A00, 0x0020, 0x05A3, 0x04A4, 0x0010, 0x0C12}));
        function(b, "entry", 0, 1);
        uint32_t sub = external(b, "sub");
        uint32_t var = external(b, "var");
        b.reloc(".code", 0, sub, RELOCT_CALL);
        b.reloc(".code", 2, sub, RELOCT_GOTO, 1);
        b.reloc(".code", 4, var, RELOCT_F);
        b.reloc(".code", 6, sub, RELOCT_PAGESEL);
        b.reloc(".code", 8, var, RELOCT_BANKSEL);

        kytest::RunResult r = kydis(b);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, banner() + section(".code", 0) +
                             line(0, "entry", "CALL      sub") +
                             line(1, "", "GOTO      sub+1") +
                             line(2, "", "MOVWF     var") +
                             line(3, "", "PAGESEL   sub") +
                             line(4, "", "BANKSEL   var") +
                             line(5, "", "0x0010") +
                             line(6, "", "MOVLW     0x12") + summary(0));
    }
    {
        kytest::CoffBuilder b;
        b.procType(kTarnaDevice).flags(kLinked);
        // The low nine bits of 0x0A41 give the GOTO target 0x41, which is the second word of this
        // section.
        b.section(".code", STYP_TEXT | STYP_ABS, words({0x0A41, 0x0C7F}), 0x40);
        b.symbol("here", 0x41, 1, 0, C_LABEL);

        kytest::RunResult r = kydis(b);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, banner() + section(".code", 0x40) +
                             line(0x40, "", "GOTO      0x41") +
                             line(0x41, "here", "MOVLW     0x7f") + summary(0));
    }
}

// ---------------------------------------------------------------------------
// High-end family: MOVFP and MOVPF with the p-field relocation in either
// place.

TEST(Kydis, HivekRelocatableAndLinked)
{
    {
        kytest::CoffBuilder b;
        b.procType(kHivekDevice);
        // MOVFP 0x20,0x05 four times, MOVPF 0x05,0x20 four times, MOVLB, CALL.
        b.section(".code", STYP_TEXT,
                  words({0x6520, 0x6520, 0x6520, 0x6520, 0x4520, 0x4520, 0x4520, 0x4520, 0xB800, 0xE000, 0x0006}));
        uint32_t f = external(b, "freg");
        uint32_t p = external(b, "preg");
        uint32_t sub = external(b, "sub");
        // With only the p field relocated, the file operand keeps the number from the word: 0x6520
        // holds p = 5 in bits 8 to 12 and f = 0x20 in the low byte.
        b.reloc(".code", 0, p, RELOCT_P);
        b.reloc(".code", 2, f, RELOCT_F);
        b.reloc(".code", 4, p, RELOCT_P);
        b.reloc(".code", 4, f, RELOCT_F);
        // The same pair as at offset 4 in reverse order. Both lines must read "freg,preg", so the
        // relocation type and not its position decides which operand gets the name.
        b.reloc(".code", 6, f, RELOCT_F);
        b.reloc(".code", 6, p, RELOCT_P);
        // MOVPF prints the p field first, so the same relocations fill the operands the other way
        // round from MOVFP.
        b.reloc(".code", 8, p, RELOCT_P);
        b.reloc(".code", 10, f, RELOCT_F);
        b.reloc(".code", 12, p, RELOCT_P);
        b.reloc(".code", 12, f, RELOCT_F);
        b.reloc(".code", 14, f, RELOCT_F);
        b.reloc(".code", 14, p, RELOCT_P);
        b.reloc(".code", 16, f, RELOCT_BANKSEL);
        // Byte offset 18 is word 9. The offset 4 is printed as given, "sub+4", not converted from
        // bytes to words.
        b.reloc(".code", 18, sub, RELOCT_CALL, 4);

        kytest::RunResult r = kydis(b);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, banner() + section(".code", 0) +
                             line(0, "", "MOVFP     0x20,preg") +
                             line(1, "", "MOVFP     freg,0x5") +
                             line(2, "", "MOVFP     freg,preg") +
                             line(3, "", "MOVFP     freg,preg") +
                             line(4, "", "MOVPF     preg,0x20") +
                             line(5, "", "MOVPF     0x5,freg") +
                             line(6, "", "MOVPF     preg,freg") +
                             line(7, "", "MOVPF     preg,freg") +
                             line(8, "", "BANKSEL   freg") +
                             line(9, "", "CALL      sub+4") +
                             line(10, "", "0x0006") + summary(0));
    }
    {
        kytest::CoffBuilder b;
        b.procType(kHivekDevice).flags(kLinked);
        // 0xC200 keeps its target in the low 13 bits, so it jumps back to 0x200, the address of
        // "main".
        b.section(".code", STYP_TEXT | STYP_ABS, words({0x6520, 0xC200}), 0x200);
        function(b, "main", 0x200, 1);

        kytest::RunResult r = kydis(b);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, banner() + section(".code", 0x200) +
                             line(0x200, "main", "MOVFP     0x20,0x5") +
                             line(0x201, "", "GOTO      0x200") + summary(0));
    }
}

// ---------------------------------------------------------------------------
// Byte-addressed family: addresses advance by 2, two-word instructions take
// two lines; a first word followed by another valid instruction shows "???",
// and one without a valid next word shows as hex.

TEST(Kydis, EnharRelocatable)
{
    kytest::CoffBuilder b;
    b.procType(kEnharDevice);
    b.section(".code", STYP_TEXT,
              words({0xEC00, 0xF000, 0xEF00, 0xF000, 0xC012, 0xF034, 0xC000, 0xF000, 0xD000, 0x0100, 0x6E00,
                     0xEF10, 0x0E12, 0x0002, 0x0014, 0xEF20}));
    function(b, "start", 0, 1);
    b.symbol("second", 2, 1, 0, C_LABEL); // a label on a second word is shown
    uint32_t sub = external(b, "sub");
    uint32_t src = external(b, "src");
    uint32_t dst = external(b, "dst");
    uint32_t var = external(b, "var");
    uint32_t loop = external(b, "loop");
    // The call is relocated on both words, the GOTO below on its first word only; either way the
    // target is shown once, on the line of the first word.
    b.reloc(".code", 0, sub, RELOCT_CALL);
    b.reloc(".code", 2, sub, RELOCT_CALL2);
    b.reloc(".code", 4, sub, RELOCT_GOTO);
    // Only the second word is relocated, so the source stays the number 0x12 from 0xC012 while the
    // destination becomes a name.
    b.reloc(".code", 10, dst, RELOCT_FF2);
    b.reloc(".code", 12, src, RELOCT_FF1);
    // The +1 belongs to the destination alone: each operand of MOVFF takes the symbol and offset
    // of the relocation on its own word.
    b.reloc(".code", 14, dst, RELOCT_FF2, 1);
    b.reloc(".code", 16, loop, RELOCT_BRA);
    b.reloc(".code", 18, var, RELOCT_BANKSEL);
    b.reloc(".code", 20, var, RELOCT_F);

    kytest::RunResult r = kydis(b);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, banner() + section(".code", 0) +
                         line(0, "start", "CALL      sub,0x0") +
                         line(2, "second", "") +
                         line(4, "", "GOTO      sub") +
                         line(6, "", "") +
                         line(8, "", "MOVFF     0x12,dst") +
                         line(10, "", "") +
                         line(12, "", "MOVFF     src,dst+1") +
                         line(14, "", "") +
                         line(16, "", "BRA       loop") +
                         line(18, "", "BANKSEL   var") +
                         line(20, "", "MOVWF     var,0x0") +
                         line(22, "", "GOTO      ???") +   // next word is no second word
                         line(24, "", "MOVLW     0x12") +
                         line(26, "", "0x0002") +
                         line(28, "", "0x0014") +          // extended set, not enabled
                         line(30, "", "0xef20") +          // no next word at all
                         summary(0));
}

// The word after a two-word opcode joins it only when it is a second word;
// another valid instruction is listed on its own, an invalid word leaves the
// first one shown as hex.
TEST(Kydis, EnharWordAfterATwoWordOpcode)
{
    kytest::CoffBuilder b;
    b.procType(kEnharDevice);
    b.section(".code", STYP_TEXT,
              words({0xEC12, 0x1234, 0xEC12, 0xEE00, 0xEE2A, 0x0E12, 0xC123, 0x1234, 0xEC12, 0x0002}));

    kytest::RunResult r = kydis(b);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, banner() + section(".code", 0) +
                         line(0, "", "CALL      ???,0x0") +
                         line(2, "", "IORWF     0x34,0x1,0x0") +
                         line(4, "", "CALL      ???,0x0") +
                         line(6, "", "LFSR      0x0,???") +      // itself a two-word opcode
                         line(8, "", "LFSR      0x2,???") +
                         line(10, "", "MOVLW     0x12") +
                         line(12, "", "MOVFF     0x123,???") +
                         line(14, "", "IORWF     0x34,0x1,0x0") +
                         line(16, "", "0xec12") +                // 0x0002 is no instruction
                         line(18, "", "0x0002") + summary(0));
}

TEST(Kydis, EnharLinked)
{
    kytest::CoffBuilder b;
    b.procType(kEnharDevice).flags(kLinked);
    // 0xEF82 counts words, so 0x82 * 2 = 0x104. 0xEE11 and 0xF023 join to register 1 and value
    // 0x123. The low 11 bits of 0xD7FB are -5 words, taken from the following address: 0x108 + 2 -
    // 10 = 0x100.
    b.section(".code", STYP_TEXT | STYP_ABS, words({0xEF82, 0xF000, 0xEE11, 0xF023, 0xD7FB, 0xC012, 0xF034}),
              0x100);
    function(b, "main", 0x100, 1);
    b.symbol("target", 0x104, 1, 0, C_LABEL);

    kytest::RunResult r = kydis(b);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, banner() + section(".code", 0x100) +
                         line(0x100, "main", "GOTO      0x104") +
                         line(0x102, "", "") +
                         line(0x104, "target", "LFSR      0x1,0x123") +
                         line(0x106, "", "") +
                         line(0x108, "", "BRA       0x100") +
                         line(0x10a, "", "MOVFF     0x12,0x34") +
                         line(0x10c, "", "") + summary(0));
}

// A MOVSF never has its first word relocated; such an entry is reported with
// where it lies, and the listing still comes out whole.
TEST(Kydis, EnharExtendedMovsf)
{
    kytest::CoffBuilder b;
    // The flag enables the extended instructions. With it 0x0014 is CALLW, while the plain
    // relocatable object above lists the same word as hex.
    b.procType(0xCD84).flags(F_EXTENDED); // 7N1100L
    b.section(".code", STYP_TEXT, words({0xEB05, 0xF000, 0xEB05, 0xF034, 0x0014}));
    uint32_t dst = external(b, "dst");
    // This one is on the second word, which holds the destination, so it is applied and gives
    // "dst-1".
    b.reloc(".code", 2, dst, RELOCT_FF2, -1);
    // The first word holds only the bracketed offset, so this entry is not applied: the line keeps
    // 0x34 from 0xF034 and "dst" does not appear in it.
    b.reloc(".code", 4, dst, RELOCT_FF1);

    kytest::RunResult r = kydis(b);
    // One reported error is enough for status 1, even though every word is listed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() +
                         "Error - Coff file 'x.o', section '.code' has a relocation entry on the first word of "
                         "MOVSF at offset 0x00000004.\n" +
                         section(".code", 0) +
                         line(0, "", "MOVSF     [0x5],dst-1") +
                         line(2, "", "") +
                         line(4, "", "MOVSF     [0x5],0x34") +
                         line(6, "", "") +
                         line(8, "", "CALLW     ") + summary(1));
}

// The lone last byte of a section is shown as data, never read past.
TEST(Kydis, HalfWordAtSectionEnd)
{
    struct Case
    {
        uint16_t device;
        std::string listing;
    } cases[] = {
        {kEnharDevice, line(0, "", "MOVLW     0x12") + line(2, "", "NOP       ") + line(4, "", "0xab")},
        {kMidroDevice, line(0, "", "MOVLW     0x12") + line(1, "", "ADDWF     0x0,0x0") + line(2, "", "0xab")},
    };
    for (const Case &c : cases) {
        kytest::CoffBuilder b;
        b.procType(c.device);
        // Both arrays hold two whole words, so the odd byte lies at byte offset 4. That is address
        // 4 in the byte-addressed family and address 2 in the word-addressed one.
        std::vector<uint8_t> contents = c.device == kEnharDevice ? words({0x0E12, 0x0000}) : words({0x3012, 0x0700});
        // A single byte is expected with two hex digits, 0xab, where an undecodable word has four.
        contents.push_back(0xAB);
        b.section(".code", STYP_TEXT, contents);
        kytest::RunResult r = kydis(b);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, banner() + section(".code", 0) + c.listing + summary(0));
    }
}

// ---------------------------------------------------------------------------
// Failures.

TEST(Kydis, CommandLine)
{
    // Neither a.o nor b.o exists. The output has no message about opening them, so the argument
    // count is checked before any file is touched.
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, std::vector<std::string>{"a.o", "b.o"}}) {
        kytest::RunResult r = kytest::runProgram(kytest::binPath("kydis"), args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, banner() + "Usage: kydis <coffFile>\n");
    }
}

TEST(Kydis, BadObjects)
{
    kytest::TempDir dir;
    kytest::RunResult r = kytest::runProgram(kytest::binPath("kydis"), {"missing.o"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + "Error - Could not open Coff file 'missing.o' for reading.\n" + summary(1));

    // Three bytes are too few for the 20-byte COFF file header. The literal has no zero byte
    // inside, so all three reach the file.
    kytest::writeFile(dir.file("short.o"), "\x34\x12\x01");
    r = kytest::runProgram(kytest::binPath("kydis"), {"short.o"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + "Error - Coff file 'short.o' could not read file header.\n" + summary(1));

    // A relocation naming no symbol fails verification: nothing is listed.
    kytest::CoffBuilder bad;
    bad.procType(kMidroDevice);
    bad.section(".code", STYP_TEXT, words({0x2000}));
    bad.symbol("sub", 0, N_UNDEF, 0, C_EXT);
    // The table holds a single symbol, so index 7 is out of range. The expected output has no
    // section heading, since verification comes before the listing.
    bad.reloc(".code", 0, 7, RELOCT_CALL);
    r = kydis(bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + "Error - Coff file 'x.o', section '.code' reloc[0] has an invalid r_symndx.\n" +
                         summary(1));

    // A processor-type code no device has.
    kytest::CoffBuilder unknown;
    // The object is otherwise well formed, so the processor type is the only thing that can stop
    // the listing.
    unknown.procType(0x2550);
    unknown.section(".code", STYP_TEXT, words({0x0000}));
    r = kydis(unknown);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + "Error - Coff file 'x.o' has an unknown processor type 0x2550.\n" + summary(1));
}

// Two relocations on one word are accepted, as the relocatable cases above show; the third makes
// the object unusable for a listing.
TEST(Kydis, TooManyRelocationsAtOneAddress)
{
    kytest::CoffBuilder b;
    b.procType(kMidroDevice);
    b.section(".code", STYP_TEXT, words({0x3000, 0x3000}));
    uint32_t var = external(b, "var");
    // Byte offset 2 is the second word, reported as word address 0x000001. The first word is valid
    // and has no relocation, yet it is not listed either, nor is the section heading.
    for (int k = 0; k < 3; ++k)
        b.reloc(".code", 2, var, RELOCT_LOW);
    kytest::RunResult r = kydis(b);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + "Error - Illegal number of relocation entries at address 0x000001 in section '.code'.\n" +
                         summary(1));
}

// Having nothing to disassemble is no error: initialized and uninitialized data sections are
// passed over without a heading, and the count stays 0.
TEST(Kydis, NoCodeSections)
{
    kytest::CoffBuilder b;
    b.procType(kHivekDevice);
    b.section(".data", STYP_DATA, words({0x1234}));
    b.bssSection(".udata", 4);
    kytest::RunResult r = kydis(b);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + summary(0));
}

} // namespace
