// The encoders of core types 3 and 4 (16-bit words, high-end).

#include "CodeGen.h"
#include "EncoderKit.h"
#include "Report.h"
#include "ToolBox.h"

#include <cstring>

namespace {

// Encodes CALL and GOTO. The base alone tells them apart, 0xE000 being CALL, and that picks the
// relocation type. An absolute target must share its top three address bits with the current
// program address: from 0x2010, target 0x2345 passes and 0x4345 is an error.
void encodeJump(AsmState &st, uint32_t base, const std::string &operand)
{
    uint16_t type = base == 0xE000 ? kRtCall : kRtGoto;
    std::string text = literalText(operand);
    Operand k = evalOperand(st, text, type);
    if (!k.cRelocatable) {
        // The word holds 13 address bits; the rest must be the current ones.
        if ((k.cValue & 0xE000) != (programAddress(st) & 0xE000))
            reportError(st, kErrArgumentOutOfRange, text);
        // Without this mask the upper address bits would be added into the opcode: 0x2345 becomes
        // 0x0345, so a CALL gives 0xE345.
        k.cValue &= 0x1FFF;
        programCheck(st, k.cValue);
    }
    emitCoded(st, int32_t(base) + k.cValue, k.cRelocatable, type);
}

void encodeLcall(AsmState &st, uint32_t base, const std::string &operand)
{
    // The word carries only the low address byte, so 0x1234 adds 0x34. An absolute address goes to
    // programCheck whole, before the mask drops its high byte.
    Operand k = evalOperand(st, literalText(operand), kRtLow);
    if (!k.cRelocatable)
        programCheck(st, k.cValue);
    emitCoded(st, int32_t(base) + (k.cValue & 0xFF), k.cRelocatable, kRtLow);
}

// MOVLB k and MOVLR k: a bank number of 0..15, MOVLR's shifted by 4.
void encodeBank(AsmState &st, uint32_t base, const std::string &operand, uint16_t type, int32_t shift)
{
    Operand k = evalOperand(st, literalText(operand), type);
    if (!k.cRelocatable)
        checkRangeTruncate(st, k.cValue, 0, 15);
    // The shift is a multiplier, not a bit count: bank 3 adds 0x30 with 16 and 0x03 with 1.
    emitCoded(st, int32_t(base) + k.cValue * shift, k.cRelocatable, type);
}

// MOVFP f,p and MOVPF p,f share one word.
void encodePeripheral(AsmState &st, uint32_t base, const std::string &operand, bool registerFirst)
{
    // The flag changes only the order in which the operands are read. The register always ends up
    // in the low byte and the peripheral number from bit 8 up, so f = 0x12 and p = 3 add 0x312.
    std::string rest = operand;
    std::string first;
    nextOperand(rest, first);
    Operand f;
    Operand p;
    // Shared by both operand orders. Only an absolute number can be held to 0..31 here; a
    // relocatable one has no final value yet.
    auto peripheral = [&](const std::string &text) {
        p = evalOperand(st, text, kRtP);
        if (!p.cRelocatable)
            checkBankRange(st, p.cValue, 0, 31);
    };
    if (registerFirst) {
        f = registerOperand(st, first);
        if (rest.empty())
            reportError(st, kErrMissingArguments);
        else
            peripheral(rest);
    } else {
        peripheral(first);
        if (rest.empty())
            reportError(st, kErrMissingArguments);
        else
            f = registerOperand(st, rest);
    }
    // Either operand may be relocatable, or both, but the word is emitted with one type. The last
    // choice, kRtP, also covers the case of no relocation, where the flag passed beside it is
    // false.
    uint16_t listed = f.cRelocatable && p.cRelocatable ? kRtGoto : f.cRelocatable ? kRtF : kRtP;
    emitCoded(st, int32_t(base) + p.cValue * 256 + (f.cValue & 0xFF), f.cRelocatable || p.cRelocatable, listed);
}

// TABLRD t,i,f and TABLWT t,i,f; TLRD t,f and TLWT t,f. A missing operand
// is reported once.
void encodeTable(AsmState &st, uint32_t base, const std::string &operand, bool withIncrement)
{
    std::string rest = operand;
    std::string tText;
    nextOperand(rest, tText);
    // Only the value of t is kept, and likewise of i below, so neither can mark the word as
    // relocatable; f alone does that.
    int32_t t = evalOperand(st, tText, kRtNone).cValue;
    checkRangeTruncate(st, t, 0, 1);
    int32_t i = 0;
    Operand f;
    // Tested once after t and again after i, so TABLRD with only t skips the reading of i and
    // still gets a single error.
    bool missing = rest.empty();
    if (withIncrement && !missing) {
        std::string iText;
        nextOperand(rest, iText);
        i = evalOperand(st, iText, kRtNone).cValue;
        checkRangeTruncate(st, i, 0, 1);
        missing = rest.empty();
    }
    if (missing)
        reportError(st, kErrMissingArguments);
    else
        f = evalOperand(st, rest, kRtF);
    // t sits at bit 9 and i at bit 8: 1,1,0x20 adds 512 + 256 + 32 = 0x320. The forms without an
    // increment operand leave i at 0 and share the formula.
    emitCoded(st, int32_t(base) + t * 512 + i * 256 + (f.cValue & 0xFF), f.cRelocatable, kRtF);
}

} // namespace

void encodeHighEnd(AsmState &st, const OpcodeRow &row, const std::string &operand)
{
    switch (row.cForm) {
    case OpForm::None:
        emitCoded(st, int32_t(row.cBase));
        break;
    case OpForm::K:
        // Form K covers operands of different widths, so the mnemonic decides. A name not listed
        // here is encoded as a byte literal; a new K instruction with another kind of operand
        // needs its own branch.
        if (std::strcmp(row.cName, "CALL") == 0 || std::strcmp(row.cName, "GOTO") == 0)
            encodeJump(st, row.cBase, operand);
        else if (std::strcmp(row.cName, "LCALL") == 0)
            encodeLcall(st, row.cBase, operand);
        else if (std::strcmp(row.cName, "MOVLB") == 0)
            encodeBank(st, row.cBase, operand, kRtMovlb, 1);
        else
            encodeByteLiteral(st, row.cBase, operand);
        break;
    case OpForm::KBank:
        encodeBank(st, row.cBase, operand, kRtMovlr, 16);
        break;
    case OpForm::F:
        encodeRegister(st, row.cBase, operand);
        break;
    case OpForm::FD:
        // The 256 is the weight of the destination field, which puts it at bit 8, just above the
        // register byte. The bit number below uses the same weight.
        encodeRegisterDestination(st, row.cBase, operand, 256);
        break;
    case OpForm::FB:
        encodeRegisterBit(st, row.cBase, operand, 256);
        break;
    case OpForm::FP:
        encodePeripheral(st, row.cBase, operand, true);
        break;
    case OpForm::PF:
        encodePeripheral(st, row.cBase, operand, false);
        break;
    case OpForm::TIF:
        encodeTable(st, row.cBase, operand, true);
        break;
    case OpForm::TF:
        encodeTable(st, row.cBase, operand, false);
        break;
    // A form without a case above emits no word.
    default:
        break;
    }
}
