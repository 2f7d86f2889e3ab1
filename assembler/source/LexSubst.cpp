#include "Lex.h"

#include "LexInline.h"
#include "Macro.h"
#include "Parse.h"
#include "Report.h"
#include "ToolBox.h"

#include <cstring>
#include <string_view>

// Substitution: macro arguments, #defines and #v( ) put into a line.

using namespace lexImpl;

namespace {

const int32_t kMaxSubstLevel = 7;
const int32_t kMaxSubstWork = 20000;


} // namespace

namespace lexImpl {

// Appends text with its substitutions to out: macro arguments, #v( ) and,
// with the limit kSubstituteAll, #defines. The bounds count what this level
// itself appended, so nested levels share the buffer.
void substituteInto(AsmState &st, std::string_view text, std::string::size_type limit, bool evaluateV, int32_t level,
                    std::string &out)
{
    if (level > kMaxSubstLevel) {
        st.src.cSubstEffects = true;
        reportError(st, kErrSubstitutionTooComplex);
        out.append(text);
        return;
    }
    bool defines = limit == kSubstituteAll;
    const std::string::size_type base = out.size();
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        std::string::size_type produced = out.size() - base;
        if ((!defines && pos >= limit) || st.src.cSubstWork > kMaxSubstWork || produced > 4 * kMaxSourceLine) {
            if (st.src.cSubstWork > kMaxSubstWork || produced > 4 * kMaxSourceLine)
                st.src.cSubstOverflow = true;
            st.src.cSubstEffects = true;
            out.append(text.substr(pos));
            break;
        }
        char c = text[pos];
        std::string::size_type start = pos;
        if (isBlankOrTab(c)) {
            while (pos < text.size() && isBlankOrTab(text[pos]))
                ++pos;
            out.append(text.substr(start, pos - start));
            continue;
        }
        if (c == '"' || c == '\'') {
            ++pos;
            while (pos < text.size() && text[pos] != c)
                pos += text[pos] == '\\' ? 2 : 1;
            pos = std::min(pos + 1, text.size());
            out.append(text.substr(start, pos - start));
            continue;
        }
        if (!isSymbolChar(c)) {
            while (pos < text.size() && !isBlankOrTab(text[pos]) && text[pos] != '"' && text[pos] != '\''
                   && !isSymbolChar(text[pos]))
                ++pos;
            out.append(text.substr(start, pos - start));
            continue;
        }
        while (pos < text.size() && isSymbolChar(text[pos]))
            ++pos;
        std::string_view word = text.substr(start, pos - start);
        ++st.src.cSubstWork;

        bool valueCall = word.size() > 2 && word[word.size() - 2] == '#'
            && (word.back() == 'V' || word.back() == 'v') && pos < text.size() && text[pos] == '(';
        if (valueCall) {
            st.src.cSubstEffects = true;
            std::string inner = parenthesisedText(st, text, pos, pos);
            inner = substituteText(st, inner, kSubstituteAll, evaluateV, level + 1);
            std::string_view stem = word.substr(0, word.size() - 2);
            if (evaluateV) {
                std::string value = intToText(evaluate(st, inner, false));
                out.append(stem);
                out += value;
            } else {
                out.append(stem);
                out += "#v(";
                out += inner;
                out += ')';
            }
            continue;
        }

        std::string_view replacement;
        std::string expanded;
        bool replaced = macroArgumentView(st, word, replacement);
        if (!replaced && defines)
            replaced = expandDefineUse(st, word, text, pos, expanded, replacement, level);
        if (replaced && replacement != word)
            substituteInto(st, replacement, defines ? kSubstituteAll : std::string::npos, evaluateV, level + 1, out);
        else
            out.append(replaced ? replacement : word);
    }
    if (out.size() - base > kMaxSourceLine)
        st.src.cSubstOverflow = true;
}

} // namespace lexImpl

namespace {

// Calls visit(start, end) for each word of text outside quotes, as
// substitution meets them; false as soon as visit says to stop.
template <class Visit>
bool forEachWord(std::string_view text, Visit visit)
{
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '"' || c == '\'') {
            pos = pastQuoted(text, pos);
            continue;
        }
        if (!isSymbolChar(c)) {
            ++pos;
            continue;
        }
        std::string::size_type start = pos;
        while (pos < text.size() && isSymbolChar(text[pos]))
            ++pos;
        if (!visit(start, pos))
            return false;
    }
    return true;
}

// The words substitution counts in an argument of the innermost call when
// putting it in changes nothing more: no #v( and no word another argument
// replaces; otherwise kArgumentGeneral.
int32_t plainArgumentWords(const AsmState &st, std::string_view argument)
{
    if (argument.size() > kMaxSourceLine || argument.find('#') != std::string_view::npos)
        return kArgumentGeneral;
    int32_t words = 0;
    bool plain = forEachWord(argument, [&](std::string::size_type start, std::string::size_type end) {
        std::string_view word = argument.substr(start, end - start);
        ++words;
        std::string_view replacement;
        return !(macroArgumentView(st, word, replacement) && replacement != word);
    });
    return plain ? words : kArgumentGeneral;
}

// The quick substitution of one line in the innermost call: its words are
// taken one by one, each with the parameter it names (-1 for none), and the
// work is counted as the general way counts it.
struct QuickSubstitution
{
    QuickSubstitution(AsmState &st, std::string_view text, std::string &out)
        : cSt(st), cCall(st.macro.cMacroStack.back()), cText(text), cOut(out), cOuter(st.macro.cMacroStack.size() > 1)
    {
        cOut.clear();
    }

