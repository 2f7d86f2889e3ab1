#include "KeyboardHook.h"

#include "ui/Dialog.h"

#include <algorithm>
#include <vector>

namespace ky::stim {

namespace {

// Process-wide and touched only from the UI thread, as the hook is.
struct HookRegistry
{
    kp::ui::HookHandle hook = 0;
    KeyboardHookProc proc;
    std::vector<kp::ui::Window *> windows;
    kp::ui::Window *dialog = nullptr;
    kp::ui::Window *tabControl = nullptr;
    kp::ui::Window *currentPage = nullptr;
};

HookRegistry &registry()
{
    static HookRegistry instance;
    return instance;
}

bool isKeyboardMessage(uint32_t message)
{
    return message >= kp::ui::WM_KEYDOWN && message <= 0x0108;
}

bool live(kp::ui::Window *window)
{
    return window && kp::ui::isWindow(window);
}

// The last tab stop of a dialog: the one before its first, wrapping.
kp::ui::Window *lastTabStop(kp::ui::Window &window)
{
    return kp::ui::nextTabStop(window, nullptr, true);
}

} // namespace

kp::com::HRESULT InstallKeyboardHook(kp::ui::Window *window, KeyboardHookProc proc)
{
    if (!window)
        return kp::com::E_INVALIDARG;
    HookRegistry &r = registry();
    if (!r.hook) {
        r.proc = proc ? std::move(proc) : KeyboardHookProc(BuilderKeyboardHook);
        r.hook = kp::ui::setGetMessageHook([](int code, kp::ui::WPARAM removed, kp::ui::Message &message) {
            if (registry().proc)
                registry().proc(code, removed, message);
        });
        if (!r.hook)
            return kp::com::E_UNEXPECTED;
    }
    if (std::find(r.windows.begin(), r.windows.end(), window) == r.windows.end())
        r.windows.push_back(window);
    return kp::com::S_OK;
}

kp::com::HRESULT RemoveKeyboardHook(kp::ui::Window *window)
{
    HookRegistry &r = registry();
    const auto found = std::find(r.windows.begin(), r.windows.end(), window);
    if (found == r.windows.end())
        return kp::com::E_INVALIDARG;
    r.windows.erase(found);
    if (window == r.dialog)
        r.dialog = nullptr;
    if (window == r.tabControl)
        r.tabControl = nullptr;
    if (window == r.currentPage)
        r.currentPage = nullptr;
    if (r.windows.empty() && r.hook) {
        const bool removed = kp::ui::unhookGetMessage(r.hook);
        r.hook = 0;
        r.proc = nullptr;
        if (!removed)
            return kp::com::E_FAIL;
    }
    return kp::com::S_OK;
}

void SetHookDialog(kp::ui::Window *dialog, kp::ui::Window *tabControl)
{
    registry().dialog = dialog;
    registry().tabControl = tabControl;
}

void SetHookCurrentPage(kp::ui::Window *page)
{
    registry().currentPage = page;
}

bool IsHookRegistered(const kp::ui::Window *window)
{
    const auto &windows = registry().windows;
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::vector<kp::ui::Window *> HookWindows()
{
    return registry().windows;
}

size_t HookWindowCount()
{
    return registry().windows.size();
}

bool IsKeyboardHookInstalled()
{
    return registry().hook != 0;
}

void BuilderKeyboardHook(int code, kp::ui::WPARAM removed, kp::ui::Message &message)
{
    if (code != kp::ui::HC_ACTION || removed != kp::ui::PM_REMOVE || !isKeyboardMessage(message.message))
        return;
    HookRegistry &r = registry();
    kp::ui::Window *target = message.window;
    kp::ui::Window *focus = kp::ui::getFocus();
    kp::ui::Window *focusParent = live(focus) ? focus->parent() : nullptr;
    const bool keyDown = message.message == kp::ui::WM_KEYDOWN;
    const bool tab = keyDown && message.wParam == kp::ui::VK_TAB;
    bool swallow = false;
    // A copy: dialog-message processing may register or remove windows.
    const std::vector<kp::ui::Window *> windows = r.windows;
    for (kp::ui::Window *window : windows) {
        if (swallow)
            break;
        if (!live(window))
            continue;
        if (window != r.dialog && window != r.tabControl && window != r.currentPage)
            continue;
        if (target && target == r.tabControl && focus == r.tabControl) {
            if (tab) {
                // From the tabs into the page that is shown.
                if (live(r.currentPage))
                    kp::ui::setFocus(r.currentPage);
                swallow = true;
            } else if (live(r.dialog)) {
                swallow = kp::ui::isDialogMessage(*r.dialog, message);
            }
        } else if (focusParent == window) {
            if (tab && !kp::ui::isKeyDown(kp::ui::VK_SHIFT) && focus == lastTabStop(*window)) {
                // Off the page's last control, back to the builder's own.
                if (live(r.dialog))
                    kp::ui::setFocus(r.dialog);
                swallow = true;
            } else if (keyDown) {
                swallow = kp::ui::isDialogMessage(*window, message);
            }
        }
    }
    if (swallow) {
        message.window = nullptr;
        message.message = kp::ui::WM_NULL;
        message.wParam = 0;
        message.lParam = 0;
    }
}

} // namespace ky::stim
