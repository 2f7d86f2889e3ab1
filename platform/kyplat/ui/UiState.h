#ifndef KP_UI_UISTATE_H
#define KP_UI_UISTATE_H

// The UI thread's state, private to the widget model's sources.

#include "ui/Ui.h"

#include <deque>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kp::ui {

class UiState
{
public:
    static UiState &instance();
    // Windows still open at exit go first, while the rest of the state
    // they report to still stands.
    ~UiState();

    void checkThread();
    uint64_t registerWindow(Window *window);
    void forgetWindow(Window *window);
    bool isLive(const Window *window) const;
    // Procedures running; windows destroyed meanwhile are freed when the
    // last one returns.
    void enter() { ++cDepth; }
    void leave();
    void destroyTree(Window *window);
    void reset();

    struct Queued
    {
        Message message;
        uint64_t serial = 0;
    };
    struct Timer
    {
        Window *window = nullptr;
        uint64_t serial = 0;
        uintptr_t id = 0;
        uint32_t elapse = 0;
        int64_t due = 0;
        uint64_t order = 0;
        TimerCallback callback;
    };

    std::vector<std::unique_ptr<Window>> cTopLevels;
    std::deque<Queued> cQueue;
    Window *cFocus = nullptr;
    bool cFocusByKeyboard = false;
    std::set<uint32_t> cKeysDown;
    std::vector<Timer> cTimers;
    uint64_t cTimerOrder = 0;
    std::vector<std::pair<HookHandle, GetMessageHook>> cHooks;
    HookHandle cNextHook = 1;
    bool cHookFailure = false;
    // The modules' shared keyboard hook (HookRegistry.h).
    struct HookWindow
    {
        Window *window = nullptr;
        GetMessageHook procedure;
        const void *owner = nullptr;
    };
    std::vector<HookWindow> cHookWindows;
    HookHandle cSharedHook = 0;
    Point cCursor;
    Window *cCapture = nullptr;
    ModalDriver *cModalDriver = nullptr;

private:
    void sendDestroy(Window *window);
    void markDead(Window *window);

    bool cOwnerSet = false;
    std::thread::id cOwner;
    std::unordered_map<const Window *, uint64_t> cLive;
    uint64_t cNextSerial = 1;
    int cDepth = 0;
    std::vector<std::unique_ptr<Window>> cGraveyard;
};

} // namespace kp::ui

#endif
