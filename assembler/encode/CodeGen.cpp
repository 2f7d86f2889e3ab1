#include "CodeGen.h"

#include "CodFile.h"
#include "EncoderKit.h"
#include "Lister.h"
#include "ObjFile.h"
#include "Parse.h"
#include "Report.h"
#include "ToolBox.h"

#include <cstring>
#include <iterator>

namespace {

bool inCodeSection(const AsmState &st)
{
    const ObjSection *section = currentSection(st);
    return section && (section->cFlags & kSectionCode) != 0;
}

// The digits (1 to 4 from the left) of a word the linker patches for a
// relocation of the given type.
std::pair<int, int> patchedDigits(uint8_t coreType, uint16_t type)
{
    switch (type) {
    case kRtCall:
    case kRtGoto:
        if (coreType == 1 || coreType == 7)
            return {3, 4};
        if (coreType >= 2 && coreType <= 4)
            return {2, 4};
        return {0, 0};
    case kRtHigh:
    case kRtLow:
    case kRtF:
    case kRtUpper:
    case kRtLfsr1:
    case kRtLfsr2:
    case kRtCondbra:
    case kRtAccess:
        return {3, 4};
    case kRtP:
        return {2, 2};
    case kRtBanksel:
        return coreType == 7 ? std::pair<int, int>{4, 4} : std::pair<int, int>{1, 4};
    case kRtAll:
    case kRtIbanksel:
    case kRtPageselWreg:
    case kRtPageselBits:
        return {1, 4};
    case kRtTris:
    case kRtMovlb:
    case kRtTris4Bit:
        return {4, 4};
    case kRtMovlr:
        return {3, 3};
    case kRtCall2:
    case kRtFf1:
    case kRtFf2:
    case kRtBra:
        return {2, 4};
    default:
        return {0, 0};
    }
}

// Marks the digits first..last (1 to 4 from the left) of the four just
// added at the end of text.
void markDigits(std::string &text, std::pair<int, int> range)
{
    size_t at = text.size() - 4;
    for (int i = range.first; i >= 1 && i <= range.second && i <= 4; ++i)
        text[at + static_cast<size_t>(i - 1)] = '?';
}

// Adds the four digits of a word in the code column to text.
void appendListWord(const AsmState &st, std::string &text, int32_t value)
{
    appendHexDigits(text, static_cast<uint32_t>(value), 4);
    if (!st.opt.cObjectSwitch)
        return;
    bool core7 = st.proc.cCoreType == 7;
    if (st.image.cPackedWord) {
        if (st.image.cPackedFirstRelocatable)
            markDigits(text, core7 ? std::pair<int, int>{3, 4} : std::pair<int, int>{1, 2});
        if (st.image.cPackedSecondRelocatable)
            markDigits(text, core7 ? std::pair<int, int>{1, 2} : std::pair<int, int>{3, 4});
    } else if (st.sym.cRelocatable) {
        markDigits(text, patchedDigits(st.proc.cCoreType, st.obj.cWordRelocType));
    }
}

// Limits an operand to 0..1.
int32_t bitValue(AsmState &st, std::string_view operand)
{
    int32_t value = evaluateCodeOperand(st, operand, false);
    checkRangeTruncate(st, value, 0, 1);
    return value;
}

bool equalsOne(std::string_view text, char upper)
{
    return text.size() == 1 && (text[0] == upper || text[0] == static_cast<char>(upper + 32));
}

// Whether text at i starts "$" or a section operator's name, every one of
// which holds "SCN", in any case.
bool passOneMark(std::string_view text, size_t i)
{
    char c = text[i];
    if (c == '$')
        return true;
    return (c == 'S' || c == 's') && i + 2 < text.size() && (text[i + 1] | 0x20) == 'c'
        && (text[i + 2] | 0x20) == 'n';
}

// Some byte of w is "$", "S" or "s" (or, rarely, a false alarm past such a
// byte).
bool wordMayHoldMark(uint64_t w)
{
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t highs = 0x8080808080808080ull;
    uint64_t dollar = w ^ (ones * '$');
    uint64_t ess = (w | (ones * 0x20)) ^ (ones * 's');
    return ((((dollar - ones) & ~dollar) | ((ess - ones) & ~ess)) & highs) != 0;
}

// Some byte of text may be "$", "S" or "s": words of it are tested at
// once, loaded only from within it (overlapping where it is short).
bool textMayHoldMark(std::string_view text)
{
    const char *p = text.data();
    size_t n = text.size();
    if (n >= 8) {
        uint64_t w;
        for (size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&w, p + i, 8);
            if (wordMayHoldMark(w))
                return true;
        }
        std::memcpy(&w, p + n - 8, 8);
        return n % 8 != 0 && wordMayHoldMark(w);
    }
    if (n >= 4) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return wordMayHoldMark(head | uint64_t(tail) << 32);
    }
    if (n == 0)
        return false;
    auto byte = [p](size_t i) { return uint64_t(static_cast<unsigned char>(p[i])); };
    return wordMayHoldMark(byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
}

