/*
 * Runs the UI thread's machinery on the single UiState: window lifetime, the message queue, focus,
 * timers, hooks and hit testing. A posted message waits in the queue until pumpOne takes it
 * through the hooks and the dialog keyboard handling to its window, while a sent one reaches the
 * window at once. Destroyed windows are marked dead and parked, then freed when the outermost
 * enter/leave pair closes, so a running procedure never loses its own object.
 */
#include "ui/Ui.h"

#include "UtAssert.h"
#include "com/Boundary.h"
#include "sys/Clock.h"
#include "ui/Dialog.h"
#include "ui/UiState.h"

#include <algorithm>

namespace kp::ui {

UiState &UiState::instance()
{
    // Built on first use, so the first window created finds it ready.
    static UiState state;
    return state;
}

UiState::~UiState()
{
    // Cleared by hand because members are destroyed in reverse order of declaration: cLive would
    // be gone before cTopLevels, whose windows still erase themselves from it. No WM_DESTROY is
    // sent on this path.
    cGraveyard.clear();
    cTopLevels.clear();
}

void UiState::checkThread()
{
    // The first caller becomes the owner for good; even reset() keeps it.
    if (!cOwnerSet) {
        cOwner = std::this_thread::get_id();
        cOwnerSet = true;
    }
    // One UI thread per process: windows, queue and hooks are not guarded.
    KY_ASSERT(std::this_thread::get_id() == cOwner);
}

uint64_t UiState::registerWindow(Window *window)
{
    // Serials start at 1 and are not reused, which tells a new window from a dead one that had the
    // same address. 0 is left for messages without a window.
    const uint64_t serial = cNextSerial++;
    cLive[window] = serial;
    return serial;
}

void UiState::forgetWindow(Window *window)
{
    cLive.erase(window);
}

bool UiState::isLive(const Window *window) const
{
    // The lookup uses only the pointer's value and comes first, so a pointer to a freed window is
    // not followed. Null is not in the map and counts as not live.
    const auto found = cLive.find(window);
    return found != cLive.end() && window->alive() && found->second == window->serial();
}

void UiState::leave()
{
    // The swap empties cGraveyard before any destructor runs, so a destructor that gets back here
    // does not touch the list being freed.
    if (--cDepth == 0 && !cGraveyard.empty()) {
        std::vector<std::unique_ptr<Window>> freed;
        freed.swap(cGraveyard);
    }
}

void UiState::sendDestroy(Window *window)
{
    // Parents hear of it before their children, and the whole tree is still alive meanwhile.
    window->send(WM_DESTROY);
    for (Window *child : window->children())
        sendDestroy(child);
}

void UiState::markDead(Window *window)
{
    // Focus and capture are dropped without a message, since the window no longer receives any.
    // Posted messages stay in the queue; pumpOne discards them by their serial.
    for (Window *child : window->children())
        markDead(child);
    window->cAlive = false;
    cLive.erase(window);
    if (cFocus == window)
        cFocus = nullptr;
    if (cCapture == window)
        cCapture = nullptr;
    std::erase_if(cTimers, [&](const Timer &timer) { return timer.window == window; });
}

void UiState::destroyTree(Window *window)
{
    sendDestroy(window);
    // A WM_DESTROY handler may already have destroyed this window, and then there is nothing left
    // to unlink.
    if (!isLive(window))
        return;
    markDead(window);
    auto &owner = window->cParent ? window->cParent->cChildren : cTopLevels;
    const auto at = std::find_if(owner.begin(), owner.end(),
                                 [&](const std::unique_ptr<Window> &held) { return held.get() == window; });
    // A child its parent has not adopted is not found here; it is marked dead but not freed.
    if (at != owner.end()) {
        cGraveyard.push_back(std::move(*at));
        owner.erase(at);
    }
}

void UiState::reset()
{
    checkThread();
    // Holds the depth above zero, so the windows are freed only by the leave() at the end, once
    // the state is cleared. The queue is emptied after the windows go, which also drops what their
    // WM_DESTROY handlers posted. The modal driver and the running counters survive.
    enter();
    while (!cTopLevels.empty())
        destroyTree(cTopLevels.back().get());
    cQueue.clear();
    cFocus = nullptr;
    cFocusByKeyboard = false;
    cKeysDown.clear();
    cTimers.clear();
    cHooks.clear();
    cHookFailure = false;
    cHookWindows.clear();
    cSharedHook = 0;
    cCursor = Point();
    cCapture = nullptr;
    leave();
}

void checkUiThread()
{
    UiState::instance().checkThread();
}

void adoptTopLevel(std::unique_ptr<Window> window)
{
    UiState &state = UiState::instance();
    state.checkThread();
    // Top-level windows are owned by this list and children by their parent, so each window has
    // just one owner. The order matters too: later entries lie on top.
    KY_ASSERT(window->parent() == nullptr);
    state.cTopLevels.push_back(std::move(window));
}

std::vector<Window *> topLevelWindows()
{
    std::vector<Window *> windows;
    for (const auto &window : UiState::instance().cTopLevels)
        if (window->alive())
            windows.push_back(window.get());
    return windows;
}

void resetUi()
{
    UiState::instance().reset();
}

bool postMessage(Window *window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    UiState &state = UiState::instance();
    state.checkThread();
    // A null window is allowed: such a message passes through the hooks and ends there.
    if (window && !isWindow(window))
        return false;
    state.cQueue.push_back(UiState::Queued{Message{window, message, wParam, lParam}, window ? window->serial() : 0});
    return true;
}

LRESULT sendMessage(Window *window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return window && isWindow(window) ? window->send(message, wParam, lParam) : 0;
}

namespace {

bool isKeyboardMessage(uint32_t message)
{
    // The upper bound also takes in WM_CHAR, WM_SYSKEYDOWN and WM_SYSCHAR.
    return message >= WM_KEYDOWN && message <= 0x0108;
}

// The outermost dialog a window lies in, or null.
Window *outerDialog(Window *window)
{
    Window *found = nullptr;
    for (; window; window = window->parent())
        if (window->isDialog())
            found = window;
    return found;
}

void dispatch(UiState &state, Message message)
{
    // Works on a copy, so hooks may install or remove hooks while running; one removed during the
    // walk still sees this message. A hook that throws is logged and the others still run.
    std::vector<std::pair<HookHandle, GetMessageHook>> hooks = state.cHooks;
    for (auto at = hooks.rbegin(); at != hooks.rend(); ++at) {
        try {
            at->second(HC_ACTION, PM_REMOVE, message);
        } catch (...) {
            com::logCurrentException("a message hook");
        }
    }
    if (message.message == WM_NULL || !message.window)
        return;
    // A hook may retarget the message; a window that died meanwhile gets nothing.
    if (!isWindow(message.window))
        return;
    // The outermost dialog gets the first look at a key; if it handles the key, the window never
    // sees it.
    if (isKeyboardMessage(message.message))
        if (Window *dialog = outerDialog(message.window); dialog && isDialogMessage(*dialog, message))
            return;
    message.window->send(message.message, message.wParam, message.lParam);
}

} // namespace

bool pumpOne()
{
    UiState &state = UiState::instance();
    state.checkThread();
    state.enter();
    bool did = false;
    if (!state.cQueue.empty()) {
        // Copied and removed before dispatch, because handlers may post or pump again. The serial
        // check discards a message whose window died, even if a new window now has its address.
        // Either way the call counts as work done.
        UiState::Queued next = state.cQueue.front();
        state.cQueue.pop_front();
        if (!next.message.window || (isWindow(next.message.window) && next.message.window->serial() == next.serial))
            dispatch(state, next.message);
        did = true;
    } else {
        const int64_t now = sys::clock().monotonicMs();
        // Picks the earliest due time and, on a tie, the timer armed longest ago.
        auto due = state.cTimers.end();
        for (auto at = state.cTimers.begin(); at != state.cTimers.end(); ++at)
            if (at->due <= now && (due == state.cTimers.end() || at->due < due->due ||
                                   (at->due == due->due && at->order < due->order)))
                due = at;
        if (due != state.cTimers.end()) {
            // Rearmed before it runs and counted from now, so missed ticks are not made up: a 10
            // ms timer due at 100 but reached at 135 is next due at 145.
            due->due = now + due->elapse;
            due->order = state.cTimerOrder++;
            Window *window = due->window;
            const uintptr_t id = due->id;
            // The callback may kill its own timer or set others, which would invalidate due, so
            // everything needed is copied out first.
            TimerCallback callback = due->callback;
            if (callback) {
                try {
                    callback(window, id);
                } catch (...) {
                    com::logCurrentException("a timer callback");
                }
            } else {
                dispatch(state, Message{window, WM_TIMER, id, 0});
            }
            did = true;
        }
    }
    state.leave();
    return did;
}

void pumpUntilIdle()
{
    while (pumpOne()) {
    }
}

bool hasPendingMessages()
{
    return !UiState::instance().cQueue.empty();
}

Window *getFocus()
{
    return UiState::instance().cFocus;
}

Window *setFocus(Window *window)
{
    UiState &state = UiState::instance();
    state.checkThread();
    if (window && !isWindow(window))
        return nullptr;
    Window *old = state.cFocus;
    if (old == window)
        return old;
    // Stored before any message goes out, so handlers that ask for the focus already see the new
    // window.
    state.cFocus = window;
    if (old && isWindow(old))
        old->send(WM_KILLFOCUS, reinterpret_cast<WPARAM>(window));
    // The window may have passed the focus on while it was told it lost it.
    if (window && state.cFocus == window)
        window->send(WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
    return old;
}

bool focusMovedByKeyboard()
{
    return UiState::instance().cFocusByKeyboard;
}

void setFocusMovedByKeyboard(bool byKeyboard)
{
    UiState::instance().cFocusByKeyboard = byKeyboard;
}

void setKeyDown(uint32_t virtualKey, bool down)
{
    auto &keys = UiState::instance().cKeysDown;
    if (down)
        keys.insert(virtualKey);
    else
        keys.erase(virtualKey);
}

bool isKeyDown(uint32_t virtualKey)
{
    return UiState::instance().cKeysDown.count(virtualKey) != 0;
}

bool setTimer(Window *window, uintptr_t id, uint32_t elapseMs, TimerCallback callback)
{
    UiState &state = UiState::instance();
    state.checkThread();
    if (!window || !isWindow(window))
        return false;
    // As the system does, a timer never runs more often than every 10 ms.
    elapseMs = std::max<uint32_t>(elapseMs, 10);
    // Setting an existing id again replaces that timer and restarts its wait.
    killTimer(window, id);
    state.cTimers.push_back(UiState::Timer{window, window->serial(), id, elapseMs,
                                           sys::clock().monotonicMs() + elapseMs, state.cTimerOrder++,
                                           std::move(callback)});
    return true;
}

bool killTimer(Window *window, uintptr_t id)
{
    return std::erase_if(UiState::instance().cTimers, [&](const UiState::Timer &timer) {
               return timer.window == window && timer.id == id;
           }) != 0;
}

bool hasTimer(Window *window, uintptr_t id)
{
    const auto &timers = UiState::instance().cTimers;
    return std::any_of(timers.begin(), timers.end(),
                       [&](const UiState::Timer &timer) { return timer.window == window && timer.id == id; });
}

int64_t nextTimerDue()
{
    // A result at or before the current time means that a timer is already due.
    int64_t due = -1;
    for (const UiState::Timer &timer : UiState::instance().cTimers)
        if (due < 0 || timer.due < due)
            due = timer.due;
    return due;
}

HookHandle setGetMessageHook(GetMessageHook hook)
{
    UiState &state = UiState::instance();
    state.checkThread();
    // Handles count up from 1, so 0 can stand for failure; an empty hook is refused as well.
    if (state.cHookFailure || !hook)
        return 0;
    const HookHandle handle = state.cNextHook++;
    state.cHooks.emplace_back(handle, std::move(hook));
    return handle;
}

bool unhookGetMessage(HookHandle handle)
{
    return std::erase_if(UiState::instance().cHooks,
                         [&](const std::pair<HookHandle, GetMessageHook> &hook) { return hook.first == handle; }) != 0;
}

void setHookInstallFailure(bool fail)
{
    UiState::instance().cHookFailure = fail;
}

size_t installedHooks()
{
    return UiState::instance().cHooks.size();
}

Point cursorPos()
{
    return UiState::instance().cCursor;
}

void setCursorPos(Point screen)
{
    UiState::instance().cCursor = screen;
}

namespace {

Window *deepestAt(Window *window, Point screen)
{
    // A hidden window hides its whole subtree, and a child is found only inside its parent's
    // rectangle.
    if (!window->isVisible() || !window->screenRect().contains(screen))
        return nullptr;
    const std::vector<Window *> children = window->children();
    // Later children lie on top of earlier ones (a group box under its controls).
    for (auto at = children.rbegin(); at != children.rend(); ++at)
        if (Window *found = deepestAt(*at, screen))
            return found;
    return window;
}

} // namespace

Window *windowFromPoint(Point screen)
{
    const std::vector<Window *> windows = topLevelWindows();
    for (auto at = windows.rbegin(); at != windows.rend(); ++at)
        if (Window *found = deepestAt(*at, screen))
            return found;
    return nullptr;
}

Window *getCapture()
{
    return UiState::instance().cCapture;
}

void setCapture(Window *window)
{
    // Asking for a dead window clears the capture instead of keeping the old one.
    UiState::instance().cCapture = window && isWindow(window) ? window : nullptr;
}

void releaseCapture()
{
    UiState::instance().cCapture = nullptr;
}

void setModalDriver(ModalDriver *driver)
{
    // Only the pointer is kept: the driver must outlive its use here or be replaced first, and
    // resetUi() does not clear it.
    UiState::instance().cModalDriver = driver;
}

ModalDriver *modalDriver()
{
    return UiState::instance().cModalDriver;
}

} // namespace kp::ui
