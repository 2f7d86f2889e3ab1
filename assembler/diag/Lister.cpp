#include "Lister.h"

#include "Report.h"
#include "TextKit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

const char *const kProductName = "KYASM";
const char *const kVersionText = " 4.00 Released       ";

namespace {

const std::string::size_type kCodeColumn = 22;
const std::string::size_type kCodePiece = 15;
const std::string::size_type kWrapIndent = 28;
// The longest page header line: its buffer less the terminating zero.
const std::string::size_type kHeaderMax = 159;

void addLineRecord(AsmState &st, uint8_t flags, uint32_t location)
{
    st.list.cLineRecords.push_back({st.src.cCurrentFile, flags, st.src.cCurrentLine, location});
}

// Whether newListPage(st, k) leaves the page as it is: checked here on
// every list line, so only a real page break costs a call.
bool pageStays(const AsmState &st, int32_t k)
{
    return st.cPass1 || !st.list.cListingOn || (k > 0 && (st.list.cPageLength == 0 || k <= st.list.cPageLength - st.list.cLinesOnPage));
}

// Every list line goes through here: paging, the text, its line record.
void writeListLine(AsmState &st, std::string_view text)
{
    if (!pageStays(st, 1))
        newListPage(st, 1);
    if (st.list.cListFile)
        st.list.cListFile->writeLine(text);
    addLineRecord(st, st.list.cLineFlags, st.list.cListLocation);
    if (st.list.cPageLength != 0)
        ++st.list.cLinesOnPage;
}

void listView(AsmState &st, std::string_view text)
{
    if (st.cPass1 || !st.opt.cListSwitch)
        return;
    if (st.list.cPageWidth <= 0 || text.size() <= static_cast<std::string_view::size_type>(st.list.cPageWidth)) {
        writeListLine(st, text);
        return;
    }
    std::string_view::size_type width = static_cast<std::string_view::size_type>(st.list.cPageWidth);
    writeListLine(st, text.substr(0, width));
    if (!st.list.cWrap)
        return;
    st.list.cLineFlags &= 0x7F;
    // A width of 28 would leave nothing for the continuations; take one
    // character at a time rather than never finishing.
    std::string_view::size_type step = width > kWrapIndent ? width - kWrapIndent : 1;
    std::string piece;
    for (std::string_view::size_type pos = width; pos < text.size(); pos += step) {
        piece.assign(kWrapIndent, ' ');
        piece.append(text.substr(pos, step));
        writeListLine(st, piece);
    }
}

// The page header of the listing: its fixed part is formatted once.
void writePageHeader(AsmState &st)
{
    std::array<int32_t, 6> time{st.opt.cRunMonth, st.opt.cRunDay, st.opt.cRunYear, st.opt.cRunHour, st.opt.cRunMinute, st.opt.cRunSecond};
    if (st.list.cHeaderPrefix.empty() || st.list.cHeaderSource != st.opt.cMainSourceName || st.list.cHeaderTime != time) {
        std::string header = pageHeaderLine(st, 0);
        // Everything up to the two places page 0 takes; none when the line
        // reaches the end of its buffer.
        st.list.cHeaderPrefix = header.size() < kHeaderMax ? header.substr(0, header.size() - 2) : std::string();
        st.list.cHeaderSource = st.opt.cMainSourceName;
        st.list.cHeaderTime = time;
    }
    if (st.list.cHeaderPrefix.empty()) {
        st.list.cListFile->writeLine(pageHeaderLine(st));
        return;
    }
    char page[16];
    int length = std::snprintf(page, sizeof page, "%2d", st.list.cPageNumber);
    std::string &line = st.list.cHeaderLine;
    line.assign(st.list.cHeaderPrefix);
    line.append(page, static_cast<size_t>(length));
    // Cut where pageHeaderLine() cuts.
    if (line.size() > kHeaderMax)
        line.resize(kHeaderMax);
    st.list.cListFile->writeLine(line);
}

// A report's line, with the line-record flags of a report.
void listReport(AsmState &st, const std::string &text)
{
    uint8_t flags = st.list.cLineFlags;
    st.list.cLineFlags = kLineReport;
    listText(st, text);
    st.list.cLineFlags = flags;
}

} // namespace

// ---- The list file ----

void openListFile(AsmState &st, const std::string &name)
{
    st.list.cListName = name;
    st.list.cListReport = listReport;
    openReportFile(st, st.list.cListFile, name, "list file");
}

void closeListFile(AsmState &st)
{
    closeReportFile(st.list.cListFile);
}

// ---- The listing ----

