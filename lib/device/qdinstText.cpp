// Instruction codec, instruction text: one line of assembler text per
// instruction, in a static buffer of each family. The tables and the other
// phases of the codec are listed in qdinstTables.h.

#include "qdinst.h"

#include "UtAssert.h"
#include "qdinstTables.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace qdinstImpl {

namespace {

// ===== Instruction text ======================================================

constexpr std::size_t kTextSize = 80;

// Begins a new line at the start of buf, so it must run before the append helpers, which need a
// terminated string to extend. The mnemonic is left-aligned and padded to ten columns so operands
// line up; a name of ten or more characters would leave no space before its first operand. The
// type indexes kInstNames directly and must lie within 0 to INST_LAST.
void startText(char *buf, InstType type)
{
    std::snprintf(buf, kTextSize, "%-10s", kInstNames[type]);
}

// Finds the end of the text with strlen on each call, so no position is carried between calls.
// Text that does not fit is cut, with the terminator kept inside kTextSize.
void appendText(char *buf, const char *text)
{
    const std::size_t used = std::strlen(buf);
    std::snprintf(buf + used, kTextSize - used, "%s", text);
}

// Formats into tmp first and then appends, so tmp and buf must be different buffers. The format
// must take exactly one unsigned long, which is why the value is cast: uint32_t may have another
// width.
void appendNumber(char *buf, char *tmp, const char *format, uint32_t value)
{
    std::snprintf(tmp, kTextSize, format, static_cast<unsigned long>(value));
    appendText(buf, tmp);
}

// The operand workers of one family, for the text routines.
struct OperandWorkers {
    // The same index in both arrays means the same operand: slot 0 is operand one, slot 2 operand
    // three.
    int (*has[3])(InstType);
    uint16_t (*get[3])(uint16_t);
};

constexpr OperandWorkers kMidroWorkers{{hasOperandOne_MIDRO, hasOperandTwo_MIDRO, hasOperandThree_MIDRO},
                                       {getOperandOne_MIDRO, getOperandTwo_MIDRO, getOperandThree_MIDRO}};
constexpr OperandWorkers kHivekWorkers{{hasOperandOne_HIVEK, hasOperandTwo_HIVEK, hasOperandThree_HIVEK},
                                       {getOperandOne_HIVEK, getOperandTwo_HIVEK, getOperandThree_HIVEK}};
constexpr OperandWorkers kTarnaWorkers{{hasOperandOne_TARNA, hasOperandTwo_TARNA, hasOperandThree_TARNA},
                                       {getOperandOne_TARNA, getOperandTwo_TARNA, getOperandThree_TARNA}};
constexpr OperandWorkers kEnharWorkers{{hasOperandOne_ENHAR, hasOperandTwo_ENHAR, hasOperandThree_ENHAR},
                                       {getOperandOne_ENHAR, getOperandTwo_ENHAR, getOperandThree_ENHAR}};

// Every operand the type has, in order, as raw numbers.
void appendOperands(char *buf, char *tmp, const OperandWorkers &workers, uint16_t word, InstType type)
{
    bool first = true;
    for (int k = 0; k < 3; ++k) {
        if (!workers.has[k](type))
            continue;
        // The comma depends on what has already been printed, not on k, so a type that lacks
        // operand one still starts its list without a comma.
        appendNumber(buf, tmp, first ? "0x%lx" : ",0x%lx", workers.get[k](word));
        first = false;
    }
}

// Shared by the families whose instructions are shown as one word each: the count is 1 whatever
// follows in memory.
const char *disasmPlain(char *buf, char *tmp, const OperandWorkers &workers, InstSet set, uint16_t word,
                        uint8_t *wordCount)
{
    const InstType type = getInstType(word, set);
    startText(buf, type);
    *wordCount = 1;
    appendOperands(buf, tmp, workers, word, type);
    return buf;
}

const char *disasm_MIDRO(uint32_t, uint16_t word, uint16_t, uint8_t *wordCount)
{
    // The returned pointer refers to this buffer, so the next call for the same family overwrites
    // the text; a caller that keeps it must copy it.
    static char buf[kTextSize];
    static char tmp[kTextSize];
    return disasmPlain(buf, tmp, kMidroWorkers, MIDRO, word, wordCount);
}

const char *disasm_HIVEK(uint32_t, uint16_t word, uint16_t, uint8_t *wordCount)
{
    static char buf[kTextSize];
    static char tmp[kTextSize];
    return disasmPlain(buf, tmp, kHivekWorkers, HIVEK, word, wordCount);
}

const char *disasm_TARNA(uint32_t, uint16_t word, uint16_t, uint8_t *wordCount)
{
    static char buf[kTextSize];
    static char tmp[kTextSize];
    return disasmPlain(buf, tmp, kTarnaWorkers, TARNA, word, wordCount);
}

// Target of a relative branch: the offset field is signed, counts words and
// is taken from the address of the next instruction; wraps modulo 2^32.
uint32_t branchTarget(uint32_t address, uint16_t offsetField, uint16_t fieldMask)
{
    // The mask must be a run of ones from bit 0, so that mask + 1 is the field's range. With mask
    // 0xFF the sign bit is 0x80, and an offset field of 0xFE becomes 0xFE - 0x100, or -2; from
    // address 0x100 the target is 0x100 + 2 - 4 = 0xFE.
    const uint32_t signBit = (static_cast<uint32_t>(fieldMask) + 1) >> 1;
    uint32_t offset = offsetField;
    if (offset & signBit)
        offset -= static_cast<uint32_t>(fieldMask) + 1;
    return address + 2u + 2u * offset;
}

const char *disasm_ENHAR(uint32_t address, uint16_t word, uint16_t word2, uint8_t *wordCount, int extendedMode)
{
    static char buf[kTextSize];
    static char tmp[kTextSize];

    const InstType type = getInstType(word, ENHAR);
    startText(buf, type);
    *wordCount = 1;

    const Layout &layout = operandRow(kEnhar, type).layout;
    // All three fields are extracted whether or not the type has them; the layout's text form
    // decides below which ones carry meaning.
    const uint16_t one = getOperandOne_ENHAR(word);
    const uint16_t two = getOperandTwo_ENHAR(word);
    const uint16_t three = getOperandThree_ENHAR(word);

    // A two-word instruction reads its second word only when that word is
    // a valid second word; otherwise the caller decodes it on its own.
    const bool haveWord2 = layout.word2 && isOpcodeValid(word2, ENHAR, extendedMode) &&
                           getInstType(word2, ENHAR) == INST_WORD2;
    const uint16_t word2Field = haveWord2 ? getOperandOne_ENHAR(word2) : 0;
    if (haveWord2)
        *wordCount = 2;

    // Registers 0x00-0x5F of the access bank address the stack frame in
    // extended mode.
    const bool indexedMode = extendedMode != 0 && one <= 0x5F;

    switch (layout.text) {
    case Text::Operands:
        appendOperands(buf, tmp, kEnharWorkers, word, type);
        break;
    case Text::FileDestAccess:
        // Operand three is the access bit here. In the indexed form it is left out, since the
        // brackets already imply 0: register 0x10 with destination 1 prints [0x10],0x1 in extended
        // mode and 0x10,0x1,0x0 otherwise. Register 0x60 keeps the plain form in both modes.
        if (indexedMode && three == 0) {
            appendNumber(buf, tmp, "[0x%lx]", one);
            appendNumber(buf, tmp, ",0x%lx", two);
        } else {
            appendNumber(buf, tmp, "0x%lx", one);
            appendNumber(buf, tmp, ",0x%lx", two);
            appendNumber(buf, tmp, ",0x%lx", three);
        }
        break;
    case Text::FileAccess:
        // This layout has no destination, so the access bit is operand two.
        if (indexedMode && two == 0) {
            appendNumber(buf, tmp, "[0x%lx]", one);
        } else {
            appendNumber(buf, tmp, "0x%lx", one);
            appendNumber(buf, tmp, ",0x%lx", two);
        }
        break;
    case Text::Branch:
        // Passing the field's own mask lets branches with offsets of different widths share one
        // calculation.
        appendNumber(buf, tmp, "0x%lx", branchTarget(address, one, layout.op[0].mask));
        break;
    case Text::Call:
    case Text::Goto:
        // The second word holds the upper part of a word address and operand one its low eight
        // bits; doubling gives the byte address. Fields 0x12 and 0x34 make 0x1234, printed as
        // 0x2468.
        if (haveWord2)
            appendNumber(buf, tmp, "0x%lx", (static_cast<uint32_t>(word2Field) * 256u + one) * 2u);
        else
            appendText(buf, "???");
        // Operand two comes from the first word, so it is printed even when the target is unknown.
        if (layout.text == Text::Call)
            appendNumber(buf, tmp, ",0x%lx", two);
        break;
    case Text::Lfsr:
        appendNumber(buf, tmp, "0x%lx", one);
        // Operand two supplies the bits above the low byte, which is taken from the raw second
        // word: 0x1 and 0x23 print as 0x123.
        if (haveWord2)
            appendNumber(buf, tmp, ",0x%lx", static_cast<uint32_t>(two) * 256u + (word2 & 0xFFu));
        else
            appendText(buf, ",???");
        break;
    case Text::Movff:
        appendNumber(buf, tmp, "0x%lx", one);
        if (haveWord2)
            appendNumber(buf, tmp, ",0x%lx", word2Field);
        else
            appendText(buf, ",???");
        break;
    case Text::Movsf:
        // The brackets belong to this instruction's syntax and do not depend on extendedMode.
        appendNumber(buf, tmp, "[0x%lx]", one);
        if (haveWord2)
            appendNumber(buf, tmp, ",0x%lx", word2Field);
        else
            appendText(buf, ",???");
        break;
    case Text::Movss:
        appendNumber(buf, tmp, "[0x%lx]", one);
        // Only the low seven bits of the second word's field form the offset, so a field of 0x185
        // prints as [0x5].
        if (haveWord2)
            appendNumber(buf, tmp, ",[0x%lx]", word2Field & 0x7Fu);
        else
            appendText(buf, ",???");
        break;
    default:
        KY_ASSERT(0);
    }
    return buf;
}

} // namespace

} // namespace qdinstImpl

using namespace qdinstImpl;

// ===== Public operations =====================================================
// Each dispatches on the family code; any other code is a caller's error.

const char *disasm(uint32_t address, unsigned int word, unsigned int word2, uint8_t *wordCount, InstSet set,
                   int extendedMode)
{
    // Only the low 16 bits of each argument count; anything above them is dropped before decoding.
    const uint16_t first = static_cast<uint16_t>(word);
    const uint16_t second = static_cast<uint16_t>(word2);
    switch (set) {
    case MIDRO: return disasm_MIDRO(address, first, second, wordCount);
    case HIVEK: return disasm_HIVEK(address, first, second, wordCount);
    case TARNA: return disasm_TARNA(address, first, second, wordCount);
    case ENHAR: return disasm_ENHAR(address, first, second, wordCount, extendedMode);
    default: KY_ASSERT(0);
    }
    return nullptr;
}
