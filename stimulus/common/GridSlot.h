#ifndef KY_STIMULUS_GRIDSLOT_H
#define KY_STIMULUS_GRIDSLOT_H

// The grid's operations by the slot numbers its callers know them by, and
// the events it fires by their dispatch ids. GridCtrl's member functions
// say which slot each one is.

namespace ky::stim {

enum class GridSlot : int {
    Rows = 20,
    SetRows = 21,
    Cols = 22,
    SetCols = 23,
    SetFixedRows = 29,
    SetFixedCols = 31,
    Row = 36,
    Col = 38,
    SetCol = 39,
    RowSel = 40,
    SetColSel = 42,
    SetText = 45,
    MouseRow = 76,
    MouseCol = 77,
    SetEditList = 147,
    ComboIndex = 231,
    SetComboIndex = 232,
    SetColWidth = 237,
    ColWidth = 238,
    MoveColumn = 245,
    RowData = 246,
    SetRowData = 247,
    AddItem = 250,
    RemoveItem = 251,
    TextMatrix = 252,
    SetTextMatrix = 253,
    Clear = 254,
    EditCell = 255,
    Select = 274,
    Cell = 288,
    SetCell = 289,
    FindRow = 293,
    ComboItem = 294,
    SetColList = 300,
    SetColKey = 335,
    ColIndex = 336,
};

// Settings that only shape the grid's look and feel: recorded, never acted on.
inline constexpr int kGridAppearanceSlots[] = {46,  50,  83,  89,  125, 129, 134, 136, 145, 177, 184, 191, 192,
                                               204, 235, 260, 263, 268, 275, 283, 319, 324, 340, 342, 360, 372};

enum class GridEvent : int {
    BeforeRowColChange = 6,
    BeforeDrag = 10,
    BeforeEdit = 21,
    StartEdit = 22,
    AfterEdit = 24,
    DrawCell = 32,
    CellButtonClick = 34,
    ComboChoice = 50,
    MouseDown = -605,
    MouseMove = -606,
    MouseUp = -607,
};

// Cell properties of Cell and SetCell.
enum class GridCellProperty : int {
    Text = 0,
    Checked = 5, // 1 checked, 2 unchecked, 0 no check box
    BackColour = 6,
};

} // namespace ky::stim

#endif
