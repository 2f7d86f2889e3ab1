/*
 * Draws the top-level windows into a grid of character cells and maps cells back to window
 * coordinates. render() centres each window, turns pixels into cells by the dialog base units,
 * draws the children recursively and then runs the overlays, so open lists and tool tips lie on
 * top. On the way it records where each window, control and open list was put. pointAt(),
 * dropItemAt() and fits() answer from these records, so they describe the last frame, not changes
 * made since.
 */
#include "tui/Renderer.h"

#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Metrics.h"
#include "ui/Ui.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kp::tui {

using namespace kp::ui;

namespace {

// A static inside the function is built on first use, so a painter can be registered during static
// initialisation, whatever order the files are initialised in.
std::map<std::string, Renderer::Painter> &painters()
{
    static std::map<std::string, Renderer::Painter> registered;
    return registered;
}

// Kept apart from the painters because a class may have a painter and no hit test.
std::map<std::string, Renderer::HitTest> &hitTests()
{
    static std::map<std::string, Renderer::HitTest> registered;
    return registered;
}

// The right and bottom limits are exclusive, so adjoining rectangles never both hold a cell.
bool holds(const CellRect &r, int row, int column)
{
    return row >= r.row && row < r.row + r.rows && column >= r.column && column < r.column + r.columns;
}

// Grey text: red, green and blue alike and neither black nor white.
bool isGrey(uint32_t color)
{
    // The low byte is red. 0x808080 counts as grey, while 0x000000 and 0xFFFFFF do not.
    const uint32_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    return red == green && green == blue && red != 0 && red != 0xFF;
}

// Rounds up, with 0 for zero or negative sizes: 17 by 8 gives 24 / 8 = 3, and 16 by 8 gives 23 / 8
// = 2.
int ceilDiv(int value, int by)
{
    return value <= 0 ? 0 : (value + by - 1) / by;
}

// Returns at least one line, even for empty text, and an empty last line after a closing line
// feed. The carriage returns are removed, so a caller that needs offsets into the original text
// must add them back, as field() does.
std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// Words wrapped to `width` columns.
std::vector<std::string> wrap(const std::string &text, int width)
{
    std::vector<std::string> out;
    for (const std::string &line : splitLines(text)) {
        std::string rest = line;
        // The test for a positive width keeps the loop finite: with a width of 0 the cut would be
        // at 0 and `rest` would not get shorter.
        while (static_cast<int>(rest.size()) > width && width > 0) {
            // The search starts at index `width` itself, so a word that ends exactly at the limit
            // stays on its line: "ab cd ef" at width 5 gives "ab cd" and "ef". With no blank, or
            // only a leading one, the word is cut hard at the width.
            size_t cut = rest.rfind(' ', static_cast<size_t>(width));
            if (cut == std::string::npos || cut == 0)
                cut = static_cast<size_t>(width);
            out.push_back(rest.substr(0, cut));
            rest = rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
        }
        out.push_back(rest);
    }
    return out;
}

void frame(Screen &screen, const CellRect &r, const std::string &title, uint8_t attributes)
{
    // Anything smaller than two by two cells has no room for four corners and is left undrawn.
    if (r.rows < 2 || r.columns < 2)
        return;
    screen.put(r.row, r.column, '+', attributes);
    screen.fill(r.row, r.column + 1, r.columns - 2, '-', attributes);
    screen.put(r.row, r.column + r.columns - 1, '+', attributes);
    for (int i = 1; i < r.rows - 1; ++i) {
        screen.put(r.row + i, r.column, '|', attributes);
        screen.put(r.row + i, r.column + r.columns - 1, '|', attributes);
    }
    screen.put(r.row + r.rows - 1, r.column, '+', attributes);
    screen.fill(r.row + r.rows - 1, r.column + 1, r.columns - 2, '-', attributes);
    screen.put(r.row + r.rows - 1, r.column + r.columns - 1, '+', attributes);
    // The title gets r.columns - 4 cells from the third column on, so the corners and one dash
    // next to each survive even when it is cut.
    if (!title.empty())
        screen.text(r.row, r.column + 2, " " + title + " ", r.columns - 4, attributes);
}

// A line as the terminal shows it: a character to a cell, a tab as blanks
// to the next stop, and for every byte the column it starts in.
struct ShownLine
{
    std::u32string cells;
    std::vector<size_t> columnOf; // one more than the line has bytes
};

constexpr size_t kTabStop = 8;

// For "a", a tab and "b" the cells are "a", seven blanks and "b", and columnOf is 0, 1, 8, 9. The
// extra last entry gives a caret behind the text its column.
ShownLine layOut(const std::string &line)
{
    ShownLine shown;
    shown.columnOf.assign(line.size() + 1, 0);
    size_t at = 0, length = 0;
    while (at < line.size()) {
        const char32_t ch = decodeAt(line, at, length);
        // All bytes of a multi-byte character map to the column of that character, so an offset
        // into its middle still finds a cell. The loop relies on decodeAt() giving a length of at
        // least 1 to move on.
        for (size_t i = 0; i < length; ++i)
            shown.columnOf[at + i] = shown.cells.size();
        if (ch == U'\t')
            shown.cells.append(kTabStop - shown.cells.size() % kTabStop, U' ');
        else
            shown.cells.push_back(ch);
        at += length;
    }
    shown.columnOf[line.size()] = shown.cells.size();
    return shown;
}

// A text field: `focused` shows it in reverse with the caret cell plain,
// and the selected text plain as well.
void field(Screen &screen, const CellRect &r, const std::string &text, size_t caret, bool focused, bool multiLine,
           size_t firstLine, uint8_t base, size_t selectFrom = 0, size_t selectTo = 0)
{
    // `base` is the plain look. With the focus the field is reversed, and the caret and the
    // selection stand out by going back to `base`.
    const uint8_t attributes = static_cast<uint8_t>(base | (focused ? kReverse : 0));
    std::vector<std::string> lines = multiLine ? splitLines(text) : std::vector<std::string>{text};
    // Where the caret lies: line and byte within it; where each line starts.
    size_t caretLine = 0, caretByte = caret;
    std::vector<size_t> starts;
    size_t seen = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        starts.push_back(seen);
        // Both ends count as inside, so a caret behind the last character still belongs to that
        // line and not to the next.
        if (multiLine && caret >= seen && caret <= seen + lines[i].size())
            caretLine = i, caretByte = caret - seen;
        seen += lines[i].size() + 2;
    }
    size_t top = multiLine ? firstLine : 0;
    if (focused && multiLine) {
        if (caretLine < top)
            top = caretLine;
        else if (caretLine >= top + static_cast<size_t>(std::max(1, r.rows)))
            top = caretLine - static_cast<size_t>(std::max(1, r.rows)) + 1;
    }
    for (int i = 0; i < r.rows; ++i) {
        screen.fill(r.row + i, r.column, r.columns, ' ', attributes);
        const size_t index = top + static_cast<size_t>(i);
        if (index >= lines.size())
            continue;
        const ShownLine shown = layOut(lines[index]);
        // On lines other than the caret's the byte offset may lie past the end; the cap keeps the
        // index inside columnOf.
        const size_t caretColumn = shown.columnOf[std::min(caretByte, lines[index].size())];
        size_t shift = 0;
        // Scrolls only the caret's line sideways so that the caret takes the last cell: with 10
        // columns and the caret in column 12 the shift is 3, and the caret lands in cell 9.
        if (focused && index == caretLine && caretColumn >= static_cast<size_t>(r.columns))
            shift = caretColumn - static_cast<size_t>(r.columns) + 1;
        // The selection's columns on this line.
        const size_t lineStart = starts[index];
        size_t selFrom = 0, selTo = 0;
        // Clips the selection, given in bytes of the whole text, to this line. With lines "ab" and
        // "cd" starting at 0 and 4, a selection from 1 to 5 marks column 1 of the first and column
        // 0 of the second. Where nothing is selected both limits stay 0 and no column matches.
        if (focused && selectTo > selectFrom && selectFrom <= lineStart + lines[index].size() && selectTo > lineStart) {
            selFrom = shown.columnOf[std::min(lines[index].size(), selectFrom > lineStart ? selectFrom - lineStart : 0)];
            selTo = shown.columnOf[std::min(lines[index].size(), selectTo - lineStart)];
        }
        for (size_t column = shift; column < shown.cells.size() && column - shift < static_cast<size_t>(r.columns);
             ++column) {
            const bool selected = column >= selFrom && column < selTo;
            screen.putCode(r.row + i, r.column + static_cast<int>(column - shift), shown.cells[column],
                           selected ? base : attributes);
        }
        // Drawn after the text because it overwrites a cell of it. A caret at the end of the line
        // gets a blank cell, and while there is a selection no separate caret is shown.
        if (focused && index == caretLine && !(selectTo > selectFrom))
            screen.putCode(r.row + i, r.column + static_cast<int>(caretColumn - shift),
                           caretColumn < shown.cells.size() ? shown.cells[caretColumn] : U' ', base);
    }
}

