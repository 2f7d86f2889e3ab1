#ifndef KY_TEST_PTYHARNESS_H
#define KY_TEST_PTYHARNESS_H

// Runs a program on a pseudo-terminal of fixed size and reads its screen:
// the output goes through a small emulator of exactly the sequences the
// terminal front end documents (cursor position, erase, attributes, cursor
// show and hide, alternate screen, mouse modes).
//
// A run must give the same screens on every machine and never hang CI: the
// child always sees the size it was given (also in LINES and COLUMNS),
// TZ=UTC and TERM=xterm whatever the test's own environment says, and every
// wait, key write included, ends at a deadline. A wait that reaches its
// deadline is a test failure naming what was awaited and showing the screen.

#include <functional>
#include <string>
#include <termios.h>
#include <vector>

namespace kytest {

// The deadline of a wait when the caller names none: generous, since CI runs
// the sanitizer build with tests in parallel on two cores.
constexpr int kPtyWaitMs = 30000;

// The text with every date and time written by the programs replaced by a
// fixed mask, so a screen or a file that holds the time of the run compares
// byte for byte: "12/17/2026 9:05:03" and "12/17/2026 09:05:03" (month/day/
// year) become "<date>", and so does "Thu Dec 17 09:05:03 2026".
std::string maskDates(const std::string &text);

class TerminalScreen
{
public:
    TerminalScreen(int rows, int columns);
    void feed(const std::string &bytes);
    void resize(int rows, int columns);
    int rows() const { return cRows; }
    std::string row(int index) const;
    // Every row, joined by line feeds.
    std::string text() const;
    bool contains(const std::string &text) const;
    // Whether the cell at (row, column) is shown in reverse video.
    bool reverseAt(int row, int column) const;
    bool underlineAt(int row, int column) const;
    bool dimAt(int row, int column) const;
    // The cell's colour number (30-37 foreground, 40-47 background), -1 for the terminal's own.
    int foregroundAt(int row, int column) const;
    int backgroundAt(int row, int column) const;
    // Whether any cell was ever given a colour.
    bool colorSeen() const { return cColorSeen; }
    // The bytes below 0x20 other than the escape, line feed and carriage
    // return, and the C1 controls, that reached the screen.
    int controlBytesSeen() const { return cControls; }
    bool altScreen() const { return cAlt; }
    bool cursorVisible() const { return cCursorVisible; }
    bool mouseReporting() const { return cMouse; }

private:
    void clear();
    void sequence(const std::string &parameters, char final);

    struct Style
    {
        bool reverse = false, underline = false, dim = false;
        int foreground = -1, background = -1;
    };
    const Style *styleAt(int row, int column) const;
    void put(const std::string &glyph);

    int cRows, cColumns;
    // A character per cell, in UTF-8; a row reads as their bytes joined.
    std::vector<std::vector<std::string>> cCells;
    std::vector<std::vector<Style>> cStyles;
    std::vector<std::vector<std::string>> cSavedMain;
    int cRow = 0, cColumn = 0;
    Style cStyleNow;
    bool cColorSeen = false;
    int cControls = 0;
    bool cAlt = false, cCursorVisible = true, cMouse = false;
    std::string cPending;
};

// A place on the screen; row -1 where there is none.
struct Spot
{
    int row = -1;
    int column = -1;
};

// The first place the screen shows `text`.
Spot spotOf(const TerminalScreen &screen, const std::string &text);

// Whether the first place that shows `text` shows it in reverse: the focus,
// a chosen list entry, or the current cell of a grid.
bool chosen(const TerminalScreen &screen, const std::string &text);

// The text of a grid cell: the words on the row `below` rows under
// `header`, from the header's column to the next gap of two blanks.
std::string cellUnder(const TerminalScreen &screen, const std::string &header, int below);

class PtyProgram
{
public:
    // `environment` holds "NAME=value" entries set in the child on top of
    // the test's own; the size, TZ and TERM above are set after them.
    PtyProgram(const std::string &program, const std::vector<std::string> &args, int rows = 24, int columns = 80,
               const std::string &workDir = std::string(), const std::vector<std::string> &environment = {});
    ~PtyProgram();
    PtyProgram(const PtyProgram &) = delete;
    PtyProgram &operator=(const PtyProgram &) = delete;

    // Writes the keys; false (and a test failure) when the program has not
    // taken them by the deadline.
    bool send(const std::string &keys, int timeoutMs = kPtyWaitMs);
    // Reads output until the screen shows `text`; false, and a test
    // failure, after the timeout.
    bool waitFor(const std::string &text, int timeoutMs = kPtyWaitMs);
    // Reads output until `ready` holds for the screen; false, and a test
    // failure naming `what`, after the timeout.
    bool waitUntil(const std::function<bool(const TerminalScreen &)> &ready, const std::string &what,
                   int timeoutMs = kPtyWaitMs);
    // Reads output until the program ends; false, and a test failure, after
    // the timeout (the program is then killed). `status` is the exit
    // status, or 128 plus the signal that ended it.
    bool waitForExit(int &status, int timeoutMs = kPtyWaitMs);
    void resize(int rows, int columns);
    void signal(int number);

    const TerminalScreen &screen() const { return cScreen; }
    const std::string &transcript() const { return cTranscript; }
    // The terminal's modes as the program found them, and as they are now.
    const termios &modesBefore() const { return cBefore; }
    termios modesNow() const;

private:
    void readAvailable(int timeoutMs);
    // Whether the program has ended (or never started); its status is then kept.
    bool reaped();

    int cMaster = -1;
    int cSlave = -1;
    int cPid = -1;
    int cStatus = -1;
    TerminalScreen cScreen;
    std::string cTranscript;
    termios cBefore{};
};

// Waits for the program to end with `status`; a test failure, showing the
// screen, where it does not end or ends otherwise.
void expectExit(PtyProgram &program, int status);

// Same modes: the flags and the control characters.
bool sameModes(const termios &a, const termios &b);

} // namespace kytest

#endif
