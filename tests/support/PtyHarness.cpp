/*
 * Runs a program on a pseudo-terminal and checks what it shows. Output enters through
 * readAvailable(), which reads the master side, keeps the raw bytes in the transcript and feeds
 * them to TerminalScreen, where escape sequences and characters become a grid of glyphs and
 * styles. The waiting methods and send() call it repeatedly, so the screen catches up as a test
 * waits or sends keys. reaped() collects the exit status and marks the process as gone, which the
 * methods that signal it rely on. The free functions search the grid, mask dates and compare
 * terminal modes.
 */
#include "PtyHarness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <regex>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kytest {

std::string maskDates(const std::string &text)
{
    static const std::regex numeric(R"(\b\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2}:\d{2}\b)");
    // Accepts a single-digit day padded with a space as well as one with two digits.
    static const std::regex words(R"(\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) )"
                                  R"([ \d]\d \d{2}:\d{2}:\d{2} \d{4}\b)");
    return std::regex_replace(std::regex_replace(text, numeric, "<date>"), words, "<date>");
}

TerminalScreen::TerminalScreen(int rows, int columns) : cRows(rows), cColumns(columns)
{
    clear();
}

void TerminalScreen::clear()
{
    cCells.assign(static_cast<size_t>(cRows), std::vector<std::string>(static_cast<size_t>(cColumns), " "));
    cStyles.assign(static_cast<size_t>(cRows), std::vector<Style>(static_cast<size_t>(cColumns)));
}

void TerminalScreen::resize(int rows, int columns)
{
    cRows = rows;
    cColumns = columns;
    clear();
    cRow = cColumn = 0;
}

// Searches the rows from top to bottom and returns the first match. chosen() and cellUnder() take
// a negative row as text not found.
Spot spotOf(const TerminalScreen &screen, const std::string &text)
{
    for (int row = 0; row < screen.rows(); ++row)
        if (const size_t at = screen.row(row).find(text); at != std::string::npos)
            return Spot{row, static_cast<int>(at)};
    return Spot{};
}

bool chosen(const TerminalScreen &screen, const std::string &text)
{
    const Spot spot = spotOf(screen, text);
    return spot.row >= 0 && screen.reverseAt(spot.row, spot.column);
}

std::string cellUnder(const TerminalScreen &screen, const std::string &header, int below)
{
    const Spot spot = spotOf(screen, header);
    if (spot.row < 0)
        return std::string();
    std::string text = screen.row(spot.row + below).substr(static_cast<size_t>(spot.column));
    // Two spaces end a cell, so its text may hold single ones. With the header at column 2 and the
    // row "  12 kB  main" below it, the result is "12 kB".
    return text.substr(0, text.find("  "));
}

std::string TerminalScreen::row(int index) const
{
    std::string text;
    if (index >= 0 && index < cRows)
        for (const std::string &glyph : cCells[static_cast<size_t>(index)])
            text += glyph;
    return text;
}

std::string TerminalScreen::text() const
{
    std::string all;
    for (int index = 0; index < cRows; ++index)
        all += row(index) + "\n";
    return all;
}

bool TerminalScreen::contains(const std::string &text) const
{
    for (int index = 0; index < cRows; ++index)
        if (row(index).find(text) != std::string::npos)
            return true;
    return false;
}