// A caption without its "&" marks, the marked letter underlined. The cells used.
int caption(Screen &screen, int row, int column, const std::string &text, int width, uint8_t attributes)
{
    std::string plain;
    size_t marked = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        // "&&" stands for a plain "&" and marks nothing, a "&" at the very end is kept, and only
        // the first marked letter is remembered.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && marked == std::string::npos)
                marked = plain.size();
        }
        plain += text[i];
    }
    const int used = screen.text(row, column, plain, width, attributes);
    // A marked letter that was cut off gets no underline, as it would otherwise be put on a cell
    // outside the caption.
    if (marked != std::string::npos && static_cast<int>(marked) < used) {
        // The marked letter's cell: the characters before it, counted in cells.
        const int at = static_cast<int>(decodeUtf8(plain.substr(0, marked)).size());
        screen.putCode(row, column + at, screen.at(row, column + at).ch,
                       static_cast<uint8_t>(attributes | kUnderline));
    }
    return used;
}

// Strips the "&" marks by the same rule as caption(), so the width worked out before drawing
// agrees with the cells drawn.
int captionWidth(const std::string &text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return static_cast<int>(decodeUtf8(plain).size());
}

// The nearest of the terminal's eight colours to a window colour.
uint8_t terminalColor(uint32_t color)
{
    const uint32_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    // Each channel counts as on from 128: 0x0000FF gives red, 0x00FFFF red and green together, and
    // 0x404040 none of the three.
    return static_cast<uint8_t>((red >= 128 ? kRed : 0) | (green >= 128 ? kGreen : 0) | (blue >= 128 ? kBlue : 0));
}

