/*
 * Reads the help file's path from the machine registry on each request and hands it, with a
 * context number, to the platform's help viewer.
 */
#include "HelpLauncher.h"

#include "reg/Registry.h"
#include "sys/Launcher.h"

namespace ky::stim {

namespace {

constexpr const char *kHelpKey = "SOFTWARE\\Tessovar\\Kyrandel IDE\\Help\\Debuggers";
constexpr const char *kHelpValue = "Kyrandel SIM";
constexpr size_t kHelpPathBytes = 260;

} // namespace

bool GetHelpFilePath(std::string &path)
{
    path.clear();
    std::string text;
    if (kp::reg::queryString(kp::reg::Root::LocalMachine, kHelpKey, kHelpValue, text, kHelpPathBytes) !=
        kp::reg::ERROR_SUCCESS)
        return false;
    path = text;
    // A value that exists but is empty counts as no help file.
    return !path.empty();
}

bool LaunchHelp(uint32_t contextId)
{
    std::string path;
    if (!GetHelpFilePath(path))
        return false;
    return kp::sys::helpViewer().open(path, contextId);
}

} // namespace ky::stim
