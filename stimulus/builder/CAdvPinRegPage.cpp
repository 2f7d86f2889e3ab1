/*
 * Runs a page with two linked grids: triggers, whose rows hold signal values, and conditions,
 * which the triggers refer to by name. initDialog attaches event objects to the grids, and these
 * check and complete cells as the user edits. cConditionNames links the two: a new condition's
 * name becomes a choice in the trigger grid, and deleting a condition clears the trigger cells
 * that used it. Signal columns sit between the fixed trigger columns and cAddCol, the column that
 * opens the selection dialog. CanGenerate, ClearPage and DeleteRow depend on cInitialized, which
 * initDialog sets last and WM_DESTROY clears.
 */
#include "CAdvPinRegPage.h"

#include "PageText.h"

#include "ui/Ui.h"

#include <algorithm>

namespace ky::stim {

using namespace kp::ui;
using namespace pagetext;

namespace {

// Entries are separated by '|'. The part before the tab is what a cell holds and what the code
// compares, such as "cyc" or "h:m:s"; the part after it describes the entry.
constexpr const char *kUnitList = "cyc\tInstruction Cycles|h:m:s\tHours:Minutes:Seconds|ms\tmilliseconds|"
                                  "us\tmicroseconds|ns\tnanoseconds";
constexpr const char *kTypeList = "Cont\tContinuous|1x\t One Time";
constexpr const char *kKindList = "SFR\tSFR|Bit\tBitfield|Pin\tPin|Any\tAny Signal";
constexpr const char *kOperatorList = "=|!=|<=|>=|<|>";
// One tip per fixed trigger column, so the fourth, the first Re-Arm Delay, gets decimal. The
// closing '|' lets rebuildTipList append the tips of the signal columns.
constexpr const char *kTriggerTips = "EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|EMPTY_TIP|";
constexpr const char *kConditionTips = "EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|EMPTY_TIP|";
// The colour of delay cells a one-time trigger does not use.
constexpr int32_t kUnusedColour = 0xC0C0C0;
constexpr int32_t kChecked = 1;
constexpr int32_t kUnchecked = 2;

struct ColumnSpec
{
    const char *title;
    int width;
};
constexpr ColumnSpec kTriggerColumns[] = {
    {"Enable", 600}, {"Condition", 900}, {"Type", 600}, {"Re-Arm Delay", 800}, {"Re-Arm Delay", 700}};
constexpr ColumnSpec kConditionColumns[] = {{"Condition", 900}, {"When", 600}, {"When", 900}, {"When", 500},
                                            {"When", 800},      {"Wait", 700}, {"Wait", 700}, {"Comments", 1500}};

} // namespace

DialogTemplate CAdvPinRegPage::Template() const
{
    DialogTemplate page;
    page.caption = "Advanced Pin / Register";
    page.cx = 360;
    page.cy = 180;
    page.style = WS_CHILD;
    page.items = {
        Item(-1, ControlKind::GroupBox, "Define Triggers", 2, 2, 356, 86),
        Item(kTriggerGridId, ControlKind::Custom, "", 6, 12, 348, 72, WS_TABSTOP),
        Item(-1, ControlKind::GroupBox, "Define Conditions", 2, 90, 356, 88),
        Item(kConditionGridId, ControlKind::Custom, "", 6, 100, 348, 74, WS_TABSTOP),
    };
    return page;
}

bool CAdvPinRegPage::OnMessage(uint32_t message, WPARAM wParam, LPARAM, intptr_t &result)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog();
        return true;
    case WM_GETDLGCODE:
        result = DLGC_WANTALLKEYS;
        return true;
    case WM_TIMER:
        if (cTriggers && cConditions) {
            TipTimer(cTriggerTip, *cTriggers, static_cast<uintptr_t>(wParam));
            TipTimer(cConditionTip, *cConditions, static_cast<uintptr_t>(wParam));
        }
        return true;
    case WM_DESTROY:
        // The grids go with the window while this page object may live on, so the event links are
        // cut and the pointers cleared here. Returning false leaves the message open for further
        // handling.
        if (cTriggers)
            cTriggers->advise(nullptr);
        if (cConditions)
            cConditions->advise(nullptr);
        cTriggers = cConditions = cActive = nullptr;
        cInitialized = false;
        return false;
    default:
        return false;
    }
}