struct TabLabel
{
    // `column` is a screen column, not one relative to the control; `columns` includes the blanks
    // on both sides but not the bar.
    int index, column, columns;
};

// Where the tabs' labels lie: " label " and a bar after each, as many as
// the control's width holds whole.
std::vector<TabLabel> tabLabels(const TabControl &tabs, const CellRect &r)
{
    std::vector<TabLabel> labels;
    int column = r.column;
    for (int i = 0; i < tabs.count(); ++i) {
        const int width = captionWidth(tabs.items()[static_cast<size_t>(i)].text) + 2;
        // Stops at the first label that does not fit, so narrower ones after it are left out too.
        // draw() and pointAt() both use this list, which keeps clicks in step with what is shown.
        if (column + width > r.column + r.columns)
            break;
        labels.push_back(TabLabel{i, column, width});
        // With the control at column 5 and labels of three letters, each takes 5 cells and a bar,
        // so they start at 5, 11 and 17.
        column += width + 1;
    }
    return labels;
}

// The low two bits of a STATIC's style hold its alignment; the remaining bits are masked off
// before the comparison.
constexpr uint32_t SS_TYPEMASK = 0x3;
constexpr uint32_t SS_CENTER = 0x1;
constexpr uint32_t SS_RIGHT = 0x2;

} // namespace

void Renderer::registerPainter(const std::string &className, Painter painter, HitTest hitTest)
{
    // Registering a class name again replaces its painter. Without a hit test an older one is
    // erased, since it would describe the layout of the painter just replaced.
    painters()[className] = std::move(painter);
    if (hitTest)
        hitTests()[className] = std::move(hitTest);
    else
        hitTests().erase(className);
}

