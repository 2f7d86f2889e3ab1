// The Clock Stimulus page's output: its SCL processes and its workbook
// section.

#include "CClockStimulusPage.h"

#include "PageText.h"
#include "TextLine.h"

namespace ky::stim {

using namespace pagetext;

namespace {

// A Begin or End condition as generation reads it.
struct Condition
{
    // None covers "At Start" and "Never" as well as any text that conditionOf() does not
    // recognize.
    enum Kind { None, Pc, Cycle, Pin } kind = None;
    std::string test; // "PC == main", "RB0 == '1'"
    // The count without its unit, filled only for Cycle; test is filled only for Pc and Pin.
    std::string cycles;
};

// Turns cell text into the parts of an SCL statement: "100 cyc" becomes a Cycle of "100", and "RB0
// is High" becomes the test "RB0 == '1'".
Condition conditionOf(std::string text, const CPageFrame &frame)
{
    auto endsWith = [&](const std::string &tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Both unit spellings are brought to " ic" first, so one test below handles them. The lambda
    // refers to text itself and sees the change.
    if (endsWith(" cyc"))
        text.replace(text.size() - 4, 4, " ic");
    Condition condition;
    // PC is tested before the endings, since a label may itself end in "High" or "Low".
    if (text.rfind("PC = ", 0) == 0) {
        const std::string value = text.substr(5);
        condition.kind = Condition::Pc;
        // A program label is used by name and anything else as a hexadecimal literal: "PC = 1F"
        // gives "PC == 16#1F#".
        condition.test = "PC == " + (frame.IsProgramLabel(value) ? value : "16#" + value + "#");
    } else if (endsWith(" ic")) {
        condition.kind = Condition::Cycle;
        condition.cycles = text.substr(0, text.size() - 3);
    } else if (endsWith("High") || endsWith("Low")) {
        condition.kind = Condition::Pin;
        condition.test = text.substr(0, text.find(' ')) + " == " + (endsWith("High") ? "'1'" : "'0'");
    }
    return condition;
}

// One half period: the pin driven to `level` for `count` cycles, cut short
// by the End condition.
void halfPeriod(std::ostream &out, int level, const std::string &pin, const std::string &value,
                const std::string &count, const Condition &end)
{
    const std::string l = CPageFrame::Indent(level), l1 = CPageFrame::Indent(level + 1);
    putLine(out, l + pin + " <= " + value + ";");
    switch (end.kind) {
    case Condition::None:
        putLine(out, l + "wait for " + count + " ic;");
        break;
    case Condition::Pc:
    case Condition::Pin:
        putLine(out, l + "wait until " + end.test + " for " + count + " ic;");
        // The wait ends either on the condition or on the timeout, so the test is repeated to
        // leave the loop only in the first case. This output is valid only inside a loop.
        putLine(out, l + "exit when " + end.test + ";");
        break;
    case Condition::Cycle:
        // The time left is known only when the script runs, so both branches are written out. With
        // End at 100 and a count of 30, a half period starting at 90 waits 10 and then exits,
        // while one starting at 60 waits the full 30.
        putLine(out, l + "if " + end.cycles + " ic - now() < " + count + " ic then");
        putLine(out, l1 + "wait for " + end.cycles + " ic - now();");
        putLine(out, l + "else");
        putLine(out, l1 + "wait for " + count + " ic;");
        putLine(out, l + "end if;");
        putLine(out, l + "exit when now() >= " + end.cycles + " ic;");
        break;
    }
}

} // namespace

void CClockStimulusPage::GenerateScl(std::ostream &out, int level)
{
    if (!cInitialized)
        return;
    GridCtrl &g = *cGrid;
    const std::string l = CPageFrame::Indent(level), l1 = CPageFrame::Indent(level + 1);
    const int used = GetUsedRowCount();
    for (int row = 1; row < used; ++row) {
        auto cell = [&](int col) { return g.textMatrix(row, col); };
        const std::string pin = cell(kPin);
        // Rows that lack a required cell are skipped without a message; Label and Comments may be
        // empty.
        if (pin.empty() || cell(kBegin).empty() || cell(kEnd).empty() || cell(kInitial).empty() ||
            cell(kLowCycles).empty() || cell(kHighCycles).empty())
            continue;
        const std::string label = cell(kLabel);
        const std::string comments = cell(kComments);
        const Condition begin = conditionOf(cell(kBegin), cFrame);
        const Condition end = conditionOf(cell(kEnd), cFrame);
        const bool high = cell(kInitial) == "High";

        if (!comments.empty())
            putLine(out, l + "// " + comments);
        putLine(out, l + (label.empty() ? "" : label + ": ") + "process is");
        putLine(out, l + "begin");
        if (!comments.empty())
            putLine(out, l1 + "report " + quoted(comments) + ";");
        switch (begin.kind) {
        case Condition::Pc:
        case Condition::Pin:
            putLine(out, l1 + "wait until " + begin.test + ";");
            break;
        case Condition::Cycle:
            putLine(out, l1 + "wait for " + begin.cycles + " ic;");
            break;
        case Condition::None:
            break;
        }
        putLine(out, l1 + "loop");
        // The initial level picks which half period comes first, and each level takes its own
        // count: a clock that starts high runs High Cycles, then Low Cycles.
        halfPeriod(out, level + 2, pin, high ? "'1'" : "'0'", cell(high ? kHighCycles : kLowCycles), end);
        halfPeriod(out, level + 2, pin, high ? "'0'" : "'1'", cell(high ? kLowCycles : kHighCycles), end);
        putLine(out, l1 + "end loop;");
        putLine(out, l1 + pin + " <= " + (high ? "'0'" : "'1'") + ";");
        // An End cycle is an absolute time that stays passed once reached, so the process is
        // parked in an endless wait rather than running again.
        if (end.kind == Condition::Cycle)
            putLine(out, l1 + "wait;");
        putLine(out, l + "end process" + (label.empty() ? "" : " " + label) + ";");
        putLine(out, "");
    }
}

void CClockStimulusPage::SaveWorkbookSection(std::ostream &out)
{
    putLine(out, "## CLOCK");
    if (cInitialized) {
        const int used = GetUsedRowCount();
        for (int row = 1; row < used; ++row) {
            // The file order differs from the grid order, and LoadWorkbookSection() must read the
            // same sequence. An empty cell still writes its line, so each row takes eight lines
            // plus the "--" separator.
            for (int col : {kLabel, kPin, kBegin, kEnd, kInitial, kHighCycles, kLowCycles, kComments}) {
                const std::string &text = cGrid->textMatrix(row, col);
                // The file says "Always" where the grid says "At Start"; loading converts it back.
                putLine(out, col == kBegin && text == "At Start" ? "Always" : text);
            }
            putLine(out, "--");
        }
    }
    // The heading and this end mark are written even when the page is not initialized, so the
    // section is present but empty.
    putLine(out, "&");
}

void CClockStimulusPage::LoadWorkbookSection(std::istream &in, const std::string &)
{
    if (!cInitialized)
        return;
    // The page is cleared before the section is looked for, so a workbook without it leaves an
    // empty page.
    ClearPage();
    if (!skipTo(in, "## CLOCK"))
        return;
    GridCtrl &g = *cGrid;
    auto converted = [](std::string text) {
        if (text == "Always")
            return std::string("At Start");
        // "50 ic" becomes "50 cyc", the spelling used in the grid. PC conditions are excluded, as
        // their operand is not a count.
        if (text.size() >= 3 && text.compare(text.size() - 3, 3, " ic") == 0 && text.rfind("PC = ", 0) != 0)
            text.replace(text.size() - 3, 3, " cyc");
        return text;
    };
    std::string line;
    for (int row = 1;; ++row) {
        // The first line of a row is its label, so a line holding only "&" ends the section here.
        if (!ReadTextLine(in, line) || line == "&")
            return;
        // At least one row follows the one being filled.
        if (g.rows() < row + 2)
            g.setRows(row + 2);
        g.setTextMatrix(row, kLabel, line);
        for (int col : {kPin, kBegin, kEnd, kInitial, kHighCycles, kLowCycles, kComments}) {
            // Input that ends inside a row stops the load and keeps the cells filled so far.
            if (!ReadTextLine(in, line))
                return;
            if (col == kBegin || col == kEnd) {
                line = converted(line);
                cCondRow = row;
                ShowCondition(col, line);
                g.select(1, col);
            }
            g.setTextMatrix(row, col, line);
        }
        // Consumes the separator line without checking its content, so the next read starts at a
        // label.
        if (!ReadTextLine(in, line))
            return;
    }
}

} // namespace ky::stim
