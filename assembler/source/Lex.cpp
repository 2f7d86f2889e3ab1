#include "Lex.h"

#include "AsciiCase.h"
#include "AsmInit.h"
#include "CodeGen.h"
#include "Directiv.h"
#include "Encoders.h"
#include "Lister.h"
#include "Macro.h"
#include "ObjFile.h"
#include "Parse.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- Line supply ----

// Where the line that starts at pos ends: its newline, or the text's end.
// Lines are short, so whole blocks of 16 are searched inline and only the
// last few characters through the library.
std::string::size_type lineEnd(const std::string &text, std::string::size_type pos)
{
#if defined(__SSE2__)
    const __m128i newlines = _mm_set1_epi8('\n');
    for (; pos + 16 <= text.size(); pos += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + pos));
        uint32_t found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, newlines)));
        if (found != 0)
            return pos + static_cast<std::string::size_type>(std::countr_zero(found));
    }
#endif
    std::string::size_type end = text.find('\n', pos);
    return end == std::string::npos ? text.size() : end;
}

// The next line of the innermost open file, a view into its text (which
// its source-file record keeps); false at its end.
bool readFileLine(OpenSource &source, std::string_view &line)
{
    const std::string &text = *source.cText;
    if (source.cPos >= text.size())
        return false;
    std::string::size_type end = lineEnd(text, source.cPos);
    line = std::string_view(text).substr(source.cPos, end - source.cPos);
    source.cPos = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

// Closes the innermost include file at its end.
void closeInclude(AsmState &st)
{
    OpenSource &source = st.cOpenSources.back();
    SourceFileRecord &record = st.cSourceFiles[source.cRecord];
    record.cLineCount = record.cLinesRead;
    if (st.cPass1 && st.cObjectSwitch)
        addEofSymbol(st);
    st.cOpenSources.pop_back();
    for (auto it = st.cNesting.rbegin(); it != st.cNesting.rend(); ++it)
        if (*it == kNestInclude) {
            st.cNesting.erase(std::next(it).base());
            break;
        }
}

enum class Origin { File, Macro, While };

// A raw line from the innermost supply: a macro body, a WHILE loop or the
// files; false at the end of the main file.
bool readRawLine(AsmState &st, std::string_view &line, Origin &origin, uint32_t &lineNumber, uint16_t &fileNumber,
                 MacroBodyLine *&body)
{
    body = nullptr;
    for (;;) {
        uint8_t kind = kNestInclude;
        for (auto it = st.cNesting.rbegin(); it != st.cNesting.rend(); ++it)
            if (*it != kNestIf) {
                kind = *it;
                break;
            }
        if (kind == kNestMacro && !st.cMacroStack.empty()) {
            // A view into the body, which the macro's table entry keeps.
            body = nextMacroBodyLine(st, lineNumber, fileNumber);
            if (!body)
                continue;
            line = body->cText;
            origin = Origin::Macro;
            // An object file's line numbers name the file being read.
            if (st.cObjectSwitch && !st.cOpenSources.empty())
                fileNumber = st.cSourceFiles[st.cOpenSources.back().cRecord].cNumber;
            return true;
        }
        if (kind == kNestWhile && !st.cWhileStack.empty()) {
            nextWhileLine(st, st.cRawLine, lineNumber, fileNumber);
            line = st.cRawLine;
            origin = Origin::While;
            return true;
        }
        origin = Origin::File;
        if (st.cOpenSources.empty())
            return false;
        if (readFileLine(st.cOpenSources.back(), line))
            return true;
        if (st.cOpenSources.size() == 1)
            return false;
        closeInclude(st);
    }
}

// Whether text is word, letters compared without case.
bool wordIs(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::string::size_type i = 0; i < word.size(); ++i)
        if (asciiUpper(text[i]) != word[i])
            return false;
    return true;
}

// How a line is substituted, chosen by its first word.
enum class LineClass { Ordinary, Ifdef, Define };

// Whether the first word, from start, may be IFDEF, IFNDEF, DEFINE or
// UNDEFINE (with or without "#"), by its first two letters.
inline bool mayBeSpecialLine(std::string_view code, std::string::size_type start)
{
    std::string::size_type plain = start < code.size() && code[start] == '#' ? start + 1 : start;
    if (plain + 2 > code.size())
        return false;
    char first = static_cast<char>(code[plain] & ~0x20);
    char second = static_cast<char>(code[plain + 1] & ~0x20);
    return (first == 'I' && second == 'F') || (first == 'D' && second == 'E') || (first == 'U' && second == 'N');
}

// start is where the code's first non-blank is, or its end.
LineClass classifyForSubstitution(std::string_view code, std::string::size_type start, std::string &symbol)
{
    if (start == code.size())
        return LineClass::Ordinary;
    std::string::size_type plain = code[start] == '#' ? start + 1 : start;
    if (!mayBeSpecialLine(code, start))
        return LineClass::Ordinary;
    // Only words of 5 to 8 characters can be one of the four.
    std::string::size_type end = plain;
    std::string::size_type most = std::min(code.size(), plain + 9);
    while (end < most && !isBlankOrTab(code[end]))
        ++end;
    std::string_view word = code.substr(plain, end - plain);
    if (word.size() < 5 || word.size() > 8)
        return LineClass::Ordinary;
    if (wordIs(word, "IFDEF") || wordIs(word, "IFNDEF")) {
        std::string::size_type at = end;
        while (at < code.size() && isBlankOrTab(code[at]))
            ++at;
        std::string::size_type stop = at;
        while (stop < code.size() && !isBlankOrTab(code[stop]))
            ++stop;
        symbol.assign(code.substr(at, stop - at));
        return LineClass::Ifdef;
    }
    if (wordIs(word, "DEFINE") || wordIs(word, "UNDEFINE"))
        return LineClass::Define;
    return LineClass::Ordinary;
}

// The innermost level is a macro call with a parameter of that name.
bool isCallParameter(const AsmState &st, const std::string &name)
{
    if (st.cNesting.empty() || st.cNesting.back() != kNestMacro || st.cMacroStack.empty())
        return false;
    for (const std::string &parameter : st.cMacroStack.back().cDef->cParameters)
        if (parameter == name)
            return true;
    return false;
}