bool Renderer::dropItemAt(int row, int column, ComboBox *&combo, int &index) const
{
    // The box may have been destroyed or closed since the last frame, so isWindow() has to be
    // asked before droppedDown() touches it.
    if (!cDropped || !isWindow(cDropped) || !cDropped->droppedDown() || row < cDropArea.row ||
        row >= cDropArea.row + cDropArea.rows || column < cDropArea.column ||
        column >= cDropArea.column + cDropArea.columns)
        return false;
    combo = cDropped;
    const int line = row - cDropArea.row - 1;
    // The first and last rows are the frame and give -1 while the result stays true, so a click
    // there still belongs to the list. With the area at row 10 and 5 rows high, rows 11 to 13 are
    // items, counted from dropTop().
    index = line >= 0 && line < cDropArea.rows - 2 ? cDropped->dropTop() + line : -1;
    return true;
}

void Renderer::render(Screen &screen)
{
    screen.clear();
    cPlacements.clear();
    cDrawn.clear();
    // Forgotten for each frame; draw() sets it again when it meets an open box.
    cDropped = nullptr;
    // Later windows are painted over earlier ones, which is why the last placement is the one on
    // top.
    for (Window *window : topLevelWindows()) {
        if (!window->isVisible())
            continue;
        Placement placement;
        placement.window = window;
        // The two extra cells are the frame's, which lies outside the window's own area.
        const int columns = ceilDiv(window->rect().width(), kDialogBaseUnitX) + 2;
        const int rows = ceilDiv(window->rect().height(), kDialogBaseUnitY) + 2;
        if (columns > screen.columns() || rows > screen.rows()) {
            // Scaled down, captions would be cut and controls drawn over one
            // another: the window says what it needs instead.
            cPlacements.push_back(Placement{window, 0, 0, 0, 0, 0.0});
            // Wipes the windows drawn so far as well, so the notice stands alone.
            screen.clear();
            std::vector<std::string> lines{window->text(), ""};
            for (const std::string &line :
                 {"This window needs a terminal of at least " + std::to_string(columns) + " x " + std::to_string(rows) +
                      " (columns x rows); this one is " + std::to_string(screen.columns()) + " x " +
                      std::to_string(screen.rows()) + ".",
                  std::string("Please enlarge it. Escape or Ctrl-C leaves.")})
                for (const std::string &part : wrap(line, screen.columns()))
                    lines.push_back(part);
            // Centres the notice; the lower limit of 0 keeps its first lines visible when it has
            // more lines than the screen has rows.
            const int top = std::max(0, (screen.rows() - static_cast<int>(lines.size())) / 2);
            for (size_t i = 0; i < lines.size(); ++i) {
                const int width = static_cast<int>(decodeUtf8(lines[i]).size());
                screen.text(top + static_cast<int>(i), std::max(0, (screen.columns() - width) / 2), lines[i],
                            screen.columns(), i == 0 ? kBold : 0);
            }
            continue;
        }
        placement.scale = 1.0;
        placement.columns = columns;
        placement.rows = rows;
        placement.column = std::max(0, (screen.columns() - placement.columns) / 2);
        placement.row = std::max(0, (screen.rows() - placement.rows) / 2);
        // Pushed before the children are drawn, because draw() takes the last index of cPlacements
        // as the window it works on.
        cPlacements.push_back(placement);
        // Overlays belong to one window: they run right after its children, so a window higher up
        // covers the open list of one below.
        cOverlays.clear();
        for (int r = 0; r < placement.rows; ++r)
            screen.fill(placement.row + r, placement.column, placement.columns, ' ');
        frame(screen, CellRect{placement.row, placement.column, placement.rows, placement.columns}, window->text(),
              kBold);
        for (Window *child : window->children())
            draw(screen, *child, placement);
        for (const auto &overlay : cOverlays)
            overlay(screen);
    }
}

CellRect Renderer::cellsOf(Window &window, const Placement &placement) const
{
    const Rect screen = window.screenRect();
    const Rect origin = placement.window->screenRect();
    // Both edges are rounded down and then subtracted, so neighbours that share a pixel edge share
    // a cell edge too. With a base unit of 8, a control from 12 to 36 pixels covers cells 1 to 3:
    // floor(1.5) is 1, floor(4.5) is 4. The 1 added to the position steps over the frame.
    const double sx = placement.scale / kDialogBaseUnitX, sy = placement.scale / kDialogBaseUnitY;
    CellRect r;
    r.column = placement.column + 1 + static_cast<int>(std::floor((screen.left - origin.left) * sx));
    r.row = placement.row + 1 + static_cast<int>(std::floor((screen.top - origin.top) * sy));
    // A control narrower than a cell still gets one, so it stays visible and can be clicked.
    r.columns = std::max(1, static_cast<int>(std::floor((screen.right - origin.left) * sx)) + placement.column + 1 -
                                r.column);
    r.rows = std::max(1, static_cast<int>(std::floor((screen.bottom - origin.top) * sy)) + placement.row + 1 - r.row);
    return r;
}

