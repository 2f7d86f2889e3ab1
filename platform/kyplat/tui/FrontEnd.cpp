/*
 * Runs the widget model on a text terminal. Bytes read from the terminal become decoded events,
 * dispatch() turns each event into window messages or gestures, and redraw() renders the windows
 * into the cell buffer and writes it out. While the terminal is held, this object stands in as
 * modal driver, message box service and file dialog service, and close() puts the earlier ones
 * back. Mouse events are placed by the layout of the last render, so a redraw has to come before
 * input can be aimed at a control.
 */
#include "tui/FrontEnd.h"

#include "sys/Clock.h"
#include "ui/Controls.h"
#include "ui/Gestures.h"
#include "ui/Ui.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kp::tui {

using namespace kp::ui;

namespace {

// Redraws come at most this often while work pumps.
constexpr int64_t kRedrawMs = 50;
constexpr int64_t kDoubleClickMs = 400;

// Searches depth first: a child is tested before its own descendants, and the first panel met
// wins. Null when the tree has none.
StatusPanel *findHintPanel(Window &window)
{
    for (Window *child : window.children()) {
        if (auto *panel = dynamic_cast<StatusPanel *>(child))
            return panel;
        if (StatusPanel *nested = findHintPanel(*child))
            return nested;
    }
    return nullptr;
}

// Colours unless the user turned them off (NO_COLOR) or the terminal has
// none: no type named, a dumb one, or one of the old monochrome models.
bool terminalHasColours()
{
    const char *noColor = std::getenv("NO_COLOR");
    if (noColor && *noColor)
        return false;
    const char *type = std::getenv("TERM");
    if (!type || !*type)
        return false;
    const std::string term = type;
    return term != "dumb" && term.rfind("vt", 0) != 0;
}

} // namespace

FrontEnd::FrontEnd() = default;

FrontEnd::~FrontEnd()
{
    close();
}

bool FrontEnd::open()
{
    // A second open() must not reach the saving of the services below, or it would save this
    // object as its own predecessor and close() would restore that.
    if (cTerminal)
        return true;
    if (!Terminal::available())
        return false;
    cTerminal = std::make_unique<Terminal>();
    if (!cTerminal->active()) {
        // A null cTerminal is what the other methods take as "not open", so a terminal that did
        // not become active is dropped at once.
        cTerminal.reset();
        return false;
    }
    int rows, columns;
    cTerminal->size(rows, columns);
    cScreen.resize(rows, columns);
    cScreen.setMonochrome(!terminalHasColours());
    cOldDriver = modalDriver();
    cOldBoxes = messageBoxService();
    cOldFiles = fileDialogService();
    setModalDriver(this);
    setMessageBoxService(this);
    setFileDialogService(this);
    redraw(true);
    return true;
}

void FrontEnd::close()
{
    if (!cTerminal)
        return;
    setModalDriver(cOldDriver);
    setMessageBoxService(cOldBoxes);
    setFileDialogService(cOldFiles);
    cTerminal.reset();
}

bool FrontEnd::run(Dialog &dialog)
{
    if (!open()) {
        std::fprintf(stderr, "There is no terminal on standard input and output to show the window in.\n");
        return false;
    }
    // isWindow() comes first because a handler may have destroyed the dialog, and then ended()
    // must not be called on it.
    while (isWindow(&dialog) && !dialog.ended()) {
        pumpUntilIdle();
        // The messages just pumped may have closed the dialog; without this second test the loop
        // would wait for input on behalf of a window that is gone.
        if (!isWindow(&dialog) || dialog.ended())
            break;
        redraw(true);
        waitAndDispatch(-1);
    }
    close();
    return true;
}

bool FrontEnd::idle(Window &modal)
{
    if (!cTerminal)
        return false;
    // Drawn before the wait, so the user sees the state that the next input answers.
    redraw(true);
    waitAndDispatch(-1, &modal);
    return true;
}

