#ifndef KP_TUI_TERMINAL_H
#define KP_TUI_TERMINAL_H

#include <string>

namespace kp::tui {

// The escape sequences the front end writes, and nothing else:
//   ESC [ row ; col H      cursor position (from 1)
//   ESC [ 2 J              erase the screen
//   ESC [ 0 ; a ; b ... m  attributes: 0 reset, 1 bold, 2 dim, 4 underline,
//                          7 reverse, 30-37 foreground, 40-47 background
// and the text itself in UTF-8, never a control character.
//   ESC [ ? 25 l / h       hide / show the cursor
//   ESC [ ? 1049 h / l     alternate screen on / off
//   ESC [ ? 1003 h / l     report every mouse event on / off
//   ESC [ ? 1006 h / l     mouse reports in the SGR form on / off
namespace seq {
std::string cursorTo(int row, int column); // from 0
inline constexpr const char *kEraseScreen = "\x1b[2J";
inline constexpr const char *kHideCursor = "\x1b[?25l";
inline constexpr const char *kShowCursor = "\x1b[?25h";
inline constexpr const char *kAltScreenOn = "\x1b[?1049h";
inline constexpr const char *kAltScreenOff = "\x1b[?1049l";
inline constexpr const char *kMouseOn = "\x1b[?1003h\x1b[?1006h";
inline constexpr const char *kMouseOff = "\x1b[?1006l\x1b[?1003l";
inline constexpr const char *kReset = "\x1b[0m";
} // namespace seq

// The terminal on standard input and output, in raw mode on the alternate
// screen with the mouse reported, for the life of the object. Its modes,
// cursor and main screen come back on every way out: the destructor (a
// normal end or an exception), exit(), an exception nobody catches, SIGINT
// and SIGTERM.
class Terminal
{
public:
    // True when standard input and output are both terminals.
    static bool available();

    Terminal();
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool active() const { return cActive; }
    // Rows and columns; 24 x 80 when the terminal does not say.
    void size(int &rows, int &columns) const;
    // True once after the terminal changed its size.
    bool resized();
    void write(const std::string &bytes);
    // Waits at most `timeoutMs` (-1: no limit) for input; the bytes read.
    std::string read(int timeoutMs);

private:
    bool cActive = false;
};

} // namespace kp::tui

#endif
