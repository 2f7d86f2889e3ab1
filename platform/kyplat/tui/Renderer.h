#ifndef KP_TUI_RENDERER_H
#define KP_TUI_RENDERER_H

#include "tui/Screen.h"
#include "ui/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace kp::ui {
class Window;
class ComboBox;
}

namespace kp::tui {

// Where a top-level window lies on the screen: its box (border included)
// and the factor its dialog units are scaled by (1; 0 for a window that
// does not fit and is not drawn).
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
// dialog units to a cell, each box centred. A window larger than the
// terminal is not squeezed: in its place the screen says the size it needs.
class Renderer
{
public:
    void render(Screen &screen);
    // Whether the window on top fitted the terminal at the last render.
    bool fits() const;
    const std::vector<Placement> &placements() const { return cPlacements; }
    // The screen point (pixels) in the middle of a cell, or false when no
    // window lies there. A cell of a control with a hit test of its own is
    // the point that control says it drew there.
    bool pointAt(int row, int column, ui::Point &screen) const;

    // Whether the cell lies on the open list of a drop-down box, and on
    // which item (-1: its frame).
    bool dropItemAt(int row, int column, ui::ComboBox *&combo, int &index) const;

    using Painter = std::function<void(Screen &, ui::Window &, const CellRect &, bool focused)>;
    // For a control whose drawing does not follow its dialog units: the
    // client point (pixels) of what it drew at a screen cell of `area`.
    using HitTest = std::function<bool(ui::Window &, const CellRect &area, int row, int column, ui::Point &client)>;
    // A drawing for controls of another class (the grid plugs in here).
    static void registerPainter(const std::string &className, Painter painter, HitTest hitTest = {});

private:
    void draw(Screen &screen, ui::Window &window, const Placement &placement);
    CellRect cellsOf(ui::Window &window, const Placement &placement) const;

    struct Drawn
    {
        ui::Window *window;
        CellRect cells;
        size_t placement;
    };

    std::vector<Placement> cPlacements;
    // Every control drawn, in drawing order, so the last one holding a cell is on top.
    std::vector<Drawn> cDrawn;
    std::vector<std::function<void(Screen &)>> cOverlays;
    ui::ComboBox *cDropped = nullptr;
    CellRect cDropArea;
};

} // namespace kp::tui

#endif
