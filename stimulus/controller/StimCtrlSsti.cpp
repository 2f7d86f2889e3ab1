// CStimCtrlDlg: conversion of a pin/register stimulus file (".ssti"):
// register injections at a program address and pin values at a cycle.

#include "StimCtrlDlg.h"

#include "AsciiCase.h"
#include "StimFields.h"
#include "TextLine.h"

#include "ui/Services.h"
#include "ui/Ui.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

namespace ky::stim {

namespace {

// Parsing and writing are separate passes: the lines first fill two lists, and one bad line ends
// the conversion before any chunk is written. Each injection then becomes a process of its own, in
// file order. Pin values are grouped instead, so that a cycle gets one process however many pins
// change in it, and these processes follow in ascending order of cycle. The limit below counts
// distinct cycles, not pin entries.
constexpr size_t kMaxCycles = 10000;

struct Injection
{
    std::string reg;
    std::string file;
    int64_t address;
};

// The cycle is already the wait to be written: one less than the number in the file, and not below
// 0.
struct PinValue
{
    std::string pin;
    int64_t value;
    int64_t cycle;
};

// Reads one line into the entries; false when the line is bad.
bool ReadSstiLine(const std::string &line, std::vector<Injection> &injections, std::vector<PinValue> &pins)
{
    const std::vector<std::string> fields = SplitFields(line, ";");
    // This test comes before the field count, so a marked line is accepted and adds nothing even
    // with just three fields.
    if (fields.size() >= 3 && fields[2] == "*_*")
        return true;
    if (fields.size() < 4)
        return false;
    const bool pc = fields[1] == "PC";
    if (!pc && fields[1] != "Cycles")
        return false;
    // The pairs start at field 4, so the count may be at most half of what follows: 8 fields allow
    // (8 - 4) / 2 = 2 pairs, in fields 4 to 7. The check above for four fields keeps the unsigned
    // subtraction from wrapping. A count of 0 is valid and adds no entry.
    const std::optional<int64_t> count = ParseNumber(fields[0]);
    if (!count || *count < 0 || static_cast<uint64_t>(*count) > (fields.size() - 4) / 2)
        return false;
    const bool hex = fields[2].find("0x") != std::string::npos || fields[2].find("0X") != std::string::npos;
    const std::optional<int64_t> where = ParseNumber(fields[2], pc && hex);
    if (!where)
        return false;
    for (size_t pair = 0; pair < static_cast<size_t>(*count); ++pair) {
        const std::string &name = fields[4 + 2 * pair];
        const std::string &value = fields[5 + 2 * pair];
        if (pc) {
            // The file name goes between double quotes in the SCL text.
            if (value.find('"') != std::string::npos)
                return false;
            injections.push_back({asciiUpper(name), value, *where});
        } else {
            // The prefix is optional: "Pin:RB0" and "RB0" name the same pin, while "Pin:" alone
            // makes the line bad.
            const std::string pin = name.rfind("Pin:", 0) == 0 ? name.substr(4) : name;
            const std::optional<int64_t> number = ParseNumber(value);
            if (pin.empty() || !number)
                return false;
            // A line for cycle 10 is stored as 9; 1, 0 and negative numbers are stored as 0.
            pins.push_back({pin, *number, *where > 1 ? *where - 1 : 0});
        }
    }
    return true;
}

} // namespace

void SortCycles(std::vector<int64_t> &cycles)
{
    std::sort(cycles.begin(), cycles.end());
}

bool CStimCtrlDlg::ConvertSstiFile(const std::string &path, size_t extensionAt)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MessageBox("Error openeing file " + path + " for import.", kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
        return false;
    }
    const std::string extension = path.substr(extensionAt);
    std::vector<Injection> injections;
    std::vector<PinValue> pins;
    bool bad = false;
    std::string line;
    // Reading goes on after a bad line, so a file with several still gives a single message.
    // Entries a bad line added before it failed are dropped with the rest.
    while (ReadTextLine(in, line))
        if (!ReadSstiLine(line, injections, pins))
            bad = true;
    if (bad) {
        kp::ui::messageBox(nullptr, "Bad Pin/Register based File Format", kCaption,
                           kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }

    bool written = true;
    bool appended = false;
    for (const Injection &injection : injections) {
        // The address is written in decimal, so 0x100 in the file appears as 256.
        const std::string chunk = "//Stimulus File\n\tprocess is\n\tbegin\n\t\ttriggerin(\"" + injection.file +
                                  "\",hex_mode," + injection.reg + "," + std::to_string(injection.address) +
                                  ",true);\n\t\twait;\n\tend process;\n";
        written = WriteSclChunk(path, extension, chunk, SinkOp::Append) && written;
        appended = true;
    }

    std::vector<int64_t> cycles;
    std::unordered_set<int64_t> seen;
    bool warned = false;
    for (const PinValue &pin : pins) {
        if (seen.count(pin.cycle))
            continue;
        // Past the limit a new cycle is left out. Its pins still get an entry in the map below,
        // but no process, because the output follows the list of cycles.
        if (cycles.size() >= kMaxCycles)
            continue;
        seen.insert(pin.cycle);
        cycles.push_back(pin.cycle);
        if (cycles.size() == kMaxCycles && !warned) {
            kp::ui::messageBox(nullptr,
                               "To many Pin Stimulus entries, data truncated, after " + std::to_string(kMaxCycles) +
                                   " records.",
                               kCaption, kp::ui::MB_OK | kp::ui::MB_ICONERROR);
            warned = true;
        }
    }
    // The map has no order of its own, so the order of the processes comes from this list alone.
    SortCycles(cycles);
    // The pins of each cycle, in the reverse of the order read.
    std::unordered_map<int64_t, std::string> assignments;
    // If RB0 is given 1 and then 0 for the same cycle, the text sets 0 first and 1 last.
    for (auto pin = pins.rbegin(); pin != pins.rend(); ++pin)
        assignments[pin->cycle] += "\t\t" + pin->pin + " <= '" + std::to_string(pin->value) + "';\n";
    for (int64_t cycle : cycles) {
        const std::string chunk = "\tprocess is\n\tbegin\n\t\twait for " + std::to_string(cycle) + " ic;\n" +
                                  assignments[cycle] + "\t\twait;\n\tend process;\n";
        written = WriteSclChunk(path, extension, chunk, SinkOp::Append) && written;
        appended = true;
    }
    // Without an append there is no output to close.
    if (!appended)
        return false;
    // Close comes first in the expression so that it runs even when a chunk failed.
    return WriteSclChunk(path, extension, std::string(), SinkOp::Close) && written;
}

} // namespace ky::stim