// A "#v(" (or "#V(") in the first size characters.
bool hasValueCall(std::string_view text, std::string::size_type size = std::string::npos)
{
    size = std::min(size, text.size());
    for (std::string::size_type at = text.find('#'); at != std::string::npos && at + 2 < size;
         at = text.find('#', at + 1))
        if ((text[at + 1] == 'V' || text[at + 1] == 'v') && text[at + 2] == '(')
            return true;
    return false;
}

// The first ";" outside quoted text, or the text's length.
std::string::size_type commentAt(std::string_view line)
{
    char quote = 0;
    for (std::string::size_type i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            return i;
        }
    }
    return line.size();
}

void expandTabsView(std::string_view line, int32_t tabSize, std::string::size_type limit, std::string &result)
{
    std::string::size_type size = tabSize > 0 ? static_cast<std::string::size_type>(tabSize) : 1;
    result.clear();
    // Whole runs between tabs at a time.
    std::string::size_type pos = 0;
    while (pos < line.size() && result.size() < limit) {
        std::string::size_type tab = line.find('\t', pos);
        std::string::size_type runEnd = tab == std::string::npos ? line.size() : tab;
        result.append(line.substr(pos, std::min(runEnd - pos, limit - result.size())));
        if (tab == std::string::npos || result.size() >= limit)
            break;
        std::string::size_type blanks = size - result.size() % size;
        result.append(std::min(blanks, limit - result.size()), ' ');
        pos = tab + 1;
    }
}

// A source line's tab expansion up to column 200, built in a fixed buffer
// and stored with one copy.
void expandLineTabs(std::string_view raw, int32_t tabSize, std::string &result)
{
    char buffer[kMaxSourceLine];
    const std::string::size_type size = tabSize > 0 ? static_cast<std::string::size_type>(tabSize) : 1;
    std::string::size_type width = 0;
    std::string::size_type pos = 0;
    while (pos < raw.size() && width < kMaxSourceLine) {
        const void *tab = std::memchr(raw.data() + pos, '\t', raw.size() - pos);
        std::string::size_type runEnd = tab ? static_cast<std::string::size_type>(static_cast<const char *>(tab) - raw.data())
                                            : raw.size();
        std::string::size_type run = std::min(runEnd - pos, kMaxSourceLine - width);
        std::memcpy(buffer + width, raw.data() + pos, run);
        width += run;
        if (!tab || width >= kMaxSourceLine)
            break;
        std::string::size_type blanks = std::min(size - width % size, kMaxSourceLine - width);
        std::memset(buffer + width, ' ', blanks);
        width += blanks;
        pos = runEnd + 1;
    }
    result.assign(buffer, width);
}

// The code part of a listed line (before its comment), upper-cased outside
// quotes unless case matters; returns where the comment starts. A line
// with no quote before its first ";" takes the quick way.
std::string::size_type takeCodePart(std::string_view line, bool foldCase, std::string &code)
{
    std::string::size_type stop = line.size();
    if (const void *semicolon = std::memchr(line.data(), ';', line.size()))
        stop = static_cast<std::string::size_type>(static_cast<const char *>(semicolon) - line.data());
    if (std::memchr(line.data(), '"', stop) || std::memchr(line.data(), '\'', stop)) {
        std::string::size_type comment = commentAt(line);
        code.assign(line.substr(0, comment));
        if (foldCase)
            upperCaseUnquotedInPlace(code);
        return comment;
    }
    code.assign(line.substr(0, stop));
    if (foldCase)
        for (char &c : code)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return stop;
}

// The comment position takeCodePart finds in a listed line.
std::string::size_type codePartEnd(std::string_view line)
{
    std::string::size_type stop = line.size();
    if (const void *semicolon = std::memchr(line.data(), ';', line.size()))
        stop = static_cast<std::string::size_type>(static_cast<const char *>(semicolon) - line.data());
    if (std::memchr(line.data(), '"', stop) || std::memchr(line.data(), '\'', stop))
        return commentAt(line);
    return stop;
}

// Eight characters at a time: whether any equals a given one (exact for
// "any", which is all that is asked), and the letters upper-cased.
constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

inline uint64_t anyByteIs(uint64_t block, char c)
{
    uint64_t x = block ^ (kEveryByte * static_cast<unsigned char>(c));
    return (x - kEveryByte) & ~x & kHighBits;
}

inline uint64_t upperCaseBlock(uint64_t block)
{
    uint64_t low = block & ~kHighBits;
    uint64_t fromA = low + kEveryByte * (0x80 - 'a');
    uint64_t pastZ = low + kEveryByte * (0x80 - 'z' - 1);
    uint64_t lower = ~block & (fromA ^ pastZ) & kHighBits;
    return block ^ (lower >> 2);
}

// Puts the blanks of a tab at width in buffer (room for 8 more past the
// limit), stopping at the limit; returns the new width.
inline std::string::size_type putTab(char *buffer, std::string::size_type width, std::string::size_type size)
{
    std::string::size_type blanks = std::min(size - width % size, kMaxSourceLine - width);
    if (blanks <= 8) {
        const uint64_t spaces = kEveryByte * ' ';
        std::memcpy(buffer + width, &spaces, 8);
    } else {
        std::memset(buffer + width, ' ', blanks);
    }
    return width + blanks;
}

