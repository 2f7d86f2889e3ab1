#ifndef KY_STIMULUS_GRIDCTRL_H
#define KY_STIMULUS_GRIDCTRL_H

#include "GridSlot.h"

#include "ui/Dialog.h"
#include "ui/Services.h"
#include "ui/Window.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace ky::stim {

// A call the grid cannot carry out (a row or column out of range, an
// unknown setting): the grid throws it, as its wrapper raises a COM error,
// and the handler's boundary catches it.
class GridError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// What a setting or a cell property holds.
using GridValue = std::variant<int32_t, std::string>;

// The events of the grid, each with the arguments it passes. A handler
// refuses by setting `cancel`; defaults do nothing.
class GridEvents
{
public:
    virtual ~GridEvents() = default;
    // 6: before the current cell moves.
    virtual void beforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel);
    // 10: before a row (kind 0) or column (kind 1) is dragged from one
    // position to another.
    virtual void beforeDrag(int kind, int index, int fromPosition, int toPosition, bool &cancel);
    // 21: before a cell may be edited.
    virtual void beforeEdit(int row, int col, bool &cancel);
    // 22: editing of a cell starts.
    virtual void startEdit(int row, int col, bool &cancel);
    // 24: after a cell was edited.
    virtual void afterEdit(int row, int col);
    // 32: an owner may draw a cell; `done` keeps the grid from drawing it.
    virtual void drawCell(kp::ui::DrawContext &context, int row, int col, const kp::ui::Rect &rect, bool &done);
    // 34: a cell's button was pressed.
    virtual void cellButtonClick(int row, int col);
    // 50: a drop-down choice was made.
    virtual void comboChoice(int row, int col, int unused);
    // -605, -606, -607: mouse down, move and up; x and y in pixels inside the grid.
    virtual void mouseDown(int button, int shift, int x, int y);
    virtual void mouseMove(int button, int shift, int x, int y);
    virtual void mouseUp(int button, int shift, int x, int y);
};

struct GridCell
{
    std::string text;
    int32_t checked = 0;
    int32_t backColour = 0; // 0: the grid's own
};

// The grid control of the stimulus components, as a window of the widget
// model: cells with text, check state and colour; rows and columns, the
// first ones fixed; the current cell; the row and column under the mouse;
// drop-down lists per column ("value\tdescription|...", the cell takes the
// value; "..." gives the cell a button) or per edit; row data and column
// keys. Program calls fire no events; the user's gestures fire the events a
// real grid fires, and the keyboard drives those gestures.
class GridCtrl : public kp::ui::Window
{
public:
    static constexpr const char *kClassName = "{0F026C11-5A66-4C2B-87B5-88DDEBAE72A1}";
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kRowHeight = 16; // pixels
    static constexpr int kDefaultColWidth = 960; // twips
    // Far beyond any page's need; keeps a bad count from exhausting memory.
    static constexpr int kMaxRows = 100000;
    static constexpr int kMaxCols = 1000;

    GridCtrl(kp::ui::Window *parent, int id, uint32_t style, kp::ui::Rect rect);

    // Makes dialog templates place this grid under kClassName. For the
    // executable only: a module wraps kindFactory() in a ScopedControlKind
    // around its dialog's creation, so no factory outlives the module.
    static void registerKind();
    static kp::ui::ControlFactory kindFactory();

    void advise(GridEvents *sink) { cSink = sink; }

    // ---- Operations, by slot ----
    int rows() const { return static_cast<int>(cRows.size()); }             // 20
    void setRows(int count);                                                // 21
    int cols() const { return static_cast<int>(cColumns.size()); }          // 22
    void setCols(int count);                                                // 23
    void setFixedRows(int count);                                           // 29
    void setFixedCols(int count);                                           // 31
    int fixedRows() const { return cFixedRows; }
    int fixedCols() const { return cFixedCols; }
    int row() const { return cRow; }                                        // 36
    int col() const { return cCol; }                                        // 38
    void setCol(int col);                                                   // 39
    int rowSel() const { return cRow; }                                     // 40
    void setColSel(int col) { setCol(col); }                                // 42
    void setText(const std::string &text);                                  // 45
    int mouseRow() const { return cMouseRow; }                              // 76
    int mouseCol() const { return cMouseCol; }                              // 77
    void setEditList(const std::string &list) { cEditList = list; }         // 147
    int comboIndex() const { return cComboIndex; }                          // 231
    void setComboIndex(int index);                                          // 232
    int colWidth(int col) const;                                            // 238
    void setColWidth(int col, int twips);                                   // 237
    void moveColumn(int col, int position);                                 // 245
    int32_t rowData(int row) const;                                         // 246
    void setRowData(int row, int32_t value);                                // 247
    // Inserts a row at `position` (rows(): at the end), its first cell
    // holding `text`.
    void addItem(const std::string &text, int position);                   // 250
    void removeItem(int row);                                               // 251
    const std::string &textMatrix(int row, int col) const;                  // 252
    void setTextMatrix(int row, int col, const std::string &text);          // 253
    // Empties cells: where 0 every cell, 1 every cell of the rows below the
    // fixed ones, 2 the current cell. Widths, lists and row data stay.
    void clear(int where);                                                  // 254
    // Opens the editor on the current cell.
    void editCell();                                                        // 255
    void select(int row, int col);                                          // 274
    GridValue cell(GridCellProperty property, int row, int col) const;      // 288
    void setCell(GridCellProperty property, int row1, int col1, int row2, int col2, const GridValue &value); // 289
    // The first row from `startRow` on, never a fixed one, whose cell in
    // `col` equals `text` exactly (letter case included); -1 for none.
    int findRow(const std::string &text, int startRow, int col) const;     // 293
    // The value of an entry of the list the current edit uses.
    std::string comboItem(int index) const;                                 // 294
    const std::string &colList(int col) const;
    void setColList(int col, const std::string &list);                      // 300
    void setColKey(int col, const std::string &key);                        // 335
    int colIndex(const std::string &key) const;                             // 336

