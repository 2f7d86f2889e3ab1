#include "tui/Screen.h"

#include "tui/Terminal.h"

namespace kp::tui {

void Screen::resize(int rows, int columns)
{
    cRows = rows > 0 ? rows : 1;
    cColumns = columns > 0 ? columns : 1;
    cCells.assign(static_cast<size_t>(cRows * cColumns), Cell());
    invalidate();
}

void Screen::clear()
{
    cCells.assign(cCells.size(), Cell());
}

void Screen::put(int row, int column, char ch, uint8_t attributes)
{
    if (row < 0 || row >= cRows || column < 0 || column >= cColumns)
        return;
    const auto byte = static_cast<unsigned char>(ch);
    cCells[static_cast<size_t>(row * cColumns + column)] = Cell{byte < 0x20 || byte >= 0x7F ? '?' : ch, attributes};
}

void Screen::text(int row, int column, const std::string &text, int width, uint8_t attributes)
{
    for (int i = 0; i < width && i < static_cast<int>(text.size()); ++i)
        put(row, column + i, text[static_cast<size_t>(i)], attributes);
}

void Screen::fill(int row, int column, int width, char ch, uint8_t attributes)
{
    for (int i = 0; i < width; ++i)
        put(row, column + i, ch, attributes);
}

Cell Screen::at(int row, int column) const
{
    if (row < 0 || row >= cRows || column < 0 || column >= cColumns)
        return Cell();
    return cCells[static_cast<size_t>(row * cColumns + column)];
}

void Screen::invalidate()
{
    cShownValid = false;
}

std::string Screen::flush()
{
    std::string out;
    if (!cShownValid) {
        out += seq::kReset;
        out += seq::kEraseScreen;
        cShown.assign(cCells.size(), Cell());
        cShownValid = true;
    }
    int cursorRow = -1, cursorColumn = -1;
    int attributes = -1;
    for (int row = 0; row < cRows; ++row)
        for (int column = 0; column < cColumns; ++column) {
            const size_t index = static_cast<size_t>(row * cColumns + column);
            const Cell &cell = cCells[index];
            if (cell == cShown[index])
                continue;
            if (row != cursorRow || column != cursorColumn)
                out += seq::cursorTo(row, column);
            if (cell.attributes != attributes) {
                out += "\x1b[0";
                if (cell.attributes & kBold)
                    out += ";1";
                if (cell.attributes & kDim)
                    out += ";2";
                if (cell.attributes & kReverse)
                    out += ";7";
                out += "m";
                attributes = cell.attributes;
            }
            out += cell.ch;
            cShown[index] = cell;
            cursorRow = row;
            cursorColumn = column + 1;
        }
    return out;
}

} // namespace kp::tui
