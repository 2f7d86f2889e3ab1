/*
 * Keeps a grid of timed signal values and turns each row that has a time into one SCL process,
 * which waits for that time and then assigns the row's values. Row 0 holds the signal names, row 1
 * the number kind of each column, and times start at row 2; column 0 is the time and cAddCol is
 * the column just after the last signal. Edits arrive through the two event classes, which call
 * back into the page to validate cells, take a new unit or rearrange columns. initDialog has to
 * find both grids and set cInitialized before the grids can be used.
 */
#include "CPinRegActionsPage.h"

#include "PageText.h"
#include "TextLine.h"

#include "ui/Controls.h"
#include "ui/Ui.h"

#include <algorithm>

namespace ky::stim {

using namespace kp::ui;
using namespace pagetext;

namespace {

// Bars part the entries. The text before each tab is the short form that the unit cell and cUnit
// hold and that validateCell compares, such as "h:m:s".
constexpr const char *kUnitList = "cyc\tInstruction Cycles|h:m:s\tHours:Minutes:Seconds|ms\tmilliseconds|"
                                  "us\tmicroseconds|ns\tnanoseconds";

} // namespace

DialogTemplate CPinRegActionsPage::Template() const
{
    DialogTemplate page;
    page.caption = "Pin / Register Actions";
    page.cx = 360;
    page.cy = 180;
    page.style = WS_CHILD;
    page.items = {
        Item(kGridId, ControlKind::Custom, "", 4, 4, 352, 146, WS_TABSTOP),
        Item(kUnitGridId, ControlKind::Custom, "", 4, 156, 150, 20, WS_TABSTOP),
        Item(kRepeatCheckId, ControlKind::CheckBox, "Repeat after", 166, 160, 70, 12, WS_TABSTOP),
        Item(kRepeatEditId, ControlKind::Edit, "1", 240, 159, 40, 13, WS_TABSTOP),
        Item(-1, ControlKind::Static, "(decimal)", 284, 161, 40, 10),
    };
    return page;
}

bool CPinRegActionsPage::OnMessage(uint32_t message, WPARAM wParam, LPARAM, intptr_t &result)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog();
        return true;
    // DLGC_WANTALLKEYS makes the dialog manager hand over keys such as Tab, Enter and the arrows
    // instead of using them for navigation.
    case WM_GETDLGCODE:
        result = DLGC_WANTALLKEYS;
        return true;
    case WM_TIMER:
        if (cGrid)
            TipTimer(cTip, *cGrid, static_cast<uintptr_t>(wParam));
        return true;
    case WM_DESTROY:
        // The event objects are members of this page, so the grids are told to drop them before
        // the pointers are cleared.
        if (cGrid)
            cGrid->advise(nullptr);
        if (cUnitGrid)
            cUnitGrid->advise(nullptr);
        cGrid = cUnitGrid = nullptr;
        cInitialized = false;
        return false;
    case WM_COMMAND: {
        const int id = static_cast<int>(loWord(wParam));
        const auto code = static_cast<int32_t>(hiWord(wParam));
        // Controls can send notifications while the page is still being set up; until initDialog
        // finishes they are left alone and cannot mark the page modified.
        if (!cInitialized)
            return false;
        if (id == kRepeatCheckId && code == BN_CLICKED) {
            auto *check = dynamic_cast<Button *>(item(kRepeatCheckId));
            setRepeat(check && check->checked());
            cModified = true;
            return true;
        }
        // The repeat text is checked when the focus leaves the field, not at each keystroke, so a
        // half-typed number is not replaced.
        if (id == kRepeatEditId && code == EN_KILLFOCUS) {
            validateRepeat();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void CPinRegActionsPage::initDialog()
{
    cGrid = dynamic_cast<GridCtrl *>(item(kGridId));
    cUnitGrid = dynamic_cast<GridCtrl *>(item(kUnitGridId));
    // With either grid missing, cInitialized stays false and the page's public operations return
    // early or write only an empty section.
    if (!cGrid || !cUnitGrid)
        return;
    cGrid->advise(&cActionEvents);
    cUnitGrid->advise(&cUnitEvents);
    // The grids must be filled before the tip list is handed to cTip below, because resetGrids is
    // what gives cTipList its first value.
    resetGrids();
    if (Window *edit = item(kRepeatEditId))
        edit->setText("1");
    setRepeat(false);
    cInitialized = true;
    cTip.Create(cWindow, cGrid);
    cTip.Enable();
    cTip.SetTipList(cTipList);
}

// Keeps three things in step: the flag that GenerateScl reads, the tick in the box and whether the
// edit field accepts input. A missing control is skipped, but the flag is still set.
void CPinRegActionsPage::setRepeat(bool on)
{
    cRepeat = on;
    if (auto *check = dynamic_cast<Button *>(item(kRepeatCheckId)))
        check->setChecked(on);
    if (Window *edit = item(kRepeatEditId))
        edit->enable(on);
}

// Both grids as a fresh page shows them: the time column and the add
// column; the unit "cyc".
void CPinRegActionsPage::resetGrids()
{
    GridCtrl &g = *cGrid;
    g.setCols(2);
    g.setRows(2);
    g.clear(0);
    g.setFixedCols(0);
    g.setFixedRows(2);
    g.setColList(0, "");
    g.setTextMatrix(0, 0, "Time");
    g.setTextMatrix(1, 0, "(dec)");
    makeAddColumn(1);
    cTipList = "decimal|";

    GridCtrl &u = *cUnitGrid;
    u.setCols(2);
    u.setRows(1);
    u.setFixedRows(0);
    u.setFixedCols(1);
    u.setTextMatrix(0, 0, "Time Units");
    u.setTextMatrix(0, 1, "cyc");
    u.setColList(1, kUnitList);
    cUnit = "cyc";
}

// Turns an existing column into the add column: blanks its cells in each row, gives it the
// inviting title and a button, and records it in cAddCol. Whatever the column held is lost, and
// selectSignals relies on that to get rid of a dropped signal. The caller must have made the
// column with setCols first.
void CPinRegActionsPage::makeAddColumn(int col)
{
    GridCtrl &g = *cGrid;
    for (int row = 0; row < g.rows(); ++row)
        g.setTextMatrix(row, col, "");
    g.setTextMatrix(0, col, kAddTitle);
    g.setColList(col, "...");
    cAddCol = col;
}

// Grows in steps of 12 until at least four rows lie beyond the number asked for, and never
// shrinks. A grid of 2 rows asked for 2 goes to 14 (2 < 6); at 14 rows a request for 11 needs 15
// and so leads to 26.
void CPinRegActionsPage::EnsureRows(int rows)
{
    while (cGrid->rows() < rows + 4)
        cGrid->setRows(cGrid->rows() + 12);
}

void CPinRegActionsPage::SetStimCtrl(IStimCtrl *stimCtrl)
{
    CBuilderPage::SetStimCtrl(stimCtrl);
    if (cInitialized)
        EnsureRows(1);
}

// Returns one past the last row with text in the time column, so blank rows in between are
// counted. The headings "Time" and "(dec)" are in that column too, which makes 2 the result for a
// page without times. cGrid must not be null.
int CPinRegActionsPage::GetUsedRowCount() const
{
    for (int row = cGrid->rows() - 1; row >= 0; --row)
        if (!cGrid->textMatrix(row, 0).empty())
            return row + 1;
    return 0;
}

bool CPinRegActionsPage::CanGenerate()
{
    // The flag is tested first because GetUsedRowCount uses cGrid unchecked. A count above 2 means
    // that a time stands somewhere below the two heading rows.
    return cInitialized && GetUsedRowCount() > 2;
}

// Returns the text for row 1 of a signal's column and appends the matching tip. An unknown signal
// gets an empty kind and no tip, which leaves cTipList a column short; callers therefore finish
// with rebuildTipList.
std::string CPinRegActionsPage::AddSignalColumn(const std::string &name)
{
    if (name.empty()) {
        cTipList += "decimal|";
        return "(dec)";
    }
    uint32_t type = 0, width = 0;
    if (!cFrame.GetSignalType(name, type, width))
        return "";
    const bool binary = type == 6 || type == 100 || type == 101;
    cTipList += binary ? "binary|" : "hex|";
    return binary ? "(bin)" : "(hex)";
}

// One tip per column from the kind row, so an unknown signal keeps the
// tips of the columns after it in place.
void CPinRegActionsPage::rebuildTipList()
{
    // With the kinds "(bin)", "" and "(hex)" the list becomes "decimal|binary|EMPTY_TIP|hex|": the
    // first entry is for the time column, and the add column has none.
    cTipList = "decimal|";
    for (int col = 1; col < cAddCol; ++col) {
        const std::string &kind = cGrid->textMatrix(1, col);
        cTipList += kind == "(bin)" ? "binary|" : kind == "(hex)" ? "hex|" : "EMPTY_TIP|";
    }
    cTip.SetTipList(cTipList);
}

void CPinRegActionsPage::HideTips()
{
    cTip.Disable();
}

void CPinRegActionsPage::DeleteRow()
{
    if (!cInitialized)
        return;
    const int row = cGrid->row();
    // Rows 0 and 1 are the headings and must stay.
    if (row <= 1)
        return;
    cGrid->removeItem(row);
    // A blank row at the end makes up for the one removed, so the grid keeps its size.
    cGrid->setRows(cGrid->rows() + 1);
    cModified = true;
}

void CPinRegActionsPage::ClearPage()
{
    if (!cInitialized)
        return;
    resetGrids();
    EnsureRows(2);
}

// ---- Validation ----

void CPinRegActionsPage::validateCell(int row, int col)
{
    GridCtrl &g = *cGrid;
    // An edit in the title row has no value to check; it only counts as a change.
    if (row == 0) {
        cModified = true;
        return;
    }
    std::string text = g.textMatrix(row, col);
    // Times are checked against the current unit, so cUnit has to be up to date before this runs.
    // A time without usable digits ends up as "0" rather than empty, which keeps the row in use.
    if (col == 0) {
        if (cUnit == "h:m:s") {
            if (!CPageFrame::ConvertHmsCell(text))
                text = "0";
        } else {
            std::string normal = text;
            if (!CPageFrame::NormalizeDecimal(normal)) {
                text = leadingDigits(text);
                if (text.empty())
                    text = "0";
            }
        }
        g.setTextMatrix(row, col, text);
    } else if (col < cAddCol) {
        const std::string &title = g.textMatrix(0, col);
        // The cell is rewritten only when ValidateSignalValue returns false, with text as it
        // stands after the call. Columns without a title are not checked.
        if (!title.empty() && !cFrame.ValidateSignalValue(title, text))
            g.setTextMatrix(row, col, text);
    }
    cModified = true;
}

std::string CPinRegActionsPage::validatedRepeat(const std::string &given)
{
    std::string text = given;
    if (cUnit == "h:m:s") {
        if (!CPageFrame::ConvertHmsCell(text))
            text = "1";
        if (text == "0")
            text = "1";
        return text;
    }
    std::string normal = text;
    if (CPageFrame::NormalizeDecimal(normal))
        text = leadingDigits(text);
    else
        text = normal;
    // A repeat time of nothing or zero is not accepted; 1 is the smallest stand-by value, the same
    // one the field starts with.
    if (text.empty() || text == "0")
        text = "1";
    return text;
}

void CPinRegActionsPage::validateRepeat()
{
    if (Window *edit = item(kRepeatEditId))
        edit->setText(validatedRepeat(edit->text()));
}

void CPinRegActionsPage::takeUnit()
{
    cUnit = cUnitGrid->textMatrix(0, 1);
    cModified = true;
}

void CPinRegActionsPage::UnitEvents::afterEdit(int row, int)
{
    if (row == 0)
        cPage.takeUnit();
}

void CPinRegActionsPage::UnitEvents::comboChoice(int, int, int)
{
    // The unit is taken first because validateCell and validatedRepeat both judge the text by
    // cUnit.
    cPage.takeUnit();
    const int used = cPage.GetUsedRowCount();
    // Times already entered are checked again under the new unit. Blank time cells are passed
    // over, since validation would put a "0" in them and so create rows the user never entered.
    for (int row = 2; row < used; ++row)
        if (!cPage.cGrid->textMatrix(row, 0).empty())
            cPage.validateCell(row, 0);
    cPage.validateRepeat();
}

// ---- Action grid events ----

void CPinRegActionsPage::ActionEvents::beforeEdit(int, int col, bool &cancel)
{
    // The add column holds no values; its button or a click on its heading opens the signal choice
    // instead.
    if (col == cPage.cAddCol) {
        cancel = true;
        return;
    }
    cPage.cGrid->setEditList("");
}

void CPinRegActionsPage::ActionEvents::startEdit(int row, int col, bool &)
{
    // An empty cell starts from "0". In the time column this also makes the row count as used for
    // GetUsedRowCount from the moment editing begins.
    if (row > 0 && cPage.cGrid->textMatrix(row, col).empty())
        cPage.cGrid->setTextMatrix(row, col, "0");
}

void CPinRegActionsPage::ActionEvents::afterEdit(int row, int col)
{
    cPage.validateCell(row, col);
}

void CPinRegActionsPage::ActionEvents::cellButtonClick(int, int col)
{
    if (col == cPage.cAddCol)
        cPage.selectSignals();
}

void CPinRegActionsPage::ActionEvents::mouseMove(int button, int, int x, int y)
{
    if (cPage.cGrid->mouseCol() >= 0)
        cPage.RelayMouse(cPage.cTip, *cPage.cGrid, WM_MOUSEMOVE, button, x, y);
}

void CPinRegActionsPage::ActionEvents::mouseDown(int button, int, int x, int y)
{
    cPage.RelayMouse(cPage.cTip, *cPage.cGrid, WM_LBUTTONDOWN, button, x, y);
    const int row = cPage.cGrid->mouseRow(), col = cPage.cGrid->mouseCol();
    // A click on either heading row, over a signal or over the add column, opens the signal
    // choice; the time column is excluded.
    if ((row == 0 || row == 1) && col > 0)
        cPage.selectSignals();
}

// ---- Signal selection ----

void CPinRegActionsPage::selectSignals()
{
    GridCtrl &g = *cGrid;
    std::vector<SignalEntry> signals;
    for (int col = 1; col < cAddCol; ++col) {
        const std::string &title = g.textMatrix(0, col);
        if (title != kAddTitle)
            signals.push_back(SignalEntry{title, 0, 0});
    }
    // When the choice is not confirmed the grid has not been touched yet, so there is nothing to
    // undo.
    if (!ChooseSignals(signals))
        return;
    const int n = static_cast<int>(signals.size());
    for (int k = 1; k <= n; ++k) {
        const std::string &name = signals[static_cast<size_t>(k - 1)].name;
        int at = -1;
        for (int col = 1; col < g.cols(); ++col)
            if (col != cAddCol && g.textMatrix(0, col) == name)
                at = col;
        // A new signal takes over the present add column, whose cells are blanked first, and a
        // fresh add column is appended behind it.
        if (at < 0) {
            at = cAddCol;
            for (int row = 0; row < g.rows(); ++row)
                g.setTextMatrix(row, at, "");
            g.setColList(at, "");
            g.setTextMatrix(0, at, name);
            g.setTextMatrix(1, at, AddSignalColumn(name));
            g.setCols(g.cols() + 1);
            cAddCol = g.cols() - 1;
            g.setColList(cAddCol, "...");
        }
        if (at != k) {
            g.moveColumn(at, k);
            // The add column moves one place right when a column jumps over it.
            if (cAddCol >= k && cAddCol < at)
                ++cAddCol;
        }
    }
    // Time, n signals and the add column make n + 2 columns. Signals no longer chosen have been
    // pushed to the right by the moves and are cut off or overwritten here.
    g.setCols(n + 2);
    makeAddColumn(n + 1);
    rebuildTipList();
    cModified = true;
}

// ---- SCL ----

void CPinRegActionsPage::GenerateScl(std::ostream &out, int level)
{
    if (!cInitialized)
        return;
    const std::string l = CPageFrame::Indent(level), l1 = CPageFrame::Indent(level + 1);
    GridCtrl &g = *cGrid;
    std::string unitText = cUnitGrid->textMatrix(0, 1);
    std::transform(unitText.begin(), unitText.end(), unitText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string unit = sclUnit(unitText);
    // Settled before the loop, because unit itself is changed to "sec" once the first time has
    // been converted.
    const bool hms = unit == "h:m:s";
    const int used = GetUsedRowCount();

    auto secondsOrNumber = [&](std::string text) {
        if (hms && CPageFrame::HmsToSeconds(text))
            return decimalValue(text);
        return decimalValue(text);
    };
    // The latest time on the page is needed before any process is written, since each repeating
    // process computes its closing wait from it.
    int64_t tmax = 0;
    for (int row = 2; row < used; ++row)
        if (!trim(g.textMatrix(row, 0)).empty())
            tmax = std::max(tmax, secondsOrNumber(trim(g.textMatrix(row, 0))));

    for (int row = 2; row < used; ++row) {
        std::string time = trim(g.textMatrix(row, 0));
        if (time.empty())
            continue;
        if (hms) {
            CPageFrame::HmsToSeconds(time);
            unit = "sec";
        }
        putLine(out, l + "process is");
        putLine(out, l + "begin");
        putLine(out, l1 + "wait for " + time + " " + unit + ";");
        putLine(out, l1 + "report \"Stimulus actions after " + time + " " + unit + "\";");
        for (int col = 1; col < cAddCol; ++col) {
            std::string name = g.textMatrix(0, col);
            std::string value = trim(g.textMatrix(row, col));
            // "X" stands for no assignment: the emptied value makes the test below skip the signal
            // for this row.
            if (value == "X")
                value.clear();
            CPageFrame::MapPortRegisterToBits(name, value);
            uint32_t type = 0, width = 0;
            if (!value.empty() && cFrame.GetSignalType(name, type, width))
                putLine(out, l1 + name + " <= " + CPageFrame::FormatSignalValue(type, width, value) + ";");
        }
        if (cRepeat) {
            std::string repeat = item(kRepeatEditId) ? item(kRepeatEditId)->text() : "1";
            if (repeat.empty())
                repeat = "1";
            if (hms)
                CPageFrame::HmsToSeconds(repeat);
            else
                CPageFrame::NormalizeDecimal(repeat);
            // Gives each process the same period, repeat + tmax, whatever its own time. With times
            // 10 and 50 and a repeat of 100, the first waits 100 + 50 - 10 = 140 and the second
            // 100, so both take 150 in all and keep their distance from one another.
            const int64_t wait = decimalValue(repeat) + tmax - decimalValue(time);
            if (wait != 0)
                putLine(out, l1 + "wait for " + std::to_string(wait) + " " + unit + ";");
        } else {
            putLine(out, l1 + "wait;");
        }
        putLine(out, l + "end process;");
        putLine(out, "");
    }
}

// ---- Workbook ----

void CPinRegActionsPage::SaveWorkbookSection(std::ostream &out)
{
    putLine(out, "## PINREGACTIONS");
    if (cInitialized) {
        GridCtrl &g = *cGrid;
        putLine(out, cUnitGrid->textMatrix(0, 1));
        putLine(out, cRepeat && item(kRepeatEditId) ? item(kRepeatEditId)->text() : "No Repeat");
        const int used = GetUsedRowCount();
        for (int row = 0; row < used; ++row) {
            // The number kinds are not saved; loading works them out again through
            // AddSignalColumn.
            if (row == 1)
                continue;
            for (int col = row == 0 ? 1 : 0; col < cAddCol; ++col)
                putLine(out, g.textMatrix(row, col));
            putLine(out, "--");
        }
    }
    putLine(out, "&");
    cModified = false;
}

void CPinRegActionsPage::LoadWorkbookSection(std::istream &in, const std::string &format)
{
    // Without the section's heading the page keeps its present contents.
    if (!cInitialized || !skipTo(in, "## PINREGACTIONS"))
        return;
    GridCtrl &g = *cGrid;
    g.setRows(2);
    g.setCols(1);
    EnsureRows(2);
    cTipList = "decimal|";
    // While names are being read, cAddCol is the index of the next column to fill; finish depends
    // on it being right at each exit.
    cAddCol = 1;
    // However the section ends, the add column follows the signals read.
    auto finish = [&] {
        g.setCols(cAddCol + 1);
        makeAddColumn(cAddCol);
        rebuildTipList();
    };

    std::string line;
    if (!ReadTextLine(in, line))
        return finish();
    cUnitGrid->setTextMatrix(0, 1, line);
    // Set before the repeat text is read, because validatedRepeat depends on the unit.
    cUnit = line;
    // The versions are compared as text, which works while their numbers keep the same count of
    // digits. Files up to v1.20.00 have no repeat line, so none is read for them.
    if (format > "v1.20.00") {
        if (!ReadTextLine(in, line))
            return finish();
        if (line == "No Repeat") {
            setRepeat(false);
        } else {
            setRepeat(true);
            if (Window *edit = item(kRepeatEditId))
                edit->setText(validatedRepeat(line));
        }
    }
    while (true) {
        if (!ReadTextLine(in, line) || line == "&")
            return finish();
        if (line == "--")
            break;
        g.setCols(cAddCol + 1);
        g.setColList(cAddCol, "");
        g.setTextMatrix(0, cAddCol, line);
        g.setTextMatrix(1, cAddCol, AddSignalColumn(line));
        ++cAddCol;
    }
    for (int row = 2;;) {
        if (!ReadTextLine(in, line) || line == "&")
            return finish();
        std::vector<std::string> cells{line};
        bool ended = false;
        // Collects values up to the closing "--". If the input ends first, ended is set, and the
        // values read so far are still placed before the loading finishes.
        while (!(ended = !ReadTextLine(in, line)) && line != "--")
            cells.push_back(line);
        // A row with more values than there are signal columns has no
        // place in the grid: it is left out whole.
        if (static_cast<int>(cells.size()) <= cAddCol) {
            EnsureRows(row);
            for (size_t col = 0; col < cells.size(); ++col)
                g.setTextMatrix(row, static_cast<int>(col), cells[col]);
            ++row;
        }
        if (ended)
            return finish();
    }
}

} // namespace ky::stim
