/*
 * Holds the grid's table and carries out the program's calls on it: sizing, cell contents,
 * selection, search and drop-down lists. Rows own their cells while columns own width, list and
 * key, so a change in the number or order of columns is applied to both sides, which keeps every
 * row as long as the column list. Shrinking the table also pulls the fixed counts and the current
 * cell back inside it. Row and column indexes are checked before use, and a bad one throws
 * GridError. A drop-down list is stored as one string and split on demand.
 */
#include "GridCtrl.h"

#include "ui/Dialog.h"

#include <algorithm>

namespace ky::stim {

using namespace kp::ui;

// The empty defaults leave cancel and done as the caller set them, so a sink overrides just the
// events it cares about.
void GridEvents::beforeRowColChange(int, int, int, int, bool &) {}
void GridEvents::beforeDrag(int, int, int, int, bool &) {}
void GridEvents::beforeEdit(int, int, bool &) {}
void GridEvents::startEdit(int, int, bool &) {}
void GridEvents::afterEdit(int, int) {}
void GridEvents::drawCell(DrawContext &, int, int, const Rect &, bool &) {}
void GridEvents::cellButtonClick(int, int) {}
void GridEvents::comboChoice(int, int, int) {}
void GridEvents::mouseDown(int, int, int, int) {}
void GridEvents::mouseMove(int, int, int, int) {}
void GridEvents::mouseUp(int, int, int, int) {}

GridCtrl::GridCtrl(Window *parent, int id, uint32_t style, Rect rect)
    : Window(kClassName, parent, id, "", style | WS_TABSTOP, rect)
{
    // A fresh grid has one fixed row and column around one cell.
    setCols(2);
    setRows(2);
}

kp::ui::ControlFactory GridCtrl::kindFactory()
{
    return [](Window &parent, const DialogItem &item, const Rect &pixels) -> Window * {
        return parent.create<GridCtrl>(&parent, item.id, WS_CHILD | WS_VISIBLE | item.style, pixels);
    };
}

void GridCtrl::registerKind()
{
    registerControlKind(kClassName, kindFactory());
}

// The test is made on the signed value, because callers then cast to size_t, where -1 would become
// a huge index.
void GridCtrl::checkRow(int row) const
{
    if (row < 0 || row >= rows())
        throw GridError("grid row " + std::to_string(row) + " out of range");
}

void GridCtrl::checkCol(int col) const
{
    if (col < 0 || col >= cols())
        throw GridError("grid column " + std::to_string(col) + " out of range");
}

GridCell &GridCtrl::at(int row, int col)
{
    checkRow(row);
    checkCol(col);
    return cRows[static_cast<size_t>(row)].cells[static_cast<size_t>(col)];
}

const GridCell &GridCtrl::cellAt(int row, int col) const
{
    checkRow(row);
    checkCol(col);
    return cRows[static_cast<size_t>(row)].cells[static_cast<size_t>(col)];
}

void GridCtrl::setRows(int count)
{
    if (count < 0 || count > kMaxRows)
        throw GridError("grid row count " + std::to_string(count) + " out of range");
    // New rows get one blank cell per existing column and row data 0; rows that remain keep their
    // contents.
    cRows.resize(static_cast<size_t>(count), Row{std::vector<GridCell>(cColumns.size()), 0});
    cFixedRows = std::min(cFixedRows, count);
    // The inner min keeps the lower bound from passing the upper one, which std::clamp requires.
    // With 1 fixed row, shrinking to 3 rows moves current row 5 to 2; shrinking to 1 row gives
    // bounds 0 and 0. An empty grid also ends at 0, an index that checkRow then refuses.
    cRow = std::clamp(cRow, std::min(cFixedRows, std::max(count - 1, 0)), std::max(count - 1, 0));
    ensureVisible();
}

void GridCtrl::setCols(int count)
{
    if (count < 0 || count > kMaxCols)
        throw GridError("grid column count " + std::to_string(count) + " out of range");
    cColumns.resize(static_cast<size_t>(count));
    for (Row &row : cRows)
        row.cells.resize(static_cast<size_t>(count));
    cFixedCols = std::min(cFixedCols, count);
    cCol = std::clamp(cCol, std::min(cFixedCols, std::max(count - 1, 0)), std::max(count - 1, 0));
    ensureVisible();
}

void GridCtrl::setFixedRows(int count)
{
    if (count < 0 || count > rows())
        throw GridError("fixed row count " + std::to_string(count) + " out of range");
    cFixedRows = count;
    // Scrolls back to the first row below the fixed ones.
    cTopRow = count;
    // Pushes the current cell out of the fixed area, but only if a row is left below it. With 5
    // rows and current row 1, fixing 2 rows makes row 2 current; fixing all 5 leaves it at 1.
    if (cRow < count && count < rows())
        cRow = count;
    ensureVisible();
}

void GridCtrl::setFixedCols(int count)
{
    if (count < 0 || count > cols())
        throw GridError("fixed column count " + std::to_string(count) + " out of range");
    cFixedCols = count;
    cLeftCol = count;
    if (cCol < count && count < cols())
        cCol = count;
    ensureVisible();
}

void GridCtrl::setCol(int col)
{
    checkCol(col);
    cCol = col;
    ensureVisible();
}

void GridCtrl::setText(const std::string &text)
{
    at(cRow, cCol).text = text;
}

// Takes -1 for no choice. The upper limit comes from the list in force for the current column, so
// a list for the edit must be set before the index.
void GridCtrl::setComboIndex(int index)
{
    const std::vector<std::string> values = listValues(effectiveList(cCol));
    if (index < -1 || index >= static_cast<int>(values.size()))
        throw GridError("drop-down index " + std::to_string(index) + " out of range");
    cComboIndex = index;
}

int GridCtrl::colWidth(int col) const
{
    checkCol(col);
    return cColumns[static_cast<size_t>(col)].width;
}

// Widths are in twips, 15 to a pixel, so the default 960 is 64 pixels. Zero is accepted.
void GridCtrl::setColWidth(int col, int twips)
{
    checkCol(col);
    if (twips < 0 || twips > 1000000)
        throw GridError("column width " + std::to_string(twips) + " out of range");
    cColumns[static_cast<size_t>(col)].width = twips;
}

// Position is the column's index after the move, since the item is taken out before it is put
// back: moving column 0 of A B C D to 2 gives B C A D. The fixed count and the current column
// index stay as they are, so the current cell may then show another column's data.
void GridCtrl::moveColumn(int col, int position)
{
    checkCol(col);
    checkCol(position);
    auto move = [&](auto &items) {
        auto item = std::move(items[static_cast<size_t>(col)]);
        items.erase(items.begin() + col);
        items.insert(items.begin() + position, std::move(item));
    };
    // The column record and the cells of every row must move alike, or texts would end up under
    // another column's width, list and key.
    move(cColumns);
    for (Row &row : cRows)
        move(row.cells);
}

int32_t GridCtrl::rowData(int row) const
{
    checkRow(row);
    return cRows[static_cast<size_t>(row)].data;
}

void GridCtrl::setRowData(int row, int32_t value)
{
    checkRow(row);
    cRows[static_cast<size_t>(row)].data = value;
}

void GridCtrl::addItem(const std::string &text, int position)
{
    if (position < 0 || position > rows())
        throw GridError("insert position " + std::to_string(position) + " out of range");
    if (rows() >= kMaxRows)
        throw GridError("grid is full");
    Row row{std::vector<GridCell>(cColumns.size()), 0};
    if (!row.cells.empty())
        row.cells[0].text = text;
    // The fixed count and the current row index do not shift. A row inserted at or above the
    // current one therefore leaves the index on a different row, and one inserted among the fixed
    // rows becomes fixed itself.
    cRows.insert(cRows.begin() + position, std::move(row));
}

void GridCtrl::removeItem(int row)
{
    checkRow(row);
    cRows.erase(cRows.begin() + row);
    cFixedRows = std::min(cFixedRows, rows());
    // The index otherwise stays, so removing the current row makes the one after it current;
    // removing the last row steps back by one.
    if (cRow >= rows())
        cRow = std::max(rows() - 1, 0);
    ensureVisible();
}

const std::string &GridCtrl::textMatrix(int row, int col) const
{
    return cellAt(row, col).text;
}

void GridCtrl::setTextMatrix(int row, int col, const std::string &text)
{
    at(row, col).text = text;
}

// Clearing resets check state and colour along with the text. Area 1 skips only fixed rows; cells
// of fixed columns in the remaining rows are emptied too.
void GridCtrl::clear(int where)
{
    if (where == 2) {
        at(cRow, cCol) = GridCell{};
        return;
    }
    if (where != 0 && where != 1)
        throw GridError("clear area " + std::to_string(where) + " out of range");
    for (size_t r = where == 0 ? 0 : static_cast<size_t>(cFixedRows); r < cRows.size(); ++r)
        for (GridCell &cell : cRows[r].cells)
            cell = GridCell{};
}

// Checks the position first, so a grid without a current cell throws before the editor state
// changes. The editor works on a copy of the cell's text.
void GridCtrl::editCell()
{
    checkRow(cRow);
    checkCol(cCol);
    cEditing = true;
    cEditText = textMatrix(cRow, cCol);
    cEditSelected = true;
}

void GridCtrl::select(int row, int col)
{
    checkRow(row);
    checkCol(col);
    cRow = row;
    cCol = col;
    // Drops the keyboard's cursor from a fixed cell, so that it follows the new current cell.
    leaveFixed();
    ensureVisible();
}

GridValue GridCtrl::cell(GridCellProperty property, int row, int col) const
{
    const GridCell &c = cellAt(row, col);
    switch (property) {
    case GridCellProperty::Text:
        return c.text;
    case GridCellProperty::Checked:
        return c.checked;
    case GridCellProperty::BackColour:
        return c.backColour;
    }
    throw GridError("cell property " + std::to_string(static_cast<int>(property)) + " unknown");
}

void GridCtrl::setCell(GridCellProperty property, int row1, int col1, int row2, int col2, const GridValue &value)
{
    // All four corners are checked before the first write, so a bad one leaves the grid untouched.
    checkRow(row1), checkRow(row2), checkCol(col1), checkCol(col2);
    const bool isText = std::holds_alternative<std::string>(value);
    // Text needs a string and the other properties a number; this makes the std::get calls below
    // match the value held.
    if ((property == GridCellProperty::Text) != isText)
        throw GridError("cell property " + std::to_string(static_cast<int>(property)) + " given a value of the wrong kind");
    // The corners may come in either order: rows 4 and 2 cover rows 2 to 4.
    for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
        for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c) {
            GridCell &target = at(r, c);
            switch (property) {
            case GridCellProperty::Text:
                target.text = std::get<std::string>(value);
                break;
            case GridCellProperty::Checked:
                target.checked = std::get<int32_t>(value);
                break;
            case GridCellProperty::BackColour:
                target.backColour = std::get<int32_t>(value);
                break;
            default:
                throw GridError("cell property " + std::to_string(static_cast<int>(property)) + " unknown");
            }
        }
}

