// The encoders of core types 1 (12-bit words) and 2 (14-bit words) and
// their special mnemonics.

#include "CodeGen.h"
#include "EncoderKit.h"
#include "Report.h"
#include "ToolBox.h"

#include <cstring>

namespace {

// Core type 1 places the destination and bit fields at bit 5, core type 2
// at bit 7.
int32_t fieldShift(const AsmState &st)
{
    // The result is a factor to multiply a field by, not a count of bits: bit number 3 becomes
    // 0x60 with 32 and 0x180 with 128.
    return st.proc.cCoreType == 1 ? 32 : 128;
}

void encodeTris(AsmState &st, uint32_t base, const std::string &operand)
{
    Operand f;
    if (st.proc.cCoreType == 1) {
        // The 12-bit core allows ports 5 to 9 and may leave the port to the linker, in which case
        // the range can't be tested here.
        f = evalOperand(st, operand, kRtTris4Bit);
        if (!f.cRelocatable)
            checkRange(st, f.cValue, 5, 9);
        emitCoded(st, int32_t(base) + f.cValue, f.cRelocatable, kRtTris4Bit);
        return;
    }
    reportWarning(st, kWarnInstructionNotRecommended);
    // The 14-bit linker has no TRIS relocation: the port must be known here.
    f = evalOperand(st, operand, kRtNone);
    checkRange(st, f.cValue, 5, 7);
    emitCoded(st, int32_t(base) + f.cValue);
}

void encodeJump(AsmState &st, uint32_t base, const std::string &operand)
{
    // The base is the only sign of a CALL, so each core's CALL base has to match the value here.
    // Any other base is encoded as a GOTO, with its relocation type and field width.
    bool call = st.proc.cCoreType == 1 ? base == 0x0900 : base == 0x2000;
    uint16_t type = call ? kRtCall : kRtGoto;
    Operand k = evalOperand(st, literalText(operand), type);
    int32_t pageBits = st.proc.cCoreType == 1 ? 0x600 : 0x1800;
    if (!k.cRelocatable) {
        programCheck(st, k.cValue);
        // A target on another page is only a message, because the word can't hold the page bits
        // and they must be set separately. On the 14-bit core, 0x0A34 called from 0x0010 differs
        // in bit 11 and is reported.
        if ((k.cValue & pageBits) != (programAddress(st) & pageBits))
            reportMessage(st, kMsgCrossingPage);
        // A 12-bit CALL has eight address bits, so bit 8 of the target can't be expressed: 0x134
        // is an error for CALL, while GOTO has nine bits and takes it.
        if (st.proc.cCoreType == 1 && call && (k.cValue & 0x100))
            reportError(st, kErrCallNotAllowedHere);
    }
    // Keeps the part of the address that fits the word: 11 bits on the 14-bit core, 8 or 9 on the
    // 12-bit one. Target 0x0A34 leaves 0x234, so a CALL with base 0x2000 gives 0x2234.
    int32_t field = st.proc.cCoreType == 2 ? 0x7FF : call ? 0xFF : 0x1FF;
    emitCoded(st, int32_t(base) + (k.cValue & field), k.cRelocatable, type);
}

// LCALL and LGOTO: the page bits, then the CALL or GOTO.
void encodeLongJump(AsmState &st, uint32_t base, const std::string &operand, bool call)
{
    std::string text = literalText(operand);
    // Without object mode the sequence is three words whatever the target, so its length does not
    // depend on the page the target lies on.
    if (!st.opt.cObjectSwitch) {
        Operand k = evalOperand(st, text, kRtNone);
        programCheck(st, k.cValue);
        reportMessage(st, kMsgSettingPageBits);
        if (st.proc.cCoreType == 1) {
            emitCoded(st, k.cValue & 0x200 ? 0x5A3 : 0x4A3);
            emitCoded(st, k.cValue & 0x400 ? 0x5C3 : 0x4C3);
            if (call && (k.cValue & 0x100))
                reportError(st, kErrCallNotAllowedHere);
            emitCoded(st, int32_t(base) + (k.cValue & (call ? 0xFF : 0x1FF)));
        } else {
            // Each of the two words settles one page bit, set or cleared. For 0x0A34 bit 11 is set
            // and bit 12 clear, giving 0x158A, 0x120A and then the base plus 0x234.
            emitCoded(st, k.cValue & 0x800 ? 0x158A : 0x118A);
            emitCoded(st, k.cValue & 0x1000 ? 0x160A : 0x120A);
            emitCoded(st, int32_t(base) + (k.cValue & 0x7FF));
        }
        return;
    }
    // In object mode the length follows the page count of the processor: no page word for one
    // page, one for two, and two for more.
    int32_t pages = smallCorePages(st);
    if (pages > 1) {
        Operand k = evalOperand(st, text, kRtPageselBits);
        if (k.cRelocatable) {
            // The linker writes the page bits over these words.
            emitCoded(st, 0, true, kRtPageselBits);
            if (pages > 2)
                emitCoded(st, 0, true, kRtPageselBits);
        } else {
            emitPageSelect(st, k.cValue, pages, false);
        }
    } else {
        reportMessage(st, kMsgSelectionNotNeeded);
    }
    // Takes the untouched operand and evaluates it again after the page words are out, so the jump
    // gets a relocation of its own.
    encodeJump(st, base, operand);
}

// NEGF f,d: COMF f,1 then INCF f,d.
void encodeNegf(AsmState &st, uint32_t base, const std::string &operand)
{
    std::string rest = operand;
    std::string fText;
    nextOperand(rest, fText);
    Operand f = registerOperand(st, fText);
    // Read before anything is emitted, though only the second word uses it. The first must write
    // back to the register, as INCF takes its input from there: 5 becomes 0xFA, then 0xFB, which
    // is -5 in a byte.
    int32_t d = destinationOperand(st, rest);
    int32_t shift = fieldShift(st);
    int32_t comf = st.proc.cCoreType == 1 ? 0x0240 : 0x0900;
    emitCoded(st, comf + shift + (f.cValue & 0xFF), f.cRelocatable, kRtF);
    // The second word needs its own relocation at its own address.
    if (f.cRelocatable)
        f = evalOperand(st, fText, kRtF);
    emitCoded(st, int32_t(base) + d * shift + (f.cValue & 0xFF), f.cRelocatable, kRtF);
}

} // namespace

