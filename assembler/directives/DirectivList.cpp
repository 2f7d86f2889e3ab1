/*
 * Turns the operands of the listing and diagnostic directives into settings in AsmState or into
 * reports made at once. dirList does the widest work: it strips blanks, splits the operand at
 * commas and hands the options one by one to listOption, which sets a field itself or passes the
 * value to dirProcessor, dirRadix, dirExpand or errorlevelList. A warning level, hex format or
 * macro expansion marked as given in st.opt wins over the directive, which then just reports that.
 * Numbers in LIST and ERRORLEVEL are read in decimal, so the source's radix is swapped out and
 * must be put back.
 */
#include "DirectivList.h"

#include "AsmInit.h"
#include "CodFile.h"
#include "Config.h"
#include "Directiv.h"
#include "HexDump.h"
#include "Lister.h"
#include "Mapper.h"
#include "ObjFile.h"
#include "Parse.h"
#include "Report.h"
#include "ToolBox.h"

#include <vector>

namespace {


// Text without one pair of surrounding matching quotes.
std::string unquoted(const std::string &text)
{
    std::string trimmed = trimBlanks(text);
    // The size test keeps a lone quote from counting as both ends. Blanks inside the quotes
    // survive, since trimming comes first.
    if (trimmed.size() >= 2 && (trimmed[0] == '"' || trimmed[0] == '\'') && trimmed.back() == trimmed[0])
        return trimmed.substr(1, trimmed.size() - 2);
    return trimmed;
}

// Comma-separated items; trailing tells whether a comma ended the list.
std::vector<std::string> items(const std::string &text, bool &trailing)
{
    std::vector<std::string> list;
    std::string item;
    for (char c : text) {
        if (c == ',') {
            list.push_back(trimBlanks(item));
            item.clear();
        } else {
            item += c;
        }
    }
    // "1,2," gives two items and trailing true. Empty text gives one empty item and trailing
    // false, so callers must cope with an empty item.
    trailing = !list.empty() && trimBlanks(item).empty();
    if (!trailing)
        list.push_back(trimBlanks(item));
    return list;
}

// A number read in decimal whatever the radix.
int32_t decimal(AsmState &st, const std::string &text)
{
    // evaluate takes its radix from the state, so the source's own radix is saved here and
    // restored before returning.
    int32_t saved = st.src.cRadix;
    st.src.cRadix = kRadixDecimal;
    int32_t value = evaluate(st, text, false);
    st.src.cRadix = saved;
    return value;
}

// A signed item switches one message number on or off; an unsigned one sets the warning level.
// With "-302" message 302 is disabled and the level stays as it was.
void errorlevelItem(AsmState &st, const std::string &item)
{
    if (item.empty())
        return;
    if (item[0] == '+' || item[0] == '-') {
        int32_t number = decimal(st, item.substr(1));
        if (item[0] == '+')
            enableMessageNumber(st, number);
        else
            disableMessageNumber(st, number);
        return;
    }
    int32_t level = decimal(st, item);
    // This guards the level alone: signed items have already returned and work even when the level
    // was given in the options.
    if (st.opt.cWarningLevelGiven) {
        reportMessage(st, kMsgLevelSuperseded, intToText(st.diag.cWarningLevel));
        return;
    }
    if (level < 0 || level > 2) {
        reportError(st, kErrIllegalArgument, "(expected 0, 1, 2, or +|-<message number>");
        // A level outside 0 to 2 does not keep the earlier level but falls back to 0.
        st.diag.cWarningLevel = 0;
        return;
    }
    st.diag.cWarningLevel = level;
}

void errorlevelList(AsmState &st, const std::string &operand)
{
    bool trailing = false;
    for (const std::string &item : items(operand, trailing))
        errorlevelItem(st, item);
    // The items before the extra comma have already taken effect; the comma costs just a warning.
    if (trailing)
        reportWarning(st, kWarnExtraComma);
}

// A value of B=, C= or L= outside its range is refused, shown masked.
bool inRange(AsmState &st, int32_t value, int32_t lo, int32_t hi, int32_t mask)
{
    if (value >= lo && value <= hi)
        return true;
    // The mask changes the number shown: B=40 with mask 31 is reported as 8.
    reportError(st, kErrArgumentOutOfRange, intToText(value & mask));
    return false;
}

// PE= and P=: the processor, then what extended mode it allows.
void listProcessor(AsmState &st, const std::string &name, bool extended, bool &earlierFailed)
{
    dirProcessor(st, "", name);
    // With core type 0 after dirProcessor, the extended mode checks are skipped and the flags stay
    // untouched.
    if (st.proc.cCoreType == 0)
        return;
    if (extended) {
        // An override in st.opt comes before the processor's own support, so PE= then leaves
        // cExtendedOn alone.
        if (st.opt.cExtendedMode == 2 || st.opt.cExtendedOverridden) {
            reportWarning(st, kWarnExtendedModeOverridden);
        } else if (st.proc.cExtendedSupport) {
            st.proc.cExtendedOn = true;
        } else {
            reportError(st, kErrNoExtendedMode);
            st.proc.cExtendedOn = false;
        }
        return;
    }
    // The first failure clears cExtendedOn, so earlierFailed is what makes a second P= in the same
    // LIST report again.
    if (!st.proc.cExtendedSupport && (st.proc.cExtendedOn || earlierFailed)) {
        reportError(st, kErrNoExtendedMode);
        st.proc.cExtendedOn = false;
        earlierFailed = true;
    }
}

bool onOff(AsmState &st, const std::string &value)
{
    return onOffValue(st, value, "\"ON\" or \"OFF\", got \"" + value + "\"");
}

// Expects one option in upper case without blanks, as dirList prepares it. The name ends at the
// first equals sign and the value is the rest. radixSet tells the caller to keep the radix left in
// st.src.cRadix.
void listOption(AsmState &st, const std::string &option, bool &radixSet, bool &processorFailed)
{
    std::string::size_type equals = option.find('=');
    std::string name = option.substr(0, equals);
    bool hasValue = equals != std::string::npos;
    std::string value = hasValue ? option.substr(equals + 1) : std::string();

    if (name == "WRAP" || name == "NOWRAP") {
        if (hasValue)
            reportError(st, kErrTooManyArguments);
        else
            st.list.cWrap = name == "WRAP";
        return;
    }
    if (name == "FIXED" || name == "FREE") {
        st.diag.cColumn1Warnings = name == "FIXED";
        return;
    }
    if (name == "XREF")
        return;
    // A name handled in the chain below must also stand here, or it is refused as unknown before
    // its branch is reached.
    static const char *const valued[] = {"MM", "ST", "PE", "B", "C", "COLUMNS", "A", "D", "E", "F", "L",
                                         "LINES", "N", "M", "P", "R", "T", "TRUNC", "W", "X"};
    bool known = false;
    for (const char *entry : valued)
        known = known || name == entry;
    if (!known) {
        reportError(st, kErrIllegalArgument, option);
        return;
    }
    // By now the name is known to need a value, so "B" and "B=" both end here.
    if (value.empty()) {
        reportError(st, kErrMissingArguments);
        return;
    }
    if (name == "MM") {
        st.list.cMemoryMapOn = onOff(st, value);
    } else if (name == "ST") {
        st.list.cSymbolTableOn = onOff(st, value);
    } else if (name == "PE" || name == "P") {
        listProcessor(st, value, name == "PE", processorFailed);
    } else if (name == "B") {
        int32_t size = evaluate(st, value, false);
        if (inRange(st, size, 1, 20, 31))
            st.src.cTabSize = size;
    } else if (name == "C" || name == "COLUMNS") {
        int32_t width = evaluate(st, value, false);
        if (inRange(st, width, 28, 255, 255))
            st.list.cPageWidth = width;
    } else if (name == "A") {
        onOff(st, value);
    } else if (name == "D" || name == "E") {
        // Accepted for compatibility; nothing to set.
    } else if (name == "F") {
        if (st.opt.cHexFormatGiven)
            reportWarning(st, kWarnHexFormatSuperseded);
        else if (!setHexFormatByName(st, value))
            reportError(st, kErrIllegalHexFormat, value);
    } else if (name == "L" || name == "LINES" || name == "N") {
        // Accepts 0 or 6 to 255. The mask in the report drops the sign bit, so -1 shows as
        // 2147483647.
        int32_t length = evaluate(st, value, false);
        if ((length == 0 || length >= 6) && length <= 255)
            st.list.cPageLength = length;
        else
            reportError(st, kErrArgumentOutOfRange, intToText(length & 0x7FFFFFFF));
    } else if (name == "M") {
        setMaximumRom(st, evaluate(st, value, false));
    } else if (name == "R") {
        dirRadix(st, "", value);
        // When the radix was given in the options this stays false, and dirList undoes whatever
        // dirRadix left behind.
        radixSet = !st.opt.cRadixGiven;
    } else if (name == "T" || name == "TRUNC") {
        // Truncating is the opposite of wrapping: T=ON clears cWrap.
        st.list.cWrap = !onOff(st, value);
    } else if (name == "W") {
        errorlevelList(st, value);
    } else if (name == "X") {
        dirExpand(st, onOff(st, value), "", "");
    }
}

} // namespace

