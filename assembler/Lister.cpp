/*
 * Produces what the assembler tells its user: numbered reports, the error file, the paged listing
 * and the progress display. A report is filtered and counted first, then goes to the error file
 * and, through listText, into the listing, where wrapping and paging happen line by line. The
 * shared state sits in AsmState: page and line counters, report counts and the flags for the next
 * line record. While cPass1 is set, listing text is dropped and warnings and messages count as
 * suppressed.
 */
#include "Lister.h"

#include "AsciiCase.h"
#include "ToolBox.h"

#include <cstdio>

const char *const kProductName = "KYASM";
const char *const kVersionText = " 4.00 Released       ";

namespace {

enum class Kind { Error, Warning, Message };

const int32_t kIfsNestedTooDeep = 42;
const int32_t kLevelSuperseded = 8;
// A list line begins with 22 columns of code; code beyond that goes on further lines in pieces of
// 15 characters.
const std::string::size_type kCodeColumn = 22;
const std::string::size_type kCodePiece = 15;
const std::string::size_type kWrapIndent = 28;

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
    // The clamp keeps the index inside the table for any n: errors 0 and 500 both give entry 78.
    size_t index = static_cast<size_t>(clampNumber(kind, n) - 1);
    return kind == Kind::Error ? kErrorTexts[index] : kind == Kind::Warning ? kWarningTexts[index] : kMessageTexts[index];
}

void addLineRecord(AsmState &st, uint8_t flags, uint32_t location)
{
    st.cLineRecords.push_back({st.cCurrentFile, flags, st.cCurrentLine, location});
}

// Every list line goes through here: paging, the text, its line record.
void writeListLine(AsmState &st, const std::string &text)
{
    // Room is made before the line is written, so a page break puts the header and its records
    // ahead of this line's own record.
    newListPage(st, 1);
    if (st.cListFile)
        st.cListFile->writeLine(text);
    addLineRecord(st, st.cLineFlags, st.cListLocation);
    if (st.cPageLength != 0)
        ++st.cLinesOnPage;
}

void report(AsmState &st, Kind kind, int32_t n, std::string argument)
{
    // Code skipped by a false condition stays silent, apart from the nesting error.
    if (!conditionTrue(st) && !(kind == Kind::Error && n == kIfsNestedTooDeep))
        return;
    n = clampNumber(kind, n);
    size_t index = static_cast<size_t>(n - 1);
    bool shown;
    switch (kind) {
    case Kind::Error:
        // First-pass errors are dropped uncounted, unlike warnings and messages, which are added
        // to the suppressed counts.
        if (st.cPass1)
            return;
        shown = true;
        ++st.cErrors;
        break;
    case Kind::Warning:
        shown = !st.cPass1 && st.cWarningEnabled[index] && st.cWarningLevel <= 1;
        ++(shown ? st.cWarnings : st.cWarningsSuppressed);
        break;
    default:
        shown = !st.cPass1 && st.cMessageEnabled[index] && (st.cWarningLevel == 0 || n == kLevelSuperseded);
        ++(shown ? st.cMessages : st.cMessagesSuppressed);
        break;
    }
    if (!shown)
        return;

    // A message argument loses one matching pair of outer quotes. The size test keeps a lone quote
    // character from matching itself.
    if (kind == Kind::Message && argument.size() >= 2 && (argument[0] == '"' || argument[0] == '\'')
        && argument.back() == argument[0])
        argument = argument.substr(1, argument.size() - 2);
    std::string text = tableText(kind, n);
    if (!argument.empty())
        text += " (" + argument + ")";

    // Error 15 prints as 115, warning 9 as 209 and message 11 as 311.
    std::string number = std::to_string((kind == Kind::Error ? 100 : kind == Kind::Warning ? 200 : 300) + n);
    const char *name = kind == Kind::Error ? "Error[" : kind == Kind::Warning ? "Warning[" : "Message[";
    if (st.cErrorFile)
        st.cErrorFile->writeLine(std::string(name) + number + (kind == Kind::Error ? "]   " : "] ")
                                 + sourceFileName(st, st.cCurrentFile) + " " + std::to_string(st.cCurrentLine) + " : "
                                 + text);
    // The report's list line gets its own flag. The earlier flags are put back afterwards, because
    // listText can clear their top bit while wrapping.
    uint8_t flags = st.cLineFlags;
    st.cLineFlags = kLineReport;
    listText(st, std::string(name) + number + (kind == Kind::Error ? "]  : " : "]: ") + text);
    st.cLineFlags = flags;
}

} // namespace

