#include "Lex.h"

#include "LexInline.h"
#include "LexScan.h"
#include "Lister.h"
#include "Report.h"
#include "ToolBox.h"

#include <string_view>

// The raw route: a plain file line split and dispatched from its text.

using namespace lexImpl;

namespace {

// Assembles a file line straight from its raw text where preparing it
// could change nothing but its case and tabs: no listing reads its listed
// form, nothing is substituted (no #define, no macro running, no "#"), and
// it is not stored (a macro or WHILE being defined) or taken whole (a
// CBLOCK). False, with nothing done, for any other line.
bool assembleRawLine(AsmState &st, const SourceLine &line)
{
    if (line.cOrigin != Origin::File || !st.opt.cRawLinesAllowed || st.macro.cDefiningMacro || st.macro.cCollectingWhile || st.sym.cInsideCblock
        || (!st.cPass1 && st.opt.cListSwitch) || !st.macro.cDefineTable.empty() || !st.macro.cMacroStack.empty())
        return false;
    RawCodeBuffer buffer;
    RawCode raw;
    const std::string::size_type end =
        takeQuickCode(line.cText, st.src.cTabSize, !st.opt.cCaseSensitive, buffer, raw.cLastTab);
    if (end == std::string::npos)
        return false;
    const std::string_view code(buffer.data(), end);
    const std::string::size_type lead = skipLineBlanks(code, 0);
    if (mayBeSpecialLine(code, lead)) {
        std::string symbol;
        if (classifyForSubstitution(code, lead, symbol) != LineClass::Ordinary)
            return false;
    }

    // What processLine does with a prepared line.
    static const std::string kNothingListed;
    st.src.cSubstEffects = false;
    st.list.cCodeText.clear();
    st.macro.cMacroCallLine = false;
    st.macro.cExitmLine = false;
    raw.cTabSize = st.src.cTabSize;
    raw.cReadable = buffer.size();
    if (splitLine<true>(st, code, raw)) {
        bool assembled = conditionTrue(st) || (st.cond.cIfDepth > 0 && isConditionalWord(st.src.cOpcode));
        if (assembled) {
            checkContiguity(st);
            dispatchLine(st);
        }
    }
    listSourceLine(st, kNothingListed);
    return true;
}

} // namespace

bool assembleNextLine(AsmState &st, std::string &listLine, std::string &codeLine)
{
    SourceLine line;
    if (!readSourceLine(st, line, listLine, codeLine))
        return false;
    if (!st.cStop && !st.src.cEndOfMain && !st.src.cEndSeen && assembleRawLine(st, line))
        return true;
    prepareSourceLine(st, line, listLine, codeLine);
    if (st.cStop || st.src.cEndOfMain || st.src.cEndSeen)
        return false;
    processLine(st, listLine, codeLine);
    return true;
}
