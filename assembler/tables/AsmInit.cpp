/*
 * Holds the assembler's word tables (directives, the instructions of each core type and the
 * special mnemonics) and finds the row a source word names. At compile time buildVocabulary merges
 * the tables into one hash table; the find functions reach it through lookUp, which falls back to
 * a halving search for a table it does not cover. Row numbers count from 1, and 0 means no match.
 * selectProcessor copies a processor's row into st.proc, and the core type it stores there decides
 * which instruction and special mnemonic tables isLegalSymbolName consults.
 */
#include "AsmInit.h"

#include "Report.h"
#include "TextKit.h"

#include "UtAssert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

using D = DirHandler;
// Plain const is enough for use in the constexpr tables: an integer constant with a constant
// initialiser is itself a constant expression.
const uint16_t R = kOperandRequired, N = kOperandNone, O = kOperandOptional;

} // namespace

// Sorted by name in byte order: the lookups search them in halves.
constexpr DirectiveRow kDirectives[] = {
    {"#DEFINE", R, 0, D::Define, 0},      {"#ELSE", N, 0, D::Else, 0},
    {"#ENDIF", N, 0, D::Endif, 0},        {"#IF", R, 0, D::If, 0},
    {"#IFDEF", R, 0, D::Ifdef, 0},        {"#IFNDEF", R, 0, D::Ifndef, 0},
    {"#INCLUDE", R, 0, D::Include, 0},    {"#UNDEFINE", R, 0, D::Undefine, 0},
    {".ELSE", N, 0, D::Else, 0},          {".ENDIF", N, 0, D::Endif, 0},
    {".ENDW", N, 0, D::Endw, 0},          {".FI", N, 0, D::Endif, 0},
    {".IF", R, 0, D::If, 0},              {".LOCAL", R, 0, D::Local, 0},
    {".SET", R, 1, D::Set, 0},            {".WHILE", R, 0, D::While, 0},
    {"ACCESS_OVR", O, 1, D::AccessOvr, 1}, {"BANKISEL", R, 0, D::Bankisel, 1},
    {"BANKSEL", R, 0, D::Banksel, 1},     {"BCDIRECT", R, 0, D::Bcdirect, 1},
    {"CBLOCK", O, 0, D::Cblock, 0},       {"CODE", O, 1, D::Code, 1},
    {"CODE_PACK", O, 1, D::CodePack, 1},  {"CONFIG", R, 0, D::Config, 1},
    {"CONSTANT", R, 0, D::Constant, 0},   {"DA", R, 1, D::Da, 1},
    {"DATA", R, 1, D::Data, 1},           {"DB", R, 1, D::Db, 1},
    {"DE", R, 1, D::De, 1},               {"DT", R, 1, D::Dt, 1},
    {"DW", R, 1, D::Data, 1},             {"ELSE", N, 0, D::Else, 0},
    {"END", N, 0, D::End, 0},             {"ENDC", N, 0, D::Endc, 0},
    {"ENDIF", N, 0, D::Endif, 0},         {"ENDM", N, 0, D::Endm, 0},
    {"ENDW", N, 0, D::Endw, 0},           {"EQU", R, 1, D::Equ, 0},
    {"ERROR", R, 0, D::Error, 0},         {"ERRORLEVEL", R, 0, D::Errorlevel, 0},
    {"EXITM", N, 0, D::Exitm, 0},         {"EXPAND", N, 0, D::Expand, 0},
    {"EXTERN", R, 0, D::Extern, 0},       {"FILL", R, 1, D::Fill, 1},
    {"GLOBAL", R, 0, D::Global, 0},       {"IDATA", O, 1, D::Idata, 1},
    {"IDATA_ACS", O, 1, D::IdataAcs, 1},  {"IF", R, 0, D::If, 0},
    {"IFDEF", R, 0, D::Ifdef, 0},         {"IFNDEF", R, 0, D::Ifndef, 0},
    {"INCLUDE", R, 0, D::Include, 0},     {"LIST", O, 0, D::List, 0},
    {"LOCAL", R, 0, D::Local, 0},         {"MACRO", O, 1, D::Macro, 0},
    {"MESSG", R, 0, D::Messg, 0},         {"NOEXPAND", N, 0, D::Noexpand, 0},
    {"NOLIST", N, 0, D::Nolist, 0},       {"ORG", O, 1, D::Org, 1},
    {"PAGE", N, 0, D::Page, 0},           {"PAGESEL", R, 0, D::Pagesel, 1},
    {"PAGESELW", R, 0, D::Pageselw, 1},   {"PROCESSOR", R, 0, D::Processor, 0},
    {"RADIX", R, 0, D::Radix, 0},         {"RES", R, 1, D::Res, 1},
    {"SET", R, 1, D::Set, 0},             {"SPAC", O, 0, D::Space, 0},
    {"SPACE", O, 0, D::Space, 0},         {"STITLE", R, 0, D::Subtitle, 0},
    {"SUBTITL", R, 0, D::Subtitle, 0},    {"SUBTITLE", R, 0, D::Subtitle, 0},
    {"TITLE", R, 0, D::Title, 0},         {"UDATA", O, 1, D::Udata, 1},
    {"UDATA_ACS", O, 1, D::UdataAcs, 1},  {"UDATA_OVR", O, 1, D::UdataOvr, 1},
    {"UDATA_SHR", O, 1, D::UdataShr, 1},  {"VARIABLE", R, 0, D::Variable, 0},
    {"WHILE", R, 0, D::While, 0},         {"__BADRAM", R, 0, D::Badram, 0},
    {"__BADROM", R, 0, D::Badrom, 0},     {"__CONFIG", R, 0, D::Fuses, 1},
    {"__FUSES", R, 0, D::Fuses, 1},       {"__IDLOCS", R, 0, D::Idlocs, 1},
    {"__MAXRAM", R, 0, D::Maxram, 0},     {"__MAXROM", R, 0, D::Maxrom, 0},
};
constexpr int32_t kDirectiveCount = sizeof kDirectives / sizeof kDirectives[0];