bool isConName(const std::string &name)
{
    return equalsNoCase(name, "CON") || equalsNoCase(name, "CON:");
}

// ---- Reports ----

void reportError(AsmState &st, int32_t n, const std::string &argument)
{
    report(st, Kind::Error, n, argument);
}

void reportWarning(AsmState &st, int32_t n, const std::string &argument)
{
    report(st, Kind::Warning, n, argument);
}

void reportMessage(AsmState &st, int32_t n, const std::string &argument)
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

void disableMessageNumber(AsmState &st, int32_t number)
{
    // 207 splits into kind 2 and entry 7, stored at index 6. Errors cannot be switched off, so 1xx
    // gives warning 22. The limits 29 and 18 stop one short of the table sizes, leaving out the
    // final UNKNOWN entry.
    int32_t hundreds = number / 100;
    int32_t rest = number % 100;
    if (hundreds == 1)
        reportWarning(st, 22);
    else if (hundreds == 2 && rest >= 1 && rest <= 29)
        st.cWarningEnabled[static_cast<size_t>(rest - 1)] = false;
    else if (hundreds == 3 && rest >= 1 && rest <= 18)
        st.cMessageEnabled[static_cast<size_t>(rest - 1)] = false;
    else
        reportWarning(st, 21, std::to_string(number));
}

void enableMessageNumber(AsmState &st, int32_t number)
{
    int32_t hundreds = number / 100;
    int32_t rest = number % 100;
    if (hundreds == 1 && rest >= 1 && rest <= 77)
        st.cErrorEnabled[static_cast<size_t>(rest - 1)] = true;
    else if (hundreds == 2 && rest >= 1 && rest <= 29)
        st.cWarningEnabled[static_cast<size_t>(rest - 1)] = true;
    else if (hundreds == 3 && rest >= 1 && rest <= 18)
        st.cMessageEnabled[static_cast<size_t>(rest - 1)] = true;
    else
        reportWarning(st, 21, std::to_string(number));
}

void enableAllMessages(AsmState &st)
{
    st.cErrorEnabled.fill(true);
    st.cWarningEnabled.fill(true);
    st.cMessageEnabled.fill(true);
}

// ---- Error and list files ----

void openErrorFile(AsmState &st, const std::string &name)
{
    st.cErrorName = name;
    if (isConName(name))
        return;
    if (!openTextFile(st, st.cErrorFile, name, "error file"))
        reportFileFailure(st, name, "error file");
}

void openListFile(AsmState &st, const std::string &name)
{
    st.cListName = name;
    if (isConName(name))
        return;
    if (!openTextFile(st, st.cListFile, name, "list file"))
        reportFileFailure(st, name, "list file");
}

void closeErrorFile(AsmState &st)
{
    // Emptying the state's pointer before closing means a second call finds nothing to close.
    std::unique_ptr<TextOut> file = std::move(st.cErrorFile);
    if (file)
        file->close();
}

void closeListFile(AsmState &st)
{
    std::unique_ptr<TextOut> file = std::move(st.cListFile);
    if (file)
        file->close();
}

// ---- The listing ----

std::string pageHeaderLine(const AsmState &st)
{
    return pageHeaderLine(st, st.cPageNumber);
}

std::string pageHeaderLine(const AsmState &st, int32_t page)
{
    std::string name = st.cMainSourceName;
    // The directory is cut at the last slash of either kind and at most 32 characters are kept, so
    // src/demo.asm is headed DEMO.ASM.
    std::string::size_type sep = name.find_last_of("/\\");
    if (sep != std::string::npos)
        name = name.substr(sep + 1);
    name = upperCase(name.substr(0, 32));
    char text[160];
    std::snprintf(text, sizeof text, "%s %s  %32s   %d-%d-%d  %d:%02d:%02d         PAGE %2d", kProductName,
                  kVersionText, name.c_str(), st.cRunMonth, st.cRunDay, st.cRunYear, st.cRunHour, st.cRunMinute,
                  st.cRunSecond, page);
    return text;
}

