#ifndef KY_VIEWER_SCANROOT_H
#define KY_VIEWER_SCANROOT_H

#include <optional>
#include <string>

// The folder the viewer searches: the parent of the folder that holds the
// program. The program's path comes from the link `selfLink` (the process's
// own executable unless a test names another), resolved through every
// symbolic link, so a link in a bin folder finds the installed program.
// Nothing when the path cannot be obtained: then nothing is scanned.
std::optional<std::string> GetScanRoot(const std::string &selfLink = "/proc/self/exe");

// The parent of the folder of an absolute program path; "/" at the top.
std::string scanRootOf(const std::string &programPath);

#endif