void CAdvPinRegPage::initDialog()
{
    cTriggers = gridItem(kTriggerGridId);
    cConditions = gridItem(kConditionGridId);
    // A missing grid leaves cInitialized false, and the page then refuses to generate, clear or
    // delete rows.
    if (!cTriggers || !cConditions)
        return;
    cTriggers->advise(&cTriggerEvents);
    cConditions->advise(&cConditionEvents);
    CommonGridSettings(*cTriggers);
    CommonGridSettings(*cConditions);
    // Fills cTipList as well, so it has to run before SetTipList below.
    resetGrids();
    cActive = cTriggers;
    setFocus(cTriggers);
    cTriggerTip.Create(cWindow, cTriggers);
    // Two tips on one page: the second runs on timers of its own.
    cConditionTip.Create(cWindow, cConditions);
    cConditionTip.SetTimerIds(100);
    cTriggerTip.SetTipList(cTipList);
    cConditionTip.SetTipList(kConditionTips);
    cInitialized = true;
}

// Both grids as a fresh page shows them.
void CAdvPinRegPage::resetGrids()
{
    GridCtrl &t = *cTriggers;
    // Dropping to the heading row first means that setTriggerRowCount(13) finds one row and puts
    // unchecked boxes into rows 1 to 12.
    t.setRows(1);
    t.setCols(kFirstSignalCol + 1);
    t.clear(0);
    t.setFixedRows(1);
    t.setFixedCols(0);
    for (int col = 0; col < kFirstSignalCol; ++col) {
        t.setTextMatrix(0, col, kTriggerColumns[col].title);
        t.setColWidth(col, kTriggerColumns[col].width);
        t.setColList(col, "");
    }
    t.setColList(kType, kTypeList);
    t.setColList(kDelayUnit, kUnitList);
    makeAddColumn(kFirstSignalCol);
    setTriggerRowCount(13);
    cTipList = kTriggerTips;

    GridCtrl &c = *cConditions;
    c.setRows(1);
    c.setCols(8);
    c.clear(0);
    c.setFixedRows(1);
    c.setFixedCols(0);
    for (int col = 0; col < 8; ++col) {
        c.setTextMatrix(0, col, kConditionColumns[col].title);
        c.setColWidth(col, kConditionColumns[col].width);
        c.setColList(col, "");
    }
    c.setColList(kKind, kKindList);
    c.setColList(kOperator, kOperatorList);
    c.setColList(kWaitUnit, kUnitList);
    c.setRows(13);

    cConditionNames.clear();
    cHighestTrigger = 0;
    cHighestCondition = 0;
}

// Grows or shrinks the trigger grid; new rows get an unchecked box.
void CAdvPinRegPage::setTriggerRowCount(int rows)
{
    GridCtrl &t = *cTriggers;
    const int before = t.rows();
    t.setRows(rows);
    for (int row = std::max(before, 1); row < rows; ++row)
        t.setCell(GridCellProperty::Checked, row, kEnable, row, kEnable, kUnchecked);
}

// Turns a column into the add column and records it in cAddCol. Whatever the column held before is
// wiped, heading included.
void CAdvPinRegPage::makeAddColumn(int col)
{
    GridCtrl &t = *cTriggers;
    for (int row = 0; row < t.rows(); ++row)
        t.setTextMatrix(row, col, "");
    t.setTextMatrix(0, col, kAddTitle);
    t.setColList(col, "...");
    cAddCol = col;
}

// Returns one past the last row with a condition, so the heading is counted: 1 means no trigger,
// and a last condition in row 3 gives 4.
int CAdvPinRegPage::UsedTriggerRows() const
{
    for (int row = cTriggers->rows() - 1; row > 0; --row)
        if (!cTriggers->textMatrix(row, kCondition).empty())
            return row + 1;
    return 1;
}

// A row counts as used when its kind is Any or it has a value or a wait; a name alone does not
// count.
int CAdvPinRegPage::UsedConditionRows() const
{
    for (int row = cConditions->rows() - 1; row > 0; --row)
        if (cConditions->textMatrix(row, kKind) == "Any" || !cConditions->textMatrix(row, kValue).empty() ||
            !cConditions->textMatrix(row, kWait).empty())
            return row + 1;
    return 1;
}