// takeCodePart of the line's listed form (tabs expanded when expand, cut
// at column 200) taken straight from the raw line, without the listed form.
// False, with code undefined, when a quote comes before the comment: the
// caller then builds the listed form. full is set when the listed form
// would have reached column 200, lead to where the code's first non-blank
// is (or its end), hash when the code holds a "#".
bool takeRawCodePart(std::string_view raw, bool expand, int32_t tabSize, bool foldCase, std::string &code, bool &full,
                     std::string::size_type &lead, bool &hash)
{
    // Eight characters at a time, stored whole: the buffer has room past
    // the limit for a last block.
    char buffer[kMaxSourceLine + 8];
    const std::string::size_type size = tabSize > 0 ? static_cast<std::string::size_type>(tabSize) : 1;
    const char *text = raw.data();
    const std::string::size_type count = raw.size();
    std::string::size_type width = 0;
    std::string::size_type i = 0;
    for (; i < count && width < kMaxSourceLine && (text[i] == ' ' || text[i] == '\t'); ++i) {
        if (text[i] == '\t' && expand)
            width = putTab(buffer, width, size);
        else
            buffer[width++] = text[i];
    }
    lead = width;
    uint64_t hashes = 0;
    while (i < count && width < kMaxSourceLine) {
        if (width + 8 <= kMaxSourceLine) {
            // The next eight characters or fewer, the rest zero (no character
            // looked for); the first one looked for ends the plain stretch.
            std::string::size_type take = std::min<std::string::size_type>(count - i, 8);
            uint64_t block = 0;
            if (take == 8)
                std::memcpy(&block, text + i, 8);
            else
                std::memcpy(&block, text + i, take);
            uint64_t special = anyByteIs(block, ';') | anyByteIs(block, '"') | anyByteIs(block, '\'')
                | (expand ? anyByteIs(block, '\t') : 0);
            std::string::size_type plain = take;
            if (special) {
                plain = static_cast<std::string::size_type>(std::countr_zero(special)) / 8;
                block &= plain == 0 ? 0 : ~uint64_t(0) >> (64 - 8 * plain);
            }
            hashes |= anyByteIs(block, '#');
            if (foldCase)
                block = upperCaseBlock(block);
            std::memcpy(buffer + width, &block, 8);
            i += plain;
            width += plain;
            if (!special)
                continue;
        } else if (text[i] != ';' && text[i] != '\t' && text[i] != '"' && text[i] != '\'') {
            // Near the limit, one at a time.
            char c = text[i++];
            hashes |= c == '#';
            buffer[width++] = foldCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            continue;
        }
        char c = text[i++];
        if (c == ';')
            break;
        if (c == '\t' && expand) {
            width = putTab(buffer, width, size);
            continue;
        }
        if (c == '"' || c == '\'')
            return false;
        // A tab taken as it is.
        buffer[width++] = c;
    }
    // A comment found before column 200 leaves the code part short of it.
    full = width >= kMaxSourceLine;
    hash = hashes != 0;
    code.assign(buffer, width);
    return true;
}

// Whether the code part of a raw line reaches past column 200 once its tabs
// are expanded. Only a line whose expansion was cut at column 200 needs it.
bool codeTooLong(std::string_view raw, int32_t tabSize)
{
    // The code part is never wider than the whole line.
    std::string::size_type size = tabSize > 0 ? static_cast<std::string::size_type>(tabSize) : 1;
    std::string::size_type width = 0;
    for (char c : raw) {
        width += c == '\t' ? size - width % size : 1;
        if (width > kMaxSourceLine)
            break;
    }
    if (width <= kMaxSourceLine)
        return false;
    std::string_view code = raw.substr(0, commentAt(raw));
    while (!code.empty() && isBlankOrTab(code.back()))
        code.remove_suffix(1);
    std::string expanded;
    expandTabsView(code, tabSize, kMaxSourceLine + 1, expanded);
    return expanded.size() > kMaxSourceLine;
}

// ---- Substitution ----

const int32_t kMaxSubstLevel = 7;
const int32_t kMaxSubstWork = 20000;

