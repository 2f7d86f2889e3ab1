#ifndef KP_TUI_SCREEN_H
#define KP_TUI_SCREEN_H

#include <cstdint>
#include <string>
#include <vector>

namespace kp::tui {

constexpr uint8_t kBold = 1;
constexpr uint8_t kDim = 2;
constexpr uint8_t kReverse = 4;
constexpr uint8_t kUnderline = 8;

// The eight colours of a terminal, by their numbers; kDefaultColor leaves
// the terminal's own.
constexpr uint8_t kDefaultColor = 0xFF;
constexpr uint8_t kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6, kWhite = 7;

struct Cell
{
    // One character (a Unicode code point); never a control character.
    char32_t ch = ' ';
    uint8_t attributes = 0;
    uint8_t foreground = kDefaultColor;
    uint8_t background = kDefaultColor;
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
    // One byte as one cell: a control byte or a byte of a multi-byte
    // character shows as "?".
    void put(int row, int column, char ch, uint8_t attributes = 0);
    void putCode(int row, int column, char32_t ch, uint8_t attributes = 0);
    // Writes UTF-8 text from (row, column), a character to a cell, cut at
    // `width` cells (and the edge). Bytes that are no character and
    // control characters show as "?". The cells used.
    int text(int row, int column, const std::string &text, int width, uint8_t attributes = 0);
    void fill(int row, int column, int width, char ch, uint8_t attributes = 0);
    // Colours the cells of a stretch of a row (kDefaultColor: unchanged).
    void color(int row, int column, int width, uint8_t foreground, uint8_t background = kDefaultColor);
    Cell at(int row, int column) const;
    // Without colours only the attributes are written.
    void setMonochrome(bool monochrome) { cMonochrome = monochrome; }
    bool monochrome() const { return cMonochrome; }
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
    bool cMonochrome = false;
};

// The characters of UTF-8 text, one code point each; a byte that starts
// no well-formed character becomes U+FFFD.
std::u32string decodeUtf8(const std::string &text);
// The character that starts at byte `at` (< size) and its length in bytes.
char32_t decodeAt(const std::string &text, size_t at, size_t &length);
// The UTF-8 bytes of one code point.
std::string encodeUtf8(char32_t ch);
// Whether a code point may be sent to a terminal as it is.
bool printable(char32_t ch);

} // namespace kp::tui

#endif
