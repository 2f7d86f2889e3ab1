#include "ui/HookRegistry.h"

#include "ui/UiState.h"

#include <algorithm>

namespace kp::ui {

namespace {

using Entry = UiState::HookWindow;

std::vector<Entry>::iterator findEntry(std::vector<Entry> &entries, const Window *window)
{
    return std::find_if(entries.begin(), entries.end(), [&](const Entry &entry) { return entry.window == window; });
}

// The hook itself, one per process: it serves the message to the
// procedure of the oldest window, taken afresh for every message since a
// procedure may register or remove windows.
void sharedHook(int code, WPARAM removed, Message &message)
{
    const std::vector<Entry> &entries = UiState::instance().cHookWindows;
    if (entries.empty())
        return;
    const GetMessageHook procedure = entries.front().procedure;
    if (procedure)
        procedure(code, removed, message);
}

// The last window gone: the hook goes too.
bool uninstallIfEmpty(UiState &state)
{
    if (!state.cHookWindows.empty() || !state.cSharedHook)
        return true;
    const bool removed = unhookGetMessage(state.cSharedHook);
    state.cSharedHook = 0;
    return removed;
}

} // namespace

HookResult addHookWindow(Window *window, GetMessageHook procedure, HookOwner owner)
{
    UiState &state = UiState::instance();
    state.checkThread();
    if (!state.cSharedHook) {
        state.cSharedHook = setGetMessageHook(sharedHook);
        if (!state.cSharedHook)
            return HookResult::HookFailed;
    }
    if (findEntry(state.cHookWindows, window) == state.cHookWindows.end())
        state.cHookWindows.push_back({window, std::move(procedure), owner});
    return HookResult::Ok;
}

HookResult removeHookWindow(const Window *window)
{
    UiState &state = UiState::instance();
    state.checkThread();
    const auto found = findEntry(state.cHookWindows, window);
    if (found == state.cHookWindows.end())
        return HookResult::NotRegistered;
    state.cHookWindows.erase(found);
    return uninstallIfEmpty(state) ? HookResult::Ok : HookResult::HookFailed;
}

bool isHookWindow(const Window *window)
{
    std::vector<Entry> &entries = UiState::instance().cHookWindows;
    return findEntry(entries, window) != entries.end();
}

std::vector<Window *> hookWindows()
{
    std::vector<Window *> windows;
    for (const Entry &entry : UiState::instance().cHookWindows)
        windows.push_back(entry.window);
    return windows;
}

bool isSharedHookInstalled()
{
    return UiState::instance().cSharedHook != 0;
}

// The registry lives in the UI state, which is made here if it is not yet:
// made before the scope, it is destroyed after it at exit.
HookOwnerScope::HookOwnerScope()
{
    UiState::instance();
}

HookOwnerScope::~HookOwnerScope()
{
    UiState &state = UiState::instance();
    std::erase_if(state.cHookWindows, [&](const Entry &entry) { return entry.owner == owner(); });
    uninstallIfEmpty(state);
}

} // namespace kp::ui
