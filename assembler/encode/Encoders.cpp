/*
 * Turns a table row number and an operand text into encoded words, and holds the operand and
 * register steps the core families share. A handler looks the row up in the current core's table
 * and passes it to that family's encoder. An encoder cuts its operand text, evaluates each piece
 * under a relocation type, checks the constants and sends the word out through emitCoded. The
 * relocation type and the relocatable flag live in the shared state, so each Operand takes its own
 * copy of the flag before the next evaluation can change it.
 */
#include "Encoders.h"

#include "CodeGen.h"
#include "EncoderKit.h"
#include "Mapper.h"
#include "Parse.h"
#include "Report.h"
#include "ToolBox.h"

namespace {

// The row of the current core's table that a line names, or null; with no
// processor selected yet, null after the report that says so.
template <typename Row>
const Row *coreTableRow(AsmState &st, const Row *(*table)(uint8_t, int32_t &), int32_t row)
{
    int32_t count = 0;
    const Row *rows = table(st.proc.cCoreType, count);
    if (st.proc.cCoreType == 0) {
        reportError(st, kErrProcessorUndefined);
        return nullptr;
    }
    // Rows count from 1, so row 1 is rows[0] and row == count is the last valid one; 0 or a larger
    // number gives null, on which the handlers emit nothing.
    if (!rows || row < 1 || row > count)
        return nullptr;
    return &rows[row - 1];
}

} // namespace

void runInstructionHandler(AsmState &st, int32_t row, const std::string &operand)
{
    const OpcodeRow *entry = coreTableRow(st, instructionTable, row);
    if (!entry)
        return;
    // Core type 0 cannot arrive here, since coreTableRow has already returned null for it.
    switch (st.proc.cCoreType) {
    case 1:
    case 2:
        encodeSmallCore(st, *entry, operand);
        break;
    case 3:
    case 4:
        encodeHighEnd(st, *entry, operand);
        break;
    default:
        encodeEnhanced(st, *entry, operand);
        break;
    }
}

void runPseudoOpHandler(AsmState &st, int32_t row, const std::string &operand)
{
    if (const PseudoOpRow *entry = coreTableRow(st, pseudoOpTable, row))
        encodeSmallPseudo(st, *entry, operand);
}

namespace {

// An operand's value with relocType in force while it is evaluated.
template <typename Evaluate> Operand operandWith(AsmState &st, uint16_t relocType, Evaluate evaluateText)
{
    Operand result;
    uint16_t saved = st.obj.cRelocType;
    st.obj.cRelocType = relocType;
    result.cValue = evaluateText(relocType != kRtNone);
    // Read right after the evaluation, while the shared flag still belongs to this operand. With
    // kRtNone the result is never relocatable, whatever the flag says.
    result.cRelocatable = relocType != kRtNone && st.sym.cRelocatable;
    st.obj.cRelocType = saved;
    return result;
}

} // namespace

Operand evalOperand(AsmState &st, const std::string &text, uint16_t relocType)
{
    return operandWith(st, relocType, [&](bool relocation) { return evaluate(st, text, relocation); });
}

Operand evalOperand(AsmState &st, std::string_view text, uint16_t relocType)
{
    return operandWith(st, relocType, [&](bool relocation) { return evaluateView(st, text, relocation); });
}

Operand codeOperand(AsmState &st, std::string_view text, uint16_t relocType)
{
    // Only pass 1 may pass an operand over; pass 2 evaluates it straight.
    if (!st.cPass1)
        return operandWith(st, relocType, [&](bool relocation) { return evaluate(st, text, relocation); });
    return operandWith(st, relocType, [&](bool relocation) { return evaluateCodeOperand(st, text, relocation); });
}

// For "5, 1,0" it returns "5" and leaves "1,0" in text. Without a comma the whole text is the
// operand and text becomes empty, which is how callers notice a missing operand. Both views point
// into the caller's text, which must outlive them.
std::string_view nextOperandView(std::string_view &text)
{
    // As splitFirstOperand: blanks (not tabs) skipped before the field and
    // after its comma, the field trimmed, both parts cut to kMaxField.
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    size_t end = text.find(',', pos);
    if (end == std::string_view::npos)
        end = text.size();
    std::string_view first = trimView(text.substr(pos, end - pos)).substr(0, kMaxField);
    pos = end < text.size() ? end + 1 : text.size();
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    text = text.substr(pos).substr(0, kMaxField);
    return first;
}

