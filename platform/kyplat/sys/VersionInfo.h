#ifndef KP_SYS_VERSIONINFO_H
#define KP_SYS_VERSIONINFO_H

#include <map>
#include <string>

// Compiles a module's or program's version record into it, once per
// shared object or program, at namespace scope:
//
//   KP_VERSION_INFO("1, 0, 0, 1", "1, 0, 0, 1", "Kyrandel IDE Document Viewer")
//
// The record is found again in the file's bytes, so a version can be read
// from any module or program, loaded or not.
#define KP_VERSION_INFO(fileVersion, productVersion, productName)                                                  \
    __attribute__((used)) static const char kpVersionRecord[] =                                                     \
        "\x01kyplat-version-record\x02"                                                                             \
        "FileVersion\0" fileVersion "\0"                                                                            \
        "ProductVersion\0" productVersion "\0"                                                                      \
        "ProductName\0" productName "\0";

namespace kp::sys {

// The values of a version record by name ("FileVersion", "ProductVersion",
// "ProductName").
struct VersionInfo
{
    std::map<std::string, std::string> values;

    std::string value(const std::string &name) const
    {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    }
};

// Reads the version record of the file at `path`; false when the file
// cannot be read or holds none.
bool readVersionInfo(const std::string &path, VersionInfo &info);

// The path of a loaded module or of the program named like `fileName`:
// only the name without folder and extension counts, so "X.dll" finds the
// loaded "X.so" and "x.exe" the program "x". Empty when none is loaded.
std::string findLoadedModule(const std::string &fileName);

// readVersionInfo of the file a name stands for: a path with a "/" as it
// stands, any other name through findLoadedModule.
bool moduleVersionInfo(const std::string &fileName, VersionInfo &info);

} // namespace kp::sys

#endif
