/*
 * Tries the PATH entries in order and returns the first candidate path that access() reports as
 * executable.
 */
#include "SearchPath.h"

#include <cstdlib>
#include <unistd.h>

std::string findOnPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // The <= keeps an empty last entry: with "/bin:" the second pass starts at 5, the size, and
    // tries "./" plus the program.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}
