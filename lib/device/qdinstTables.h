#ifndef KY_QDINSTTABLES_H
#define KY_QDINSTTABLES_H

// Inside the instruction codec only.
//
// Instruction codec: one opcode-pattern table and one operand-field table per
// family; every public operation dispatches on the family code to a worker of
// that family, and the workers read the tables.
//
// The sources split by phase:
//   qdinstTables.cpp   the tables of every family and their compile-time checks
//   qdinst.cpp         type names and mnemonics
//   qdinstDecode.cpp   decoding, validity, encoding
//   qdinstOperand.cpp  operand fields, second word, relocation answers
//   qdinstText.cpp     instruction text
// Each phase holds its public operations and the family workers behind them;
// this header declares only what more than one phase reads.

#include "qdinst.h"

#include <array>
#include <cstdint>
#include <span>

namespace qdinstImpl {

// ===== Type names ============================================================
// The mnemonic of every type, indexed by type; entry 0 is no type.

extern const char *const kInstNames[INST_LAST + 1];

// ===== Opcode patterns =======================================================
// A word is of a pattern's type when (word & mask) == value. Where two
// patterns of a family overlap, the one with more fixed bits wins; the tables
// are kept in the order of their values.

struct Pattern {
    uint16_t mask;
    uint16_t value;
    InstType type;
    bool extended = false; // ENHAR extended instruction set
};

// ===== Operand fields ========================================================
// Each row gives a type's three operand fields (in the order assembler text
// writes them), whether it takes a second program word, how its text is
// formed, and the relocation answers of its fields.

enum class Place : uint8_t {
    None,  // the type has no such operand
    Word1, // a bit field of the instruction word
    Word2, // carried by the second program word only
};

struct Field {
    Place place;
    uint8_t shift;
    uint16_t mask;
};

// How the instruction text prints the operands.
enum class Text : uint8_t {
    Operands,       // every operand in order, as raw numbers
    FileDestAccess, // ENHAR register, destination or bit, access bit (indexed form possible)
    FileAccess,     // ENHAR register, access bit (indexed form possible)
    Branch,         // ENHAR relative branch, printed as its target
    Call,           // ENHAR CALL with its second word
    Goto,           // ENHAR GOTO with its second word
    Lfsr,           // ENHAR LFSR with its second word
    Movff,          // ENHAR MOVFF with its second word
    Movsf,          // ENHAR MOVSF with its second word
    Movss,          // ENHAR MOVSS with its second word
};

struct Layout {
    Field op[3];
    bool word2 = false;
    Text text = Text::Operands;
};

constexpr int NOREL = -1;

struct OperandRow {
    InstType type;
    Layout layout;
    int8_t reloc[3] = {NOREL, NOREL, NOREL};
    int8_t word2Reloc = NOREL;
    int8_t word2Arg = -1;
};

// ===== Families ==============================================================

using TypeIndex = std::array<int8_t, INST_LAST + 1>;

struct Family {
    InstSet code;
    uint16_t instBits; // the bits that belong to an instruction of the family
    std::span<const Pattern> patterns;
    std::span<const OperandRow> rows;
    TypeIndex patternIndex;
    TypeIndex rowIndex;
};

extern const Family kTarna;
extern const Family kMidro;
extern const Family kHivek;
extern const Family kEnhar;

// The pattern and the operand row of a type; a type the family does not have
// stops the program.
const Pattern &patternOf(const Family &family, InstType type);
const OperandRow &operandRow(const Family &family, InstType type);

// ===== Operand workers the instruction text calls ============================
// The text of a family reads the operands through its own family's workers
// (qdinstOperand.cpp), not through the dispatchers.

uint16_t getOperandOne_MIDRO(uint16_t word);
uint16_t getOperandOne_HIVEK(uint16_t word);
uint16_t getOperandOne_TARNA(uint16_t word);
uint16_t getOperandOne_ENHAR(uint16_t word);
uint16_t getOperandTwo_MIDRO(uint16_t word);
uint16_t getOperandTwo_HIVEK(uint16_t word);
uint16_t getOperandTwo_TARNA(uint16_t word);
uint16_t getOperandTwo_ENHAR(uint16_t word);
uint16_t getOperandThree_MIDRO(uint16_t word);
uint16_t getOperandThree_HIVEK(uint16_t word);
uint16_t getOperandThree_TARNA(uint16_t word);
uint16_t getOperandThree_ENHAR(uint16_t word);

int hasOperandOne_MIDRO(InstType type);
int hasOperandOne_HIVEK(InstType type);
int hasOperandOne_TARNA(InstType type);
int hasOperandOne_ENHAR(InstType type);
int hasOperandTwo_MIDRO(InstType type);
int hasOperandTwo_HIVEK(InstType type);
int hasOperandTwo_TARNA(InstType type);
int hasOperandTwo_ENHAR(InstType type);
int hasOperandThree_MIDRO(InstType type);
int hasOperandThree_HIVEK(InstType type);
int hasOperandThree_TARNA(InstType type);
int hasOperandThree_ENHAR(InstType type);

} // namespace qdinstImpl

#endif
