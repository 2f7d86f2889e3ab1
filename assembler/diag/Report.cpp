/*
 * Turns a numbered error, warning or message into text, decides whether it is shown, counts it,
 * and sends it to the error file and the list file. reportError, reportWarning and reportMessage
 * all funnel into report(), which asks conditionTrue() first and then weighs the pass, the warning
 * level and the enable flags kept in st.diag. The ERRORLEVEL functions set those flags. Text
 * outputs are opened here too, and a failed opening is itself reported through the same path, with
 * a message box added for the error and list files.
 */
#include "Report.h"

#include "AsciiCase.h"
#include "SourceFiles.h"

#include <string_view>

namespace {

enum class Kind { Error, Warning, Message };

// The size doubles as the number of the last entry, since numbers count from 1 without gaps.
int32_t tableSize(Kind kind)
{
    return kind == Kind::Error ? kErrorTextCount : kind == Kind::Warning ? kWarningTextCount : kMessageTextCount;
}

// Report numbers outside the table take its last ("UNKNOWN") entry.
int32_t clampNumber(Kind kind, int32_t n)
{
    return n < 1 || n > tableSize(kind) ? tableSize(kind) : n;
}

std::string tableText(Kind kind, int32_t n)
{
    size_t index = static_cast<size_t>(clampNumber(kind, n) - 1);
    return kind == Kind::Error ? kErrorTexts[index] : kind == Kind::Warning ? kWarningTexts[index] : kMessageTexts[index];
}

// Warnings and messages that are held back are counted as suppressed; an error in pass 1 returns
// before any count changes.
void report(AsmState &st, Kind kind, int32_t n, const std::string &argumentText)
{
    // A false IF branch silences everything but the error for IFs nested too deep.
    if (!conditionTrue(st) && !(kind == Kind::Error && n == kErrIfsTooDeep))
        return;
    // Clamping comes before the index is formed, because the index also selects the enable flag.
    // Error 90 becomes 78, so it is shown as Error[178].
    n = clampNumber(kind, n);
    size_t index = static_cast<size_t>(n - 1);
    bool shown;
    switch (kind) {
    case Kind::Error:
        if (st.cPass1)
            return;
        shown = true;
        ++st.diag.cErrors;
        break;
    case Kind::Warning:
        // Warnings need level 0 or 1, while messages need level 0.
        shown = !st.cPass1 && st.diag.cWarningEnabled[index] && st.diag.cWarningLevel <= 1;
        ++(shown ? st.diag.cWarnings : st.diag.cWarningsSuppressed);
        break;
    default:
        // kMsgLevelSuperseded passes at any level, but still obeys the pass and its enable flag.
        shown = !st.cPass1 && st.diag.cMessageEnabled[index] && (st.diag.cWarningLevel == 0 || n == kMsgLevelSuperseded);
        ++(shown ? st.diag.cMessages : st.diag.cMessagesSuppressed);
        break;
    }
    if (!shown)
        return;

    std::string_view argument = argumentText;
    // A message loses one matching pair of quotes: "abc" is listed as (abc). The size test keeps a
    // lone quote from matching itself.
    if (kind == Kind::Message && argument.size() >= 2 && (argument[0] == '"' || argument[0] == '\'')
        && argument.back() == argument[0])
        argument = argument.substr(1, argument.size() - 2);
    std::string text = tableText(kind, n);
    if (!argument.empty()) {
        text += " (";
        text += argument;
        text += ')';
    }

    // Warning 7 gives 200 + 7, shown as Warning[207].
    std::string number = std::to_string((kind == Kind::Error ? 100 : kind == Kind::Warning ? 200 : 300) + n);
    const char *name = kind == Kind::Error ? "Error[" : kind == Kind::Warning ? "Warning[" : "Message[";
    if (st.diag.cErrorFile)
        st.diag.cErrorFile->writeLine(std::string(name) + number + (kind == Kind::Error ? "]   " : "] ")
                                 + sourceFileName(st, st.src.cCurrentFile) + " " + std::to_string(st.src.cCurrentLine) + " : "
                                 + text);
    // Listed now, so that it stands right below the line that caused it.
    if (st.list.cListReport)
        st.list.cListReport(st, std::string(name) + number + (kind == Kind::Error ? "]  : " : "]: ") + text);
}

} // namespace

// ---- Message boxes ----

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

// ---- Reports ----

bool isConName(const std::string &name)
{
    return equalsNoCase(name, "CON") || equalsNoCase(name, "CON:");
}

