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

std::map<std::string, Renderer::Painter> &painters()
{
    static std::map<std::string, Renderer::Painter> registered;
    return registered;
}

std::map<std::string, Renderer::HitTest> &hitTests()
{
    static std::map<std::string, Renderer::HitTest> registered;
    return registered;
}

bool holds(const CellRect &r, int row, int column)
{
    return row >= r.row && row < r.row + r.rows && column >= r.column && column < r.column + r.columns;
}

// Grey text: red, green and blue alike and neither black nor white.
bool isGrey(uint32_t color)
{
    const uint32_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    return red == green && green == blue && red != 0 && red != 0xFF;
}

int ceilDiv(int value, int by)
{
    return value <= 0 ? 0 : (value + by - 1) / by;
}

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
        while (static_cast<int>(rest.size()) > width && width > 0) {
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
    if (!title.empty())
        screen.text(r.row, r.column + 2, " " + title + " ", r.columns - 4, attributes);
}

// A text field: `focused` shows it in reverse with the caret cell plain.
void field(Screen &screen, const CellRect &r, const std::string &text, size_t caret, bool focused, bool multiLine,
           size_t firstLine, uint8_t base)
{
    const uint8_t attributes = static_cast<uint8_t>(base | (focused ? kReverse : 0));
    std::vector<std::string> lines = multiLine ? splitLines(text) : std::vector<std::string>{text};
    // Where the caret lies: line and column.
    size_t caretLine = 0, caretColumn = caret;
    if (multiLine) {
        size_t seen = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (caret <= seen + lines[i].size()) {
                caretLine = i, caretColumn = caret - seen;
                break;
            }
            seen += lines[i].size() + 2;
        }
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
        std::string line = lines[index];
        size_t shift = 0;
        if (focused && index == caretLine && caretColumn >= static_cast<size_t>(r.columns))
            shift = caretColumn - static_cast<size_t>(r.columns) + 1;
        screen.text(r.row + i, r.column, line.substr(std::min(shift, line.size())), r.columns, attributes);
        if (focused && index == caretLine)
            screen.put(r.row + i, r.column + static_cast<int>(caretColumn - shift),
                       caretColumn < line.size() ? line[caretColumn] : ' ', base);
    }
}

} // namespace

void Renderer::registerPainter(const std::string &className, Painter painter, HitTest hitTest)
{
    painters()[className] = std::move(painter);
    if (hitTest)
        hitTests()[className] = std::move(hitTest);
    else
        hitTests().erase(className);
}

