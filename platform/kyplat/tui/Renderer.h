#ifndef KP_TUI_RENDERER_H
#define KP_TUI_RENDERER_H

#include "tui/Screen.h"
#include "ui/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace kp::ui {
class Window;
}

namespace kp::tui {

// Where a top-level window lies on the screen: its box (border included)
// and the factor its dialog units are scaled down by to fit.
struct Placement
{
    ui::Window *window = nullptr;
    int row = 0, column = 0, rows = 0, columns = 0;
    double scale = 1.0;
};

// A cell rectangle: first row and column, rows and columns.
struct CellRect
{
    int row = 0, column = 0, rows = 0, columns = 0;
};

// Draws the top-level windows, last on top: 4 horizontal and 8 vertical
// dialog units to a cell, scaled down evenly when the terminal is smaller,
// each box centred.
class Renderer
{
public:
    void render(Screen &screen);
    const std::vector<Placement> &placements() const { return cPlacements; }
    // The screen point (pixels) in the middle of a cell, or false when no
    // window lies there.
    bool pointAt(int row, int column, ui::Point &screen) const;

    using Painter = std::function<void(Screen &, ui::Window &, const CellRect &, bool focused)>;
    // A drawing for controls of another class (the grid plugs in here).
    static void registerPainter(const std::string &className, Painter painter);

private:
    void draw(Screen &screen, ui::Window &window, const Placement &placement);
    CellRect cellsOf(ui::Window &window, const Placement &placement) const;

    std::vector<Placement> cPlacements;
    std::vector<std::function<void(Screen &)>> cOverlays;
};

} // namespace kp::tui

#endif