const TerminalScreen::Style *TerminalScreen::styleAt(int row, int column) const
{
    if (row < 0 || row >= cRows || column < 0 || column >= cColumns)
        return nullptr;
    return &cStyles[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

bool TerminalScreen::reverseAt(int row, int column) const
{
    const Style *style = styleAt(row, column);
    return style && style->reverse;
}

bool TerminalScreen::underlineAt(int row, int column) const
{
    const Style *style = styleAt(row, column);
    return style && style->underline;
}

bool TerminalScreen::dimAt(int row, int column) const
{
    const Style *style = styleAt(row, column);
    return style && style->dim;
}

int TerminalScreen::foregroundAt(int row, int column) const
{
    const Style *style = styleAt(row, column);
    return style ? style->foreground : -1;
}

int TerminalScreen::backgroundAt(int row, int column) const
{
    const Style *style = styleAt(row, column);
    return style ? style->background : -1;
}

void TerminalScreen::sequence(const std::string &parameters, char final)
{
    if (!parameters.empty() && parameters[0] == '?') {
        // Private modes: 25 shows the cursor, 1003 and 1006 share one mouse flag, and 1049
        // switches to the alternate screen.
        const int mode = std::atoi(parameters.c_str() + 1);
        const bool on = final == 'h';
        if (mode == 25)
            cCursorVisible = on;
        else if (mode == 1003 || mode == 1006)
            cMouse = on;
        else if (mode == 1049 && on != cAlt) {
            // Reached only on a real change: a repeated 1049h would otherwise save the alternate
            // screen over the main one. Only glyphs are saved, so the styles come back plain.
            cAlt = on;
            if (on) {
                cSavedMain = cCells;
                clear();
            } else if (!cSavedMain.empty()) {
                cCells = cSavedMain;
                cStyles.assign(static_cast<size_t>(cRows), std::vector<Style>(static_cast<size_t>(cColumns)));
            }
        }
        return;
    }
    switch (final) {
    // Parameters count from 1 and cells from 0: 5;10 puts the cursor at row 4, column 9. Missing
    // or zero values become 1, the top row or left column.
    case 'H': {
        const int row = std::atoi(parameters.c_str());
        const size_t semicolon = parameters.find(';');
        const int column = semicolon == std::string::npos ? 1 : std::atoi(parameters.c_str() + semicolon + 1);
        cRow = std::max(1, row) - 1;
        cColumn = std::max(1, column) - 1;
        break;
    }
    case 'J':
        if (parameters == "2")
            clear();
        break;
    case 'K':
        if (cRow < cRows)
            for (int c = cColumn; c < cColumns; ++c) {
                cCells[static_cast<size_t>(cRow)][static_cast<size_t>(c)] = " ";
                cStyles[static_cast<size_t>(cRow)][static_cast<size_t>(c)] = Style();
            }
        break;
    case 'm': {
        // Each sequence starts from the plain style, so 7 and then 31 in separate sequences leave
        // only the colour, while 7;31 gives both. With no parameters the loop runs once on an
        // empty field, which reads as code 0 and changes nothing.
        cStyleNow = Style();
        size_t start = 0;
        while (start <= parameters.size()) {
            size_t end = parameters.find(';', start);
            if (end == std::string::npos)
                end = parameters.size();
            const int code = std::atoi(parameters.substr(start, end - start).c_str());
            if (code == 7)
                cStyleNow.reverse = true;
            else if (code == 4)
                cStyleNow.underline = true;
            else if (code == 2)
                cStyleNow.dim = true;
            else if (code >= 30 && code <= 37)
                cStyleNow.foreground = code, cColorSeen = true;
            else if (code >= 40 && code <= 47)
                cStyleNow.background = code, cColorSeen = true;
            start = end + 1;
        }
        break;
    }
    default:
        break;
    }
}

// Nothing wraps: a glyph past the last column is dropped while cColumn goes on counting, until a
// carriage return or a cursor sequence brings it back.
void TerminalScreen::put(const std::string &glyph)
{
    if (cRow < cRows && cColumn < cColumns) {
        cCells[static_cast<size_t>(cRow)][static_cast<size_t>(cColumn)] = glyph;
        cStyles[static_cast<size_t>(cRow)][static_cast<size_t>(cColumn)] = cStyleNow;
    }
    ++cColumn;
}

// Works on cPending, so a sequence or character split between two reads waits for its remainder.
// Given ESC [ 7, the loop stops with at still on the ESC and the three bytes stay; an m arriving
// next completes the sequence.
void TerminalScreen::feed(const std::string &bytes)
{
    cPending += bytes;
    size_t at = 0;
    while (at < cPending.size()) {
        const char c = cPending[at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\x1b') {
            if (at + 1 >= cPending.size())
                break;
            if (cPending[at + 1] != '[') {
                at += 2;
                continue;
            }
            size_t end = at + 2;
            // Parameter bytes lie below 0x40; the first byte from 0x40 to 0x7E ends the sequence
            // and names its action.
            while (end < cPending.size() && (cPending[end] < 0x40 || cPending[end] > 0x7E))
                ++end;
            if (end >= cPending.size())
                break;
            sequence(cPending.substr(at + 2, end - at - 2), cPending[end]);
            at = end + 1;
            continue;
        }
        if (c == '\r') {
            cColumn = 0;
        } else if (c == '\n') {
            // The grid does not scroll, so a line feed on the last row does nothing; on other rows
            // the column is kept.
            if (cRow + 1 < cRows)
                ++cRow;
        } else if (byte >= 0xC0) {
            // A character of several bytes takes one cell.
            const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            // The lead byte gives the length, 0xE2 for instance 3, and an incomplete character
            // stays pending.
            if (at + length > cPending.size())
                break;
            const std::string glyph = cPending.substr(at, length);
            if (glyph.size() >= 2 && static_cast<unsigned char>(glyph[0]) == 0xC2 &&
                static_cast<unsigned char>(glyph[1]) < 0xA0)
                ++cControls; // U+0080 to U+009F
            put(glyph);
            at += length;
            continue;
        } else if (byte >= 0x20 && byte != 0x7F) {
            put(std::string(1, c));
        } else {
            ++cControls;
        }
        ++at;
    }
    cPending.erase(0, at);
}

// Prepares the terminal before the fork: the window size is set by then, so the program finds it
// at its start, and cBefore holds the modes from before the program could change them. An early
// return means that no child is started.
PtyProgram::PtyProgram(const std::string &program, const std::vector<std::string> &args, int rows, int columns,
                       const std::string &workDir, const std::vector<std::string> &environment)
    : cScreen(rows, columns)
{
    cMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Non-blocking, so a program that stops reading cannot hold a key write forever.
    if (cMaster < 0 || grantpt(cMaster) != 0 || unlockpt(cMaster) != 0 ||
        fcntl(cMaster, F_SETFL, fcntl(cMaster, F_GETFL) | O_NONBLOCK) != 0) {
        ADD_FAILURE() << "no pseudo-terminal for " << program;
        return;
    }
    const char *name = ptsname(cMaster);
    if (!name)
        return;
    const std::string slaveName = name;
    // Stays open until the destructor, so modesNow() can still ask for the modes after the program
    // has ended. O_NOCTTY keeps it from becoming the test's own controlling terminal.
    cSlave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (cSlave < 0)
        return;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(cMaster, TIOCSWINSZ, &size);
    tcgetattr(cSlave, &cBefore);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    cPid = fork();
    if (cPid == 0) {
        // TIOCSCTTY needs a session leader without a controlling terminal, and setsid() makes the
        // child one. Signals from the terminal, such as SIGWINCH after resize(), can then reach
        // the program.
        setsid();
        const int tty = open(slaveName.c_str(), O_RDWR);
        if (tty < 0)
            _exit(126);
        ioctl(tty, TIOCSCTTY, 0);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        if (tty > 2)
            close(tty);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(126);
        for (const std::string &entry : environment) {
            const size_t equals = entry.find('=');
            if (equals != std::string::npos)
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        // Set after the caller's entries, so these four values win over any given there.
        setenv("TERM", "xterm", 1);
        setenv("TZ", "UTC", 1);
        setenv("LINES", std::to_string(rows).c_str(), 1);
        setenv("COLUMNS", std::to_string(columns).c_str(), 1);
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // execv() does not search PATH, and a relative program path counts from workDir because
        // chdir() has already run.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

PtyProgram::~PtyProgram()
{
    // cPid is positive only while the child has not been reaped, so a reused process id is not
    // killed; waitpid() then leaves no zombie.
    if (cPid > 0) {
        kill(cPid, SIGKILL);
        waitpid(cPid, nullptr, 0);
    }
    if (cSlave >= 0)
        close(cSlave);
    if (cMaster >= 0)
        close(cMaster);
}

// Does at most one read of up to 8192 bytes, so callers loop for more. A timeout, an error and the
// end of output all return silently; reaped() notices them by the unchanged transcript length.
void PtyProgram::readAvailable(int timeoutMs)
{
    pollfd output{cMaster, POLLIN, 0};
    if (poll(&output, 1, timeoutMs) <= 0)
        return;
    char buffer[8192];
    const ssize_t got = read(cMaster, buffer, sizeof buffer);
    if (got > 0) {
        const std::string bytes(buffer, static_cast<size_t>(got));
        cTranscript += bytes;
        cScreen.feed(bytes);
    }
}

// Writes as much as the terminal takes and retries the rest. EAGAIN means that it has no room for
// more input. The deadline is looked at only after a write that took nothing, so even a timeout of
// 0 allows one attempt.
bool PtyProgram::send(const std::string &keys, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < keys.size()) {
        const ssize_t put = write(cMaster, keys.data() + done, keys.size() - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN) {
            ADD_FAILURE() << "cannot send keys to the program: " << std::strerror(errno);
            return false;
        }
        if (std::chrono::steady_clock::now() >= end) {
            ADD_FAILURE() << "the program took no keys for " << timeoutMs << " ms\n" << cScreen.text();
            return false;
        }
        // Its output is read meanwhile, so a program blocked on writing can go on.
        readAvailable(20);
    }
    return true;
}

bool PtyProgram::reaped()
{
    if (cPid <= 0)
        return true;
    int raw = 0;
    if (waitpid(cPid, &raw, WNOHANG) != cPid)
        return false;
    cPid = -1;
    // One number covers both endings: the exit status, or 128 plus the signal, so SIGKILL gives
    // 137. With cPid at -1, later calls return true at once and nothing is sent to an id the
    // system may reuse.
    cStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    // What it wrote last is still in the terminal.
    while (true) {
        const size_t before = cTranscript.size();
        readAvailable(50);
        if (cTranscript.size() == before)
            break;
    }
    return true;
}

bool PtyProgram::waitFor(const std::string &text, int timeoutMs)
{
    return waitUntil([&text](const TerminalScreen &screen) { return screen.contains(text); }, "\"" + text + "\"",
                     timeoutMs);
}

bool PtyProgram::waitUntil(const std::function<bool(const TerminalScreen &)> &ready, const std::string &what,
                           int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready(cScreen)) {
        // reaped() may have just read the last output, so the condition is tried again before the
        // end of the program counts as a failure.
        if (reaped() && !ready(cScreen)) {
            ADD_FAILURE() << "the program ended (status " << cStatus << ") before " << what
                          << " showed; the screen:\n"
                          << cScreen.text();
            return false;
        }
        if (std::chrono::steady_clock::now() >= end) {
            ADD_FAILURE() << what << " did not show within " << timeoutMs << " ms; the screen:\n" << cScreen.text();
            return false;
        }
        readAvailable(20);
    }
    return true;
}

bool PtyProgram::waitForExit(int &status, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reaped()) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(cPid, SIGKILL);
            waitpid(cPid, nullptr, 0);
            cPid = -1;
            ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms; the screen:\n" << cScreen.text();
            return false;
        }
        readAvailable(20);
    }
    // reaped() also answers true when there is no child, but it stores no negative status, so a
    // negative one here tells the two cases apart.
    if (cStatus < 0) {
        ADD_FAILURE() << "the program was never started";
        return false;
    }
    status = cStatus;
    return true;
}

void PtyProgram::resize(int rows, int columns)
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The grid is emptied and stays blank until the program redraws, prompted by the SIGWINCH that
    // the kernel sends on a size change.
    cScreen.resize(rows, columns);
    ioctl(cMaster, TIOCSWINSZ, &size);
}

void PtyProgram::signal(int number)
{
    if (cPid > 0)
        kill(cPid, number);
}

termios PtyProgram::modesNow() const
{
    termios now{};
    tcgetattr(cSlave, &now);
    return now;
}

bool sameModes(const termios &a, const termios &b)
{
    // The flag words and control characters decide; other members of termios are not compared.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void expectExit(PtyProgram &program, int status)
{
    int ended = -1;
    ASSERT_TRUE(program.waitForExit(ended)) << program.screen().text();
    EXPECT_EQ(ended, status) << program.screen().text();
}

} // namespace kytest