bool newListPage(AsmState &st, int32_t k)
{
    if (st.cPass1 || !st.cListingOn)
        return false;
    // With 60 lines a page and 58 used, k = 2 still fits and k = 4 starts a page. Length 0 means
    // no automatic paging, though k = 0 skips this test and forces a page even then.
    if (k > 0 && (st.cPageLength == 0 || k <= st.cPageLength - st.cLinesOnPage))
        return false;
    ++st.cPageNumber;
    if (st.cListFile && st.cPageNumber > 1)
        st.cListFile->write("\f");
    if (st.cListFile) {
        st.cListFile->writeLine(pageHeaderLine(st));
        st.cListFile->writeLine(st.cTitle);
        st.cListFile->writeLine(st.cSubtitle);
        st.cListFile->writeLine(st.cColumnHeader1);
        st.cListFile->writeLine(st.cColumnHeader2);
        st.cListFile->writeLine("");
    }
    // The six header lines use up room on the page. Page 1 gets a single record for its header,
    // later pages one for each header line.
    st.cLinesOnPage = 6;
    if (st.cPageNumber == 1)
        addLineRecord(st, kLineFirstHeader, 6);
    else
        for (int32_t i = 0; i < 6; ++i)
            addLineRecord(st, kLineOther, st.cListLocation);
    return true;
}

void listText(AsmState &st, const std::string &text)
{
    if (st.cPass1 || !st.cListSwitch)
        return;
    if (st.cPageWidth <= 0 || text.size() <= static_cast<std::string::size_type>(st.cPageWidth)) {
        writeListLine(st, text);
        return;
    }
    // At width 80 a text of 150 characters becomes pieces of 80, 52 and 18, the last two behind 28
    // blanks. With wrapping off, the text past the width is dropped.
    std::string::size_type width = static_cast<std::string::size_type>(st.cPageWidth);
    writeListLine(st, text.substr(0, width));
    if (!st.cWrap)
        return;
    // The top flag bit belongs to the first piece alone.
    st.cLineFlags &= 0x7F;
    // A width of 28 would leave nothing for the continuations; take one
    // character at a time rather than never finishing.
    std::string::size_type step = width > kWrapIndent ? width - kWrapIndent : 1;
    for (std::string::size_type pos = width; pos < text.size(); pos += step)
        writeListLine(st, std::string(kWrapIndent, ' ') + text.substr(pos, step));
}

void listBlank(AsmState &st)
{
    listText(st, "");
}

void listSourceLine(AsmState &st, const std::string &line)
{
    if (st.cPass1 || !st.cListingOn)
        return;
    // Lines from inside a macro are listed just when expansion is on; the line that calls the
    // macro is listed either way.
    if (!(st.cMacroDepth == 0 || st.cMacroExpansion || st.cMacroCallLine))
        return;
    // Built in a buffer that lives from line to line.
    const std::string &code = st.cCodeText;
    std::string::size_type codeSize = std::min(code.size(), kMaxText);
    std::string &text = st.cListText;
    text.assign(code, 0, std::min(codeSize, kCodeColumn));
    text.resize(kCodeColumn, ' ');
    bool inExpansion = (st.cMacroDepth > 0 && !st.cMacroCallLine) || st.cExitmLine;
    // Both forms are six characters wide, so source text starts in the same column: the M mark for
    // expansion lines, otherwise a number such as 00042. A six-digit line number pushes the text
    // right.
    if (inExpansion) {
        text += "    M ";
    } else {
        std::string number = std::to_string(st.cCurrentLine);
        if (number.size() < 5)
            text.append(5 - number.size(), '0');
        text += number;
        text += ' ';
    }
    text += line;
    listText(st, text);
    st.cLineFlags &= 0x7F;
    // 40 characters of code give 22 on the source line, then 15 and 3 on lines of their own behind
    // seven blanks.
    for (std::string::size_type pos = kCodeColumn; pos < codeSize; pos += kCodePiece) {
        listText(st, std::string(7, ' ') + code.substr(pos, std::min(kCodePiece, codeSize - pos)));
        st.cLineFlags &= 0x7F;
    }
}

void setListLocation(AsmState &st)
{
    // Each case replaces cCodeText, so code text for the line has to be added after this call.
    // Word units halve the byte location: 0x20 is listed as 10 hex.
    switch (st.cAddrUnit) {
    case AddrUnit::None:
        st.cCodeText = hexWord(st.cLocation) + " ";
        break;
    case AddrUnit::Byte:
        st.cCodeText = hexDigits(st.cLocation, 6) + " ";
        break;
    case AddrUnit::Word:
        st.cCodeText = hexWord(st.cLocation / 2) + "   ";
        break;
    }
}

void setColumnHeaders(AsmState &st, const std::string &first, const std::string &second)
{
    st.cColumnHeader1 = first;
    st.cColumnHeader2 = second;
}

