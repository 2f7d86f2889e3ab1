/*
 * Runs a dialog page where a grid holds one clock per row and two groups of controls edit the
 * Begin and End cells. A condition is kept only as cell text, such as "PC = main", "100 cyc" or
 * "RB0 is High": ShowCondition() parses it into the controls, and the Commit methods turn the
 * controls back into text through writeCondition(). WM_INITDIALOG finds the grid and sets
 * cInitialized last; until then commands are dropped. Grid events choose cCondRow, the row that
 * later commits write to, and steer the selection towards cells still to be filled.
 */
#include "CClockStimulusPage.h"

#include "PageText.h"

#include "com/TaskMem.h"
#include "com/Text16.h"
#include "ui/Ui.h"

#include <algorithm>

namespace ky::stim {

using namespace kp::ui;
using namespace pagetext;

// The position of an option id carries its meaning: 0 for no condition, 1 for PC, 2 for cycle, 3
// for pin. ShowCondition() and OnOption() rely on these indexes, so both groups must keep the same
// order.
const CClockStimulusPage::Group CClockStimulusPage::kBeginGroup = {
    {kBeginAtStart, kBeginPc, kBeginCycle, kBeginPin}, kBeginPcCombo, kBeginCycleEdit, kBeginPinCombo,
    kBeginLevelCombo};
const CClockStimulusPage::Group CClockStimulusPage::kEndGroup = {
    {kEndNever, kEndPc, kEndCycle, kEndPin}, kEndPcCombo, kEndCycleEdit, kEndPinCombo, kEndLevelCombo};

namespace {

struct ColumnSpec
{
    const char *header;
    int width;
};
// The entries stand in the order of the Column enum, because SetupGrid() indexes them by column
// number.
constexpr ColumnSpec kColumns[] = {{"Label", 900},      {"Pin", 950},         {"Initial", 700}, {"Low Cycles", 720},
                                   {"High Cycles", 720}, {"Begin", 750}, {"End", 750},     {"Comments", 1500}};

using Items = std::vector<DialogItem>;

// The options sit 15 units apart from y = 114, so options 1 to 3 at 129, 144 and 159 line up with
// their value controls at 128, 143 and 158.
void addGroup(std::vector<DialogItem> &items, int x, const char *title, const int options[4], const char *none,
              int pcCombo, int cycleEdit, int pinCombo, int levelCombo)
{
    items.push_back(CBuilderPage::Item(-1, ControlKind::GroupBox, title, x, 104, 172, 74));
    const char *names[] = {none, "PC", "Cycle", "Pin"};
    for (int i = 0; i < 4; ++i)
        items.push_back(CBuilderPage::Item(options[i], ControlKind::RadioButton, names[i], x + 4, 114 + 15 * i,
                                           i == 0 ? 60 : 40, 12,
                               WS_TABSTOP | (i == 0 ? WS_GROUP : 0u)));
    // WS_GROUP on the first option and again on this combo bounds the radio buttons, so the arrow
    // keys stay among the four options. The height of 60 includes the dropped list.
    items.push_back(CBuilderPage::Item(pcCombo, ControlKind::ComboBox, "", x + 48, 128, 70, 60,
                           CBS_DROPDOWN | WS_TABSTOP | WS_GROUP));
    items.push_back(CBuilderPage::Item(-1, ControlKind::Static, "hex/label", x + 122, 130, 44, 10));
    items.push_back(CBuilderPage::Item(cycleEdit, ControlKind::Edit, "", x + 48, 143, 70, 12, WS_TABSTOP));
    items.push_back(CBuilderPage::Item(-1, ControlKind::Static, "decimal", x + 122, 145, 44, 10));
    items.push_back(CBuilderPage::Item(pinCombo, ControlKind::ComboBox, "", x + 48, 158, 56, 60, CBS_DROPDOWN | WS_TABSTOP));
    items.push_back(CBuilderPage::Item(levelCombo, ControlKind::ComboBox, "", x + 108, 158, 56, 60, CBS_DROPDOWNLIST | WS_TABSTOP));
}

} // namespace

DialogTemplate CClockStimulusPage::Template() const
{
    DialogTemplate page;
    page.caption = "Clock Stimulus";
    page.cx = 360;
    page.cy = 180;
    page.style = WS_CHILD;
    page.items.push_back(CBuilderPage::Item(kGridId, ControlKind::Custom, "", 4, 4, 352, 96, WS_TABSTOP));
    // Each group is 172 wide, so the two span 4 to 176 and 184 to 356 within the page width of
    // 360.
    addGroup(page.items, 4, "Begin", kBeginGroup.options, "At Start", kBeginPcCombo, kBeginCycleEdit,
             kBeginPinCombo, kBeginLevelCombo);
    addGroup(page.items, 184, "End", kEndGroup.options, "Never", kEndPcCombo, kEndCycleEdit, kEndPinCombo,
             kEndLevelCombo);
    return page;
}

CClockStimulusPage::CClockStimulusPage(CPageFrame &frame, IStimCtrl *stimCtrl) : CBuilderPage(frame)
{
    SetStimCtrl(stimCtrl);
}

// Ends each name with a bar, as in "RB0|RB1|", the form that setColList() and listValues() are
// given. Without a stimulus control or an enumerator the result is empty, and the page still opens
// with empty pin lists.
std::string CClockStimulusPage::pinNames()
{
    std::string names;
    kp::com::ComPtr<IEnumStimSignals> list;
    if (!cStimCtrl || kp::com::failed(cStimCtrl->GetStimNames(7, list.put())) || !list)
        return names;
    list->Reset();
    kp::com::ComPtr<IStimSignal> signal;
    uint32_t fetched = 0;
    // Signals are fetched one at a time; a failed call, a fetch count other than 1 or a null
    // signal ends the loop.
    while (kp::com::succeeded(list->Next(1, signal.put(), &fetched)) && fetched == 1 && signal) {
        // The name arrives in task memory that this method must release, so it is converted to
        // UTF-8 first and freed once per signal.
        char16_t *name = signal->Name();
        names += kp::com::toUtf8(name) + "|";
        kp::com::CoTaskMemFree(name);
    }
    return names;
}

bool CClockStimulusPage::OnMessage(uint32_t message, WPARAM wParam, LPARAM, intptr_t &result)
{
    switch (message) {
    case WM_INITDIALOG:
        cGrid = gridItem(kGridId);
        if (cGrid) {
            setFocus(cGrid);
            cGrid->advise(this);
            // The groups are filled while cInitialized is still false, so any WM_COMMAND raised by
            // filling them is dropped. SetupGrid() then sets the flag. If the grid was not found,
            // the page stays uninitialized.
            InitGroup(kBeginGroup, "At Start");
            InitGroup(kEndGroup, "Never");
            SetupGrid();
            cTip.Create(cWindow, cGrid);
            cTip.Enable();
            cTip.SetTipList("EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|decimal|");
        }
        return true;
    case WM_GETDLGCODE:
        // This answer makes the dialog manager hand over Tab, Enter and the arrow keys instead of
        // using them to move between controls.
        result = DLGC_WANTALLKEYS;
        return true;
    case WM_TIMER:
        if (cGrid)
            TipTimer(cTip, *cGrid, static_cast<uintptr_t>(wParam));
        return true;
    case WM_DESTROY:
        // The grid is told to stop reporting to this page before the pointer is dropped. With the
        // flag cleared too, later commands return early.
        if (cGrid)
            cGrid->advise(nullptr);
        cGrid = nullptr;
        cInitialized = false;
        return false;
    case WM_COMMAND:
        if (!cInitialized)
            return false;
        OnCommand(static_cast<int>(loWord(wParam)), static_cast<int32_t>(hiWord(wParam)));
        return true;
    default:
        return false;
    }
}

void CClockStimulusPage::OnCommand(int id, int32_t code)
{
    for (int i = 0; i < 4; ++i) {
        if (code == BN_CLICKED && id == kBeginGroup.options[i])
            return OnOption(kBegin, i);
        if (code == BN_CLICKED && id == kEndGroup.options[i])
            return OnOption(kEnd, i);
    }
    const bool begin = id == kBeginCycleEdit || id == kBeginPinCombo || id == kBeginPcCombo || id == kBeginLevelCombo;
    const bool end = id == kEndCycleEdit || id == kEndPinCombo || id == kEndPcCombo || id == kEndLevelCombo;
    if (!begin && !end)
        return;
    // The column is set for any notification from a value control, even one that commits nothing,
    // so the shared Commit methods work on the group last touched.
    cCondCol = begin ? kBegin : kEnd;
    // A value is committed when its control loses the focus or a list choice is accepted, not at
    // each keystroke.
    if (code != CBN_KILLFOCUS && code != CBN_SELENDOK && code != EN_KILLFOCUS)
        return;
    if (id == kBeginCycleEdit || id == kEndCycleEdit)
        CommitCycleCondition();
    else if (id == kBeginPcCombo || id == kEndPcCombo)
        CommitPcCondition();
    else
        CommitPinCondition();
}

void CClockStimulusPage::SetupGrid()
{
    GridCtrl &g = *cGrid;
    CommonGridSettings(g);
    g.setCols(8);
    g.setRows(8);
    // One of the 8 rows is the fixed heading, which leaves rows 1 to 7 for clocks until
    // EnsureSpareRows() or loading adds more.
    g.setFixedRows(1);
    g.setFixedCols(0);
    for (int col = 0; col < 8; ++col) {
        g.setColWidth(col, kColumns[col].width);
        g.setTextMatrix(0, col, kColumns[col].header);
    }
    g.setColList(kPin, pinNames());
    g.setColList(kInitial, "Low|High");
    cInitialized = true;
}

// ---- Option groups ----

void CClockStimulusPage::InitGroup(const Group &group, const char *)
{
    // Pins and labels are read afresh on each call, so ClearPage() refreshes the lists as well.
    // The group ends with its first option checked and its controls disabled until a condition is
    // shown.
    const std::string pins = pinNames();
    if (ComboBox *pin = combo(group.pinCombo)) {
        pin->resetContent();
        for (const std::string &name : GridCtrl::listValues(pins))
            if (!name.empty())
                pin->addString(name);
    }
    if (ComboBox *level = combo(group.levelCombo)) {
        level->resetContent();
        level->addString("Low");
        level->addString("High");
        level->setCurSel(-1);
    }
    if (ComboBox *pc = combo(group.pcCombo)) {
        fillPcCombo(*pc);
        pc->setCurSel(-1);
        pc->setText("");
    }
    selectOption(group, 0);
    EnableGroup(group, 0);
}

void CClockStimulusPage::fillPcCombo(ComboBox &pc)
{
    pc.resetContent();
    for (const std::string &label : GridCtrl::listValues(cFrame.GetProgramLabels()))
        if (!label.empty())
            pc.addString(label);
}

// Mode 0 disables the whole group, and 1 only the value controls. Mode 2 enables the options and
// leaves the value controls alone. Modes 3, 4 and 5 enable the PC combo, the cycle edit, or the
// pin and level combos, and disable the other value controls. Only modes 0 and 2 touch the
// options, so a disabled group needs mode 2 before any of 3 to 5. For options 1 to 3 the mode is
// the option index plus 2.
void CClockStimulusPage::EnableGroup(const Group &group, int mode)
{
    auto enable = [&](int id, bool on) {
        if (Window *w = item(id))
            w->enable(on);
    };
    if (mode == 0 || mode == 2)
        for (int id : group.options)
            enable(id, mode == 2);
    if (mode == 0 || mode == 1 || mode >= 3) {
        enable(group.pcCombo, mode == 3);
        enable(group.cycleEdit, mode == 4);
        enable(group.pinCombo, mode == 5);
        enable(group.levelCombo, mode == 5);
    }
}

void CClockStimulusPage::selectOption(const Group &group, int index)
{
    // The other options are unchecked explicitly, so an index from 0 to 3 leaves exactly one
    // checked.
    for (int i = 0; i < 4; ++i)
        if (auto *option = dynamic_cast<Button *>(item(group.options[i])))
            option->setChecked(i == index);
}

void CClockStimulusPage::ShowCondition(int col, const std::string &text)
{
    const Group &group = groupOf(col);
    EnableGroup(group, 2);
    int option = 0;
    // The PC test has to come first, because a label may contain the letters that the later tests
    // search for: "PC = tick" contains "ic".
    if (text.rfind("PC = ", 0) == 0) {
        option = 1;
        EnableGroup(group, 3);
        if (ComboBox *pc = combo(group.pcCombo)) {
            pc->setCurSel(pc->findStringExact(text.substr(text.rfind(' ') + 1)));
            pc->setText(text.substr(text.rfind(' ') + 1));
        }
    } else if (text.find("cyc") != std::string::npos || text.find("ic") != std::string::npos) {
        option = 2;
        EnableGroup(group, 4);
        // The count is what stands before the last blank, so "100 cyc" puts "100" in the edit.
        // Text without a blank leaves the edit empty.
        const size_t blank = text.rfind(' ');
        if (Window *cycle = item(group.cycleEdit))
            cycle->setText(blank == std::string::npos ? "" : text.substr(0, blank));
    } else if (text.find("is") != std::string::npos) {
        option = 3;
        if (ComboBox *pin = combo(group.pinCombo)) {
            // "RB0 is High" gives the pin "RB0" from before the first blank and the level "High"
            // from after the last. The name is also set as text, so a pin that is not in the list
            // still shows.
            const std::string name = text.substr(0, text.find(' '));
            pin->setCurSel(pin->findStringExact(name));
            pin->setText(name);
        }
        if (ComboBox *level = combo(group.levelCombo))
            level->setCurSel(level->findStringExact(text.substr(text.rfind(' ') + 1)));
        EnableGroup(group, 5);
    } else {
        // Any other text, such as "At Start", "Never" or an empty string, counts as no condition.
        EnableGroup(group, 1);
    }
    selectOption(group, option);
    // The focus moves to the chosen option, so a caller that wants the user to stay in the grid
    // must set it back afterwards, as beforeRowColChange() does.
    setFocus(item(group.options[option]));
}

// Option 0 writes its text at once. The others enable their controls and try to commit what these
// already hold; if that is empty, the cell keeps its old text until a value is entered.
void CClockStimulusPage::OnOption(int col, int index)
{
    const Group &group = groupOf(col);
    cCondCol = col;
    selectOption(group, index);
    switch (index) {
    case 0:
        EnableGroup(group, 1);
        writeCondition(col == kBegin ? "At Start" : "Never");
        break;
    case 1:
        EnableGroup(group, 3);
        CommitPcCondition();
        break;
    case 2:
        EnableGroup(group, 4);
        CommitCycleCondition();
        break;
    default:
        EnableGroup(group, 5);
        CommitPinCondition();
        break;
    }
}

void CClockStimulusPage::writeCondition(const std::string &text)
{
    // Row 0 is the heading and also the initial cCondRow, so a commit made before a row was
    // entered writes nothing.
    if (cCondRow > 0 && cCondRow < cGrid->rows())
        cGrid->setTextMatrix(cCondRow, cCondCol, text);
}

void CClockStimulusPage::CommitCycleCondition()
{
    Window *edit = item(groupOf(cCondCol).cycleEdit);
    if (!edit)
        return;
    std::string text = edit->text().substr(0, 10);
    if (text.empty())
        return;
    // Text that NormalizeDecimal() rejects is stored as "0 cyc", which keeps the cell in a form
    // ShowCondition() can parse.
    writeCondition(CPageFrame::NormalizeDecimal(text) ? text + " cyc" : "0 cyc");
    setFocus(cGrid);
}

void CClockStimulusPage::CommitPinCondition()
{
    const Group &group = groupOf(cCondCol);
    ComboBox *pinBox = combo(group.pinCombo);
    ComboBox *levelBox = combo(group.levelCombo);
    if (!pinBox || !levelBox)
        return;
    std::string pin;
    // A listed pin keeps the spelling of the list, while a typed one is upper-cased: "rb0" with
    // Low is written as "RB0 is Low".
    if (pinBox->curSel() >= 0) {
        pin = pinBox->itemText(pinBox->curSel());
    } else {
        pin = pinBox->text();
        std::transform(pin.begin(), pin.end(), pin.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    const std::string level = levelBox->curSel() >= 0 ? levelBox->itemText(levelBox->curSel()) : levelBox->text();
    // Both parts are needed; with one missing the cell keeps its text, though the focus still
    // returns to the grid.
    if (!pin.empty() && !level.empty())
        writeCondition(pin + " is " + level);
    setFocus(cGrid);
}

void CClockStimulusPage::CommitPcCondition()
{
    ComboBox *pc = combo(groupOf(cCondCol).pcCombo);
    if (!pc)
        return;
    std::string text = pc->text();
    if (text.empty())
        return;
    const int selected = pc->curSel();
    // A typed value passes through ClampPcValue() and goes back into the combo, so that control
    // and cell show the same text. With a list selection, the selected entry wins over differing
    // edit text.
    if (selected < 0) {
        cFrame.ClampPcValue(text);
        pc->setText(text);
    } else {
        pc->setCurSel(selected);
        const std::string chosen = pc->itemText(selected);
        if (chosen != text) {
            text = chosen;
            cFrame.ClampPcValue(text);
            pc->setText(text);
        }
    }
    writeCondition("PC = " + text);
    setFocus(cGrid);
}

// ---- Rows ----

int CClockStimulusPage::GetUsedRowCount() const
{
    // Steps back over rows without a pin, so the result is one past the last row in use and counts
    // the heading: pins in rows 1 and 3 give 4, no pins give 1. Rows below that limit may still
    // lack a pin. cGrid must be set.
    int count = cGrid->rows();
    while (count > 1 && cGrid->textMatrix(count - 1, kPin).empty())
        --count;
    return count;
}

bool CClockStimulusPage::CanGenerate()
{
    return cInitialized && GetUsedRowCount() > 1;
}

int CClockStimulusPage::IsRowComplete(int row) const
{
    // Pin is not tested here, so callers check hasPin() first; Label and Comments are optional.
    for (int col : {kInitial, kLowCycles, kHighCycles, kBegin, kEnd})
        if (cGrid->textMatrix(row, col).empty())
            return col;
    return -1;
}

void CClockStimulusPage::EnsureSpareRows(int row)
{
    // Keeps at least three rows below the given one. With 8 rows, an edit in row 4 adds nothing,
    // while one in row 5 grows the grid to 18.
    if (cGrid->rows() < row + 4)
        cGrid->setRows(cGrid->rows() + 10);
}

bool CClockStimulusPage::FindLabel(const std::string &label, int skipRow)
{
    return cInitialized && FindLabelIn(*cGrid, label, skipRow);
}

void CClockStimulusPage::DeleteRow()
{
    if (!cInitialized || cGrid->row() <= 0)
        return;
    cGrid->removeItem(cGrid->row());
    // Adding a row makes up for the removed one, so the grid keeps its size.
    cGrid->setRows(cGrid->rows() + 1);
}

void CClockStimulusPage::ClearPage()
{
    if (!cInitialized)
        return;
    cGrid->clear(1);
    InitGroup(kBeginGroup, "At Start");
    InitGroup(kEndGroup, "Never");
}

void CClockStimulusPage::HideTips()
{
    cTip.Disable();
}

void CClockStimulusPage::RefreshLabelLists()
{
    if (!cInitialized)
        return;
    for (const Group *group : {&kBeginGroup, &kEndGroup})
        if (ComboBox *pc = combo(group->pcCombo)) {
            // Refilling resets the combo, so the text in its edit field is saved and put back.
            const std::string typed = pc->text();
            fillPcCombo(*pc);
            pc->setText(typed);
        }
    const int used = GetUsedRowCount();
    for (int row = 1; row < used; ++row)
        for (int col : {kBegin, kEnd}) {
            const std::string &text = cGrid->textMatrix(row, col);
            if (text.rfind("PC = ", 0) != 0 || cFrame.IsProgramLabel(text.substr(5)))
                continue;
            const Group &group = groupOf(col);
            cGrid->setTextMatrix(row, col, col == kBegin ? "At Start" : "Never");
            EnableGroup(group, 1);
            selectOption(group, 0);
        }
}

void CClockStimulusPage::CollectPcLabels(SharedLabels &labels)
{
    if (!cInitialized)
        return;
    const int used = GetUsedRowCount();
    for (int row = 1; row < used; ++row)
        for (int col : {kBegin, kEnd}) {
            const std::string &text = cGrid->textMatrix(row, col);
            // Only operands known as program labels are collected; a plain address is passed over.
            // The offset 5 skips "PC = ".
            if (text.rfind("PC = ", 0) == 0 && cFrame.IsProgramLabel(text.substr(5)))
                labels.insert(text.substr(5));
        }
}

// ---- Grid events ----

void CClockStimulusPage::beforeEdit(int row, int col, bool &cancel)
{
    GridCtrl &g = *cGrid;
    cCondRow = row;
    if (g.mouseCol() == 0) {
        if (g.mouseRow() == 0) {
            cancel = true;
            return;
        }
        // With the mouse on the Label cell of a row that has a pin, the edit goes ahead
        // uncancelled. A row without a pin falls through to the switch.
        if (hasPin(row))
            return;
    }
    const bool pin = hasPin(row);
    const bool initial = pin && !g.textMatrix(row, kInitial).empty();
    switch (col) {
    case kPin:
        if (cLastEnteredCol != kPin) {
            // The column is recorded before editCell() is called, so a beforeEdit raised by that
            // call for the same column does not start another edit. The other columns below use
            // the same guard.
            cLastEnteredCol = kPin;
            g.editCell();
        }
        break;
    case kInitial:
        if (pin && cLastEnteredCol != kInitial) {
            cLastEnteredCol = kInitial;
            // The placeholder is not empty, so it opens the cycle columns and satisfies
            // IsRowComplete(). GenerateScl() compares with "High" only and therefore treats it as
            // low.
            if (g.textMatrix(row, kInitial).empty())
                g.setTextMatrix(row, kInitial, "Set Low");
            g.editCell();
        }
        break;
    case kLowCycles:
    case kHighCycles:
        if (initial && cLastEnteredCol != col) {
            cLastEnteredCol = col;
            g.editCell();
        }
        break;
    case kBegin:
    case kEnd:
        if (pin) {
            cLastEnteredCol = col;
            cCondCol = col;
            // Begin and End are edited through their option group, so the edit in the cell is
            // cancelled here and in startEdit().
            cancel = true;
            const Group &group = groupOf(col);
            EnableGroup(group, 2);
            const std::string text = g.textMatrix(row, col);
            if (!text.empty()) {
                ShowCondition(col, text);
            } else {
                g.setTextMatrix(g.row(), g.col(), col == kBegin ? "At Start" : "Never");
                EnableGroup(group, 1);
                selectOption(group, 0);
                setFocus(item(group.options[0]));
            }
        }
        break;
    case kComments:
        if (initial)
            cLastEnteredCol = col;
        break;
    default:
        break;
    }
}

void CClockStimulusPage::startEdit(int, int col, bool &cancel)
{
    if (col == kBegin || col == kEnd)
        cancel = true;
}

void CClockStimulusPage::afterEdit(int row, int col)
{
    GridCtrl &g = *cGrid;
    EnsureSpareRows(row);
    if (row <= 0)
        return;
    if (col == kLowCycles || col == kHighCycles) {
        std::string text = g.textMatrix(row, col);
        // An empty count is left empty, so IsRowComplete() still reports the cell as missing.
        if (!text.empty() && !CPageFrame::NormalizeDecimal(text))
            g.setTextMatrix(row, col, "0");
    } else if (col == kLabel) {
        ValidateLabelCell(g, row, CPageFrame::kClockPage);
    }
}

void CClockStimulusPage::beforeRowColChange(int oldRow, int, int newRow, int newCol, bool &cancel)
{
    GridCtrl &g = *cGrid;
    // A row with a pin cannot normally be left while a required cell is empty: the selection goes
    // back to that cell and the move is cancelled. A move to cForcedRow is let through.
    if (hasPin(oldRow) && newRow != oldRow) {
        const int empty = IsRowComplete(oldRow);
        if (empty >= 0 && newRow != cForcedRow) {
            cForcedRow = oldRow;
            g.select(oldRow, empty);
            g.editCell();
            cancel = true;
            return;
        }
    } else {
        if (newRow != oldRow && hasPin(newRow - 1) && newRow != cForcedRow) {
            // The first free row is entered at its Pin.
            cForcedRow = newRow;
            if (newCol != kPin) {
                g.select(newRow, kPin);
                cancel = true;
            }
        } else if (oldRow > 0 && !hasPin(oldRow) && newRow != cForcedRow) {
            int free = 1;
            // Searches upwards from the old row for the nearest row with a pin and takes the one
            // below it. Leaving row 5 with pins in rows 1 and 2 gives row 3; with no pin above,
            // row 1 is used.
            for (int row = std::min(oldRow, g.rows() - 1); row > 0; --row)
                if (hasPin(row)) {
                    free = row + 1;
                    break;
                }
            free = std::min(free, g.rows() - 1);
            g.select(free, kPin);
            cForcedRow = free;
            cancel = true;
            return;
        }
    }
    // A row without a condition must not leave the previous row's controls open for editing, so
    // that group is disabled.
    if (newRow != oldRow) {
        if (g.textMatrix(newRow, kBegin).empty())
            EnableGroup(kBeginGroup, 0);
        if (g.textMatrix(newRow, kEnd).empty())
            EnableGroup(kEndGroup, 0);
    }
    for (int col : {kBegin, kEnd})
        if (!g.textMatrix(newRow, col).empty()) {
            // The row is set before its conditions are shown, so that later changes in the groups
            // are written to it.
            cCondRow = newRow;
            ShowCondition(col, g.textMatrix(newRow, col));
        }
    // ShowCondition() may have moved the focus to an option, so it is returned to the grid for
    // further keyboard moves.
    setFocus(cGrid);
}

void CClockStimulusPage::mouseDown(int button, int, int x, int y)
{
    RelayMouse(cTip, *cGrid, WM_LBUTTONDOWN, button, x, y);
}

void CClockStimulusPage::mouseMove(int button, int, int x, int y)
{
    GridCtrl &g = *cGrid;
    if (g.mouseCol() >= 0)
        RelayMouse(cTip, g, WM_MOUSEMOVE, button, x, y);
    g.setSetting(204, {0});
    if (g.mouseCol() == kLabel && hasPin(g.mouseRow()))
        g.setSetting(204, {1});
}

} // namespace ky::stim
