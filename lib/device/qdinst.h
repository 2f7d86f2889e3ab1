#ifndef KY_QDINST_H
#define KY_QDINST_H

// Instruction codec of the four instruction-set families: type names and
// mnemonic lookup, decoding and validity, encoding, operand fields, their
// relocation types and the one-line instruction text.
//
// Every operation is a pure function of its arguments (disasm aside, which
// writes a static text buffer per family). Misuse by the caller - a family
// code outside 1 to 4, a type the family does not have, a word that does not
// decode, an operand number outside 0 to 2 - stops the program through
// KY_ASSERT(0) in every build type.

#include <cstdint>

// Instruction-set family codes. A plain int: no other value is valid.
using InstSet = int;
constexpr InstSet MIDRO = 1;
constexpr InstSet HIVEK = 2;
constexpr InstSet TARNA = 3;
constexpr InstSet ENHAR = 4;

// Instruction type, shared by all families: 1 to 104 are the mnemonics in
// ASCII order, 105 and 106 two pseudo-instructions that no family encodes.
// 0 is no type.
using InstType = int;
enum : InstType {
    INST_NONE = 0,
    INST_ADDFSR = 1,
    INST_ADDLW,
    INST_ADDULNK,
    INST_ADDWF,
    INST_ADDWFC,
    INST_ANDLW,
    INST_ANDWF,
    INST_BC,
    INST_BCF,
    INST_BN, // 10
    INST_BNC,
    INST_BNN,
    INST_BNOV,
    INST_BNZ,
    INST_BOV,
    INST_BRA,
    INST_BSF,
    INST_BTFSC,
    INST_BTFSS,
    INST_BTG, // 20
    INST_BZ,
    INST_CALL,
    INST_CALLW,
    INST_CLRF,
    INST_CLRW,
    INST_CLRWDT,
    INST_COMF,
    INST_CPFSEQ,
    INST_CPFSGT,
    INST_CPFSLT, // 30
    INST_DAW,
    INST_DCFSNZ,
    INST_DECF,
    INST_DECFSZ,
    INST_GOTO,
    INST_HALT,
    INST_INCF,
    INST_INCFSZ,
    INST_INFSNZ,
    INST_IORLW, // 40
    INST_IORWF,
    INST_LCALL,
    INST_LFSR,
    INST_LOG,
    INST_MOVF,
    INST_MOVFF,
    INST_MOVFP,
    INST_MOVLB,
    INST_MOVLR,
    INST_MOVLW, // 50
    INST_MOVPF,
    INST_MOVSF,
    INST_MOVSS,
    INST_MOVWF,
    INST_MULLW,
    INST_MULWF,
    INST_NEGF,
    INST_NEGW,
    INST_NOP,
    INST_OPTION, // 60
    INST_PAUSE,
    INST_POP,
    INST_PUSH,
    INST_PUSHL,
    INST_RCALL,
    INST_RESET,
    INST_RETFIE,
    INST_RETLW,
    INST_RETURN,
    INST_RLCF, // 70
    INST_RLF,
    INST_RLNCF,
    INST_RRCF,
    INST_RRF,
    INST_RRNCF,
    INST_SETF,
    INST_SLEEP,
    INST_STOP,
    INST_SUBFSR,
    INST_SUBFWB, // 80
    INST_SUBLW,
    INST_SUBULNK,
    INST_SUBWF,
    INST_SUBWFB,
    INST_SWAPF,
    INST_TABLRD,
    INST_TABLWT,
    INST_TBLRD,
    INST_TBLRDPOSTDEC,
    INST_TBLRDPOSTINC, // 90
    INST_TBLRDPREINC,
    INST_TBLWT,
    INST_TBLWTPOSTDEC,
    INST_TBLWTPOSTINC,
    INST_TBLWTPREINC,
    INST_TLRD,
    INST_TLWT,
    INST_TRAP,
    INST_TRET,
    INST_TRIS, // 100
    INST_TSTFSZ,
    INST_WORD2,
    INST_XORLW,
    INST_XORWF,
    INST_BANKSEL, // 105
    INST_PAGESEL, // 106
    INST_LAST = INST_PAGESEL
};

// --- Types and mnemonics ---------------------------------------------------

// Mnemonic of any type 1 to 106, whatever the family.
const char *getInstName(unsigned int type);

// 1 and the type stored through *type when the mnemonic (ASCII case ignored,
// whole string) names a type of the family; 0 with *type untouched otherwise.
// The ENHAR extended-set mnemonics match only with a nonzero extendedMode.
int mnemonic2type(const char *mnemonic, InstType *type, InstSet set, int extendedMode);

// --- Decoding, validity, encoding -------------------------------------------

// Type of a word that decodes in the family; MIDRO and TARNA disregard the
// bits above their instruction width.
InstType getInstType(uint16_t word, InstSet set);

// 1 when the word is an instruction of the family (ENHAR extended-set words
// only with a nonzero extendedMode), else 0.
int isOpcodeValid(uint16_t word, InstSet set, int extendedMode);

// Writes the type's opcode bits into *word, keeping every other bit.
void setInstType(uint16_t *word, InstType type, InstSet set);

// --- Operand fields ----------------------------------------------------------
// Operands count from one in the named forms and from zero (n = 0, 1, 2) in
// the by-number forms. Values are raw unsigned fields, never sign-extended.

uint16_t getOperandOne(uint16_t word, InstSet set);
uint16_t getOperandTwo(uint16_t word, InstSet set);
uint16_t getOperandThree(uint16_t word, InstSet set);
uint16_t getOperand(uint16_t word, InstSet set, int n);

int hasOperandOne(InstType type, InstSet set);
int hasOperandTwo(InstType type, InstSet set);
int hasOperandThree(InstType type, InstSet set);
uint16_t hasOperand(InstType type, InstSet set, int n);

// 1 for the six ENHAR types that occupy a second program word.
int hasWord2(InstType type, InstSet set);

// Insertion keeps only the value bits that fit the field and every bit
// outside it; a type without the operand leaves the word unchanged.
void setOperandOne(uint16_t *word, uint16_t value, InstSet set);
void setOperandTwo(uint16_t *word, uint16_t value, InstSet set);
void setOperandThree(uint16_t *word, uint16_t value, InstSet set);

// --- Relocation types of operands --------------------------------------------
// A RelocType code (lib/objfile/reloctype.h), or -1 where none applies.

int getOperandOneReloct(InstType type, InstSet set);
int getOperandTwoReloct(InstType type, InstSet set);
int getOperandThreeReloct(InstType type, InstSet set);
int getOperandReloct(InstType type, InstSet set, int n);
int getWord2Reloct(InstType type, InstSet set);

// Which operand (counted from one) the second program word carries; 0 for
// ENHAR RCALL, TRAP and TRET; -1 otherwise.
int getWord2Arg(InstType type, InstSet set);

// --- Instruction text ---------------------------------------------------------

// One line of assembler text for the instruction at address (ENHAR: a byte
// address) whose first word is word and whose next program word is word2.
// *wordCount becomes 2 when an ENHAR two-word instruction found a valid second
// word, else 1. The text lives in a static buffer of the family and is
// overwritten by the next call for the same family.
const char *disasm(uint32_t address, unsigned int word, unsigned int word2, uint8_t *wordCount,
                   InstSet set, int extendedMode);

#endif