namespace {

using F = OpForm;
// findInstruction recognises extended rows by a rule value of kOperandRequiredExtended or more, so
// both extended rules must be numbered from there upwards and the ordinary ones below.
const uint16_t XR = kOperandRequiredExtended, XN = kOperandNoneExtended;

// Opcodes are 12-bit words with the operand bits left clear. RETURN is absent because this core
// has no such instruction: kPseudo1 supplies it as 0x0800, the RETLW word with a zero literal.
// TRIS and NOP share 0x0000 and differ only once TRIS gets its register number. A new row must go
// in its byte-order place, with a prefix before the longer word, as CLRW stands before CLRWDT.
constexpr OpcodeRow kCore1[] = {
    {"ADDWF", 0x01C0, F::FD, R},  {"ANDLW", 0x0E00, F::K, R},   {"ANDWF", 0x0140, F::FD, R},
    {"BCF", 0x0400, F::FB, R},    {"BSF", 0x0500, F::FB, R},    {"BTFSC", 0x0600, F::FB, R},
    {"BTFSS", 0x0700, F::FB, R},  {"CALL", 0x0900, F::K, R},    {"CLRF", 0x0060, F::F, R},
    {"CLRW", 0x0040, F::None, N}, {"CLRWDT", 0x0004, F::None, N}, {"COMF", 0x0240, F::FD, R},
    {"DECF", 0x00C0, F::FD, R},   {"DECFSZ", 0x02C0, F::FD, R}, {"GOTO", 0x0A00, F::K, R},
    {"INCF", 0x0280, F::FD, R},   {"INCFSZ", 0x03C0, F::FD, R}, {"IORLW", 0x0D00, F::K, R},
    {"IORWF", 0x0100, F::FD, R},  {"MOVF", 0x0200, F::FD, R},   {"MOVLW", 0x0C00, F::K, R},
    {"MOVWF", 0x0020, F::F, R},   {"NOP", 0x0000, F::None, N},  {"OPTION", 0x0002, F::None, N},
    {"RETLW", 0x0800, F::K, R},   {"RLF", 0x0340, F::FD, R},    {"RRF", 0x0300, F::FD, R},
    {"SLEEP", 0x0003, F::None, N}, {"SUBWF", 0x0080, F::FD, R}, {"SWAPF", 0x0380, F::FD, R},
    {"TRIS", 0x0000, F::F, R},    {"XORLW", 0x0F00, F::K, R},   {"XORWF", 0x0180, F::FD, R},
};

// The words are 14 bits wide, and the same names carry other opcodes than in kCore1, so a row
// number from one table means nothing in another. RETURN is a real instruction here, and kPseudo2
// has no row for it.
constexpr OpcodeRow kCore2[] = {
    {"ADDLW", 0x3E00, F::K, R},   {"ADDWF", 0x0700, F::FD, R},  {"ANDLW", 0x3900, F::K, R},
    {"ANDWF", 0x0500, F::FD, R},  {"BCF", 0x1000, F::FB, R},    {"BSF", 0x1400, F::FB, R},
    {"BTFSC", 0x1800, F::FB, R},  {"BTFSS", 0x1C00, F::FB, R},  {"CALL", 0x2000, F::K, R},
    {"CLRF", 0x0180, F::F, R},    {"CLRW", 0x0103, F::None, N}, {"CLRWDT", 0x0064, F::None, N},
    {"COMF", 0x0900, F::FD, R},   {"DECF", 0x0300, F::FD, R},   {"DECFSZ", 0x0B00, F::FD, R},
    {"GOTO", 0x2800, F::K, R},    {"INCF", 0x0A00, F::FD, R},   {"INCFSZ", 0x0F00, F::FD, R},
    {"IORLW", 0x3800, F::K, R},   {"IORWF", 0x0400, F::FD, R},  {"MOVF", 0x0800, F::FD, R},
    {"MOVLW", 0x3000, F::K, R},   {"MOVWF", 0x0080, F::F, R},   {"NOP", 0x0000, F::None, N},
    {"OPTION", 0x0062, F::None, N}, {"RETFIE", 0x0009, F::None, N}, {"RETLW", 0x3400, F::K, R},
    {"RETURN", 0x0008, F::None, N}, {"RLF", 0x0D00, F::FD, R},  {"RRF", 0x0C00, F::FD, R},
    {"SLEEP", 0x0063, F::None, N}, {"SUBLW", 0x3C00, F::K, R},  {"SUBWF", 0x0200, F::FD, R},
    {"SWAPF", 0x0E00, F::FD, R},  {"TRIS", 0x0060, F::F, R},    {"XORLW", 0x3A00, F::K, R},
    {"XORWF", 0x0600, F::FD, R},
};

// Core type 4 is core type 3 with MOVLR, MULLW and MULWF, in sorted places.
#define KY_CORE3_ROWS_A                                                                                              \
    {"ADDLW", 0xB100, F::K, R}, {"ADDWF", 0x0E00, F::FD, R}, {"ADDWFC", 0x1000, F::FD, R},                          \
        {"ANDLW", 0xB500, F::K, R}, {"ANDWF", 0x0A00, F::FD, R}, {"BCF", 0x8800, F::FB, R},                         \
        {"BSF", 0x8000, F::FB, R}, {"BTFSC", 0x9800, F::FB, R}, {"BTFSS", 0x9000, F::FB, R},                        \
        {"BTG", 0x3800, F::FB, R}, {"CALL", 0xE000, F::K, R}, {"CLRF", 0x2800, F::FD, R},                           \
        {"CLRWDT", 0x0004, F::None, N}, {"COMF", 0x1200, F::FD, R}, {"CPFSEQ", 0x3100, F::F, R},                    \
        {"CPFSGT", 0x3200, F::F, R}, {"CPFSLT", 0x3000, F::F, R}, {"DAW", 0x2E00, F::FD, R},                        \
        {"DCFSNZ", 0x2600, F::FD, R}, {"DECF", 0x0600, F::FD, R}, {"DECFSZ", 0x1600, F::FD, R},                     \
        {"GOTO", 0xC000, F::K, R}, {"HALT", 0x0001, F::None, N}, {"INCF", 0x1400, F::FD, R},                        \
        {"INCFSZ", 0x1E00, F::FD, R}, {"INFSNZ", 0x2400, F::FD, R}, {"IORLW", 0xB300, F::K, R},                     \
        {"IORWF", 0x0800, F::FD, R}, {"LCALL", 0xB700, F::K, R}, {"MOVFP", 0x6000, F::FP, R},                       \
        {"MOVLB", 0xB800, F::K, R}
// These rows are split off because core type 4 puts MOVLR just before them (MOVLB, MOVLR, MOVLW)
// and MULLW and MULWF just after (MOVWF, MULLW, MULWF, NEGW). A row added to the wrong group would
// break the order in one of the two tables.
#define KY_CORE3_ROWS_B                                                                                              \
    {"MOVLW", 0xB000, F::K, R}, {"MOVPF", 0x4000, F::PF, R}, {"MOVWF", 0x0100, F::F, R}
#define KY_CORE3_ROWS_C                                                                                              \
    {"NEGW", 0x2C00, F::FD, R}, {"NOP", 0x0000, F::None, N}, {"RETFIE", 0x0005, F::None, N},                        \
        {"RETLW", 0xB600, F::K, R}, {"RETURN", 0x0002, F::None, N}, {"RLCF", 0x1A00, F::FD, R},                     \
        {"RLNCF", 0x2200, F::FD, R}, {"RRCF", 0x1800, F::FD, R}, {"RRNCF", 0x2000, F::FD, R},                       \
        {"SETF", 0x2A00, F::FD, R}, {"SLEEP", 0x0003, F::None, N}, {"SUBLW", 0xB200, F::K, R},                      \
        {"SUBWF", 0x0400, F::FD, R}, {"SUBWFB", 0x0200, F::FD, R}, {"SWAPF", 0x1C00, F::FD, R},                     \
        {"TABLRD", 0xA800, F::TIF, R}, {"TABLWT", 0xAC00, F::TIF, R}, {"TLRD", 0xA000, F::TF, R},                   \
        {"TLWT", 0xA400, F::TF, R}, {"TSTFSZ", 0x3300, F::F, R}, {"XORLW", 0xB400, F::K, R},                        \
        {"XORWF", 0x0C00, F::FD, R}

// The three groups join without a gap in the order: MOVLB is followed by MOVLW, and MOVWF by NEGW.
constexpr OpcodeRow kCore3[] = {KY_CORE3_ROWS_A, KY_CORE3_ROWS_B, KY_CORE3_ROWS_C};
// From MOVLR on, row numbers differ from those of kCore3, which is why the vocabulary keeps a
// separate row number for each table even though most rows are shared.
constexpr OpcodeRow kCore4[] = {KY_CORE3_ROWS_A,
                            {"MOVLR", 0xBA00, F::KBank, R},
                            KY_CORE3_ROWS_B,
                            {"MULLW", 0xBC00, F::K, R},
                            {"MULWF", 0x3400, F::F, R},
                            KY_CORE3_ROWS_C};
#undef KY_CORE3_ROWS_A
#undef KY_CORE3_ROWS_B
#undef KY_CORE3_ROWS_C

// Rows marked XR or XN belong to the extended instruction set, and findInstruction reports them
// only while st.proc.cExtendedOn is set. LFSR, SCNEND_LFSR and SCNSTART_LFSR share the opcode
// 0xEE00; what sets the last two apart from LFSR is their operand form, F::FSection instead of
// F::FK.
constexpr OpcodeRow kCore7[] = {
    {"ADDFSR", 0xE800, F::FK, XR},     {"ADDLW", 0x0F00, F::K, R},        {"ADDULNK", 0xE8C0, F::K, XR},
    {"ADDWF", 0x2400, F::FDA, R},      {"ADDWFC", 0x2000, F::FDA, R},     {"ANDLW", 0x0B00, F::K, R},
    {"ANDWF", 0x1400, F::FDA, R},      {"BC", 0xE200, F::N, R},           {"BCF", 0x9000, F::FBA, R},
    {"BN", 0xE600, F::N, R},           {"BNC", 0xE300, F::N, R},          {"BNN", 0xE700, F::N, R},
    {"BNOV", 0xE500, F::N, R},         {"BNZ", 0xE100, F::N, R},          {"BOV", 0xE400, F::N, R},
    {"BRA", 0xD000, F::NLong, R},      {"BSF", 0x8000, F::FBA, R},        {"BTFSC", 0xB000, F::FBA, R},
    {"BTFSS", 0xA000, F::FBA, R},      {"BTG", 0x7000, F::FBA, R},        {"BZ", 0xE000, F::N, R},
    {"CALL", 0xEC00, F::KS, R},        {"CALLW", 0x0014, F::None, XN},    {"CLRF", 0x6A00, F::FA, R},
    {"CLRWDT", 0x0004, F::None, N},    {"COMF", 0x1C00, F::FDA, R},       {"CPFSEQ", 0x6200, F::FA, R},
    {"CPFSGT", 0x6400, F::FA, R},      {"CPFSLT", 0x6000, F::FA, R},      {"DAW", 0x0007, F::None, N},
    {"DCFSNZ", 0x4C00, F::FDA, R},     {"DECF", 0x0400, F::FDA, R},       {"DECFSZ", 0x2C00, F::FDA, R},
    {"EMULDIS", 0x0016, F::None, XN},  {"EMULEN", 0x0015, F::None, XN},   {"GOTO", 0xEF00, F::KLong, R},
    {"HALT", 0x0001, F::None, N},      {"INCF", 0x2800, F::FDA, R},       {"INCFSZ", 0x3C00, F::FDA, R},
    {"INFSNZ", 0x4800, F::FDA, R},     {"IORLW", 0x0900, F::K, R},        {"IORWF", 0x1000, F::FDA, R},
    {"LFSR", 0xEE00, F::FK, R},        {"MOVF", 0x5000, F::FDA, R},       {"MOVFF", 0xC000, F::FF, R},
    {"MOVFX", 0xF000, F::F, XR},       {"MOVLB", 0x0100, F::K, R},        {"MOVLW", 0x0E00, F::K, R},
    {"MOVSF", 0xEB00, F::ZF, XR},      {"MOVSS", 0xEB80, F::ZZ, XR},      {"MOVWF", 0x6E00, F::FA, R},
    {"MULLW", 0x0D00, F::K, R},        {"MULWF", 0x0200, F::FA, R},       {"NEGF", 0x6C00, F::FA, R},
    {"NOP", 0x0000, F::None, N},       {"POP", 0x0006, F::None, N},       {"PUSH", 0x0005, F::None, N},
    {"PUSHL", 0xEA00, F::K, XR},       {"RCALL", 0xD800, F::NLong, R},    {"RESET", 0x00FF, F::None, N},
    {"RETFIE", 0x0010, F::S, O},       {"RETLW", 0x0C00, F::K, R},        {"RETURN", 0x0012, F::S, O},
    {"RLCF", 0x3400, F::FDA, R},       {"RLNCF", 0x4400, F::FDA, R},      {"RRCF", 0x3000, F::FDA, R},
    {"RRNCF", 0x4000, F::FDA, R},      {"SCNEND_LFSR", 0xEE00, F::FSection, R},
    {"SCNSTART_LFSR", 0xEE00, F::FSection, R},
    {"SETF", 0x6800, F::FA, R},        {"SLEEP", 0x0003, F::None, N},     {"SUBFSR", 0xE900, F::FK, XR},
    {"SUBFWB", 0x5400, F::FDA, R},     {"SUBLW", 0x0800, F::K, R},        {"SUBULNK", 0xE9C0, F::K, XR},
    {"SUBWF", 0x5C00, F::FDA, R},      {"SUBWFB", 0x5800, F::FDA, R},     {"SWAPF", 0x3800, F::FDA, R},
    {"TBLRD", 0x0008, F::Table, R},    {"TBLWT", 0x000C, F::Table, R},    {"TRAP", 0x00E0, F::None, N},
    {"TRET", 0x00E1, F::None, N},      {"TSTFSZ", 0x6600, F::FA, R},      {"XORLW", 0x0A00, F::K, R},
    {"XORWF", 0x1800, F::FDA, R},
};

using P = PseudoForm;

// "C", "DC" and "Z" are bits 0, 1 and 2 of register 3; a conditional form's
// prefix is the skip on that bit.
constexpr PseudoOpRow kPseudo1[] = {
    {"ADDCF", 0x0603, 0x0280, P::SkipFD, 1},  {"ADDDCF", 0x0623, 0x0280, P::SkipFD, 1},
    {"B", -1, 0x0A00, P::Goto, 1},            {"BC", 0x0603, 0x0A00, P::SkipGoto, 1},
    {"BDC", 0x0623, 0x0A00, P::SkipGoto, 1},  {"BNC", 0x0703, 0x0A00, P::SkipGoto, 1},
    {"BNDC", 0x0723, 0x0A00, P::SkipGoto, 1}, {"BNZ", 0x0743, 0x0A00, P::SkipGoto, 1},
    {"BZ", 0x0643, 0x0A00, P::SkipGoto, 1},   {"CLRC", -1, 0x0403, P::Word, 0},
    {"CLRDC", -1, 0x0423, P::Word, 0},        {"CLRZ", -1, 0x0443, P::Word, 0},
    {"HALT", -1, 0x0001, P::Word, 0},         {"LCALL", -1, 0x0900, P::Lcall, 1},
    {"LGOTO", -1, 0x0A00, P::Lgoto, 1},       {"MOVFW", -1, 0x0200, P::MovfW, 1},
    {"NEGF", -1, 0x0280, P::Negf, 1},         {"RETURN", -1, 0x0800, P::Return, 0},
    {"SETC", -1, 0x0503, P::Word, 0},         {"SETDC", -1, 0x0523, P::Word, 0},
    {"SETZ", -1, 0x0543, P::Word, 0},         {"SKPC", -1, 0x0703, P::Word, 0},
    {"SKPDC", -1, 0x0723, P::Word, 0},        {"SKPNC", -1, 0x0603, P::Word, 0},
    {"SKPNDC", -1, 0x0623, P::Word, 0},       {"SKPNZ", -1, 0x0643, P::Word, 0},
    {"SKPZ", -1, 0x0743, P::Word, 0},         {"SUBCF", 0x0603, 0x00C0, P::SkipFD, 1},
    {"SUBDCF", 0x0623, 0x00C0, P::SkipFD, 1}, {"TSTF", -1, 0x0200, P::Tstf, 1},
};

// Here the bit number sits seven places up instead of five. The skip if clear on DC, bit 1 of
// register 3, is 0x1800 + (1 << 7) + 3 = 0x1883, and on Z, bit 2, it is 0x1903; the skip if set
// starts from 0x1C00, which gives 0x1D03 for Z. A branch skips on the opposite state: BZ uses
// 0x1903, so the GOTO after it is passed over when Z is clear. A prefix of -1 means that no skip
// word goes first.
constexpr PseudoOpRow kPseudo2[] = {
    {"ADDCF", 0x1803, 0x0A00, P::SkipFD, 1},  {"ADDDCF", 0x1883, 0x0A00, P::SkipFD, 1},
    {"B", -1, 0x2800, P::Goto, 1},            {"BC", 0x1803, 0x2800, P::SkipGoto, 1},
    {"BDC", 0x1883, 0x2800, P::SkipGoto, 1},  {"BNC", 0x1C03, 0x2800, P::SkipGoto, 1},
    {"BNDC", 0x1C83, 0x2800, P::SkipGoto, 1}, {"BNZ", 0x1D03, 0x2800, P::SkipGoto, 1},
    {"BZ", 0x1903, 0x2800, P::SkipGoto, 1},   {"CLRC", -1, 0x1003, P::Word, 0},
    {"CLRDC", -1, 0x1083, P::Word, 0},        {"CLRZ", -1, 0x1103, P::Word, 0},
    {"HALT", -1, 0x0061, P::Word, 0},         {"LCALL", -1, 0x2000, P::Lcall, 1},
    {"LGOTO", -1, 0x2800, P::Lgoto, 1},       {"MOVFW", -1, 0x0800, P::MovfW, 1},
    {"NEGF", -1, 0x0A00, P::Negf, 1},         {"SETC", -1, 0x1403, P::Word, 0},
    {"SETDC", -1, 0x1483, P::Word, 0},        {"SETLAT", -1, 0x000C, P::Setlat, 1},
    {"SETZ", -1, 0x1503, P::Word, 0},         {"SKPC", -1, 0x1C03, P::Word, 0},
    {"SKPDC", -1, 0x1C83, P::Word, 0},        {"SKPNC", -1, 0x1803, P::Word, 0},
    {"SKPNDC", -1, 0x1883, P::Word, 0},       {"SKPNZ", -1, 0x1903, P::Word, 0},
    {"SKPZ", -1, 0x1D03, P::Word, 0},         {"SUBCF", 0x1803, 0x0300, P::SkipFD, 1},
    {"SUBDCF", 0x1883, 0x0300, P::SkipFD, 1}, {"TSTF", -1, 0x0800, P::Tstf, 1},
};

// Row is deduced as the whole array type, so the argument must be a real array. A pointer, such as
// the result of instructionTable, would compile and give a wrong count.
template <class Row> constexpr int32_t countOf(const Row &table)
{
    return static_cast<int32_t>(sizeof table / sizeof table[0]);
}

// The halving search of every table; names compare as byte strings.
template <class Row> int32_t search(const Row *table, int32_t count, const std::string &key)
{
    // The bounds are row numbers from 1, so that 0 is free to mean not found. Looking for GOTO
    // among the 33 rows of kCore1 tries rows 17 (INCFSZ), 8 (CALL), 12 (COMF), 14 (DECFSZ) and
    // then 15, which matches.
    int32_t low = 1;
    int32_t high = count;
    // A NUL inside the key would end strcmp early and make the key equal to a shorter name; such a
    // key goes through compare, which takes its full length into account.
    bool plain = key.find('\0') == std::string::npos;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        // Words hold no NUL, so strcmp orders them as compare would; most
        // steps are decided by the first character alone.
        const char *name = table[middle - 1].cName;
        int comparison;
        // An empty key is fine here: key[0] is then the terminating NUL, which sorts before every
        // name, and the search runs out with 0. The bytes are compared as unsigned, as strcmp
        // does, so characters above 127 sort after the ASCII names.
        if (plain && key[0] != name[0])
            comparison = static_cast<unsigned char>(key[0]) < static_cast<unsigned char>(name[0]) ? -1 : 1;
        else
            comparison = plain ? std::strcmp(key.c_str(), name) : key.compare(name);
        if (comparison == 0)
            return middle;
        if (comparison < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return 0;
}

// The key of a table's name, made at compile time.
constexpr WordKey nameKey(const char *name)
{
    // The first eight characters go into low and the rest into high, with zeros behind the end:
    // SCNSTART_LFSR becomes SCNSTART and _LFSR, while GOTO leaves high at zero. bit_cast keeps the
    // bytes in memory order, just as the memcpy in makeKey does, so keys made at compile time and
    // at run time agree on any byte order.
    std::array<unsigned char, 8> low{};
    std::array<unsigned char, 8> high{};
    size_t size = 0;
    for (; name[size] != '\0'; ++size) {
        KY_ASSERT(size < kLongestWord);
        (size < 8 ? low[size] : high[size - 8]) = static_cast<unsigned char>(name[size]);
    }
    // An empty name would give a zero cLow, which is the mark of a free slot in the vocabulary.
    KY_ASSERT(size > 0);
    return {upperCaseBytes(std::bit_cast<uint64_t>(low)), upperCaseBytes(std::bit_cast<uint64_t>(high))};
}

using VocabularyTable = std::array<VocabularySlot, kVocabularySize>;

// One template serves directives, instructions and special mnemonics, because each of their row
// types has a cOperand.
template <class Row> constexpr uint16_t ruleOf(const Row &row)
{
    return row.cOperand;
}

// Enters one word of one table. A word already present from another table keeps its slot and only
// gains a row number there: HALT ends up with rows for core types 3, 4 and 7 and for both special
// mnemonic tables in a single entry.
constexpr void addWord(VocabularyTable &slots, int32_t table, const char *name, int32_t row, uint16_t rule)
{
    WordKey key = nameKey(name);
    uint32_t slot = vocabularySlot(key);
    // Linear probing: a slot taken by another word sends the search to the next one, wrapping at
    // the end. The mask works as a wrap only while kVocabularySize is a power of two, and the loop
    // relies on a free slot being left.
    while (slots[slot].cKey.cLow != 0 && !(slots[slot].cKey.cLow == key.cLow && slots[slot].cKey.cHigh == key.cHigh))
        slot = (slot + 1) & (kVocabularySize - 1);
    VocabularySlot &entry = slots[slot];
    entry.cKey = key;
    // Guards against a name listed twice in one table, where the later row would silently replace
    // the earlier one. The test works because stored row numbers start at 1.
    KY_ASSERT(entry.cRows.cRows[table] == 0);
    entry.cRows.cRows[table] = static_cast<int16_t>(row);
    entry.cRows.cRules[table] = rule;
}

template <class Row> constexpr void addRows(VocabularyTable &slots, int32_t table, const Row *rows, int32_t count)
{
    // The index is raised by one so that the zero of an untouched entry keeps meaning that the
    // word is not in that table.
    for (int32_t i = 0; i < count; ++i)
        addWord(slots, table, rows[i].cName, i + 1, ruleOf(rows[i]));
}

// Every word of every table in one open-addressing hash table, laid out
// at compile time, so that a source word is hashed once and then looked up
// in all of them.
constexpr VocabularyTable buildVocabulary()
{
    // Zero-filled on purpose: a zero cLow marks a free slot, and a zero row number marks a table
    // without the word.
    VocabularyTable slots{};
    // The numbers 0 to 6 are the places that instructionSlot and pseudoOpSlot must return for
    // these tables, since lookUp uses their results to index cRows. Changing the order here means
    // changing those functions too.
    addRows(slots, 0, kCore1, countOf(kCore1));
    addRows(slots, 1, kCore2, countOf(kCore2));
    addRows(slots, 2, kCore3, countOf(kCore3));
    addRows(slots, 3, kCore4, countOf(kCore4));
    addRows(slots, 4, kCore7, countOf(kCore7));
    addRows(slots, 5, kPseudo1, countOf(kPseudo1));
    addRows(slots, 6, kPseudo2, countOf(kPseudo2));
    addRows(slots, kDirectiveSlot, kDirectives, kDirectiveCount);
    uint32_t used = 0;
    // Counts distinct words, not rows, since a word shared by several tables fills one slot.
    for (const VocabularySlot &slot : slots)
        used += slot.cKey.cLow != 0 ? 1 : 0;
    // Kept at most half full, so that probes stay short.
    KY_ASSERT(used <= kVocabularySize / 2);
    return slots;
}

// False for a word no table can hold: empty, too long or with a NUL.
bool makeKey(std::string_view word, WordKey &key)
{
    // The length limit keeps the copy below within bytes. A NUL has to be refused because it looks
    // like padding: GOTO followed by a NUL would otherwise get the same key as GOTO.
    if (word.empty() || word.size() > kLongestWord || std::memchr(word.data(), '\0', word.size()))
        return false;
    // The zeros behind the word must match the padding of nameKey, or no short word would ever be
    // found. The two copies below read 16 bytes, so kLongestWord may not be less, and nameKey has
    // room for no more.
    unsigned char bytes[kLongestWord] = {};
    std::memcpy(bytes, word.data(), word.size());
    std::memcpy(&key.cLow, bytes, 8);
    std::memcpy(&key.cHigh, bytes + 8, 8);
    // Table names pass through the same upperCaseBytes in nameKey, so goto, Goto and GOTO all give
    // one key.
    key.cLow = upperCaseBytes(key.cLow);
    key.cHigh = upperCaseBytes(key.cHigh);
    return true;
}

} // namespace

// Being constexpr, the table is complete before any code runs, so lookups made during static
// initialisation find it ready.
constexpr VocabularyTable kVocabulary = buildVocabulary();

namespace {

// The row of a word in one of the tables; the halving search for a table
// (or a part of one) the vocabulary does not hold.
template <class Row>
int32_t lookUp(const Row *table, int32_t count, int32_t slot, int32_t fullCount, const std::string &word,
               std::string::size_type cut = std::string::npos)
{
    // The vocabulary stores row numbers of whole tables. With a smaller count it could return a
    // row beyond the part the caller asked about, so such a search, like one in an unknown table
    // (slot -1), goes to the halving search instead.
    if (slot >= 0 && count == fullCount) {
        WordKey key;
        if (!makeKey(std::string_view(word).substr(0, cut), key))
            return 0;
        const WordRows *rows = findWordKey(key);
        // The word may be known and still have 0 here: EQU is in the vocabulary as a directive but
        // has no row in an instruction table.
        return rows ? rows->cRows[slot] : 0;
    }
    // The halving search compares bytes as they stand, so the word is put in upper case first; the
    // vocabulary path does this inside makeKey.
    return search(table, count, upperCase(word.substr(0, cut)));
}

// The width in bits of one program memory location, which selectProcessor passes on as cRomWidth.
// Core type 7 gives 8 although its opcodes are 16 bits wide, in keeping with its byte addressing
// in selectCoreTables.
uint32_t wordWidth(uint8_t coreType)
{
    switch (coreType) {
    case 1:
        return 12;
    case 2:
        return 14;
    case 5:
    case 7:
        return 8;
    default:
        return 16;
    }
}

} // namespace

// Sets count in every case, to 0 along with a null table for a core type that has no instructions
// here, including 0 before a processor is chosen. The pointer identifies the table:
// findInstruction compares it to learn which core it was given.
const OpcodeRow *instructionTable(uint8_t coreType, int32_t &count)
{
    switch (coreType) {
    case 1:
        count = countOf(kCore1);
        return kCore1;
    case 2:
        count = countOf(kCore2);
        return kCore2;
    case 3:
        count = countOf(kCore3);
        return kCore3;
    case 4:
        count = countOf(kCore4);
        return kCore4;
    case 7:
        count = countOf(kCore7);
        return kCore7;
    default:
        count = 0;
        return nullptr;
    }
}

// Only core types 1 and 2 have special mnemonics; for the others the null result makes
// findPseudoOp answer 0.
const PseudoOpRow *pseudoOpTable(uint8_t coreType, int32_t &count)
{
    switch (coreType) {
    case 1:
        count = countOf(kPseudo1);
        return kPseudo1;
    case 2:
        count = countOf(kPseudo2);
        return kPseudo2;
    default:
        count = 0;
        return nullptr;
    }
}

// A single probe gives the word's rows in all tables at once, or null if none holds it. Extended
// instructions are not filtered out as they are in findInstruction, so a caller has to look at the
// rule stored in cRules beside the row number.
const WordRows *findWord(std::string_view word)
{
    WordKey key;
    return makeKey(word, key) ? findWordKey(key) : nullptr;
}

// operandRule is written only when the word is found; otherwise the caller's value stays as it
// was. Only the first 32 characters of the word take part in the search.
int32_t findDirective(const std::string &word, uint16_t &operandRule)
{
    int32_t row = lookUp(kDirectives, kDirectiveCount, kDirectiveSlot, kDirectiveCount, word, 32);
    if (row)
        operandRule = kDirectives[row - 1].cOperand;
    return row;
}

int32_t findInstruction(const AsmState &st, const OpcodeRow *table, const std::string &word, int32_t count)
{
    if (!table)
        return 0;
    // Stays -1 if the pointer matches none of the tables below, and lookUp then searches the given
    // rows directly, whatever fullCount was left at.
    int32_t slot = -1;
    int32_t fullCount = 0;
    // Each call also sets fullCount, so when the loop stops it holds the full size of the matching
    // table, ready for the comparison in lookUp.
    for (uint8_t core : {1, 2, 3, 4, 7})
        if (instructionTable(core, fullCount) == table) {
            slot = instructionSlot(core);
            break;
        }
    int32_t row = lookUp(table, count, slot, fullCount, word);
    // With the extended set switched off, its names count as unknown words. PUSHL, for example,
    // then gets past this search and may serve as a label on core type 7.
    if (row && table[row - 1].cOperand >= kOperandRequiredExtended && !st.proc.cExtendedOn)
        return 0;
    return row;
}

int32_t findPseudoOp(const PseudoOpRow *table, const std::string &word, int32_t count)
{
    if (!table)
        return 0;
    // The same steps as in findInstruction, but without a filter on the rule, since these tables
    // have no extended rows.
    int32_t slot = -1;
    int32_t fullCount = 0;
    for (uint8_t core : {1, 2})
        if (pseudoOpTable(core, fullCount) == table) {
            slot = pseudoOpSlot(core);
            break;
        }
    return lookUp(table, count, slot, fullCount, word);
}

// ---- Symbol names ----

namespace {

bool holdsDigit(const char *text, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            return true;
    return false;
}

// Whether no instruction, special mnemonic or directive of any core is
// named with a digit, as the tables stand.
bool keywordsWithoutDigits()
{
    // Worked out on the first call and kept, which is sound because the tables are constant. If a
    // keyword with a digit is ever added, the answer turns false by itself and isLegalSymbolName
    // goes back to searching the tables for every name.
    static const bool answer = [] {
        int32_t count = 0;
        for (uint8_t core : {1, 2, 3, 4, 7}) {
            const OpcodeRow *rows = instructionTable(core, count);
            for (int32_t i = 0; rows && i < count; ++i)
                if (holdsDigit(rows[i].cName, std::strlen(rows[i].cName)))
                    return false;
        }
        for (uint8_t core : {1, 2}) {
            const PseudoOpRow *rows = pseudoOpTable(core, count);
            for (int32_t i = 0; rows && i < count; ++i)
                if (holdsDigit(rows[i].cName, std::strlen(rows[i].cName)))
                    return false;
        }
        for (int32_t i = 0; i < kDirectiveCount; ++i)
            if (holdsDigit(kDirectives[i].cName, std::strlen(kDirectives[i].cName)))
                return false;
        return true;
    }();
    return answer;
}

} // namespace

// Adds the keyword check to the plain form of the name. In strict mode GOTO in any case is refused
// on each core that has it, LOOP passes after all three searches, and LOOP1 passes without them.
bool isLegalSymbolName(const AsmState &st, const std::string &name, bool strict)
{
    if (!isLegalSymbolName(name, strict))
        return false;
    if (!strict)
        return true;
    // Most labels hold a digit, which no keyword does: the three searches
    // below could find none of them (the directive search reads only the
    // first 32 characters).
    if (holdsDigit(name.data(), std::min<size_t>(name.size(), 32)) && keywordsWithoutDigits())
        return true;
    // Each table function sets count anew for the search that follows it. Before a processor is
    // chosen both tables are null, so only a directive name can be refused.
    int32_t count = 0;
    const OpcodeRow *instructions = instructionTable(st.proc.cCoreType, count);
    if (findInstruction(st, instructions, name, count))
        return false;
    const PseudoOpRow *pseudoOps = pseudoOpTable(st.proc.cCoreType, count);
    if (findPseudoOp(pseudoOps, name, count))
        return false;
    // Needed only because findDirective takes a place for the rule; the value is not used.
    uint16_t rule = 0;
    return findDirective(name, rule) == 0;
}

void selectCoreTables(AsmState &st, uint8_t coreType)
{
    // Reads as a chain: 7 counts in bytes, 5 and 6 have no unit, and all other types count in
    // words.
    st.proc.cAddrUnit = coreType == 7 ? AddrUnit::Byte : coreType == 5 || coreType == 6 ? AddrUnit::None : AddrUnit::Word;
    // Uses cAccessSplit, so that must be set before the call. A split of 0x5F gives 0xF00 + 0x5F +
    // 1 = 0xF60. For other core types the boundary keeps its former value.
    if (coreType == 7)
        st.proc.cAccessBoundary = 0xF00u + st.proc.cAccessSplit + 1;
}

// Returns 1 when the processor is set, 0 for an unknown name and -1 when its core type differs
// from the one already in use. In the last two cases neither st.proc nor chosen is changed.
int32_t selectProcessor(AsmState &st, const std::string &name, ProcessorChoice *chosen)
{
    // Comes before the name is looked up, so a second selection draws the warning even if it then
    // fails or names the same processor.
    if (st.proc.cCoreType != 0)
        reportWarning(st, kWarnRedefiningProcessor);
    std::string key = upperCase(name);
    // The prefix is dropped only if something follows it, so a bare ZIV is looked up as it stands.
    if (key.size() > 3 && key.compare(0, 3, "ZIV") == 0)
        key = key.substr(3);
    const ProcessorRow *row = nullptr;
    for (int32_t i = 0; i < kProcessorCount && !row; ++i)
        if (key == kProcessorTable[i].cName)
            row = &kProcessorTable[i];
    if (!row)
        return 0;
    // A later selection may change the processor but not the core type, which decides the
    // instruction table, the address unit and the word width.
    if (st.proc.cCoreType != 0 && st.proc.cCoreType != row->cCoreType)
        return -1;
    st.proc.cCoreType = row->cCoreType;
    st.proc.cProcessorId = row->cId;
    st.proc.cLastProgramAddress = static_cast<int32_t>(row->cLastProgramAddress);
    st.proc.cBankMask = row->cBankMask;
    st.proc.cBanks = row->cBanks;
    // Derived from the core type, unlike the last EEPROM address, which comes from the row.
    st.proc.cEepromStart = row->cCoreType == 7 ? 0xF00000 : 0x2100;
    st.proc.cLastEepromAddress = static_cast<int32_t>(row->cLastEeprom);
    st.proc.cAccessSplit = row->cAccessSplit;
    // Has to follow the line that sets cAccessSplit, or the access boundary would be worked out
    // from the previous processor's split.
    selectCoreTables(st, row->cCoreType);
    st.proc.cGenericRow = key == "ENHAR";
    // Records only that the processor supports the extended set; cExtendedOn, which
    // findInstruction tests, is left as it was.
    st.proc.cExtendedSupport = row->cExtendedSupport != 0;
    st.proc.cLfsrNote = row->cLfsrNote != 0;
    st.proc.cConfig2 = row->cConfig2 != 0;
    // The caller may pass null if it does not need the details. cKey receives the name as it was
    // matched, in upper case and without the prefix.
    if (chosen) {
        chosen->cKey = key;
        chosen->cId = row->cId;
        chosen->cRomWidth = wordWidth(row->cCoreType);
    }
    return 1;
}
