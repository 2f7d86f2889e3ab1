#ifndef KP_UI_HOOKREGISTRY_H
#define KP_UI_HOOKREGISTRY_H

#include "ui/Ui.h"

#include <vector>

namespace kp::ui {

// One keyboard hook (WH_GETMESSAGE) for every module of the process: the
// modules register windows with it, each window with its module's hook
// procedure. The hook goes in with the first window and out with the last,
// and runs the procedure of the oldest window still registered: the one
// that installed it while that window stays, and never one of a module
// whose windows have all gone. UI thread only, like the hooks themselves.
//
// Modules load privately, so a registry kept in a module would be one per
// module; it lives here, where every module finds the same one.

// Who registered a window: the address of a module's `HookOwnerScope`.
using HookOwner = const void *;

enum class HookResult
{
    Ok,
    NotRegistered, // removing a window that was not registered
    HookFailed,    // the hook could not be installed or removed
};

// Registers a window with the procedure that serves it (a window already
// registered keeps its first entry). HookFailed, and nothing registered,
// when the hook cannot be installed.
HookResult addHookWindow(Window *window, GetMessageHook procedure, HookOwner owner);
// Unregisters a window; the last one takes the hook away.
HookResult removeHookWindow(const Window *window);
bool isHookWindow(const Window *window);
// The registered windows in order of registration.
std::vector<Window *> hookWindows();
bool isSharedHookInstalled();

// A module's share in the registry, held in a static of the module: when
// the module unloads it takes the module's windows (and with them its
// procedure) out, so the hook never calls into code that has gone.
class HookOwnerScope
{
public:
    HookOwnerScope();
    ~HookOwnerScope();
    HookOwnerScope(const HookOwnerScope &) = delete;
    HookOwnerScope &operator=(const HookOwnerScope &) = delete;
    HookOwner owner() const { return this; }
};

} // namespace kp::ui

#endif
