/*
 * Assembles single source lines for a range of processor cores and compares the outcome with fixed
 * expectations: the words stored, the diagnostics, the list line's code column and, in object
 * mode, the relocations. A test first selects a processor with use or useObject, then feeds lines
 * through line and reads the assembler state through st. That state carries over from line to line
 * until the next selection, so the tests on locations, symbols and CBLOCK depend on the order of
 * their statements. The last tests hold one part of the assembler against another: encoder against
 * codec, view splitters against text splitters, pass 1 against pass 2.
 */
#include "EncoderFixture.h"

#include "DirectivData.h"
#include "EncoderKit.h"
#include "SymTab.h"
#include "TestParts.h"

using namespace testparts;

namespace {

class EncodersTest : public EncoderFixture
{
};

// The count comes from sizeof, so the argument has to be the array itself. A pointer would still
// compile but give a wrong count, and since the argument is not parenthesised it should stay a
// plain name.
#define RUN_CASES(cases) runCases(cases, sizeof cases / sizeof cases[0])

// Covers the range rules of the 12-bit words and the pseudo-ops that expand into several
// instructions. A row that draws an error can still expect a word: TRIS 4 is outside 5 to 9 and
// yet stores 0004, so the words and the reports are separate expectations and both need care when
// a row changes.
TEST_F(EncodersTest, TwelveBitCore)
{
    // Columns are processor, extended mode, opcode, operand, words in hex and reports, several of
    // them joined by "; ". BSF 3,5 puts the bit number above a five-bit register: 0500 + (5 << 5)
    // + 3 = 05A3. In BCF 3,9 only the low three bits of 9 survive, giving bit 1 and 0423. LCALL
    // 0x5FF on P12L first copies address bits 9 and 10 into bits 5 and 6 of register 3: bit 9 is
    // clear (04A3), bit 10 is set (05C3). Bit 8 is set as well, which CALL cannot express, hence
    // Error[120].
    const Case cases[] = {
        {P12, false, "CLRW", "", "0040", ""},
        {P12, false, "MOVLW", "0x12", "0C12", ""},
        {P12, false, "MOVLW", "#5", "0C05", ""},
        {P12, false, "RETLW", "0x1FF", "08FF", "Warning[202] Argument out of range.  Least significant bits used."},
        {P12, false, "MOVLW", "-1", "0CFF", ""},
        {P12, false, "CLRF", "0x10", "0070", ""},
        {P12, false, "MOVWF", "0x25", "0025",
         "Message[302] Register in operand not in bank 0.  Ensure that bank bits are correct."},
        {P12, false, "ADDWF", "0x10,W", "01D0", ""},
        {P12, false, "ADDWF", "0x10", "01F0", "Message[305] Using default destination of 1 (file)."},
        {P12, false, "BSF", "3,5", "05A3", ""},
        {P12, false, "BSF", "3", "0503", "Error[128] Missing argument(s)"},
        {P12, false, "BCF", "3,9", "0423", "Warning[202] Argument out of range.  Least significant bits used."},
        {P12, false, "TRIS", "6", "0006", ""},
        {P12, false, "TRIS", "4", "0004", "Error[126] Argument out of range (0004 not between 0005 and 0009)"},
        {P12, false, "GOTO", "0x1FF", "0BFF", ""},
        {P12, false, "CALL", "0x100", "0900", "Error[120] Call or jump not allowed at this address"},
        {P12, false, "CALL", "0x200", "0900", "Error[126] Argument out of range (0200 not between 0000 and 01FF)"},
        {P12, false, "SETC", "", "0503", ""},
        {P12, false, "BZ", "5", "0643 0A05", ""},
        {P12, false, "B", "5", "0A05", ""},
        {P12, false, "MOVFW", "0x10", "0210", ""},
        {P12, false, "TSTF", "0x10", "0230", ""},
        {P12, false, "NEGF", "0x10,W", "0270 0290", ""},
        {P12, false, "ADDCF", "0x10,F", "0603 02B0", ""},
        {P12, false, "SUBDCF", "0x10,W", "0623 00D0", ""},
        {P12, false, "RETURN", "", "0800", "Warning[227] Substituting RETLW 0 for RETURN pseudo-op"},
        {P12, false, "LGOTO", "0x1F0", "04A3 04C3 0BF0", "Message[307] Setting page bits."},
        {P12L, false, "GOTO", "0x200", "0A00", "Message[306] Crossing page boundary -- ensure page bits are set."},
        {P12L, false, "LCALL", "0x5FF", "04A3 05C3 09FF",
         "Message[307] Setting page bits.; Error[120] Call or jump not allowed at this address"},
        {P12L, false, "BANKSEL", "0x45", "04A4 05C4", ""},
        {P12L, false, "PAGESEL", "0x600", "05A3 05C3", ""},
        {P12L, false, "PAGESELW", "0x200", "05A3 04C3",
         "Message[317] W Register not modified. BSF/BCF STATUS instructions used instead."},
        {P12L, false, "BANKISEL", "0x45", "",
         "Message[312] Page or Bank selection not needed for this device.  No code generated."},
        {P12, false, "PAGESEL", "0x100", "",
         "Message[312] Page or Bank selection not needed for this device.  No code generated."},
    };
    RUN_CASES(cases);
}

// Shows how the same directive changes with the processor. BANKSEL 0x1A0 takes one word on P14,
// for address bit 7, but two on P14L, which also sets a bit for address bit 8; PAGESEL generates
// nothing on P14 and two words on P14L.
TEST_F(EncodersTest, FourteenBitCore)
{
    // The register field is seven bits wide here, so MOVWF 0xA0 stores 0080 + 0x20 = 00A0 and the
    // lost bank bit is reported. LCALL 0x1805 has address bits 11 and 12 set, so it sets bits 3
    // and 4 of register 0x0A (158A, 160A) and then calls the remaining low part, 5, with 2005.
    // PAGESELW 0x300 loads the high address byte through W instead: 3003, then 008A.
    const Case cases[] = {
        {P14, false, "OPTION", "", "0062", "Warning[224] Use of this instruction is not recommended."},
        {P14, false, "RETFIE", "", "0009", ""},
        {P14, false, "TRIS", "6", "0066", "Warning[224] Use of this instruction is not recommended."},
        {P14, false, "TRIS", "8", "0060",
         "Warning[224] Use of this instruction is not recommended.; Error[126] Argument out of range (0008 not "
         "between 0005 and 0007)"},
        {P14, false, "MOVLW", "0x55", "3055", ""},
        {P14, false, "ADDLW", "0x12C", "3E2C", "Warning[202] Argument out of range.  Least significant bits used."},
        {P14, false, "ADDWF", "0x20,F", "07A0", ""},
        {P14, false, "DECF", "0x20,w", "0320", ""},
        {P14, false, "BSF", "0x03,5", "1683", ""},
        {P14, false, "MOVWF", "0xA0", "00A0",
         "Message[302] Register in operand not in bank 0.  Ensure that bank bits are correct."},
        {P14, false, "CALL", "0x3FF", "23FF", ""},
        {P14, false, "SETLAT", "5", "000D", "Warning[202] Argument out of range.  Least significant bits used."},
        {P14, false, "MOVFW", "0x20", "0820", ""},
        {P14, false, "TSTF", "0x20", "08A0", ""},
        {P14, false, "NEGF", "0x20,F", "09A0 0AA0", ""},
        {P14, false, "BNZ", "7", "1D03 2807", ""},
        {P14, false, "HALT", "", "0061", ""},
        {P14, false, "BANKSEL", "0x1A0", "1683", ""},
        {P14, false, "PAGESEL", "0x800", "",
         "Message[312] Page or Bank selection not needed for this device.  No code generated."},
        {P14, false, "BANKISEL", "0x100", "",
         "Message[312] Page or Bank selection not needed for this device.  No code generated."},
        {P14, false, "PAGESELW", "0x300", "3003 008A", ""},
        {P14L, false, "GOTO", "0x800", "2800", "Message[306] Crossing page boundary -- ensure page bits are set."},
        {P14L, false, "LGOTO", "0x800", "158A 120A 2800", "Message[307] Setting page bits."},
        {P14L, false, "LCALL", "0x1805", "158A 160A 2005", "Message[307] Setting page bits."},
        {P14L, false, "BANKSEL", "0x1A0", "1683 1703", ""},
        {P14L, false, "BANKSEL", "0x20", "1283 1303", ""},
        {P14L, false, "BANKISEL", "0x120", "1783", ""},
        {P14L, false, "PAGESEL", "0x800", "158A 120A", ""},
        {P14L, false, "PAGESEL", "0x2000", "118A 120A",
         "Error[126] Argument out of range (2000 not between 0000 and 1FFF)"},
    };
    RUN_CASES(cases);
}

// On P16M, BANKSEL picks its instruction by the low byte of the address: 0x320 becomes BA30, the
// MOVLR form with the bank in the upper nibble, while 0x310 becomes B803, the MOVLB form with the
// bank in the lower one. Plain P16 uses the MOVLB form, also for 0x120 (B801).
TEST_F(EncodersTest, HighEndCores)
{
    // MOVFP and MOVPF take their operands in opposite order but lay them out alike: MOVFP
    // 0x20,0x05 is 6000 + (5 << 8) + 0x20 = 6520, and MOVPF 0x05,0x20 is 4520. A second operand of
    // 0x25 loses its bit 5 and gives 6520 again, with the bank message. PAGESELW 0x1234 is over
    // the limit, and its high byte 0x12 is cut to three bits, leaving 2 in B002.
    const Case cases[] = {
        {P16, false, "MOVLW", "0x12", "B012", ""},
        {P16, false, "MOVWF", "0x20", "0120", ""},
        {P16, false, "ADDWF", "0x20,W", "0E20", ""},
        {P16, false, "CLRF", "0x20,F", "2920", ""},
        {P16, false, "BTG", "0x20,7", "3F20", ""},
        {P16, false, "MOVFP", "0x20,0x05", "6520", ""},
        {P16, false, "MOVPF", "0x05,0x20", "4520", ""},
        {P16, false, "MOVFP", "0x20,0x25", "6520",
         "Message[302] Register in operand not in bank 0.  Ensure that bank bits are correct."},
        {P16, false, "MOVFP", "0x20", "6020", "Error[128] Missing argument(s)"},
        {P16, false, "CALL", "0x100", "E100", ""},
        {P16, false, "GOTO", "0x2000", "C000", "Error[126] Argument out of range (0x2000)"},
        {P16, false, "TABLRD", "1,1,0x20", "AB20", ""},
        {P16, false, "TABLWT", "0,1", "AD00", "Error[128] Missing argument(s)"},
        {P16, false, "TLRD", "1,0x20", "A220", ""},
        {P16, false, "LCALL", "0x34", "B734", ""},
        {P16, false, "MOVLB", "5", "B805", ""},
        {P16, false, "MOVLB", "D'16'", "B800", "Warning[202] Argument out of range.  Least significant bits used."},
        {P16, false, "BANKSEL", "0x120", "B801", ""},
        {P16, false, "BANKISEL", "0x320", "B803", ""},
        {P16, false, "PAGESEL", "0x100", "",
         "Message[312] Page or Bank selection not needed for this device.  No code generated."},
        {P16, false, "PAGESELW", "0x712", "B007 0103", ""},
        {P16, false, "PAGESELW", "0x1234", "B002 0103", "Error[126] Argument out of range (1234 not between 0000 and 07FF)"},
        {P16M, false, "MOVLR", "2", "BA20", ""},
        {P16M, false, "MULLW", "3", "BC03", ""},
        {P16M, false, "MULWF", "0x20", "3420", ""},
        {P16M, false, "BANKSEL", "0x320", "BA30", ""},
        {P16M, false, "BANKSEL", "0x310", "B803", ""},
        {P16M, false, "BANKISEL", "0x320", "BA30", ""},
    };
    RUN_CASES(cases);
}

// Checks the access bit, the relative branches, the two-word instructions and, with the flag set
// to true, extended mode, where square brackets mark an indexed operand and omitted or stray
// brackets each have their own error.
TEST_F(EncodersTest, EnhancedCore)
{
    const char *const E = "ENHAR";
    // Without a third operand the access bit follows from the address: 0x20 and 0xF80 leave it
    // clear (2620, 2680), 0x80 sets it (2780). Branches count words from the next instruction:
    // $-0xFE gives (-0xFE - 2) / 2 = -0x80, the lowest value allowed, while $+0x102 gives 0x80,
    // one past the top. CALL 0x1234,1 stores the word address 0x91A as 1A in the first word and 09
    // in the second. SUBFSR stops at 2 because 3 in that field is the SUBULNK encoding: E9C0 is
    // SUBULNK 0.
    const Case cases[] = {
        {E, false, "ADDWF", "0x20,F", "2620", ""},
        {E, false, "ADDWF", "0x20,W,1", "2520", ""},
        {E, false, "ADDWF", "0x80,F", "2780", ""},
        {E, false, "ADDWF", "0xF80", "2680", ""},
        {E, false, "MOVWF", "0x20", "6E20", ""},
        {E, false, "CLRF", "0x20,1", "6B20", ""},
        {E, false, "BSF", "0x20,3", "8620", ""},
        {E, false, "BSF", "0x20", "8020", "Error[128] Missing argument(s)"},
        {E, false, "BRA", "$", "D7FF", ""},
        {E, false, "RCALL", "0x7FE", "DBFE", ""},
        {E, false, "BRA", "5", "D001", "Warning[226] Destination address must be word aligned"},
        {E, false, "BZ", "$+0x102", "E000", "Error[126] Argument out of range (0080 not between FF80 and 007F)"},
        {E, false, "BNC", "$-0xFE", "E380", ""},
        {E, false, "BNC", "$-0x100", "E37F", "Error[126] Argument out of range (FF7F not between FF80 and 007F)"},
        {E, false, "GOTO", "0x100", "EF80 F000", ""},
        {E, false, "GOTO", "0x101", "EF80 F000", "Warning[226] Destination address must be word aligned"},
        {E, false, "CALL", "0x1234,1", "ED1A F009", ""},
        {E, false, "CALL", "0x100", "EC80 F000", ""},
        {E, false, "RETURN", "", "0012", ""},
        {E, false, "RETURN", "1", "0013", ""},
        {E, false, "RETFIE", "FAST_FLAG_NOT_DEFINED", "0010",
         "Error[113] Symbol not previously defined (FAST_FLAG_NOT_DEFINED)"},
        {E, false, "TBLRD", "*+", "0009", ""},
        {E, false, "TBLWT", "+*", "000F", ""},
        {E, false, "TBLRD", "x", "0008", "Error[124] Illegal argument (x)"},
        {E, false, "MOVFF", "0x10,0xFFD", "C010 FFFD",
         "Error[172] PCL, TOSL, TOSH, or TOSU cannot be a destination of MOVFF or MOVSF"},
        {E, false, "MOVFF", "0x10,0xFF9", "C010 FFF9",
         "Error[172] PCL, TOSL, TOSH, or TOSU cannot be a destination of MOVFF or MOVSF"},
        {E, false, "MOVFF", "0x10,0xFFC", "C010 FFFC", ""},
        {E, false, "MOVFF", "0x10", "C010 F000", "Error[128] Missing argument(s)"},
        {E, false, "LFSR", "3,0", "EE30 F000", "Error[126] Argument out of range (0003 not between 0000 and 0002)"},
        {E, false, "LFSR", "2,0x123", "EE21 F023", ""},
        {E, false, "LFSR", "1,0x1000", "EE10 F000",
         "Error[126] Argument out of range (1000 not between 0000 and 0FFF)"},
        {E, false, "MOVLB", "3", "0103", ""},
        {E, false, "MULLW", "3", "0D03", ""},
        {E, false, "SCNSTART_LFSR", "0,.text", "EE00 F000",
         "Error[149] Directive only allowed when generating an object file (SCNSTART_LFSR)"},
        {E, false, "SCNEND_LFSR", "1,.text", "EE10 F000",
         "Error[149] Directive only allowed when generating an object file (SCNEND_LFSR)"},
        {E, false, "BANKSEL", "0x234", "0102", ""},
        {E, false, "PAGESEL", "0x100", "",
         "Message[312] Page or Bank selection not needed for this device.  No code generated."},
        {E, false, "PAGESELW", "0x100", "",
         "Message[312] Page or Bank selection not needed for this device.  No code generated."},
        {E, false, "BANKISEL", "0x100", "",
         "Message[312] Page or Bank selection not needed for this device.  No code generated."},
        // Extended mode: indexed operands and the extended instructions.
        {E, true, "ADDWF", "[5],W", "2405", ""},
        {E, true, "ADDWF", "[5],W,1", "2405", "Error[169] Access bit cannot be specified with indexed mode"},
        {E, true, "ADDWF", "[0x60]", "2660", "Error[126] Argument out of range (0060 not between 0000 and 005F)"},
        {E, true, "ADDWF", "5]", "2605", "Error[166] Left bracket missing from offset operand"},
        {E, true, "ADDWF", "[5", "2605", "Error[167] Right bracket missing from offset operand"},
        {E, true, "ADDWF", "0x20,F,0", "2620",
         "Error[171] Address specified is not in access ram range of [0x60, 0xFF]"},
        {E, true, "ADDFSR", "2,0x3F", "E8BF", ""},
        {E, true, "SUBFSR", "3,1", "E9C1", "Error[126] Argument out of range (0003 not between 0000 and 0002)"},
        {E, true, "ADDULNK", "5", "E8C5", ""},
        {E, true, "SUBULNK", "0x40", "E9C0", "Error[126] Argument out of range (0040 not between 0000 and 003F)"},
        {E, true, "MOVSF", "[5],0x20", "EB05 F020", ""},
        {E, true, "MOVSF", "5,0x20", "EB05 F020", "Error[168] Square brackets required around offset operand"},
        {E, true, "MOVSF", "[5],0xFFE", "EB05 FFFE",
         "Error[172] PCL, TOSL, TOSH, or TOSU cannot be a destination of MOVFF or MOVSF"},
        {E, true, "MOVSS", "[1],[0x7F]", "EB81 F07F", ""},
        {E, true, "MOVSS", "[1],[2],3", "EB81 F002", "Error[108] Illegal character (,)"},
        {E, true, "PUSHL", "5", "EA05", ""},
        {E, true, "CALLW", "", "0014", ""},
        {E, true, "MOVFX", "0x123", "F123", ""},
    };
    RUN_CASES(cases);
}

// The directives differ in how they pack their items: DB puts two bytes in a word, DE gives each
// item a word of its own, DT wraps each in a return instruction, and DA packs two seven-bit
// characters. Without a processor nothing is stored, because the word size is unknown.
TEST_F(EncodersTest, DataDirectives)
{
    // The byte order of DB depends on the core: 1,2,3 gives 0102 0300 on P14, first item in the
    // high byte, but 0201 0003 on ENHAR. An odd item count is padded with a zero byte, except on
    // EEPROM8, which stores single bytes. DA "AB" is (0x41 << 7) + 0x42 = 20C2. DW "hi" makes
    // 6869, which P14 cuts to 14 bits, 2869; the message names the value before the cut.
    const Case cases[] = {
        {P14, false, "DB", "1,2,3", "0102 0300", ""},
        {P14, false, "DB", "\"ab\",1", "2162 0100", "Message[303] Program word too large.  Truncated to core size. (6162)"},
        {P14, false, "DB", "0x100", "0000", "Warning[202] Argument out of range.  Least significant bits used."},
        {P14, false, "DA", "\"AB\"", "20C2", ""},
        {P14, false, "DT", "1,2", "3401 3402", ""},
        {P14, false, "DT", "\"hi\"", "3468 3469", ""},
        {P14, false, "DE", "1,0x102", "0001 0002",
         "Warning[202] Argument out of range.  Least significant bits used."},
        {P14, false, "DW", "\"hi\"", "2869", "Message[303] Program word too large.  Truncated to core size. (6869)"},
        {P14, false, "DW", "\"abc\"", "2162 2300",
         "Message[303] Program word too large.  Truncated to core size. (6162); Message[303] Program word too "
         "large.  Truncated to core size. (6300)"},
        {P14, false, "DW", "1,", "0001", "Warning[210] Extra \",\""},
        {P14, false, "DW", "\"a\\x41\\101\\n\"", "2141 010A",
         "Message[303] Program word too large.  Truncated to core size. (6141); Message[303] Program word too "
         "large.  Truncated to core size. (410A)"},
        {P14, false, "DATA", "0x3FFF", "3FFF", ""},
        {P12, false, "DW", "0x1234", "0234", "Message[303] Program word too large.  Truncated to core size. (1234)"},
        {P12, false, "DT", "7", "0807", ""},
        {P16, false, "DT", "7", "B607", ""},
        {"ENHAR", false, "DB", "1,2,3", "0201 0003", ""},
        {"ENHAR", false, "DE", "1,2,3", "0201 0003", ""},
        {"ENHAR", false, "DT", "7", "0C07", ""},
        {"EEPROM8", false, "DB", "1,2,3", "01 02 03", ""},
        {"EEPROM8", false, "DW", "0x1FF", "FF", "Warning[202] Argument out of range.  Least significant bits used."},
        {"EEPROM16", false, "DW", "0x1234", "1234", ""},
        {"EEPROM16", false, "DT", "1", "", "Error[123] Illegal directive (Not valid for this processor)"},
        {"EEPROM8", false, "DT", "1", "", "Error[123] Illegal directive (Not valid for this processor)"},
        {"", false, "DW", "1", "", "Error[131] Processor type is undefined"},
    };
    RUN_CASES(cases);
}

// FILL takes a value or an instruction in parentheses as its pattern. A pattern or count that is
// refused stores no words at all, whereas an omitted closing parenthesis only draws a warning and
// the run is still written.
TEST_F(EncodersTest, FillRuns)
{
    // The count is in words on P14 but in bytes on ENHAR, which is why 3 is refused there and
    // 0x1234,4 gives two words. An instruction pattern is placed whole at each repeat, so (GOTO
    // 0x100),4 makes two copies of a two-word instruction, four words in all. The count's limits
    // show in the last digits: 0x100001 is too large, and -1 is reported as FFFFFFFF.
    const Case cases[] = {
        {P14, false, "FILL", "0x3FFF,3", "3FFF 3FFF 3FFF", ""},
        {P14, false, "FILL", "(NOP),2", "0000 0000", ""},
        {P14, false, "FILL", "(MOVLW 5),2", "3005 3005", ""},
        {P14, false, "FILL", "(MOVLW 5,2", "3005 3005", "Warning[214] Unmatched ("},
        {"ENHAR", false, "FILL", "(MOVFF 1,2),4", "C001 F002 C001 F002", ""},
        {P14, false, "FILL", "(BOGUS 1),2", "", "Error[122] Illegal opcode (BOGUS)"},
        {P14, false, "FILL", "(NOP 1),2", "", "Error[127] Too many arguments"},
        {P14, false, "FILL", "(MOVLW),2", "", "Error[128] Missing argument(s)"},
        {P14, false, "FILL", "0", "", "Error[128] Missing argument(s)"},
        {P14, false, "FILL", "0,0x100001", "", "Error[126] Argument out of range (00100001)"},
        {P14, false, "FILL", "0,-1", "", "Error[126] Argument out of range (FFFFFFFF)"},
        {"ENHAR", false, "FILL", "0,3", "", "Error[159] Cannot use FILL directive with odd number of bytes"},
        {"ENHAR", false, "FILL", "0x1234,4", "1234 1234", ""},
        {"ENHAR", false, "FILL", "(GOTO 0x100),4", "EF80 F000 EF80 F000", ""},
        {"", false, "FILL", "0,2", "", "Error[131] Processor type is undefined"},
    };
    RUN_CASES(cases);
}

TEST_F(EncodersTest, EveryWordOfAFillIsStoredButOnlyTheFirstIsListed)
{
    use(P14);
    // The pattern is evaluated afresh for each word, so $ yields 0, 1 and 2 instead of three
    // copies of the first address. A fill that computed its value once would pass the constant
    // rows above and fail here.
    line("FILL", "$,3");
    // The bounds are byte positions: three words take up six bytes.
    EXPECT_EQ(wordsBetween(0, 6), "0000 0001 0002");
    EXPECT_EQ(st().list.cCodeText, "0000   0000 ");
}

TEST_F(EncodersTest, ResAndOrgMoveTheLocation)
{
    use(P14);
    EXPECT_EQ(line("ORG", "0x10").cReports, "");
    // The location is kept in bytes while P14 source addresses count words, so ORG 0x10 leads to
    // 0x20, and RES 3 then adds six bytes to reach 0x26.
    EXPECT_EQ(st().image.cLocation, 0x20u);
    EXPECT_EQ(line("RES", "3", "L1").cReports, "");
    EXPECT_EQ(st().image.cLocation, 0x26u);
    EXPECT_EQ(line("RES", "-1").cReports, "Error[161] Non-negative value required in this context (-1)");
    EXPECT_EQ(line("RES", "0x100001").cReports, "Error[126] Argument out of range (00100001)");
    // Both refused RES lines must leave the location where it was, otherwise all code after a bad
    // line would shift.
    EXPECT_EQ(st().image.cLocation, 0x26u);
    EXPECT_EQ(line("ORG", "").cReports, "Error[128] Missing argument(s)");

    // On ENHAR the operand and the location use the same unit, bytes, so RES 3 moves by exactly 3.
    // The odd ORG is reported but still carried out, unlike a refused RES.
    use("ENHAR");
    EXPECT_EQ(line("RES", "3").cReports, "");
    EXPECT_EQ(st().image.cLocation, 3u);
    EXPECT_EQ(line("ORG", "1").cReports, "Error[157] ORG at odd address");
    EXPECT_EQ(st().image.cLocation, 1u);

    use("EEPROM8");
    line("RES", "3");
    EXPECT_EQ(st().image.cLocation, 3u);
}

TEST_F(EncodersTest, SymbolLists)
{
    use(P14);
    // The list is worked from left to right, so K2 can use K1 from the same line and becomes 2.
    // The list column shows the first value only, 0001.
    EXPECT_EQ(line("CONSTANT", "K1=1, K2 = K1+1").cReports, "");
    EXPECT_EQ(st().list.cCodeText, "  0001");
    // A variable may omit its value and then starts at 0, as V1 does; a constant has no such
    // default, and K3 is an error.
    EXPECT_EQ(line("VARIABLE", "V1, V2=5").cReports, "");
    EXPECT_EQ(line("CONSTANT", "K3").cReports, "Error[128] Missing argument(s) (value for \"K3\")");
    EXPECT_EQ(line("CONSTANT", "K4=").cReports, "Error[128] Missing argument(s)");
    EXPECT_EQ(line("VARIABLE", "V3,").cReports, "Error[128] Missing argument(s)");
    // Both directives need object mode, which use does not select. GLOBAL is refused even though
    // K1 is already defined.
    EXPECT_EQ(line("EXTERN", "E").cReports, "Error[149] Directive only allowed when generating an object file");
    EXPECT_EQ(line("GLOBAL", "K1").cReports, "Error[149] Directive only allowed when generating an object file");
    std::string name = "K2";
    EXPECT_EQ(lookupSymbolValue(st(), name), 2);
    name = "V1";
    EXPECT_EQ(lookupSymbolValue(st(), name), 0);
    name = "V2";
    EXPECT_EQ(lookupSymbolValue(st(), name), 5);
    EXPECT_EQ(symbolTypeOf(st(), name), kKindVariable);
    // A definition that fails must not leave a symbol behind, or later lines would silently work
    // with a value the source never gave.
    EXPECT_FALSE(isSymbolDefined(st(), "K3"));
    EXPECT_FALSE(isSymbolDefined(st(), "K4"));
}

TEST_F(EncodersTest, CblockNumbersItsNames)
{
    use(P14);
    EXPECT_EQ(line("CBLOCK", "0x20").cReports, "");
    EXPECT_TRUE(st().sym.cInsideCblock);
    // B1:2 reserves two places, so the counter runs 0x20 for A1, 0x21 for B1 and 0x23 for C1,
    // ending at 0x24. The list line shows the counter as it stood before the first name.
    cblockLine(st(), "\tA1, B1:2, C1");
    EXPECT_EQ(st().list.cCodeText, "  00000020");
    cblockLine(st(), "\tENDC");
    EXPECT_FALSE(st().sym.cInsideCblock);
    const std::pair<const char *, int32_t> expected[] = {{"A1", 0x20}, {"B1", 0x21}, {"C1", 0x23}};
    for (const auto &entry : expected) {
        std::string name = entry.first;
        EXPECT_EQ(lookupSymbolValue(st(), name), entry.second) << entry.first;
        EXPECT_EQ(symbolTypeOf(st(), name), kKindConstant);
    }
    // A block without a start continues from the last one; only the first
    // of a pass says where it starts.
    EXPECT_EQ(line("CBLOCK", "").cReports, "");
    cblockLine(st(), "\tD1");
    std::string name = "D1";
    // 0x24 is where the first block stopped. This holds only because no new use call lies between
    // the two blocks.
    EXPECT_EQ(lookupSymbolValue(st(), name), 0x24);
    // The first ENDC closes the block that holds D1; the second finds none open and must say so.
    EXPECT_EQ(line("ENDC", "").cReports, "");
    EXPECT_EQ(line("ENDC", "").cReports, "Error[144] Unmatched ENDC");

    // Selecting the processor again discards the counter left by the earlier blocks. Without this
    // the CBLOCK below would continue from 0x25 and the message about starting at 0 would not
    // appear.
    use(P14);
    EXPECT_EQ(line("CBLOCK", "").cReports, "Message[313] CBLOCK constants will start with a value of 0.");
}

} // namespace

