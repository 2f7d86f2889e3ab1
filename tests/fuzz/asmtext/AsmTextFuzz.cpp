// The assembler's scanners of source text and its listing of source lines,
// on any text: no read past the text, no hang, positions always within it.
#include "fuzz/AsmFuzzRig.h"
#include "DirectivData.h"
#include "EncoderKit.h"
#include "Lister.h"
#include "Report.h"
#include "ToolBox.h"
#include "UtAssert.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Runs one text through the field, quote, operand and list scanners, then through the number
// readers, and last through the listing and report writers. The first byte sets radix and page
// layout, and serves again as range bound and report number. The scanners are checked by
// assertions on positions and on agreement between string and view versions; the later calls only
// have to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    AsmFuzzRig rig;
    AsmState &st = rig.cState;
    st.cPass1 = false;
    st.src.cRadix = data[0] % 4;
    // One byte drives all of the layout: 0xE5 gives radix 1, width 28 + 37 = 65, page length 6 + 5
    // = 11, and wrapping on.
    st.list.cPageWidth = data[0] & 0x80 ? 28 + data[0] % 64 : 132;
    st.list.cPageLength = data[0] & 0x40 ? 6 + data[0] % 8 : 0;
    st.list.cWrap = (data[0] & 0x20) != 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    // Scanning starts at closing and unmatched marks as well, not just at proper openings.
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] == '\'' || text[i] == '"')
            KY_ASSERT(skipQuoted(text, i) <= text.size());
        if (text[i] == '(')
            KY_ASSERT(skipParentheses(text, i) <= text.size());
    }
    for (auto scan : {nextField, nextFieldQuoted, nextFieldParenthesised}) {
        std::string::size_type pos = 0;
        std::string::size_type before;
        do {
            before = pos;
            std::string field = scan(text, pos, ",;");
            KY_ASSERT(field.size() <= kMaxField);
            KY_ASSERT(pos <= text.size());
        } while (pos < text.size() && pos > before);
        // The loop also ends when a scan fails to advance; stopping short of the end that way is
        // the hang this catches.
        KY_ASSERT(pos >= text.size() || pos > before);
    }
    std::string first, rest;
    splitFirstOperand(text, first, rest, 200);
    // The encoders' view splitters cut exactly where the text splitters do.
    std::string_view restView = text;
    std::string_view firstView = nextOperandView(restView);
    KY_ASSERT(firstView == first && restView == rest);
    KY_ASSERT(literalView(text) == literalText(text));
    bool trailing = false;
    std::vector<std::string> items = splitListItems(text, trailing);
    std::vector<std::string_view> views;
    bool trailingView = false;
    splitListViews(text, views, trailingView);
    // Equal sizes must be established first, since the loop below indexes views by the positions
    // of items.
    KY_ASSERT(trailing == trailingView && views.size() == items.size());
    for (size_t i = 0; i < items.size(); ++i)
        KY_ASSERT(views[i] == items[i]);
    upperCaseUnquoted(text);
    isLegalSymbolName(text, true);
    binaryValue(st, text);
    decimalValue(st, text);
    hexValue(st, text);
    octalValue(st, text);
    if (!text.empty())
        escapeValue(st, text[0]);
    int32_t value = static_cast<int32_t>(hexValue(st, text.substr(0, 8)));
    // A first byte of 5 gives the bounds -5 and 5000; 0 makes both bounds 0.
    checkRange(st, value, -static_cast<int32_t>(data[0]), static_cast<int32_t>(data[0]) * 1000);
    splitPath(text);

    newListPage(st, 0);
    st.list.cCodeText = text;
    listSourceLine(st, text);
    // The number runs from -100 to 155, so negative error ids are tried too.
    reportError(st, static_cast<ErrorId>(static_cast<int32_t>(data[0]) - 100), text);
    reportMessage(st, static_cast<MessageId>(data[0] % 25), text);
    listTotals(st);
    return 0;
}