std::string pageHeaderLine(const AsmState &st)
{
    return pageHeaderLine(st, st.list.cPageNumber);
}

std::string pageHeaderLine(const AsmState &st, int32_t page)
{
    std::string name = st.opt.cMainSourceName;
    std::string::size_type sep = name.find_last_of("/\\");
    if (sep != std::string::npos)
        name = name.substr(sep + 1);
    name = upperCase(name.substr(0, 32));
    char text[kHeaderMax + 1];
    std::snprintf(text, sizeof text, "%s %s  %32s   %d-%d-%d  %d:%02d:%02d         PAGE %2d", kProductName,
                  kVersionText, name.c_str(), st.opt.cRunMonth, st.opt.cRunDay, st.opt.cRunYear, st.opt.cRunHour, st.opt.cRunMinute,
                  st.opt.cRunSecond, page);
    return text;
}

bool newListPage(AsmState &st, int32_t k)
{
    if (st.cPass1 || !st.list.cListingOn)
        return false;
    if (k > 0 && (st.list.cPageLength == 0 || k <= st.list.cPageLength - st.list.cLinesOnPage))
        return false;
    ++st.list.cPageNumber;
    if (st.list.cListFile && st.list.cPageNumber > 1)
        st.list.cListFile->write("\f");
    if (st.list.cListFile) {
        writePageHeader(st);
        st.list.cListFile->writeLine(st.list.cTitle);
        st.list.cListFile->writeLine(st.list.cSubtitle);
        st.list.cListFile->writeLine(st.list.cColumnHeader1);
        st.list.cListFile->writeLine(st.list.cColumnHeader2);
        st.list.cListFile->writeLine("");
    }
    st.list.cLinesOnPage = 6;
    if (st.list.cPageNumber == 1)
        addLineRecord(st, kLineFirstHeader, 6);
    else
        for (int32_t i = 0; i < 6; ++i)
            addLineRecord(st, kLineOther, st.list.cListLocation);
    return true;
}

void listText(AsmState &st, const std::string &text)
{
    listView(st, text);
}

void listBlank(AsmState &st)
{
    listText(st, "");
}

