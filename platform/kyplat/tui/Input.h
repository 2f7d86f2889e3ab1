#ifndef KP_TUI_INPUT_H
#define KP_TUI_INPUT_H

#include <cstdint>
#include <deque>
#include <string>

namespace kp::tui {

struct InputEvent
{
    enum class Type { Key, Char, Mouse };
    Type type = Type::Key;
    uint32_t virtualKey = 0; // Key
    bool shift = false;
    bool alt = false;
    char ch = 0; // Char
    // Mouse: button 0 left, 1 middle, 2 right, 3 none (a move); cells from 0.
    int button = 0;
    // Mouse: the wheel turned a notch, 1 away from the user (up), -1 towards.
    int wheel = 0;
    bool press = false;
    bool motion = false;
    int row = 0;
    int column = 0;
};

// Turns the bytes a terminal sends into key, character and mouse events:
// printable characters, Alt and a character (Escape then the character),
// Tab and Shift-Tab, Enter, Backspace, Escape, Control-C, the arrows (with
// Alt), Home, End, Page Up and Down, Delete, F1 to F10, and mouse reports
// (buttons and wheel) in the SGR form. Unknown sequences are dropped whole.
class InputDecoder
{
public:
    void feed(const std::string &bytes);
    bool next(InputEvent &event);
    // Events decoded and not yet taken.
    bool hasEvents() const { return !cEvents.empty(); }

private:
    void decode();
    std::string cPending;
    std::deque<InputEvent> cEvents;
};

} // namespace kp::tui

#endif
