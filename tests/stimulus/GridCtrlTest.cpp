// The grid control: its operations by slot, the events each gesture fires
// (and where a refusal stops them), drop-down lists, find and the keys.

#include "GridCtrl.h"

#include "ui/Gestures.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace ky::stim;
using namespace kp::ui;

// Records every event as "<dispid> args" and refuses the events it is told to.
class Recorder : public GridEvents
{
public:
    // Grows in firing order until take() empties it.
    std::vector<std::string> events;
    // Holds dispids. An event is logged before it is refused, so a refused event still shows in
    // the list and the ones after it do not.
    std::set<int> refuse;
    // Lets a test change the grid from inside the beforeEdit event, the moment at which a list for
    // one edit is set.
    std::function<void(GridCtrl &)> onBeforeEdit;
    // Has to be set before any gesture: several handlers read the cell text, list or mouse
    // position through it without a null check.
    GridCtrl *grid = nullptr;

    void beforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel) override
    {
        add("6 " + list({oldRow, oldCol, newRow, newCol}));
        cancel = refuse.count(6) > 0;
    }
    void beforeDrag(int kind, int index, int from, int to, bool &cancel) override
    {
        add("10 " + list({kind, index, from, to}));
        cancel = refuse.count(10) > 0;
    }
    void beforeEdit(int row, int col, bool &cancel) override
    {
        add("21 " + list({row, col}));
        cancel = refuse.count(21) > 0;
        // Runs even when the event was just refused.
        if (onBeforeEdit)
            onBeforeEdit(*grid);
    }
    void startEdit(int row, int col, bool &cancel) override
    {
        add("22 " + list({row, col}));
        cancel = refuse.count(22) > 0;
    }
    // Reads the cell during the event, so an entry such as "24 2,1 RB0" also proves that the new
    // text was stored before the event fired.
    void afterEdit(int row, int col) override { add("24 " + list({row, col}) + " " + grid->textMatrix(row, col)); }
    // Draws column 0 below the header and leaves other cells to the grid. It logs nothing, so
    // painting cannot disturb the expected event lists.
    void drawCell(DrawContext &context, int row, int col, const Rect &rect, bool &done) override
    {
        if (col == 0 && row > 0) {
            context.drawButtonFrame(rect, false);
            done = true;
        }
    }
    void cellButtonClick(int row, int col) override { add("34 " + list({row, col})); }
    // Takes the choice from the grid and not from the last argument, which shows that the list and
    // its index are still readable while the event runs.
    void comboChoice(int row, int col, int) override
    {
        add("50 " + list({row, col}) + " " + std::to_string(grid->comboIndex()) + " " +
            grid->comboItem(grid->comboIndex()));
    }
    // The mouse entries use the grid's own idea of the cell under the pointer, not the coordinates
    // passed in.
    void mouseDown(int button, int, int, int) override { add("-605 " + mouse(button)); }
    void mouseMove(int button, int, int, int) override { add("-606 " + mouse(button)); }
    void mouseUp(int button, int, int, int) override { add("-607 " + mouse(button)); }

    // Hands over the log and leaves it empty, so each check sees only what happened since the
    // previous call.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

private:
    void add(const std::string &event) { events.push_back(event); }
    static std::string list(std::initializer_list<int> values)
    {
        std::string text;
        // Joins with commas and no blanks, so {1, 1, 2, 1} becomes "1,1,2,1".
        for (int v : values)
            text += (text.empty() ? "" : ",") + std::to_string(v);
        return text;
    }
    std::string mouse(int button) const
    {
        return std::to_string(button) + " at " + std::to_string(grid->mouseRow()) + "," +
               std::to_string(grid->mouseCol());
    }
};

// Every test starts with 10 rows, 6 columns and no fixed column. The number of fixed rows is left
// alone, and the tests count on row 0 being a fixed header.
class GridTest : public ::testing::Test
{
protected:
    GridTest()
    {
        resetUi();
        cGrid = createTopLevel<GridCtrl>(nullptr, 262, WS_VISIBLE, Rect{0, 0, 400, 120});
        cGrid->setCols(6);
        cGrid->setRows(10);
        cGrid->setFixedCols(0);
        cGrid->advise(&cEvents);
        cEvents.grid = cGrid;
    }
    // Runs before cEvents is destroyed, so the listener the grid was given still exists during the
    // reset. The fixture itself never deletes cGrid.
    ~GridTest() override { resetUi(); }

    GridCtrl *cGrid;
    Recorder cEvents;
};

