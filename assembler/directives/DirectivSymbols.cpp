// CONSTANT, VARIABLE, EXTERN, GLOBAL (and LOCAL through the same list
// routine), CBLOCK and ENDC.

#include "DirectivData.h"

#include "Lister.h"
#include "Parse.h"
#include "Report.h"
#include "SymTab.h"
#include "ToolBox.h"

namespace {

void showValue(AsmState &st, int32_t value, bool longForm)
{
    showListValue(st, static_cast<uint32_t>(value), longForm ? 8 : 4);
}

// Numbers the names of one line inside a CBLOCK.
void cblockNames(AsmState &st, const std::string &text)
{
    // The counter in st.sym outlives the line, so numbering runs on over the lines of a block and
    // into later blocks.
    bool trailingComma = false;
    std::vector<std::string> items = splitListItems(text, trailingComma);
    bool first = true;
    for (const std::string &item : items) {
        std::string::size_type colon = item.find(':');
        std::string name = trimBlanks(item.substr(0, colon));
        if (name.empty()) {
            reportError(st, kErrMissingArguments);
            continue;
        }
        // A name without a colon takes one step.
        int32_t increment = 1;
        if (colon != std::string::npos)
            increment = evaluate(st, item.substr(colon + 1), false);
        // The name gets the counter before its own increment is added. With the counter at 0x20,
        // "A:2, B" defines A as 0x20 and B as 0x22 and leaves 0x23 for the next name.
        defineSymbol(st, name, kKindConstant, st.sym.cCblockCounter);
        // One value is shown per source line, that of the first name that was defined; an empty
        // item skipped above does not use up the turn.
        if (first)
            showValue(st, st.sym.cCblockCounter, true);
        first = false;
        // The sum is made unsigned because signed overflow is undefined in C++; a counter past the
        // end wraps round instead.
        st.sym.cCblockCounter = static_cast<int32_t>(static_cast<uint32_t>(st.sym.cCblockCounter)
                                                 + static_cast<uint32_t>(increment));
    }
    // Here a comma at the end earns a warning, while defineSymbolList treats it as an error.
    if (trailingComma)
        reportWarning(st, kWarnExtraComma);
}

} // namespace

void defineSymbolList(AsmState &st, const std::string &operand, uint8_t kind)
{
    // External kinds may not carry a value: "=" after such a name is an error and the name is left
    // undefined. Each rejected item is skipped alone, so the rest of the list is still defined.
    bool external = kind == kKindExtern || kind == kKindGlobal;
    bool trailingComma = false;
    std::vector<std::string> items = splitListItems(operand, trailingComma);
    bool first = true;
    for (const std::string &item : items) {
        std::string::size_type equals = item.find('=');
        std::string name = trimBlanks(item.substr(0, equals));
        int32_t value = 0;
        if (equals != std::string::npos) {
            std::string expression = trimBlanks(item.substr(equals + 1));
            if (external) {
                reportError(st, kErrTooManyArguments, "external \"" + name + "\"");
                continue;
            }
            if (expression.empty()) {
                reportError(st, kErrMissingArguments);
                continue;
            }
            // Only CONSTANT insists on a value. The other kinds accept a bare name, which gets 0.
            value = evaluate(st, expression, false);
        } else if (kind == kKindConstant) {
            reportError(st, kErrMissingArguments, "value for \"" + name + "\"");
            continue;
        }
        if (kind == kKindLocal)
            defineLocalSymbol(st, name, value);
        else
            defineSymbol(st, name, kind, value);
        if (first)
            showValue(st, value, false);
        first = false;
    }
    if (trailingComma)
        reportError(st, kErrMissingArguments);
}

void dirSymbolList(AsmState &st, uint8_t kind, const std::string &, const std::string &operand)
{
    // The whole line is refused before any name is defined, so an absolute run gets no external
    // symbols from it.
    if ((kind == kKindExtern || kind == kKindGlobal) && !st.opt.cObjectSwitch) {
        reportError(st, kErrOnlyInObjectMode);
        return;
    }
    defineSymbolList(st, operand, kind);
}

void dirCblock(AsmState &st, const std::string &, const std::string &operand)
{
    // An operand sets the counter. Without one, the first block of a pass starts at zero and says
    // so, and a later block goes on where the last one ended: after "CBLOCK 0x20" with two plain
    // names, a bare CBLOCK continues at 0x22. resetPass sets cFirstCblock again, so both passes
    // number alike.
    if (!trimBlanks(operand).empty()) {
        st.sym.cCblockCounter = evaluate(st, operand, false);
    } else if (st.sym.cFirstCblock) {
        reportMessage(st, kMsgCblockStartsAtZero);
        st.sym.cCblockCounter = 0;
    }
    st.sym.cFirstCblock = false;
    st.sym.cInsideCblock = true;
}

void dirEndc(AsmState &st, const std::string &, const std::string &)
{
    if (!st.sym.cInsideCblock)
        reportError(st, kErrUnmatchedEndc);
    st.sym.cInsideCblock = false;
}

void cblockLine(AsmState &st, const std::string &codeLine)
{
    std::string::size_type start = 0;
    while (start < codeLine.size() && isBlankOrTab(codeLine[start]))
        ++start;
    std::string::size_type end = start;
    while (end < codeLine.size() && !isBlankOrTab(codeLine[end]))
        ++end;
    // ENDC is recognised here by the first word of the line, in upper or lower case, and closes
    // the block without going through dirEndc. Text after it is reported but does not keep the
    // block open.
    if (upperCase(codeLine.substr(start, end - start)) == "ENDC") {
        if (start == 0)
            reportWarning(st, kWarnFoundDirectiveInColumn1);
        std::string rest = trimBlanks(codeLine.substr(end));
        if (!rest.empty())
            reportError(st, kErrTooManyArguments, rest);
        st.sym.cInsideCblock = false;
        return;
    }
    if (!trimBlanks(codeLine).empty())
        cblockNames(st, codeLine);
}
