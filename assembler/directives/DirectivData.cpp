// DB, DW and DATA, DA, DT and DE: lists of numbers and strings placed as
// bytes, words or one instruction word per byte.

#include "DirectivData.h"

#include "CodeGen.h"
#include "EncoderKit.h"
#include "Lister.h"
#include "ObjFile.h"
#include "Report.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <vector>

namespace {


bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The characters of a double-quoted string item, escapes resolved.
std::vector<int32_t> stringCharacters(AsmState &st, std::string_view item)
{
    std::vector<int32_t> values;
    size_t pos = 1;
    bool closed = false;
    while (pos < item.size()) {
        char c = item[pos];
        if (c == '"') {
            closed = true;
            break;
        }
        int32_t value = static_cast<unsigned char>(c);
        if (c != '\\') {
            ++pos;
        } else if (pos + 1 >= item.size()) {
            reportError(st, kErrIllegalDigit, "\\");
            value = 0;
            ++pos;
        } else if (item[pos + 1] == 'x' || item[pos + 1] == 'X') {
            size_t end = pos + 2;
            while (end < item.size() && end < pos + 4 && isHexDigit(item[end]))
                ++end;
            value = static_cast<int32_t>(hexValue(st, std::string(item.substr(pos + 2, end - pos - 2))));
            pos = end;
        } else if (isOctalDigit(item[pos + 1])) {
            size_t end = pos + 1;
            while (end < item.size() && end < pos + 4 && isOctalDigit(item[end]))
                ++end;
            value = static_cast<int32_t>(octalValue(st, std::string(item.substr(pos + 1, end - pos - 1))));
            pos = end;
        } else {
            value = static_cast<int32_t>(escapeValue(st, item[pos + 1]));
            pos += 2;
        }
        values.push_back(value & 0xFF);
    }
    if (!closed)
        reportWarning(st, kWarnMissingQuote);
    return values;
}

// One data list being placed.
class DataList
{
public:
    DataList(AsmState &st, int32_t mode, int32_t base, bool sevenBit)
        : cSt(st), cMode(mode), cBase(base), cSevenBit(sevenBit)
    {
        const ObjSection *section = currentSection(st);
        bool object = st.opt.cObjectSwitch && section;
        cDirect = st.proc.cCoreType == 5 || (object && (section->cFlags & kSectionData))
            || (object && (section->cFlags & kSectionCode) && section->cAccess != 0);
        cLimit = mode == 1 ? (st.proc.cCoreType == 5 ? 255 : 0xFFFF) : 255;
        cRelocType = mode == 0 ? kRtLow : kRtAll;
        cPacking = mode == 0 && object && (section->cFlags & kSectionCode);
        if (cPacking) {
            st.image.cBytePacking = true;
            st.image.cPackedByte = st.image.cLocation;
        }
    }

    ~DataList() { cSt.image.cBytePacking = false; }

    // The number of units placed never depends on the value, so pass 1 may
    // leave it unevaluated (codeOperand).
    void number(std::string_view text)
    {
        Operand value = codeOperand(cSt, text, cRelocType);
        if (!value.cRelocatable)
            checkRangeTruncate(cSt, value.cValue, -(cLimit + 1) / 2, cLimit);
        if (cMode == 2)
            item(cBase + (value.cValue & 0xFF), value.cRelocatable);
        else if (cMode == 1)
            item(cBase + value.cValue, value.cRelocatable);
        else
            packedByte(value.cValue, value.cRelocatable);
    }

    void string(std::string_view text)
    {
        std::vector<int32_t> characters = stringCharacters(cSt, text);
        for (int32_t c : characters) {
            if (cMode == 2)
                item(cBase + c, false);
            else
                packedByte(c, false);
        }
        // A word string ends in a 0 character where that completes its last
        // pair; after an even length the 0 is dropped.
        if (cMode == 1 && characters.size() % 2 == 1)
            packedByte(0, false);
    }

    void finish()
    {
        if (cMode == 0 && cPending)
            packedByte(0, false);
    }

private:
    void item(int32_t value, bool relocatable)
    {
        cSt.sym.cRelocatable = relocatable;
        if (cBase != 0 || cMode == 2 || cSt.proc.cCoreType == 5 || !cDirect) {
            emitWord(cSt, value);
        } else {
            emitDataWord(cSt, value & 0xFF);
            if (cMode == 1)
                emitDataWord(cSt, (value >> 8) & 0xFF);
        }
        cSt.sym.cRelocatable = false;
    }