void FrontEnd::pump()
{
    if (!cTerminal)
        return;
    waitAndDispatch(0);
    redraw(false);
}

void FrontEnd::waitAndDispatch(int timeoutMs, Window *modal)
{
    // Keys typed ahead wait for the window they were meant for.
    if (cInput.hasEvents())
        timeoutMs = 0;
    if (timeoutMs < 0) {
        // Wake for the next timer; a resize interrupts the wait as well.
        const int64_t due = nextTimerDue();
        // With no timer pending the wait is 1000 ms; otherwise it is the time left, held between 0
        // and 1000. A timer due in 250 ms gives 250, an overdue one gives 0.
        timeoutMs = due < 0 ? 1000 : static_cast<int>(std::clamp<int64_t>(due - sys::clock().monotonicMs(), 0, 1000));
    }
    const std::string bytes = cTerminal->read(timeoutMs);
    if (cTerminal->resized()) {
        int rows, columns;
        cTerminal->size(rows, columns);
        cScreen.resize(rows, columns);
    }
    cInput.feed(bytes);
    InputEvent event;
    while (cInput.next(event)) {
        dispatch(event);
        // Each event is worked off completely before the next is taken, so a key that moves the
        // focus or opens a window decides where the following key goes.
        pumpUntilIdle();
        // A modal window that ended leaves the keys after the one that ended it
        // to the window below.
        if (modal && (!isWindow(modal) || (dynamic_cast<Dialog *>(modal) && static_cast<Dialog *>(modal)->ended())))
            break;
    }
    pumpUntilIdle();
}

void FrontEnd::updateHintPanel(Window *source)
{
    const std::vector<Window *> windows = topLevelWindows();
    if (windows.empty() || !source)
        return;
    // The panel is looked up in the source's own top-level window, and its text is set only when
    // it differs from the hint.
    if (StatusPanel *panel = findHintPanel(*source->topLevel()); panel && panel->text() != source->hint())
        panel->setText(source->hint());
}