void encodeSmallCore(AsmState &st, const OpcodeRow &row, const std::string &operand)
{
    switch (row.cForm) {
    case OpForm::None:
        if (st.proc.cCoreType == 2 && row.cBase == 0x0062)
            reportWarning(st, kWarnInstructionNotRecommended);
        emitCoded(st, int32_t(row.cBase));
        break;
    case OpForm::K:
        if (std::strcmp(row.cName, "CALL") == 0 || std::strcmp(row.cName, "GOTO") == 0)
            encodeJump(st, row.cBase, operand);
        else
            encodeByteLiteral(st, row.cBase, operand);
        break;
    case OpForm::F:
        // TRIS shares the form of the plain register instructions but takes a port number with its
        // own range and relocation rules, so it is singled out by name.
        if (std::strcmp(row.cName, "TRIS") == 0)
            encodeTris(st, row.cBase, operand);
        else
            encodeRegister(st, row.cBase, operand);
        break;
    case OpForm::FD:
        encodeRegisterDestination(st, row.cBase, operand, fieldShift(st));
        break;
    case OpForm::FB:
        encodeRegisterBit(st, row.cBase, operand, fieldShift(st));
        break;
    default:
        break;
    }
}

void encodeSmallPseudo(AsmState &st, const PseudoOpRow &row, const std::string &operand)
{
    switch (row.cForm) {
    case PseudoForm::SkipFD:
        encodeRegisterDestination(st, row.cBase, operand, fieldShift(st));
        break;
    case PseudoForm::Goto:
    // Both forms get the same jump word, with the page checks of encodeJump.
    case PseudoForm::SkipGoto:
        encodeJump(st, row.cBase, operand);
        break;
    case PseudoForm::Word:
        emitCoded(st, row.cBase);
        break;
    case PseudoForm::Lcall:
        encodeLongJump(st, row.cBase, operand, true);
        break;
    case PseudoForm::Lgoto:
        encodeLongJump(st, row.cBase, operand, false);
        break;
    case PseudoForm::MovfW:
        // MOVFW and TSTF differ only in the last argument, the destination, which is fixed here
        // instead of being read from the operand: 0 for the first, 1 for the second.
        encodeRegisterDestination(st, row.cBase, operand, fieldShift(st), 0);
        break;
    case PseudoForm::Tstf:
        encodeRegisterDestination(st, row.cBase, operand, fieldShift(st), 1);
        break;
    case PseudoForm::Negf:
        encodeNegf(st, row.cBase, operand);
        break;
    case PseudoForm::Return:
        reportWarning(st, kWarnRetlwForReturn);
        emitCoded(st, row.cBase);
        break;
    case PseudoForm::Setlat: {
        // Only the value is used and the word is emitted as absolute, so k must be known at
        // assembly; its range is 0 to 3.
        int32_t k = evalOperand(st, literalText(operand), kRtNone).cValue;
        checkRangeTruncate(st, k, 0, 3);
        emitCoded(st, int32_t(row.cBase) + k);
        break;
    }
    }
}