namespace {

// One line assembled in object mode with everything it must leave behind. Relocation offsets are
// bytes from the start of the section, so "0:24 4:2" patches the word at 0 and the third word at
// 4.
struct ObjectCase
{
    const char *cProcessor;
    const char *cOpcode;
    const char *cOperand;
    const char *cWords;       // the section contents
    const char *cListed;      // the list line's code column
    const char *cRelocations; // "offset:type" pairs
    const char *cReports;
};

// The relocation types and placeholder words the linker expects, and the
// digits the list line marks as patched.
TEST_F(EncodersTest, ObjectModeRelocations)
{
    // Question marks cover just the digits the linker may change: MOVLR shows BA?0, as its operand
    // sits in the upper nibble. One word can carry two relocations: MOVFP EXT,EXT has type 10 for
    // the low byte and type 5 for the digit above it. ADDWF EXT on ENHAR adds type 22, which goes
    // away once the access bit is written out. One relocation can also span several words, as type
    // 6 does for BANKSEL on P12L. A known address, as in PAGESEL 0x800, needs none.
    const ObjectCase cases[] = {
        {P12, "CALL", "EXT", "0900", "0000   09?? ", "0:1", ""},
        {P12, "GOTO", "EXT+1", "0A00", "0000   0A?? ", "0:2", ""},
        {P12, "MOVLW", "EXT", "0C00", "0000   0C?? ", "0:4", ""},
        {P12, "MOVWF", "EXT", "0020", "0000   00?? ", "0:10", ""},
        {P12, "TRIS", "EXT", "0000", "0000   000? ", "0:33", ""},
        {P12, "BSF", "EXT,1", "0520", "0000   05?? ", "0:10", ""},
        {P12, "LGOTO", "EXT", "0A00", "0000   0A?? ", "0:2",
         "Message[312] Page or Bank selection not needed for this device.  No code generated."},
        {P12L, "LGOTO", "EXT", "0000 0000 0A00", "0000   ???? ???? 0A?? ", "0:24 4:2", ""},
        {P12L, "BANKSEL", "EXT", "0000 0000", "0000   ???? ???? ", "0:6", ""},
        {P12L, "PAGESEL", "EXT", "0000 0000", "0000   ???? ???? ", "0:24", ""},
        {P12L, "PAGESELW", "EXT", "0000 0000", "0000   ???? ???? ", "0:24",
         "Message[317] W Register not modified. BSF/BCF STATUS instructions used instead."},
        {P14, "TRIS", "EXT", "0060", "0000   0060 ", "",
         "Warning[224] Use of this instruction is not recommended.; Error[151] Operand contains unresolvable "
         "labels or is too complex; Error[126] Argument out of range (0000 not between 0005 and 0007)"},
        {P14, "BANKSEL", "EXT", "0000", "0000   ???? ", "0:6", ""},
        {P14, "PAGESELW", "EXT", "0000 0000", "0000   ???? ???? ", "0:23", ""},
        {P14, "NEGF", "EXT,F", "0980 0A80", "0000   09?? 0A?? ", "0:10 2:10", ""},
        {P14, "DW", "EXT", "0000", "0000   ???? ", "0:8", ""},
        {P14, "DB", "EXT,1", "0001", "0000   ??01 ", "1:4", ""},
        {P14, "DB", "1,EXT", "0100", "0000   01?? ", "0:4", ""},
        {P14, "FILL", "EXT,2", "0000 0000", "0000   ???? ", "0:8 2:8", ""},
        {P14L, "BANKSEL", "EXT", "0000 0000", "0000   ???? ???? ", "0:6", ""},
        {P14L, "BANKISEL", "EXT", "0000", "0000   ???? ", "0:9", ""},
        {P14L, "PAGESEL", "EXT", "0000 0000", "0000   ???? ???? ", "0:24", ""},
        {P14L, "PAGESEL", "0x800", "158A 120A", "0000   158A 120A ", "", ""},
        {P14L, "LCALL", "EXT", "0000 0000 2000", "0000   ???? ???? 2??? ", "0:24 4:1", ""},
        {P16, "MOVFP", "EXT,EXT", "6000", "0000   6??? ", "0:10 0:5", ""},
        {P16, "MOVFP", "0x20,EXT", "6020", "0000   6?20 ", "0:5", ""},
        {P16, "MOVLB", "EXT", "B800", "0000   B80? ", "0:13", ""},
        {P16, "BANKSEL", "EXT", "0000", "0000   ???? ", "0:6", ""},
        {P16, "PAGESELW", "EXT", "0000 0000", "0000   ???? ???? ", "0:23", ""},
        {P16M, "MOVLR", "EXT", "BA00", "0000   BA?0 ", "0:12", ""},
        {"ENHAR", "CALL", "EXT", "EC00 F000", "000000 EC?? F??? ", "0:1 2:14", ""},
        {"ENHAR", "GOTO", "EXT", "EF00 F000", "000000 EF?? F??? ", "0:2 2:14", ""},
        {"ENHAR", "BRA", "EXT", "D000", "000000 D??? ", "0:19", ""},
        {"ENHAR", "BZ", "EXT", "E000", "000000 E0?? ", "0:20", ""},
        {"ENHAR", "MOVFF", "EXT,EXT", "C000 F000", "000000 C??? F??? ", "0:15 2:16", ""},
        {"ENHAR", "LFSR", "0,EXT", "EE00 F000", "000000 EE?? F0?? ", "0:17 2:18", ""},
        {"ENHAR", "ADDWF", "EXT", "2600", "000000 26?? ", "0:10 0:22", ""},
        {"ENHAR", "ADDWF", "EXT,F,1", "2700", "000000 27?? ", "0:10", ""},
        {"ENHAR", "MOVLW", "HIGH EXT", "0E00", "000000 0E?? ", "0:3", ""},
        {"ENHAR", "BANKSEL", "EXT", "0100", "000000 010? ", "0:6", ""},
        {"ENHAR", "SCNSTART_LFSR", "1,data1", "EE10 F000", "000000 EE?? F0?? ", "0:17 2:18", ""},
        {"ENHAR", "SCNEND_LFSR", "2,data1", "EE20 F000", "000000 EE20 F000 ", "0:31 2:32", ""},
        {"ENHAR", "DB", "EXT,1", "0100", "000000 01?? ", "0:4", ""},
    };
    for (const ObjectCase &c : cases) {
        // Selected anew for each row, because objectWords and relocations are compared as a whole
        // and must hold the results of this one line only.
        useObject(c.cProcessor);
        Outcome outcome = line(c.cOpcode, c.cOperand);
        // Names the row in each failure message, since all the rows share the same four checks.
        std::string what = std::string(c.cProcessor) + " " + c.cOpcode + " " + c.cOperand;
        EXPECT_EQ(objectWords(), c.cWords) << what;
        EXPECT_EQ(st().list.cCodeText, c.cListed) << what;
        EXPECT_EQ(relocations(), c.cRelocations) << what;
        EXPECT_EQ(outcome.cReports, c.cReports) << what;
    }
}

} // namespace