void FrontEnd::dispatch(const InputEvent &event)
{
    if (event.type == InputEvent::Type::Key && event.virtualKey == VK_CANCEL) {
        // Control-C ends the window on top as its close box would (Escape
        // or Exit), so the program leaves by its own way out.
        const std::vector<Window *> windows = topLevelWindows();
        // Walks from the top window downwards and closes the first visible one.
        for (auto at = windows.rbegin(); at != windows.rend(); ++at)
            if ((*at)->isVisible()) {
                postMessage(*at, WM_CLOSE);
                break;
            }
        pumpUntilIdle();
        return;
    }
    // Control-C was handled above, so with Escape let through here both ways out named in the "too
    // small" notice keep working.
    if (!cRenderer.fits() && !(event.type == InputEvent::Type::Key && event.virtualKey == VK_ESCAPE))
        return; // nothing is shown to act on
    if (event.type == InputEvent::Type::Mouse) {
        ComboBox *combo = nullptr;
        int item = -1;
        // Asked before pointAt(), so that events on the open list do not reach the controls
        // beneath it. The choice falls on the release of the left button; on the list's top or
        // bottom edge `item` is -1 and nothing is chosen.
        if (cRenderer.dropItemAt(event.row, event.column, combo, item)) {
            // The open list of a drop-down box lies over the window.
            if (event.wheel)
                sendMessage(combo, WM_MOUSEWHEEL, makeWParam(0, static_cast<uint32_t>(event.wheel * WHEEL_DELTA)));
            else if (event.button == 0 && !event.press && !event.motion && item >= 0) {
                combo->userSelect(item);
                combo->confirm();
            }
            pumpUntilIdle();
            return;
        }
        Point at;
        if (!cRenderer.pointAt(event.row, event.column, at))
            return;
        if (event.wheel) {
            // The wheel turns the window under the pointer.
            if (Window *under = windowFromPoint(at); under && under->isReachable())
                postMessage(under, WM_MOUSEWHEEL, makeWParam(0, static_cast<uint32_t>(event.wheel * WHEEL_DELTA)));
            pumpUntilIdle();
            return;
        }
        // Wheel events have left already, so button 3 here means a move with no button held; a
        // drag has the motion flag and a real button. Both become WM_MOUSEMOVE.
        if (event.motion || event.button == 3) {
            if (!event.press && event.button != 3)
                return;
            gesture::mouseAt(WM_MOUSEMOVE, at);
            // Clears the flag that the end of dispatch() tests, so the hint follows the pointer
            // until the keyboard moves the focus again.
            setFocusMovedByKeyboard(false);
            if (Window *under = windowFromPoint(at))
                updateHintPanel(under);
            return;
        }
        if (event.button != 0)
            return;
        if (event.press) {
            const int64_t now = sys::clock().monotonicMs();
            const bool twice = now - cLastClick < kDoubleClickMs && cLastClickAt == at;
            // After a double click the time is reset, so a third quick press starts anew. Presses
            // on one spot at 5000, 5200 and 5350 ms give down, double click, down.
            cLastClick = twice ? -1000 : now;
            cLastClickAt = at;
            gesture::mouseAt(twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, at);
        } else {
            gesture::mouseAt(WM_LBUTTONUP, at);
        }
        return;
    }

    Window *focus = getFocus();
    if (!focus) {
        // Keys need a window: the first tab stop of the window on top.
        const std::vector<Window *> windows = topLevelWindows();
        if (windows.empty())
            return;
        // A window without a tab stop takes the focus itself, so the key is not lost.
        focus = nextTabStop(*windows.back(), nullptr, false);
        if (!focus)
            focus = windows.back();
        setFocus(focus);
    }
    if (event.type == InputEvent::Type::Char && event.alt) {
        // Alt and a letter: the control the letter marks.
        setKeyDown(VK_MENU, true);
        postMessage(focus, WM_SYSCHAR, static_cast<unsigned char>(event.ch), 1);
        // The posted message must be handled while Alt still counts as down, so the queue is
        // emptied before the key is released.
        pumpUntilIdle();
        setKeyDown(VK_MENU, false);
        return;
    }
    if (event.type == InputEvent::Type::Char) {
        // The decoder reports a space as a character only; the key-down message is added for
        // controls that act on the key.
        if (event.ch == ' ')
            postMessage(focus, WM_KEYDOWN, VK_SPACE, 1);
        postMessage(focus, WM_CHAR, static_cast<unsigned char>(event.ch), 1);
        pumpUntilIdle();
        return;
    }
    setKeyDown(VK_SHIFT, event.shift);
    setKeyDown(VK_MENU, event.alt);
    postMessage(focus, event.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, event.virtualKey, 1);
    // The decoder delivers Enter and Backspace as keys, not characters, so their character message
    // is posted here after the key down.
    switch (event.virtualKey) {
    case VK_RETURN:
        postMessage(focus, WM_CHAR, '\r', 1);
        break;
    case VK_BACK:
        postMessage(focus, WM_CHAR, VK_BACK, 1);
        break;
    default:
        break;
    }
    pumpUntilIdle();
    // The terminal reports no key release, so the modifiers are let go once the messages have been
    // handled; otherwise they would stick for later input.
    setKeyDown(VK_SHIFT, false);
    setKeyDown(VK_MENU, false);
    if (focusMovedByKeyboard())
        updateHintPanel(getFocus());
}

void FrontEnd::redraw(bool force)
{
    if (!cTerminal)
        return;
    const int64_t now = sys::clock().monotonicMs();
    // A skipped redraw is not queued; the changes appear with the next call that gets through.
    if (!force && now - cLastDraw < kRedrawMs)
        return;
    cLastDraw = now;
    cRenderer.render(cScreen);
    cTerminal->write(cScreen.flush());
}

} // namespace kp::tui
