// The opcode-pattern and operand-field tables of the four families, their
// index by type, and the compile-time checks that keep the two tables of a
// family in step.

#include "qdinstTables.h"

#include "UtAssert.h"
#include "reloctype.h"

#include <cstddef>
#include <iterator>

namespace qdinstImpl {

namespace {

// ===== Opcode patterns =======================================================
// What a pattern means, and how overlaps are settled: see Pattern.

constexpr Pattern kTarnaPatterns[] = {
    {0x0FF0, 0x0000, INST_TRIS},
    {0x0FFF, 0x0000, INST_NOP},
    {0x0FFF, 0x0002, INST_OPTION},
    {0x0FFF, 0x0003, INST_SLEEP},
    {0x0FFF, 0x0004, INST_CLRWDT},
    {0x0FE0, 0x0020, INST_MOVWF},
    {0x0FFF, 0x0040, INST_CLRW},
    {0x0FE0, 0x0060, INST_CLRF},
    {0x0FC0, 0x0080, INST_SUBWF},
    {0x0FC0, 0x00C0, INST_DECF},
    {0x0FC0, 0x0100, INST_IORWF},
    {0x0FC0, 0x0140, INST_ANDWF},
    {0x0FC0, 0x0180, INST_XORWF},
    {0x0FC0, 0x01C0, INST_ADDWF},
    {0x0FC0, 0x0200, INST_MOVF},
    {0x0FC0, 0x0240, INST_COMF},
    {0x0FC0, 0x0280, INST_INCF},
    {0x0FC0, 0x02C0, INST_DECFSZ},
    {0x0FC0, 0x0300, INST_RRF},
    {0x0FC0, 0x0340, INST_RLF},
    {0x0FC0, 0x0380, INST_SWAPF},
    {0x0FC0, 0x03C0, INST_INCFSZ},
    {0x0F00, 0x0400, INST_BCF},
    {0x0F00, 0x0500, INST_BSF},
    {0x0F00, 0x0600, INST_BTFSC},
    {0x0F00, 0x0700, INST_BTFSS},
    {0x0F00, 0x0800, INST_RETLW},
    {0x0F00, 0x0900, INST_CALL},
    {0x0E00, 0x0A00, INST_GOTO},
    {0x0F00, 0x0C00, INST_MOVLW},
    {0x0F00, 0x0D00, INST_IORLW},
    {0x0F00, 0x0E00, INST_ANDLW},
    {0x0F00, 0x0F00, INST_XORLW},
};

// Fourteen-bit instructions. The NOP mask leaves bits 5 and 6 free, so 0x0020 and 0x0040 are NOP
// as well. The word 0x0060 fits both TRIS, with 11 mask bits, and NOP, with 12, and the narrower
// NOP wins. SUBLW and ADDLW leave bit 8 free: 0x3C12 and 0x3D12 are both SUBLW with operand 0x12.
constexpr Pattern kMidroPatterns[] = {
    {0x3F9F, 0x0000, INST_NOP},
    {0x3FFF, 0x0008, INST_RETURN},
    {0x3FFF, 0x0009, INST_RETFIE},
    {0x3FF8, 0x0060, INST_TRIS},
    {0x3FFF, 0x0062, INST_OPTION},
    {0x3FFF, 0x0063, INST_SLEEP},
    {0x3FFF, 0x0064, INST_CLRWDT},
    {0x3F80, 0x0080, INST_MOVWF},
    {0x3F80, 0x0100, INST_CLRW},
    {0x3F80, 0x0180, INST_CLRF},
    {0x3F00, 0x0200, INST_SUBWF},
    {0x3F00, 0x0300, INST_DECF},
    {0x3F00, 0x0400, INST_IORWF},
    {0x3F00, 0x0500, INST_ANDWF},
    {0x3F00, 0x0600, INST_XORWF},
    {0x3F00, 0x0700, INST_ADDWF},
    {0x3F00, 0x0800, INST_MOVF},
    {0x3F00, 0x0900, INST_COMF},
    {0x3F00, 0x0A00, INST_INCF},
    {0x3F00, 0x0B00, INST_DECFSZ},
    {0x3F00, 0x0C00, INST_RRF},
    {0x3F00, 0x0D00, INST_RLF},
    {0x3F00, 0x0E00, INST_SWAPF},
    {0x3F00, 0x0F00, INST_INCFSZ},
    {0x3C00, 0x1000, INST_BCF},
    {0x3C00, 0x1400, INST_BSF},
    {0x3C00, 0x1800, INST_BTFSC},
    {0x3C00, 0x1C00, INST_BTFSS},
    {0x3800, 0x2000, INST_CALL},
    {0x3800, 0x2800, INST_GOTO},
    {0x3C00, 0x3000, INST_MOVLW},
    {0x3C00, 0x3400, INST_RETLW},
    {0x3F00, 0x3800, INST_IORLW},
    {0x3F00, 0x3900, INST_ANDLW},
    {0x3F00, 0x3A00, INST_XORLW},
    {0x3E00, 0x3C00, INST_SUBLW},
    {0x3E00, 0x3E00, INST_ADDLW},
};

// Sixteen-bit instructions whose patterns do not overlap, so at most one matches a word. There are
// gaps: 0x0006, 0x3500 and 0xB900 match nothing, so isOpcodeValid answers 0 for them and
// getInstType stops the program.
constexpr Pattern kHivekPatterns[] = {
    {0xFFFF, 0x0000, INST_NOP},
    {0xFFFF, 0x0001, INST_STOP},
    {0xFFFF, 0x0002, INST_RETURN},
    {0xFFFF, 0x0003, INST_SLEEP},
    {0xFFFF, 0x0004, INST_CLRWDT},
    {0xFFFF, 0x0005, INST_RETFIE},
    {0xFFFF, 0x0008, INST_LOG},
    {0xFFFF, 0x000E, INST_PAUSE},
    {0xFF00, 0x0100, INST_MOVWF},
    {0xFE00, 0x0200, INST_SUBWFB},
    {0xFE00, 0x0400, INST_SUBWF},
    {0xFE00, 0x0600, INST_DECF},
    {0xFE00, 0x0800, INST_IORWF},
    {0xFE00, 0x0A00, INST_ANDWF},
    {0xFE00, 0x0C00, INST_XORWF},
    {0xFE00, 0x0E00, INST_ADDWF},
    {0xFE00, 0x1000, INST_ADDWFC},
    {0xFE00, 0x1200, INST_COMF},
    {0xFE00, 0x1400, INST_INCF},
    {0xFE00, 0x1600, INST_DECFSZ},
    {0xFE00, 0x1800, INST_RRCF},
    {0xFE00, 0x1A00, INST_RLCF},
    {0xFE00, 0x1C00, INST_SWAPF},
    {0xFE00, 0x1E00, INST_INCFSZ},
    {0xFE00, 0x2000, INST_RRNCF},
    {0xFE00, 0x2200, INST_RLNCF},
    {0xFE00, 0x2400, INST_INFSNZ},
    {0xFE00, 0x2600, INST_DCFSNZ},
    {0xFE00, 0x2800, INST_CLRF},
    {0xFE00, 0x2A00, INST_SETF},
    {0xFE00, 0x2C00, INST_NEGW},
    {0xFE00, 0x2E00, INST_DAW},
    {0xFF00, 0x3000, INST_CPFSLT},
    {0xFF00, 0x3100, INST_CPFSEQ},
    {0xFF00, 0x3200, INST_CPFSGT},
    {0xFF00, 0x3300, INST_TSTFSZ},
    {0xFF00, 0x3400, INST_MULWF},
    {0xF800, 0x3800, INST_BTG},
    {0xE000, 0x4000, INST_MOVPF},
    {0xE000, 0x6000, INST_MOVFP},
    {0xF800, 0x8000, INST_BSF},
    {0xF800, 0x8800, INST_BCF},
    {0xF800, 0x9000, INST_BTFSS},
    {0xF800, 0x9800, INST_BTFSC},
    {0xFC00, 0xA000, INST_TLRD},
    {0xFC00, 0xA400, INST_TLWT},
    {0xFC00, 0xA800, INST_TABLRD},
    {0xFC00, 0xAC00, INST_TABLWT},
    {0xFF00, 0xB000, INST_MOVLW},
    {0xFF00, 0xB100, INST_ADDLW},
    {0xFF00, 0xB200, INST_SUBLW},
    {0xFF00, 0xB300, INST_IORLW},
    {0xFF00, 0xB400, INST_XORLW},
    {0xFF00, 0xB500, INST_ANDLW},
    {0xFF00, 0xB600, INST_RETLW},
    {0xFF00, 0xB700, INST_LCALL},
    {0xFF00, 0xB800, INST_MOVLB},
    {0xFE00, 0xBA00, INST_MOVLR},
    {0xFF00, 0xBC00, INST_MULLW},
    {0xE000, 0xC000, INST_GOTO},
    {0xE000, 0xE000, INST_CALL},
};

// The fourth member marks the extended set. Decoding ignores it, and only validity and mnemonic
// lookup look at it. ADDULNK and SUBULNK lie inside ADDFSR and SUBFSR: 0xE8C5 fits ADDFSR with 8
// mask bits and ADDULNK with 10, so it is ADDULNK. WORD2 covers the words whose top four bits are
// set, the form of a second program word.
constexpr Pattern kEnharPatterns[] = {
    {0xFFFF, 0x0000, INST_NOP},
    {0xFFFF, 0x0001, INST_HALT},
    {0xFFFF, 0x0003, INST_SLEEP},
    {0xFFFF, 0x0004, INST_CLRWDT},
    {0xFFFF, 0x0005, INST_PUSH},
    {0xFFFF, 0x0006, INST_POP},
    {0xFFFF, 0x0007, INST_DAW},
    {0xFFFF, 0x0008, INST_TBLRD},
    {0xFFFF, 0x0009, INST_TBLRDPOSTINC},
    {0xFFFF, 0x000A, INST_TBLRDPOSTDEC},
    {0xFFFF, 0x000B, INST_TBLRDPREINC},
    {0xFFFF, 0x000C, INST_TBLWT},
    {0xFFFF, 0x000D, INST_TBLWTPOSTINC},
    {0xFFFF, 0x000E, INST_TBLWTPOSTDEC},
    {0xFFFF, 0x000F, INST_TBLWTPREINC},
    {0xFFFE, 0x0010, INST_RETFIE},
    {0xFFFE, 0x0012, INST_RETURN},
    {0xFFFF, 0x0014, INST_CALLW, true},
    {0xFFFF, 0x0020, INST_STOP},
    {0xFFFF, 0x0021, INST_LOG},
    {0xFFFF, 0x0022, INST_PAUSE},
    {0xFFFF, 0x00E0, INST_TRAP},
    {0xFFFF, 0x00E1, INST_TRET},
    {0xFFFF, 0x00FF, INST_RESET},
    {0xFF00, 0x0100, INST_MOVLB},
    {0xFE00, 0x0200, INST_MULWF},
    {0xFC00, 0x0400, INST_DECF},
    {0xFF00, 0x0800, INST_SUBLW},
    {0xFF00, 0x0900, INST_IORLW},
    {0xFF00, 0x0A00, INST_XORLW},
    {0xFF00, 0x0B00, INST_ANDLW},
    {0xFF00, 0x0C00, INST_RETLW},
    {0xFF00, 0x0D00, INST_MULLW},
    {0xFF00, 0x0E00, INST_MOVLW},
    {0xFF00, 0x0F00, INST_ADDLW},
    {0xFC00, 0x1000, INST_IORWF},
    {0xFC00, 0x1400, INST_ANDWF},
    {0xFC00, 0x1800, INST_XORWF},
    {0xFC00, 0x1C00, INST_COMF},
    {0xFC00, 0x2000, INST_ADDWFC},
    {0xFC00, 0x2400, INST_ADDWF},
    {0xFC00, 0x2800, INST_INCF},
    {0xFC00, 0x2C00, INST_DECFSZ},
    {0xFC00, 0x3000, INST_RRCF},
    {0xFC00, 0x3400, INST_RLCF},
    {0xFC00, 0x3800, INST_SWAPF},
    {0xFC00, 0x3C00, INST_INCFSZ},
    {0xFC00, 0x4000, INST_RRNCF},
    {0xFC00, 0x4400, INST_RLNCF},
    {0xFC00, 0x4800, INST_INFSNZ},
    {0xFC00, 0x4C00, INST_DCFSNZ},
    {0xFC00, 0x5000, INST_MOVF},
    {0xFC00, 0x5400, INST_SUBFWB},
    {0xFC00, 0x5800, INST_SUBWFB},
    {0xFC00, 0x5C00, INST_SUBWF},
    {0xFE00, 0x6000, INST_CPFSLT},
    {0xFE00, 0x6200, INST_CPFSEQ},
    {0xFE00, 0x6400, INST_CPFSGT},
    {0xFE00, 0x6600, INST_TSTFSZ},
    {0xFE00, 0x6800, INST_SETF},
    {0xFE00, 0x6A00, INST_CLRF},
    {0xFE00, 0x6C00, INST_NEGF},
    {0xFE00, 0x6E00, INST_MOVWF},
    {0xF000, 0x7000, INST_BTG},
    {0xF000, 0x8000, INST_BSF},
    {0xF000, 0x9000, INST_BCF},
    {0xF000, 0xA000, INST_BTFSS},
    {0xF000, 0xB000, INST_BTFSC},
    {0xF000, 0xC000, INST_MOVFF},
    {0xF800, 0xD000, INST_BRA},
    {0xF800, 0xD800, INST_RCALL},
    {0xFF00, 0xE000, INST_BZ},
    {0xFF00, 0xE100, INST_BNZ},
    {0xFF00, 0xE200, INST_BC},
    {0xFF00, 0xE300, INST_BNC},
    {0xFF00, 0xE400, INST_BOV},
    {0xFF00, 0xE500, INST_BNOV},
    {0xFF00, 0xE600, INST_BN},
    {0xFF00, 0xE700, INST_BNN},
    {0xFF00, 0xE800, INST_ADDFSR, true},
    {0xFFC0, 0xE8C0, INST_ADDULNK, true},
    {0xFF00, 0xE900, INST_SUBFSR, true},
    {0xFFC0, 0xE9C0, INST_SUBULNK, true},
    {0xFF00, 0xEA00, INST_PUSHL, true},
    {0xFF80, 0xEB00, INST_MOVSF, true},
    {0xFF80, 0xEB80, INST_MOVSS, true},
    {0xFE00, 0xEC00, INST_CALL},
    {0xFFC0, 0xEE00, INST_LFSR},
    {0xFF00, 0xEF00, INST_GOTO},
    {0xF000, 0xF000, INST_WORD2},
};

// ===== Operand fields ========================================================
// What a row holds: see OperandRow.

constexpr Field NO{Place::None, 0, 0};
// Marks an operand that exists but has no bits in the first word. Shift and mask stay 0 because
// extraction and insertion turn away before using them.
constexpr Field IN_WORD2{Place::Word2, 0, 0};

// Describes a first-word field by its highest and lowest bit, both included, as in a bit diagram.
// high must not be below low.
constexpr Field bits(int high, int low)
{
    // The mask is right-aligned and has one bit set for each bit of width: bits(7, 5) is 3 wide,
    // which gives (1 << 3) - 1 = 7 with shift 5.
    return {Place::Word1, static_cast<uint8_t>(low), static_cast<uint16_t>((1u << (high - low + 1)) - 1)};
}

// --- TARNA ---
constexpr Layout tFileDest{{bits(4, 0), bits(5, 5), NO}};
// In BCF 0x0465 the register is 5 (bits 4 to 0) and the bit number is 3 (bits 7 to 5).
constexpr Layout tBit{{bits(4, 0), bits(7, 5), NO}};
constexpr Layout tFile{{bits(4, 0), NO, NO}};
// CALL takes this 8-bit field, because its pattern fixes four opcode bits. GOTO fixes three and
// has a ninth target bit, hence a layout of its own.
constexpr Layout tByte{{bits(7, 0), NO, NO}};
constexpr Layout tGoto{{bits(8, 0), NO, NO}};
// The field is four bits wide, but its values 0, 2, 3 and 4 produce words that decode as NOP,
// OPTION, SLEEP and CLRWDT, whose patterns are narrower than that of TRIS.
constexpr Layout tTris{{bits(3, 0), NO, NO}};
constexpr Layout tNone{{NO, NO, NO}};

// Rows are grouped by layout, not in pattern order. The order is free, since a row is found
// through the index by type and never by a pattern's position.
constexpr OperandRow kTarnaOperands[] = {
    {INST_ADDWF, tFileDest}, {INST_ANDWF, tFileDest}, {INST_COMF, tFileDest}, {INST_DECF, tFileDest},
    {INST_DECFSZ, tFileDest}, {INST_INCF, tFileDest}, {INST_INCFSZ, tFileDest}, {INST_IORWF, tFileDest},
    {INST_MOVF, tFileDest}, {INST_RLF, tFileDest}, {INST_RRF, tFileDest}, {INST_SUBWF, tFileDest},
    {INST_SWAPF, tFileDest}, {INST_XORWF, tFileDest},
    {INST_BCF, tBit}, {INST_BSF, tBit}, {INST_BTFSC, tBit}, {INST_BTFSS, tBit},
    {INST_CLRF, tFile}, {INST_MOVWF, tFile},
    {INST_ANDLW, tByte}, {INST_CALL, tByte}, {INST_IORLW, tByte}, {INST_MOVLW, tByte},
    {INST_RETLW, tByte}, {INST_XORLW, tByte},
    {INST_GOTO, tGoto},
    {INST_TRIS, tTris},
    {INST_CLRW, tNone}, {INST_CLRWDT, tNone}, {INST_NOP, tNone}, {INST_OPTION, tNone}, {INST_SLEEP, tNone},
};

// --- MIDRO ---
constexpr Layout mFileDest{{bits(6, 0), bits(7, 7), NO}};
// BSF 0x1683 has register 3 in bits 6 to 0 and bit number 5 in bits 9 to 7.
constexpr Layout mBit{{bits(6, 0), bits(9, 7), NO}};
constexpr Layout mFile{{bits(6, 0), NO, NO}};
constexpr Layout mByte{{bits(7, 0), NO, NO}};
// Eleven bits, just what the CALL and GOTO mask 0x3800 leaves free.
constexpr Layout mTarget{{bits(10, 0), NO, NO}};
constexpr Layout mTris{{bits(2, 0), NO, NO}};
// No operand does not mean that the whole word is fixed: CLRW leaves its low seven bits free.
// Those bits are never reported as an operand, and encoding the type keeps whatever they held.
constexpr Layout mNone{{NO, NO, NO}};

// A type added to the pattern table needs a row here as well, or the static_assert for this family
// fails to compile.
constexpr OperandRow kMidroOperands[] = {
    {INST_ADDWF, mFileDest}, {INST_ANDWF, mFileDest}, {INST_COMF, mFileDest}, {INST_DECF, mFileDest},
    {INST_DECFSZ, mFileDest}, {INST_INCF, mFileDest}, {INST_INCFSZ, mFileDest}, {INST_IORWF, mFileDest},
    {INST_MOVF, mFileDest}, {INST_RLF, mFileDest}, {INST_RRF, mFileDest}, {INST_SUBWF, mFileDest},
    {INST_SWAPF, mFileDest}, {INST_XORWF, mFileDest},
    {INST_BCF, mBit}, {INST_BSF, mBit}, {INST_BTFSC, mBit}, {INST_BTFSS, mBit},
    {INST_CLRF, mFile}, {INST_MOVWF, mFile},
    {INST_ADDLW, mByte}, {INST_ANDLW, mByte}, {INST_IORLW, mByte}, {INST_MOVLW, mByte},
    {INST_RETLW, mByte}, {INST_SUBLW, mByte}, {INST_XORLW, mByte},
    {INST_CALL, mTarget}, {INST_GOTO, mTarget},
    {INST_TRIS, mTris},
    {INST_CLRW, mNone}, {INST_CLRWDT, mNone}, {INST_NOP, mNone}, {INST_OPTION, mNone},
    {INST_RETFIE, mNone}, {INST_RETURN, mNone}, {INST_SLEEP, mNone},
};

// --- HIVEK ---
constexpr Layout hFileDest{{bits(7, 0), bits(8, 8), NO}};
constexpr Layout hBit{{bits(7, 0), bits(10, 8), NO}};
constexpr Layout hByte{{bits(7, 0), NO, NO}};
constexpr Layout hTarget{{bits(12, 0), NO, NO}};
// MOVFP and MOVPF share the same two bit ranges with the operand order swapped. With 0x0512 in the
// low 13 bits, MOVFP 0x6512 has operands 0x12 and 0x05, while MOVPF 0x4512 has 0x05 and 0x12.
constexpr Layout hMovfp{{bits(7, 0), bits(12, 8), NO}};
constexpr Layout hMovpf{{bits(12, 8), bits(7, 0), NO}};
// Only the low four bits are the operand, though the MOVLB pattern leaves eight free. Bits 7 to 4
// play no part in decoding, and insertion keeps them.
constexpr Layout hMovlb{{bits(3, 0), NO, NO}};
// The operand is the upper half of the low byte, so its value comes out shifted down: 0xBA50 gives
// 5, not 0x50.
constexpr Layout hMovlr{{bits(7, 4), NO, NO}};
// Three operands in one word: TABLRD 0xAA12 has bit 9 = 1, bit 8 = 0 and the register 0x12.
constexpr Layout hTable{{bits(9, 9), bits(8, 8), bits(7, 0)}};
// Like hTable without bit 8. The TLRD and TLWT patterns leave that bit free, but no operand covers
// it, so the register becomes operand two instead of three.
constexpr Layout hTableLatch{{bits(9, 9), bits(7, 0), NO}};
constexpr Layout hNone{{NO, NO, NO}};

// CLRF, SETF, NEGW and DAW carry a destination bit in this family and so use hFileDest; ENHAR
// gives CLRF and SETF another layout.
constexpr OperandRow kHivekOperands[] = {
    {INST_ADDWF, hFileDest}, {INST_ADDWFC, hFileDest}, {INST_ANDWF, hFileDest}, {INST_CLRF, hFileDest},
    {INST_COMF, hFileDest}, {INST_DAW, hFileDest}, {INST_DCFSNZ, hFileDest}, {INST_DECF, hFileDest},
    {INST_DECFSZ, hFileDest}, {INST_INCF, hFileDest}, {INST_INCFSZ, hFileDest}, {INST_INFSNZ, hFileDest},
    {INST_IORWF, hFileDest}, {INST_NEGW, hFileDest}, {INST_RLCF, hFileDest}, {INST_RLNCF, hFileDest},
    {INST_RRCF, hFileDest}, {INST_RRNCF, hFileDest}, {INST_SETF, hFileDest}, {INST_SUBWF, hFileDest},
    {INST_SUBWFB, hFileDest}, {INST_SWAPF, hFileDest}, {INST_XORWF, hFileDest},
    {INST_BCF, hBit}, {INST_BSF, hBit}, {INST_BTFSC, hBit}, {INST_BTFSS, hBit}, {INST_BTG, hBit},
    // Only ADDLW among the literal instructions names a relocation type.
    {INST_ADDLW, hByte, {RELOCT_F, NOREL, NOREL}},
    {INST_ANDLW, hByte}, {INST_CPFSEQ, hByte}, {INST_CPFSGT, hByte}, {INST_CPFSLT, hByte},
    {INST_IORLW, hByte}, {INST_LCALL, hByte}, {INST_MOVLW, hByte}, {INST_MOVWF, hByte},
    {INST_MULLW, hByte}, {INST_MULWF, hByte}, {INST_RETLW, hByte}, {INST_SUBLW, hByte},
    {INST_TSTFSZ, hByte}, {INST_XORLW, hByte},
    {INST_CALL, hTarget}, {INST_GOTO, hTarget},
    {INST_MOVFP, hMovfp},
    {INST_MOVPF, hMovpf},
    {INST_MOVLB, hMovlb},
    {INST_MOVLR, hMovlr},
    {INST_TABLRD, hTable}, {INST_TABLWT, hTable},
    {INST_TLRD, hTableLatch}, {INST_TLWT, hTableLatch},
    {INST_CLRWDT, hNone}, {INST_LOG, hNone}, {INST_NOP, hNone}, {INST_PAUSE, hNone},
    {INST_RETFIE, hNone}, {INST_RETURN, hNone}, {INST_SLEEP, hNone}, {INST_STOP, hNone},
};

// --- ENHAR ---
// Bit 8 is the access bit: operand three where operand two is a destination
// or bit number, operand two where the register stands alone.
constexpr Layout eFileDestAccess{{bits(7, 0), bits(9, 9), bits(8, 8)}, false, Text::FileDestAccess};
// In BSF 0x8712 the register is 0x12, the bit number 3 (bits 11 to 9) and the access bit 1. The
// text form is the one used for a destination bit, as both put three operands in the same order.
constexpr Layout eBitAccess{{bits(7, 0), bits(11, 9), bits(8, 8)}, false, Text::FileDestAccess};
// The access bit is operand two here, so code that wants it cannot use a fixed operand number for
// all register instructions.
constexpr Layout eFileAccess{{bits(7, 0), bits(8, 8), NO}, false, Text::FileAccess};
constexpr Layout eByte{{bits(7, 0), NO, NO}};
// The offset is returned raw: 0xFF reads as 255, not -1. Whoever computes a branch target has to
// extend the sign, from bit 7 here and from bit 10 for eBranch.
constexpr Layout eCondBranch{{bits(7, 0), NO, NO}, false, Text::Branch};
constexpr Layout eBranch{{bits(10, 0), NO, NO}, false, Text::Branch};
// Operand two is bit 8, which the CALL mask 0xFE00 leaves free. Operand one has only its low 8
// bits here; the second word carries the rest, as word2Arg 1 in the row says.
constexpr Layout eCall{{bits(7, 0), bits(8, 8), NO}, true, Text::Call};
constexpr Layout eGoto{{bits(7, 0), NO, NO}, true, Text::Goto};
// The value 3 in bits 7 to 6 belongs to ADDULNK and SUBULNK: 0xE8C5 is not ADDFSR with operands 3
// and 5 but ADDULNK with 5.
constexpr Layout eFsrLiteral{{bits(7, 6), bits(5, 0), NO}};
constexpr Layout eUlnk{{bits(5, 0), NO, NO}};
// Operand two is split between the words, so it is a first-word field and word2 is also set. For
// 0xEE12 extraction gives 1 and 2, where 2 is only the part held in the first word.
constexpr Layout eLfsr{{bits(5, 4), bits(3, 0), NO}, true, Text::Lfsr};
// Operand two lies wholly in the second word, unlike that of LFSR, so extraction from the first
// word gives 0 for it.
constexpr Layout eMovff{{bits(11, 0), IN_WORD2, NO}, true, Text::Movff};
constexpr Layout eMovsf{{bits(6, 0), IN_WORD2, NO}, true, Text::Movsf};
// The fields equal those of eMovsf; a separate layout is needed because the two instructions are
// written out differently.
constexpr Layout eMovss{{bits(6, 0), IN_WORD2, NO}, true, Text::Movss};
// RETFIE and RETURN leave bit 0 out of their masks so that it can serve as the operand: 0x0013 is
// RETURN with 1.
constexpr Layout eFlag{{bits(0, 0), NO, NO}};
constexpr Layout eWord2{{bits(11, 0), NO, NO}};
constexpr Layout eNone{{NO, NO, NO}};

// Builds a row whose operand one has relocation RELOCT_F and whose other operands have none. The
// second-word members keep their defaults, so types with a second word are written out in full
// below.
constexpr OperandRow eF(InstType type, const Layout &layout)
{
    return {type, layout, {RELOCT_F, NOREL, NOREL}};
}

// After the layout come the three operand relocations, the second word's relocation and the
// number, counted from one, of the operand it carries. A type with word2 set in its layout should
// have that number filled in, since nothing at compile time compares the two.
constexpr OperandRow kEnharOperands[] = {
    eF(INST_ADDWF, eFileDestAccess), eF(INST_ADDWFC, eFileDestAccess), eF(INST_ANDWF, eFileDestAccess),
    eF(INST_COMF, eFileDestAccess), eF(INST_DCFSNZ, eFileDestAccess), eF(INST_DECF, eFileDestAccess),
    eF(INST_DECFSZ, eFileDestAccess), eF(INST_INCF, eFileDestAccess), eF(INST_INCFSZ, eFileDestAccess),
    eF(INST_INFSNZ, eFileDestAccess), eF(INST_IORWF, eFileDestAccess), eF(INST_MOVF, eFileDestAccess),
    eF(INST_RLCF, eFileDestAccess), eF(INST_RLNCF, eFileDestAccess), eF(INST_RRCF, eFileDestAccess),
    eF(INST_RRNCF, eFileDestAccess), eF(INST_SUBFWB, eFileDestAccess), eF(INST_SUBWF, eFileDestAccess),
    eF(INST_SUBWFB, eFileDestAccess), eF(INST_SWAPF, eFileDestAccess), eF(INST_XORWF, eFileDestAccess),
    eF(INST_BCF, eBitAccess), eF(INST_BSF, eBitAccess), eF(INST_BTFSC, eBitAccess), eF(INST_BTFSS, eBitAccess),
    eF(INST_BTG, eBitAccess),
    eF(INST_CLRF, eFileAccess), eF(INST_CPFSEQ, eFileAccess), eF(INST_CPFSGT, eFileAccess),
    eF(INST_CPFSLT, eFileAccess), eF(INST_MOVWF, eFileAccess), eF(INST_MULWF, eFileAccess),
    eF(INST_NEGF, eFileAccess), eF(INST_SETF, eFileAccess), eF(INST_TSTFSZ, eFileAccess),
    eF(INST_ADDLW, eByte), eF(INST_ANDLW, eByte), eF(INST_IORLW, eByte), eF(INST_MOVLW, eByte),
    eF(INST_MULLW, eByte), eF(INST_RETLW, eByte), eF(INST_SUBLW, eByte), eF(INST_XORLW, eByte),
    {INST_MOVLB, eByte, {RELOCT_MOVLB, NOREL, NOREL}},
    {INST_PUSHL, eByte, {RELOCT_LOW, NOREL, NOREL}},
    {INST_BC, eCondBranch, {RELOCT_CONDBRA, NOREL, NOREL}}, {INST_BN, eCondBranch, {RELOCT_CONDBRA, NOREL, NOREL}},
    {INST_BNC, eCondBranch, {RELOCT_CONDBRA, NOREL, NOREL}}, {INST_BNN, eCondBranch, {RELOCT_CONDBRA, NOREL, NOREL}},
    {INST_BNOV, eCondBranch, {RELOCT_CONDBRA, NOREL, NOREL}}, {INST_BNZ, eCondBranch, {RELOCT_CONDBRA, NOREL, NOREL}},
    {INST_BOV, eCondBranch, {RELOCT_CONDBRA, NOREL, NOREL}}, {INST_BZ, eCondBranch, {RELOCT_CONDBRA, NOREL, NOREL}},
    {INST_CALL, eCall, {RELOCT_CALL, NOREL, NOREL}, RELOCT_CALL2, 1},
    {INST_GOTO, eGoto, {RELOCT_GOTO, NOREL, NOREL}, RELOCT_CALL2, 1},
    {INST_BRA, eBranch, {RELOCT_BRA, NOREL, NOREL}},
    // RCALL, TRAP and TRET answer 0, not -1, for the second-word operand
    // although none of them has a second word: kept so on purpose.
    {INST_RCALL, eBranch, {RELOCT_BRA, NOREL, NOREL}, NOREL, 0},
    {INST_ADDFSR, eFsrLiteral}, {INST_SUBFSR, eFsrLiteral},
    {INST_ADDULNK, eUlnk}, {INST_SUBULNK, eUlnk},
    {INST_LFSR, eLfsr, {NOREL, RELOCT_LFSR1, NOREL}, RELOCT_LFSR2, 2},
    {INST_MOVFF, eMovff, {RELOCT_FF1, NOREL, NOREL}, RELOCT_FF2, 2},
    {INST_MOVSF, eMovsf, {NOREL, NOREL, NOREL}, RELOCT_FF2, 2},
    {INST_MOVSS, eMovss, {NOREL, NOREL, NOREL}, NOREL, 2},
    {INST_RETFIE, eFlag}, {INST_RETURN, eFlag},
    {INST_WORD2, eWord2},
    {INST_CALLW, eNone}, {INST_CLRWDT, eNone}, {INST_DAW, eNone}, {INST_HALT, eNone}, {INST_LOG, eNone},
    {INST_NOP, eNone}, {INST_PAUSE, eNone}, {INST_POP, eNone}, {INST_PUSH, eNone}, {INST_RESET, eNone},
    {INST_SLEEP, eNone}, {INST_STOP, eNone}, {INST_TBLRD, eNone}, {INST_TBLRDPOSTDEC, eNone},
    {INST_TBLRDPOSTINC, eNone}, {INST_TBLRDPREINC, eNone}, {INST_TBLWT, eNone}, {INST_TBLWTPOSTDEC, eNone},
    {INST_TBLWTPOSTINC, eNone}, {INST_TBLWTPREINC, eNone},
    {INST_TRAP, eNone, {NOREL, NOREL, NOREL}, NOREL, 0}, {INST_TRET, eNone, {NOREL, NOREL, NOREL}, NOREL, 0},
};

// ===== Families ==============================================================

template <typename Row, std::size_t N>
constexpr TypeIndex indexByType(const Row (&rows)[N])
{
    // Maps a type to its position in rows, for patterns and operand rows alike. In kTarnaPatterns
    // MOVWF is at position 5, so index[INST_MOVWF] becomes 5.
    TypeIndex index{};
    // Value initialization leaves zeros, and 0 is a real position. Without this fill each type
    // absent from the family would seem to be the first entry.
    index.fill(-1);
    // Positions are stored as int8_t, which holds up to 127; the largest table has 90 entries. If
    // a type came twice the later entry would win, but tablesAgree rules that out.
    for (std::size_t i = 0; i < N; ++i)
        index[rows[i].type] = static_cast<int8_t>(i);
    return index;
}

// The two tables of a family must name the same types, each once, and the
// pattern values must lie inside their masks and inside the instruction.
template <std::size_t NP, std::size_t NO_>
constexpr bool tablesAgree(const Pattern (&patterns)[NP], const OperandRow (&rows)[NO_], uint16_t instBits)
{
    if (NP != NO_)
        return false;
    int seenPattern[INST_LAST + 1] = {};
    int seenRow[INST_LAST + 1] = {};
    for (const Pattern &p : patterns) {
        // This check has to come before the counting below, because the type is used as an array
        // index there. It also keeps BANKSEL and PAGESEL, which lie above XORWF, out of the
        // tables.
        if (p.type < INST_ADDFSR || p.type > INST_XORWF)
            return false;
        // A value bit outside the mask could never match, since decoding compares word & mask with
        // the value. A mask bit above the instruction width tests a bit that decoding has already
        // cleared.
        if ((p.value & ~p.mask) != 0 || (p.mask & ~instBits) != 0)
            return false;
        ++seenPattern[p.type];
    }
    for (const OperandRow &r : rows) {
        if (r.type < INST_ADDFSR || r.type > INST_XORWF)
            return false;
        ++seenRow[r.type];
    }
    // A count above 1 is a duplicate pattern. Comparing the two counts then catches a duplicate
    // row, a pattern without a row and a row without a pattern.
    for (int t = 0; t <= INST_LAST; ++t)
        if (seenPattern[t] > 1 || seenPattern[t] != seenRow[t])
            return false;
    return true;
}

// The entry count is pinned as well, so adding or removing an instruction means changing both
// tables and this number. The width given here must be the one in the Family object below.
static_assert(std::size(kTarnaPatterns) == 33 && tablesAgree(kTarnaPatterns, kTarnaOperands, 0x0FFF));
static_assert(std::size(kMidroPatterns) == 37 && tablesAgree(kMidroPatterns, kMidroOperands, 0x3FFF));
static_assert(std::size(kHivekPatterns) == 61 && tablesAgree(kHivekPatterns, kHivekOperands, 0xFFFF));
static_assert(std::size(kEnharPatterns) == 90 && tablesAgree(kEnharPatterns, kEnharOperands, 0xFFFF));

// True when the family has the type. This is the gate for both lookups below, so neither indexes
// its table with -1.
bool isFamilyType(const TypeIndex &index, InstType type)
{
    // The range tests come first and short-circuit, which keeps index[type] inside the array for
    // any int a caller passes.
    return type > INST_NONE && type <= INST_LAST && index[type] >= 0;
}

} // namespace

// Each index must come from the table it serves, because the two are ordered differently: TARNA
// MOVWF is pattern 5 but row 19. Everything is computed at compile time, so no start-up order is
// involved.
constexpr Family kTarna{TARNA, 0x0FFF, kTarnaPatterns, kTarnaOperands, indexByType(kTarnaPatterns),
                        indexByType(kTarnaOperands)};
// The 0x3FFF drops bits 15 and 14 before matching, so a MIDRO word with stray upper bits decodes
// like the same word without them.
constexpr Family kMidro{MIDRO, 0x3FFF, kMidroPatterns, kMidroOperands, indexByType(kMidroPatterns),
                        indexByType(kMidroOperands)};
constexpr Family kHivek{HIVEK, 0xFFFF, kHivekPatterns, kHivekOperands, indexByType(kHivekPatterns),
                        indexByType(kHivekOperands)};
// All 16 bits belong to the instruction here, as for HIVEK, so no part of a word is ignored when
// it is matched.
constexpr Family kEnhar{ENHAR, 0xFFFF, kEnharPatterns, kEnharOperands, indexByType(kEnharPatterns),
                        indexByType(kEnharOperands)};

// Supplies the opcode bits for encoding. The reference points into a constant table and stays
// valid for the whole run.
const Pattern &patternOf(const Family &family, InstType type)
{
    // Stops on a type the family lacks, such as MOVFF for MIDRO, before its index of -1 is used.
    if (!isFamilyType(family.patternIndex, type))
        KY_ASSERT(0);
    return family.patterns[family.patternIndex[type]];
}

// Every operand, second-word and relocation answer goes through here, so this is where a type
// foreign to the family is caught for all of them.
const OperandRow &operandRow(const Family &family, InstType type)
{
    if (!isFamilyType(family.rowIndex, type))
        KY_ASSERT(0);
    return family.rows[family.rowIndex[type]];
}

} // namespace qdinstImpl
