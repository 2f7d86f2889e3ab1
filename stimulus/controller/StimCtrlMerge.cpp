// CStimCtrlDlg: merging the processes of another SCL file into the
// attached one.

#include "StimCtrlDlg.h"

#include "AsciiCase.h"
#include "TextLine.h"

#include "ui/Services.h"
#include "ui/Ui.h"

#include <fstream>

namespace ky::stim {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The device of a line "testbench for "<device>" ...": the run of
// non-blank characters after the quote, less its last (the closing quote).
bool TestbenchDevice(const std::string &line, std::string &device)
{
    const std::string word = "testbench";
    if (line.compare(0, word.size(), word) != 0)
        return false;
    size_t at = word.size();
    const size_t afterWord = at;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at == afterWord || line.compare(at, 3, "for") != 0)
        return false;
    at += 3;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at == line.size() || line[at] != '"')
        return false;
    ++at;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at]))
        ++at;
    if (at == start)
        return false;
    device = line.substr(start, at - start - 1);
    return true;
}

} // namespace

bool CStimCtrlDlg::MergeSclFile(const std::string &path, size_t extensionAt)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MessageBox("Error openeing file " + path + " for import.", kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
        return false;
    }
    std::string line;
    std::string device;
    bool head = false;
    while (!head && ReadTextLine(in, line))
        head = TestbenchDevice(line, device);
    if (!head)
        return false;
    if (device != asciiLower(cDeviceName)) {
        MessageBox("configuration testbench's do not match.", kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
        return false;
    }
    // The line after the head is its "begin".
    ReadTextLine(in, line);
    std::string collected;
    while (ReadTextLine(in, line) && line != "end testbench;")
        collected += line + "\n";
    if (collected.empty())
        return false;
    const std::string extension = path.substr(extensionAt);
    const bool written = WriteSclChunk(path, extension, collected, SinkOp::Append);
    return WriteSclChunk(path, extension, std::string(), SinkOp::Close) && written;
}

} // namespace ky::stim
