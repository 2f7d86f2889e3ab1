/*
 * Holds a terminal frame as a grid of cells and turns it into the bytes that redraw only what
 * changed. The character-writing calls all end in putCode, which clips to the grid and replaces
 * unprintable code points, while color only recolours cells already there. flush compares the grid
 * with cShown, its copy of what the terminal displays, and updates that copy as it writes. resize
 * has to come first, since the grid has no cells until then.
 */
#include "tui/Screen.h"

#include "tui/Terminal.h"

#include <algorithm>

namespace kp::tui {

char32_t decodeAt(const std::string &text, size_t at, size_t &length)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    // Length 0 marks a byte that cannot start a character: a continuation byte, 0xC0 and 0xC1
    // (overlong two-byte forms, hence no length 2 check below), or anything above 0xF4.
    length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4                                       ? 4
                                                                                              : 0;
    char32_t ch = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // A sequence cut off by the end of the text is rejected here, before the loop could read past
    // it.
    bool good = length > 0 && at + length <= text.size();
    for (size_t i = 1; good && i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        good = (next & 0xC0) == 0x80;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        ch = (ch << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no characters.
    if (good && ((length == 3 && ch < 0x800) || (length == 4 && (ch < 0x10000 || ch > 0x10FFFF)) ||
                 (ch >= 0xD800 && ch <= 0xDFFF)))
        good = false;
    if (!good) {
        // Consuming one byte keeps decodeUtf8 moving and lets it pick up again at the next valid
        // lead byte.
        length = 1;
        return U'\uFFFD';
    }
    return ch;
}

std::u32string decodeUtf8(const std::string &text)
{
    std::u32string out;
    out.reserve(text.size());
    size_t at = 0, length = 0;
    while (at < text.size()) {
        out.push_back(decodeAt(text, at, length));
        at += length;
    }
    return out;
}

std::string encodeUtf8(char32_t ch)
{
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

bool printable(char32_t ch)
{
    // C0 and C1 controls and DEL would steer the terminal; U+FFFD marks a bad byte.
    return ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0) && ch != 0xFFFD && ch <= 0x10FFFF &&
           !(ch >= 0xD800 && ch <= 0xDFFF);
}

void Screen::resize(int rows, int columns)
{
    cRows = rows > 0 ? rows : 1;
    cColumns = columns > 0 ? columns : 1;
    cCells.assign(static_cast<size_t>(cRows * cColumns), Cell());
    // The old cShown no longer matches the grid's size, so flush must rebuild it before comparing.
    invalidate();
}

// Blanks only the new frame; cShown stays, so the next flush still sends just the differences.
void Screen::clear()
{
    cCells.assign(cCells.size(), Cell());
}

void Screen::put(int row, int column, char ch, uint8_t attributes)
{
    // char may be signed, so the byte is made unsigned before the comparison.
    const auto byte = static_cast<unsigned char>(ch);
    putCode(row, column, byte < 0x80 ? byte : U'\uFFFD', attributes);
}

void Screen::putCode(int row, int column, char32_t ch, uint8_t attributes)
{
    if (row < 0 || row >= cRows || column < 0 || column >= cColumns)
        return;
    // The whole cell is replaced, colours included, so color has to be called after the text is
    // written.
    cCells[static_cast<size_t>(row * cColumns + column)] = Cell{printable(ch) ? ch : U'?', attributes};
}

int Screen::text(int row, int column, const std::string &text, int width, uint8_t attributes)
{
    const std::u32string characters = decodeUtf8(text);
    int i = 0;
    for (; i < width && i < static_cast<int>(characters.size()); ++i)
        putCode(row, column + i, characters[static_cast<size_t>(i)], attributes);
    return i;
}

void Screen::fill(int row, int column, int width, char ch, uint8_t attributes)
{
    for (int i = 0; i < width; ++i)
        put(row, column + i, ch, attributes);
}

void Screen::color(int row, int column, int width, uint8_t foreground, uint8_t background)
{
    if (row < 0 || row >= cRows)
        return;
    // A stretch starting left of the screen loses its hidden part: column -2 with width 5 colours
    // columns 0 to 2.
    for (int c = std::max(0, column); c < column + width && c < cColumns; ++c) {
        Cell &cell = cCells[static_cast<size_t>(row * cColumns + c)];
        if (foreground != kDefaultColor)
            cell.foreground = foreground;
        if (background != kDefaultColor)
            cell.background = background;
    }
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
        // An erased terminal equals a frame of default cells, so blanks need not be sent.
        cShown.assign(cCells.size(), Cell());
        cShownValid = true;
    }
    int cursorRow = -1, cursorColumn = -1;
    // No style is assumed from an earlier flush, so the first cell written always sets its own.
    bool styled = false;
    Cell style;
    for (int row = 0; row < cRows; ++row)
        for (int column = 0; column < cColumns; ++column) {
            const size_t index = static_cast<size_t>(row * cColumns + column);
            Cell cell = cCells[index];
            // Colours are dropped before the comparison, so cShown records what was really sent.
            if (cMonochrome)
                cell.foreground = cell.background = kDefaultColor;
            if (cell == cShown[index])
                continue;
            if (row != cursorRow || column != cursorColumn)
                out += seq::cursorTo(row, column);
            if (!styled || cell.attributes != style.attributes || cell.foreground != style.foreground ||
                cell.background != style.background) {
                // The leading 0 clears the previous style, so only what is on needs listing: bold
                // red gives 0;1;31.
                out += "\x1b[0";
                if (cell.attributes & kBold)
                    out += ";1";
                if (cell.attributes & kDim)
                    out += ";2";
                if (cell.attributes & kUnderline)
                    out += ";4";
                if (cell.attributes & kReverse)
                    out += ";7";
                if (cell.foreground != kDefaultColor)
                    out += ";" + std::to_string(30 + cell.foreground);
                if (cell.background != kDefaultColor)
                    out += ";" + std::to_string(40 + cell.background);
                out += "m";
                style = cell;
                styled = true;
            }
            out += encodeUtf8(cell.ch);
            cShown[index] = cell;
            cursorRow = row;
            // Neighbouring changes on a row need no cursor move. After the last column this
            // matches no cell, so line wrapping is never relied on.
            cursorColumn = column + 1;
        }
    return out;
}

} // namespace kp::tui
