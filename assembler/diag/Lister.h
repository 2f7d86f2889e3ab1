#ifndef KY_LISTER_H
#define KY_LISTER_H

#include "NewTypes.h"

#include <cstdint>
#include <string>

// The list file: its pages, the listed source lines and their code column,
// the totals; and the progress shown in the status window.

// The product name and version text of the listing and the COD file.
extern const char *const kProductName;   // "KYASM"
extern const char *const kVersionText;   // " 4.00 Released       "

// ---- The list file; "CON" names no file ----
void openListFile(AsmState &st, const std::string &name);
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
    if (!st.cPass1 && st.list.cListingOn)
        listSourceLineText(st, line);
}
// The code column starts with the location; only the listing reads it, so
// in pass 1 or without a list it is only emptied.
void formatListLocation(AsmState &st);
inline void setListLocation(AsmState &st)
{
    if (st.cPass1 || !st.opt.cListSwitch)
        st.list.cCodeText.clear();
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

// ---- Status window and run-time errors ----
// Shows the current file and its percentage read in the status window when
// either changed. Called for every line of pass 2: a line that changes
// neither is found out inline.
void showProgress(AsmState &st);
inline void updateProgress(AsmState &st)
{
    if (st.list.cProgressRecord >= 0 && st.list.cProgressNumber == st.src.cCurrentFile
        && st.list.cProgressRecords == st.src.cSourceFiles.size()) {
        const SourceFileRecord &record = st.src.cSourceFiles[static_cast<size_t>(st.list.cProgressRecord)];
        if (record.cLineCount == st.list.cProgressCount && record.cLinesRead >= st.list.cProgressFrom
            && record.cLinesRead < st.list.cProgressTo)
            return;
    }
    showProgress(st);
}
std::string runErrorText(int32_t code);

// ---- The texts of the run-time error codes ----
const int32_t kRunErrorCount = 55;

struct RunErrorEntry
{
    int32_t cCode;
    const char *cText;
};
extern const RunErrorEntry kRunErrors[kRunErrorCount];

#endif