// One trigger is enough. Conditions alone need a used row at index 2 or higher, since one in row 1
// makes UsedConditionRows return just 2.
bool CAdvPinRegPage::CanGenerate()
{
    return cInitialized && (UsedTriggerRows() > 1 || UsedConditionRows() > 2);
}

void CAdvPinRegPage::HideTips()
{
    cTriggerTip.Disable();
    cConditionTip.Disable();
}

void CAdvPinRegPage::ClearPage()
{
    if (!cInitialized)
        return;
    resetGrids();
    rebuildTipList();
}

// Maps a kind to the number of the frame's signal list. Any and an empty kind have no list and
// give -1, which callers test before asking the frame.
int CAdvPinRegPage::listOfKind(const std::string &kind)
{
    if (kind == "SFR")
        return 6;
    if (kind == "Bit")
        return 7;
    if (kind == "Pin")
        return 8;
    return -1;
}

// ---- Rows ----

void CAdvPinRegPage::EnsureTriggerRows(int row)
{
    // Keeps three rows free below the edited one: with 13 rows, row 9 still fits, while row 10
    // grows the grid to 25.
    if (cTriggers->rows() < row + 4)
        setTriggerRowCount(cTriggers->rows() + 12);
    if (row > cHighestTrigger) {
        cHighestTrigger = row;
        cTriggers->setColList(kCondition, cConditionNames);
    }
}

// Counts up until the frame does not report the name as in use and this grid does not hold it. The
// counter ends up past the returned name, so the next call starts with a higher number.
std::string CAdvPinRegPage::NextConditionName()
{
    std::string name;
    do {
        name = "COND" + std::to_string(cNameCounter++);
    } while (cFrame.IsLabelInUse(name, CPageFrame::kAdvancedPage) ||
             cConditions->findRow(name, 1, kName) >= 0);
    return name;
}

void CAdvPinRegPage::addConditionName(const std::string &name)
{
    if (!cConditionNames.empty())
        cConditionNames += "|";
    cConditionNames += name;
    cTriggers->setColList(kCondition, cConditionNames);
}

