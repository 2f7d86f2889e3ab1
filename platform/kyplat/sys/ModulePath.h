#ifndef KP_SYS_MODULEPATH_H
#define KP_SYS_MODULEPATH_H

#include <string>

namespace kp::sys {

// The program's own file, through the process's self link (a program
// started through a symbolic link gets the file the link leads to).
std::string programPath();

// The file of the module (or program) that holds `address`, as an absolute
// path; empty when the address lies in none.
std::string modulePathOf(const void *address);

// An address inside the shared object this is compiled into: hidden, so
// each module has its own and modulePathOf(thisModule()) names the module.
__attribute__((visibility("hidden"))) inline const void *thisModule()
{
    static const char anchor = 0;
    return &anchor;
}

std::string currentFolder();
bool setCurrentFolder(const std::string &folder);

} // namespace kp::sys

#endif