int GridCtrl::findRow(const std::string &text, int startRow, int col) const
{
    checkCol(col);
    if (startRow < 0)
        throw GridError("find start row " + std::to_string(startRow) + " out of range");
    // A start row past the end finds nothing and is not an error.
    for (int r = std::max(startRow, cFixedRows); r < rows(); ++r)
        if (cRows[static_cast<size_t>(r)].cells[static_cast<size_t>(col)].text == text)
            return r;
    return -1;
}

std::string GridCtrl::comboItem(int index) const
{
    const std::vector<std::string> values = listValues(effectiveList(cCol));
    if (index < 0 || index >= static_cast<int>(values.size()))
        throw GridError("drop-down entry " + std::to_string(index) + " out of range");
    return values[static_cast<size_t>(index)];
}

const std::string &GridCtrl::colList(int col) const
{
    checkCol(col);
    return cColumns[static_cast<size_t>(col)].list;
}

void GridCtrl::setColList(int col, const std::string &list)
{
    checkCol(col);
    cColumns[static_cast<size_t>(col)].list = list;
}

void GridCtrl::setColKey(int col, const std::string &key)
{
    checkCol(col);
    cColumns[static_cast<size_t>(col)].key = key;
}

// Keys belong to the column record, so a lookup still finds a column after moveColumn. With
// duplicate keys the leftmost column wins, and an empty key matches the first column that has
// none.
int GridCtrl::colIndex(const std::string &key) const
{
    for (size_t c = 0; c < cColumns.size(); ++c)
        if (cColumns[c].key == key)
            return static_cast<int>(c);
    return -1;
}

