// The Advanced page's output: its SCL processes and its workbook section,
// in the current and in the old "## STIMULUS" form.

#include "CAdvPinRegPage.h"

#include "PageText.h"
#include "TextLine.h"

#include <algorithm>

namespace ky::stim {

using namespace pagetext;

namespace {

// Time and unit as a process writes them after "wait for".
void sclTime(std::string &time, std::string &unit)
{
    // A blank unit counts as cycles, so a trigger delay entered without one still gives a complete
    // wait.
    if (unit.empty())
        unit = "cyc";
    // Time and unit must change together here: the h:m:s text is rewritten as seconds, so the unit
    // has to become "sec".
    if (unit == "h:m:s") {
        CPageFrame::HmsToSeconds(time);
        unit = "sec";
    } else {
        CPageFrame::NormalizeDecimal(time);
        unit = sclUnit(unit);
    }
}

// Strips any mix of quotes and blanks from both ends and leaves the inside alone: "0101" in double
// quotes gives 0101. Text made of nothing else gives an empty string.
std::string withoutQuotesAndBlanks(const std::string &text)
{
    std::string value = trim(text);
    while (!value.empty() && (value.front() == '"' || value.front() == '\'' || value.front() == ' '))
        value.erase(0, 1);
    while (!value.empty() && (value.back() == '"' || value.back() == '\'' || value.back() == ' '))
        value.pop_back();
    return value;
}

} // namespace

std::string CAdvPinRegPage::formattedValue(std::string &name, const std::string &given)
{
    std::string value = trim(given);
    // A program counter compared with a label names the label itself.
    if (name == "PC" && cFrame.IsProgramLabel(value))
        return value;
    // May rewrite the name as well as the value, which is why name is a reference. Callers pass a
    // copy of the grid text and write the name out after this call, not before.
    CPageFrame::MapPortRegisterToBits(name, value);
    uint32_t type = 0, width = 0;
    if (!cFrame.GetSignalType(name, type, width))
        return value;
    // For a signal of known type a blank value means 0; for an unknown one the text is returned
    // without formatting.
    if (value.empty())
        value = "0";
    return CPageFrame::FormatSignalValue(type, width, value);
}

// The add column becomes the signal's column and a new add column follows.
void CAdvPinRegPage::addSignalColumn(const std::string &name)
{
    GridCtrl &t = *cTriggers;
    // The count has to cover index cAddCol + 1. With cAddCol at 5 the grid gets 7 columns: the
    // signal in 5 and the new add column in 6.
    t.setCols(cAddCol + 2);
    t.setColList(cAddCol, "");
    t.setTextMatrix(0, cAddCol, name);
    makeAddColumn(cAddCol + 1);
}

// Walks the triggers in grid order. Each process gets the waits of its condition rows first, then
// the signal assignments, then a closing wait, so signals are driven after the condition has held.
void CAdvPinRegPage::GenerateScl(std::ostream &out, int level)
{
    if (!cInitialized)
        return;
    GridCtrl &t = *cTriggers;
    GridCtrl &c = *cConditions;
    const std::string l = CPageFrame::Indent(level), l1 = CPageFrame::Indent(level + 1);
    // Label numbering restarts with each run, so generating twice gives the same text.
    cProcessLabels.clear();
    const int usedTriggers = UsedTriggerRows();
    const int usedConditions = UsedConditionRows();
    for (int row = 1; row < usedTriggers; ++row) {
        const std::string condition = t.textMatrix(row, kCondition);
        // The cell can hold something other than an integer, hence the type test before std::get.
        // A state of 2, which loading can set, doesn't count as enabled.
        const GridValue state = t.cell(GridCellProperty::Checked, row, kEnable);
        if (condition.empty() || !std::holds_alternative<int32_t>(state) || std::get<int32_t>(state) != 1)
            continue;
        // A second enabled trigger on condition C1 gets the label C1_2, the third C1_3; the first
        // keeps the plain name.
        const int uses = ++cProcessLabels[condition];
        const std::string label = uses == 1 ? condition : condition + "_" + std::to_string(uses);
        const int first = c.findRow(condition, 1, kName);
        if (first >= 0 && !c.textMatrix(first, kComments).empty())
            putLine(out, l + "// " + c.textMatrix(first, kComments));
        putLine(out, l + label + ": process is");
        putLine(out, l + "begin");
        bool waits = false;
        // The bound reaches at least to the row found above, even if that lies past the used rows.
        // If none was found, first is -1 and the used count alone decides.
        for (int cond = 1; cond < std::max(usedConditions, first + 1); ++cond) {
            if (c.textMatrix(cond, kName) != condition)
                continue;
            const std::string kind = c.textMatrix(cond, kKind);
            // A blank or "Any" kind tests no signal, but the row's wait time below still applies.
            if (!kind.empty() && kind != "Any") {
                std::string signal = c.textMatrix(cond, kSignal);
                const std::string value = formattedValue(signal, c.textMatrix(cond, kValue));
                // The grid shows equality as "=", SCL needs "==".
                std::string op = c.textMatrix(cond, kOperator);
                if (op == "=")
                    op = "==";
                putLine(out, l1 + "wait until " + signal + " " + op + " " + value + ";");
                waits = true;
            }
            std::string time = c.textMatrix(cond, kWait);
            std::string unit = c.textMatrix(cond, kWaitUnit);
            if (!time.empty() && !unit.empty()) {
                sclTime(time, unit);
                // A zero time writes nothing and must not set waits, or the check at the end would
                // take the process for one that pauses.
                if (decimalValue(time) > 0) {
                    putLine(out, l1 + "wait for " + time + " " + unit + ";");
                    waits = true;
                }
            }
            if (!c.textMatrix(cond, kComments).empty())
                putLine(out, l1 + "report " + quoted(c.textMatrix(cond, kComments)) + ";");
        }
        for (int col = kFirstSignalCol; col < cAddCol; ++col) {
            // Blank and "X" both mean that this trigger leaves the signal alone.
            std::string value = trim(t.textMatrix(row, col));
            if (value == "X" || value.empty())
                continue;
            std::string name = t.textMatrix(0, col);
            const std::string formatted = formattedValue(name, value);
            putLine(out, l1 + name + " <= " + formatted + ";");
        }
        bool closed = false;
        // A "Cont" process starts over after its delay. Any other type, blank included, ends in a
        // plain wait and so runs once.
        if (t.textMatrix(row, kType) == "Cont") {
            std::string delay = t.textMatrix(row, kDelay);
            if (delay.empty())
                delay = "0";
            std::string unit = t.textMatrix(row, kDelayUnit);
            sclTime(delay, unit);
            // A zero delay leaves closed false. If the condition rows wrote no wait either, the
            // final check adds "wait;", so a "Cont" trigger with kind "Any", no time and delay 0
            // runs once.
            if (delay != "0") {
                putLine(out, l1 + "wait for " + delay + " " + unit + ";");
                closed = true;
            }
        } else {
            putLine(out, l1 + "wait;");
            closed = true;
        }
        // Without any wait the process would loop in zero time.
        if (!closed && !waits)
            putLine(out, l1 + "wait;");
        putLine(out, l + "end process " + label + ";");
        putLine(out, "");
    }
}

void CAdvPinRegPage::CollectPcLabels(SharedLabels &labels)
{
    if (!cInitialized)
        return;
    // Gathers the labels that PC conditions compare with; GenerateScl writes these same values as
    // bare names.
    const int used = UsedConditionRows();
    for (int row = 1; row < used; ++row)
        if (cConditions->textMatrix(row, kSignal) == "PC" && cFrame.IsProgramLabel(cConditions->textMatrix(row, kValue)))
            labels.insert(cConditions->textMatrix(row, kValue));
}

void CAdvPinRegPage::RefreshLabelLists()
{
    if (!cInitialized)
        return;
    // Covers all rows, not just the used ones. A PC value that is not a program label, such as one
    // that has been removed, falls back to "0".
    for (int row = 1; row < cConditions->rows(); ++row)
        if (cConditions->textMatrix(row, kSignal) == "PC" && !cFrame.IsProgramLabel(cConditions->textMatrix(row, kValue)))
            cConditions->setTextMatrix(row, kValue, "0");
}

// ---- Workbook ----

void CAdvPinRegPage::SaveWorkbookSection(std::ostream &out)
{
    putLine(out, "## ADVPINREGACTIONS");
    if (cInitialized) {
        GridCtrl &t = *cTriggers;
        GridCtrl &c = *cConditions;
        // Signal names come first because the loader needs the number of columns before it can
        // place any trigger cells.
        for (int col = kFirstSignalCol; col < cAddCol; ++col)
            putLine(out, t.textMatrix(0, col));
        putLine(out, "--");
        const int usedTriggers = UsedTriggerRows();
        for (int row = 1; row < usedTriggers; ++row) {
            const GridValue state = t.cell(GridCellProperty::Checked, row, kEnable);
            // The enable state takes a line of its own, and a state that is not an integer is
            // saved as 0. The cells then start at column 1.
            putLine(out, std::to_string(std::holds_alternative<int32_t>(state) ? std::get<int32_t>(state) : 0));
            for (int col = 1; col < cAddCol; ++col)
                putLine(out, t.textMatrix(row, col));
            putLine(out, "--");
        }
        putLine(out, "&");
        putLine(out, "--");
        const int usedConditions = UsedConditionRows();
        for (int row = 1; row < usedConditions; ++row) {
            for (int col = 0; col < 8; ++col)
                putLine(out, c.textMatrix(row, col));
            putLine(out, "--");
        }
    } else {
        // The same separators as a section with no signals, triggers or conditions, so the loader
        // can read it by the same path.
        putLine(out, "--");
        putLine(out, "&");
        putLine(out, "--");
    }
    putLine(out, "&");
    cModified = false;
}

void CAdvPinRegPage::LoadWorkbookSection(std::istream &in, const std::string &format)
{
    if (!cInitialized)
        return;
    if (format <= "v1.10.00")
        return loadOldSection(in);
    if (!skipTo(in, "## ADVPINREGACTIONS"))
        return;
    // Comes after the search for the heading, so a workbook without this section leaves the grids
    // as they were.
    resetGrids();
    GridCtrl &t = *cTriggers;
    GridCtrl &c = *cConditions;
    // However the section ends, the lists and tips follow what was read.
    auto finish = [&] {
        // The used counts include the heading row, so one is taken off; max keeps an empty grid at
        // 0.
        cHighestTrigger = std::max(UsedTriggerRows() - 1, 0);
        cHighestCondition = std::max(UsedConditionRows() - 1, 0);
        cTriggers->setColList(kCondition, cConditionNames);
        rebuildTipList();
    };

    std::string line;
    while (true) {
        if (!ReadTextLine(in, line))
            return finish();
        if (line == "--")
            break;
        addSignalColumn(line);
    }
    // Trigger rows up to "&", each its Enable state and then its cells.
    // A row with more cells than the grid has columns has no place in it:
    // it is left out whole.
    auto readRow = [&](std::vector<std::string> &cells) {
        // Returns true when "--" closed the row and false when the input ran out. The cells read
        // so far are kept either way, so a cut-off last row is still stored before loading stops.
        cells.clear();
        while (ReadTextLine(in, line)) {
            if (line == "--")
                return true;
            cells.push_back(line);
        }
        return false;
    };
    std::vector<std::string> cells;
    for (int row = 1;;) {
        if (!ReadTextLine(in, line))
            return finish();
        if (line == "&")
            break;
        // Text other than "0" or "1" becomes state 2, which GenerateScl does not treat as enabled.
        const int32_t state = line == "1" ? 1 : line == "0" ? 0 : 2;
        const bool ended = !readRow(cells);
        // The state is not among the cells, so a full row has cAddCol - 1 of them: with two
        // signals cAddCol is 7, six cells fit and a seventh drops the row. The row number then
        // stays put, leaving no gap.
        if (static_cast<int>(cells.size()) < cAddCol) {
            // Keeps spare rows below the data: at row 10 a grid of 12 rows grows to 26.
            if (t.rows() < row + 4)
                setTriggerRowCount(row + 4 + 12);
            t.setCell(GridCellProperty::Checked, row, kEnable, row, kEnable, state);
            for (size_t col = 0; col < cells.size(); ++col)
                t.setTextMatrix(row, static_cast<int>(col) + 1, cells[col]);
            // The delay is used by "Cont" triggers alone, so its two cells are shaded for other
            // types.
            if (t.textMatrix(row, kType) != "Cont")
                t.setCell(GridCellProperty::BackColour, row, kDelay, row, kDelayUnit, int32_t{0xC0C0C0});
            ++row;
        }
        if (ended)
            return finish();
    }
    if (!ReadTextLine(in, line)) // the "--" after the triggers' "&"
        return finish();
    for (int row = 1;;) {
        if (!ReadTextLine(in, line) || line == "&")
            return finish();
        // This line had to be read to test for "&", but it is the row's first cell, so it goes
        // back in front of the others.
        const std::string first = line;
        const bool ended = !readRow(cells);
        cells.insert(cells.begin(), first);
        // A condition row has eight columns; a longer one is skipped whole, and the next one takes
        // its row.
        if (cells.size() > 8) {
            if (ended)
                return finish();
            continue;
        }
        if (c.rows() < row + 4)
            c.setRows(row + 4 + 12);
        for (size_t col = 0; col < cells.size(); ++col)
            c.setTextMatrix(row, static_cast<int>(col), cells[col]);
        const std::string name = c.textMatrix(row, kName);
        raiseNameCounter(name);
        // Several rows may share a name, as together they form one condition, but the name may
        // appear just once in the list.
        const std::vector<std::string> known = GridCtrl::listValues(cConditionNames);
        if (!name.empty() && std::find(known.begin(), known.end(), name) == known.end())
            addConditionName(name);
        ++row;
        if (ended)
            return finish();
    }
}

// Formats up to v1.10.00: signals, steps of assignments grouped by
// condition block, then the blocks with their conditions.
void CAdvPinRegPage::loadOldSection(std::istream &in)
{
    if (!skipTo(in, "## STIMULUS"))
        return;
    resetGrids();
    GridCtrl &t = *cTriggers;
    GridCtrl &c = *cConditions;
    auto finish = [&] {
        cHighestTrigger = std::max(UsedTriggerRows() - 1, 0);
        cHighestCondition = std::max(UsedConditionRows() - 1, 0);
        cTriggers->setColList(kCondition, cConditionNames);
        rebuildTipList();
    };
    std::string line;

    // 1. Signals: a name and an unused line each, groups closed by "--".
    while (true) {
        if (!ReadTextLine(in, line))
            return finish();
        if (line == "&")
            break;
        if (line == "--")
            continue;
        bool known = false;
        for (int col = kFirstSignalCol; col < cAddCol; ++col)
            known = known || t.textMatrix(0, col) == line;
        if (!known)
            addSignalColumn(line);
        // The second line is read for a repeated signal too; skipping it would make the next read
        // take it for a name.
        if (!ReadTextLine(in, line))
            return finish();
    }

    // 2. Step groups: each step a time, assignments and "--"; groups
    // closed by "&", the list by "--".
    struct Group
    {
        // The time of each step in file order; their number also tells how many rows the group's
        // block fills later.
        std::vector<int64_t> times;
    };
    std::vector<Group> groups(1);
    int row = 0;
    while (true) {
        if (!ReadTextLine(in, line))
            return finish();
        if (line == "--")
            break;
        if (line == "&") {
            groups.emplace_back();
            continue;
        }
        // Rows are numbered across all groups. The third part counts its steps in the same order,
        // so conditions land on the rows whose assignments were stored here.
        ++row;
        if (t.rows() < row + 4)
            setTriggerRowCount(row + 4 + 12);
        groups.back().times.push_back(decimalValue(trim(line)));
        while (true) {
            if (!ReadTextLine(in, line))
                return finish();
            if (line == "--")
                break;
            const size_t arrow = line.find("<=");
            if (arrow == std::string::npos)
                continue;
            const std::string signal = trim(line.substr(0, arrow));
            // Values lose their quotes here because GenerateScl formats them again for the
            // signal's type. An assignment to a signal without a column is dropped.
            const std::string value = withoutQuotesAndBlanks(line.substr(arrow + 2));
            for (int col = kFirstSignalCol; col < cAddCol; ++col)
                if (t.textMatrix(0, col) == signal)
                    t.setTextMatrix(row, col, value);
        }
    }
    // A closing "&" opens a group that nothing fills, and an empty list leaves the initial one.
    // Either would wrongly claim a block below.
    if (groups.back().times.empty())
        groups.pop_back();

    // 3. Blocks, one per group: name, condition, repeat, comment, unit.
    static const char *const kUnits[] = {"cyc", "fs", "ps", "ns", "us", "ms", "sec", "min", "hr"};
    // Declared outside the loop so that blocks with the same name continue one numbering.
    std::map<std::string, int> uses;
    int step = 0;
    for (const Group &group : groups) {
        std::string block[5];
        for (int i = 0; i < 5; ++i) {
            // Separators and the end mark are looked for just before a block's first line; the
            // other four lines are taken as they come.
            do {
                if (!ReadTextLine(in, line) || (i == 0 && line == "&"))
                    return finish();
            } while (i == 0 && line == "--");
            block[i] = line;
        }
        const std::string &name = block[0];
        std::string signal, op, value;
        {
            // Splits at the first two blanks: "P1 == 5" gives P1, == and 5. The value keeps any
            // further blanks, and text without a blank is all signal.
            const size_t first = block[1].find(' ');
            signal = block[1].substr(0, first);
            if (first != std::string::npos) {
                const size_t second = block[1].find(' ', first + 1);
                op = block[1].substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
                if (second != std::string::npos)
                    value = block[1].substr(second + 1);
            }
            // Back to the grid's form of the operator; GenerateScl writes "==" again.
            if (op == "==")
                op = "=";
        }
        const std::string &repeat = block[2];
        const size_t blank = repeat.find(' ');
        // A repeat entry needs a number and a blank after it; "No" or a single word means the
        // steps run once.
        const bool once = repeat == "No" || blank == std::string::npos;
        const int64_t unitNumber = decimalValue(block[4]);
        // The file stores the unit as an index, so 3 gives "ns"; a number outside 0 to 8 falls
        // back to cycles.
        const std::string unit = unitNumber >= 0 && unitNumber <= 8 ? kUnits[unitNumber] : "cyc";
        uint32_t type = 0, width = 0;
        std::string kind = "Any";
        // A signal that is unknown or of another type stays "Any". Its signal, operator and value
        // cells are then left blank and no "wait until" is written.
        if (cFrame.GetSignalType(signal, type, width)) {
            if (type == 6)
                kind = "Pin";
            else if (type >= 100 && type <= 102)
                kind = "Bit";
            else if (type == 120 || type == 121)
                kind = "SFR";
        }
        // Each step becomes a trigger with a condition row of its own. A block A with three steps
        // gives A, A_2 and A_3, which differ in their wait times.
        for (int64_t time : group.times) {
            ++step;
            const int count = ++uses[name];
            const std::string label = count == 1 ? name : name + "_" + std::to_string(count);
            addConditionName(label);
            raiseNameCounter(label);
            if (c.rows() < step + 4)
                c.setRows(step + 4 + 12);
            if (t.rows() < step + 4)
                setTriggerRowCount(step + 4 + 12);
            c.setTextMatrix(step, kName, label);
            c.setTextMatrix(step, kKind, kind);
            c.setTextMatrix(step, kSignal, kind == "Any" ? "" : signal);
            c.setTextMatrix(step, kOperator, kind == "Any" ? "" : op);
            c.setTextMatrix(step, kValue, kind == "Any" ? "" : value);
            c.setTextMatrix(step, kWait, std::to_string(time));
            c.setTextMatrix(step, kWaitUnit, unit);
            c.setTextMatrix(step, kComments, block[3]);
            t.setTextMatrix(step, kCondition, label);
            // Old stimulus ran as soon as it was loaded.
            t.setCell(GridCellProperty::Checked, step, kEnable, step, kEnable, int32_t{1});
            if (once) {
                t.setTextMatrix(step, kType, "1x");
                t.setTextMatrix(step, kDelay, "");
                t.setTextMatrix(step, kDelayUnit, "");
            } else {
                // Makes all steps of a group repeat with the same period, the last time plus the
                // repeat. With times 10 and 30 and a repeat of 50, the delays are 70 and 50, so
                // both come round every 80.
                const int64_t delay = group.times.back() + decimalValue(repeat) - time;
                t.setTextMatrix(step, kType, "Cont");
                t.setTextMatrix(step, kDelay, std::to_string(delay));
                t.setTextMatrix(step, kDelayUnit, unit);
            }
        }
    }
    finish();
}

} // namespace ky::stim
