// The grid's side that faces the user: gestures and the events they fire,
// the keyboard and the mouse, and the geometry the front end draws by.

#include "GridCtrl.h"

#include "ui/Ui.h"

#include <algorithm>

namespace ky::stim {

using namespace kp::ui;

// True only for a cell past the fixed rows and columns and inside the grid. Without any such rows
// or columns no cell passes, so a caller that gets true also knows the grid has a cell to work on.
bool GridCtrl::movable(int row, int col) const
{
    return row >= cFixedRows && row < rows() && col >= cFixedCols && col < cols();
}

// Moving to the cell that is already current succeeds at once: no event fires and an open edit
// stays open. Otherwise the handler may veto the move. The edit is closed before the handler is
// asked, so it is gone even when the move is refused.
bool GridCtrl::userMove(int row, int col)
{
    if (!movable(row, col))
        return false;
    if (row == cRow && col == cCol)
        return true;
    endEdit();
    bool cancel = false;
    cSink->beforeRowColChange(cRow, cCol, row, col, cancel);
    if (cancel)
        return false;
    cRow = row;
    cCol = col;
    leaveFixed();
    ensureVisible();
    return true;
}

// The list is emptied before beforeEdit fires, so what a handler puts there belongs to this edit
// alone. On the current cell userMove leaves an earlier edit open, and a refusal further down does
// not close it; that is why callers follow a false result with endEdit.
bool GridCtrl::beginEdit(int row, int col, bool startEdit)
{
    if (!userMove(row, col))
        return false;
    cEditList.clear();
    bool cancel = false;
    cSink->beforeEdit(row, col, cancel);
    if (cancel)
        return false;
    if (startEdit) {
        cSink->startEdit(row, col, cancel);
        if (cancel)
            return false;
    }
    // A handler may have moved the current cell; the edit follows it.
    cEditing = true;
    // The editor starts with the cell's text marked as selected, so the first character typed or a
    // Backspace replaces it whole.
    cEditText = textMatrix(cRow, cCol);
    cEditSelected = true;
    return true;
}

// Closes the editor and its list without storing anything. A caller that wants to keep cEditText
// must write it to the cell first. cEditList is left alone, since some callers still need it
// afterwards.
void GridCtrl::endEdit()
{
    cEditing = false;
    cEditSelected = false;
    cListOpen = false;
    cEditText.clear();
}

bool GridCtrl::userEdit(int row, int col, const std::string &text)
{
    if (!beginEdit(row, col, true)) {
        endEdit();
        return false;
    }
    // The cell is read after beginEdit, whose handlers may have moved it, and kept in locals so
    // that the write and the event name the same cell whatever the handlers do next.
    const int r = cRow, c = cCol;
    setTextMatrix(r, c, text);
    endEdit();
    cSink->afterEdit(r, c);
    cEditList.clear();
    return true;
}

bool GridCtrl::userChoose(int row, int col, int index)
{
    if (!beginEdit(row, col, true)) {
        endEdit();
        return false;
    }
    const int r = cRow, c = cCol;
    const std::vector<std::string> values = listValues(effectiveList(c));
    // An index outside the list closes the editor with the cell unchanged, and neither afterEdit
    // nor comboChoice fires.
    if (index < 0 || index >= static_cast<int>(values.size())) {
        endEdit();
        return false;
    }
    cComboIndex = index;
    setTextMatrix(r, c, values[static_cast<size_t>(index)]);
    endEdit();
    cSink->afterEdit(r, c);
    cSink->comboChoice(r, c, 0);
    cEditList.clear();
    return true;
}

// Runs the edit only as far as beforeEdit, which can still refuse; startEdit is not fired and the
// editor closes again at once. The click is reported for the current cell as the handlers left it.
bool GridCtrl::userPressButton(int row, int col)
{
    if (!beginEdit(row, col, false)) {
        endEdit();
        return false;
    }
    endEdit();
    // Has to be read before cEditList is emptied on the next line.
    const bool hasButton = effectiveList(cCol) == "...";
    cEditList.clear();
    if (!hasButton)
        return false;
    cSink->cellButtonClick(cRow, cCol);
    return true;
}

// Kind 0 drags a row, any other kind a column, and both ends must lie outside the fixed part.
// Dropping on the starting place still asks the handler, then returns its answer without moving
// anything.
bool GridCtrl::userDrag(int kind, int from, int to)
{
    if (kind == 0) {
        if (from < cFixedRows || from >= rows() || to < cFixedRows || to >= rows())
            return false;
    } else if (from < cFixedCols || from >= cols() || to < cFixedCols || to >= cols()) {
        return false;
    }
    bool cancel = false;
    cSink->beforeDrag(kind, from, from, to, cancel);
    if (cancel || from == to)
        return !cancel;
    if (kind == 0) {
        // The target index counts in the vector after the removal, so the row ends up at `to` in
        // either direction. With A B C D E, dragging 1 to 3 leaves A C D E and then gives A C D B
        // E; dragging 3 to 1 gives A D B C E.
        Row moved = std::move(cRows[static_cast<size_t>(from)]);
        cRows.erase(cRows.begin() + from);
        cRows.insert(cRows.begin() + to, std::move(moved));
    } else {
        moveColumn(from, to);
    }
    return true;
}

// The cell is recorded before the caller fires its event, so a handler asking for the mouse cell
// gets this one. A cell outside the grid is recorded as given, with 0, 0 as its centre.
void GridCtrl::mouseAt(int row, int col, Point &centre)
{
    cMouseRow = row;
    cMouseCol = col;
    centre = Point{0, 0};
    if (row >= 0 && row < rows() && col >= 0 && col < cols()) {
        const Rect r = cellRect(row, col);
        centre = Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
}

void GridCtrl::userMouseDown(int row, int col, int button, int shift)
{
    Point at;
    mouseAt(row, col, at);
    cSink->mouseDown(button, shift, at.x, at.y);
}

void GridCtrl::userMouseMove(int row, int col, int button, int shift)
{
    Point at;
    mouseAt(row, col, at);
    cSink->mouseMove(button, shift, at.x, at.y);
}

void GridCtrl::userMouseUp(int row, int col, int button, int shift)
{
    Point at;
    mouseAt(row, col, at);
    cSink->mouseUp(button, shift, at.x, at.y);
}

void GridCtrl::userMouseLeave()
{
    cMouseRow = -1;
    cMouseCol = -1;
}

bool GridCtrl::drawCell(int row, int col, DrawContext &context)
{
    bool done = false;
    cSink->drawCell(context, row, col, cellRect(row, col), done);
    return done;
}

// Columns scrolled out add nothing to x, so the first one showing follows the fixed ones directly.
// Rows work alike: with one fixed row and cTopRow 5, row 7 lies 1 + 7 - 5 = 3 row heights down. A
// column scrolled out ends at x = 0, just outside the grid.
Rect GridCtrl::cellRect(int row, int col) const
{
    checkRow(row);
    checkCol(col);
    auto widthOf = [&](int c) { return cColumns[static_cast<size_t>(c)].width / kTwipsPerPixel; };
    int x = 0;
    for (int c = 0; c < col; ++c)
        if (c < cFixedCols || c >= cLeftCol)
            x += widthOf(c);
    if (col >= cFixedCols && col < cLeftCol)
        x = -widthOf(col); // scrolled out to the left
    int y;
    if (row < cFixedRows)
        y = row * kRowHeight;
    else
        y = (cFixedRows + row - cTopRow) * kRowHeight;
    return Rect{x, y, x + widthOf(col), y + kRowHeight};
}

bool GridCtrl::cellFromPoint(Point point, int &row, int &col) const
{
    for (int r = 0; r < rows(); ++r) {
        // Rows scrolled out must be skipped, because cellRect puts them over the fixed ones: with
        // one fixed row and cTopRow 5, row 4 gets the same y as row 0.
        if (r >= cFixedRows && r < cTopRow)
            continue;
        for (int c = 0; c < cols(); ++c) {
            if (c >= cFixedCols && c < cLeftCol)
                continue;
            if (cellRect(r, c).contains(point)) {
                row = r;
                col = c;
                return true;
            }
        }
        // Each row visited starts lower than the one before, so once one starts below the bottom
        // edge the rest cannot show.
        if (static_cast<int>(cellRect(r, 0).top) > rect().height())
            break;
    }
    return false;
}

void GridCtrl::ensureVisible()
{
    cTopRow = std::max(cTopRow, cFixedRows);
    cLeftCol = std::max(cLeftCol, cFixedCols);
    if (cRow >= cFixedRows) {
        // Only whole rows count, and at least one. If ten and a half rows fit and two are fixed,
        // eight remain; moving down to row 12 then sets cTopRow to 12 - 8 + 1 = 5, which shows
        // rows 5 to 12.
        const int visibleRows = std::max(1, rect().height() / kRowHeight - cFixedRows);
        if (cRow < cTopRow)
            cTopRow = cRow;
        else if (cRow >= cTopRow + visibleRows)
            cTopRow = cRow - visibleRows + 1;
    }
    if (cCol >= cFixedCols) {
        if (cCol < cLeftCol)
            cLeftCol = cCol;
        // Scroll right until the current column's right edge shows.
        while (cLeftCol < cCol) {
            // The width is summed afresh for each cLeftCol tried. The loop ends at the latest when
            // the current column is the first one showing, so a column wider than the grid shows
            // its left part.
            int right = 0;
            for (int c = 0; c <= cCol; ++c)
                if (c < cFixedCols || c >= cLeftCol)
                    right += cColumns[static_cast<size_t>(c)].width / kTwipsPerPixel;
            if (right <= rect().width())
                break;
            ++cLeftCol;
        }
    }
}

// ---- Keyboard and mouse messages ----

bool GridCtrl::onEditKey(uint32_t key)
{
    if (key == VK_ESCAPE) {
        endEdit();
        return true;
    }
    if (key == VK_RETURN) {
        const int r = cRow, c = cCol;
        // Stored before endEdit, which empties cEditText.
        setTextMatrix(r, c, cEditText);
        endEdit();
        cSink->afterEdit(r, c);
        cEditList.clear();
        return true;
    }
    if (key == VK_BACK) {
        if (cEditSelected)
            cEditText.clear();
        else if (!cEditText.empty())
            cEditText.pop_back();
        cEditSelected = false;
        return true;
    }
    // The editor has no use for the key, so onKey goes on with it: an arrow moves the current
    // cell, and a blank is left for WM_CHAR.
    return false;
}

// The range checks make -1, or a position lost when the grid shrank, count as no fixed cell; the
// cursor is then the current cell.
bool GridCtrl::cursorOnFixed() const
{
    return cKeyRow >= 0 && cKeyRow < rows() && cKeyCol >= 0 && cKeyCol < cols() &&
           (cKeyRow < cFixedRows || cKeyCol < cFixedCols);
}

bool GridCtrl::cursorAt(int row, int col) const
{
    if (cursorOnFixed())
        return row == cKeyRow && col == cKeyCol;
    return row == cRow && col == cCol;
}

void GridCtrl::pressFromKeyboard(int row, int col)
{
    userMouseDown(row, col);
    userMouseUp(row, col);
    // The pointer is not over the cell: handlers that ask where it is
    // must not take the key for the mouse.
    userMouseLeave();
}

// Text in the fixed columns does not count, so a row with only a heading is empty. A row outside
// the grid counts as empty too.
bool GridCtrl::rowEmpty(int row) const
{
    if (row < 0 || row >= rows())
        return true;
    for (int c = cFixedCols; c < cols(); ++c)
        if (!cellAt(row, c).text.empty())
            return false;
    return true;
}

// Tab walks the cells, row after row, and leaves the grid past the last
// cell of an empty row (the end of what is filled) or of the last row, so
// the controls around the grid stay in reach; Shift-Tab the same way back.
bool GridCtrl::tabStaysInside(bool back) const
{
    // Tab on a fixed cell goes back into the cells, so the grid has to receive it.
    if (cursorOnFixed())
        return true;
    if (!movable(cRow, cCol))
        return false;
    // Emptiness matters only in the last column: Tab still walks through the cells of an empty
    // row, and only the step to the next row is refused.
    if (!back)
        return cCol + 1 < cols() || (cRow + 1 < rows() && !rowEmpty(cRow));
    return cCol - 1 >= cFixedCols || (cRow - 1 >= cFixedRows && !rowEmpty(cRow));
}

// The cursor on a fixed cell: the arrows move along the fixed row or
// column (taking the current cell with them) and back into the cells;
// Space and Enter press it.
bool GridCtrl::onFixedKey(uint32_t key)
{
    // A corner cell, in both a fixed row and a fixed column, is handled as part of the title row.
    const bool titleRow = cKeyRow < cFixedRows;
    const int keyRow = cKeyRow, keyCol = cKeyCol;
    // Takes the cursor's place from the current cell after the move, so a refused move leaves both
    // where they were. The fixed coordinate comes from the copies above, as userMove leaves the
    // fixed cell when it succeeds.
    auto follow = [&](int row, int col) {
        userMove(row, col);
        cKeyRow = titleRow ? keyRow : cRow;
        cKeyCol = titleRow ? cCol : keyCol;
    };
    switch (key) {
    case VK_SPACE:
    case VK_RETURN:
        // Set before the press: its handler may take the grid away.
        cDropSpace = key == VK_SPACE;
        pressFromKeyboard(cKeyRow, cKeyCol);
        return true;
    case VK_UP:
        if (titleRow)
            cKeyRow = std::max(0, cKeyRow - 1);
        else if (cRow > cFixedRows)
            follow(cRow - 1, cCol);
        return true;
    case VK_DOWN:
        if (titleRow) {
            // With one title row, Down raises cKeyRow from 0 to 1, which is no longer fixed, so
            // the cursor returns to the current cell.
            if (++cKeyRow >= cFixedRows)
                leaveFixed();
        } else {
            follow(cRow + 1, cCol);
        }
        return true;
    case VK_LEFT:
        if (titleRow)
            follow(cRow, cCol - 1);
        else
            cKeyCol = std::max(0, cKeyCol - 1);
        return true;
    case VK_RIGHT:
        if (titleRow)
            follow(cRow, cCol + 1);
        else if (++cKeyCol >= cFixedCols)
            leaveFixed();
        return true;
    case VK_TAB:
        leaveFixed();
        return true;
    case VK_F2:
    case VK_F4:
        return true;
    default:
        return false;
    }
}

bool GridCtrl::onListKey(uint32_t key)
{
    const int count = static_cast<int>(listValues(effectiveList(cCol)).size());
    switch (key) {
    case VK_ESCAPE:
        endEdit();
        cEditList.clear();
        return true;
    case VK_UP:
        cListIndex = std::max(0, cListIndex - 1);
        return true;
    case VK_DOWN:
        cListIndex = std::min(count - 1, cListIndex + 1);
        return true;
    case VK_RETURN: {
        const int r = cRow, c = cCol;
        // Copied before endEdit and the handlers run, so the chosen value does not depend on what
        // they change.
        const std::vector<std::string> values = listValues(effectiveList(c));
        endEdit();
        if (cListIndex >= 0 && cListIndex < static_cast<int>(values.size())) {
            cComboIndex = cListIndex;
            setTextMatrix(r, c, values[static_cast<size_t>(cListIndex)]);
            cSink->afterEdit(r, c);
            cSink->comboChoice(r, c, 0);
        }
        cEditList.clear();
        return true;
    }
    // An open list swallows the remaining keys, so the current cell cannot move away beneath it.
    default:
        return true;
    }
}

bool GridCtrl::onKey(uint32_t key)
{
    // Any other key ends the wait for the blank of an earlier Space, so a later one is not
    // swallowed by mistake.
    if (key != VK_SPACE)
        cDropSpace = false;
    // The list comes first because the editor is open beneath it, and would otherwise take Enter
    // and Escape for itself.
    if (cListOpen)
        return onListKey(key);
    if (cEditing && onEditKey(key))
        return true;
    if (!cEditing && cursorOnFixed())
        return onFixedKey(key);
    switch (key) {
    case VK_UP:
        if (cRow == cFixedRows && cFixedRows > 0 && movable(cRow, cCol)) {
            // Up from the first row onto the column's title.
            endEdit();
            // The current cell stays as it is; only the key cursor goes to the title. The edit had
            // to be closed, since onKey passes keys to the fixed cell only while nothing is being
            // edited.
            cKeyRow = cFixedRows - 1;
            cKeyCol = cCol;
            return true;
        }
        userMove(cRow - 1, cCol);
        return true;
    case VK_DOWN:
        userMove(cRow + 1, cCol);
        return true;
    case VK_LEFT:
        if (cCol == cFixedCols && cFixedCols > 0 && movable(cRow, cCol)) {
            // Left from the first column onto the row's fixed cell.
            endEdit();
            cKeyRow = cRow;
            cKeyCol = cFixedCols - 1;
            return true;
        }
        userMove(cRow, cCol - 1);
        return true;
    case VK_RIGHT:
        userMove(cRow, cCol + 1);
        return true;
    case VK_TAB: {
        const bool back = isKeyDown(VK_SHIFT);
        // Steps over the row's end: with five columns, one of them fixed, Tab from row 2, column 4
        // goes to row 3, column 1, and Shift-Tab takes the same way back. Beyond the first or last
        // row userMove refuses and the cell stays.
        int r = cRow, c = cCol + (back ? -1 : 1);
        if (c >= cols())
            c = cFixedCols, ++r;
        else if (c < cFixedCols)
            c = cols() - 1, --r;
        userMove(r, c);
        return true;
    }
    case VK_RETURN:
    case VK_F2:
        if (!beginEdit(cRow, cCol, true))
            endEdit();
        return true;
    case VK_F4: {
        if (effectiveList(cCol) == "...") {
            userPressButton(cRow, cCol);
            return true;
        }
        if (!beginEdit(cRow, cCol, true)) {
            endEdit();
            return true;
        }
        const std::vector<std::string> values = listValues(effectiveList(cCol));
        if (values.empty())
            return true; // no list: the editor stays open for typing
        cListOpen = true;
        // The list opens on the entry equal to the cell's text, or on the first one if none
        // matches.
        const auto found = std::find(values.begin(), values.end(), textMatrix(cRow, cCol));
        cListIndex = found == values.end() ? 0 : static_cast<int>(found - values.begin());
        return true;
    }
    case VK_SPACE:
        if (cEditing)
            return false; // a blank in the text
        // The same key press also brings a WM_CHAR with a blank, which would open the editor; the
        // flag makes defaultProc drop it. It is set before the press because the handler may take
        // the grid away.
        cDropSpace = true;
        pressFromKeyboard(cRow, cCol);
        return true;
    default:
        return false;
    }
}

LRESULT GridCtrl::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE: {
        if (cEditing || cListOpen)
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // For WM_GETDLGCODE, lParam points to the message the dialog is asking about, or is null
        // for a general question.
        const auto *key = reinterpret_cast<const Message *>(lParam);
        if (!key || key->message != WM_KEYDOWN)
            return code | DLGC_WANTTAB;
        // Enter edits the cell (or presses a fixed one) rather than the
        // dialog's default button; Tab stays only while it has a cell to go to.
        if (key->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        else if (key->wParam == VK_TAB && tabStaysInside(isKeyDown(VK_SHIFT)))
            code |= DLGC_WANTTAB;
        return code;
    }
    case WM_KEYDOWN:
        if (onKey(static_cast<uint32_t>(wParam)))
            return 0;
        break;
    case WM_CHAR: {
        const auto c = static_cast<unsigned char>(wParam);
        if (c == ' ' && cDropSpace) {
            cDropSpace = false;
            return 0;
        }
        cDropSpace = false;
        // Enter, Tab, Escape and Backspace also arrive as control characters after their
        // WM_KEYDOWN; dropping them keeps them out of the text.
        if (c < 0x20 || c == 0x7F)
            return 0;
        if (cursorOnFixed())
            return 0; // nothing to type into
        // Typing on a cell opens its editor with the typed text in place of the old.
        if (!cEditing && !cListOpen) {
            if (!beginEdit(cRow, cCol, true)) {
                endEdit();
                return 0;
            }
            cEditText.clear();
        }
        if (cEditing && !cListOpen) {
            if (cEditSelected)
                cEditText.clear();
            cEditSelected = false;
            cEditText += static_cast<char>(c);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
        int r = -1, c = -1;
        if (!cellFromPoint(Point{xOf(lParam), yOf(lParam)}, r, c)) {
            userMouseLeave();
            return 0;
        }
        if (message == WM_LBUTTONDOWN) {
            setFocus(this);
            leaveFixed();
            // The press is reported before the move, so its handler sees the new mouse cell but
            // still the old current cell. On a fixed cell userMove refuses, and the press leaves
            // the current cell alone.
            userMouseDown(r, c);
            userMove(r, c);
        } else if (message == WM_LBUTTONUP) {
            userMouseUp(r, c);
        } else {
            // The low bit of wParam is MK_LBUTTON; handlers get it as button 1.
            userMouseMove(r, c, (wParam & 1) ? 1 : 0);
        }
        return 0;
    }
    default:
        break;
    }
    return Window::defaultProc(message, wParam, lParam);
}

} // namespace ky::stim
