// CStimCtrlDlg: conversion of a pin-action file (".psti"): clock records
// become looping SCL processes, "Asynch" records rows of the grid.

#include "StimCtrlDlg.h"

#include "ui/Services.h"
#include "ui/Ui.h"

#include <array>
#include <fstream>
#include <iterator>

namespace ky::stim {

namespace {

// Records are taken one at a time from the whole text of the file, and each either fills a row of
// the grid or goes out at once as a process. Flags gathered in the loop decide the result and
// whether the output needs closing, which is so only after at least one append. Rows are set as
// they are met and stay in the grid even when a write fails. The limit below cuts the ninth field,
// which ends up as a row's comment.
constexpr size_t kFieldLimit = 49;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads the next record of nine fields from `at`: eight runs separated by
// white space (line ends included), then the rest of the line. False when
// the input ends before the record's line end.
bool ReadRecord(const std::string &text, size_t &at, std::array<std::string, 9> &fields)
{
    // Line ends count as white space here, so a record short of fields takes the next ones from
    // the following line.
    for (size_t f = 0; f < 8; ++f) {
        while (at < text.size() && IsSpace(text[at]))
            ++at;
        if (at == text.size())
            return false;
        const size_t start = at;
        while (at < text.size() && !IsSpace(text[at]))
            ++at;
        fields[f] = text.substr(start, at - start);
    }
    // Only blanks and tabs are skipped, not line ends, so an empty ninth field stays empty instead
    // of taking in the next record.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos)
        return false;
    std::string rest = text.substr(at, end - at);
    if (!rest.empty() && rest.back() == '\r')
        rest.pop_back();
    fields[8] = rest.substr(0, kFieldLimit);
    at = end + 1;
    // The mark empties the whole field, wherever in it the mark stands.
    for (std::string &field : fields)
        if (field.find("*_*") != std::string::npos)
            field.clear();
    return true;
}

std::string Assign(const std::string &indent, const std::string &pin, int value)
{
    return indent + pin + " <= '" + std::to_string(value) + "';\n";
}

} // namespace

bool CStimCtrlDlg::ConvertPstiFile(const std::string &path, size_t extensionAt)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MessageBox("Error opening file " + path + " for import.", kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The offset must not exceed the length of the path, or substr throws.
    const std::string extension = path.substr(extensionAt);
    int row = 1;
    // New rows go in from the first row without a pin: with pins in rows 1 and 2, the first record
    // lands in row 3.
    while (RowHasPin(row))
        ++row;

    bool used = false;
    bool appended = false;
    bool written = true;
    std::array<std::string, 9> fields;
    size_t at = 0;
    while (ReadRecord(text, at, fields)) {
        if (fields[0] == "Asynch") {
            if (!cGrid)
                continue;
            cRequiresSave = true;
            EnsureSpareRows(row);
            // A record that finds no row is dropped, but reading goes on so that clock records
            // further down are still converted.
            if (row >= cGrid->rows())
                continue;
            cGrid->setTextMatrix(row, 1, fields[2]);
            cGrid->setTextMatrix(row, 5, fields[8]);
            const std::string &word = fields[3];
            // Kept: "PulseLow" holds "Low" and so becomes "Set Low".
            if (word.find("Low") != std::string::npos) {
                cGrid->setTextMatrix(row, 2, "Set Low");
            } else if (word.find("High") != std::string::npos) {
                cGrid->setTextMatrix(row, 2, "Set High");
            } else if (word.find("Toggle") != std::string::npos) {
                cGrid->setTextMatrix(row, 2, "Toggle");
            } else if (word.find("Pulse") != std::string::npos) {
                // Reached only by a word without "Low", "High" or "Toggle", since the first match
                // wins. Only this action also fills the width and unit columns.
                cGrid->setTextMatrix(row, 2, "Pulse High");
                cGrid->setTextMatrix(row, 3, "1");
                cGrid->setTextMatrix(row, 4, "cyc");
            }
            ++row;
            used = true;
            continue;
        }
        if (fields[1] == "unchecked")
            continue;
        const std::string &pin = fields[2];
        // With pin CLK, "checked" in field 7, 5 in field 4 and 3 in field 5, the loop sets CLK to
        // 0, waits 5 ic, sets it to 1 and waits 3 ic. Any other word in field 7 swaps the two
        // levels.
        const int start = fields[7] == "checked" ? 0 : 1;
        const std::string chunk = "\tprocess is\n\tbegin\n\t\tloop\n" + Assign("\t\t\t", pin, start) + "\t\t\twait for " +
                                  fields[4] + " ic;\n" + Assign("\t\t\t", pin, 1 - start) + "\t\t\twait for " +
                                  fields[5] + " ic;\n\t\tend loop;\n" + Assign("\t\t", pin, 1 - start) +
                                  "\twait;\n\tend process;\n";
        // The call stands left of the && so that it still runs after an earlier chunk has failed.
        written = WriteSclChunk(path, extension, chunk, SinkOp::Append) && written;
        appended = true;
        used = true;
    }
    if (appended)
        written = WriteSclChunk(path, extension, std::string(), SinkOp::Close) && written;
    // False as well when the file held nothing but skipped records.
    return used && written;
}

} // namespace ky::stim
