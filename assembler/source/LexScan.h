#ifndef KY_LEXSCAN_H
#define KY_LEXSCAN_H

// The source reader's two scans over raw text: where a line ends, and the
// code part of a plain file line. Each has a portable form, always
// compiled, and on machines with SSE2 one that takes 16 characters at a
// time, which the reader uses; a test holds the two to the same results.
// Private to the source reader (and that test).

#include "Lex.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lexImpl {

// Where the line that starts at pos ends: its newline, or the text's end.
inline std::string::size_type lineEndPortable(const std::string &text, std::string::size_type pos)
{
    std::string::size_type end = text.find('\n', pos);
    return end == std::string::npos ? text.size() : end;
}

#if defined(__SSE2__)
// Lines are short, so whole blocks of 16 are searched inline and only the
// last few characters through the library.
inline std::string::size_type lineEndSse2(const std::string &text, std::string::size_type pos)
{
    const __m128i newlines = _mm_set1_epi8('\n');
    for (; pos + 16 <= text.size(); pos += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + pos));
        uint32_t found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, newlines)));
        if (found != 0)
            return pos + static_cast<std::string::size_type>(std::countr_zero(found));
    }
    return lineEndPortable(text, pos);
}
#endif

inline std::string::size_type lineEnd(const std::string &text, std::string::size_type pos)
{
#if defined(__SSE2__)
    return lineEndSse2(text, pos);
#else
    return lineEndPortable(text, pos);
#endif
}

// Room for a raw code part short of the column limit, for the last block of
// 16 characters stored whole and for a block of NULs after it.
using RawCodeBuffer = std::array<char, kMaxSourceLine + 32>;

// The end of a code part of end characters holding tabs tabs, or npos
// when its tabs could take it to the column limit (a tab takes at most the
// tab size in columns).
inline std::string::size_type quickCodeEnd(std::string::size_type end, std::string::size_type tabs, int32_t tabSize)
{
    if (tabs != 0) {
        uint64_t size = tabSize > 0 ? static_cast<uint64_t>(tabSize) : 1;
        if (uint64_t(end) + uint64_t(tabs) * (size - 1) >= kMaxSourceLine)
            return std::string::npos;
    } else if (end >= kMaxSourceLine) {
        return std::string::npos;
    }
    return end;
}

// A raw file line's code part (up to its first ";"), copied to buffer with
// its letters upper-cased when fold, when the line needs no preparation to
// be split: no quote or "#" before the comment, and the code part short of
// the column limit however its tabs are expanded. Its length, or npos for
// any other line (buffer then undefined). Past the length the buffer's
// bytes differ between the two forms; a word's key masks them off.
inline std::string::size_type takeQuickCodePortable(std::string_view text, int32_t tabSize, bool fold,
                                                    RawCodeBuffer &buffer, std::string::size_type &lastTab)
{
    lastTab = std::string::npos;
    buffer.fill('\0');
    std::string::size_type tabs = 0;
    std::string::size_type end = 0;
    for (; end < text.size() && text[end] != ';'; ++end) {
        char c = text[end];
        if (c == '"' || c == '\'' || c == '#' || end >= kMaxSourceLine)
            return std::string::npos;
        if (c == '\t') {
            ++tabs;
            lastTab = end;
        }
        buffer[end] = fold && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return quickCodeEnd(end, tabs, tabSize);
}

#if defined(__SSE2__)
inline std::string::size_type takeQuickCodeSse2(std::string_view text, int32_t tabSize, bool fold,
                                                RawCodeBuffer &buffer, std::string::size_type &lastTab)
{
    lastTab = std::string::npos;
    const char *data = text.data();
    const std::string::size_type count = text.size();
    std::string::size_type end = count;
    std::string::size_type tabs = 0;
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
    return quickCodeEnd(end, tabs, tabSize);
}
#endif

inline std::string::size_type takeQuickCode(std::string_view text, int32_t tabSize, bool fold, RawCodeBuffer &buffer,
                                            std::string::size_type &lastTab)
{
#if defined(__SSE2__)
    return takeQuickCodeSse2(text, tabSize, fold, buffer, lastTab);
#else
    return takeQuickCodePortable(text, tabSize, fold, buffer, lastTab);
#endif
}

} // namespace lexImpl

#endif
