#ifndef KY_LEXINLINE_H
#define KY_LEXINLINE_H

// What the files of the source reader share: the line supply, the
// substitution, the split and dispatch, and the raw route. Private to them;
// the small helpers every line meets are inline here, so the files cost no
// call on the hot path.

#include "Lex.h"
#include "NewTypes.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace lexImpl {

// ---- Line supply ----

enum class Origin { File, Macro, While };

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
LineClass classifyForSubstitution(std::string_view code, std::string::size_type start, std::string &symbol);

// A "#v(" (or "#V(") in the first size characters.
inline bool hasValueCall(std::string_view text, std::string::size_type size = std::string::npos)
{
    size = std::min(size, text.size());
    for (std::string::size_type at = text.find('#'); at != std::string::npos && at + 2 < size;
         at = text.find('#', at + 1))
        if ((text[at + 1] == 'V' || text[at + 1] == 'v') && text[at + 2] == '(')
            return true;
    return false;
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
bool readSourceLine(AsmState &st, SourceLine &line, std::string &listLine, std::string &codeLine);
// Prepares a line read: its listed form and its code part, substituted.
// The list and code buffers live on from line to line.
void prepareSourceLine(AsmState &st, const SourceLine &line, std::string &listLine, std::string &codeLine);

// ---- Substitution ----

// Appends text with its substitutions to out: macro arguments, #v( ) and,
// with the limit kSubstituteAll, #defines. The bounds count what this level
// itself appended, so nested levels share the buffer.
void substituteInto(AsmState &st, std::string_view text, std::string::size_type limit, bool evaluateV, int32_t level,
                    std::string &out);
// The words of a macro body line's code part, as substitution meets them,
// with the parameter each names.
void findBodyWords(const MacroDef &def, MacroBodyLine &body);
// substituteArguments for a body line of the innermost call, from the words
// found in it beforehand.
bool substituteBodyLine(AsmState &st, const MacroBodyLine &body, std::string &out);
// A whole line's substitution in place: Error[106] past 7 levels,
// Error[148] when the result grew past 200 characters.
void substituteLineInPlace(AsmState &st, std::string &text, std::string::size_type limit, bool evaluateV);

// ---- Split and dispatch ----

// Blanks and tabs from pos; a run of eight blanks (a tab expanded) at a time.
inline std::string::size_type skipLineBlanks(std::string_view line, std::string::size_type pos)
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

// Splits a code line into st's label, opcode word, operand, line kind and
// row (see splitSourceLine), from a prepared or a raw code part.
template <bool Raw>
bool splitLine(AsmState &st, std::string_view line, const RawCode &raw);

// The word, without a leading "#" or ".", is one the conditional
// structure follows inside skipped blocks.
bool isConditionalWord(std::string_view word);

// Keeps __CONFIG and __IDLOCS lines together in object mode.
void followContiguity(AsmState &st);

inline void checkContiguity(AsmState &st)
{
    // Only a directive can start either kind of line; until one has, no
    // other line changes anything here.
    if (st.src.cLineKind == kLineDirective || st.src.cConfigSeen || st.src.cIdSeen)
        followContiguity(st);
}

void dispatchLine(AsmState &st);

} // namespace lexImpl

#endif
