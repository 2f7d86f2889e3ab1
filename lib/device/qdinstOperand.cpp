// Instruction codec, operand fields: extraction, presence and insertion, the
// second program word, and the relocation answers of the fields. The tables
// and the other phases of the codec are listed in qdinstTables.h.

#include "qdinst.h"

#include "UtAssert.h"
#include "qdinstTables.h"

namespace qdinstImpl {

namespace {

// ===== Generic work on a family's tables =====================================

uint16_t extractOperand(const Family &family, uint16_t word, int k)
{
    // The word itself selects the layout: it is decoded first, and the row of its type says where
    // operand k lies. A word that does not decode stops the program in getInstType. MIDRO 0x0785
    // decodes as ADDWF, so operand 0 is bits 6 to 0 (5) and operand 1 is bit 7 (1).
    const Field &f = operandRow(family, getInstType(word, family.code)).layout.op[k];
    // 0 stands both for an absent operand and for one held in the second word, such as operand two
    // of ENHAR MOVFF. A caller that must tell these from a real zero has to ask the presence and
    // second-word functions.
    if (f.place != Place::Word1)
        return 0;
    // Shift first, then mask, since the mask is stored right-aligned. HIVEK MOVLR 0xBA50 has shift
    // 4 and mask 0x0F, which gives 5.
    return static_cast<uint16_t>((word >> f.shift) & f.mask);
}

// Presence depends on the type alone, so no encoded word is needed.
int hasOperandField(const Family &family, InstType type, int k)
{
    // A field in the second word counts as present: operand two of ENHAR MOVFF answers 1 here
    // although extractOperand returns 0 for it.
    return operandRow(family, type).layout.op[k].place != Place::None ? 1 : 0;
}

// The opcode bits must already be in the word, because the layout is found by decoding it. A word
// that is still zero decodes as NOP in all four families, and NOP has no operands, so nothing
// would be inserted. Call setInstType first.
void insertOperand(const Family &family, uint16_t *word, uint16_t value, int k)
{
    // The reference points into the constant row table, so it stays valid while *word is rewritten
    // below.
    const Field &f = operandRow(family, getInstType(*word, family.code)).layout.op[k];
    if (f.place != Place::Word1)
        return;
    // The field's bits are cleared before the new value goes in, and value bits too wide for the
    // field are dropped. Setting operand two of MIDRO BCF 0x1005 to 9 clears 0x0380, keeps 9 & 7 =
    // 1 and yields 0x1085.
    const unsigned field = static_cast<unsigned>(f.mask) << f.shift;
    *word = static_cast<uint16_t>((*word & ~field) | ((value & f.mask) << f.shift));
}

} // namespace

// ===== Workers ===============================================================
// Extraction and presence are declared in qdinstTables.h: the instruction
// text calls them too. The other workers serve this file's operations only.

uint16_t getOperandOne_MIDRO(uint16_t word) { return extractOperand(kMidro, word, 0); }
uint16_t getOperandOne_HIVEK(uint16_t word) { return extractOperand(kHivek, word, 0); }
uint16_t getOperandOne_TARNA(uint16_t word) { return extractOperand(kTarna, word, 0); }
// The ENHAR extended-set words are decoded here without a mode flag; the mode matters to
// isOpcodeValid and mnemonic2type, not to the operand functions.
uint16_t getOperandOne_ENHAR(uint16_t word) { return extractOperand(kEnhar, word, 0); }
uint16_t getOperandTwo_MIDRO(uint16_t word) { return extractOperand(kMidro, word, 1); }
uint16_t getOperandTwo_HIVEK(uint16_t word) { return extractOperand(kHivek, word, 1); }
uint16_t getOperandTwo_TARNA(uint16_t word) { return extractOperand(kTarna, word, 1); }
uint16_t getOperandTwo_ENHAR(uint16_t word) { return extractOperand(kEnhar, word, 1); }
uint16_t getOperandThree_MIDRO(uint16_t word) { return extractOperand(kMidro, word, 2); }
uint16_t getOperandThree_HIVEK(uint16_t word) { return extractOperand(kHivek, word, 2); }
uint16_t getOperandThree_TARNA(uint16_t word) { return extractOperand(kTarna, word, 2); }
uint16_t getOperandThree_ENHAR(uint16_t word) { return extractOperand(kEnhar, word, 2); }

// The presence workers take a type that the family must have. Asking MIDRO about MOVFF stops the
// program in operandRow instead of answering 0.
int hasOperandOne_MIDRO(InstType type) { return hasOperandField(kMidro, type, 0); }
int hasOperandOne_HIVEK(InstType type) { return hasOperandField(kHivek, type, 0); }
int hasOperandOne_TARNA(InstType type) { return hasOperandField(kTarna, type, 0); }
int hasOperandOne_ENHAR(InstType type) { return hasOperandField(kEnhar, type, 0); }
int hasOperandTwo_MIDRO(InstType type) { return hasOperandField(kMidro, type, 1); }
int hasOperandTwo_HIVEK(InstType type) { return hasOperandField(kHivek, type, 1); }
int hasOperandTwo_TARNA(InstType type) { return hasOperandField(kTarna, type, 1); }
int hasOperandTwo_ENHAR(InstType type) { return hasOperandField(kEnhar, type, 1); }
int hasOperandThree_MIDRO(InstType type) { return hasOperandField(kMidro, type, 2); }
int hasOperandThree_HIVEK(InstType type) { return hasOperandField(kHivek, type, 2); }
int hasOperandThree_TARNA(InstType type) { return hasOperandField(kTarna, type, 2); }
int hasOperandThree_ENHAR(InstType type) { return hasOperandField(kEnhar, type, 2); }

namespace {

// The answer comes from the layout's word2 flag, which is separate from the fields: ENHAR CALL and
// GOTO have a second word although no field of theirs is marked Word2.
int hasWord2_MIDRO(InstType type) { return operandRow(kMidro, type).layout.word2 ? 1 : 0; }
int hasWord2_HIVEK(InstType type) { return operandRow(kHivek, type).layout.word2 ? 1 : 0; }
int hasWord2_TARNA(InstType type) { return operandRow(kTarna, type).layout.word2 ? 1 : 0; }
int hasWord2_ENHAR(InstType type) { return operandRow(kEnhar, type).layout.word2 ? 1 : 0; }

// The word is changed in place and decoded anew on every insertion, so each call relies on the
// word still decoding as the intended type.
void setOperandOne_MIDRO(uint16_t *word, uint16_t value) { insertOperand(kMidro, word, value, 0); }
void setOperandOne_HIVEK(uint16_t *word, uint16_t value) { insertOperand(kHivek, word, value, 0); }
void setOperandOne_TARNA(uint16_t *word, uint16_t value) { insertOperand(kTarna, word, value, 0); }
void setOperandOne_ENHAR(uint16_t *word, uint16_t value) { insertOperand(kEnhar, word, value, 0); }
void setOperandTwo_MIDRO(uint16_t *word, uint16_t value) { insertOperand(kMidro, word, value, 1); }
void setOperandTwo_HIVEK(uint16_t *word, uint16_t value) { insertOperand(kHivek, word, value, 1); }
void setOperandTwo_TARNA(uint16_t *word, uint16_t value) { insertOperand(kTarna, word, value, 1); }
void setOperandTwo_ENHAR(uint16_t *word, uint16_t value) { insertOperand(kEnhar, word, value, 1); }
void setOperandThree_MIDRO(uint16_t *word, uint16_t value) { insertOperand(kMidro, word, value, 2); }
void setOperandThree_HIVEK(uint16_t *word, uint16_t value) { insertOperand(kHivek, word, value, 2); }
void setOperandThree_TARNA(uint16_t *word, uint16_t value) { insertOperand(kTarna, word, value, 2); }
void setOperandThree_ENHAR(uint16_t *word, uint16_t value) { insertOperand(kEnhar, word, value, 2); }

// Relocation answers are read straight from the row by type; the index into reloc counts operands
// from zero. The MIDRO and TARNA rows name no relocation type.
int getOperandOneReloct_MIDRO(InstType type) { return operandRow(kMidro, type).reloc[0]; }
int getOperandOneReloct_HIVEK(InstType type) { return operandRow(kHivek, type).reloc[0]; }
int getOperandOneReloct_TARNA(InstType type) { return operandRow(kTarna, type).reloc[0]; }
int getOperandOneReloct_ENHAR(InstType type) { return operandRow(kEnhar, type).reloc[0]; }
int getOperandTwoReloct_MIDRO(InstType type) { return operandRow(kMidro, type).reloc[1]; }
int getOperandTwoReloct_HIVEK(InstType type) { return operandRow(kHivek, type).reloc[1]; }
int getOperandTwoReloct_TARNA(InstType type) { return operandRow(kTarna, type).reloc[1]; }
// LFSR is the one ENHAR row that names a relocation for operand two; its operand one has none.
int getOperandTwoReloct_ENHAR(InstType type) { return operandRow(kEnhar, type).reloc[1]; }
int getOperandThreeReloct_MIDRO(InstType type) { return operandRow(kMidro, type).reloc[2]; }
int getOperandThreeReloct_HIVEK(InstType type) { return operandRow(kHivek, type).reloc[2]; }
int getOperandThreeReloct_TARNA(InstType type) { return operandRow(kTarna, type).reloc[2]; }
int getOperandThreeReloct_ENHAR(InstType type) { return operandRow(kEnhar, type).reloc[2]; }

int getWord2Reloct_MIDRO(InstType type) { return operandRow(kMidro, type).word2Reloc; }
int getWord2Reloct_HIVEK(InstType type) { return operandRow(kHivek, type).word2Reloc; }
int getWord2Reloct_TARNA(InstType type) { return operandRow(kTarna, type).word2Reloc; }
// CALL and GOTO share one second-word relocation, and MOVFF and MOVSF share another. LFSR has its
// own, while MOVSS has a second word but NOREL here.
int getWord2Reloct_ENHAR(InstType type) { return operandRow(kEnhar, type).word2Reloc; }

int getWord2Arg_MIDRO(InstType type) { return operandRow(kMidro, type).word2Arg; }
int getWord2Arg_HIVEK(InstType type) { return operandRow(kHivek, type).word2Arg; }
int getWord2Arg_TARNA(InstType type) { return operandRow(kTarna, type).word2Arg; }
// The result counts operands from one, unlike the index k used above: CALL and GOTO give 1, while
// LFSR, MOVFF, MOVSF and MOVSS give 2.
int getWord2Arg_ENHAR(InstType type) { return operandRow(kEnhar, type).word2Arg; }

} // namespace

} // namespace qdinstImpl