// Keeps generated names clear of a name that already exists: COND12 raises the counter to at least
// 13, while COND or COND1A changes nothing. The cap at 1,000,000,000 keeps the sum within int.
void CAdvPinRegPage::raiseNameCounter(const std::string &name)
{
    if (name.size() <= 4 || name.compare(0, 4, "COND") != 0 || !CPageFrame::IsAllDigits(name.substr(4)))
        return;
    cNameCounter = static_cast<int>(std::max<int64_t>(cNameCounter, std::min<int64_t>(decimalValue(name.substr(4)), 1'000'000'000) + 1));
}

// Called after each edit in the condition grid. It keeps spare rows below, names an unnamed row,
// and gives a row beyond cHighestCondition the kind Any, unless the kind was the cell just edited.
void CAdvPinRegPage::CompleteConditionRow(int row, int col)
{
    GridCtrl &c = *cConditions;
    if (c.rows() < row + 4)
        c.setRows(c.rows() + 12);
    if (c.textMatrix(row, kName).empty()) {
        const std::string name = NextConditionName();
        c.setTextMatrix(row, kName, name);
        addConditionName(name);
    }
    if (row > cHighestCondition) {
        cHighestCondition = row;
        if (col != kKind)
            c.setTextMatrix(row, kKind, "Any");
    }
}

// Deletes the current row of the grid used last, which the grid events record in cActive, and
// appends an empty row so that the row count stays the same. The heading row is refused.
void CAdvPinRegPage::DeleteRow()
{
    if (!cInitialized || !cActive)
        return;
    const int row = cActive->row();
    if (row <= 0)
        return;
    if (cActive == cConditions) {
        const std::string name = cConditions->textMatrix(row, kName);
        if (!name.empty()) {
            std::vector<std::string> kept;
            // Rebuilds the name list without the deleted name; the loop further down then empties
            // the trigger cells that hold it, so no trigger refers to a condition that is gone.
            for (const std::string &n : GridCtrl::listValues(cConditionNames))
                if (n != name)
                    kept.push_back(n);
            cConditionNames.clear();
            for (const std::string &n : kept)
                cConditionNames += (cConditionNames.empty() ? "" : "|") + n;
            cTriggers->setColList(kCondition, cConditionNames);
            for (int r = 1; r < cTriggers->rows(); ++r)
                if (cTriggers->textMatrix(r, kCondition) == name)
                    cTriggers->setTextMatrix(r, kCondition, "");
        }
        cConditions->removeItem(row);
        cConditions->setRows(cConditions->rows() + 1);
        cHighestCondition = std::max(0, cHighestCondition - 1);
    } else {
        cTriggers->removeItem(row);
        // Goes through setTriggerRowCount so that the appended row gets its unchecked box.
        setTriggerRowCount(cTriggers->rows() + 1);
        cHighestTrigger = std::max(0, cHighestTrigger - 1);
    }
    cModified = true;
}

void CAdvPinRegPage::toggleEnable(int row)
{
    const GridValue state = cTriggers->cell(GridCellProperty::Checked, row, kEnable);
    const bool checked = std::holds_alternative<int32_t>(state) && std::get<int32_t>(state) == kChecked;
    cTriggers->setCell(GridCellProperty::Checked, row, kEnable, row, kEnable, checked ? kUnchecked : kChecked);
    cModified = true;
}

// ---- Validation ----

void CAdvPinRegPage::validateDelay(int row)
{
    GridCtrl &t = *cTriggers;
    std::string text = t.textMatrix(row, kDelay);
    if (t.textMatrix(row, kDelayUnit) == "h:m:s") {
        if (!CPageFrame::ConvertHmsCell(text))
            text = "0";
    } else {
        // NormalizeDecimal works on a copy, so a number it accepts stays as typed. A refused one
        // is replaced by what leadingDigits returns, or by 0 when that is empty.
        std::string normal = text;
        if (!CPageFrame::NormalizeDecimal(normal)) {
            text = leadingDigits(text);
            if (text.empty())
                text = "0";
        }
    }
    t.setTextMatrix(row, kDelay, text);
}

// Differs from validateDelay in that the normalized number is written back and the smallest wait
// is 1: an empty text, a 0 or a time that cannot be converted becomes 1.
void CAdvPinRegPage::validateWait(int row)
{
    GridCtrl &c = *cConditions;
    std::string text = c.textMatrix(row, kWait);
    if (c.textMatrix(row, kWaitUnit) == "h:m:s") {
        if (!CPageFrame::ConvertHmsCell(text))
            text = "1";
    } else {
        CPageFrame::NormalizeDecimal(text);
    }
    if (text.empty() || text == "0")
        text = "1";
    c.setTextMatrix(row, kWait, text);
}

// ---- Trigger grid events ----

void CAdvPinRegPage::TriggerEvents::beforeRowColChange(int, int, int newRow, int newCol, bool &cancel)
{
    // Rows are filled without gaps: with conditions in rows 1 and 2, a move to row 7 is turned
    // into a selection of row 3 in the same column. When every row is filled, no move is
    // redirected.
    CAdvPinRegPage &p = cPage;
    p.cActive = p.cTriggers;
    int firstEmpty = 1;
    while (firstEmpty < p.cTriggers->rows() && !p.cTriggers->textMatrix(firstEmpty, kCondition).empty())
        ++firstEmpty;
    if (newRow > firstEmpty && firstEmpty < p.cTriggers->rows()) {
        p.cTriggers->select(firstEmpty, newCol);
        cancel = true;
    }
}

void CAdvPinRegPage::TriggerEvents::beforeEdit(int row, int col, bool &cancel)
{
    CAdvPinRegPage &p = cPage;
    GridCtrl &t = *p.cTriggers;
    p.cActive = p.cTriggers;
    if (col == p.cAddCol || ((col == kDelay || col == kDelayUnit) && t.textMatrix(row, kType) == "1x")) {
        cancel = true;
        return;
    }
    if (col == kEnable) {
        // The check box toggles in place; there is nothing to type.
        p.toggleEnable(row);
        cancel = true;
        return;
    }
    // Set on every edit that goes ahead, so the condition names do not stay behind as the choices
    // of another column.
    t.setEditList(col == kCondition ? p.cConditionNames : "");
}

void CAdvPinRegPage::TriggerEvents::startEdit(int row, int col, bool &)
{
    GridCtrl &t = *cPage.cTriggers;
    if (row > 0 && (col == kDelay || col > kDelayUnit) && t.textMatrix(row, col).empty())
        t.setTextMatrix(row, col, "0");
}

void CAdvPinRegPage::TriggerEvents::afterEdit(int row, int col)
{
    CAdvPinRegPage &p = cPage;
    GridCtrl &t = *p.cTriggers;
    if (col == kCondition) {
        p.EnsureTriggerRows(row);
    } else if (col == kType) {
        if (t.textMatrix(row, kType) == "Cont") {
            if (t.textMatrix(row, kDelay).empty())
                t.setTextMatrix(row, kDelay, "0");
            if (t.textMatrix(row, kDelayUnit).empty())
                t.setTextMatrix(row, kDelayUnit, "cyc");
            t.setCell(GridCellProperty::BackColour, row, kDelay, row, kDelayUnit, int32_t{0});
        } else {
            // Any type other than Cont lands here: the delay cells are emptied and greyed, and for
            // 1x beforeEdit refuses to open them.
            t.setTextMatrix(row, kDelay, "");
            t.setTextMatrix(row, kDelayUnit, "");
            t.setCell(GridCellProperty::BackColour, row, kDelay, row, kDelayUnit, kUnusedColour);
        }
    } else if (col == kDelay) {
        // A colon means a time was typed, so the unit switches first and validateDelay then reads
        // the text as h:m:s.
        if (t.textMatrix(row, kDelay).find(':') != std::string::npos)
            t.setTextMatrix(row, kDelayUnit, "h:m:s");
        p.validateDelay(row);
    } else if (col >= kFirstSignalCol && col < p.cAddCol && row > 0) {
        // The column heading is the signal's name, by which the frame checks the value; the frame
        // may change the value in place, so it is written back.
        std::string value = t.textMatrix(row, col);
        p.cFrame.ValidateSignalValue(t.textMatrix(0, col), value);
        t.setTextMatrix(row, col, value);
    }
    p.cModified = true;
}

void CAdvPinRegPage::TriggerEvents::comboChoice(int row, int col, int)
{
    // The number stays in its cell when the unit changes, so it is checked again under the new
    // unit.
    if (col == kDelayUnit)
        cPage.validateDelay(row);
}

void CAdvPinRegPage::TriggerEvents::cellButtonClick(int, int col)
{
    if (col == cPage.cAddCol)
        cPage.selectSignals();
}

void CAdvPinRegPage::TriggerEvents::mouseDown(int button, int, int x, int y)
{
    CAdvPinRegPage &p = cPage;
    p.RelayMouse(p.cTriggerTip, *p.cTriggers, WM_LBUTTONDOWN, button, x, y);
    const int row = p.cTriggers->mouseRow(), col = p.cTriggers->mouseCol();
    if (row == 0 && col >= kFirstSignalCol)
        p.selectSignals();
    else if (row > 0 && row < p.cTriggers->rows() && col == kEnable)
        p.toggleEnable(row);
}

void CAdvPinRegPage::TriggerEvents::mouseMove(int button, int, int x, int y)
{
    if (cPage.cTriggers->mouseCol() >= 0)
        cPage.RelayMouse(cPage.cTriggerTip, *cPage.cTriggers, WM_MOUSEMOVE, button, x, y);
}

// ---- Condition grid events ----

void CAdvPinRegPage::ConditionEvents::beforeRowColChange(int, int, int newRow, int newCol, bool &cancel)
{
    // Same rule as in the trigger grid, but a row counts as filled once it has a name, which
    // CompleteConditionRow gives it after its first edit.
    CAdvPinRegPage &p = cPage;
    p.cActive = p.cConditions;
    int firstEmpty = 1;
    while (firstEmpty < p.cConditions->rows() && !p.cConditions->textMatrix(firstEmpty, kName).empty())
        ++firstEmpty;
    if (newRow > firstEmpty && firstEmpty < p.cConditions->rows()) {
        p.cConditions->select(firstEmpty, newCol);
        cancel = true;
    }
}

void CAdvPinRegPage::ConditionEvents::beforeEdit(int row, int col, bool &cancel)
{
    CAdvPinRegPage &p = cPage;
    GridCtrl &c = *p.cConditions;
    p.cActive = p.cConditions;
    const std::string kind = c.textMatrix(row, kKind);
    const std::string signal = c.textMatrix(row, kSignal);
    c.setEditList("");
    switch (col) {
    case kName:
        cancel = true;
        break;
    case kSignal: {
        // A kind without signals to offer leaves nothing to pick, so the cell is emptied and the
        // edit refused.
        const int list = listOfKind(kind);
        const std::string names = list >= 0 ? p.cFrame.GetSignalList(list) : "";
        if (names.empty()) {
            c.setTextMatrix(row, kSignal, "");
            cancel = true;
        } else {
            c.setEditList(names);
        }
        break;
    }
    case kOperator:
    case kValue:
        if (kind.empty() || kind == "Any") {
            c.setTextMatrix(row, kValue, "");
            cancel = true;
        } else if (col == kOperator && signal == "PC") {
            // PC is compared with = alone, so its operator is set here and cannot be edited.
            c.setTextMatrix(row, kOperator, "=");
            cancel = true;
        } else if (col == kValue && signal == "PC") {
            // Outer separators are removed so that the list does not begin or end with a blank
            // entry: |main|loop| becomes main|loop.
            std::string labels = p.cFrame.GetProgramLabels();
            while (!labels.empty() && labels.front() == '|')
                labels.erase(0, 1);
            while (!labels.empty() && labels.back() == '|')
                labels.pop_back();
            c.setEditList(labels);
        }
        break;
    default:
        break;
    }
}

void CAdvPinRegPage::ConditionEvents::startEdit(int row, int col, bool &)
{
    GridCtrl &c = *cPage.cConditions;
    if (row > 0 && col == kValue && c.textMatrix(row, kValue).empty())
        c.setTextMatrix(row, kValue, "0");
}

void CAdvPinRegPage::ConditionEvents::comboChoice(int row, int col, int)
{
    CAdvPinRegPage &p = cPage;
    GridCtrl &c = *p.cConditions;
    if (col == kKind) {
        std::string kind = c.textMatrix(row, kKind);
        if (kind.empty())
            kind = "Any";
        c.setTextMatrix(row, kKind, kind);
        if (kind == "Any") {
            c.setTextMatrix(row, kSignal, "");
            c.setTextMatrix(row, kOperator, "");
            c.setTextMatrix(row, kValue, "");
        } else {
            // The old signal and value do not fit a new kind, so the row starts over with the
            // first signal of that kind, the operator = and a 0 that the frame checks against the
            // signal.
            const int list = listOfKind(kind);
            const std::string signal = list >= 0 ? p.cFrame.GetFirstSignal(list) : "";
            std::string value = "0";
            p.cFrame.ValidateSignalValue(signal, value);
            c.setTextMatrix(row, kSignal, signal);
            c.setTextMatrix(row, kOperator, "=");
            c.setTextMatrix(row, kValue, value);
        }
    } else if (col == kWaitUnit) {
        p.validateWait(row);
    }
}

void CAdvPinRegPage::ConditionEvents::afterEdit(int row, int col)
{
    CAdvPinRegPage &p = cPage;
    GridCtrl &c = *p.cConditions;
    if (row <= 0)
        return;
    if (col == kWait) {
        if (c.textMatrix(row, kWait).find(':') != std::string::npos)
            c.setTextMatrix(row, kWaitUnit, "h:m:s");
        p.validateWait(row);
    }
    const std::string signal = c.textMatrix(row, kSignal);
    if (col == kSignal && signal == "PC")
        c.setTextMatrix(row, kOperator, "=");
    // Which values are valid depends on the signal, so a change of kind or signal checks the value
    // again too. For PC an empty value stays empty and others go through ClampPcValue.
    if (col == kKind || col == kSignal || col == kValue) {
        std::string value = c.textMatrix(row, kValue);
        if (signal == "PC") {
            if (!value.empty())
                p.cFrame.ClampPcValue(value);
        } else {
            p.cFrame.ValidateSignalValue(signal, value);
        }
        c.setTextMatrix(row, kValue, value);
    }
    p.cModified = true;
    p.CompleteConditionRow(row, col);
}

void CAdvPinRegPage::ConditionEvents::mouseDown(int button, int, int x, int y)
{
    cPage.RelayMouse(cPage.cConditionTip, *cPage.cConditions, WM_LBUTTONDOWN, button, x, y);
}

void CAdvPinRegPage::ConditionEvents::mouseMove(int button, int, int x, int y)
{
    CAdvPinRegPage &p = cPage;
    GridCtrl &c = *p.cConditions;
    const int row = c.mouseRow(), col = c.mouseCol();
    if (col < 0)
        return;
    // Over the value column the tip follows the row's signal.
    if (row > 0 && row < c.rows()) {
        // This has to happen before RelayMouse, so that the tip shown fits the row. An SFR the
        // frame does not know gets hex here, whereas signalKindTip gives EMPTY_TIP for an unknown
        // name.
        const std::string kind = c.textMatrix(row, kKind);
        std::string tip = "EMPTY_TIP";
        if (kind == "Bit" || kind == "Pin") {
            tip = "binary";
        } else if (kind == "SFR") {
            uint32_t type = 0, width = 0;
            const bool known = p.cFrame.GetSignalType(c.textMatrix(row, kSignal), type, width);
            tip = known && (type == 6 || type == 100 || type == 101) ? "binary" : "hex";
        }
        p.cConditionTip.SetColumnTip(tip, kValue);
    }
    p.RelayMouse(p.cConditionTip, c, WM_MOUSEMOVE, button, x, y);
}

// ---- Signal selection ----

std::string CAdvPinRegPage::signalKindTip(const std::string &name)
{
    uint32_t type = 0, width = 0;
    if (!cFrame.GetSignalType(name, type, width))
        return "EMPTY_TIP|";
    return (type == 6 || type == 100 || type == 101) ? "binary|" : "hex|";
}

void CAdvPinRegPage::rebuildTipList()
{
    // Starts again from the fixed tips, so repeated calls do not pile up entries. With two signal
    // columns the result is kTriggerTips followed by, for example, binary|hex|.
    cTipList = kTriggerTips;
    for (int col = kFirstSignalCol; col < cAddCol; ++col)
        cTipList += signalKindTip(cTriggers->textMatrix(0, col));
    cTriggerTip.SetTipList(cTipList);
}

// Opens the selection dialog with the current signal columns and rearranges the grid to match the
// answer. Columns of signals that stay are moved rather than rebuilt, so their values survive;
// cancelling changes nothing.
void CAdvPinRegPage::selectSignals()
{
    GridCtrl &t = *cTriggers;
    std::vector<SignalEntry> signals;
    for (int col = kFirstSignalCol; col < cAddCol; ++col)
        if (t.textMatrix(0, col) != kAddTitle)
            signals.push_back(SignalEntry{t.textMatrix(0, col), 0, 0});
    if (!ChooseSignals(signals))
        return;
    const int n = static_cast<int>(signals.size());
    for (int k = 0; k < n; ++k) {
        const std::string &name = signals[static_cast<size_t>(k)].name;
        const int target = kFirstSignalCol + k;
        int at = -1;
        for (int col = kFirstSignalCol; col < t.cols(); ++col)
            if (col != cAddCol && t.textMatrix(0, col) == name)
                at = col;
        if (at < 0) {
            // A new signal takes over the add column, and a fresh add column is appended at the
            // end.
            at = cAddCol;
            for (int row = 0; row < t.rows(); ++row)
                t.setTextMatrix(row, at, "");
            t.setColList(at, "");
            t.setTextMatrix(0, at, name);
            t.setCols(t.cols() + 1);
            cAddCol = t.cols() - 1;
            t.setColList(cAddCol, "...");
        }
        if (at != target) {
            t.moveColumn(at, target);
            if (cAddCol >= target && cAddCol < at)
                ++cAddCol;
        }
    }
    // Columns no longer chosen have been pushed to the right and are cut off or reused here. With
    // A and B in columns 5 and 6 and C, A chosen, the loop leaves C, A, B; eight columns remain,
    // and makeAddColumn wipes B in column 7 to make it the add column.
    t.setCols(kFirstSignalCol + n + 1);
    makeAddColumn(kFirstSignalCol + n);
    rebuildTipList();
    cModified = true;
}

} // namespace ky::stim
