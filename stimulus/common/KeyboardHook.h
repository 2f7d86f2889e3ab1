#ifndef KY_STIMULUS_KEYBOARDHOOK_H
#define KY_STIMULUS_KEYBOARDHOOK_H

#include "com/Hresult.h"
#include "ui/Ui.h"

#include <functional>
#include <vector>

namespace ky::stim {

// The per-thread keyboard hook that lets Tab and the arrow keys work
// inside pages hosted by the IDE. One hook per process, shared by both
// modules through the platform (ui/HookRegistry.h): installed when the first
// window registers and removed with the last. Each window comes with its
// module's procedure, the builder's by default, the controller's its own;
// the hook runs the one of the oldest window registered.
using KeyboardHookProc = std::function<void(int code, kp::ui::WPARAM removed, kp::ui::Message &message)>;

// Registers a window (installing the hook on first use, with `proc` or the
// builder's procedure); E_UNEXPECTED when the hook cannot be installed.
kp::com::HRESULT InstallKeyboardHook(kp::ui::Window *window, KeyboardHookProc proc = {});
// E_INVALIDARG when the window was not registered; the last removal
// takes the hook away.
kp::com::HRESULT RemoveKeyboardHook(kp::ui::Window *window);

// The builder's dialog, tab control and shown page, for its procedure.
void SetHookDialog(kp::ui::Window *dialog, kp::ui::Window *tabControl);
void SetHookCurrentPage(kp::ui::Window *page);

bool IsHookRegistered(const kp::ui::Window *window);
// The registered windows in order of registration.
std::vector<kp::ui::Window *> HookWindows();
size_t HookWindowCount();
bool IsKeyboardHookInstalled();

// The builder's hook procedure.
void BuilderKeyboardHook(int code, kp::ui::WPARAM removed, kp::ui::Message &message);

} // namespace ky::stim

#endif
