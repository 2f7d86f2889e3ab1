#ifndef KP_UI_UI_H
#define KP_UI_UI_H

#include "ui/Window.h"

#include <functional>
#include <memory>
#include <vector>

namespace kp::ui {

// The UI thread: its windows, its message queue, focus, keyboard state,
// timers, hooks, mouse and capture. One thread per process owns it (the
// first to use it); a call from any other thread fails an invariant.

struct Message
{
    Window *window = nullptr;
    uint32_t message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

void checkUiThread();

void adoptTopLevel(std::unique_ptr<Window> window);
template <class Kind, class... Args>
Kind *createTopLevel(Args &&...args)
{
    auto window = std::make_unique<Kind>(std::forward<Args>(args)...);
    Kind *raw = window.get();
    adoptTopLevel(std::move(window));
    return raw;
}
std::vector<Window *> topLevelWindows();

// Destroys every window and forgets the queue, timers, hooks, focus,
// capture and keyboard state: a fresh UI for the next test or run.
void resetUi();

// Queues a message for the window; false for a window that does not live.
bool postMessage(Window *window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
// Runs the window's procedure now; 0 for a window that does not live.
LRESULT sendMessage(Window *window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
// Takes the next posted message (or, with none, the timer that is due
// first) through the hooks and the dialog keyboard interface to its
// window. False when there was nothing to do.
bool pumpOne();
// Pumps until neither messages nor due timers are left.
void pumpUntilIdle();
bool hasPendingMessages();

Window *getFocus();
// Moves the focus: WM_KILLFOCUS to the old window, WM_SETFOCUS to the new
// one (null: no focus). Returns the previous focus.
Window *setFocus(Window *window);
// The last focus change came from the keyboard (Tab, arrows) or not.
bool focusMovedByKeyboard();
void setFocusMovedByKeyboard(bool byKeyboard);

void setKeyDown(uint32_t virtualKey, bool down);
bool isKeyDown(uint32_t virtualKey);

// Timers on the platform clock (sys::clock()). WM_TIMER goes to the
// window with the id in wParam, or the callback runs instead.
using TimerCallback = std::function<void(Window *, uintptr_t id)>;
bool setTimer(Window *window, uintptr_t id, uint32_t elapseMs, TimerCallback callback = {});
bool killTimer(Window *window, uintptr_t id);
bool hasTimer(Window *window, uintptr_t id);
// When the first timer falls due (monotonic ms), or -1 with none.
int64_t nextTimerDue();

// WH_GETMESSAGE hooks: called, newest first, for every message as it
// leaves the queue; a hook swallows one by turning it into WM_NULL with no
// window and zero parameters.
using GetMessageHook = std::function<void(int code, WPARAM removed, Message &message)>;
using HookHandle = uint64_t;
constexpr int HC_ACTION = 0;
constexpr WPARAM PM_REMOVE = 1;
// 0 when it cannot be installed.
HookHandle setGetMessageHook(GetMessageHook hook);
bool unhookGetMessage(HookHandle handle);
// Makes the next installs fail (for testing the callers' error paths).
void setHookInstallFailure(bool fail);
size_t installedHooks();

Point cursorPos();
void setCursorPos(Point screen);
// The deepest visible window under a screen point, top-level windows
// created last lying on top.
Window *windowFromPoint(Point screen);
Window *getCapture();
void setCapture(Window *window);
void releaseCapture();

// What a modal loop does when its queue is empty: the terminal front end
// waits for input; tests run their script. False when nothing more can
// come, which ends the modal run with IDCANCEL.
class ModalDriver
{
public:
    virtual ~ModalDriver() = default;
    virtual bool idle(Window &modal) = 0;
};
void setModalDriver(ModalDriver *driver);
ModalDriver *modalDriver();

} // namespace kp::ui

#endif
