/*
 * Finds the folder to scan by resolving the program's link and cutting two names off the result.
 */
#include "ScanRoot.h"

#include <filesystem>
#include <system_error>

namespace {

// Cuts the last name away; a path directly below "/" keeps "/".
std::string folderOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::string scanRootOf(const std::string &programPath)
{
    // "/opt/app/bin/view" gives "/opt/app/bin", then "/opt/app"; "/view" gives "/" both times.
    return folderOf(folderOf(programPath));
}

std::optional<std::string> GetScanRoot(const std::string &selfLink)
{
    std::error_code error;
    // With the error code passed, a link that cannot be resolved is reported there instead of
    // thrown.
    const std::filesystem::path program = std::filesystem::canonical(selfLink, error);
    if (error || !program.is_absolute())
        return std::nullopt;
    return scanRootOf(program.string());
}
