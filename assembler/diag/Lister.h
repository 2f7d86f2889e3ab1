#ifndef KY_LISTER_H
#define KY_LISTER_H

#include "NewTypes.h"
#include "ReportIds.h"

#include <cstdint>
#include <string>

// Diagnostics and the list and error files.

// The product name and version text of the listing and the COD file.
extern const char *const kProductName;   // "KYASM"
extern const char *const kVersionText;   // " 4.00 Released       "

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
        cSt.cRunReports.cActive = true;
        cSt.cRunReports.cMade.clear();
    }
    ~OneReportEach()
    {
        cSt.cRunReports.cActive = false;
        cSt.cRunReports.cMade.clear();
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

// ---- Error and list files; "CON" names no file ----
bool isConName(const std::string &name);
void openErrorFile(AsmState &st, const std::string &name);
void openListFile(AsmState &st, const std::string &name);
void closeErrorFile(AsmState &st);
void closeListFile(AsmState &st);

// ---- The listing ----
// Starts a new page unless k more lines still fit (k = 0 forces one).
bool newListPage(AsmState &st, int32_t k);
void listText(AsmState &st, const std::string &text);
void listBlank(AsmState &st);
// Lists a source line with its code column. Called for every line, so the
// test that nothing is listed (in pass 1 or without a listing) is inline.
void listSourceLineText(AsmState &st, const std::string &line);
inline void listSourceLine(AsmState &st, const std::string &line)
{
    if (!st.cPass1 && st.cListingOn)
        listSourceLineText(st, line);
}
// The code column starts with the location; only the listing reads it, so
// in pass 1 or without a list it is only emptied.
void formatListLocation(AsmState &st);
inline void setListLocation(AsmState &st)
{
    if (st.cPass1 || !st.cListSwitch)
        st.cCodeText.clear();
    else
        formatListLocation(st);
}
// The code column of a line that shows a value: two blanks and its last
// digits hex digits; left empty where nothing lists it, as above.
void showListValue(AsmState &st, uint32_t value, int32_t digits);
void setColumnHeaders(AsmState &st, const std::string &first, const std::string &second);
void listTotals(AsmState &st);
// The first header line of a page (of the listing, or of the given page of
// another report).
std::string pageHeaderLine(const AsmState &st);
std::string pageHeaderLine(const AsmState &st, int32_t page);

// ---- Source files ----
// Returns the index of the new record.
size_t addSourceFile(AsmState &st, uint16_t number, const std::string &path);
// The record of exactly that path, or null.
SourceFileRecord *findSourceFile(AsmState &st, const std::string &path);
std::string sourceFileName(const AsmState &st, uint16_t number);
uint32_t countSourceLines(const AsmState &st);
void clearLineCounts(AsmState &st);
void freeSourceFiles(AsmState &st);

// ---- Status window and run-time errors ----
// Shows the current file and its percentage read in the status window when
// either changed. Called for every line of pass 2: a line that changes
// neither is found out inline.
void showProgress(AsmState &st);
inline void updateProgress(AsmState &st)
{
    if (st.cProgressRecord >= 0 && st.cProgressNumber == st.cCurrentFile
        && st.cProgressRecords == st.cSourceFiles.size()) {
        const SourceFileRecord &record = st.cSourceFiles[static_cast<size_t>(st.cProgressRecord)];
        if (record.cLineCount == st.cProgressCount && record.cLinesRead >= st.cProgressFrom
            && record.cLinesRead < st.cProgressTo)
            return;
    }
    showProgress(st);
}
std::string runErrorText(int32_t code);

// ---- The texts behind the reports and the run-time error codes ----
const int32_t kRunErrorCount = 55;

extern const char *const kErrorTexts[kErrorTextCount];
extern const char *const kWarningTexts[kWarningTextCount];
extern const char *const kMessageTexts[kMessageTextCount];

struct RunErrorEntry
{
    int32_t cCode;
    const char *cText;
};
extern const RunErrorEntry kRunErrors[kRunErrorCount];

#endif
