#include "GridPainter.h"

#include "GridCtrl.h"

#include "tui/Renderer.h"
#include "ui/Metrics.h"

#include <algorithm>

namespace ky::stim {

using namespace kp::tui;
using kp::ui::DrawContext;

namespace {

// Character cells of a column: its pixels at the dialog font's character width.
int cellsOf(int twips)
{
    return std::max(1, twips / GridCtrl::kTwipsPerPixel / kp::ui::kAverageCharWidth);
}

std::string ownerDrawn(const DrawContext &context, int width, uint8_t &attributes)
{
    std::string shown(static_cast<size_t>(width), ' ');
    for (const DrawContext::Operation &op : context.operations()) {
        if (op.kind == DrawContext::Operation::Kind::ButtonFrame) {
            if (width >= 2) {
                shown.front() = '[';
                shown.back() = ']';
            }
            if (op.pushed)
                attributes |= kReverse;
        } else {
            const int inner = std::max(0, width - 2);
            const int start = 1 + std::max(0, (inner - static_cast<int>(op.text.size())) / 2);
            for (size_t i = 0; i < op.text.size() && start + static_cast<int>(i) < width - 1; ++i)
                shown[static_cast<size_t>(start) + i] = op.text[i];
        }
    }
    return shown;
}

// Character cells of a column as drawn: its width, widened where a title
// (a text of the fixed rows, or of a fixed column) would not fit whole.
int columnCells(const GridCtrl &grid, int col)
{
    int cells = cellsOf(grid.colWidth(col));
    const int titleRows = col < grid.fixedCols() ? grid.rows() : grid.fixedRows();
    for (int r = 0; r < titleRows; ++r) {
        const GridCell &cell = grid.cellAt(r, col);
        const int title = static_cast<int>(cell.text.size()) + (cell.checked ? 4 : 0) + 1;
        cells = std::max(cells, title);
    }
    return cells;
}

// The rows and columns shown, in screen order: the fixed ones, then the
// scrolled rest, as far down as the grid's own rows reach, so that a click
// on any row drawn falls inside the grid.
void shown(const GridCtrl &grid, std::vector<int> &rows, std::vector<int> &cols)
{
    for (int r = 0; r < grid.rows(); ++r)
        if (r < grid.fixedRows() || (r >= grid.topRow() && grid.cellRect(r, 0).top < grid.rect().height()))
            rows.push_back(r);
    for (int c = 0; c < grid.cols(); ++c)
        if (c < grid.fixedCols() || c >= grid.leftCol())
            cols.push_back(c);
}

// The middle of the cell painted at a screen cell: a line per row and a
// column's width in characters, as `paint` lays them out.
bool hit(kp::ui::Window &window, const CellRect &area, int line, int column, kp::ui::Point &client)
{
    auto &grid = static_cast<GridCtrl &>(window);
    std::vector<int> rows, cols;
    shown(grid, rows, cols);
    const size_t rowIndex = static_cast<size_t>(line - area.row);
    if (line < area.row || rowIndex >= rows.size())
        return false;
    int left = area.column;
    for (int c : cols) {
        const int width = columnCells(grid, c);
        if (column >= left && column < left + width) {
            const kp::ui::Rect cell = grid.cellRect(rows[rowIndex], c);
            const kp::ui::Rect own = grid.rect();
            // A row cut off at the bottom is hit in the part that shows.
            client = kp::ui::Point{std::clamp((cell.left + cell.right) / 2, 0, std::max(0, own.width() - 1)),
                                   std::clamp((cell.top + cell.bottom) / 2, 0, std::max(0, own.height() - 1))};
            return true;
        }
        left += width;
    }
    return false;
}

void paint(Screen &screen, kp::ui::Window &window, const CellRect &area, bool focused)
{
    auto &grid = static_cast<GridCtrl &>(window);
    std::vector<int> rows, cols;
    shown(grid, rows, cols);

    int line = area.row;
    int listRow = -1, listColumn = -1;
    for (int r : rows) {
        if (line >= area.row + area.rows)
            break;
        int column = area.column;
        for (int c : cols) {
            const int right = area.column + area.columns;
            if (column >= right)
                break;
            const int width = std::min(columnCells(grid, c), right - column);
            const bool fixed = r < grid.fixedRows() || c < grid.fixedCols();
            const bool current = grid.cursorAt(r, c);
            uint8_t attributes = fixed ? kBold : 0;
            if (current)
                attributes |= focused ? kReverse : kBold;
            DrawContext context;
            std::string shown;
            // Text keeps a blank before the next column; a drawn cell fills its own.
            int textWidth = width - (width > 1 ? 1 : 0);
            if (grid.drawCell(r, c, context)) {
                shown = ownerDrawn(context, width, attributes);
                textWidth = width;
            } else if (current && !fixed && grid.editing() && !grid.listOpen()) {
                shown = grid.editText() + "_";
                if (static_cast<int>(shown.size()) > width)
                    shown = shown.substr(shown.size() - static_cast<size_t>(width));
            } else {
                const GridCell &cell = grid.cellAt(r, c);
                shown = cell.checked == 1 ? "[x] " : cell.checked == 2 ? "[ ] " : "";
                shown += cell.text;
            }
            if (current && grid.listOpen())
                listRow = line + 1, listColumn = column;
            screen.fill(line, column, width, ' ', attributes);
            screen.text(line, column, shown, textWidth, attributes);
            column += width;
        }
        ++line;
    }

    // The open list drops below its cell, its chosen entry in reverse.
    if (listRow >= 0) {
        const std::vector<std::string> entries = GridCtrl::listEntries(grid.effectiveList(grid.col()));
        for (size_t i = 0; i < entries.size() && listRow + static_cast<int>(i) < area.row + area.rows; ++i) {
            std::string entry = entries[i];
            std::replace(entry.begin(), entry.end(), '\t', ' ');
            const uint8_t attributes = static_cast<int>(i) == grid.listIndex() ? kReverse : 0;
            const int width = std::max(12, static_cast<int>(entry.size()) + 2);
            screen.fill(listRow + static_cast<int>(i), listColumn, width, ' ', attributes);
            screen.text(listRow + static_cast<int>(i), listColumn + 1, entry, width - 1, attributes);
        }
    }
}

} // namespace

void registerGridPainter()
{
    Renderer::registerPainter(GridCtrl::kClassName, paint, hit);
}

} // namespace ky::stim