void Renderer::render(Screen &screen)
{
    screen.clear();
    cPlacements.clear();
    cDrawn.clear();
    for (Window *window : topLevelWindows()) {
        if (!window->isVisible())
            continue;
        Placement placement;
        placement.window = window;
        const int columns = ceilDiv(window->rect().width(), kDialogBaseUnitX) + 2;
        const int rows = ceilDiv(window->rect().height(), kDialogBaseUnitY) + 2;
        placement.scale = std::min({1.0, double(screen.columns()) / columns, double(screen.rows()) / rows});
        placement.columns = std::max(2, static_cast<int>(std::floor(columns * placement.scale)));
        placement.rows = std::max(2, static_cast<int>(std::floor(rows * placement.scale)));
        placement.column = std::max(0, (screen.columns() - placement.columns) / 2);
        placement.row = std::max(0, (screen.rows() - placement.rows) / 2);
        cPlacements.push_back(placement);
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
    const double sx = placement.scale / kDialogBaseUnitX, sy = placement.scale / kDialogBaseUnitY;
    CellRect r;
    r.column = placement.column + 1 + static_cast<int>(std::floor((screen.left - origin.left) * sx));
    r.row = placement.row + 1 + static_cast<int>(std::floor((screen.top - origin.top) * sy));
    r.columns = std::max(1, static_cast<int>(std::floor((screen.right - origin.left) * sx)) + placement.column + 1 -
                                r.column);
    r.rows = std::max(1, static_cast<int>(std::floor((screen.bottom - origin.top) * sy)) + placement.row + 1 - r.row);
    return r;
}

bool Renderer::pointAt(int row, int column, Point &screen) const
{
    for (size_t index = cPlacements.size(); index-- > 0;) {
        const Placement &p = cPlacements[index];
        if (row < p.row || row >= p.row + p.rows || column < p.column || column >= p.column + p.columns)
            continue;
        const Rect origin = p.window->screenRect();
        screen.x = origin.left + static_cast<int>(((column - p.column - 1) + 0.5) * kDialogBaseUnitX / p.scale);
        screen.y = origin.top + static_cast<int>(((row - p.row - 1) + 0.5) * kDialogBaseUnitY / p.scale);
        // The middle of the cell may fall just outside the control drawn there, whose edge lies
        // inside the cell; the point goes to that control, as the user sees it.
        for (auto drawn = cDrawn.rbegin(); drawn != cDrawn.rend(); ++drawn) {
            if (drawn->placement != index || !isWindow(drawn->window) || !holds(drawn->cells, row, column))
                continue;
            const Rect own = drawn->window->screenRect();
            // A grid draws a row per line whatever its rows' height; only it knows which cell a line shows.
            Point client;
            const auto hit = hitTests().find(drawn->window->className());
            if (hit != hitTests().end() && hit->second(*drawn->window, drawn->cells, row, column, client)) {
                screen = Point{own.left + client.x, own.top + client.y};
            } else if (own.width() > 0 && own.height() > 0) {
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
    cDrawn.push_back(Drawn{&window, r, cPlacements.size() - 1});
    const bool focused = getFocus() == &window;
    const uint8_t dim = window.isReachable() && !isGrey(window.textColor()) ? 0 : kDim;
    const uint8_t focus = static_cast<uint8_t>(dim | (focused ? kReverse : 0));
    const std::string &kind = window.className();

    if (const auto painter = painters().find(kind); painter != painters().end()) {
        painter->second(screen, window, r, focused);
    } else if (auto *button = dynamic_cast<Button *>(&window)) {
        switch (button->kind()) {
        case Button::Kind::GroupBox:
            frame(screen, r, window.text(), dim);
            break;
        case Button::Kind::CheckBox:
            screen.text(r.row, r.column, std::string(button->checked() ? "[x] " : "[ ] ") + window.text(), r.columns,
                        focus);
            break;
        case Button::Kind::Radio:
            screen.text(r.row, r.column, std::string(button->checked() ? "(*) " : "( ) ") + window.text(), r.columns,
                        focus);
            break;
        default: {
            std::string label = window.text();
            std::erase(label, '&');
            label = button->kind() == Button::Kind::DefPush ? "<" + label + ">" : "[" + label + "]";
            const int left = r.column + std::max(0, (r.columns - static_cast<int>(label.size())) / 2);
            screen.text(r.row + (r.rows - 1) / 2, left, label, r.columns,
                        static_cast<uint8_t>(focus | (button->pressed() ? kBold : 0)));
            break;
        }
        }
    } else if (auto *spin = dynamic_cast<SpinBox *>(&window)) {
        CellRect text = r;
        text.columns = std::max(1, r.columns - 2);
        field(screen, text, spin->text(), spin->caret(), focused, false, 0, dim);
        screen.text(r.row, r.column + text.columns, "^v", 2, dim);
    } else if (auto *edit = dynamic_cast<Edit *>(&window)) {
        field(screen, r, edit->text(), edit->caret(), focused, edit->multiLine(), edit->firstVisibleLine(), dim);
    } else if (auto *combo = dynamic_cast<ComboBox *>(&window)) {
        CellRect text{r.row, r.column, 1, std::max(1, r.columns - 2)};
        if (combo->editable()) {
            field(screen, text, combo->text(), combo->text().size(), focused, false, 0, dim);
        } else {
            screen.fill(r.row, r.column, text.columns, ' ', focus);
            screen.text(r.row, r.column, combo->text(), text.columns, focus);
        }
        screen.text(r.row, r.column + text.columns, " v", 2, dim);
        if (combo->droppedDown()) {
            const int width = r.columns;
            const int row = r.row + 1;
            const int column = r.column;
            ComboBox *open = combo;
            cOverlays.push_back([open, row, column, width](Screen &s) {
                const int count = open->count();
                for (int i = 0; i < count; ++i) {
                    const uint8_t a = i == open->curSel() ? kReverse : 0;
                    s.fill(row + i, column, width, ' ', a);
                    s.text(row + i, column, open->itemText(i), width, a);
                }
            });
        }
    } else if (auto *list = dynamic_cast<ListBox *>(&window)) {
        for (int i = 0; i < r.rows; ++i) {
            const int index = list->topIndex() + i;
            screen.fill(r.row + i, r.column, r.columns, ' ', dim);
            if (index >= list->count())
                continue;
            const bool selected = list->isSelected(index);
            const uint8_t a = static_cast<uint8_t>(dim | (selected ? (focused ? kReverse : kBold) : 0));
            const std::string mark = focused && index == list->caretIndex() ? ">" : " ";
            screen.text(r.row + i, r.column, mark + list->itemText(index), r.columns, a);
        }
    } else if (auto *tabs = dynamic_cast<TabControl *>(&window)) {
        int column = r.column;
        for (int i = 0; i < tabs->count(); ++i) {
            const std::string label = " " + tabs->items()[static_cast<size_t>(i)].text + " ";
            const uint8_t a = static_cast<uint8_t>(
                dim | (i == tabs->curSel() ? (focused ? kReverse : kBold) : 0));
            screen.text(r.row, column, label, r.column + r.columns - column, a);
            column += static_cast<int>(label.size());
            screen.put(r.row, column++, '|', dim);
        }
        screen.fill(r.row + 1, r.column, r.columns, '-', dim);
    } else if (auto *gauge = dynamic_cast<Gauge *>(&window)) {
        const std::string percent = " " + std::to_string(gauge->percent()) + "%";
        const int bar = std::max(0, r.columns - 2 - static_cast<int>(percent.size()));
        const int filled = bar * gauge->percent() / 100;
        screen.text(r.row, r.column, "[" + std::string(static_cast<size_t>(filled), '#') +
                                         std::string(static_cast<size_t>(bar - filled), ' ') + "]" + percent,
                    r.columns, dim);
    } else if (auto *tip = dynamic_cast<ToolTip *>(&window)) {
        if (tip->shown()) {
            const Point at = tip->position();
            const Rect origin = placement.window->screenRect();
            const int row = placement.row + 1 + static_cast<int>((at.y - origin.top) * placement.scale / kDialogBaseUnitY);
            const int column =
                placement.column + 1 + static_cast<int>((at.x - origin.left) * placement.scale / kDialogBaseUnitX);
            const std::string text = tip->text();
            cOverlays.push_back([row, column, text](Screen &s) { s.text(row, column, " " + text + " ", 80, kReverse); });
        }
        return;
    } else if (kind == "Picture") {
        screen.text(r.row, r.column, "[" + window.text() + "]", r.columns, dim);
    } else if (kind == "STATIC" || kind == "StatusPanel") {
        const std::vector<std::string> lines = wrap(window.text(), r.columns);
        for (int i = 0; i < r.rows && i < static_cast<int>(lines.size()); ++i)
            screen.text(r.row + i, r.column, lines[static_cast<size_t>(i)], r.columns, dim);
    }
    for (Window *child : window.children())
        draw(screen, *child, placement);
}

} // namespace kp::tui
