#include "KeyboardHook.h"

#include "ui/Dialog.h"
#include "ui/HookRegistry.h"

#include <vector>

namespace ky::stim {

namespace {

// The builder's own part of the hook's state. Only the builder sets it,
// and there is one builder module per process, so keeping it here keeps it
// process-wide; the windows and the hook are shared through the platform.
struct BuilderHookState
{
    kp::ui::Window *dialog = nullptr;
    kp::ui::Window *tabControl = nullptr;
    kp::ui::Window *currentPage = nullptr;
};

BuilderHookState &builderState()
{
    static BuilderHookState instance;
    return instance;
}

// This module's share in the platform's registry: made with the module's
// first window, it takes the module's windows out as the module unloads.
const kp::ui::HookOwnerScope &moduleOwner()
{
    static const kp::ui::HookOwnerScope scope;
    return scope;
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

kp::ui::Window *firstTabStop(kp::ui::Window &window)
{
    return kp::ui::nextTabStop(window, nullptr, false);
}

} // namespace

kp::com::HRESULT InstallKeyboardHook(kp::ui::Window *window, KeyboardHookProc proc)
{
    if (!window)
        return kp::com::E_INVALIDARG;
    const kp::ui::HookResult result = kp::ui::addHookWindow(
        window, proc ? std::move(proc) : KeyboardHookProc(BuilderKeyboardHook), moduleOwner().owner());
    return result == kp::ui::HookResult::Ok ? kp::com::S_OK : kp::com::E_UNEXPECTED;
}

kp::com::HRESULT RemoveKeyboardHook(kp::ui::Window *window)
{
    const kp::ui::HookResult result = kp::ui::removeHookWindow(window);
    if (result == kp::ui::HookResult::NotRegistered)
        return kp::com::E_INVALIDARG;
    BuilderHookState &b = builderState();
    if (window == b.dialog)
        b.dialog = nullptr;
    if (window == b.tabControl)
        b.tabControl = nullptr;
    if (window == b.currentPage)
        b.currentPage = nullptr;
    return result == kp::ui::HookResult::Ok ? kp::com::S_OK : kp::com::E_FAIL;
}

void SetHookDialog(kp::ui::Window *dialog, kp::ui::Window *tabControl)
{
    builderState().dialog = dialog;
    builderState().tabControl = tabControl;
}

void SetHookCurrentPage(kp::ui::Window *page)
{
    builderState().currentPage = page;
}

bool IsHookRegistered(const kp::ui::Window *window)
{
    return kp::ui::isHookWindow(window);
}

std::vector<kp::ui::Window *> HookWindows()
{
    return kp::ui::hookWindows();
}

size_t HookWindowCount()
{
    return kp::ui::hookWindows().size();
}

bool IsKeyboardHookInstalled()
{
    return kp::ui::isSharedHookInstalled();
}

void BuilderKeyboardHook(int code, kp::ui::WPARAM removed, kp::ui::Message &message)
{
    if (code != kp::ui::HC_ACTION || removed != kp::ui::PM_REMOVE || !isKeyboardMessage(message.message))
        return;
    const BuilderHookState &r = builderState();
    kp::ui::Window *target = message.window;
    kp::ui::Window *focus = kp::ui::getFocus();
    kp::ui::Window *focusParent = live(focus) ? focus->parent() : nullptr;
    const bool keyDown = message.message == kp::ui::WM_KEYDOWN;
    const bool tab = keyDown && message.wParam == kp::ui::VK_TAB;
    bool swallow = false;
    // A copy: dialog-message processing may register or remove windows.
    const std::vector<kp::ui::Window *> windows = kp::ui::hookWindows();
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
            const bool back = kp::ui::isKeyDown(kp::ui::VK_SHIFT);
            // A control that walks its own parts with Tab (a grid) keeps it
            // until it has none left.
            const bool wanted =
                tab && (focus->send(kp::ui::WM_GETDLGCODE, message.wParam, reinterpret_cast<kp::ui::LPARAM>(&message)) &
                        (kp::ui::DLGC_WANTTAB | kp::ui::DLGC_WANTALLKEYS));
            const bool leaving = window != r.dialog && live(r.dialog) &&
                                 focus == (back ? firstTabStop(*window) : lastTabStop(*window));
            if (tab && !wanted && leaving) {
                // Off the page's last (or first) control to the builder's own
                // next one, so its buttons are in reach; at the end the
                // dialog wraps round to the tabs.
                kp::ui::Window *next = kp::ui::nextTabStop(*r.dialog, focus, back);
                kp::ui::setFocusMovedByKeyboard(true);
                kp::ui::setFocus(next ? next : r.dialog);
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