void GridCtrl::setSetting(int slot, std::vector<GridValue> values)
{
    if (std::find(std::begin(kGridAppearanceSlots), std::end(kGridAppearanceSlots), slot) ==
        std::end(kGridAppearanceSlots))
        throw GridError("grid setting " + std::to_string(slot) + " unknown");
    // The log keeps every call in order, repeats included, while the map keeps the last value per
    // slot. The log copies the values first because the next line moves them away.
    cSettingLog.emplace_back(slot, values);
    cSettings[slot] = std::move(values);
}

// Also answers 0 when the first value is text or the slot was set with no values.
int32_t GridCtrl::setting(int slot) const
{
    const auto found = cSettings.find(slot);
    if (found == cSettings.end() || found->second.empty() || !std::holds_alternative<int32_t>(found->second[0]))
        return 0;
    return std::get<int32_t>(found->second[0]);
}

const std::string &GridCtrl::effectiveList(int col) const
{
    return cEditList.empty() ? colList(col) : cEditList;
}

std::vector<std::string> GridCtrl::listEntries(const std::string &list)
{
    std::vector<std::string> entries;
    if (list.empty() || list == "...")
        return entries;
    size_t start = 0;
    // The limit includes the size itself, so the pass after a closing bar still runs and ends the
    // loop. For "a|b|" it starts at 4, finds nothing and adds no entry; "a||b" keeps its empty
    // middle entry.
    while (start <= list.size()) {
        const size_t bar = list.find('|', start);
        const std::string entry = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // A list may end in "|"; that makes no empty last entry.
        if (!(entry.empty() && bar == std::string::npos && !entries.empty()))
            entries.push_back(entry);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return entries;
}

std::vector<std::string> GridCtrl::listValues(const std::string &list)
{
    std::vector<std::string> values = listEntries(list);
    for (std::string &value : values)
        value = value.substr(0, value.find('\t'));
    return values;
}

} // namespace ky::stim
