#include "tui/FrontEnd.h"

#include "sys/Clock.h"
#include "ui/Controls.h"
#include "ui/Gestures.h"
#include "ui/Ui.h"

#include <cstdio>

namespace kp::tui {

using namespace kp::ui;

namespace {

// Redraws come at most this often while work pumps.
constexpr int64_t kRedrawMs = 50;
constexpr int64_t kDoubleClickMs = 400;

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

} // namespace

FrontEnd::FrontEnd() = default;

FrontEnd::~FrontEnd()
{
    close();
}

bool FrontEnd::open()
{
    if (cTerminal)
        return true;
    if (!Terminal::available())
        return false;
    cTerminal = std::make_unique<Terminal>();
    if (!cTerminal->active()) {
        cTerminal.reset();
        return false;
    }
    int rows, columns;
    cTerminal->size(rows, columns);
    cScreen.resize(rows, columns);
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
    while (isWindow(&dialog) && !dialog.ended()) {
        pumpUntilIdle();
        if (!isWindow(&dialog) || dialog.ended())
            break;
        redraw(true);
        waitAndDispatch(-1);
    }
    close();
    return true;
}

bool FrontEnd::idle(Window &)
{
    if (!cTerminal)
        return false;
    redraw(true);
    waitAndDispatch(-1);
    return true;
}

void FrontEnd::pump()
{
    if (!cTerminal)
        return;
    waitAndDispatch(0);
    redraw(false);
}

void FrontEnd::waitAndDispatch(int timeoutMs)
{
    if (timeoutMs < 0) {
        // Wake for the next timer; a resize interrupts the wait as well.
        const int64_t due = nextTimerDue();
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
    while (cInput.next(event))
        dispatch(event);
    pumpUntilIdle();
}

void FrontEnd::updateHintPanel(Window *source)
{
    const std::vector<Window *> windows = topLevelWindows();
    if (windows.empty() || !source)
        return;
    if (StatusPanel *panel = findHintPanel(*source->topLevel()); panel && panel->text() != source->hint())
        panel->setText(source->hint());
}

void FrontEnd::dispatch(const InputEvent &event)
{
    if (event.type == InputEvent::Type::Mouse) {
        Point at;
        if (!cRenderer.pointAt(event.row, event.column, at))
            return;
        if (event.motion || event.button == 3) {
            if (!event.press && event.button != 3)
                return;
            gesture::mouseAt(WM_MOUSEMOVE, at);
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
        focus = nextTabStop(*windows.back(), nullptr, false);
        if (!focus)
            focus = windows.back();
        setFocus(focus);
    }
    if (event.type == InputEvent::Type::Char) {
        if (event.ch == ' ')
            postMessage(focus, WM_KEYDOWN, VK_SPACE, 1);
        postMessage(focus, WM_CHAR, static_cast<unsigned char>(event.ch), 1);
        pumpUntilIdle();
        return;
    }
    setKeyDown(VK_SHIFT, event.shift);
    setKeyDown(VK_MENU, event.alt);
    postMessage(focus, event.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, event.virtualKey, 1);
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
    if (!force && now - cLastDraw < kRedrawMs)
        return;
    cLastDraw = now;
    cRenderer.render(cScreen);
    cTerminal->write(cScreen.flush());
}

} // namespace kp::tui