void listTotals(AsmState &st)
{
    // Blanked first, so that a page begun from here on carries no column titles.
    setColumnHeaders(st, "", "");
    listBlank(st);
    // Asks for room for the three totals and the closing blank line together.
    newListPage(st, 4);
    char text[96];
    std::snprintf(text, sizeof text, "Errors   : %5d", st.cErrors);
    listText(st, text);
    std::snprintf(text, sizeof text, "Warnings : %5d reported, %5d suppressed", st.cWarnings, st.cWarningsSuppressed);
    listText(st, text);
    std::snprintf(text, sizeof text, "Messages : %5d reported, %5d suppressed", st.cMessages, st.cMessagesSuppressed);
    listText(st, text);
    listBlank(st);
    if (!st.cPass1 && st.cListSwitch && st.cListFile)
        st.cListFile->write("\f");
}

// ---- Source files ----

size_t addSourceFile(AsmState &st, uint16_t number, const std::string &path)
{
    SourceFileRecord record;
    record.cNumber = number;
    record.cPath = path;
    // Growing the vector can move the records, which is why an index is returned; a pointer from
    // findSourceFile may not outlive the next call of this function.
    st.cSourceFiles.push_back(record);
    return st.cSourceFiles.size() - 1;
}

SourceFileRecord *findSourceFile(AsmState &st, const std::string &path)
{
    for (SourceFileRecord &record : st.cSourceFiles)
        if (record.cPath == path)
            return &record;
    return nullptr;
}

std::string sourceFileName(const AsmState &st, uint16_t number)
{
    for (const SourceFileRecord &record : st.cSourceFiles)
        if (record.cNumber == number)
            return record.cPath;
    return std::string();
}

uint32_t countSourceLines(const AsmState &st)
{
    uint32_t total = 0;
    for (const SourceFileRecord &record : st.cSourceFiles)
        total += record.cLineCount;
    return total;
}

void clearLineCounts(AsmState &st)
{
    // Restarts the counters that updateProgress measures against cLineCount, which is kept.
    for (SourceFileRecord &record : st.cSourceFiles)
        record.cLinesRead = 0;
}

void freeSourceFiles(AsmState &st)
{
    st.cSourceFiles.clear();
}

// ---- Status window and run-time errors ----

void updateProgress(AsmState &st)
{
    // With the listing going to the console, the window is left alone.
    if (st.cListSwitch && !st.cListFile)
        return;
    // The record and its name are looked at again only when the file
    // changes; the percentage is shown only when it changes.
    if (st.cProgressNumber != st.cCurrentFile || st.cProgressRecords != st.cSourceFiles.size()) {
        // -1 marks a file without a record. It is remembered like a hit, so later calls stop early
        // until the file number or the record count changes.
        st.cProgressRecord = -1;
        for (size_t i = 0; i < st.cSourceFiles.size(); ++i)
            if (st.cSourceFiles[i].cNumber == st.cCurrentFile)
                st.cProgressRecord = static_cast<int64_t>(i);
        st.cProgressNumber = st.cCurrentFile;
        st.cProgressRecords = st.cSourceFiles.size();
        if (st.cProgressRecord < 0)
            return;
        std::string name = st.cSourceFiles[static_cast<size_t>(st.cProgressRecord)].cPath;
        std::string::size_type sep = name.find_last_of("/\\");
        if (sep != std::string::npos)
            name = name.substr(sep + 1);
        if (upperCase(name) != upperCase(st.cProgressFile)) {
            st.cProgressFile = name;
            st.cStatusSink.setCurrentFile(name);
        }
    }
    if (st.cProgressRecord < 0)
        return;
    const SourceFileRecord *current = &st.cSourceFiles[static_cast<size_t>(st.cProgressRecord)];
    // 50 of 200 lines read gives 25. A line count of zero shows 100 instead of dividing by zero,
    // and the 64-bit product keeps large counts from wrapping.
    int32_t percent = 100;
    if (current->cLineCount != 0)
        percent = static_cast<int32_t>(static_cast<uint64_t>(current->cLinesRead) * 100 / current->cLineCount);
    if (percent != st.cProgressPercent) {
        st.cProgressPercent = percent;
        st.cStatusSink.setProgress(percent);
    }
}

std::string runErrorText(int32_t code)
{
    // 0 gives an empty string; a code missing from the table is named in the fallback text.
    if (code == 0)
        return std::string();
    for (const RunErrorEntry &entry : kRunErrors)
        if (entry.cCode == code)
            return entry.cText;
    return "Unrecognized error: " + std::to_string(code) + ".";
}
