#ifndef KY_TEXTKIT_H
#define KY_TEXTKIT_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text and number helpers that are functions of their arguments alone:
// no run state, no reports. Positions in a text count from 0; "past the
// end" is the text's length.

// Texts of the assembler are at most this long; longer results are cut.
const std::string::size_type kMaxText = 255;
// Fields taken from source text are at most this long.
const std::string::size_type kMaxField = 200;

// ---- Text forms of numbers ----
// The low digits of value in upper-case hexadecimal, zeros in front.
std::string hexDigits(uint32_t value, int32_t digits);
// The same digits (at most 8) added to the end of out, for writers that
// reuse a buffer.
void appendHexDigits(std::string &out, uint32_t value, int32_t digits);
std::string hexByte(uint32_t value);
std::string hexWord(uint32_t value);
std::string hexLong(uint32_t value);
std::string intToText(int32_t value);
std::string octalText(int32_t value);
std::string repeatChar(char c, int32_t count);

// ---- Paths ----
struct PathParts
{
    std::string cFolder;    // up to and including the last "/" or "\"
    std::string cBase;      // the rest up to its first "."
    std::string cExtension; // from the last "." on, dot included
};
PathParts splitPath(const std::string &path);
bool hasNoExtension(const std::string &path);
// Looks for name as given, then in each folder of the ";"-separated list;
// the first that exists replaces name.
bool findIncludeFile(const std::string &folders, std::string &name);

// ---- Case and characters ----
std::string upperCase(const std::string &text);
// Upper case outside single- and double-quoted stretches.
std::string upperCaseUnquoted(const std::string &text);
// The same in place.
void upperCaseUnquotedInPlace(std::string &text);
// Inline and by table: every character of every line passes through them.
// Bit 0: the character may start a symbol; bit 1: it may be in one.
inline constexpr std::array<uint8_t, 256> kSymbolCharClass = [] {
    std::array<uint8_t, 256> table{};
    for (uint32_t u = 0; u < 256; ++u) {
        bool start = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '#' || u == '.' || u == '?'
            || u == '@' || u == '_' || (u >= 128 && u <= 254);
        bool inside = start || (u >= '0' && u <= '9');
        table[u] = static_cast<uint8_t>((start ? 1 : 0) | (inside ? 2 : 0));
    }
    return table;
}();
inline bool isSymbolStart(char c)
{
    return (kSymbolCharClass[static_cast<unsigned char>(c)] & 1) != 0;
}
inline bool isSymbolChar(char c)
{
    return (kSymbolCharClass[static_cast<unsigned char>(c)] & 2) != 0;
}
bool isLegalSymbolName(const std::string &name, bool strict);
bool isLegalSymbolName(std::string_view name, bool strict);
inline bool isLegalSymbolName(const char *name, bool strict)
{
    return isLegalSymbolName(std::string_view(name), strict);
}
bool isAssignmentOperator(const std::string &op);
// Precedence of a binary operator, -1 for anything else.
int32_t operatorPrecedence(const std::string &op);

// ---- Scanning source text ----
void skipBlanks(const std::string &text, std::string::size_type &pos);
// From the opening quote at pos, the position of its closing quote.
std::string::size_type skipQuoted(std::string_view text, std::string::size_type pos);
// From the opening quote at pos, the position past its closing quote (or
// the text's end), a backslash inside taking the next character with it.
inline std::string::size_type pastQuoted(std::string_view text, std::string::size_type pos)
{
    char quote = text[pos++];
    while (pos < text.size() && text[pos] != quote)
        pos += text[pos] == '\\' ? 2 : 1;
    return std::min(pos + 1, text.size());
}
// From "(" at pos, the position of its matching ")".
std::string::size_type skipParentheses(std::string_view text, std::string::size_type pos);
std::string nextField(const std::string &text, std::string::size_type &pos, const std::string &delimiters);
std::string nextFieldQuoted(const std::string &text, std::string::size_type &pos, const std::string &delimiters);
std::string nextFieldParenthesised(const std::string &text, std::string::size_type &pos,
                                   const std::string &delimiters);
void splitFirstOperand(const std::string &text, std::string &first, std::string &rest,
                       std::string::size_type maxLength);
inline bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}
// The items of a list, split at commas outside quotes and trimmed; an
// empty last item is left out and trailingComma set instead.
std::vector<std::string> splitListItems(const std::string &text, bool &trailingComma);
// text without its leading and trailing blanks and tabs.
std::string_view trimView(std::string_view text);
std::string trimBlanks(const std::string &text);
std::string trimRightBlanks(const std::string &text);
// Position of the last occurrence of part in text; npos when none.
std::string::size_type lastPos(const std::string &part, const std::string &text);
int32_t maxOf(int32_t a, int32_t b);
int32_t minOf3(int32_t a, int32_t b, int32_t c);

#endif