using namespace qdinstImpl;

// ===== Public operations =====================================================
// Each dispatches on the family code; any other code is a caller's error.

uint16_t getOperandOne(uint16_t word, InstSet set)
{
    switch (set) {
    case MIDRO: return getOperandOne_MIDRO(word);
    case HIVEK: return getOperandOne_HIVEK(word);
    case TARNA: return getOperandOne_TARNA(word);
    case ENHAR: return getOperandOne_ENHAR(word);
    default: KY_ASSERT(0);
    }
    // This return only satisfies the compiler: KY_ASSERT(0) has already stopped the program for an
    // unknown family code. The trailing returns of the functions below do the same.
    return 0;
}

uint16_t getOperandTwo(uint16_t word, InstSet set)
{
    switch (set) {
    case MIDRO: return getOperandTwo_MIDRO(word);
    case HIVEK: return getOperandTwo_HIVEK(word);
    case TARNA: return getOperandTwo_TARNA(word);
    case ENHAR: return getOperandTwo_ENHAR(word);
    default: KY_ASSERT(0);
    }
    return 0;
}

uint16_t getOperandThree(uint16_t word, InstSet set)
{
    switch (set) {
    case MIDRO: return getOperandThree_MIDRO(word);
    case HIVEK: return getOperandThree_HIVEK(word);
    case TARNA: return getOperandThree_TARNA(word);
    case ENHAR: return getOperandThree_ENHAR(word);
    default: KY_ASSERT(0);
    }
    return 0;
}