// True when pass 1 may skip evaluating text (see evaluateCodeOperand).
bool passOneSkips(const AsmState &st, std::string_view text)
{
    if (!st.cPass1 || st.sym.cSectionOperand)
        return false;
    // Nearly every operand has none of the marks, which a word test shows.
    if (!textMayHoldMark(text))
        return true;
    for (size_t i = 0; i < text.size(); ++i)
        if (passOneMark(text, i))
            return false;
    return true;
}

} // namespace

bool passOneSkipsWhole(const AsmState &st, std::string_view text)
{
    // Every piece holds only bytes of text, so a text without any "$", "S"
    // or "s" gives no piece a mark.
    return st.cPass1 && !st.sym.cSectionOperand && !textMayHoldMark(text);
}

namespace {

// The widest word and the lowest negative value a word of each core type
// takes; 0 as the widest: no processor, nothing to fit to.
struct WordFit
{
    int32_t cHigh;
    int32_t cLow;
};

const WordFit kWordFits[] = {
    {0, 0}, {0xFFF, -2047}, {0x3FFF, -8191}, {0xFFFF, -32767}, {0xFFFF, -32767}, {0xFF, -127}, {0xFFFF, -32767},
    {0xFFFF, -32767},
};

// Only the listing reads the code column, and it lists nothing in pass 1
// or in a run without a list (setListLocation clears it then too).
bool codeColumnRead(const AsmState &st)
{
    return !st.cPass1 && st.opt.cListSwitch;
}

} // namespace

void fitWordToCore(AsmState &st, int32_t &value)
{
    if (st.proc.cCoreType >= std::size(kWordFits) || st.proc.cCoreType == 0)
        return;
    const WordFit &fit = kWordFits[st.proc.cCoreType];
    if (value > fit.cHigh || value < fit.cLow) {
        bool longText = fit.cHigh == 0xFFFF;
        reportMessage(st, kMsgWordTruncated,
                      longText ? hexLong(static_cast<uint32_t>(value)) : hexWord(static_cast<uint32_t>(value)));
    }
    value &= fit.cHigh;
}

namespace {

// The word's digits and a blank in the code column.
void appendCodeColumn(AsmState &st, int32_t value)
{
    if (st.proc.cCoreType != 5)
        appendListWord(st, st.list.cCodeText, value);
    else if (st.opt.cObjectSwitch && st.sym.cRelocatable)
        st.list.cCodeText += "??";
    else
        appendHexDigits(st.list.cCodeText, static_cast<uint32_t>(value), 2);
    st.list.cCodeText += ' ';
}

} // namespace

