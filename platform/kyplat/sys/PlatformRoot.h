#ifndef KP_SYS_PLATFORMROOT_H
#define KP_SYS_PLATFORMROOT_H

#include <string>

namespace kp::sys {

// The folder that holds the platform's own state (the registry file):
// $KY_PLATFORM_ROOT, else ${XDG_CONFIG_HOME:-~/.config}/kyrandel-platform.
// Read at every call, so a test can point a process at a fresh folder.
std::string platformRoot();

// Creates a folder and its missing parents; false when that fails.
bool makeFolders(const std::string &path);

} // namespace kp::sys

#endif
