#include "Lex.h"

#include "AsciiCase.h"
#include "LexInline.h"
#include "LexScan.h"
#include "Lister.h"
#include "Macro.h"
#include "ObjFile.h"
#include "Report.h"
#include "ToolBox.h"

#include <bit>
#include <cstring>
#include <string_view>

// The line supply: where the next line comes from and how it is prepared.

using namespace lexImpl;

namespace {

// ---- Line supply ----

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
    OpenSource &source = st.src.cOpenSources.back();
    SourceFileRecord &record = st.src.cSourceFiles[source.cRecord];
    record.cLineCount = record.cLinesRead;
    if (st.cPass1 && st.opt.cObjectSwitch)
        addEofSymbol(st);
    st.src.cOpenSources.pop_back();
    for (auto it = st.src.cNesting.rbegin(); it != st.src.cNesting.rend(); ++it)
        if (*it == kNestInclude) {
            st.src.cNesting.erase(std::next(it).base());
            break;
        }
}


// A raw line from the innermost supply: a macro body, a WHILE loop or the
// files; false at the end of the main file.
bool readRawLine(AsmState &st, std::string_view &line, Origin &origin, uint32_t &lineNumber, uint16_t &fileNumber,
                 MacroBodyLine *&body)
{
    body = nullptr;
    for (;;) {
        uint8_t kind = kNestInclude;
        for (auto it = st.src.cNesting.rbegin(); it != st.src.cNesting.rend(); ++it)
            if (*it != kNestIf) {
                kind = *it;
                break;
            }
        if (kind == kNestMacro && !st.macro.cMacroStack.empty()) {
            // A view into the body, which the macro's table entry keeps.
            body = nextMacroBodyLine(st, lineNumber, fileNumber);
            if (!body)
                continue;
            line = body->cText;
            origin = Origin::Macro;
            // An object file's line numbers name the file being read.
            if (st.opt.cObjectSwitch && !st.src.cOpenSources.empty())
                fileNumber = st.src.cSourceFiles[st.src.cOpenSources.back().cRecord].cNumber;
            return true;
        }
        if (kind == kNestWhile && !st.macro.cWhileStack.empty()) {
            nextWhileLine(st, st.src.cRawLine, lineNumber, fileNumber);
            line = st.src.cRawLine;
            origin = Origin::While;
            return true;
        }
        origin = Origin::File;
        if (st.src.cOpenSources.empty())
            return false;
        if (readFileLine(st.src.cOpenSources.back(), line))
            return true;
        if (st.src.cOpenSources.size() == 1)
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


// The innermost level is a macro call with a parameter of that name.
bool isCallParameter(const AsmState &st, const std::string &name)
{
    if (st.src.cNesting.empty() || st.src.cNesting.back() != kNestMacro || st.macro.cMacroStack.empty())
        return false;
    for (const std::string &parameter : st.macro.cMacroStack.back().cDef->cParameters)
        if (parameter == name)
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

} // namespace

namespace lexImpl {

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

} // namespace lexImpl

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
    st.src.cOpenSources.clear();
    OpenSource main;
    main.cRecord = 0;
    main.cText = std::make_shared<const std::string>(std::move(text));
    if (!st.src.cSourceFiles.empty())
        st.src.cSourceFiles[0].cText = main.cText;
    st.src.cOpenSources.push_back(std::move(main));
}

void rewindMainSource(AsmState &st)
{
    if (st.src.cOpenSources.empty())
        return;
    st.src.cOpenSources.resize(1);
    st.src.cOpenSources[0].cPos = 0;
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
        if (takeRawCodePart(body.cText, false, st.src.cTabSize, !st.opt.cCaseSensitive, body.cCode, full, lead, hash)) {
            std::string symbol;
            body.cPrepared = MacroBodyLine::Prepared::Yes;
            body.cLead = static_cast<uint16_t>(lead);
            body.cHash = hash;
            body.cOrdinary = classifyForSubstitution(body.cCode, lead, symbol) == LineClass::Ordinary;
            findBodyWords(*st.macro.cMacroStack.back().cDef, body);
        }
    }
    return body.cPrepared == MacroBodyLine::Prepared::Yes;
}


} // namespace