// Outside a OneReportEach nothing is noted and the answer is false, so each failed check is
// reported.
bool storeCheckReported(AsmState &st, bool warning, int32_t n)
{
    // A directive that stores a long run of words past a limit meets the
    // same check word after word (an overwrite names each address): it is
    // one fault of the line, reported once, or a few bytes of source write
    // gigabytes.
    if (!st.diag.cRunReports.cActive)
        return false;
    // The two bases keep an error and a warning of equal number apart: error 26 is 1026, warning
    // 26 is 2026.
    int32_t key = (warning ? 2000 : 1000) + n;
    for (int32_t made : st.diag.cRunReports.cMade)
        if (made == key)
            return true;
    st.diag.cRunReports.cMade.push_back(key);
    return false;
}

void reportError(AsmState &st, ErrorId n, const std::string &argument)
{
    report(st, Kind::Error, n, argument);
}

void reportWarning(AsmState &st, WarningId n, const std::string &argument)
{
    report(st, Kind::Warning, n, argument);
}

void reportMessage(AsmState &st, MessageId n, const std::string &argument)
{
    report(st, Kind::Message, n, argument);
}

std::string errorText(int32_t n)
{
    return tableText(Kind::Error, n);
}

std::string warningText(int32_t n)
{
    return tableText(Kind::Warning, n);
}

std::string messageText(int32_t n)
{
    return tableText(Kind::Message, n);
}

namespace {

// Shows or hides the report of a number as ERRORLEVEL writes it (1xx
// errors, 2xx warnings, 3xx messages); errors cannot be hidden.
void showMessageNumber(AsmState &st, int32_t number, bool on)
{
    // 207 splits into 2 and 7 and so reaches flag index 6. The upper bounds stop one short of each
    // table, so the UNKNOWN rows cannot be switched; 200 or 230 draws the invalid number warning.
    int32_t hundreds = number / 100;
    int32_t rest = number % 100;
    if (hundreds == 1 && !on)
        reportWarning(st, kWarnErrorsNotDisableable);
    else if (hundreds == 1 && rest >= 1 && rest <= 77)
        st.diag.cErrorEnabled[static_cast<size_t>(rest - 1)] = true;
    else if (hundreds == 2 && rest >= 1 && rest <= 29)
        st.diag.cWarningEnabled[static_cast<size_t>(rest - 1)] = on;
    else if (hundreds == 3 && rest >= 1 && rest <= 18)
        st.diag.cMessageEnabled[static_cast<size_t>(rest - 1)] = on;
    else
        reportWarning(st, kWarnInvalidMessageNumber, std::to_string(number));
}

} // namespace

void disableMessageNumber(AsmState &st, int32_t number)
{
    showMessageNumber(st, number, false);
}

void enableMessageNumber(AsmState &st, int32_t number)
{
    showMessageNumber(st, number, true);
}

void enableAllMessages(AsmState &st)
{
    st.diag.cErrorEnabled.fill(true);
    st.diag.cWarningEnabled.fill(true);
    st.diag.cMessageEnabled.fill(true);
}

// ---- The error file and text outputs ----

bool openTextFile(AsmState &st, std::unique_ptr<TextOut> &file, const std::string &name, const std::string &role)
{
    file = std::make_unique<TextOut>(name);
    if (file->isOpen())
        return true;
    // The pointer must be empty before the report: when the error file itself fails to open,
    // report() would otherwise write to it.
    file.reset();
    reportError(st, kErrCannotOpenFile, role + " \"" + name + "\"");
    return false;
}

void openReportFile(AsmState &st, std::unique_ptr<TextOut> &file, const std::string &name, const std::string &role)
{
    if (isConName(name))
        return;
    if (!openTextFile(st, file, name, role))
        reportFileFailure(st, name, role);
}

void closeReportFile(std::unique_ptr<TextOut> &file)
{
    // Moving the pointer out first leaves the caller's pointer null even while the file is being
    // closed.
    std::unique_ptr<TextOut> closing = std::move(file);
    if (closing)
        closing->close();
}

void openErrorFile(AsmState &st, const std::string &name)
{
    st.diag.cErrorName = name;
    openReportFile(st, st.diag.cErrorFile, name, "error file");
}

void closeErrorFile(AsmState &st)
{
    closeReportFile(st.diag.cErrorFile);
}

// ---- Conditions ----

bool conditionTrue(const AsmState &st)
{
    if (st.src.cEndSeen)
        return true;
    // The depth may exceed the levels that are stored, so the loop stops at kMaxIfLevels. At depth
    // 0 the result is true.
    int32_t depth = st.cond.cIfDepth < AsmState::kMaxIfLevels ? st.cond.cIfDepth : AsmState::kMaxIfLevels;
    for (int32_t i = 0; i < depth; ++i)
        if (!st.cond.cIfTrue[static_cast<size_t>(i)])
            return false;
    return true;
}