#include "qdinst.h"

namespace {

// Gives an operand that suits the row's form, so that the row assembles to an ordinary first word.
// It is chosen by form and not by name, so a new instruction of a known form needs no change here.
const char *sampleOperand(const OpcodeRow &row)
{
    // TRIS accepts only a narrow range, 5 to 7 or 5 to 9 depending on the core, and the general
    // samples 1 and 0x10 both lie outside it.
    if (std::string(row.cName) == "TRIS")
        return "6";
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new form. Until it gets a case, such a form ends at the empty operand below.
    switch (row.cForm) {
    case OpForm::None:
    case OpForm::S:
        return "";
    case OpForm::K:
    case OpForm::KBank:
        return "1";
    case OpForm::F:
    case OpForm::FA:
        return "0x10";
    case OpForm::FD:
    case OpForm::FDA:
        return "0x10,F";
    case OpForm::FB:
    case OpForm::FBA:
    case OpForm::FP:
        return "0x10,1";
    case OpForm::PF:
        return "1,0x10";
    case OpForm::TIF:
        return "1,1,0x10";
    case OpForm::TF:
    case OpForm::FK:
        return "1,0x10";
    case OpForm::N:
    case OpForm::NLong:
        // The current address is in reach of any relative branch, wherever in the growing section
        // the row happens to land.
        return "$";
    case OpForm::KS:
    case OpForm::KLong:
        return "0x100";
    case OpForm::FF:
        return "1,2";
    case OpForm::ZF:
        return "[1],2";
    case OpForm::ZZ:
        return "[1],[2]";
    case OpForm::Table:
        return "*";
    case OpForm::FSection:
        return "1,data1";
    }
    return "";
}

// Every instruction row assembles to a word that the tool chain's own codec
// decodes as the same instruction.
TEST_F(EncodersTest, EveryInstructionDecodesAsItself)
{
    // P16 and P16M share the HIVEK decoder set but are listed separately, because the instruction
    // table is chosen by the selected processor's core type and not by the set.
    const struct
    {
        const char *cProcessor;
        InstSet cSet;
    } cores[] = {{P12, TARNA}, {P14, MIDRO}, {P16, HIVEK}, {P16M, HIVEK}, {"ENHAR", ENHAR}};
    for (const auto &core : cores) {
        // Extended mode is switched on so that the rows that need it assemble too. This runs once
        // per core, not per row, so the section keeps growing while the table is walked.
        useObject(core.cProcessor, true);
        int32_t count = 0;
        const OpcodeRow *table = instructionTable(st().proc.cCoreType, count);
        for (int32_t i = 0; i < count; ++i) {
            const OpcodeRow &row = table[i];
            // Both encode as LFSR.
            bool lfsr = row.cForm == OpForm::FSection;
            // Remembers where this row's bytes will begin, as those of the earlier rows are still
            // in the section.
            size_t before = st().obj.cObjContents.size();
            line(row.cName, sampleOperand(row));
            // Guards the two reads below: a row that stored less than a word would otherwise be
            // read past the end. Being an ASSERT, it ends the whole test at the first such row.
            ASSERT_GE(st().obj.cObjContents.size(), before + 2) << row.cName;
            // The section holds the low byte first: bytes 20 26 make the word 2620. Only the first
            // word is decoded; any second word of an instruction is passed over.
            uint16_t word = static_cast<uint16_t>(st().obj.cObjContents[before] | st().obj.cObjContents[before + 1] << 8);
            std::string name = lfsr ? "LFSR" : row.cName;
            // The codec knows the high-end HALT as STOP; it has no emulation
            // switches, and reads MOVFX's word as a second word.
            if (name == "HALT" && core.cSet == HIVEK)
                name = "STOP";
            // The skip comes after the line has been assembled, so even these rows must still have
            // stored at least one word.
            if (name == "EMULDIS" || name == "EMULEN" || name == "MOVFX")
                continue;
            ASSERT_TRUE(isOpcodeValid(word, core.cSet, 1)) << core.cProcessor << " " << name;
            EXPECT_EQ(getInstName(static_cast<unsigned>(getInstType(word, core.cSet))), name) << core.cProcessor;
        }
    }
}

// The encoders split operands into views; they must cut exactly where the
// text splitters cut, blanks, tabs, quotes and the field limit included.
TEST_F(EncodersTest, OperandViewsCutAsTheTextSplitters)
{
    const std::string longField(250, 'A');
    // Each text aims at a spot where the two splitters could disagree: empty fields, a trailing
    // comma, commas inside quotes, escaped quotes, quotes left open, a blank after "#", and fields
    // of 250 characters on either side of a comma.
    const std::string texts[] = {
        "", "a", " a , b ", "\ta\t,\tb", "a,,b", ",b", "a,", "  ,  ", "x, F, 0, more", "# 5", "#\t 7 ", "#",
        "[3] , 0x20", "'a,b', \"c,d\"", "a \\, b", longField + "," + longField, "k," + longField,
        "\"a\\\"b\", 'x' ,", "'\\'',1", "1 , 2 ,", "\"a,b", "1,'a\\", "\"\\\",\"", "',',\",\",",
    };
    for (const std::string &text : texts) {
        // nextOperand cuts its operand off the string it is given, so it works on a copy. The
        // views point into text itself, which therefore has to stay unchanged throughout the
        // iteration.
        std::string rest = text;
        std::string first;
        nextOperand(rest, first);
        std::string_view restView = text;
        std::string_view firstView = nextOperandView(restView);
        EXPECT_EQ(std::string(firstView), first) << text;
        EXPECT_EQ(std::string(restView), rest) << text;
        EXPECT_EQ(std::string(literalView(text)), literalText(text)) << text;
        EXPECT_EQ(std::string(trimView(text)), trimBlanks(text)) << text;

        bool trailing = false;
        std::vector<std::string> items = splitListItems(text, trailing);
        // Starts as the opposite of the expected answer, so a splitListViews that forgets to set
        // the flag is caught.
        bool trailingView = !trailing;
        // Starts with an old entry, so a splitListViews that appends without clearing first fails
        // the size check.
        std::vector<std::string_view> views{"left over"};
        splitListViews(text, views, trailingView);
        EXPECT_EQ(trailingView, trailing) << text;
        // Has to stop the test when the sizes differ, because the loop below indexes both lists by
        // the length of items.
        ASSERT_EQ(views.size(), items.size()) << text;
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(std::string(views[i]), items[i]) << text;
    }
}

// Pass 1 leaves some operands unevaluated; those whose evaluation leaves
// something behind ("$" and the section operators in object mode, which
// define symbols) must still be evaluated there.
TEST_F(EncodersTest, PassOneKeepsTheSymbolsOperandsDefine)
{
    const Line lines[] = {
        {"ADDLW", "$"},      {"GOTO", "$+4"},         {"DB", "1, $"},
        {"MOVLW", "low $"},  {"BRA", "$"},            {"MOVLW", "scnstart_low data7"},
        {"CALL", "$, 1"},    {"MOVFF", "0x10, $"},    {"ADDWF", "$, F"},
        {"DW", "SCNEND_HIGH data8"},
    };
    for (const Line &entry : lines) {
        useObject("ENHAR");
        AsmState &s = st();
        s.cPass1 = true;
        // The count is taken after useObject, so any symbols the setup itself defines do not hide
        // a skipped evaluation: only one created by this line can make the number grow.
        size_t before = s.sym.cSymbols.size();
        uint32_t start = s.image.cLocation;
        line(entry.first, entry.second);
        EXPECT_GT(s.sym.cSymbols.size(), before) << entry.first << " " << entry.second;
        EXPECT_NE(s.image.cLocation, start) << entry.first << " " << entry.second;
    }
    // Without them, a skipped operand places as many words as an evaluated
    // one, whatever it holds.
    const Line plain[] = {
        {"ADDLW", "UNDEFINED+1"}, {"GOTO", "(("}, {"CALL", "1,2,3"}, {"MOVFF", "a"}, {"LFSR", "9"},
        {"MOVSS", "[1]"},         {"DB", "x,y,"},  {"DW", "\"ab\",q"}, {"BTFSC", "1,"}, {"ADDWF", "[2],F,0"},
    };
    for (const Line &entry : plain) {
        // Slot 0 holds the distance moved in pass 1 and slot 1 that of pass 2, each measured from
        // a fresh setup.
        uint32_t advance[2] = {0, 0};
        for (bool first : {true, false}) {
            useObject("ENHAR", true);
            AsmState &s = st();
            s.cPass1 = first;
            uint32_t start = s.image.cLocation;
            line(entry.first, entry.second);
            advance[first ? 0 : 1] = s.image.cLocation - start;
        }
        EXPECT_EQ(advance[0], advance[1]) << entry.first << " " << entry.second;
        // Without this check, a line that both passes dropped entirely would count as agreement, 0
        // against 0.
        EXPECT_NE(advance[0], 0u) << entry.first << " " << entry.second;
    }
}

// Pass 1 places the words of an instruction whose operands it does not
// evaluate without running its encoder: every row must advance the location
// as far as the encoder does in pass 2, whatever the operand holds, and
// leave the same relocation type behind as the last word's.
TEST_F(EncodersTest, PassOnePlacesAsManyWordsAsTheEncoder)
{
    // Relocatable (EXT in object mode), unknown and broken operands too.
    const char *operands[] = {"",        "1",       "0x10,F", "0x10,1,0", "1,2,3", "[1],2", "[1],[2]",
                              "[2],F,0", "*+",      "q,",     "((",       "#5",    "EXT",   "EXT+1, 1",
                              "high EXT", "EXT,EXT", "[EXT],F"};
    // All four combinations are run, because object mode changes which operands can be relocated
    // and extended mode changes both the rows and the meaning of brackets.
    for (bool object : {false, true}) {
        for (bool extended : {false, true}) {
            // The processor must be selected before the table is fetched, as the table depends on
            // the core type this sets.
            use("ENHAR", extended);
            int32_t count = 0;
            const OpcodeRow *table = instructionTable(st().proc.cCoreType, count);
            // An empty table would let the loops below pass without testing a single row.
            ASSERT_GT(count, 0);
            for (int32_t i = 0; i < count; ++i) {
                const OpcodeRow &row = table[i];
                // Rows from this value upward need extended mode. The test relies on the numeric
                // order of the operand kinds, so a new kind has to be placed on the right side of
                // the boundary.
                if (row.cOperand >= kOperandRequiredExtended && !extended)
                    continue;
                for (const char *operand : operands) {
                    uint32_t advance[2] = {0, 0};
                    uint16_t type[2] = {0, 0};
                    for (bool first : {true, false}) {
                        if (object)
                            useObject("ENHAR", extended);
                        else
                            use("ENHAR", extended);
                        AsmState &s = st();
                        s.cPass1 = first;
                        // A marker that matches none of the types in the object mode table. If
                        // only one pass writes the field, the other keeps 99 and the comparison
                        // fails; if neither writes it, both still agree.
                        s.obj.cWordRelocType = 99;
                        uint32_t start = s.image.cLocation;
                        line(row.cName, operand);
                        advance[first ? 0 : 1] = s.image.cLocation - start;
                        type[first ? 0 : 1] = s.obj.cWordRelocType;
                    }
                    EXPECT_EQ(advance[0], advance[1]) << row.cName << " " << operand << " object " << object;
                    EXPECT_EQ(type[0], type[1]) << row.cName << " " << operand << " object " << object;
                }
            }
        }
    }
}

} // namespace
