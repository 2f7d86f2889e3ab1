// CStimCtrlDlg: conversion of a column stimulus file (".sti"): a header
// "CYCLE <names>", then one line per cycle with a value per column.

#include "StimCtrlDlg.h"

#include "AsciiCase.h"
#include "StimFields.h"
#include "TextLine.h"

#include "ui/Services.h"
#include "ui/Ui.h"

#include <fstream>

namespace ky::stim {

namespace {

// The header line fixes the columns, and each later line with fields is turned into a process and
// written before the next is read. An error can therefore come after output has begun, which is
// why a short line discards what was appended instead of merely returning. Values are copied as
// text without being checked as numbers.
constexpr size_t kMaxColumns = 320;
constexpr const char *kBlanks = " \t";

} // namespace

bool CStimCtrlDlg::ConvertStiFile(const std::string &path, size_t extensionAt)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MessageBox("Error opening file " + path + " for import.", kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
        return false;
    }
    const std::string extension = path.substr(extensionAt);
    std::string line;
    if (!ReadTextLine(in, line))
        return false;
    const std::vector<std::string> header = SplitFields(line, kBlanks);
    if (header.empty() || !equalsNoCase(header[0], "CYCLE"))
        return false;
    std::vector<std::string> columns;
    // The first name containing a semicolon ends the list, and it is left out along with what
    // follows it.
    for (size_t i = 1; i < header.size() && header[i].find(';') == std::string::npos; ++i)
        columns.push_back(header[i]);
    const bool truncated = columns.size() >= kMaxColumns;
    if (columns.size() > kMaxColumns)
        columns.resize(kMaxColumns);

    bool anyValue = false;
    bool appended = false;
    bool written = true;
    while (ReadTextLine(in, line)) {
        const size_t semicolon = line.find(';');
        const std::vector<std::string> fields = SplitFields(line.substr(0, semicolon), kBlanks);
        // This also skips lines that have no field before their semicolon.
        if (fields.empty())
            continue;
        // The extra field is the cycle: two columns need three fields. Surplus fields are ignored,
        // which lets lines wider than the column limit pass.
        if (fields.size() < columns.size() + 1) {
            MessageBox("Corrupted stimulus file: missing column(s) for a line.", kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
            // The processes of the lines before are dropped with the file
            // they went to, so that no half conversion is attached.
            if (appended)
                WriteSclChunk(path, extension, std::string(), SinkOp::Discard);
            return false;
        }
        const std::optional<int64_t> cycle = ParseNumber(fields[0]);
        const int64_t number = cycle.value_or(0);
        // Cycle 5 waits 4 ic, and cycle 1 waits 0. A cycle that does not parse counts as 0 and
        // also waits 0, without an error.
        std::string chunk = "\tprocess is\n\tbegin\n\t\twait for " + std::to_string(number > 1 ? number - 1 : 0) + " ic;";
        // The semicolon is kept in the copied remark: "5 1 0 ;go" gives "wait for 4 ic;//;go".
        chunk += semicolon == std::string::npos ? std::string("\n") : "//" + line.substr(semicolon) + "\n";
        for (size_t c = 0; c < columns.size(); ++c)
            chunk += "\t\t" + columns[c] + " <= '" + fields[c + 1] + "';\n";
        chunk += "\t\twait;\n\tend process;\n";
        anyValue = anyValue || !columns.empty();
        written = WriteSclChunk(path, extension, chunk, SinkOp::Append) && written;
        appended = true;
    }
    if (appended)
        written = WriteSclChunk(path, extension, std::string(), SinkOp::Close) && written;
    if (truncated)
        MessageBox("Read truncated to Maximum allowable columns (" + std::to_string(kMaxColumns) + ")",
                   kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
    // A header of "CYCLE" alone gives false, since no process then assigns a pin.
    return anyValue && written;
}

} // namespace ky::stim