    // Appearance settings, recorded by slot; a slot that is not one of
    // them throws. `setting` answers the first value last set, 0 when none.
    void setSetting(int slot, std::vector<GridValue> values);
    int32_t setting(int slot) const;
    const std::vector<std::pair<int, std::vector<GridValue>>> &settingLog() const { return cSettingLog; }

    const GridCell &cellAt(int row, int col) const;
    bool editing() const { return cEditing; }
    // The list the editor of `col` offers: the edit's own list, else the column's.
    const std::string &effectiveList(int col) const;
    // The values of a list's entries.
    static std::vector<std::string> listValues(const std::string &list);
    static std::vector<std::string> listEntries(const std::string &list);

    // ---- The user's gestures ----
    // Moves the current cell (event 6); false when refused or not movable.
    bool userMove(int row, int col);
    // Edits a cell with a text: 6, 21, 22, the text, 24.
    bool userEdit(int row, int col, const std::string &text);
    // Chooses entry `index` of the cell's list: 6, 21, 22, the value, 24, 50.
    bool userChoose(int row, int col, int index);
    // Presses the button of a cell whose list is "...": 6, 21, 34.
    bool userPressButton(int row, int col);
    // Drags a row (kind 0) or column (kind 1): 10, then the move.
    bool userDrag(int kind, int from, int to);
    void userMouseDown(int row, int col, int button = 1, int shift = 0);
    void userMouseMove(int row, int col, int button = 0, int shift = 0);
    void userMouseUp(int row, int col, int button = 1, int shift = 0);
    // The pointer left the grid.
    void userMouseLeave();

    // ---- Drawing ----
    // Asks the owner to draw a cell (event 32); true when it did.
    bool drawCell(int row, int col, kp::ui::DrawContext &context);
    // The cell's rectangle in the grid's pixels, scrolling counted.
    kp::ui::Rect cellRect(int row, int col) const;
    // The cell at a pixel, or false.
    bool cellFromPoint(kp::ui::Point point, int &row, int &col) const;
    int topRow() const { return cTopRow; }
    int leftCol() const { return cLeftCol; }

    // The interactive editor and list of the keyboard. A text just put in
    // the editor is selected: the first key typed replaces it.
    const std::string &editText() const { return cEditText; }
    bool editTextSelected() const { return cEditing && cEditSelected; }
    // The keyboard's cursor may rest on a fixed cell (a row's button, a
    // column's title) to press it with Space or Enter as a click does; the
    // current cell stays where it was. The cell under the cursor is the
    // fixed one while it rests there, else the current cell.
    bool cursorOnFixed() const;
    bool cursorAt(int row, int col) const;
    bool listOpen() const { return cListOpen; }
    int listIndex() const { return cListIndex; }

    kp::ui::LRESULT defaultProc(uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam) override;

private:
    struct Row
    {
        std::vector<GridCell> cells;
        int32_t data = 0;
    };
    struct Column
    {
        int width = kDefaultColWidth;
        std::string list;
        std::string key;
    };

    void checkRow(int row) const;
    void checkCol(int col) const;
    GridCell &at(int row, int col);
    void ensureVisible();
    bool movable(int row, int col) const;
    // 6 then 21 (and 22 when `startEdit`): false when any refuses.
    bool beginEdit(int row, int col, bool startEdit);
    void endEdit();
    bool onKey(uint32_t key);
    bool onEditKey(uint32_t key);
    bool onListKey(uint32_t key);
    bool onFixedKey(uint32_t key);
    // A click on a cell made from the keyboard; the pointer is elsewhere after it.
    void pressFromKeyboard(int row, int col);
    bool rowEmpty(int row) const;
    // Whether Tab (or Shift-Tab) moves to another cell rather than out of the grid.
    bool tabStaysInside(bool back) const;
    void leaveFixed() { cKeyRow = cKeyCol = -1; }
    void mouseAt(int row, int col, kp::ui::Point &centre);

    GridEvents cDefaultSink;
    GridEvents *cSink = &cDefaultSink;
    std::vector<Row> cRows;
    std::vector<Column> cColumns;
    int cFixedRows = 1;
    int cFixedCols = 1;
    int cRow = 1;
    int cCol = 1;
    int cMouseRow = -1;
    int cMouseCol = -1;
    std::string cEditList;
    int cComboIndex = -1;
    bool cEditing = false;
    std::string cEditText;
    bool cEditSelected = false;
    // The blank typed with a Space that pressed a cell is not text.
    bool cDropSpace = false;
    int cKeyRow = -1;
    int cKeyCol = -1;
    bool cListOpen = false;
    int cListIndex = 0;
    int cTopRow = 1;
    int cLeftCol = 1;
    std::map<int, std::vector<GridValue>> cSettings;
    std::vector<std::pair<int, std::vector<GridValue>>> cSettingLog;
};

} // namespace ky::stim

#endif