void dirError(AsmState &st, const std::string &, const std::string &operand)
{
    reportError(st, kErrUserError, unquoted(operand));
}

void dirMessg(AsmState &st, const std::string &, const std::string &operand)
{
    // Unlike dirError, this passes the text on with its quotes and blanks.
    reportMessage(st, kMsgUserMessage, operand);
}

void dirErrorlevel(AsmState &st, const std::string &, const std::string &operand)
{
    errorlevelList(st, operand);
}

void dirList(AsmState &st, const std::string &, const std::string &operand)
{
    if (trimBlanks(operand).empty()) {
        // A bare LIST returns to the listing switch of the options, so it does not turn on a
        // listing that they leave off.
        st.list.cListingOn = st.opt.cListSwitch;
        if (st.cPass1 && st.opt.cObjectSwitch)
            addListSymbol(st);
        return;
    }
    // Blanks go before the split, so "B = 8" reaches listOption as "B=8".
    std::string compact;
    for (char c : operand)
        if (c != ' ' && c != '\t')
            compact += c;
    // radix holds what the source will use after the directive, while the options themselves are
    // read in decimal. With "R=HEX, C=100" the width is still one hundred, and hexadecimal applies
    // from the end of the loop.
    int32_t radix = st.src.cRadix;
    st.src.cRadix = kRadixDecimal;
    bool radixSet = false;
    bool processorFailed = false;
    bool trailing = false;
    for (const std::string &option : items(compact, trailing)) {
        int32_t before = st.src.cRadix;
        st.src.cRadix = kRadixDecimal;
        listOption(st, upperCase(option), radixSet, processorFailed);
        if (radixSet)
            radix = st.src.cRadix;
        else
            st.src.cRadix = before;
        // Cleared for the next option, or that option's decimal radix would be taken for a new
        // source radix.
        radixSet = false;
    }
    st.src.cRadix = radix;
}