// Appends text with its substitutions to out: macro arguments, #v( ) and,
// with the limit kSubstituteAll, #defines. The bounds count what this level
// itself appended, so nested levels share the buffer.
void substituteInto(AsmState &st, std::string_view text, std::string::size_type limit, bool evaluateV, int32_t level,
                    std::string &out)
{
    if (level > kMaxSubstLevel) {
        st.cSubstEffects = true;
        reportError(st, kErrSubstitutionTooComplex);
        out.append(text);
        return;
    }
    bool defines = limit == kSubstituteAll;
    const std::string::size_type base = out.size();
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        std::string::size_type produced = out.size() - base;
        if ((!defines && pos >= limit) || st.cSubstWork > kMaxSubstWork || produced > 4 * kMaxSourceLine) {
            if (st.cSubstWork > kMaxSubstWork || produced > 4 * kMaxSourceLine)
                st.cSubstOverflow = true;
            st.cSubstEffects = true;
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
        ++st.cSubstWork;

        bool valueCall = word.size() > 2 && word[word.size() - 2] == '#'
            && (word.back() == 'V' || word.back() == 'v') && pos < text.size() && text[pos] == '(';
        if (valueCall) {
            st.cSubstEffects = true;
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
        st.cSubstOverflow = true;
}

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
        : cSt(st), cCall(st.cMacroStack.back()), cText(text), cOut(out), cOuter(st.cMacroStack.size() > 1)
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
        cSt.cSubstWork = cWork;
        cSt.cSubstOverflow = cOut.size() > kMaxSourceLine;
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
    if (st.cDefineTable.empty() && st.cMacroStack.empty() && !hasValueCall(text))
        return;
    std::string &result = st.cSubstituted;
    bool quick = limit == kSubstituteAll && st.cDefineTable.empty() && !st.cMacroStack.empty()
        && std::memchr(text.data(), '#', text.size()) == nullptr && substituteArguments(st, text, result);
    if (!quick) {
        st.cSubstOverflow = false;
        st.cSubstWork = 0;
        result.clear();
        substituteInto(st, text, limit, evaluateV, 0, result);
    }
    if (st.cSubstOverflow) {
        reportError(st, kErrExpandedLineTooLong);
        result.resize(std::min(result.size(), kMaxSourceLine));
    }
    text.swap(result);
}

// ---- Split ----

// What a line's next token is.
enum class TokenKind { End, Illegal, Assignment, Word };

// The kind of the token at pos (after the blanks) and, for all but a word,
// its length.
TokenKind tokenAt(std::string_view line, std::string::size_type pos, std::string::size_type &size)
{
    if (pos >= line.size())
        return TokenKind::End;
    // The assignment operators: "<<=", ">>=", "++", "--" and a character
    // of "+-*/%&|^" followed by "=".
    char c = line[pos];
    if (isSymbolStart(c))
        return TokenKind::Word;
    char next = pos + 1 < line.size() ? line[pos + 1] : '\0';
    size = 0;
    if ((c == '<' || c == '>') && next == c && pos + 2 < line.size() && line[pos + 2] == '=')
        size = 3;
    else if ((c == '+' || c == '-') && next == c)
        size = 2;
    else if (next == '=' && std::strchr("+-*/%&|^", c) != nullptr && c != '\0')
        size = 2;
    else if (c == '=')
        size = 1;
    if (size != 0)
        return TokenKind::Assignment;
    size = 1;
    return TokenKind::Illegal;
}

// Blanks and tabs from pos; a run of eight blanks (a tab expanded) at a time.
std::string::size_type skipLineBlanks(std::string_view line, std::string::size_type pos)
{
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t blanks = 0x2020202020202020ull;
        while (pos + 8 <= line.size()) {
            uint64_t chunk;
            std::memcpy(&chunk, line.data() + pos, 8);
            if (chunk != blanks) {
                pos += static_cast<std::string::size_type>(std::countr_zero(chunk ^ blanks) / 8);
                break;
            }
            pos += 8;
        }
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    return pos;
}

// The bytes of a key that a word of n characters keeps.
constexpr std::array<std::array<unsigned char, kLongestWord>, kLongestWord + 1> kKeyMasks = [] {
    std::array<std::array<unsigned char, kLongestWord>, kLongestWord + 1> masks{};
    for (size_t n = 0; n <= kLongestWord; ++n)
        for (size_t i = 0; i < n; ++i)
            masks[n][i] = 0xFF;
    return masks;
}();

// The key of the word of size characters at text; the caller has checked
// that size is at most 16 and that available characters can be read there.
[[gnu::always_inline]] inline void makeTokenKey(const char *text, std::string::size_type size,
                                                std::string::size_type available, WordKey &key)
{
    if (available >= kLongestWord) {
        uint64_t mask[2];
        std::memcpy(mask, kKeyMasks[size].data(), sizeof mask);
        std::memcpy(&key.cLow, text, 8);
        std::memcpy(&key.cHigh, text + 8, 8);
        key.cLow &= mask[0];
        key.cHigh &= mask[1];
    } else {
        unsigned char bytes[kLongestWord] = {};
        for (std::string::size_type i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(text[i]);
        std::memcpy(&key.cLow, bytes, 8);
        std::memcpy(&key.cHigh, bytes + 8, 8);
    }
    key.cLow = upperCaseBytes(key.cLow);
    if (size > 8)
        key.cHigh = upperCaseBytes(key.cHigh);
}

// A word of the line with its rows in the vocabulary (null when no table
// has it).
struct Word
{
    std::string_view cText;
    const WordRows *cRows = nullptr;
};

// The word that starts at pos (a symbol start), looked up; pos is left
// after it. readable characters can be read from the line's start (at
// least its length; the bytes past its end only fill the key's masked part).
[[gnu::always_inline]] inline Word scanWord(std::string_view line, std::string::size_type &pos,
                                           std::string::size_type readable)
{
    std::string::size_type start = pos;
    ++pos;
    while (pos < line.size() && isSymbolChar(line[pos]))
        ++pos;
    Word word;
    word.cText = line.substr(start, pos - start);
    // Symbol characters hold no NUL, so the key is the word's own.
    if (word.cText.size() <= kLongestWord) {
        WordKey key;
        makeTokenKey(line.data() + start, word.cText.size(), readable - start, key);
        word.cRows = findWordKey(key);
    }
    return word;
}

// The row of a word among the instructions of a core, 0 when it has none
// there or when it is an extended instruction with the extended mode off.
int32_t instructionRow(const AsmState &st, const WordRows *rows, uint8_t coreType, uint16_t &rule)
{
    int32_t slot = instructionSlot(coreType);
    if (!rows || slot < 0 || rows->cRows[slot] == 0)
        return 0;
    uint16_t found = rows->cRules[slot];
    if (found >= kOperandRequiredExtended && !st.cExtendedOn)
        return 0;
    rule = found;
    return rows->cRows[slot];
}

int32_t pseudoOpRow(const WordRows *rows, uint8_t coreType)
{
    int32_t slot = pseudoOpSlot(coreType);
    return rows && slot >= 0 ? rows->cRows[slot] : 0;
}

// An instruction of any core, for a line assembled before a processor is
// chosen: it is taken as an instruction and the encoder reports that no
// processor is selected.
int32_t findAnyInstruction(const AsmState &st, const WordRows *rows, uint16_t &rule)
{
    static const uint8_t cores[] = {1, 2, 3, 4, 7};
    for (uint8_t core : cores) {
        if (int32_t row = instructionRow(st, rows, core, rule))
            return row;
        if (int32_t row = pseudoOpRow(rows, core)) {
            rule = rows->cRules[pseudoOpSlot(core)] ? kOperandRequired : kOperandNone;
            return row;
        }
    }
    return 0;
}

// How the split finds a line's text: a prepared code part, or a raw one,
// a file line's code part as read (no quote, no "#", short of the column
// limit) with its letters already upper-cased unless case matters, whose
// tabs inside an operand are expanded at their columns as it is copied out.
struct RawCode
{
    int32_t cTabSize = 8;
    // Where the line's last tab is (npos for none), and how many characters
    // can be read from its start.
    std::string::size_type cLastTab = std::string::npos;
    std::string::size_type cReadable = 0;
};

// out made text: what assign does, without its care for text inside out.
inline void assignView(std::string &out, std::string_view text)
{
    out.clear();
    out.append(text.data(), text.size());
}

// The operand from first to last (blanks trimmed on both sides), as the
// prepared line would show it; the raw line is short of the limit, so the
// field limit is never reached there.
template <bool Raw>
inline void takeOperand(std::string &out, std::string_view line, std::string::size_type first,
                        std::string::size_type last, const RawCode &raw)
{
    if constexpr (!Raw) {
        out.assign(line.substr(first, std::min(last - first, kMaxField)));
    } else {
        std::string_view text = line.substr(first, last - first);
        if (raw.cLastTab == std::string::npos || raw.cLastTab < first
            || std::memchr(text.data(), '\t', text.size()) == nullptr) {
            assignView(out, text);
            return;
        }
        // A tab stops at the next multiple of the tab size counted from the
        // start of the line.
        std::string::size_type size = raw.cTabSize > 0 ? static_cast<std::string::size_type>(raw.cTabSize) : 1;
        std::string::size_type column = 0;
        for (char c : line.substr(0, first))
            column += c == '\t' ? size - column % size : 1;
        out.clear();
        for (char c : text) {
            if (c == '\t') {
                std::string::size_type blanks = size - column % size;
                out.append(blanks, ' ');
                column += blanks;
            } else {
                out += c;
                ++column;
            }
        }
    }
}

// The kind of an opcode word (0 when it is none) with its row; in column 1
// the kind's warning. The operand is the rest of the line from restAt.
template <bool Raw>
[[gnu::always_inline]] inline int32_t classifyWord(AsmState &st, const Word &word, bool column1, bool hashLine,
                                                   std::string_view line, std::string::size_type restAt, int32_t &row,
                                                   const RawCode &raw)
{
    const WordRows *rows = word.cRows;
    bool required = false;
    bool none = false;
    int32_t kind = 0;
    uint16_t rule = kOperandOptional;

    // The order of precedence is instruction, special mnemonic, directive,
    // macro.
    if (st.cCoreType == 0)
        row = findAnyInstruction(st, rows, rule);
    else
        row = instructionRow(st, rows, st.cCoreType, rule);
    if (row) {
        kind = kLineInstruction;
        required = rule == kOperandRequired || rule == kOperandRequiredExtended;
        none = rule == kOperandNone || rule == kOperandNoneExtended;
        if (column1 && st.cColumn1Warnings)
            reportWarning(st, kWarnFoundOpcodeInColumn1);
    } else if ((row = pseudoOpRow(rows, st.cCoreType)) != 0) {
        kind = kLinePseudoOp;
        required = rows->cRules[pseudoOpSlot(st.cCoreType)] == 1;
        none = !required;
        if (column1 && st.cColumn1Warnings)
            reportWarning(st, kWarnFoundPseudoOpInColumn1);
    } else if (rows && (row = rows->cRows[kDirectiveSlot]) != 0) {
        rule = rows->cRules[kDirectiveSlot];
        kind = kLineDirective;
        required = rule == kOperandRequired;
        none = rule == kOperandNone;
        if (column1 && st.cColumn1Warnings && !hashLine)
            reportWarning(st, kWarnFoundDirectiveInColumn1);
    } else if (st.cMacros.empty() || !findMacro(st, word.cText)) {
        return 0;
    }

    // The operand is the rest of the line after the word, trimmed.
    // (Mostly a single blank stands before it.)
    std::string::size_type first = std::min(restAt, line.size());
    std::string::size_type last = line.size();
    while (first < last && (line[first] == ' ' || line[first] == '\t'))
        ++first;
    while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t'))
        --last;
    if (!kind) {
        if (column1 && st.cColumn1Warnings)
            reportWarning(st, kWarnFoundMacroCallInColumn1);
        takeOperand<Raw>(st.cOperand, line, first, last, raw);
        row = 0;
        return kLineMacroCall;
    }
    if (none) {
        if (last > first)
            reportWarning(st, kWarnExtraneousArguments);
    } else if (last > first) {
        takeOperand<Raw>(st.cOperand, line, first, last, raw);
    } else if (required) {
        reportError(st, kErrMissingArguments);
        return -1;
    }
    return kind;
}

// The word, without a leading "#" or ".", is one the conditional
// structure follows inside skipped blocks.
bool isConditionalWord(std::string_view word)
{
    if (!word.empty() && (word[0] == '#' || word[0] == '.'))
        word.remove_prefix(1);
    char plain[8];
    if (word.size() > sizeof plain)
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        plain[i] = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
    std::string_view upper(plain, word.size());
    return upper == "IF" || upper == "IFDEF" || upper == "IFNDEF" || upper == "ELSE" || upper == "ENDIF"
        || upper == "FI" || upper == "END";
}

// Keeps __CONFIG and __IDLOCS lines together in object mode.
void followContiguity(AsmState &st)
{
    bool config = false;
    bool idlocs = false;
    bool output = st.cLineKind == kLineInstruction || st.cLineKind == kLinePseudoOp;
    if (st.cLineKind == kLineDirective && st.cRow >= 1 && st.cRow <= kDirectiveCount) {
        const DirectiveRow &row = kDirectives[st.cRow - 1];
        config = row.cHandler == DirHandler::Fuses;
        idlocs = row.cHandler == DirHandler::Idlocs;
        output = row.cOutput != 0;
    }
    if (config) {
        if (st.cObjectSwitch && st.cConfigMark) {
            reportError(st, kErrConfigNotContiguous);
            st.cConfigMark = false;
        } else {
            st.cConfigSeen = true;
        }
    } else if (output && st.cConfigSeen) {
        st.cConfigMark = true;
    }
    if (idlocs) {
        if (st.cObjectSwitch && st.cIdMark) {
            reportError(st, kErrIdlocNotContiguous);
            st.cIdMark = false;
        } else {
            st.cIdSeen = true;
        }
    } else if (output && st.cIdSeen) {
        st.cIdMark = true;
    }
}

inline void checkContiguity(AsmState &st)
{
    // Only a directive can start either kind of line; until one has, no
    // other line changes anything here.
    if (st.cLineKind == kLineDirective || st.cConfigSeen || st.cIdSeen)
        followContiguity(st);
}

void dispatchLine(AsmState &st)
{
    switch (st.cLineKind) {
    case kLineDirective:
        dispatchDirective(st, st.cRow, st.cLabel, st.cOperand);
        break;
    case kLineInstruction:
        setListLocation(st);
        if (!st.cLabel.empty())
            defineAddressLabel(st, st.cLabel);
        runInstructionHandler(st, st.cRow, st.cOperand);
        break;
    case kLinePseudoOp: {
        setListLocation(st);
        if (!st.cLabel.empty())
            defineAddressLabel(st, st.cLabel);
        int32_t count = 0;
        const PseudoOpRow *table = pseudoOpTable(st.cCoreType, count);
        if (table && st.cRow >= 1 && st.cRow <= count && table[st.cRow - 1].cPrefix >= 0)
            emitWord(st, table[st.cRow - 1].cPrefix);
        runPseudoOpHandler(st, st.cRow, st.cOperand);
        break;
    }
    case kLineAssignment:
        runAssignment(st, st.cLabel, st.cOpcode, st.cOperand);
        break;
    case kLineMacroCall:
        if (!st.cLabel.empty())
            defineAddressLabel(st, st.cLabel);
        callMacro(st, st.cOpcode, st.cOperand);
        break;
    default:
        if (!st.cLabel.empty()) {
            setListLocation(st);
            defineAddressLabel(st, st.cLabel);
        }
        break;
    }
}

} // namespace

// ---- Supply ----

std::string::size_type commentPosition(const std::string &line)
{
    return commentAt(line);
}

void expandTabsInto(const std::string &line, int32_t tabSize, std::string::size_type limit, std::string &result)
{
    expandTabsView(line, tabSize, limit, result);
}

std::string expandTabs(const std::string &line, int32_t tabSize, std::string::size_type limit)
{
    std::string result;
    expandTabsView(line, tabSize, limit, result);
    return result;
}

void openMainSource(AsmState &st, std::string text)
{
    st.cOpenSources.clear();
    OpenSource main;
    main.cRecord = 0;
    main.cText = std::make_shared<const std::string>(std::move(text));
    if (!st.cSourceFiles.empty())
        st.cSourceFiles[0].cText = main.cText;
    st.cOpenSources.push_back(std::move(main));
}

void rewindMainSource(AsmState &st)
{
    if (st.cOpenSources.empty())
        return;
    st.cOpenSources.resize(1);
    st.cOpenSources[0].cPos = 0;
}

namespace {

inline void trimCodeEnd(std::string &code)
{
    while (!code.empty() && isBlankOrTab(code.back()))
        code.pop_back();
}

// Takes a macro body line apart on its first expansion in the pass; false
// when its code part is not for the quick way (a quote before its comment).
bool prepareBodyLine(const AsmState &st, MacroBodyLine &body)
{
    if (body.cPrepared == MacroBodyLine::Prepared::No) {
        bool full = false;
        bool hash = false;
        std::string::size_type lead = 0;
        body.cPrepared = MacroBodyLine::Prepared::Quoted;
        if (takeRawCodePart(body.cText, false, st.cTabSize, !st.cCaseSensitive, body.cCode, full, lead, hash)) {
            std::string symbol;
            body.cPrepared = MacroBodyLine::Prepared::Yes;
            body.cLead = static_cast<uint16_t>(lead);
            body.cHash = hash;
            body.cOrdinary = classifyForSubstitution(body.cCode, lead, symbol) == LineClass::Ordinary;
            findBodyWords(*st.cMacroStack.back().cDef, body);
        }
    }
    return body.cPrepared == MacroBodyLine::Prepared::Yes;
}

// A line as the innermost supply gives it, before it is prepared: a view
// into the file's text or into a body line.
struct SourceLine
{
    std::string_view cText;
    Origin cOrigin = Origin::File;
    MacroBodyLine *cBody = nullptr;
};

// Reads the next line and sets where it comes from and what every line
// starts from; false, with the list and code buffers emptied, at the end
// of the main file.
bool readSourceLine(AsmState &st, SourceLine &line, std::string &listLine, std::string &codeLine)
{
    st.cRelocatable = false;
    st.cCodeTooLong = false;
    uint32_t lineNumber = 0;
    uint16_t fileNumber = 0;
    if (!readRawLine(st, line.cText, line.cOrigin, lineNumber, fileNumber, line.cBody)) {
        st.cEndOfMain = true;
        listLine.clear();
        codeLine.clear();
        return false;
    }
    if (line.cOrigin == Origin::File) {
        SourceFileRecord &record = st.cSourceFiles[st.cOpenSources.back().cRecord];
        ++record.cLinesRead;
        st.cCurrentFile = record.cNumber;
        st.cCurrentLine = record.cLinesRead;
        if (!st.cPass1)
            updateProgress(st);
    } else {
        st.cCurrentFile = fileNumber;
        st.cCurrentLine = lineNumber;
    }
    st.cListLocation = st.cCoreType == 7 ? st.cLocation : st.cLocation / 2;
    st.cLineFlags = kLineFirstNoCode;
    return true;
}

// Prepares a line read: its listed form and its code part, substituted.
// The list and code buffers live on from line to line.
void prepareSourceLine(AsmState &st, const SourceLine &line, std::string &listLine, std::string &codeLine)
{
    const std::string_view raw = line.cText;
    const bool fromFile = line.cOrigin == Origin::File;
    MacroBodyLine *body = line.cBody;

    // The listed form of the line is read only by a listing, a macro
    // definition and a WHILE body; elsewhere the code part is taken from
    // the raw line directly.
    const bool suspended = st.cDefiningMacro || st.cCollectingWhile;
    const bool listing = !st.cPass1 && st.cListSwitch;
    std::string &code = codeLine;
    std::string::size_type comment = std::string::npos;
    std::string::size_type lead = 0;
    bool full = false;
    bool hash = true;
    const bool quick = !suspended && !listing;
    if (quick && body && prepareBodyLine(st, *body)) {
        // A macro body line taken apart before: its arguments are copied in
        // where nothing else can take part.
        listLine.clear();
        st.cSubstEffects = false;
        if (body->cOrdinary && !body->cHash && st.cDefineTable.empty() && substituteBodyLine(st, *body, code)) {
            if (st.cSubstOverflow) {
                reportError(st, kErrExpandedLineTooLong);
                code.resize(std::min(code.size(), kMaxSourceLine));
            }
            trimCodeEnd(code);
            return;
        }
        code = body->cCode;
        lead = body->cLead;
        hash = body->cHash;
    } else if (quick && takeRawCodePart(raw, fromFile, st.cTabSize, !st.cCaseSensitive, code, full, lead, hash)) {
        listLine.clear();
        st.cCodeTooLong = fromFile && full && codeTooLong(raw, st.cTabSize);
    } else {
        if (fromFile) {
            expandLineTabs(raw, st.cTabSize, listLine);
            // An expansion that stayed short of the limit is the whole line.
            st.cCodeTooLong = listLine.size() >= kMaxSourceLine && codeTooLong(raw, st.cTabSize);
        } else {
            listLine.assign(raw.substr(0, kMaxSourceLine));
        }
        comment = takeCodePart(listLine, !st.cCaseSensitive, code);
        while (lead < code.size() && isBlankOrTab(code[lead]))
            ++lead;
        hash = std::memchr(code.data(), '#', code.size()) != nullptr;
    }

    std::string symbol;
    LineClass kind = mayBeSpecialLine(code, lead) ? classifyForSubstitution(code, lead, symbol) : LineClass::Ordinary;
    st.cSubstEffects = false;
    if (!suspended) {
        if (kind == LineClass::Ifdef) {
            if (isCallParameter(st, symbol))
                substituteLineInPlace(st, code, kSubstituteAll, true);
        } else if (kind == LineClass::Define) {
            substituteLineInPlace(st, code, kMaxSourceLine, false);
        } else if (!st.cDefineTable.empty() || !st.cMacroStack.empty() || hash) {
            substituteLineInPlace(st, code, kSubstituteAll, true);
        }
    }
    trimCodeEnd(code);

    // The listing shows a line with its macro arguments and values put in;
    // the comment keeps its place as far as blanks before it allow. Where
    // nothing is listed it is still done when it could report.
    if (st.cPass1 || kind != LineClass::Ordinary || suspended || (!listing && !st.cSubstEffects))
        return;
    if (comment == std::string::npos) {
        if (fromFile)
            expandLineTabs(raw, st.cTabSize, listLine);
        else
            listLine.assign(raw.substr(0, kMaxSourceLine));
        comment = codePartEnd(listLine);
    }
    if (!st.cMacroStack.empty() || hasValueCall(listLine, comment)) {
        std::string &listed = st.cSubstituted;
        listed.clear();
        substituteInto(st, std::string_view(listLine).substr(0, comment), std::string::npos, true, 0, listed);
        std::string::size_type at = listed.size();
        while (at > comment && at >= 2 && listed[at - 1] == ' ' && listed[at - 2] == ' ')
            --at;
        listed.resize(at);
        listed.append(listLine, comment, std::string::npos);
        listLine.swap(listed);
    }
}

} // namespace

void nextSourceLine(AsmState &st, std::string &listLine, std::string &codeLine)
{
    SourceLine line;
    if (!readSourceLine(st, line, listLine, codeLine))
        return;
    prepareSourceLine(st, line, listLine, codeLine);
}

// ---- Substitution ----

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

// ---- Split ----

namespace {

// Splits a code line into st's label, opcode word, operand, line kind and
// row (see splitSourceLine), from a prepared or a raw code part.
template <bool Raw>
bool splitLine(AsmState &st, std::string_view line, const RawCode &raw)
{
    st.cLabel.clear();
    st.cOpcode.clear();
    st.cOperand.clear();
    st.cLineKind = kLineEmpty;
    st.cRow = 0;
    bool hashLine = !line.empty() && line[0] == '#';

    std::string::size_type pos = skipLineBlanks(line, 0);
    std::string::size_type size = 0;
    // Nearly every line starts with a word.
    switch (pos < line.size() && isSymbolStart(line[pos]) ? TokenKind::Word : tokenAt(line, pos, size)) {
    case TokenKind::End:
        return true;
    case TokenKind::Illegal:
        reportError(st, kErrIllegalCharacter, std::string(line.substr(pos, size)));
        return false;
    case TokenKind::Assignment:
        reportError(st, kErrMissingSymbol);
        return false;
    case TokenKind::Word:
        break;
    }

    bool column1 = pos == 0;
    Word first = scanWord(line, pos, Raw ? raw.cReadable : line.size());
    int32_t row = 0;
    int32_t kind = classifyWord<Raw>(st, first, column1, hashLine, line, pos, row, raw);
    if (kind < 0)
        return false;
    if (kind > 0) {
        assignView(st.cOpcode, first.cText.substr(0, kMaxSymbolName));
        st.cLineKind = kind;
        st.cRow = row;
        return true;
    }

    assignView(st.cLabel, first.cText);
    if (!column1 && st.cColumn1Warnings)
        reportWarning(st, kWarnFoundLabelAfterColumn1, st.cLabel);
    if (st.cLabel.size() > kMaxSymbolName) {
        reportWarning(st, kWarnLabelTruncated, st.cLabel);
        st.cLabel.resize(kMaxSymbolName);
    }
    if (pos < line.size() && line[pos] == ':')
        ++pos;

    pos = skipLineBlanks(line, pos);
    switch (tokenAt(line, pos, size)) {
    case TokenKind::End:
        return true;
    case TokenKind::Illegal:
        reportError(st, kErrIllegalCharacter, std::string(line.substr(pos, size)));
        return false;
    case TokenKind::Assignment: {
        std::string_view op = line.substr(pos, size);
        st.cLineKind = kLineAssignment;
        st.cOpcode.assign(op);
        std::string::size_type start = skipLineBlanks(line, pos + size);
        std::string::size_type end = line.size();
        while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
            --end;
        takeOperand<Raw>(st.cOperand, line, start, end, raw);
        if (st.cOperand.empty() && op != "++" && op != "--") {
            reportError(st, kErrMissingArguments);
            return false;
        }
        return true;
    }
    case TokenKind::Word:
        break;
    }
    Word second = scanWord(line, pos, Raw ? raw.cReadable : line.size());
    kind = classifyWord<Raw>(st, second, false, hashLine, line, pos, row, raw);
    if (kind < 0)
        return false;
    if (kind == 0) {
        reportError(st, kErrIllegalOpcode, std::string(second.cText));
        return false;
    }
    assignView(st.cOpcode, second.cText.substr(0, kMaxSymbolName));
    st.cLineKind = kind;
    st.cRow = row;
    return true;
}

} // namespace

bool splitSourceLine(AsmState &st, const std::string &codeLine)
{
    return splitLine<false>(st, codeLine, RawCode());
}

// ---- Dispatch ----

void processLine(AsmState &st, const std::string &listLine, const std::string &codeLine)
{
    st.cCodeText.clear();
    st.cMacroCallLine = false;
    st.cExitmLine = false;
    if (st.cCodeTooLong)
        reportError(st, kErrExpandedLineTooLong);
    // A line of a macro being defined is only stored; its ENDM goes on.
    if (st.cDefiningMacro && !storeMacroLine(st, listLine)) {
        listSourceLine(st, listLine);
        return;
    }
    if (st.cInsideCblock) {
        dispatchCblockLine(st, codeLine);
    } else if (splitSourceLine(st, codeLine)) {
        bool assembled = conditionTrue(st) || (st.cIfDepth > 0 && isConditionalWord(st.cOpcode));
        if (assembled) {
            checkContiguity(st);
            dispatchLine(st);
        }
    }
    listSourceLine(st, listLine);
}

// ---- Assembling from the raw line ----

namespace {

// Room for a raw code part short of the column limit, for the last block of
// 16 characters stored whole and for a block of NULs after it.
using RawCodeBuffer = std::array<char, kMaxSourceLine + 32>;

// A raw file line's code part (up to its first ";"), copied to buffer with
// its letters upper-cased when fold, when the line needs no preparation to
// be split: no quote or "#" before the comment, and the code part short of
// the column limit however its tabs are expanded. Its length, or npos for
// any other line (buffer then undefined).
std::string::size_type takeQuickCode(std::string_view text, int32_t tabSize, bool fold, RawCodeBuffer &buffer,
                                     std::string::size_type &lastTab)
{
    lastTab = std::string::npos;
    const char *data = text.data();
    const std::string::size_type count = text.size();
    std::string::size_type end = count;
    std::string::size_type tabs = 0;
#if defined(__SSE2__)
    const __m128i semicolons = _mm_set1_epi8(';');
    const __m128i doubleQuotes = _mm_set1_epi8('"');
    const __m128i singleQuotes = _mm_set1_epi8('\'');
    const __m128i hashes = _mm_set1_epi8('#');
    const __m128i tabChars = _mm_set1_epi8('\t');
    const __m128i beforeA = _mm_set1_epi8('a' - 1);
    const __m128i afterZ = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (std::string::size_type i = 0; i < count; i += 16) {
        if (i >= kMaxSourceLine)
            return std::string::npos;
        // The last block, short of 16 characters, padded with NULs.
        char tail[16];
        const char *at = data + i;
        if (count - i < 16) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, at, count - i);
            at = tail;
        }
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        uint32_t semicolon = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, semicolons)));
        uint32_t marks = static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, doubleQuotes), _mm_cmpeq_epi8(block, singleQuotes)),
                         _mm_cmpeq_epi8(block, hashes))));
        uint32_t tab = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, tabChars)));
        if (semicolon != 0) {
            uint32_t before = (semicolon & (0u - semicolon)) - 1;
            marks &= before;
            tab &= before;
            end = i + static_cast<std::string::size_type>(std::countr_zero(semicolon));
        }
        if (marks != 0)
            return std::string::npos;
        if (tab != 0)
            lastTab = i + 31 - static_cast<std::string::size_type>(std::countl_zero(tab));
        for (; tab != 0; tab &= tab - 1)
            ++tabs;
        // Bytes past 0x7F compare as negative, so only a to z are folded.
        if (fold) {
            __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(block, beforeA), _mm_cmpgt_epi8(afterZ, block));
            block = _mm_sub_epi8(block, _mm_and_si128(lower, caseBit));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer.data() + i), block);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer.data() + i + 16), _mm_setzero_si128());
        if (semicolon != 0)
            break;
    }