void listSourceLineText(AsmState &st, const std::string &line)
{
    if (st.cPass1 || !st.list.cListingOn)
        return;
    if (!(st.macro.cMacroDepth == 0 || st.list.cMacroExpansion || st.macro.cMacroCallLine))
        return;
    const std::string &code = st.list.cCodeText;
    std::string::size_type codeSize = std::min(code.size(), kMaxText);
    // The line number, at least five digits with leading zeros, or the mark
    // of a line of a macro expansion.
    char number[16];
    char *numberEnd = number + sizeof number;
    char *first = numberEnd;
    bool inExpansion = (st.macro.cMacroDepth > 0 && !st.macro.cMacroCallLine) || st.macro.cExitmLine;
    if (inExpansion) {
        first -= 6;
        std::memcpy(first, "    M ", 6);
    } else {
        *--first = ' ';
        uint32_t value = st.src.cCurrentLine;
        do {
            *--first = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (numberEnd - first < 6)
            *--first = '0';
    }
    size_t numberSize = static_cast<size_t>(numberEnd - first);
    size_t head = std::min(codeSize, kCodeColumn);
    size_t size = kCodeColumn + numberSize + line.size();
    // Put together in place: on the stack when it fits, which nearly every
    // line does, else in a buffer that lives from line to line.
    char local[320];
    char *text = local;
    if (size > sizeof local) {
        st.list.cListText.resize(size);
        text = st.list.cListText.data();
    }
    std::memcpy(text, code.data(), head);
    std::memset(text + head, ' ', kCodeColumn - head);
    std::memcpy(text + kCodeColumn, first, numberSize);
    if (!line.empty())
        std::memcpy(text + kCodeColumn + numberSize, line.data(), line.size());
    listView(st, std::string_view(text, size));
    st.list.cLineFlags &= 0x7F;
    for (std::string::size_type pos = kCodeColumn; pos < codeSize; pos += kCodePiece) {
        char piece[7 + kCodePiece];
        std::string::size_type pieceSize = std::min(kCodePiece, codeSize - pos);
        std::fill(piece, piece + 7, ' ');
        code.copy(piece + 7, pieceSize, pos);
        listView(st, std::string_view(piece, 7 + pieceSize));
        st.list.cLineFlags &= 0x7F;
    }
}

void formatListLocation(AsmState &st)
{
    // Only the listing reads the code column, and it lists nothing in pass 1
    // or in a run without a list.
    if (st.cPass1 || !st.opt.cListSwitch) {
        st.list.cCodeText.clear();
        return;
    }
    // Every list line starts here: no temporaries.
    static const char kDigits[] = "0123456789ABCDEF";
    uint32_t value = st.proc.cAddrUnit == AddrUnit::Word ? st.image.cLocation / 2 : st.image.cLocation;
    size_t digits = st.proc.cAddrUnit == AddrUnit::Byte ? 6 : 4;
    size_t blanks = st.proc.cAddrUnit == AddrUnit::Word ? 3 : 1;
    char text[9];
    for (size_t i = digits; i-- > 0; value >>= 4)
        text[i] = kDigits[value & 0xFu];
    std::fill(text + digits, text + digits + blanks, ' ');
    st.list.cCodeText.clear();
    st.list.cCodeText.append(text, digits + blanks);
}

void showListValue(AsmState &st, uint32_t value, int32_t digits)
{
    st.list.cCodeText.clear();
    if (st.cPass1 || !st.opt.cListSwitch)
        return;
    st.list.cCodeText.append(2, ' ');
    appendHexDigits(st.list.cCodeText, value, digits);
}

void setColumnHeaders(AsmState &st, const std::string &first, const std::string &second)
{
    st.list.cColumnHeader1 = first;
    st.list.cColumnHeader2 = second;
}

void listTotals(AsmState &st)
{
    setColumnHeaders(st, "", "");
    listBlank(st);
    newListPage(st, 4);
    char text[96];
    std::snprintf(text, sizeof text, "Errors   : %5d", st.diag.cErrors);
    listText(st, text);
    std::snprintf(text, sizeof text, "Warnings : %5d reported, %5d suppressed", st.diag.cWarnings, st.diag.cWarningsSuppressed);
    listText(st, text);
    std::snprintf(text, sizeof text, "Messages : %5d reported, %5d suppressed", st.diag.cMessages, st.diag.cMessagesSuppressed);
    listText(st, text);
    listBlank(st);
    if (!st.cPass1 && st.opt.cListSwitch && st.list.cListFile)
        st.list.cListFile->write("\f");
}

// ---- Status window and run-time errors ----

void showProgress(AsmState &st)
{
    // With the listing going to the console, the window is left alone.
    if (st.opt.cListSwitch && !st.list.cListFile)
        return;
    // The record and its name are looked at again only when the file
    // changes; the percentage is shown only when it changes.
    if (st.list.cProgressNumber != st.src.cCurrentFile || st.list.cProgressRecords != st.src.cSourceFiles.size()) {
        st.list.cProgressRecord = -1;
        for (size_t i = 0; i < st.src.cSourceFiles.size(); ++i)
            if (st.src.cSourceFiles[i].cNumber == st.src.cCurrentFile)
                st.list.cProgressRecord = static_cast<int64_t>(i);
        st.list.cProgressNumber = st.src.cCurrentFile;
        st.list.cProgressRecords = st.src.cSourceFiles.size();
        if (st.list.cProgressRecord < 0)
            return;
        std::string name = st.src.cSourceFiles[static_cast<size_t>(st.list.cProgressRecord)].cPath;
        std::string::size_type sep = name.find_last_of("/\\");
        if (sep != std::string::npos)
            name = name.substr(sep + 1);
        if (upperCase(name) != upperCase(st.list.cProgressFile)) {
            st.list.cProgressFile = name;
            st.cStatusSink.setCurrentFile(name);
        }
    }
    if (st.list.cProgressRecord < 0)
        return;
    const SourceFileRecord *current = &st.src.cSourceFiles[static_cast<size_t>(st.list.cProgressRecord)];
    int32_t percent = 100;
    // The lines read that give this percentage: from the first whose share
    // reaches it to the first whose share reaches the next.
    uint64_t count = current->cLineCount;
    st.list.cProgressCount = current->cLineCount;
    st.list.cProgressFrom = 0;
    st.list.cProgressTo = UINT64_MAX;
    if (count != 0) {
        percent = static_cast<int32_t>(static_cast<uint64_t>(current->cLinesRead) * 100 / count);
        uint64_t share = static_cast<uint64_t>(percent);
        st.list.cProgressFrom = (share * count + 99) / 100;
        st.list.cProgressTo = ((share + 1) * count + 99) / 100;
    }
    if (percent != st.list.cProgressPercent) {
        st.list.cProgressPercent = percent;
        st.cStatusSink.setProgress(percent);
    }
}

std::string runErrorText(int32_t code)
{
    if (code == 0)
        return std::string();
    for (const RunErrorEntry &entry : kRunErrors)
        if (entry.cCode == code)
            return entry.cText;
    return "Unrecognized error: " + std::to_string(code) + ".";
}