namespace lexImpl {

// Reads the next line and sets where it comes from and what every line
// starts from; false, with the list and code buffers emptied, at the end
// of the main file.
bool readSourceLine(AsmState &st, SourceLine &line, std::string &listLine, std::string &codeLine)
{
    st.sym.cRelocatable = false;
    st.src.cCodeTooLong = false;
    uint32_t lineNumber = 0;
    uint16_t fileNumber = 0;
    if (!readRawLine(st, line.cText, line.cOrigin, lineNumber, fileNumber, line.cBody)) {
        st.src.cEndOfMain = true;
        listLine.clear();
        codeLine.clear();
        return false;
    }
    if (line.cOrigin == Origin::File) {
        SourceFileRecord &record = st.src.cSourceFiles[st.src.cOpenSources.back().cRecord];
        ++record.cLinesRead;
        st.src.cCurrentFile = record.cNumber;
        st.src.cCurrentLine = record.cLinesRead;
        if (!st.cPass1)
            updateProgress(st);
    } else {
        st.src.cCurrentFile = fileNumber;
        st.src.cCurrentLine = lineNumber;
    }
    st.list.cListLocation = st.proc.cCoreType == 7 ? st.image.cLocation : st.image.cLocation / 2;
    st.list.cLineFlags = kLineFirstNoCode;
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
    const bool suspended = st.macro.cDefiningMacro || st.macro.cCollectingWhile;
    const bool listing = !st.cPass1 && st.opt.cListSwitch;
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
        st.src.cSubstEffects = false;
        if (body->cOrdinary && !body->cHash && st.macro.cDefineTable.empty() && substituteBodyLine(st, *body, code)) {
            if (st.src.cSubstOverflow) {
                reportError(st, kErrExpandedLineTooLong);
                code.resize(std::min(code.size(), kMaxSourceLine));
            }
            trimCodeEnd(code);
            return;
        }
        code = body->cCode;
        lead = body->cLead;
        hash = body->cHash;
    } else if (quick && takeRawCodePart(raw, fromFile, st.src.cTabSize, !st.opt.cCaseSensitive, code, full, lead, hash)) {
        listLine.clear();
        st.src.cCodeTooLong = fromFile && full && codeTooLong(raw, st.src.cTabSize);
    } else {
        if (fromFile) {
            expandLineTabs(raw, st.src.cTabSize, listLine);
            // An expansion that stayed short of the limit is the whole line.
            st.src.cCodeTooLong = listLine.size() >= kMaxSourceLine && codeTooLong(raw, st.src.cTabSize);
        } else {
            listLine.assign(raw.substr(0, kMaxSourceLine));
        }
        comment = takeCodePart(listLine, !st.opt.cCaseSensitive, code);
        while (lead < code.size() && isBlankOrTab(code[lead]))
            ++lead;
        hash = std::memchr(code.data(), '#', code.size()) != nullptr;
    }

    std::string symbol;
    LineClass kind = mayBeSpecialLine(code, lead) ? classifyForSubstitution(code, lead, symbol) : LineClass::Ordinary;
    st.src.cSubstEffects = false;
    if (!suspended) {
        if (kind == LineClass::Ifdef) {
            if (isCallParameter(st, symbol))
                substituteLineInPlace(st, code, kSubstituteAll, true);
        } else if (kind == LineClass::Define) {
            substituteLineInPlace(st, code, kMaxSourceLine, false);
        } else if (!st.macro.cDefineTable.empty() || !st.macro.cMacroStack.empty() || hash) {
            substituteLineInPlace(st, code, kSubstituteAll, true);
        }
    }
    trimCodeEnd(code);

    // The listing shows a line with its macro arguments and values put in;
    // the comment keeps its place as far as blanks before it allow. Where
    // nothing is listed it is still done when it could report.
    if (st.cPass1 || kind != LineClass::Ordinary || suspended || (!listing && !st.src.cSubstEffects))
        return;
    if (comment == std::string::npos) {
        if (fromFile)
            expandLineTabs(raw, st.src.cTabSize, listLine);
        else
            listLine.assign(raw.substr(0, kMaxSourceLine));
        comment = codePartEnd(listLine);
    }
    if (!st.macro.cMacroStack.empty() || hasValueCall(listLine, comment)) {
        std::string &listed = st.src.cSubstituted;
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

} // namespace lexImpl

void nextSourceLine(AsmState &st, std::string &listLine, std::string &codeLine)
{
    SourceLine line;
    if (!readSourceLine(st, line, listLine, codeLine))
        return;
    prepareSourceLine(st, line, listLine, codeLine);
}