void dirNolist(AsmState &st, const std::string &, const std::string &)
{
    st.list.cListingOn = false;
    if (st.cPass1 && st.opt.cObjectSwitch)
        addNolistSymbol(st);
}

void dirPage(AsmState &st, const std::string &, const std::string &)
{
    if (st.list.cListingOn)
        newListPage(st, 0);
}

void dirSpace(AsmState &st, const std::string &, const std::string &operand)
{
    // An empty operand means one line. A negative count is reported even when nothing would be
    // listed.
    int32_t count = trimBlanks(operand).empty() ? 1 : evaluate(st, operand, false);
    if (count < 0) {
        reportError(st, kErrArgumentOutOfRange, intToText(count));
        return;
    }
    if (!st.list.cListingOn || st.cPass1 || st.list.cPageLength == 0)
        return;
    // Blank lines stop at the end of the page: with length 60 and 57 lines used, SPACE 5 gives
    // three.
    int32_t room = st.list.cPageLength - st.list.cLinesOnPage;
    for (int32_t i = 0; i < count && i < room; ++i)
        listBlank(st);
}

void dirTitle(AsmState &st, bool subtitle, const std::string &, const std::string &operand)
{
    (subtitle ? st.list.cSubtitle : st.list.cTitle) = unquoted(operand);
}

void dirExpand(AsmState &st, bool on, const std::string &, const std::string &)
{
    // Holds for EXPAND, NOEXPAND and the X= option of LIST alike, since they all come through
    // here.
    if (st.opt.cMacroExpansionGiven) {
        reportMessage(st, kMsgExpansionSuperseded);
        return;
    }
    st.list.cMacroExpansion = on;
}

void dirBcdirect(AsmState &st, const std::string &, const std::string &operand)
{
    // Only the first comma separates, so the string may contain commas: A, "x,y" passes on the
    // character A and the text x,y.
    std::string::size_type comma = operand.find(',');
    std::string first = trimBlanks(operand.substr(0, comma));
    if (first.size() > 1) {
        reportError(st, kErrExpected, "single character rather than " + first);
        return;
    }
    if (first.empty()) {
        reportError(st, kErrExpected, "single character");
        return;
    }
    std::string rest = comma == std::string::npos ? std::string() : trimBlanks(operand.substr(comma + 1));
    // Tested before the quotes come off, so a missing comma is an error but a quoted empty string
    // is accepted.
    if (rest.empty()) {
        reportError(st, kErrExpected, "string");
        return;
    }
    addDebugMessage(st, first[0], unquoted(rest));
}
