/*
 * Turns numbers into fixed-width hex and octal text, takes file paths apart, looks for include
 * files on disk, judges symbol names and operators, and cuts source text into fields. No state is
 * kept between calls, so a caller walking along a line holds the position itself and passes it
 * back for the next field. The three field readers share one scanner and differ only in what it
 * steps over whole: nothing, quoted text or parentheses. The scanners report an unclosed quote or
 * parenthesis by returning the size of the text, not by an error.
 */
#include "TextKit.h"

#include "UtAssert.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {

// A directory with the wanted name is refused here, so the include search goes on to the next
// folder instead of stopping at something that cannot be read as source.
bool isRegularFile(const std::string &path)
{
    struct stat info{};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// ---- Text forms of numbers ----

// No printf on this path, which every emitted word takes.
std::string hexDigits(uint32_t value, int32_t digits)
{
    // Digits are filled from the right, so a value too wide for the field loses its high digits:
    // 0x1234A in 4 digits gives 234A. The count must not be negative, since it becomes the
    // string's size.
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int32_t i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 0xFu];
    return text;
}

// Appends to the caller's string without building a temporary one. The local buffer holds 8
// characters, all that 32 bits can need, hence the asserted range.
void appendHexDigits(std::string &out, uint32_t value, int32_t digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char text[8];
    KY_ASSERT(digits >= 0 && digits <= 8);
    for (int32_t i = digits - 1; i >= 0; --i, value >>= 4)
        text[i] = kDigits[value & 0xFu];
    out.append(text, static_cast<size_t>(digits));
}

std::string hexByte(uint32_t value)
{
    return hexDigits(value, 2);
}

std::string hexWord(uint32_t value)
{
    return hexDigits(value, 4);
}

std::string hexLong(uint32_t value)
{
    return hexDigits(value, 8);
}

std::string intToText(int32_t value)
{
    return std::to_string(value);
}

// Values up to 0xFFFF, negative ones included, take six digits from their low 18 bits, so -1 gives
// 777777. Larger values take eleven digits, enough for 32 bits: 65536 gives 00000200000.
std::string octalText(int32_t value)
{
    char text[16];
    uint32_t bits = static_cast<uint32_t>(value);
    if (value <= 0xFFFF)
        std::snprintf(text, sizeof text, "%06o", bits & 0x3FFFFu);
    else
        std::snprintf(text, sizeof text, "%011o", bits);
    return text;
}

std::string repeatChar(char c, int32_t count)
{
    // A negative count must be caught before the cast, which would turn it into an enormous size.
    return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

// ---- Paths ----

PathParts splitPath(const std::string &path)
{
    // Both slash styles end the folder, which keeps its separator so that folder and name can be
    // joined again directly. The base stops at the first dot but the extension starts at the last
    // one: dir/a.b.c gives dir/, a and .c.
    PathParts parts;
    std::string::size_type sep = path.find_last_of("/\\");
    std::string::size_type nameStart = sep == std::string::npos ? 0 : sep + 1;
    parts.cFolder = path.substr(0, nameStart);
    std::string name = path.substr(nameStart);
    parts.cBase = name.substr(0, name.find('.'));
    std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos)
        parts.cExtension = name.substr(dot);
    return parts;
}

// A bare dot at the end counts as an extension, so "file." answers false.
bool hasNoExtension(const std::string &path)
{
    return splitPath(path).cExtension.empty() && (path.empty() || path.back() != '.');
}

