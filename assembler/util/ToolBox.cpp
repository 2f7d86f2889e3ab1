#include "ToolBox.h"

#include "AsciiCase.h"
#include "AsmInit.h"
#include "FreshMemory.h"
#include "InputFile.h"
#include "IoFault.h"
#include "Lister.h"
#include "RunFiles.h"
#include "UtAssert.h"

#include <array>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isRegularFile(const std::string &path)
{
    struct stat info{};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Digits of one radix; an illegal one is reported and skipped.
uint32_t digitsValue(AsmState &st, std::string_view digits, uint32_t radix, const char *radixName)
{
    uint32_t value = 0;
    for (char c : digits) {
        uint32_t digit = 99;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        if (digit >= radix) {
            reportError(st, kErrIllegalDigit, std::string(1, c) + radixName);
            continue;
        }
        value = value * radix + digit;
    }
    return value;
}

// The smallest 2^k - 1 (k >= 1) that reaches hi.
int32_t rangeMask(int32_t hi)
{
    int64_t mask = 1;
    while (mask < hi)
        mask = mask * 2 + 1;
    return static_cast<int32_t>(mask);
}

bool outOfRange(int32_t &value, int32_t lo, int32_t hi)
{
    if (value >= lo && value <= hi)
        return false;
    value &= rangeMask(hi);
    return true;
}

} // namespace

// ---- Message boxes and files ----

void showError(AsmState &st, const std::string &text)
{
    st.cMessageSink.showError(text);
}

void showWarning(AsmState &st, const std::string &text)
{
    st.cMessageSink.showWarning(text);
}

void reportFileFailure(AsmState &st, const std::string &name, const std::string &role)
{
    st.cStop = true;
    showError(st, "Couldn't open " + role + " \"" + name + "\".");
}

void reportOutputFailure(AsmState &st, const std::string &name, const std::string &role)
{
    reportError(st, kErrCannotOpenFile, role + " \"" + name + "\"");
    reportFileFailure(st, name, role);
}

bool openTextFile(AsmState &st, std::unique_ptr<TextOut> &file, const std::string &name, const std::string &role)
{
    file = std::make_unique<TextOut>(name);
    if (file->isOpen())
        return true;
    file.reset();
    reportError(st, kErrCannotOpenFile, role + " \"" + name + "\"");
    return false;
}

namespace {

void refuseOutput(AsmState &st, const std::string &name, const std::string &token, const std::string &role)
{
    if (token.empty())
        reportFileFailure(st, name, role);
    else
        showError(st, "Error in parameter \"" + token.substr(0, 220) + "\".");
    st.cStop = true;
}

} // namespace

bool planRunOutput(AsmState &st, const std::string &name, const std::string &token, const std::string &role)
{
    RunFiles::Verdict verdict = RunFiles::planOutput(name);
    if (verdict) {
        st.cPlannedOutputs.push_back({name, token, role});
        return true;
    }
    // A device, a FIFO or a folder in an output's place cannot be opened
    // as one; an output that is an input or another output is a bad option.
    bool named = verdict.cProblem == RunFiles::Problem::isInput || verdict.cProblem == RunFiles::Problem::isOutput;
    refuseOutput(st, name, named ? token : std::string(), role);
    return false;
}

void removeOldOutput(const std::string &name)
{
    struct stat info{};
    if (!name.empty() && ::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(name.c_str());
}

bool readTextFile(AsmState &st, const std::string &name, const std::string &role, std::string &content)
{
    content.clear();
    // An include file that an output would overwrite: nothing of the run
    // may be written.
    std::string output = RunFiles::plannedOutputFor(name);
    if (!output.empty()) {
        for (const AsmState::PlannedOutput &planned : st.cPlannedOutputs)
            if (planned.cName == output) {
                refuseOutput(st, planned.cName, planned.cToken, planned.cRole);
                break;
            }
        st.cStop = true;
        st.cOutputRefused = true;
        return false;
    }
    // Only regular files, opened without waiting: a folder, a pipe or a
    // device is no source. The file is noted as an input of the run.
    FILE *in = openInputFile(name);
    if (!in) {
        reportError(st, kErrCannotOpenFile, role + " \"" + name + "\"");
        return false;
    }
    // Room for the size the file has; a file that grows meanwhile is read
    // on to its end.
    struct stat info;
    size_t size = fstat(fileno(in), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    // A large file's buffer gets its pages in one call rather than a fault
    // for each page as it is filled.
    if (size < content.max_size()) {
        content.reserve(size + 1);
        prepareFill(content.data(), content.capacity());
    }
    // Read through a small buffer that stays in the cache: the text's own
    // buffer is written once, not cleared first and then read into.
    static thread_local std::array<char, 64 * 1024> chunk;
    size_t got;
    errno = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
        content.append(chunk.data(), got);
    bool failed = std::ferror(in) != 0;
    int error = errno;
    std::fclose(in);
    if (failed)
        throw IoFault(ioFaultCode(error, false));
    return true;
}

// ---- Text forms of numbers ----

// No printf on this path, which every emitted word takes.
std::string hexDigits(uint32_t value, int32_t digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int32_t i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 0xFu];
    return text;
}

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

std::string radixText(const AsmState &st, int32_t value)
{
    switch (st.cRadix) {
    case kRadixHex:
        return hexWord(static_cast<uint32_t>(value));
    case kRadixOctal:
        return octalText(value);
    default:
        return intToText(value);
    }
}

std::string repeatChar(char c, int32_t count)
{
    return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

std::string dateText(const AsmState &st)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d%s%02d", st.cRunDay % 100, kMonths[(st.cRunMonth + 11) % 12],
                  st.cRunYear % 100);
    return text;
}

