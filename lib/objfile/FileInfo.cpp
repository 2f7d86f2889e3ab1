/*
 * Splits a name once, in the constructor, and keeps only the pieces; the other methods join them
 * again or test them. The existence tests ask the file system afresh on each call, so their
 * answers can change while the object does not.
 */
#include "FileInfo.h"

#include "DirInfo.h"

#include <unistd.h>

FileInfo::FileInfo(const std::string &name)
{
    std::string rest = name;
    std::string::size_type sep = name.find_last_of("/\\");
    if (sep != std::string::npos) {
        // The root folder keeps its slash, so "/a.o" stays in "/".
        cPath = (sep == 0 && name[0] == '/') ? name.substr(0, 1) : name.substr(0, sep);
        rest = name.substr(sep + 1);
    }
    // The last dot splits and stays with the extension: "a.b.o" gives "a.b" and ".o", while ".o"
    // alone leaves the base name empty, so hasName() is false.
    std::string::size_type dot = rest.rfind('.');
    if (dot == std::string::npos) {
        cBasename = rest;
    } else {
        cBasename = rest.substr(0, dot);
        cExt = rest.substr(dot);
    }
}

std::string FileInfo::fullName() const
{
    std::string full = cPath == "/" ? std::string() : cPath;
    full += '/';
    full += name();
    return full;
}

bool FileInfo::pathExists() const
{
    return hasPath() && DirInfo(cPath).dirExists();
}

bool FileInfo::fileExists() const
{
    if (!hasName())
        return false;
    // Without a folder fullName() would give "/a.o", a file in the root, so the bare name is
    // tested against the current directory.
    const std::string target = hasPath() ? fullName() : name();
    return access(target.c_str(), F_OK) == 0;
}

void FileInfo::print(std::ostream &out) const
{
    out << "path()='" << path() << "' \n";
    out << "name()='" << name() << "' \n";
    out << "ext()='" << ext() << "' \n";
    out << "fullName()='" << fullName() << "' \n";
    out << "hasName()=" << (hasName() ? 1 : 0) << '\n';
    out << "hasPath()=" << (hasPath() ? 1 : 0) << '\n';
    out << "pathExists()=" << (pathExists() ? 1 : 0) << '\n';
    out << "fileExists()=" << (fileExists() ? 1 : 0) << '\n';
}