std::string literalText(const std::string &text)
{
    std::string trimmed = trimBlanks(text);
    return !trimmed.empty() && trimmed[0] == '#' ? trimBlanks(trimmed.substr(1)) : trimmed;
}

void nextOperand(std::string &text, std::string &first)
{
    std::string rest;
    splitFirstOperand(text, first, rest, kMaxField);
    text = rest;
}

// The flag and type are set before emitWord because the list column reads them to choose the
// digits shown as "?". The flag is cleared afterwards so that the next word is not marked by
// mistake.
void emitCoded(AsmState &st, int32_t word, bool relocatable, uint16_t relocType)
{
    st.sym.cRelocatable = relocatable;
    st.obj.cWordRelocType = relocType;
    emitWord(st, word);
    st.sym.cRelocatable = false;
}

int32_t programAddress(const AsmState &st)
{
    // The location counter runs in bytes, while core types 1 to 4 address whole words: location
    // 0x20 is program address 0x10 there and stays 0x20 on the others.
    bool words = st.proc.cCoreType >= 1 && st.proc.cCoreType <= 4;
    return static_cast<int32_t>(words ? st.image.cLocation / 2 : st.image.cLocation);
}

void registerCheck(AsmState &st, int32_t &reg, int32_t mask)
{
    checkRamAddress(st, reg);
    checkBankRange(st, reg, 0, mask);
}

void programCheck(AsmState &st, int32_t &address)
{
    checkRomAddress(st, address);
    checkRange(st, address, 0, st.proc.cLastProgramAddress);
}

int32_t smallCorePages(const AsmState &st)
{
    // Widened before the 1 is added, so the largest last address cannot overflow. A last address
    // of 0x7FF on core type 1 gives 2048 / 512 = 4 pages.
    int64_t words = int64_t(st.proc.cLastProgramAddress) + 1;
    return static_cast<int32_t>(words / (st.proc.cCoreType == 1 ? 512 : 2048));
}

Operand registerOperand(AsmState &st, const std::string &text)
{
    Operand f = evalOperand(st, text, kRtF);
    // A relocatable register has no final address until linking, so only a constant one can be
    // checked.
    if (!f.cRelocatable)
        registerCheck(st, f.cValue, static_cast<int32_t>(st.proc.cBankMask));
    return f;
}

void encodeByteLiteral(AsmState &st, uint32_t base, const std::string &operand)
{
    Operand k = evalOperand(st, literalText(operand), kRtLow);
    // Negative bytes are allowed and stored in two's complement: -1 & 0xFF is 0xFF.
    if (!k.cRelocatable)
        checkRangeTruncate(st, k.cValue, -255, 255);
    emitCoded(st, int32_t(base) + (k.cValue & 0xFF), k.cRelocatable, kRtLow);
}

void encodeRegister(AsmState &st, uint32_t base, const std::string &operand)
{
    Operand f = registerOperand(st, operand);
    emitCoded(st, int32_t(base) + (f.cValue & 0xFF), f.cRelocatable, kRtF);
}

void encodeRegisterDestination(AsmState &st, uint32_t base, const std::string &operand, int32_t shift, int32_t fixed)
{
    std::string rest = operand;
    std::string fText;
    nextOperand(rest, fText);
    Operand f = registerOperand(st, fText);
    // With a fixed destination the rest of the operand is not looked at. With shift 128, d = 1 and
    // f = 0x20 the word is base + 0xA0.
    int32_t d = fixed >= 0 ? fixed : destinationOperand(st, rest);
    emitCoded(st, int32_t(base) + d * shift + (f.cValue & 0xFF), f.cRelocatable, kRtF);
}

void encodeRegisterBit(AsmState &st, uint32_t base, const std::string &operand, int32_t shift)
{
    std::string rest = operand;
    std::string fText;
    nextOperand(rest, fText);
    Operand f = registerOperand(st, fText);
    int32_t b = 0;
    if (rest.empty()) {
        // The report does not end the encoding: b stays 0 and the word still goes out, which keeps
        // later addresses the same.
        reportError(st, kErrMissingArguments);
    } else {
        b = evalOperand(st, rest, kRtNone).cValue;
        checkRangeTruncate(st, b, 0, 7);
    }
    emitCoded(st, int32_t(base) + b * shift + (f.cValue & 0xFF), f.cRelocatable, kRtF);
}