TEST_F(GridTest, OperationsBySlot)
{
    GridCtrl &g = *cGrid;
    EXPECT_EQ(g.rows(), 10);
    EXPECT_EQ(g.cols(), 6);
    g.setTextMatrix(3, 2, "RB0");
    EXPECT_EQ(g.textMatrix(3, 2), "RB0");
    g.select(3, 2);
    EXPECT_EQ(g.row(), 3);
    EXPECT_EQ(g.rowSel(), 3);
    EXPECT_EQ(g.col(), 2);
    // Writes to the current cell, which select() put at row 3, column 2.
    g.setText("RB1");
    EXPECT_EQ(g.textMatrix(3, 2), "RB1");
    g.setCol(4);
    EXPECT_EQ(g.col(), 4);
    g.setColWidth(1, 900);
    EXPECT_EQ(g.colWidth(1), 900);
    EXPECT_EQ(g.colWidth(2), GridCtrl::kDefaultColWidth);
    g.setRowData(4, 1);
    EXPECT_EQ(g.rowData(4), 1);

    // Inserting at row 1 pushes the later rows down with all they carry: the text in row 3 goes to
    // 4 and the row data of 4 goes to 5. Removing row 1 brings them back.
    g.addItem("first", 1);
    EXPECT_EQ(g.rows(), 11);
    EXPECT_EQ(g.textMatrix(1, 0), "first");
    EXPECT_EQ(g.textMatrix(4, 2), "RB1");
    EXPECT_EQ(g.rowData(5), 1);
    g.removeItem(1);
    EXPECT_EQ(g.textMatrix(3, 2), "RB1");
    EXPECT_EQ(g.rows(), 10);

    // The four numbers are first row, first column, last row, last column, with both ends
    // included; the check reads the far end, row 2.
    g.setCell(GridCellProperty::Checked, 1, 1, 2, 1, 1);
    EXPECT_EQ(std::get<int32_t>(g.cell(GridCellProperty::Checked, 2, 1)), 1);
    g.setCell(GridCellProperty::Text, 5, 0, 5, 1, std::string("(optional)"));
    EXPECT_EQ(std::get<std::string>(g.cell(GridCellProperty::Text, 5, 1)), "(optional)");
    g.setCell(GridCellProperty::BackColour, 6, 0, 6, 0, static_cast<int32_t>(rgb(1, 2, 3)));
    EXPECT_EQ(g.cellAt(6, 0).backColour, static_cast<int32_t>(rgb(1, 2, 3)));

    g.setColKey(5, "Comments");
    EXPECT_EQ(g.colIndex("Comments"), 5);
    // Keys are case-sensitive, and an unknown one gives -1 instead of throwing.
    EXPECT_EQ(g.colIndex("comments"), -1);

    g.setTextMatrix(0, 1, "Pin");
    // Columns 2 and 3 close the gap to the left, so "RB1" from column 2 is found in column 1
    // afterwards.
    g.moveColumn(1, 3);
    EXPECT_EQ(g.textMatrix(0, 3), "Pin");
    EXPECT_EQ(g.textMatrix(3, 1), "RB1");

    g.setTextMatrix(0, 0, "Label");
    // Mode 1 spares the fixed cells and the row data; mode 0 further down takes the header text as
    // well.
    g.clear(1);
    EXPECT_EQ(g.textMatrix(3, 1), "");
    EXPECT_EQ(std::get<int32_t>(g.cell(GridCellProperty::Checked, 2, 1)), 0);
    EXPECT_EQ(g.textMatrix(0, 0), "Label") << "the fixed header row stays";
    EXPECT_EQ(g.rowData(4), 1) << "row data stays";
    g.clear(0);
    EXPECT_EQ(g.textMatrix(0, 0), "");

    g.setSetting(192, {6});
    g.setSetting(283, {1, 0});
    // Only the latest value can be read back, and a setting never made reads as 0. The log keeps
    // the calls in order with all their arguments.
    EXPECT_EQ(g.setting(192), 6);
    EXPECT_EQ(g.setting(360), 0);
    ASSERT_EQ(g.settingLog().size(), 2u);
    EXPECT_EQ(g.settingLog()[1].first, 283);
    EXPECT_EQ(g.settingLog()[1].second.size(), 2u);
    EXPECT_TRUE(cEvents.take().empty()) << "program calls fire no events";
}