    // False where the general way must decide.
    bool putWord(std::string::size_type start, std::string::size_type end, int32_t parameter)
    {
        std::string_view word = cText.substr(start, end - start);
        ++cWork;
        if (parameter < 0) {
            std::string_view replacement;
            return !(cOuter && macroArgumentView(cSt, word, replacement) && replacement != word);
        }
        size_t index = static_cast<size_t>(parameter);
        // An unbound parameter stays as written.
        if (!cCall.cBound || cCall.cArguments[index] == word)
            return true;
        int32_t &words = cCall.cArgumentWords[index];
        if (words == kArgumentUnknown)
            words = plainArgumentWords(cSt, cCall.cArguments[index]);
        if (words == kArgumentGeneral)
            return false;
        cWork += words;
        cOut.append(cText.substr(cCopied, start - cCopied));
        cOut.append(cCall.cArguments[index]);
        cCopied = end;
        return true;
    }

    // The rest of the line; false where a bound of the general way is in reach.
    bool finish()
    {
        cOut.append(cText.substr(cCopied));
        if (cWork > kMaxSubstWork || cOut.size() > 4 * kMaxSourceLine)
            return false;
        cSt.src.cSubstWork = cWork;
        cSt.src.cSubstOverflow = cOut.size() > kMaxSourceLine;
        return true;
    }

    AsmState &cSt;
    MacroCall &cCall;
    std::string_view cText;
    std::string &cOut;
    bool cOuter;
    int32_t cWork = 0;
    std::string::size_type cCopied = 0;
};

// The usual substitution of a line in a macro call when no #define exists
// and the line holds no #v( ): the innermost call's arguments copied in,
// each known to need nothing more, with the work counted as the general
// way counts it. False, with nothing changed, where the general way must
// decide (an argument of an outer call, a plain bound in reach).
bool substituteArguments(AsmState &st, std::string_view text, std::string &out)
{
    QuickSubstitution quick(st, text, out);
    const std::vector<std::string> &parameters = quick.cCall.cDef->cParameters;
    bool plain = forEachWord(text, [&](std::string::size_type start, std::string::size_type end) {
        std::string_view word = text.substr(start, end - start);
        size_t index = 0;
        while (index < parameters.size() && parameters[index] != word)
            ++index;
        return quick.putWord(start, end, index == parameters.size() ? -1 : static_cast<int32_t>(index));
    });
    return plain && quick.finish();
}


} // namespace

namespace lexImpl {

// The words of a macro body line's code part, as substitution meets them,
// with the parameter each names.
void findBodyWords(const MacroDef &def, MacroBodyLine &body)
{
    std::string_view text = body.cCode;
    body.cWords.clear();
    forEachWord(text, [&](std::string::size_type start, std::string::size_type end) {
        std::string_view word = text.substr(start, end - start);
        MacroBodyLine::Word found;
        found.cStart = static_cast<uint16_t>(start);
        found.cSize = static_cast<uint16_t>(word.size());
        for (size_t i = 0; i < def.cParameters.size(); ++i)
            if (def.cParameters[i] == word) {
                found.cParameter = static_cast<int32_t>(i);
                break;
            }
        body.cWords.push_back(found);
        return true;
    });
}

// substituteArguments for a body line of the innermost call, from the words
// found in it beforehand.
bool substituteBodyLine(AsmState &st, const MacroBodyLine &body, std::string &out)
{
    QuickSubstitution quick(st, body.cCode, out);
    for (const MacroBodyLine::Word &found : body.cWords)
        if (!quick.putWord(found.cStart, found.cStart + found.cSize, found.cParameter))
            return false;
    return quick.finish();
}

// A whole line's substitution in place: Error[106] past 7 levels,
// Error[148] when the result grew past 200 characters.
void substituteLineInPlace(AsmState &st, std::string &text, std::string::size_type limit, bool evaluateV)
{
    // Nothing to put in: the common case stays cheap.
    if (st.macro.cDefineTable.empty() && st.macro.cMacroStack.empty() && !hasValueCall(text))
        return;
    std::string &result = st.src.cSubstituted;
    bool quick = limit == kSubstituteAll && st.macro.cDefineTable.empty() && !st.macro.cMacroStack.empty()
        && std::memchr(text.data(), '#', text.size()) == nullptr && substituteArguments(st, text, result);
    if (!quick) {
        st.src.cSubstOverflow = false;
        st.src.cSubstWork = 0;
        result.clear();
        substituteInto(st, text, limit, evaluateV, 0, result);
    }
    if (st.src.cSubstOverflow) {
        reportError(st, kErrExpandedLineTooLong);
        result.resize(std::min(result.size(), kMaxSourceLine));
    }
    text.swap(result);
}

} // namespace lexImpl

std::string substituteLine(AsmState &st, const std::string &text, std::string::size_type limit, bool evaluateV)
{
    std::string result = text;
    substituteLineInPlace(st, result, limit, evaluateV);
    return result;
}

std::string substituteText(AsmState &st, const std::string &text, std::string::size_type limit, bool evaluateV,
                           int32_t level)
{
    std::string out;
    substituteInto(st, text, limit, evaluateV, level, out);
    return out;
}