// Tries the name as given first, then under each folder of the semicolon-separated list, in order.
// The name is replaced by the path found only on success in a folder; on failure the caller still
// has the original.
bool findIncludeFile(const std::string &folders, std::string &name)
{
    if (isRegularFile(name))
        return true;
    std::string::size_type start = 0;
    while (start <= folders.size()) {
        std::string::size_type end = folders.find(';', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // After the last folder this passes the size of the list, which is what ends the loop.
        start = end + 1;
        if (folder.empty())
            continue;
        std::string candidate = folder;
        if (candidate.back() != '/' && candidate.back() != '\\')
            candidate += '/';
        candidate += name;
        if (isRegularFile(candidate)) {
            name = candidate;
            return true;
        }
    }
    return false;
}

// ---- Case and characters ----

std::string upperCase(const std::string &text)
{
    // ASCII letters only, as asciiUpper, in one loop the compiler can see.
    std::string result(text);
    for (char &c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string upperCaseUnquoted(const std::string &text)
{
    std::string result = text;
    upperCaseUnquotedInPlace(result);
    return result;
}

// Inside quotes only the same quote character ends the text, and a backslash has no special
// meaning. An unclosed quote leaves the rest of the line as it was: db 'a',b becomes DB 'a',B.
void upperCaseUnquotedInPlace(std::string &text)
{
    char quote = 0;
    for (char &c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

bool isLegalSymbolName(const std::string &name, bool strict)
{
    // The explicit view selects the other overload; passing the string itself would call this
    // function again without end.
    return isLegalSymbolName(std::string_view(name), strict);
}

namespace {

// The operator words no symbol may be named, in any case; LOW only when
// strict. Compared in place: a name is checked on every definition.
bool isReservedWord(std::string_view name, bool strict)
{
    // LOW is the shortest reserved word and SCNSTART_UPPER, with 14 letters, the longest. A longer
    // word added below needs this limit raised.
    if (name.size() < 3 || name.size() > 14)
        return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    auto equalsUpper = [name, upper](const char *word) {
        size_t i = 0;
        for (; i < name.size() && word[i] != '\0'; ++i)
            if (upper(name[i]) != word[i])
                return false;
        // Both must end together, so PAGES is not taken for PAGE.
        return i == name.size() && word[i] == '\0';
    };
    // The first letter leaves at most one word, or the section operators.
    switch (upper(name[0])) {
    case 'U':
        return equalsUpper("UPPER");
    case 'H':
        return equalsUpper("HIGH");
    case 'P':
        return equalsUpper("PAGE");
    case 'B':
        return equalsUpper("BANK");
    case 'L':
        return strict && equalsUpper("LOW");
    case 'S':
        break;
    default:
        return false;
    }
    static const char *const sectionWords[] = {
        "SCNSZ_LOW",  "SCNSZ_HIGH",   "SCNSZ_UPPER",   "SCNEND_LOW",   "SCNEND_HIGH",
        "SCNEND_UPPER", "SCNSTART_LOW", "SCNSTART_HIGH", "SCNSTART_UPPER",
    };
    for (const char *word : sectionWords)
        if (equalsUpper(word))
            return true;
    return false;
}

} // namespace

bool isLegalSymbolName(std::string_view name, bool strict)
{
    if (name.empty())
        return false;
    if (isReservedWord(name, strict))
        return false;
    if (!isSymbolStart(name[0]))
        return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (!isSymbolChar(name[i]))
            return false;
    return true;
}

bool isAssignmentOperator(const std::string &op)
{
    static const std::string operators = " = += ++ -= -- *= /= %= &= |= ^= <<= >>= ";
    // The spaces around the operator make it match a whole entry: "=" is not found inside "+=",
    // and "==" is not found at all.
    return operators.find(" " + op + " ") != std::string::npos;
}

// A higher number binds tighter. 0 is a real level, that of ||, so only a negative result means
// the text is no binary operator. Unlike in C, equality shares a level with the other comparisons,
// and ^ shares one with |.
int32_t operatorPrecedence(const std::string &op)
{
    // Decided by the characters rather than by comparing texts.
    char a = op.size() >= 1 ? op[0] : '\0';
    char b = op.size() >= 2 ? op[1] : '\0';
    if (op.size() == 1) {
        switch (a) {
        case '*':
        case '/':
        case '%':
            return 7;
        case '+':
        case '-':
            return 6;
        case '<':
        case '>':
            return 4;
        case '&':
            return 3;
        case '^':
        case '|':
            return 2;
        default:
            return -1;
        }
    }
    if (op.size() == 2) {
        if ((a == '<' && b == '<') || (a == '>' && b == '>'))
            return 5;
        if ((a == '<' || a == '>' || a == '=' || a == '!') && b == '=')
            return 4;
        if (a == '&' && b == '&')
            return 1;
        if (a == '|' && b == '|')
            return 0;
    }
    return -1;
}

// ---- Scanning source text ----

void skipBlanks(const std::string &text, std::string::size_type &pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
}

// Expects the position of the opening quote and returns that of the closing one, not the place
// after it.
std::string::size_type skipQuoted(std::string_view text, std::string::size_type pos)
{
    if (pos >= text.size())
        return text.size();
    char quote = text[pos];
    for (std::string::size_type i = pos + 1; i < text.size(); ++i) {
        if (text[i] != quote)
            continue;
        bool escaped = text[i - 1] == '\\';
        // A backslash that is itself escaped does not protect the quote, so '\\' closes at its
        // fourth character. The distance check keeps the look-back from reaching the opening quote
        // or anything before it.
        bool escapedBackslash = escaped && i >= pos + 3 && text[i - 2] == '\\';
        if (!escaped || escapedBackslash)
            return i;
    }
    return text.size();
}

// Expects the position of an opening parenthesis and returns that of its match. Parentheses in
// quotes don't count: (a,')',b) ends at index 8, not 4.
std::string::size_type skipParentheses(std::string_view text, std::string::size_type pos)
{
    int32_t depth = 0;
    for (std::string::size_type i = pos; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            i = skipQuoted(text, i);
            if (i >= text.size())
                break;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return i;
        }
    }
    return text.size();
}

namespace {

enum class FieldScan { Plain, Quoted, Parenthesised };

std::string scanField(const std::string &text, std::string::size_type &pos, const std::string &delimiters,
                      FieldScan scan)
{
    skipBlanks(text, pos);
    std::string::size_type start = pos < text.size() ? pos : text.size();
    std::string::size_type i = start;
    // Delimiters are tested before quotes and parentheses, so they end a field only outside the
    // parts that are stepped over. The skip lands on the closing character and the increment then
    // passes it.
    while (i < text.size() && delimiters.find(text[i]) == std::string::npos) {
        if (scan == FieldScan::Quoted && (text[i] == '\'' || text[i] == '"'))
            i = skipQuoted(text, i);
        else if (scan == FieldScan::Parenthesised && text[i] == '(')
            i = skipParentheses(text, i);
        if (i < text.size())
            ++i;
    }
    std::string field = trimBlanks(text.substr(start, i - start));
    if (field.size() > kMaxField)
        field.resize(kMaxField);
    // The next position follows the delimiter, not the shortened field, so characters cut off by
    // the length limit are not read as another field. At the end of the text further calls give
    // empty fields, and "a," leaves the same position as "a" does: the size of the text.
    pos = i < text.size() ? i + 1 : text.size();
    return field;
}

} // namespace

std::string nextField(const std::string &text, std::string::size_type &pos, const std::string &delimiters)
{
    return scanField(text, pos, delimiters, FieldScan::Plain);
}

std::string nextFieldQuoted(const std::string &text, std::string::size_type &pos, const std::string &delimiters)
{
    return scanField(text, pos, delimiters, FieldScan::Quoted);
}

std::string nextFieldParenthesised(const std::string &text, std::string::size_type &pos,
                                   const std::string &delimiters)
{
    return scanField(text, pos, delimiters, FieldScan::Parenthesised);
}

// Splits at the first comma, even one inside quotes: "a, b, c" gives "a" and "b, c". The text is
// read again after the first part is stored, so that output must not be the same string as the
// input.
void splitFirstOperand(const std::string &text, std::string &first, std::string &rest,
                       std::string::size_type maxLength)
{
    std::string::size_type pos = 0;
    first = nextField(text, pos, ",");
    skipBlanks(text, pos);
    rest = text.substr(pos);
    if (first.size() > maxLength)
        first.resize(maxLength);
    if (rest.size() > maxLength)
        rest.resize(maxLength);
}

// The result points into the caller's characters and is valid only as long as they are.
std::string_view trimView(std::string_view text)
{
    std::string_view::size_type start = 0;
    while (start < text.size() && isBlankOrTab(text[start]))
        ++start;
    std::string_view::size_type end = text.size();
    while (end > start && isBlankOrTab(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

std::string trimBlanks(const std::string &text)
{
    return std::string(trimView(text));
}

std::string trimRightBlanks(const std::string &text)
{
    std::string::size_type end = text.size();
    while (end > 0 && isBlankOrTab(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string::size_type lastPos(const std::string &part, const std::string &text)
{
    // A plain reverse search would report an empty part as found at the end of the text.
    if (part.empty())
        return std::string::npos;
    return text.rfind(part);
}

int32_t maxOf(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

int32_t minOf3(int32_t a, int32_t b, int32_t c)
{
    int32_t least = a < b ? a : b;
    return least < c ? least : c;
}

std::vector<std::string> splitListItems(const std::string &text, bool &trailingComma)
{
    std::vector<std::string> items;
    std::string item;
    char quote = 0;
    trailingComma = false;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            item += c;
            // Within quotes a backslash carries the next character along, so an escaped quote
            // neither ends the item's quoted part nor lets a following comma split it.
            if (c == '\\' && i + 1 < text.size())
                item += text[++i];
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            item += c;
        } else if (c == ',') {
            items.push_back(trimBlanks(item));
            item.clear();
        } else {
            item += c;
        }
    }
    std::string last = trimBlanks(item);
    // An empty last item after a comma is reported through the flag, not stored: "a," gives one
    // item and true, while "a,,b" keeps its empty middle item. Empty text gives one empty item and
    // false, so the list is never empty.
    if (last.empty() && !items.empty())
        trailingComma = true;
    else
        items.push_back(last);
    return items;
}
