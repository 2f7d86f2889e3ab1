#include "Lex.h"

#include "LexInline.h"
#include "Lister.h"
#include "ToolBox.h"

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The raw route: a plain file line split and dispatched from its text.

using namespace lexImpl;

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