TEST_F(GridTest, CallsOutOfRangeThrow)
{
    GridCtrl &g = *cGrid;
    // With 10 rows and 6 columns, index 10 or 6 is the first one past the end. Other entries give
    // a value of the wrong type, an unknown property, mode or setting number, or ask for a list
    // item while no list is open.
    const std::vector<std::function<void()>> calls = {
        [&] { g.textMatrix(10, 0); },         [&] { g.setTextMatrix(0, 6, "x"); },
        [&] { g.textMatrix(-1, 0); },         [&] { g.select(2, -1); },
        [&] { g.setRows(-1); },               [&] { g.setRows(GridCtrl::kMaxRows + 1); },
        [&] { g.setCols(GridCtrl::kMaxCols + 1); }, [&] { g.setFixedRows(11); },
        [&] { g.removeItem(10); },            [&] { g.addItem("x", 11); },
        [&] { g.rowData(10); },               [&] { g.colWidth(6); },
        [&] { g.setColWidth(0, -5); },        [&] { g.moveColumn(0, 6); },
        [&] { g.clear(3); },                  [&] { g.findRow("x", -1, 0); },
        [&] { g.findRow("x", 0, 6); },        [&] { g.setSetting(21, {1}); },
        [&] { g.comboItem(0); },              [&] { g.setComboIndex(1); },
        [&] { g.setCell(GridCellProperty::Checked, 1, 1, 1, 1, std::string("x")); },
        [&] { g.setCell(GridCellProperty::Text, 1, 1, 12, 1, std::string("x")); },
        [&] { g.cell(static_cast<GridCellProperty>(3), 1, 1); },
    };
    // All calls share one grid, so each must throw without having changed its size, or the limits
    // the later calls rely on would move. The index names the failing call.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_THROW(calls[i](), GridError) << "call " << i;
}

