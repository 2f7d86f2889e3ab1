// The terminal draws the grid: widths from twips, the header row, the
// current cell in reverse, check marks, owner-drawn buttons, an open list.

#include "GridCtrl.h"
#include "GridPainter.h"

#include "tui/Renderer.h"
#include "tui/Screen.h"
#include "ui/Dialog.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

namespace {

using namespace ky::stim;
using namespace kp::ui;

class FireButtons : public GridEvents
{
public:
    void drawCell(DrawContext &context, int row, int col, const Rect &rect, bool &done) override
    {
        if (col != 0 || row == 0)
            return;
        context.drawButtonFrame(rect, row == 2);
        context.drawCentredText(rect, ">");
        done = true;
    }
};

// A grid control, painted by the terminal's painter, at `place` in a fresh
// modeless frame of the size given.
GridCtrl *paintedGrid(int cx, int cy, const Rect &place)
{
    resetUi();
    registerGridPainter();
    DialogTemplate frame;
    frame.caption = "Grid";
    frame.cx = cx;
    frame.cy = cy;
    Dialog *dialog = createModeless(frame, nullptr, {});
    return dialog->create<GridCtrl>(dialog, 262, WS_VISIBLE, place);
}

std::string rowText(const kp::tui::Screen &screen, int row)
{
    std::string text;
    for (int c = 0; c < screen.columns(); ++c)
        text += screen.at(row, c).ch;
    return text;
}

int findRow(const kp::tui::Screen &screen, const std::string &text)
{
    for (int r = 0; r < screen.rows(); ++r)
        if (rowText(screen, r).find(text) != std::string::npos)
            return r;
    return -1;
}

TEST(GridPainter, DrawsCellsCurrentCellButtonsAndLists)
{
    GridCtrl *grid = paintedGrid(200, 100, Rect{0, 0, 280, 120});
    FireButtons buttons;
    grid->advise(&buttons);
    grid->setCols(3);
    grid->setRows(4);
    grid->setColWidth(0, 540); // 6 cells
    grid->setColWidth(1, 900); // 10 cells
    grid->setTextMatrix(0, 1, "Pin");
    grid->setTextMatrix(0, 2, "Action");
    grid->setTextMatrix(1, 1, "RB0");
    grid->setCell(GridCellProperty::Checked, 2, 2, 2, 2, 1);
    grid->setColList(2, "Set High|Toggle");
    setFocus(grid);

    kp::tui::Screen screen;
    screen.resize(30, 100);
    kp::tui::Renderer renderer;
    renderer.render(screen);
    const int header = findRow(screen, "Pin");
    ASSERT_GE(header, 0) << "no header row";
    const int column = static_cast<int>(rowText(screen, header).find("Pin"));
    EXPECT_EQ(rowText(screen, header).find("Action"), static_cast<size_t>(column + 10)) << "900 twips are 10 cells";
    EXPECT_EQ(rowText(screen, header + 1).substr(static_cast<size_t>(column - 6), 13), "[ >  ]RB0    ");
    EXPECT_TRUE(screen.at(header + 1, column).attributes & kp::tui::kReverse) << "the current cell";
    EXPECT_TRUE(screen.at(header + 2, column - 6).attributes & kp::tui::kReverse) << "a pushed button";
    EXPECT_EQ(rowText(screen, header + 2).substr(static_cast<size_t>(column + 10), 3), "[x]");

    grid->select(1, 2);
    sendMessage(grid, WM_KEYDOWN, VK_F4);
    ASSERT_TRUE(grid->listOpen());
    screen.clear();
    renderer.render(screen);
    EXPECT_NE(rowText(screen, header + 2).find(" Set High"), std::string::npos) << rowText(screen, header + 2);
    EXPECT_NE(rowText(screen, header + 3).find(" Toggle"), std::string::npos);
    resetUi();
}

// A column narrower than its title is drawn wide enough for it, and a
// click still lands on the cell drawn where it falls.
TEST(GridPainter, ATitleWiderThanItsColumnShowsWhole)
{
    GridCtrl *grid = paintedGrid(300, 100, Rect{0, 0, 500, 120});
    grid->setCols(3);
    grid->setRows(3);
    for (int col = 0; col < 3; ++col)
        grid->setColWidth(col, 540); // 6 cells
    grid->setTextMatrix(0, 0, "Enable");
    grid->setTextMatrix(0, 1, "Click here to Add Signals");
    grid->setTextMatrix(0, 2, "Next");
    grid->setTextMatrix(1, 2, "v12");

    kp::tui::Screen screen;
    screen.resize(30, 100);
    kp::tui::Renderer renderer;
    renderer.render(screen);
    const int header = findRow(screen, "Enable Click here to Add Signals Next");
    ASSERT_GE(header, 0) << rowText(screen, findRow(screen, "Enabl"));
    const size_t at = rowText(screen, header + 1).find("v12");
    ASSERT_EQ(at, rowText(screen, header).find("Next"));
    Point point;
    ASSERT_TRUE(renderer.pointAt(header + 1, static_cast<int>(at), point));
    int row = -1, col = -1;
    ASSERT_TRUE(grid->cellFromPoint(grid->toClient(point), row, col));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 2);
    resetUi();
}

// The grid draws a row per line although its rows are taller than a line:
// a click on a line lands on the row drawn there, scrolled or not, on a
// roomy screen and on the smallest that holds the window.
TEST(GridPainter, AClickLandsOnTheCellDrawnThere)
{
    GridCtrl *grid = paintedGrid(200, 140, Rect{0, 7, 280, 200});
    grid->setCols(3);
    grid->setRows(30);
    grid->setColWidth(0, 540);
    grid->setColWidth(1, 900);
    for (int row = 0; row < 30; ++row)
        grid->setTextMatrix(row, 1, "r" + std::to_string(row));
    for (const auto &[rows, columns, topRow] :
         {std::tuple{40, 100, 1}, std::tuple{40, 100, 9}, std::tuple{20, 52, 1}}) {
        grid->select(topRow, 1);
        grid->select(29, 1); // scrolled to the end, then back up
        grid->select(topRow, 1);
        kp::tui::Screen screen;
        screen.resize(rows, columns);
        kp::tui::Renderer renderer;
        renderer.render(screen);
        int checked = 0;
        for (int line = 0; line < screen.rows(); ++line) {
            const std::string text = rowText(screen, line);
            const size_t at = text.find(" r");
            if (at == std::string::npos)
                continue;
            const int drawn = std::stoi(text.substr(at + 2));
            Point point;
            ASSERT_TRUE(renderer.pointAt(line, static_cast<int>(at) + 1, point));
            EXPECT_EQ(windowFromPoint(point), grid) << "line " << line;
            int row = -1, col = -1;
            EXPECT_TRUE(grid->cellFromPoint(grid->toClient(point), row, col)) << "line " << line;
            EXPECT_EQ(row, drawn) << "line " << line << " on " << rows << "x" << columns;
            EXPECT_EQ(col, 1);
            ++checked;
        }
        EXPECT_GE(checked, 5);
    }
    resetUi();
}

} // namespace