int32_t timeText(const AsmState &st)
{
    return st.cRunHour * 100 + st.cRunMinute;
}

std::string currentDirectory(AsmState &st)
{
    std::string folder = st.cEnv.currentDirectory();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// ---- Paths ----

PathParts splitPath(const std::string &path)
{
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

bool hasNoExtension(const std::string &path)
{
    return splitPath(path).cExtension.empty() && (path.empty() || path.back() != '.');
}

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
    return isLegalSymbolName(std::string_view(name), strict);
}

namespace {

// The operator words no symbol may be named, in any case; LOW only when
// strict. Compared in place: a name is checked on every definition.
bool isReservedWord(std::string_view name, bool strict)
{
    if (name.size() < 3 || name.size() > 14)
        return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    auto equalsUpper = [name, upper](const char *word) {
        size_t i = 0;
        for (; i < name.size() && word[i] != '\0'; ++i)
            if (upper(name[i]) != word[i])
                return false;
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

namespace {

bool holdsDigit(const char *text, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            return true;
    return false;
}

// Whether no instruction, special mnemonic or directive of any core is
// named with a digit, as the tables stand.
bool keywordsWithoutDigits()
{
    static const bool answer = [] {
        int32_t count = 0;
        for (uint8_t core : {1, 2, 3, 4, 7}) {
            const OpcodeRow *rows = instructionTable(core, count);
            for (int32_t i = 0; rows && i < count; ++i)
                if (holdsDigit(rows[i].cName, std::strlen(rows[i].cName)))
                    return false;
        }
        for (uint8_t core : {1, 2}) {
            const PseudoOpRow *rows = pseudoOpTable(core, count);
            for (int32_t i = 0; rows && i < count; ++i)
                if (holdsDigit(rows[i].cName, std::strlen(rows[i].cName)))
                    return false;
        }
        for (int32_t i = 0; i < kDirectiveCount; ++i)
            if (holdsDigit(kDirectives[i].cName, std::strlen(kDirectives[i].cName)))
                return false;
        return true;
    }();
    return answer;
}

} // namespace

bool isLegalSymbolName(const AsmState &st, const std::string &name, bool strict)
{
    if (!isLegalSymbolName(name, strict))
        return false;
    if (!strict)
        return true;
    // Most labels hold a digit, which no keyword does: the three searches
    // below could find none of them (the directive search reads only the
    // first 32 characters).
    if (holdsDigit(name.data(), std::min<size_t>(name.size(), 32)) && keywordsWithoutDigits())
        return true;
    int32_t count = 0;
    const OpcodeRow *instructions = instructionTable(st.cCoreType, count);
    if (findInstruction(st, instructions, name, count))
        return false;
    const PseudoOpRow *pseudoOps = pseudoOpTable(st.cCoreType, count);
    if (findPseudoOp(pseudoOps, name, count))
        return false;
    uint16_t rule = 0;
    return findDirective(name, rule) == 0;
}

bool isAssignmentOperator(const std::string &op)
{
    static const std::string operators = " = += ++ -= -- *= /= %= &= |= ^= <<= >>= ";
    return operators.find(" " + op + " ") != std::string::npos;
}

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

bool conditionTrue(const AsmState &st)
{
    if (st.cEndSeen)
        return true;
    int32_t depth = st.cIfDepth < AsmState::kMaxIfLevels ? st.cIfDepth : AsmState::kMaxIfLevels;
    for (int32_t i = 0; i < depth; ++i)
        if (!st.cIfTrue[static_cast<size_t>(i)])
            return false;
    return true;
}

// ---- Scanning source text ----

void skipBlanks(const std::string &text, std::string::size_type &pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
}

std::string::size_type skipQuoted(std::string_view text, std::string::size_type pos)
{
    if (pos >= text.size())
        return text.size();
    char quote = text[pos];
    for (std::string::size_type i = pos + 1; i < text.size(); ++i) {
        if (text[i] != quote)
            continue;
        bool escaped = text[i - 1] == '\\';
        bool escapedBackslash = escaped && i >= pos + 3 && text[i - 2] == '\\';
        if (!escaped || escapedBackslash)
            return i;
    }
    return text.size();
}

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

std::string parenthesisedText(AsmState &st, std::string_view text, std::string::size_type open,
                              std::string::size_type &pos)
{
    std::string::size_type close = skipParentheses(text, open);
    if (close == std::string::npos || close >= text.size() || text[close] != ')') {
        reportError(st, kErrUnmatchedOpen);
        pos = text.size();
        return std::string(text.substr(open + 1));
    }
    pos = close + 1;
    return std::string(text.substr(open + 1, close - open - 1));
}

namespace {

enum class FieldScan { Plain, Quoted, Parenthesised };

std::string scanField(const std::string &text, std::string::size_type &pos, const std::string &delimiters,
                      FieldScan scan)
{
    skipBlanks(text, pos);
    std::string::size_type start = pos < text.size() ? pos : text.size();
    std::string::size_type i = start;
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

std::string nextOrgSectionName(AsmState &st)
{
    std::string name = ".org_" + std::to_string(st.cOrgSections++);
    if (name.size() > 32)
        name.resize(32);
    return name;
}

// ---- Values of literals ----

uint32_t binaryValue(AsmState &st, const std::string &digits)
{
    return digitsValue(st, digits, 2, " in binary");
}

uint32_t binaryValue(AsmState &st, std::string_view digits)
{
    return digitsValue(st, digits, 2, " in binary");
}

uint32_t decimalValue(AsmState &st, const std::string &digits)
{
    return digitsValue(st, digits, 10, " in decimal");
}

uint32_t decimalValue(AsmState &st, std::string_view digits)
{
    return digitsValue(st, digits, 10, " in decimal");
}

uint32_t hexValue(AsmState &st, const std::string &digits)
{
    return hexValue(st, std::string_view(digits));
}

uint32_t hexValue(AsmState &st, std::string_view digits)
{
    // The report's spelling is the one users have always seen.
    return digitsValue(st, digits, 16, " in hexidecimal");
}

uint32_t octalValue(AsmState &st, const std::string &digits)
{
    return digitsValue(st, digits, 8, " in octal");
}

uint32_t octalValue(AsmState &st, std::string_view digits)
{
    return digitsValue(st, digits, 8, " in octal");
}

uint32_t escapeValue(AsmState &st, char c)
{
    switch (asciiLower(c)) {
    case '"':
        return 34;
    case '\'':
        return 39;
    case '?':
        return 63;
    case '\\':
        return 92;
    case '0':
        return 0;
    case 'a':
        return 7;
    case 'b':
        return 8;
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'v':
        return 11;
    default:
        reportError(st, kErrIllegalDigit, std::string(1, c));
        return 0;
    }
}

bool setRadixByName(AsmState &st, std::string &word)
{
    word = upperCase(word);
    if (word == "D" || word == "DEC" || word == "DECIMAL")
        st.cRadix = kRadixDecimal;
    else if (word == "H" || word == "HEX" || word == "HEXADECIMAL")
        st.cRadix = kRadixHex;
    else if (word == "O" || word == "OCT" || word == "OCTAL")
        st.cRadix = kRadixOctal;
    else
        return false;
    return true;
}

bool onOffValue(AsmState &st, const std::string &word, const std::string &expected)
{
    if (word == "ON")
        return true;
    if (word == "OFF")
        return false;
    reportError(st, kErrExpected, expected);
    return true;
}

// ---- Range checks ----

void checkRange(AsmState &st, int32_t &value, int32_t lo, int32_t hi)
{
    // The report shows the value as given, before the range mask.
    int32_t given = value;
    if (outOfRange(value, lo, hi))
        reportError(st, kErrArgumentOutOfRange,
                    radixText(st, given) + " not between " + radixText(st, lo) + " and " + radixText(st, hi));
}

void checkBankRange(AsmState &st, int32_t &value, int32_t lo, int32_t hi)
{
    if (outOfRange(value, lo, hi))
        reportMessage(st, kMsgRegisterNotInBank0);
}

void checkRangeTruncate(AsmState &st, int32_t &value, int32_t lo, int32_t hi)
{
    if (outOfRange(value, lo, hi))
        reportWarning(st, kWarnArgumentOutOfRange);
}
