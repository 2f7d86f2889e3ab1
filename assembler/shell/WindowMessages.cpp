#include "WindowMessages.h"

#include "ui/Services.h"
#include "ui/Ui.h"

using namespace kp::ui;

namespace {

// The window on top owns the box, so it comes up over the form in use.
Window *boxOwner()
{
    const std::vector<Window *> windows = topLevelWindows();
    for (auto at = windows.rbegin(); at != windows.rend(); ++at)
        if ((*at)->isVisible())
            return *at;
    return nullptr;
}

} // namespace

void WindowMessages::showError(const std::string &text)
{
    messageBox(boxOwner(), text, "Error", MB_OK | MB_ICONERROR);
}

void WindowMessages::showWarning(const std::string &text)
{
    messageBox(boxOwner(), text, "Warning", MB_OK | MB_ICONWARNING);
}