void emitWord(AsmState &st, int32_t value)
{
    if (st.opt.cObjectSwitch && !inCodeSection(st)) {
        reportError(st, kErrCodeOutsideSection);
    } else {
        // A word that fits, as nearly all do, needs only its mask.
        uint8_t core = st.proc.cCoreType;
        if (core != 0 && core < std::size(kWordFits) && value <= kWordFits[core].cHigh
            && value >= kWordFits[core].cLow)
            value &= kWordFits[core].cHigh;
        else
            fitWordToCore(st, value);
        if (codeColumnRead(st))
            appendCodeColumn(st, value);
        storeImageWord(st, static_cast<uint32_t>(value));
    }
    st.image.cPackedWord = false;
    st.image.cPackedFirstRelocatable = false;
    st.image.cPackedSecondRelocatable = false;
}

void emitDataWord(AsmState &st, int32_t value)
{
    if (!st.cPass1)
        objWriteByte(st, static_cast<uint8_t>(value));
    if (codeColumnRead(st)) {
        if (st.sym.cRelocatable)
            st.list.cCodeText += "??";
        else
            appendHexDigits(st.list.cCodeText, static_cast<uint32_t>(value) & 0xFF, 2);
        st.list.cCodeText += ' ';
    }
    // One data address per byte: a word of the counter, a byte on core type 7.
    st.image.cLocation += st.proc.cCoreType == 7 ? 1 : 2;
}

void emitByte(AsmState &st, int32_t value)
{
    if (!st.opt.cObjectSwitch && codeColumnRead(st)) {
        appendHexDigits(st.list.cCodeText, static_cast<uint32_t>(value) & 0xFF, 2);
        st.list.cCodeText += ' ';
    }
    storeImageByte(st, static_cast<uint8_t>(value));
}

int32_t destinationOperand(AsmState &st, std::string &operand)
{
    int32_t value = destinationValue(st, operand);
    operand = intToText(value);
    return value;
}

int32_t destinationValue(AsmState &st, std::string_view operand)
{
    if (operand.empty()) {
        if (st.proc.cCoreType != 7)
            reportMessage(st, kMsgDefaultDestination);
        return 1;
    }
    if (equalsOne(operand, 'F'))
        return 1;
    if (equalsOne(operand, 'W'))
        return 0;
    return bitValue(st, operand);
}

int32_t accessBitOperand(AsmState &st, std::string &operand, int32_t reg, bool regRelocatable)
{
    int32_t value = accessBitValue(st, operand, reg, regRelocatable);
    operand = intToText(value);
    return value;
}

int32_t accessBitValue(AsmState &st, std::string_view operand, int32_t reg, bool regRelocatable)
{
    if (operand.empty())
        return inAccessBank(st, reg) ? 0 : 1;
    int32_t value = bitValue(st, operand);
    if (st.proc.cExtendedOn && value == 0 && (reg & 0xFF) <= 0x5F && !regRelocatable)
        reportError(st, kErrNotAccessRam);
    return value;
}

int32_t flagOperand(AsmState &st, std::string &operand)
{
    int32_t value = flagValue(st, operand);
    operand = intToText(value);
    return value;
}

int32_t flagValue(AsmState &st, std::string_view operand)
{
    return operand.empty() ? 0 : bitValue(st, operand);
}

int32_t evaluateView(AsmState &st, std::string_view text, bool relocationAllowed)
{
    return evaluate(st, text, relocationAllowed);
}

int32_t evaluateCodeOperand(AsmState &st, std::string_view text, bool relocationAllowed)
{
    if (passOneSkips(st, text)) {
        // What evaluate leaves in pass 1, where nothing is relocated.
        st.sym.cRelocatable = false;
        return 0;
    }
    return evaluateView(st, text, relocationAllowed);
}

bool inAccessBank(const AsmState &st, int32_t reg)
{
    int64_t boundary = 0xF00 + int64_t(st.proc.cAccessSplit) + 1;
    if (reg < boundary && (reg > st.proc.cAccessSplit || (st.proc.cExtendedOn && reg < 0x60)))
        return false;
    return true;
}
