/*
 * Finds the files of the running program and its loaded modules, and reads or changes the working
 * folder. Failed lookups give an empty string, and path buffers double until the result fits.
 */
#include "sys/ModulePath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace kp::sys {

std::string programPath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    while (true) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        // readlink cuts a long path silently and adds no terminator, so a completely filled buffer
        // may hold a cut path and is retried at twice the size.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string modulePathOf(const void *address)
{
    Dl_info info{};
    link_map *map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) || !info.dli_fname)
        return std::string();
    // The program itself has no name of its own in the link map.
    if (!map || !map->l_name || !*map->l_name)
        return programPath();
    // Makes the path absolute and resolves symbolic links in a buffer from malloc, hence the free
    // below. If it fails, the loader's name is returned unresolved.
    char *resolved = realpath(map->l_name, nullptr);
    if (!resolved)
        return map->l_name;
    std::string path(resolved);
    std::free(resolved);
    return path;
}

std::string currentFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means only that the buffer is too small; other errors would not go away with a
        // larger one.
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The working folder belongs to the whole process, so this changes relative paths for every
// thread.
bool setCurrentFolder(const std::string &folder)
{
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

} // namespace kp::sys
