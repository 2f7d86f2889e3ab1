// FILL, RES and ORG: runs of words, reserved space and the location
// counter.

#include "DirectivData.h"

#include "AsmInit.h"
#include "CodeGen.h"
#include "CodFile.h"
#include "Directiv.h"
#include "EncoderKit.h"
#include "Encoders.h"
#include "Lister.h"
#include "ObjFile.h"
#include "Parse.h"
#include "Report.h"
#include "SymTab.h"
#include "ToolBox.h"

namespace {

// A run longer than this many bytes is refused: no device has more program
// memory, and a mistyped count must not make the assembler write for hours.
const int64_t kMaxRunBytes = 0x200000;

// Bytes of the location counter per unit of a RES count or FILL word.
uint32_t unitBytes(const AsmState &st)
{
    return st.proc.cCoreType == 7 || st.proc.cCoreType == 5 ? 1 : 2;
}

bool runTooLong(AsmState &st, int32_t count, int64_t bytes)
{
    if (count >= 0 && bytes <= kMaxRunBytes)
        return false;
    // The whole count, even where the radix text would show four digits.
    reportError(st, kErrArgumentOutOfRange,
                st.src.cRadix == kRadixHex ? hexLong(static_cast<uint32_t>(count)) : radixText(st, count));
    return true;
}

// The words of a run of count units: core type 7 counts bytes, which must
// pair up into words; false, after the report oddBytes, when they do not.
bool runWords(AsmState &st, int32_t count, ErrorId oddBytes, int32_t &words)
{
    if (st.proc.cCoreType != 7)
        return true;
    if (count & 1) {
        reportError(st, oddBytes);
        return false;
    }
    words = count / 2;
    return true;
}

// Stores further words of a run without adding them to the list line.
void storeQuietly(AsmState &st, int32_t word)
{
    fitWordToCore(st, word);
    storeImageWord(st, static_cast<uint32_t>(word));
}

void fillValue(AsmState &st, const std::string &valueText, int32_t words)
{
    bool object = st.opt.cObjectSwitch;
    const ObjSection *section = currentSection(st);
    bool inCode = section && (section->cFlags & kSectionCode);
    for (int32_t i = 0; i < words; ++i) {
        Operand value = evalOperand(st, valueText, kRtAll);
        if (i == 0) {
            st.sym.cRelocatable = value.cRelocatable;
            emitWord(st, value.cValue);
            st.sym.cRelocatable = false;
            if (object && !inCode)
                return; // refused by emitWord with Error[152]
        } else {
            storeQuietly(st, value.cValue);
        }
    }
}

void fillInstruction(AsmState &st, const std::string &valueText, int32_t words)
{
    std::string::size_type close = skipParentheses(valueText, 0);
    std::string inner;
    if (close >= valueText.size()) {
        reportWarning(st, kWarnUnmatchedOpen);
        inner = valueText.substr(1);
    } else {
        inner = valueText.substr(1, close - 1);
    }
    inner = trimBlanks(inner);
    std::string::size_type end = inner.find_first_of(" \t");
    std::string mnemonic = inner.substr(0, end);
    std::string operand = end == std::string::npos ? std::string() : trimBlanks(inner.substr(end));
    int32_t count = 0;
    const OpcodeRow *table = instructionTable(st.proc.cCoreType, count);
    int32_t row = findInstruction(st, table, mnemonic, count);
    if (row == 0) {
        reportError(st, kErrIllegalOpcode, mnemonic);
        return;
    }
    uint16_t rule = table[row - 1].cOperand;
    bool takesNone = rule == kOperandNone || rule == kOperandNoneExtended;
    bool needsOne = rule == kOperandRequired || rule == kOperandRequiredExtended;
    if (takesNone && !operand.empty()) {
        reportError(st, kErrTooManyArguments);
        return;
    }
    if (needsOne && operand.empty()) {
        reportError(st, kErrMissingArguments);
        return;
    }
    // The list line keeps the code of the first instruction only.
    std::string firstText;
    for (int32_t i = 0; i < words; ++i) {
        runInstructionHandler(st, row, operand);
        if (i == 0)
            firstText = st.list.cCodeText;
        else
            st.list.cCodeText = firstText;
    }
}

} // namespace

void dirFill(AsmState &st, const std::string &label, const std::string &operand)
{
    OneReportEach once(st);
    if (!startPlacing(st, label))
        return;
    // The count follows the last comma: an instruction's operand has commas
    // of its own.
    std::string::size_type comma = operand.rfind(',');
    std::string valueText = trimBlanks(operand.substr(0, comma));
    std::string countText = comma == std::string::npos ? std::string() : trimBlanks(operand.substr(comma + 1));
    if (valueText.empty() || countText.empty()) {
        reportError(st, kErrMissingArguments);
        return;
    }
    int32_t count = evaluate(st, countText, false);
    int32_t words = count;
    if (!runWords(st, count, kErrFillOddBytes, words))
        return;
    if (runTooLong(st, count, st.proc.cCoreType == 7 ? int64_t(count) : int64_t(words) * unitBytes(st)))
        return;
    if (valueText[0] == '(')
        fillInstruction(st, valueText, words);
    else
        fillValue(st, valueText, words);
}

void dirRes(AsmState &st, const std::string &label, const std::string &operand)
{
    OneReportEach once(st);
    setListLocation(st);
    if (!label.empty())
        defineAddressLabel(st, label);
    if (trimBlanks(operand).empty()) {
        reportError(st, kErrMissingArguments);
        return;
    }
    int32_t count = evaluate(st, operand, false);
    if (count < 0) {
        reportError(st, kErrNegativeValue, operand);
        return;
    }
    if (runTooLong(st, count, int64_t(count) * unitBytes(st)))
        return;
    const ObjSection *section = st.opt.cObjectSwitch ? currentSection(st) : nullptr;
    if (section && (section->cFlags & kSectionCode)) {
        int32_t words = count;
        if (!runWords(st, count, kErrResOddBytes, words))
            return;
        int32_t ones = st.proc.cCoreType == 1 ? 0xFFF : st.proc.cCoreType == 2 ? 0x3FFF : st.proc.cCoreType == 5 ? 0xFF : 0xFFFF;
        for (int32_t i = 0; i < words; ++i) {
            if (i == 0)
                emitCoded(st, ones);
            else
                storeQuietly(st, ones);
        }
    } else if (section && (section->cFlags & kSectionData)) {
        std::string firstText;
        for (int32_t i = 0; i < count; ++i) {
            emitDataWord(st, 0);
            if (i == 0)
                firstText = st.list.cCodeText;
        }
        if (count > 1)
            st.list.cCodeText = firstText;
    } else {
        st.image.cLocation += static_cast<uint32_t>(count) * unitBytes(st);
    }
}

void dirOrg(AsmState &st, const std::string &label, const std::string &operand)
{
    if (trimBlanks(operand).empty()) {
        reportError(st, kErrMissingArguments);
        return;
    }
    if (st.opt.cObjectSwitch) {
        openSection(st, nextOrgSectionName(st), operand, kSectionCode, false);
    } else {
        int32_t address = evaluate(st, operand, false);
        if (st.proc.cCoreType == 7 && (address & 1))
            reportError(st, kErrOrgAtOddAddress);
        bool words = st.proc.cCoreType >= 1 && st.proc.cCoreType <= 4;
        st.image.cLocation = static_cast<uint32_t>(words ? int64_t(address) * 2 : int64_t(address));
    }
    if (!label.empty())
        defineAddressLabel(st, label);
    setListLocation(st);
}