// n counts from zero while the named forms count from one, so n = 0 is operand one. A bad n is
// caught here, a bad family code in the function called.
uint16_t getOperand(uint16_t word, InstSet set, int n)
{
    switch (n) {
    case 0: return getOperandOne(word, set);
    case 1: return getOperandTwo(word, set);
    case 2: return getOperandThree(word, set);
    default: KY_ASSERT(0);
    }
    return 0;
}

int hasOperandOne(InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: return hasOperandOne_MIDRO(type);
    case HIVEK: return hasOperandOne_HIVEK(type);
    case TARNA: return hasOperandOne_TARNA(type);
    case ENHAR: return hasOperandOne_ENHAR(type);
    default: KY_ASSERT(0);
    }
    return 0;
}

int hasOperandTwo(InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: return hasOperandTwo_MIDRO(type);
    case HIVEK: return hasOperandTwo_HIVEK(type);
    case TARNA: return hasOperandTwo_TARNA(type);
    case ENHAR: return hasOperandTwo_ENHAR(type);
    default: KY_ASSERT(0);
    }
    return 0;
}

int hasOperandThree(InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: return hasOperandThree_MIDRO(type);
    case HIVEK: return hasOperandThree_HIVEK(type);
    case TARNA: return hasOperandThree_TARNA(type);
    case ENHAR: return hasOperandThree_ENHAR(type);
    default: KY_ASSERT(0);
    }
    return 0;
}

// Same numbering as getOperand. The cast loses nothing, since the named forms return 0 or 1.
uint16_t hasOperand(InstType type, InstSet set, int n)
{
    switch (n) {
    case 0: return static_cast<uint16_t>(hasOperandOne(type, set));
    case 1: return static_cast<uint16_t>(hasOperandTwo(type, set));
    case 2: return static_cast<uint16_t>(hasOperandThree(type, set));
    default: KY_ASSERT(0);
    }
    return 0;
}

