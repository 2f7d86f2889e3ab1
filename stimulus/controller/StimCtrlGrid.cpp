// CStimCtrlDlg: the asynchronous stimulus grid, its editing and navigation
// rules, and the fire gesture that hands a row to the simulator.

#include "StimCtrlDlg.h"

#include "AsciiCase.h"
#include "TextLine.h"

#include "com/TaskMem.h"
#include "com/Text16.h"
#include "ui/Services.h"
#include "ui/Ui.h"

namespace ky::stim {

using namespace kp::com;

namespace {

// beforeEdit, isPulse and RowBody compare cell texts with these exact words, so a changed spelling
// here must be changed there too.
constexpr const char *kActions = "Set High|Set Low|Toggle|Pulse High|Pulse Low";
constexpr const char *kUnits = "cyc\tinstruction cycle|ns\tnanosecond|us\tmicrosecond|ms\tmillisecond|sec\tsecond|";
constexpr const char *kHeaders[] = {"Fire", "Pin", "Action", "Width", "Units", "Comments"};
// Widths of columns 1 to 5, hence the index col - 1 in SetupGrid. Column 0 has no entry, as its
// default width is doubled instead.
constexpr int kWidths[] = {900, 1200, 800, 660, 1600};
// An enumerator that never ends must not hang the window.
constexpr size_t kMaxPins = 100000;

bool isPulse(const std::string &action)
{
    return action == "Pulse High" || action == "Pulse Low";
}

// A pin typed by hand reaches the SCL text only when it is a plain name.
bool isPlainName(const std::string &text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            return false;
    return true;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again: in a"b the quote at 1 becomes two and the search goes on at 3. An empty
// "from" would never end.
std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The leading signed decimal number of a text, 0 when it starts with none.
int64_t leadingNumber(const std::string &text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // Stops at the first non-digit, so "12ab" gives 12. Capping the value at 2^40 in each round
    // keeps the next multiplication by ten within 64 bits, however long the text is.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 40);
    return negative ? -value : value;
}

} // namespace

// Any position outside the grid, or a grid not yet made, reads as empty text. Callers rely on this
// when they pass rows such as newRow - 1 without checking them.
const std::string &CStimCtrlDlg::Cell(int row, int col) const
{
    static const std::string none;
    if (!cGrid || row < 0 || col < 0 || row >= cGrid->rows() || col >= cGrid->cols())
        return none;
    return cGrid->textMatrix(row, col);
}

bool CStimCtrlDlg::RowHasPin(int row) const
{
    // Row 0 holds the headers, and its "Pin" text would otherwise count as a pin.
    return row >= 1 && !Cell(row, 1).empty();
}

// A pulse may still lack its width or unit here; BuildRowScl checks those through ValidateRow
// before sending.
bool CStimCtrlDlg::RowCanFire(int row) const
{
    return RowHasPin(row) && !Cell(row, 2).empty();
}

// Compares the pin with each piece between bars, case-sensitively. With "RA0|RB1|" and "RB1", the
// piece from 0 to 3 differs and the one from 4 to 7 matches. An unlisted pin still passes when it
// is a plain name, so typing is not limited to the list.
bool CStimCtrlDlg::IsKnownPin(const std::string &pin) const
{
    size_t start = 0;
    while (start < cPinList.size()) {
        const size_t bar = cPinList.find('|', start);
        const size_t end = bar == std::string::npos ? cPinList.size() : bar;
        if (cPinList.compare(start, end - start, pin) == 0 && end - start == pin.size())
            return true;
        start = end + 1;
    }
    return isPlainName(pin);
}

// Rebuilds the list from the simulator, with a bar after each name, for example "RA0|RB1|" with
// "RA0" as the first pin. It works before the grid exists, since SetupGrid then hands the list
// over.
void CStimCtrlDlg::LoadPinList()
{
    cPinList.clear();
    cFirstPin.clear();
    ComPtr<IEnumStimSignals> pins;
    if (cStimCtrl && succeeded(cStimCtrl->GetStimNames(7, pins.put())) && pins) {
        pins->Reset();
        for (size_t count = 0; count < kMaxPins; ++count) {
            ComPtr<IStimSignal> pin;
            uint32_t fetched = 0;
            // S_FALSE counts as success, so the fetched count and the pointer must also be checked
            // to notice the end.
            if (failed(pins->Next(1, pin.put(), &fetched)) || fetched == 0 || !pin)
                break;
            char16_t *name = pin->Name();
            cPinList += toUtf8(name) + "|";
            if (name)
                CoTaskMemFree(name);
        }
    }
    // For an empty list find returns npos, and the first pin becomes empty too.
    cFirstPin = cPinList.substr(0, cPinList.find('|'));
    if (cGrid && cGrid->cols() > 1)
        cGrid->setColList(1, cPinList);
}

// Needs cGrid to be set already. The column count comes before widths and headers, and the row
// count before the text in row 1, so that those cells exist when they are filled.
void CStimCtrlDlg::SetupGrid()
{
    cGrid->setSetting(145, {2});
    cGrid->setSetting(136, {1});
    cGrid->setCols(6);
    cGrid->setSetting(83, {280});
    // This doubles whatever width it finds, so a second run on the same grid would widen the
    // column again.
    cGrid->setColWidth(0, 2 * cGrid->colWidth(0));
    for (int col = 1; col <= 5; ++col)
        cGrid->setColWidth(col, kWidths[col - 1]);
    for (int col = 0; col <= 5; ++col)
        cGrid->setTextMatrix(0, col, kHeaders[col]);
    cGrid->setSetting(125, {0});
    cGrid->setSetting(283, {1, 0});
    cGrid->setColList(2, kActions);
    cGrid->setColList(4, kUnits);
    cGrid->setSetting(89, {14});
    cGrid->setSetting(177, {1});
    cGrid->setRows(kStartRows);
    cGrid->setSetting(192, {6});
    cGrid->setSetting(204, {0});
    cGrid->setTextMatrix(1, 5, "Opt Edit");
    if (!cPinList.empty())
        cGrid->setColList(1, cPinList);
}

// The column is recorded before editCell, so if that raises beforeEdit again for the same column,
// the nested call with "always" false stops here instead of recursing.
void CStimCtrlDlg::StartEdit(int column, bool always)
{
    if (!always && cEditColumn == column)
        return;
    cEditColumn = column;
    cGrid->editCell();
}

// Prepares a cell before its editor opens by filling in defaults that fit the rest of the row.
// Cells that need no default are left to the grid's own editing.
void CStimCtrlDlg::beforeEdit(int row, int col, bool &cancel)
{
    if (!cGrid)
        return;
    // With the mouse over the fire column, the header corner refuses editing, and a row with a pin
    // skips the defaults below.
    if (cGrid->mouseCol() == 0) {
        if (cGrid->mouseRow() == 0) {
            cancel = true;
            return;
        }
        if (RowHasPin(row))
            return;
    }
    const bool pin = RowHasPin(row);
    const bool action = !Cell(row, 2).empty();
    switch (col) {
    case 1:
        // Pin and action complete each other: an action without a pin gets the first listed pin,
        // and a pin without an action gets "Set High". A row with neither gets no default.
        if (pin && action) {
            StartEdit(1, false);
        } else if (!pin && action) {
            cGrid->setTextMatrix(row, 1, cFirstPin);
            StartEdit(1, true);
        }
        break;
    case 2:
        if (pin && action) {
            StartEdit(2, false);
        } else if (pin && !action) {
            cGrid->setTextMatrix(row, 2, "Set High");
            StartEdit(2, true);
        }
        break;
    case 3:
    case 4:
        // Width and unit belong to pulses only. For a "Pulse High" row with both empty, entering
        // column 3 fills in "cyc" and "1" and opens the editor; entering column 4 fills in the
        // unit alone.
        if (!isPulse(Cell(row, 2))) {
            cancel = true;
            break;
        }
        if (Cell(row, 4).empty())
            cGrid->setTextMatrix(row, 4, "cyc");
        if (Cell(row, 3).empty() && col == 3) {
            cGrid->setTextMatrix(row, 3, "1");
            StartEdit(3, true);
        } else if (!Cell(row, 4).empty() && col == 4) {
            StartEdit(4, false);
        }
        break;
    case 5:
        cEditColumn = 5;
        break;
    default:
        break;
    }
}

// Corrects what was entered, without messages. An unacceptable pin is emptied, which also stops
// the row from firing.
void CStimCtrlDlg::afterEdit(int row, int col)
{
    if (!cGrid || row < 0 || row >= cGrid->rows())
        return;
    if (col == 1 && row > 0 && !Cell(row, 1).empty() && !IsKnownPin(Cell(row, 1)))
        cGrid->setTextMatrix(row, 1, "");
    // Changing to a non-pulse action drops the width and unit, and a pulse without a width loses
    // its unit as well.
    if (col == 2 && (!isPulse(Cell(row, 2)) || Cell(row, 3).empty())) {
        cGrid->setTextMatrix(row, 3, "");
        cGrid->setTextMatrix(row, 4, "");
    }
    EnsureSpareRows(row);
    // Text such as "5x" or "-3" becomes "0", which ValidateRow then refuses for a pulse.
    if (col == 3 && row > 0 && !Cell(row, 3).empty() && !IsAllDigits(Cell(row, 3)))
        cGrid->setTextMatrix(row, 3, "0");
}

// Keeps the filled rows complete and without gaps. cNavigatedRow remembers the last row steered to
// and is set before select, so an event raised by that select, or a repeated move to the same row,
// is let through.
void CStimCtrlDlg::beforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel)
{
    if (!cGrid)
        return;
    if (oldRow != newRow && RowHasPin(oldRow)) {
        int failed = 0;
        // A faulty row holds the user back once; trying again for the same target row is allowed.
        if (ValidateRow(oldRow, failed) || newRow == cNavigatedRow)
            return;
        cNavigatedRow = newRow;
        if (failed > 0) {
            cGrid->select(oldRow, failed);
            cGrid->editCell();
        } else {
            cGrid->select(oldRow, oldCol);
        }
        cancel = true;
        return;
    }
    // Entering the row just below a filled one starts at its pin column, the first time only.
    if (RowHasPin(newRow - 1) && newRow != oldRow) {
        if (newRow != cNavigatedRow) {
            cNavigatedRow = newRow;
            cGrid->select(newRow, 1);
        }
        return;
    }
    if (RowHasPin(oldRow))
        return;
    if (newRow == oldRow + 1 && oldCol == 5 && newCol == 1) {
        // Tabbing past the last column of an empty row leaves the grid.
        if (cDialog)
            if (kp::ui::Window *button = cDialog->item(IDC_DELETE_ASYNC_ROW))
                kp::ui::setFocus(button);
        cancel = true;
        return;
    }
    if (newRow == cNavigatedRow || oldRow == 0)
        return;
    // The first row after the last filled one.
    int target = 0;
    // Searches upwards from the row being left. With rows 1 to 3 filled and a move from 5 to 8,
    // rows 5 and 4 are empty and 3 has a pin, so the target is 4. Row 1 is handled after the loop.
    for (int row = oldRow; row >= 2 && target == 0; --row)
        if (RowHasPin(row))
            target = row + 1;
    if (target == 0)
        target = RowHasPin(1) ? 2 : 1;
    cNavigatedRow = target;
    cGrid->select(target, newCol);
    cancel = true;
}

void CStimCtrlDlg::beforeDrag(int, int, int fromPosition, int toPosition, bool &cancel)
{
    // Only a real move is refused, and only while one of the two settings is nonzero.
    if (cGrid && fromPosition != toPosition && (cGrid->setting(268) != 0 || cGrid->setting(360) != 0))
        cancel = true;
}

// Checks a row and gives the column to correct, or 0 when there is no fault. A row without a pin
// passes. A missing action is reported only through column 2, while pulse faults also show a
// message, so callers should not add one.
bool CStimCtrlDlg::ValidateRow(int row, int &failedColumn)
{
    failedColumn = 0;
    if (!RowHasPin(row))
        return true;
    const std::string &action = Cell(row, 2);
    if (action.empty()) {
        failedColumn = 2;
        return false;
    }
    if (!isPulse(action))
        return true;
    // The order decides which fault is named first: an empty width, then one of zero or less, then
    // a missing unit. Width "12" without a unit therefore gives column 4.
    const char *fault = nullptr;
    if (Cell(row, 3).empty()) {
        fault = "Width cannot be null.";
        failedColumn = 3;
    } else if (leadingNumber(Cell(row, 3)) <= 0) {
        fault = "Width cannot be 0.";
        failedColumn = 3;
    } else if (Cell(row, 4).empty()) {
        fault = "Unit must be selected.";
        failedColumn = 4;
    }
    if (!fault)
        return true;
    MessageBox(fault, kp::ui::MB_OK | kp::ui::MB_ICONERROR);
    return false;
}

void CStimCtrlDlg::EnsureSpareRows(int row)
{
    // Keeps at least three rows below the given one. With 10 rows, row 6 changes nothing, while
    // row 7 needs 11 and the grid grows to 20. One step is enough for any row inside the grid.
    if (cGrid && cGrid->rows() < row + 4)
        cGrid->setRows(cGrid->rows() + 10);
}

// Expects the SCL spelling: "ms" gives 3, but the grid's own "cyc" gives -1.
int CStimCtrlDlg::UnitIndex(const std::string &unit)
{
    static const char *const units[] = {"ic", "ns", "us", "ms", "sec"};
    for (int i = 0; i < 5; ++i)
        if (unit == units[i])
            return i;
    return -1;
}

void CStimCtrlDlg::DeleteRow()
{
    if (!cGrid)
        return;
    const int row = cGrid->row();
    // The header row is never removed.
    if (row < 1 || row >= cGrid->rows())
        return;
    const int count = cGrid->rows();
    cGrid->removeItem(row);
    // Restoring the count puts a blank row at the end, so deleting never uses up the spare rows.
    cGrid->setRows(count);
}

void CStimCtrlDlg::drawCell(kp::ui::DrawContext &context, int row, int col, const kp::ui::Rect &rect, bool &done)
{
    // Other cells leave "done" untouched, so only the fire buttons below the header are painted
    // here.
    if (col != 0 || row < 1)
        return;
    context.drawButtonFrame(rect, cPressed && cDownRow == row);
    if (RowCanFire(row))
        context.drawCentredText(rect, ">");
    done = true;
}

// Records a press on a fire button but sends nothing; mouseUp decides whether it counts. Rows that
// cannot fire record no press.
void CStimCtrlDlg::mouseDown(int button, int shift, int x, int y)
{
    if (!cGrid)
        return;
    const int row = cGrid->mouseRow();
    const int col = cGrid->mouseCol();
    // The button is packed into the low bits and the shift state from bit 8 up: button 1 with
    // shift 2 gives 513.
    cTip.ShowTipForCell(kp::ui::WM_LBUTTONDOWN, static_cast<uint32_t>(button | shift << 8), x, y, row, col);
    cTip.Hide();
    cGrid->setSetting(204, {0});
    if (col == 0 && RowCanFire(row)) {
        cGrid->setSetting(372, {0});
        cDownColumn = 0;
        cDownRow = row;
        if (cGrid->setting(192) != 6)
            cGrid->setSetting(192, {6});
        cPressed = true;
    }
}

void CStimCtrlDlg::mouseMove(int button, int shift, int x, int y)
{
    if (!cGrid)
        return;
    const int row = cGrid->mouseRow();
    const int col = cGrid->mouseCol();
    cGrid->setSetting(204, {0});
    if (col == 0 && col != cGrid->col()) {
        cGrid->setSetting(372, {0});
        cTipColumn = 0;
    }
    cTip.ShowTipForCell(kp::ui::WM_MOUSEMOVE, static_cast<uint32_t>(button | shift << 8), x, y, row, col);
    // Setting 204 was reset above, so it is 1 only while the mouse is over the fire cell of a row
    // with a pin.
    if (col == 0 && RowHasPin(row))
        cGrid->setSetting(204, {1});
}

void CStimCtrlDlg::mouseUp(int, int, int, int)
{
    if (!cGrid)
        return;
    const int row = cGrid->mouseRow();
    const int col = cGrid->mouseCol();
    if (col == 0 && RowCanFire(row)) {
        cGrid->setSetting(372, {0});
        // Must be worked out before the press state is cleared. A press on row 2 released on row 3
        // gives false, so sliding off a button cancels it.
        const bool fire = cPressed && row == cDownRow;
        cPressed = false;
        cGrid->setSetting(192, {6});
        cDownColumn = -1;
        cDownRow = -1;
        // Firing comes last because it can open a message box, and mouse events arriving meanwhile
        // must find no press pending.
        if (fire)
            BuildRowScl(row);
    } else if (cDownColumn == 0 && cPressed) {
        cGrid->setSetting(192, {6});
        cPressed = false;
        cDownColumn = -1;
        cDownRow = -1;
        cGrid->setSetting(372, {0});
    }
}

// Writes the statements of one process. Pin "RA0", "Pulse High", width 5 and "cyc" report
// "Asynchronous Stimulus Pulse High RA0 fired.", then, if RA0 is '0', set it to '1', wait for 5 ic
// and set it back. A pin already at the pulse level is left alone.
std::string CStimCtrlDlg::RowBody(const std::string &pin, const std::string &action, const std::string &width,
                                  const std::string &unit, const std::string &comment)
{
    // Doubling the quotes of a comment keeps them inside the SCL string instead of ending it.
    const std::string message = comment.empty() ? action + " " + pin : pin + ": " + replaceAll(comment, "\"", "\"\"");
    std::string body = "report \"Asynchronous Stimulus " + message + " fired.\";\n";
    const std::string sclUnit = replaceAll(unit, "cyc", "ic");
    if (action == "Set Low") {
        body += pin + " <= '0';\n";
    } else if (action == "Set High") {
        body += pin + " <= '1';\n";
    } else if (action == "Toggle") {
        body += pin + " <= not " + pin + ";\n";
    } else if (action == "Pulse High") {
        body += "if " + pin + " == '0' then\n" + pin + " <= '1';\nwait for " + width + " " + sclUnit + ";\n" + pin +
                " <= '0';\nend if;\n";
    } else if (action == "Pulse Low") {
        body += "if " + pin + " == '1' then\n" + pin + " <= '0';\nwait for " + width + " " + sclUnit + ";\n" + pin +
                " <= '1';\nend if;\n";
    }
    // The closing wait has no time, so the process stops there rather than running its statements
    // again.
    return body + "wait;\n";
}

// The last gate before the simulator: a row that cannot fire or has an unacceptable pin is dropped
// silently, while a faulty pulse gets ValidateRow's message.
void CStimCtrlDlg::BuildRowScl(int row)
{
    if (!RowCanFire(row))
        return;
    const std::string &pin = Cell(row, 1);
    // Only a plain pin name reaches the simulator's text.
    if (!IsKnownPin(pin))
        return;
    // A malformed pulse ("wait for  ic;") is never sent.
    int failed = 0;
    if (isPulse(Cell(row, 2)) && !ValidateRow(row, failed))
        return;
    FireRow(RowBody(pin, Cell(row, 2), Cell(row, 3), Cell(row, 4), Cell(row, 5)));
}

// Wraps the body in a complete testbench of its own for the current device, with the device name
// lower-cased, and appends it to the running simulation.
bool CStimCtrlDlg::FireRow(const std::string &body)
{
    const std::string text = "testbench for\"" + asciiLower(cDeviceName) + "\" is\nbegin\nprocess is\nbegin\n" + body +
                             "end process;\nend testbench;\n";
    std::u16string wide = toUtf16(text);
    // A missing simulator is treated like a refused send: the user sees the message and the caller
    // gets false.
    if (!cStimCtrl || failed(cStimCtrl->AppendSCL(wide.data()))) {
        MessageBox("Failed to send asynchronous stimulus to simulator.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    return true;
}

} // namespace ky::stim