bool Renderer::fits() const
{
    // A scale of 0 marks a window too large for the screen. Only the top window is asked, and
    // having no windows counts as fitting.
    return cPlacements.empty() || cPlacements.back().scale > 0.0;
}

bool Renderer::pointAt(int row, int column, Point &screen) const
{
    // Goes from the top window down, so where windows overlap the upper one takes the point. The
    // decrement inside the condition lets the unsigned index reach 0 without wrapping in the body.
    for (size_t index = cPlacements.size(); index-- > 0;) {
        const Placement &p = cPlacements[index];
        if (p.scale <= 0.0)
            return false; // a window too large for the terminal shows no controls
        if (row < p.row || row >= p.row + p.rows || column < p.column || column >= p.column + p.columns)
            continue;
        const Rect origin = p.window->screenRect();
        // The reverse of cellsOf(): one cell is taken off for the frame, and 0.5 aims at the
        // cell's middle. With a base unit of 8, the fifth cell inside the frame gives 4.5 * 8 = 36
        // pixels from the window's left edge.
        screen.x = origin.left + static_cast<int>(((column - p.column - 1) + 0.5) * kDialogBaseUnitX / p.scale);
        screen.y = origin.top + static_cast<int>(((row - p.row - 1) + 0.5) * kDialogBaseUnitY / p.scale);
        // The middle of the cell may fall just outside the control drawn there, whose edge lies
        // inside the cell; the point goes to that control, as the user sees it.
        for (auto drawn = cDrawn.rbegin(); drawn != cDrawn.rend(); ++drawn) {
            // Searching backwards finds children before their parents, as draw() records a parent
            // first. isWindow() must precede the later uses of the pointer, since the control may
            // have gone since the frame was drawn.
            if (drawn->placement != index || !isWindow(drawn->window) || !holds(drawn->cells, row, column))
                continue;
            const Rect own = drawn->window->screenRect();
            // A grid draws a row per line whatever its rows' height; only it knows which cell a line shows.
            Point client;
            const auto hit = hitTests().find(drawn->window->className());
            auto *tabs = dynamic_cast<TabControl *>(drawn->window);
            if (tabs && row == drawn->cells.row) {
                // A tab's label stands for the tab, wherever the control keeps it.
                for (const TabLabel &label : tabLabels(*tabs, drawn->cells))
                    if (column >= label.column && column < label.column + label.columns) {
                        // Labels are packed by text width and need not lie over the control's own
                        // tab areas, so the point moves to the middle of the tab's rectangle,
                        // shifted from the control's coordinates to the screen's.
                        const Rect item = tabs->itemRect(label.index);
                        screen = Point{own.left + (item.left + item.right) / 2, own.top + (item.top + item.bottom) / 2};
                    }
            } else if (hit != hitTests().end() && hit->second(*drawn->window, drawn->cells, row, column, client)) {
                // The hit test answers in the control's own coordinates; its corner is added to
                // get a screen point.
                screen = Point{own.left + client.x, own.top + client.y};
            } else if (own.width() > 0 && own.height() > 0) {
                // Right and bottom are exclusive, hence the - 1. The test for a positive size
                // above matters, as std::clamp must not be given an upper limit below the lower
                // one.
                screen.x = std::clamp(screen.x, own.left, own.right - 1);
                screen.y = std::clamp(screen.y, own.top, own.bottom - 1);
            }
            break;
        }
        return true;
    }
    return false;
}

