#ifndef KY_REPORT_H
#define KY_REPORT_H

#include "NewTypes.h"
#include "ReportIds.h"

#include <cstdint>
#include <memory>
#include <string>

// The numbered reports and where they go: the error file and, through the
// one port the lister sets (AsmState::List::cListReport), the list file right
// below the line that caused them. Also the
// message boxes and the opening of a text output, which reports its
// failure.

// ---- Reports ----
// By name (ReportIds.h); the name's value counts within the kind:
// Error[100 + n], Warning[200 + n], Message[300 + n].
void reportError(AsmState &st, ErrorId n, const std::string &argument = std::string());
void reportWarning(AsmState &st, WarningId n, const std::string &argument = std::string());
void reportMessage(AsmState &st, MessageId n, const std::string &argument = std::string());
// While one lives, a store check (range, hex format, overwrite, ROM and RAM
// limits) that the directive at hand reported already is not reported
// again: a run of words past a limit is one fault, not one per word.
class OneReportEach
{
public:
    explicit OneReportEach(AsmState &st) : cSt(st)
    {
        cSt.diag.cRunReports.cActive = true;
        cSt.diag.cRunReports.cMade.clear();
    }
    ~OneReportEach()
    {
        cSt.diag.cRunReports.cActive = false;
        cSt.diag.cRunReports.cMade.clear();
    }
    OneReportEach(const OneReportEach &) = delete;
    OneReportEach &operator=(const OneReportEach &) = delete;

private:
    AsmState &cSt;
};
// True when a store check of this number was reported while the
// OneReportEach at hand lives (and notes it when not).
bool storeCheckReported(AsmState &st, bool warning, int32_t n);
// The table text of a report (n beyond the table gives its last entry).
std::string errorText(int32_t n);
std::string warningText(int32_t n);
std::string messageText(int32_t n);
// ERRORLEVEL -number and +number.
void disableMessageNumber(AsmState &st, int32_t number);
void enableMessageNumber(AsmState &st, int32_t number);
void enableAllMessages(AsmState &st);
// Every open IF level is true, or END has been seen: outside, reports are
// silent.
bool conditionTrue(const AsmState &st);

// ---- Message boxes ----
void showError(AsmState &st, const std::string &text);
void showWarning(AsmState &st, const std::string &text);
// The box "Couldn't open <role> "<name>"." and the stop flag.
void reportFileFailure(AsmState &st, const std::string &name, const std::string &role);

// ---- The error file and text outputs; "CON" names no file ----
bool isConName(const std::string &name);
// Creates a text output; on failure reports Error[105] and returns false
// (the caller decides whether the box follows).
bool openTextFile(AsmState &st, std::unique_ptr<TextOut> &file, const std::string &name, const std::string &role);
// The same for the error and list files: no file for "CON", and a failure
// is followed by the box.
void openReportFile(AsmState &st, std::unique_ptr<TextOut> &file, const std::string &name, const std::string &role);
// Closes such a file, if open, and lets it go.
void closeReportFile(std::unique_ptr<TextOut> &file);
void openErrorFile(AsmState &st, const std::string &name);
void closeErrorFile(AsmState &st);

// ---- The texts behind the reports ----
extern const char *const kErrorTexts[kErrorTextCount];
extern const char *const kWarningTexts[kWarningTextCount];
extern const char *const kMessageTexts[kMessageTextCount];

#endif