#else
    buffer.fill('\0');
    for (std::string::size_type i = 0; i < count; ++i) {
        char c = data[i];
        if (c == ';') {
            end = i;
            break;
        }
        if (c == '"' || c == '\'' || c == '#' || i >= kMaxSourceLine)
            return std::string::npos;
        if (c == '\t') {
            ++tabs;
            lastTab = i;
        }
        buffer[i] = fold && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
#endif
    // A tab takes at most the tab size in columns.
    if (tabs != 0) {
        uint64_t size = tabSize > 0 ? static_cast<uint64_t>(tabSize) : 1;
        if (uint64_t(end) + uint64_t(tabs) * (size - 1) >= kMaxSourceLine)
            return std::string::npos;
    } else if (end >= kMaxSourceLine) {
        return std::string::npos;
    }
    return end;
}

// Assembles a file line straight from its raw text where preparing it
// could change nothing but its case and tabs: no listing reads its listed
// form, nothing is substituted (no #define, no macro running, no "#"), and
// it is not stored (a macro or WHILE being defined) or taken whole (a
// CBLOCK). False, with nothing done, for any other line.
bool assembleRawLine(AsmState &st, const SourceLine &line)
{
    if (line.cOrigin != Origin::File || !st.cRawLinesAllowed || st.cDefiningMacro || st.cCollectingWhile || st.cInsideCblock
        || (!st.cPass1 && st.cListSwitch) || !st.cDefineTable.empty() || !st.cMacroStack.empty())
        return false;
    RawCodeBuffer buffer;
    RawCode raw;
    const std::string::size_type end =
        takeQuickCode(line.cText, st.cTabSize, !st.cCaseSensitive, buffer, raw.cLastTab);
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
    st.cSubstEffects = false;
    st.cCodeText.clear();
    st.cMacroCallLine = false;
    st.cExitmLine = false;
    raw.cTabSize = st.cTabSize;
    raw.cReadable = buffer.size();
    if (splitLine<true>(st, code, raw)) {
        bool assembled = conditionTrue(st) || (st.cIfDepth > 0 && isConditionalWord(st.cOpcode));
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
    if (!st.cStop && !st.cEndOfMain && !st.cEndSeen && assembleRawLine(st, line))
        return true;
    prepareSourceLine(st, line, listLine, codeLine);
    if (st.cStop || st.cEndOfMain || st.cEndSeen)
        return false;
    processLine(st, listLine, codeLine);
    return true;
}

void runAssignment(AsmState &st, const std::string &label, const std::string &op, const std::string &operand)
{
    uint32_t value = 0;
    if (op != "++" && op != "--")
        value = static_cast<uint32_t>(evaluate(st, operand, false));
    std::string name = label;
    uint32_t old = 0;
    if (op != "=")
        old = static_cast<uint32_t>(lookupSymbolValue(st, name));
    int32_t signedValue = static_cast<int32_t>(value);
    // A negative count shifts the other way.
    uint32_t count = static_cast<uint32_t>(signedValue < 0 ? -int64_t(signedValue) : signedValue) % 32;
    bool left = op == "<<=" ? signedValue >= 0 : signedValue < 0;
    uint32_t result = value;
    if (op == "+=")
        result = old + value;
    else if (op == "-=")
        result = old - value;
    else if (op == "*=")
        result = old * value;
    else if (op == "/=" || op == "%=") {
        if (value == 0) {
            reportError(st, kErrDivideByZero);
            result = 0;
        } else {
            int64_t a = static_cast<int32_t>(old);
            int64_t b = signedValue;
            result = static_cast<uint32_t>(op == "/=" ? a / b : a % b);
        }
    } else if (op == "<<=" || op == ">>=")
        result = left ? old << count : old >> count;
    else if (op == "&=")
        result = old & value;
    else if (op == "|=")
        result = old | value;
    else if (op == "^=")
        result = old ^ value;
    else if (op == "++")
        result = old + 1;
    else if (op == "--")
        result = old - 1;
    std::string defined = label;
    uint8_t kind = symbolTypeOf(st, defined);
    if (kind == kKindUnknown)
        kind = kKindVariable;
    defineSymbol(st, label, kind, static_cast<int32_t>(result));
    showListValue(st, result, 8);
}