int hasWord2(InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: return hasWord2_MIDRO(type);
    case HIVEK: return hasWord2_HIVEK(type);
    case TARNA: return hasWord2_TARNA(type);
    case ENHAR: return hasWord2_ENHAR(type);
    default: KY_ASSERT(0);
    }
    return 0;
}

// Use it after setInstType, because the field's position follows from the opcode already in *word.
// A null word is not checked for.
void setOperandOne(uint16_t *word, uint16_t value, InstSet set)
{
    switch (set) {
    case MIDRO: setOperandOne_MIDRO(word, value); break;
    case HIVEK: setOperandOne_HIVEK(word, value); break;
    case TARNA: setOperandOne_TARNA(word, value); break;
    case ENHAR: setOperandOne_ENHAR(word, value); break;
    default: KY_ASSERT(0);
    }
}

// An operand two held in the second word, as in ENHAR MOVFF, leaves *word unchanged; the caller
// has to place that value in the second word.
void setOperandTwo(uint16_t *word, uint16_t value, InstSet set)
{
    switch (set) {
    case MIDRO: setOperandTwo_MIDRO(word, value); break;
    case HIVEK: setOperandTwo_HIVEK(word, value); break;
    case TARNA: setOperandTwo_TARNA(word, value); break;
    case ENHAR: setOperandTwo_ENHAR(word, value); break;
    default: KY_ASSERT(0);
    }
}

void setOperandThree(uint16_t *word, uint16_t value, InstSet set)
{
    switch (set) {
    case MIDRO: setOperandThree_MIDRO(word, value); break;
    case HIVEK: setOperandThree_HIVEK(word, value); break;
    case TARNA: setOperandThree_TARNA(word, value); break;
    case ENHAR: setOperandThree_ENHAR(word, value); break;
    default: KY_ASSERT(0);
    }
}

int getOperandOneReloct(InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: return getOperandOneReloct_MIDRO(type);
    case HIVEK: return getOperandOneReloct_HIVEK(type);
    case TARNA: return getOperandOneReloct_TARNA(type);
    case ENHAR: return getOperandOneReloct_ENHAR(type);
    default: KY_ASSERT(0);
    }
    return NOREL;
}

int getOperandTwoReloct(InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: return getOperandTwoReloct_MIDRO(type);
    case HIVEK: return getOperandTwoReloct_HIVEK(type);
    case TARNA: return getOperandTwoReloct_TARNA(type);
    case ENHAR: return getOperandTwoReloct_ENHAR(type);
    default: KY_ASSERT(0);
    }
    return NOREL;
}

int getOperandThreeReloct(InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: return getOperandThreeReloct_MIDRO(type);
    case HIVEK: return getOperandThreeReloct_HIVEK(type);
    case TARNA: return getOperandThreeReloct_TARNA(type);
    case ENHAR: return getOperandThreeReloct_ENHAR(type);
    default: KY_ASSERT(0);
    }
    return NOREL;
}

int getOperandReloct(InstType type, InstSet set, int n)
{
    // The by-number form has always taken the type as a 16-bit value.
    const InstType type16 = type & 0xFFFF;
    // Only the low 16 bits of the type count: 0x10004 is answered as 4, ADDWF, whereas the named
    // forms would stop on it. A type of -1 becomes 0xFFFF, which is past INST_LAST and still stops
    // in operandRow.
    switch (n) {
    case 0: return getOperandOneReloct(type16, set);
    case 1: return getOperandTwoReloct(type16, set);
    case 2: return getOperandThreeReloct(type16, set);
    default: KY_ASSERT(0);
    }
    return NOREL;
}

// NOREL is an ordinary answer for a type of the family without a second word; a type the family
// lacks stops the program.
int getWord2Reloct(InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: return getWord2Reloct_MIDRO(type);
    case HIVEK: return getWord2Reloct_HIVEK(type);
    case TARNA: return getWord2Reloct_TARNA(type);
    case ENHAR: return getWord2Reloct_ENHAR(type);
    default: KY_ASSERT(0);
    }
    return NOREL;
}

// Do not use this to test for a second word: ENHAR RCALL, TRAP and TRET answer 0 without having
// one. hasWord2 gives that answer.
int getWord2Arg(InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: return getWord2Arg_MIDRO(type);
    case HIVEK: return getWord2Arg_HIVEK(type);
    case TARNA: return getWord2Arg_TARNA(type);
    case ENHAR: return getWord2Arg_ENHAR(type);
    default: KY_ASSERT(0);
    }
    return -1;
}
