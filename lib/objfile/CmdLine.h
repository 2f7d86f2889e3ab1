#ifndef KY_CMDLINE_H
#define KY_CMDLINE_H

#include <string>

// Command-line rules every console tool shares.

// An option begins with "-" or "/". An argument that begins with "/" and
// names an existing file or folder is an absolute path, not an option.
bool isOptionArg(const std::string &arg);

// True for the exact quiet switches "-q", "/q", "-Q" and "/Q".
bool isQuietOption(const std::string &arg);

// Quiet must be known before the banner: looks at every argument, the
// program's own name included, and sets Error's quiet flag when one is a
// quiet switch.
void preScanQuiet(int argc, const char *const argv[]);

#endif