    void packedByte(int32_t value, bool relocatable)
    {
        value &= 0xFF;
        if (cDirect) {
            item(value, relocatable);
        } else if (!cPending) {
            cFirst = value;
            cFirstRelocatable = relocatable;
            cPending = true;
        } else {
            int32_t word;
            if (cSevenBit)
                word = (cFirst << 7) | (value & 0x7F);
            else if (cSt.proc.cCoreType == 7)
                word = (value << 8) | cFirst;
            else
                word = (cFirst << 8) | value;
            cSt.image.cPackedWord = true;
            cSt.image.cPackedFirstRelocatable = cFirstRelocatable;
            cSt.image.cPackedSecondRelocatable = relocatable;
            cPending = false;
            item(word, cFirstRelocatable || relocatable);
        }
        ++cSt.image.cPackedByte;
    }

    AsmState &cSt;
    int32_t cMode;
    int32_t cBase;
    bool cSevenBit;
    bool cDirect = false;
    bool cPacking = false;
    int32_t cLimit = 255;
    uint16_t cRelocType = kRtLow;
    bool cPending = false;
    int32_t cFirst = 0;
    bool cFirstRelocatable = false;
};

// The RETLW opcode of each core, the base of DT.
int32_t retlwOpcode(uint8_t coreType)
{
    switch (coreType) {
    case 1:
        return 0x0800;
    case 2:
        return 0x3400;
    case 3:
    case 4:
        return 0xB600;
    default:
        return 0x0C00;
    }
}

} // namespace

namespace {

// The items of a list one by one, as views into its text: every character
// but the commas that separate items belongs to an item, so each item is
// one stretch of the text, found in a single scan.
class ListItems
{
public:
    explicit ListItems(std::string_view text) : cText(text) {}

    // The next item, trimmed; false when the list is done. A last item that
    // is empty after a comma is no item: trailingComma() tells of it.
    bool next(std::string_view &item)
    {
        if (cDone)
            return false;
        size_t end = itemEnd(cPos);
        size_t first = cPos;
        size_t last = end;
        while (first < last && isBlankOrTab(cText[first]))
            ++first;
        while (last > first && isBlankOrTab(cText[last - 1]))
            --last;
        item = cText.substr(first, last - first);
        if (end >= cText.size()) {
            cDone = true;
            if (item.empty() && cCount > 0) {
                cTrailingComma = true;
                return false;
            }
        }
        cPos = end + 1;
        ++cCount;
        return true;
    }

    bool trailingComma() const { return cTrailingComma; }

private:
    // Where the item starting at pos ends: its comma, or the end of the text.
    size_t itemEnd(size_t pos) const
    {
        size_t size = cText.size();
        while (pos < size) {
            char c = cText[pos];
            if (c == ',')
                return pos;
            pos = c == '"' || c == '\'' ? pastQuoted(cText, pos) : pos + 1;
        }
        return size;
    }

    std::string_view cText;
    size_t cPos = 0;
    size_t cCount = 0;
    bool cDone = false;
    bool cTrailingComma = false;
};

} // namespace

bool startPlacing(AsmState &st, const std::string &label)
{
    if (!label.empty())
        defineAddressLabel(st, label);
    if (st.proc.cCoreType == 0) {
        reportError(st, kErrProcessorUndefined);
        return false;
    }
    setListLocation(st);
    return true;
}

void splitListViews(std::string_view text, std::vector<std::string_view> &items, bool &trailingComma)
{
    items.clear();
    ListItems list(text);
    std::string_view item;
    while (list.next(item))
        items.push_back(item);
    trailingComma = list.trailingComma();
}

void emitDataList(AsmState &st, const std::string &operand, int32_t mode, int32_t base, bool sevenBit)
{
    ListItems items(operand);
    DataList list(st, mode, base, sevenBit);
    std::string_view item;
    while (items.next(item)) {
        if (!item.empty() && item[0] == '"')
            list.string(item);
        else
            list.number(item);
    }
    list.finish();
    if (items.trailingComma())
        reportWarning(st, kWarnExtraComma);
}

void dirData(AsmState &st, DataDirective which, const std::string &label, const std::string &operand)
{
    OneReportEach once(st);
    if (!startPlacing(st, label))
        return;
    uint8_t core = st.proc.cCoreType;
    switch (which) {
    case DataDirective::Db:
        emitDataList(st, operand, 0, 0, false);
        break;
    case DataDirective::Dw:
        emitDataList(st, operand, core == 5 ? 0 : 1, 0, false);
        break;
    case DataDirective::Da:
        emitDataList(st, operand, core == 5 ? 0 : 1, 0, core == 2);
        break;
    case DataDirective::Dt:
        // The memory devices have no RETLW to build the table from.
        if (core == 5 || core == 6) {
            reportError(st, kErrIllegalDirective, "Not valid for this processor");
            return;
        }
        emitDataList(st, operand, 2, retlwOpcode(core), false);
        break;
    case DataDirective::De:
        emitDataList(st, operand, core == 7 ? 0 : 2, 0, false);
        break;
    }
}
