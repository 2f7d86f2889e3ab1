#ifndef KP_TUI_SCREEN_H
#define KP_TUI_SCREEN_H

#include <cstdint>
#include <string>
#include <vector>

namespace kp::tui {

constexpr uint8_t kBold = 1;
constexpr uint8_t kDim = 2;
constexpr uint8_t kReverse = 4;

struct Cell
{
    char ch = ' ';
    uint8_t attributes = 0;
    bool operator==(const Cell &) const = default;
};

// A frame of cells. flush() writes only the cells that differ from the
// frame written before, so a slow terminal is not held up.
class Screen
{
public:
    void resize(int rows, int columns);
    int rows() const { return cRows; }
    int columns() const { return cColumns; }
    void clear();
    void put(int row, int column, char ch, uint8_t attributes = 0);
    // Writes text from (row, column), cut at `width` cells (and the edge).
    void text(int row, int column, const std::string &text, int width, uint8_t attributes = 0);
    void fill(int row, int column, int width, char ch, uint8_t attributes = 0);
    Cell at(int row, int column) const;
    // The bytes that bring the terminal from the last frame to this one.
    std::string flush();
    // Forgets what the terminal shows, so the next flush writes everything.
    void invalidate();

private:
    int cRows = 0;
    int cColumns = 0;
    std::vector<Cell> cCells;
    std::vector<Cell> cShown;
    bool cShownValid = false;
};

} // namespace kp::tui

#endif