TEST_F(GridTest, FindIsExactWholeCellAndSkipsFixedRows)
{
    GridCtrl &g = *cGrid;
    g.setTextMatrix(0, 0, "Label");
    g.setTextMatrix(2, 0, "main");
    g.setTextMatrix(4, 0, "Label");
    g.setTextMatrix(6, 0, "main");
    g.setTextMatrix(7, 1, "loop");
    // The search runs down from the start row without wrapping, so "main" from 7 finds nothing.
    // "Label" from 0 gives 4 because the header does not count, "loop" sits in another column, and
    // empty text matches the first empty cell, row 1.
    struct Case
    {
        std::string text;
        int start;
        int expected;
    } cases[] = {
        {"main", 0, 2}, {"main", 3, 6}, {"main", 7, -1}, {"Main", 0, -1}, {"mai", 0, -1},
        {"main ", 0, -1}, {"Label", 0, 4}, {"loop", 0, -1}, {"", 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.findRow(c.text, c.start, 0), c.expected) << "'" << c.text << "' from " << c.start;
}

TEST_F(GridTest, ListsSplitIntoValues)
{
    // A value ends at a tab, and what follows is only shown as its description. A closing bar adds
    // no value, a leading one adds an empty value, and "..." marks a button and so has none.
    const struct
    {
        std::string list;
        std::vector<std::string> values;
    } cases[] = {
        {"Set High|Set Low|Toggle", {"Set High", "Set Low", "Toggle"}},
        {"cyc\tinstruction cycle|ns\tnanosecond|", {"cyc", "ns"}},
        {"RB0|RB1|", {"RB0", "RB1"}},
        {"Demand", {"Demand"}},
        {"", {}},
        {"...", {}},
        {"|x", {"", "x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GridCtrl::listValues(c.list), c.values) << c.list;
}

TEST_F(GridTest, GesturesFireTheirEventsInOrder)
{
    GridCtrl &g = *cGrid;
    g.setColList(2, "Set High|Set Low|Toggle|Pulse High|Pulse Low");
    g.setColList(4, "cyc\tinstruction cycle|ns\tnanosecond|us\tmicrosecond|");
    g.setColList(3, "...");
    g.select(1, 1);

    // A full edit fires 6 for the move, 21 and 22 before the editor opens, and 24 once the text is
    // stored; a choice adds 50. Event 6 is left out when the cell is already current. A refusal
    // ends the chain there, and a button press goes from 21 straight to 34. Choosing index 5 of a
    // list numbered 0 to 4 fails only after 22.
    struct Case
    {
        const char *name;
        std::function<bool()> gesture;
        std::set<int> refuse;
        bool result;
        std::vector<std::string> events;
    } cases[] = {
        {"edit", [&] { return g.userEdit(2, 1, "RB0"); }, {}, true, {"6 1,1,2,1", "21 2,1", "22 2,1", "24 2,1 RB0"}},
        {"edit in place", [&] { return g.userEdit(1, 1, "RC2"); }, {}, true, {"21 1,1", "22 1,1", "24 1,1 RC2"}},
        {"edit refused by the move", [&] { return g.userEdit(2, 1, "x"); }, {6}, false, {"6 1,1,2,1"}},
        {"edit refused before", [&] { return g.userEdit(1, 1, "x"); }, {21}, false, {"21 1,1"}},
        {"edit refused at start", [&] { return g.userEdit(1, 1, "x"); }, {22}, false, {"21 1,1", "22 1,1"}},
        {"choose", [&] { return g.userChoose(1, 4, 1); }, {}, true,
         {"6 1,1,1,4", "21 1,4", "22 1,4", "24 1,4 ns", "50 1,4 1 ns"}},
        {"choose refused", [&] { return g.userChoose(1, 2, 0); }, {21}, false, {"6 1,1,1,2", "21 1,2"}},
        {"choose past the list", [&] { return g.userChoose(1, 2, 5); }, {}, false, {"6 1,1,1,2", "21 1,2", "22 1,2"}},
        {"cell button", [&] { return g.userPressButton(1, 3); }, {}, true, {"6 1,1,1,3", "21 1,3", "34 1,3"}},
        {"no button without one", [&] { return g.userPressButton(1, 2); }, {}, false, {"6 1,1,1,2", "21 1,2"}},
        {"button refused", [&] { return g.userPressButton(1, 3); }, {21}, false, {"6 1,1,1,3", "21 1,3"}},
        {"move", [&] { return g.userMove(5, 5); }, {}, true, {"6 1,1,5,5"}},
        {"move refused", [&] { return g.userMove(5, 5); }, {6}, false, {"6 1,1,5,5"}},
        {"no move into the fixed row", [&] { return g.userMove(0, 1); }, {}, false, {}},
        {"drag a row", [&] { return g.userDrag(0, 2, 4); }, {}, true, {"10 0,2,2,4"}},
        {"drag refused", [&] { return g.userDrag(1, 2, 4); }, {10}, false, {"10 1,2,2,4"}},
        {"mouse", [&] { g.userMouseDown(3, 0); g.userMouseMove(4, 0); g.userMouseUp(4, 0); return true; }, {}, true,
         {"-605 1 at 3,0", "-606 0 at 4,0", "-607 1 at 4,0"}},
    };
    for (Case &c : cases) {
        // Each case expects to start from cell 1,1, where the one before may have left another.
        // select() fires no event, and take() drops whatever was still logged.
        g.select(1, 1);
        cEvents.take();
        cEvents.refuse = c.refuse;
        EXPECT_EQ(c.gesture(), c.result) << c.name;
        EXPECT_EQ(cEvents.take(), c.events) << c.name;
        // Checked for refused gestures too: no way out of a gesture may leave an editor open.
        EXPECT_FALSE(g.editing()) << c.name;
    }
    cEvents.refuse.clear();
    g.select(1, 1);
    EXPECT_TRUE(g.userMove(3, 3));
    EXPECT_EQ(g.row(), 3);
    cEvents.refuse = {6};
    EXPECT_FALSE(g.userMove(4, 3));
    EXPECT_EQ(g.row(), 3) << "a refused move stays";
}

TEST_F(GridTest, EditListOverridesTheColumnsForOneEdit)
{
    GridCtrl &g = *cGrid;
    g.setColList(2, "Demand|PC = ");
    // The list is set during the event because it belongs to the edit about to start. Index 0 then
    // means "PC = ", while the column's own list has "Demand" there.
    cEvents.onBeforeEdit = [](GridCtrl &grid) { grid.setEditList("PC = "); };
    ASSERT_TRUE(g.userChoose(1, 2, 0));
    EXPECT_EQ(g.textMatrix(1, 2), "PC = ");
    // Without the hook the same index must fall back to the column's list.
    cEvents.onBeforeEdit = nullptr;
    ASSERT_TRUE(g.userChoose(2, 2, 0));
    EXPECT_EQ(g.textMatrix(2, 2), "Demand") << "the edit's list lasts one edit";
}

TEST_F(GridTest, KeysDriveTheGestures)
{
    GridCtrl &g = *cGrid;
    g.setColList(2, "Set High|Set Low|Toggle");
    g.setColList(3, "...");
    // Keys go to the window with the focus, so without this the gestures below would not reach the
    // grid.
    setFocus(&g);
    g.select(1, 1);

    gesture::keyDown(VK_DOWN);
    gesture::keyDown(VK_RIGHT);
    EXPECT_EQ(cEvents.take(), (std::vector<std::string>{"6 1,1,2,1", "6 2,1,2,2"}));

    // Returns to the text column 1; the move's event is dropped as it is not under test.
    gesture::keyDown(VK_LEFT);
    cEvents.take();
    gesture::keyDown(VK_F2);
    gesture::type("RB4");
    EXPECT_EQ(g.editText(), "RB4");
    gesture::keyDown(VK_RETURN);
    EXPECT_EQ(g.textMatrix(2, 1), "RB4");
    EXPECT_EQ(cEvents.take(), (std::vector<std::string>{"21 2,1", "22 2,1", "24 2,1 RB4"}));

    // Typing opens the editor without F2, and nothing reaches the cell until Return.
    gesture::type("RC");
    gesture::keyDown(VK_ESCAPE);
    EXPECT_EQ(g.textMatrix(2, 1), "RB4") << "Escape drops the edit";
    cEvents.take();

    gesture::keyDown(VK_RIGHT);
    gesture::keyDown(VK_F4);
    EXPECT_TRUE(g.listOpen());
    // Two steps down end on index 2, "Toggle", so for this empty cell the list opens with its
    // first entry marked.
    gesture::keyDown(VK_DOWN);
    gesture::keyDown(VK_DOWN);
    gesture::keyDown(VK_RETURN);
    EXPECT_FALSE(g.listOpen());
    EXPECT_EQ(g.textMatrix(2, 2), "Toggle");
    EXPECT_EQ(cEvents.take(),
              (std::vector<std::string>{"6 2,1,2,2", "21 2,2", "22 2,2", "24 2,2 Toggle", "50 2,2 2 Toggle"}));

    // On a column whose list is "..." the same F4 presses the cell's button, so 34 comes and no
    // editor opens.
    gesture::keyDown(VK_RIGHT);
    gesture::keyDown(VK_F4);
    EXPECT_EQ(cEvents.take(), (std::vector<std::string>{"6 2,2,2,3", "21 2,3", "34 2,3"}));

    // Space acts as a press and release of button 1 on the current cell and starts no edit.
    gesture::keyDown(VK_SPACE);
    EXPECT_EQ(cEvents.take(), (std::vector<std::string>{"-605 1 at 2,3", "-607 1 at 2,3"}));

    // Column 5 is the last, so Tab goes on to the first column of the next row.
    g.select(1, 5);
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(cEvents.take(), (std::vector<std::string>{"6 1,5,2,0"}));
}

// The keyboard's cursor rests on fixed cells (a row's button, a column's
// title) and presses them; a fresh editor's text gives way to what is
// typed; the blank of a Space that pressed a cell is no text; Tab stays in
// the grid only while it has a cell to go to.
TEST_F(GridTest, KeysReachFixedCellsAndReplaceAFreshText)
{
    GridCtrl &g = *cGrid;
    // Makes column 0 fixed, so column 1 is now the first that can hold the current cell.
    g.setFixedCols(1);
    setFocus(&g);
    g.select(1, 1);
    auto press = [](uint32_t key) {
        gesture::keyDown(key);
        if (key == VK_SPACE)
            gesture::type(" "); // a terminal's Space is a key and a typed blank
    };

    press(VK_LEFT);
    EXPECT_TRUE(g.cursorOnFixed());
    EXPECT_TRUE(g.cursorAt(1, 0));
    EXPECT_EQ(g.col(), 1) << "the current cell stays";
    press(VK_SPACE);
    // With the cursor on the fixed column, Down still moves the current cell from 1,1 to 2,1,
    // hence the event 6, while the cursor itself stays in column 0.
    press(VK_DOWN);
    press(VK_RETURN);
    EXPECT_EQ(cEvents.take(), (std::vector<std::string>{"-605 1 at 1,0", "-607 1 at 1,0", "6 1,1,2,1",
                                                        "-605 1 at 2,0", "-607 1 at 2,0"}));
    // The events just logged did report column 0, so the position lent to them has to be taken
    // back afterwards.
    EXPECT_EQ(g.mouseCol(), -1) << "a key is no pointer";
    EXPECT_TRUE(g.cursorAt(2, 0));
    EXPECT_FALSE(g.editing());
    press(VK_RIGHT);
    EXPECT_TRUE(g.cursorAt(2, 1));
    EXPECT_FALSE(g.cursorOnFixed());

    g.select(1, 2);
    press(VK_UP);
    EXPECT_TRUE(g.cursorAt(0, 2));
    press(VK_SPACE);
    EXPECT_EQ(cEvents.take(), (std::vector<std::string>{"-605 1 at 0,2", "-607 1 at 0,2"}));
    press(VK_DOWN);
    EXPECT_TRUE(g.cursorAt(1, 2));

    g.setTextMatrix(1, 2, "1");
    // F2 opens the editor with its whole text selected, so the "10" typed next replaces the "1"
    // instead of following it.
    press(VK_F2);
    EXPECT_TRUE(g.editTextSelected());
    gesture::type("10");
    press(VK_SPACE);
    gesture::type("x");
    press(VK_RETURN);
    EXPECT_EQ(g.textMatrix(1, 2), "10 x") << "typing replaced the 1; a blank in the editor is text";
    cEvents.take();
    // The press sends the key and then a typed blank. With no editor open the key has already
    // pressed the cell, so the blank must be swallowed or it would start an edit.
    press(VK_SPACE);
    EXPECT_FALSE(g.editing()) << "a Space that pressed the cell typed nothing";
    EXPECT_EQ(cEvents.take(), (std::vector<std::string>{"-605 1 at 1,2", "-607 1 at 1,2"}));

    // Asks the grid as a dialog does before handing it a key, passing the pending message along.
    // Shift is set only for the query and released again, so one query cannot affect the next.
    auto wants = [&g](uint32_t key, bool shift = false) {
        setKeyDown(VK_SHIFT, shift);
        Message message{&g, WM_KEYDOWN, key, 0};
        const auto code = static_cast<uint32_t>(g.send(WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&message)));
        setKeyDown(VK_SHIFT, false);
        return code;
    };
    EXPECT_TRUE(wants(VK_RETURN) & DLGC_WANTALLKEYS) << "Enter edits rather than pressing the default button";
    // Row 3 is still empty, so Tab from its last cell leaves the grid; once the row holds text,
    // Tab has the next row to go to.
    g.select(3, 5);
    EXPECT_FALSE(wants(VK_TAB) & DLGC_WANTTAB) << "past an empty row's last cell";
    g.setTextMatrix(3, 2, "x");
    EXPECT_TRUE(wants(VK_TAB) & DLGC_WANTTAB);
    g.select(3, 1);
    EXPECT_TRUE(wants(VK_TAB, true) & DLGC_WANTTAB) << "back to the row above";
    g.select(1, 1);
    EXPECT_FALSE(wants(VK_TAB, true) & DLGC_WANTTAB) << "before the first cell";
    g.select(9, 5);
    EXPECT_FALSE(wants(VK_TAB) & DLGC_WANTTAB) << "past the last row";
}

TEST_F(GridTest, OwnerDrawnCellsAndGeometry)
{
    GridCtrl &g = *cGrid;
    // 1800 twips are 120 pixels, 15 to a pixel, which gives the right edge of the rectangle
    // checked below. Row 1 spans 16 to 32 because rows are 16 pixels high and the header takes the
    // first 16.
    g.setColWidth(0, 1800);
    DrawContext context;
    EXPECT_TRUE(g.drawCell(1, 0, context));
    EXPECT_FALSE(g.drawCell(0, 0, context));
    // The header cell was declined and must have drawn nothing, so the one operation belongs to
    // row 1.
    ASSERT_EQ(context.operations().size(), 1u);
    EXPECT_EQ(context.operations()[0].rect, (Rect{0, 16, 120, 32}));

    int row = -1, col = -1;
    // 40 / 16 gives row 2, and 130 lies 10 pixels beyond the 120 of column 0, so in column 1.
    ASSERT_TRUE(g.cellFromPoint(Point{130, 40}, row, col));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 1);

    // Six rows show below the header; moving further scrolls.
    g.select(1, 1);
    for (int r = 2; r <= 9; ++r)
        g.userMove(r, 1);
    // The height of 120 holds seven whole rows of 16, one of them the header. For row 9 to be the
    // last of six, row 4 must be on top, and row 9 then starts six row heights down.
    EXPECT_EQ(g.topRow(), 4);
    EXPECT_EQ(g.cellRect(9, 1).top, 6 * GridCtrl::kRowHeight);
    EXPECT_EQ(g.cellRect(0, 1).top, 0) << "the fixed row stays";
}

} // namespace
