#ifndef KY_TEST_PTYHARNESS_H
#define KY_TEST_PTYHARNESS_H

// Runs a program on a pseudo-terminal of fixed size and reads its screen:
// the output goes through a small emulator of exactly the sequences the
// terminal front end documents (cursor position, erase, attributes, cursor
// show and hide, alternate screen, mouse modes).

#include <string>
#include <termios.h>
#include <vector>

namespace kytest {

class TerminalScreen
{
public:
    TerminalScreen(int rows, int columns);
    void feed(const std::string &bytes);
    void resize(int rows, int columns);
    std::string row(int index) const;
    // Every row, joined by line feeds.
    std::string text() const;
    bool contains(const std::string &text) const;
    // Whether the cell at (row, column) is shown in reverse video.
    bool reverseAt(int row, int column) const;
    bool altScreen() const { return cAlt; }
    bool cursorVisible() const { return cCursorVisible; }
    bool mouseReporting() const { return cMouse; }

private:
    void clear();
    void sequence(const std::string &parameters, char final);

    int cRows, cColumns;
    std::vector<std::string> cCells;
    std::vector<std::vector<bool>> cReverse;
    std::vector<std::string> cSavedMain;
    int cRow = 0, cColumn = 0;
    bool cReverseNow = false;
    bool cAlt = false, cCursorVisible = true, cMouse = false;
    std::string cPending;
};

class PtyProgram
{
public:
    PtyProgram(const std::string &program, const std::vector<std::string> &args, int rows = 24, int columns = 80,
               const std::string &workDir = std::string());
    ~PtyProgram();
    PtyProgram(const PtyProgram &) = delete;
    PtyProgram &operator=(const PtyProgram &) = delete;

    void send(const std::string &keys);
    // Reads output until the screen shows `text`; false after the timeout.
    bool waitFor(const std::string &text, int timeoutMs = 15000);
    // Reads output until the program ends; false after the timeout (the
    // program is then killed). `status` is the exit status, or 128 plus
    // the signal that ended it.
    bool waitForExit(int &status, int timeoutMs = 15000);
    void resize(int rows, int columns);
    void signal(int number);

    const TerminalScreen &screen() const { return cScreen; }
    const std::string &transcript() const { return cTranscript; }
    // The terminal's modes as the program found them, and as they are now.
    const termios &modesBefore() const { return cBefore; }
    termios modesNow() const;

private:
    void readAvailable(int timeoutMs);

    int cMaster = -1;
    int cSlave = -1;
    int cPid = -1;
    TerminalScreen cScreen;
    std::string cTranscript;
    termios cBefore{};
};

// Same modes: the flags and the control characters.
bool sameModes(const termios &a, const termios &b);

} // namespace kytest

#endif
