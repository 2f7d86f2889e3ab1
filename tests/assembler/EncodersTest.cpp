#include "EncoderFixture.h"

#include "SymTab.h"
#include "TestParts.h"

using namespace testparts;

namespace {

class EncodersTest : public EncoderFixture
{
};

#define RUN_CASES(cases) runCases(cases, sizeof cases / sizeof cases[0])

TEST_F(EncodersTest, TwelveBitCore)
{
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

TEST_F(EncodersTest, FourteenBitCore)
{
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

TEST_F(EncodersTest, HighEndCores)
{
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

TEST_F(EncodersTest, EnhancedCore)
{
    const char *const E = "ENHAR";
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

} // namespace
