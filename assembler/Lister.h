#ifndef KY_LISTER_H
#define KY_LISTER_H

#include "NewTypes.h"

#include <cstdint>
#include <string>

// Diagnostics and the list and error files.

// The product name and version text of the listing and the COD file.
extern const char *const kProductName;   // "KYASM"
extern const char *const kVersionText;   // " 4.00 Released       "

// ---- Reports ----
// n counts within the kind: Error[100 + n], Warning[200 + n], Message[300 + n].
void reportError(AsmState &st, int32_t n, const std::string &argument = std::string());
void reportWarning(AsmState &st, int32_t n, const std::string &argument = std::string());
void reportMessage(AsmState &st, int32_t n, const std::string &argument = std::string());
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
void listSourceLine(AsmState &st, const std::string &line);
void setListLocation(AsmState &st);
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
void updateProgress(AsmState &st);
std::string runErrorText(int32_t code);

// ---- The texts behind the reports and the run-time error codes ----
const int32_t kErrorTextCount = 78;
const int32_t kWarningTextCount = 30;
const int32_t kMessageTextCount = 19;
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
