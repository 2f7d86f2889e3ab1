/*
 * Finds a version by searching the raw bytes of a file for a marker and reading the
 * zero-terminated name and value pairs that follow it. A name with a "/" is read as a path; a bare
 * name is first matched against the objects loaded in this process, and the path found there is
 * read the same way. Nothing is cached, so each lookup opens and scans the file again.
 */
#include "sys/VersionInfo.h"

#include "sys/ModulePath.h"

#include <algorithm>
#include <fstream>
#include <link.h>
#include <vector>

namespace kp::sys {

namespace {

// The record's leading marker, built at run time so that this library's
// own bytes never hold it and a search never finds the reader itself.
std::string recordMarker()
{
    const char shifted[] = "\x02lzqmbu.wfstjpo.sfdpse\x03";
    std::string marker;
    for (const char *c = shifted; *c; ++c)
        marker += static_cast<char>(*c - 1);
    return marker;
}

constexpr size_t kMaxRecordBytes = 4096;

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
// The cut is at the first dot: "a/libx.so.1" gives "libx".
std::string stemOf(const std::string &name)
{
    std::string base = name.substr(name.find_last_of("/\\") + 1);
    return base.substr(0, base.find('.'));
}

} // namespace

bool readVersionInfo(const std::string &path, VersionInfo &info)
{
    info.values.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string marker = recordMarker();
    std::string window;
    std::vector<char> chunk(1 << 16);
    size_t found = std::string::npos;
    while (found == std::string::npos && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        window.append(chunk.data(), static_cast<size_t>(in.gcount()));
        found = window.find(marker);
        // The last marker.size() bytes stay in the window, so a marker split between two chunks is
        // still found once the next chunk is appended.
        if (found == std::string::npos && window.size() > marker.size())
            window.erase(0, window.size() - marker.size());
    }
    if (found == std::string::npos)
        return false;
    // Enough of the file to hold the record after the marker.
    while (window.size() - found < marker.size() + kMaxRecordBytes && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        window.append(chunk.data(), static_cast<size_t>(in.gcount()));
    }
    const std::string record =
        window.substr(found + marker.size(), std::min(kMaxRecordBytes, window.size() - found - marker.size()));
    size_t at = 0;
    while (at < record.size()) {
        const size_t nameEnd = record.find('\0', at);
        // An empty name ends the record: after the last pair stands the zero that closes the
        // string literal.
        if (nameEnd == std::string::npos || nameEnd == at)
            break;
        const size_t valueEnd = record.find('\0', nameEnd + 1);
        if (valueEnd == std::string::npos)
            break;
        info.values[record.substr(at, nameEnd - at)] = record.substr(nameEnd + 1, valueEnd - nameEnd - 1);
        at = valueEnd + 1;
    }
    return !info.values.empty();
}

std::string findLoadedModule(const std::string &fileName)
{
    const std::string wanted = stemOf(fileName);
    if (wanted.empty())
        return std::string();
    struct Search
    {
        std::string wanted;
        std::string path;
    } search{wanted, std::string()};
    dl_iterate_phdr(
        [](dl_phdr_info *module, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            // The program itself is listed with an empty name, so its path comes from
            // programPath().
            const std::string path = module->dlpi_name && *module->dlpi_name ? module->dlpi_name : programPath();
            if (stemOf(path) != search->wanted)
                return 0;
            search->path = path;
            // A nonzero result stops the iteration, so the first match wins.
            return 1;
        },
        &search);
    return search.path;
}

bool moduleVersionInfo(const std::string &fileName, VersionInfo &info)
{
    if (fileName.find('/') != std::string::npos)
        return readVersionInfo(fileName, info);
    const std::string path = findLoadedModule(fileName);
    if (path.empty()) {
        // Cleared here too, so a failed lookup leaves no values of an earlier call.
        info.values.clear();
        return false;
    }
    return readVersionInfo(path, info);
}

} // namespace kp::sys