void Renderer::draw(Screen &screen, Window &window, const Placement &placement)
{
    if (!window.isVisible())
        return;
    const CellRect r = cellsOf(window, placement);
    // Recorded in drawing order, before the children, which pointAt() relies on when it searches
    // from the back. Hidden windows returned above and so cannot be hit.
    cDrawn.push_back(Drawn{&window, r, cPlacements.size() - 1});
    const bool focused = getFocus() == &window;
    // A control that cannot be reached is dimmed, and so is one with grey text.
    const uint8_t dim = window.isReachable() && !isGrey(window.textColor()) ? 0 : kDim;
    const uint8_t focus = static_cast<uint8_t>(dim | (focused ? kReverse : 0));
    const std::string &kind = window.className();

    // Registered painters are looked up first, so one can also replace the drawing of a class
    // handled below. Children are drawn afterwards in either case.
    if (const auto painter = painters().find(kind); painter != painters().end()) {
        painter->second(screen, window, r, focused);
    } else if (auto *button = dynamic_cast<Button *>(&window)) {
        switch (button->kind()) {
        case Button::Kind::GroupBox: {
            frame(screen, r, std::string(), dim);
            const int width = captionWidth(window.text()) + 2;
            if (window.text().empty() || r.columns < 5)
                break;
            // `width` counts the blank on each side. In a frame of 12 columns a title of 7 letters
            // has width 9: too wide for the usual two cells of edge, but it fits after moving one
            // cell left.
            if (width <= r.columns - 3) {
                // The title one cell further left when it would be cut otherwise.
                const int left = width <= r.columns - 4 ? 2 : 1;
                screen.put(r.row, r.column + left, ' ', dim);
                const int used = caption(screen, r.row, r.column + left + 1, window.text(), r.columns - left - 2, dim);
                screen.put(r.row, r.column + left + 1 + used, ' ', dim);
                break;
            }
            // A title longer than the frame goes on inside it, on the rows below its top edge.
            std::string plain;
            for (size_t i = 0; i < window.text().size(); ++i) {
                if (window.text()[i] == '&' && i + 1 < window.text().size())
                    ++i;
                plain += window.text()[i];
            }
            // The frame has at least 5 columns here, so the wrap width is at least 1.
            const std::vector<std::string> lines = wrap(plain, r.columns - 4);
            // The limit of r.rows - 1 keeps the title off the bottom edge; lines that do not fit
            // above it are dropped.
            for (size_t i = 0; i < lines.size() && static_cast<int>(i) < r.rows - 1; ++i) {
                const int row = r.row + static_cast<int>(i);
                if (i == 0)
                    screen.put(row, r.column + 1, ' ', dim);
                const int used = screen.text(row, r.column + 2, lines[i], r.columns - 4, dim);
                if (i == 0)
                    screen.put(row, r.column + 2 + used, ' ', dim);
            }
            break;
        }
        case Button::Kind::CheckBox:
        case Button::Kind::Radio: {
            const bool check = button->kind() == Button::Kind::CheckBox;
            // Each mark is four cells wide with its blank, which is why the caption starts at
            // column 4.
            const std::string box = check ? (button->checked() ? "[x] " : "[ ] ") : (button->checked() ? "(*) " : "( ) ");
            screen.text(r.row, r.column, box, r.columns, focus);
            caption(screen, r.row, r.column + 4, window.text(), r.columns - 4, focus);
            break;
        }
        default: {
            const bool isDefault = button->kind() == Button::Kind::DefPush;
            const int width = captionWidth(window.text()) + 2;
            // A caption wider than its button spreads evenly to both sides,
            // inside the window, as a narrower font would have kept it whole.
            int left = r.column + (r.columns - width) / 2;
            const int windowLeft = placement.column + 1, windowRight = placement.column + placement.columns - 1;
            // The inner max keeps the limits in order when the caption is wider than the whole
            // window; the button then starts at the window's left edge and its caption is cut on
            // the right.
            left = std::clamp(left, windowLeft, std::max(windowLeft, windowRight - width));
            // The middle row, or the upper of the two middle ones: a height of 3 gives the second
            // row, a height of 2 the first.
            const int row = r.row + (r.rows - 1) / 2;
            const uint8_t a = static_cast<uint8_t>(focus | (button->pressed() ? kBold : 0));
            screen.put(row, left, isDefault ? '<' : '[', a);
            const int used = caption(screen, row, left + 1, window.text(), windowRight - left - 2, a);
            screen.put(row, left + 1 + used, isDefault ? '>' : ']', a);
            break;
        }
        }
    } else if (auto *spin = dynamic_cast<SpinBox *>(&window)) {
        CellRect text = r;
        // The last two cells are kept for the arrows; a very narrow box still gets one cell of
        // text.
        text.columns = std::max(1, r.columns - 2);
        field(screen, text, spin->text(), spin->caret(), focused, false, 0, dim, spin->selectionStart(),
              spin->selectionEnd());
        screen.text(r.row, r.column + text.columns, "^v", 2, dim);
    } else if (auto *edit = dynamic_cast<Edit *>(&window)) {
        field(screen, r, edit->text(), edit->caret(), focused, edit->multiLine(), edit->firstVisibleLine(), dim,
              edit->selectionStart(), edit->selectionEnd());
    } else if (auto *combo = dynamic_cast<ComboBox *>(&window)) {
        CellRect text{r.row, r.column, 1, std::max(1, r.columns - 2)};
        if (combo->editable()) {
            // The caret is drawn behind the text, and the selection is either the whole text or
            // nothing.
            field(screen, text, combo->text(), combo->text().size(), focused, false, 0, dim, 0,
                  combo->textSelected() ? combo->text().size() : 0);
        } else {
            screen.fill(r.row, r.column, text.columns, ' ', focus);
            screen.text(r.row, r.column, combo->text(), text.columns, focus);
        }
        screen.text(r.row, r.column + text.columns, " v", 2, dim);
        if (combo->droppedDown()) {
            // The open list: at most nine rows in a frame, below the box or,
            // where the window ends first, above it; always inside the window.
            const int shown = std::min(combo->count(), ComboBox::kDropRows);
            const int height = shown + 2;
            const int windowTop = placement.row + 1, windowBottom = placement.row + placement.rows - 1;
            int top = r.row + 1;
            // Bottom limits are exclusive. With the box in row 15, a window area from 1 to 20 and
            // 5 items, the height is 7: 16 + 7 passes 20, so the list goes above, from row 8 to
            // 14. If neither side has room it is pushed up from the bottom edge and may cover the
            // box.
            if (top + height > windowBottom)
                top = r.row - height >= windowTop ? r.row - height : std::max(windowTop, windowBottom - height);
            const int width = std::min(r.columns + 2, placement.columns - 2);
            const int left = std::clamp(r.column - 1, placement.column + 1,
                                        std::max(placement.column + 1, placement.column + placement.columns - 1 - width));
            ComboBox *open = combo;
            // Put off until all children of the window are drawn, or controls drawn later would
            // cover the list. The position is captured by value because the locals are gone by
            // then.
            cOverlays.push_back([open, top, left, width, shown](Screen &s) {
                for (int i = 0; i < shown + 2; ++i)
                    s.fill(top + i, left, width, ' ');
                frame(s, CellRect{top, left, shown + 2, width}, std::string(), 0);
                const int first = open->dropTop();
                for (int i = 0; i < shown; ++i) {
                    const int index = first + i;
                    const uint8_t a = index == open->curSel() ? kReverse : 0;
                    s.fill(top + 1 + i, left + 1, width - 2, ' ', a);
                    s.text(top + 1 + i, left + 1, open->itemText(index), width - 2, a);
                }
                // Rows above or below the ones shown.
                if (first > 0)
                    s.put(top, left + width - 2, '^', 0);
                if (first + shown < open->count())
                    s.put(top + shown + 1, left + width - 2, 'v', 0);
            });
            // The same rectangle the overlay draws, kept for dropItemAt().
            cDropArea = CellRect{top, left, height, width};
            cDropped = combo;
        }
    } else if (auto *list = dynamic_cast<ListBox *>(&window)) {
        for (int i = 0; i < r.rows; ++i) {
            const int index = list->topIndex() + i;
            // The row is cleared before the test, so rows past the last item come out blank.
            screen.fill(r.row + i, r.column, r.columns, ' ', dim);
            if (index >= list->count())
                continue;
            const bool selected = list->isSelected(index);
            // A selected item is reversed while the list has the focus and only bold without it,
            // so the focus can be told from the selection.
            const uint8_t a = static_cast<uint8_t>(dim | (selected ? (focused ? kReverse : kBold) : 0));
            const std::string mark = focused && index == list->caretIndex() ? ">" : " ";
            screen.text(r.row + i, r.column, mark + list->itemText(index), r.columns, a);
        }
        // A list with the focus and no item at the caret (or none at all) still shows it has the focus.
        if (focused && (list->caretIndex() < list->topIndex() || list->caretIndex() >= list->topIndex() + r.rows))
            screen.put(r.row, r.column, '>', static_cast<uint8_t>(dim | kReverse));
    } else if (auto *tabs = dynamic_cast<TabControl *>(&window)) {
        for (const TabLabel &label : tabLabels(*tabs, r)) {
            const uint8_t a = static_cast<uint8_t>(
                dim | (label.index == tabs->curSel() ? (focused ? kReverse : kBold) : 0));
            screen.put(r.row, label.column, ' ', a);
            caption(screen, r.row, label.column + 1, tabs->items()[static_cast<size_t>(label.index)].text,
                    label.columns - 2, a);
            screen.put(r.row, label.column + label.columns - 1, ' ', a);
            screen.put(r.row, label.column + label.columns, '|', dim);
        }
        screen.fill(r.row + 1, r.column, r.columns, '-', dim);
    } else if (auto *gauge = dynamic_cast<Gauge *>(&window)) {
        const std::string percent = " " + std::to_string(gauge->percent()) + "%";
        // The brackets and the percentage are taken off first. At 50% in 26 columns, 4 cells go to
        // the text and 2 to the brackets, leaving a bar of 20 with 10 filled.
        const int bar = std::max(0, r.columns - 2 - static_cast<int>(percent.size()));
        const int filled = bar * gauge->percent() / 100;
        screen.text(r.row, r.column, "[" + std::string(static_cast<size_t>(filled), '#') +
                                         std::string(static_cast<size_t>(bar - filled), ' ') + "]" + percent,
                    r.columns, dim);
        // The bar in the gauge's colours.
        screen.color(r.row, r.column + 1, filled, terminalColor(gauge->foreground()),
                     terminalColor(gauge->background()));
        screen.color(r.row, r.column + 1 + filled, bar - filled, kDefaultColor, terminalColor(gauge->background()));
    } else if (auto *tip = dynamic_cast<ToolTip *>(&window)) {
        if (tip->shown()) {
            const Point at = tip->position();
            const Rect origin = placement.window->screenRect();
            // The tip's position is in screen pixels and is converted relative to the window, with
            // one cell added for the frame as in cellsOf().
            const int row = placement.row + 1 + static_cast<int>((at.y - origin.top) * placement.scale / kDialogBaseUnitY);
            const int column =
                placement.column + 1 + static_cast<int>((at.x - origin.left) * placement.scale / kDialogBaseUnitX);
            const std::string text = tip->text();
            // The text is copied into the overlay, which runs only after the other children are
            // drawn.
            cOverlays.push_back([row, column, text](Screen &s) { s.text(row, column, " " + text + " ", 80, kReverse); });
        }
        return;
    } else if (kind == "Picture") {
        screen.text(r.row, r.column, "[" + window.text() + "]", r.columns, dim);
    } else if (kind == "STATIC" || kind == "StatusPanel") {
        const std::vector<std::string> lines = wrap(window.text(), r.columns);
        const uint32_t align = kind == "STATIC" ? window.style() & SS_TYPEMASK : 0;
        for (int i = 0; i < r.rows && i < static_cast<int>(lines.size()); ++i) {
            const std::string &line = lines[static_cast<size_t>(i)];
            const int width = static_cast<int>(decodeUtf8(line).size());
            // A line of 10 in 20 columns starts at 5 when centred and at 10 when set right; the
            // lower limit of 0 keeps an overlong line at the left edge.
            const int left = align == SS_CENTER  ? std::max(0, (r.columns - width) / 2)
                             : align == SS_RIGHT ? std::max(0, r.columns - width)
                                                 : 0;
            screen.text(r.row + i, r.column + left, line, r.columns - left, dim);
        }
    }
    // Children come after their parent's own drawing and so lie on top of it, for example the
    // controls on a tab control's page.
    for (Window *child : window.children())
        draw(screen, *child, placement);
}

} // namespace kp::tui
