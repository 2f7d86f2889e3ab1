/*
 * Works out where the platform keeps its state and creates folder chains. The root comes from the
 * environment, falling back to the home folder, and is only computed here, not created.
 */
#include "sys/PlatformRoot.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp::sys {

namespace {

// Unset and empty variables look the same to callers, so both lead to the next fallback.
std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// HOME wins over the user database; the current folder is the last resort.
std::string homeFolder()
{
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

} // namespace

std::string platformRoot()
{
    std::string root = environment("KY_PLATFORM_ROOT");
    if (!root.empty())
        return root;
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = homeFolder() + "/.config";
    return config + "/kyrandel-platform";
}

bool makeFolders(const std::string &path)
{
    if (path.empty())
        return false;
    // Starts at 1 so a leading "/" never yields an empty prefix. "/a/b" makes "/a", then "/a/b".
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string prefix = path.substr(0, at);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info;
    // EEXIST is also given for a plain file, so the final path must prove to be a folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace kp::sys
