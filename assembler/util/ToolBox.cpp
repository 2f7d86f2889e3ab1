#include "ToolBox.h"

#include "AsciiCase.h"
#include "FreshMemory.h"
#include "InputFile.h"
#include "IoFault.h"
#include "Report.h"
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

// ---- Files ----

void reportOutputFailure(AsmState &st, const std::string &name, const std::string &role)
{
    reportError(st, kErrCannotOpenFile, role + " \"" + name + "\"");
    reportFileFailure(st, name, role);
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
        st.opt.cPlannedOutputs.push_back({name, token, role});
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
        for (const AsmState::PlannedOutput &planned : st.opt.cPlannedOutputs)
            if (planned.cName == output) {
                refuseOutput(st, planned.cName, planned.cToken, planned.cRole);
                break;
            }
        st.cStop = true;
        st.opt.cOutputRefused = true;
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

// ---- Text forms of numbers in the run's radix and clock ----

std::string radixText(const AsmState &st, int32_t value)
{
    switch (st.src.cRadix) {
    case kRadixHex:
        return hexWord(static_cast<uint32_t>(value));
    case kRadixOctal:
        return octalText(value);
    default:
        return intToText(value);
    }
}

std::string dateText(const AsmState &st)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d%s%02d", st.opt.cRunDay % 100, kMonths[(st.opt.cRunMonth + 11) % 12],
                  st.opt.cRunYear % 100);
    return text;
}

int32_t timeText(const AsmState &st)
{
    return st.opt.cRunHour * 100 + st.opt.cRunMinute;
}

std::string currentDirectory(const AsmState &st)
{
    std::string folder = st.cEnv.currentDirectory();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// ---- Scanning source text ----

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

std::string nextOrgSectionName(AsmState &st)
{
    std::string name = ".org_" + std::to_string(st.obj.cOrgSections++);
    if (name.size() > 32)
        name.resize(32);
    return name;
}

// ---- Values of literals ----

uint32_t binaryValue(AsmState &st, std::string_view digits)
{
    return digitsValue(st, digits, 2, " in binary");
}

uint32_t decimalValue(AsmState &st, std::string_view digits)
{
    return digitsValue(st, digits, 10, " in decimal");
}

uint32_t hexValue(AsmState &st, std::string_view digits)
{
    // The report's spelling is the one users have always seen.
    return digitsValue(st, digits, 16, " in hexidecimal");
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
        st.src.cRadix = kRadixDecimal;
    else if (word == "H" || word == "HEX" || word == "HEXADECIMAL")
        st.src.cRadix = kRadixHex;
    else if (word == "O" || word == "OCT" || word == "OCTAL")
        st.src.cRadix = kRadixOctal;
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
