/*
 * Decides whether two paths lead to one file by asking the system rather than comparing text.
 * Links at the end of a path are followed first, then the destination is looked up; if nothing is
 * there, its folder's device and inode plus the last name stand for it. An identity left unknown
 * equals nothing, not even itself.
 */
#include "FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string linkDestination(const std::string &path)
{
    std::string at = path;
    // The limit ends a loop of links, which then yields the empty string.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        // The spare byte tells a complete target from one that filled the buffer and may be cut.
        std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t length = readlink(at.c_str(), link.data(), link.size());
        if (length <= 0 || size_t(length) >= link.size())
            return std::string();
        const std::string next(link.data(), size_t(length));
        const std::string::size_type sep = at.find_last_of('/');
        // A relative target starts at the link's own folder: "out/a" pointing to "b" gives
        // "out/b".
        at = next.front() == '/' || sep == std::string::npos ? next : at.substr(0, sep + 1) + next;
    }
    return std::string();
}

FileIdentity fileIdentity(const std::string &path)
{
    FileIdentity id;
    const std::string destination = linkDestination(path);
    if (destination.empty())
        return id;
    struct stat st {};
    if (stat(destination.c_str(), &st) == 0) {
        id.cDevice = uint64_t(st.st_dev);
        id.cInode = uint64_t(st.st_ino);
        id.cKnown = true;
        return id;
    }
    // Not there yet: the folder it would go in, and its name there.
    std::string::size_type sep = destination.find_last_of('/');
    // The slash stays, so "/x" gives the folder "/".
    std::string folder = sep == std::string::npos ? "." : destination.substr(0, sep + 1);
    std::string name = sep == std::string::npos ? destination : destination.substr(sep + 1);
    if (name.empty() || name == "." || name == "..")
        return id;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return id;
    id.cDevice = uint64_t(st.st_dev);
    id.cInode = uint64_t(st.st_ino);
    id.cName = name;
    id.cKnown = true;
    return id;
}

bool sameFile(const FileIdentity &a, const FileIdentity &b)
{
    return a.cKnown && b.cKnown && a.cDevice == b.cDevice && a.cInode == b.cInode && a.cName == b.cName;
}

bool sameFile(const std::string &a, const std::string &b)
{
    return sameFile(fileIdentity(a), fileIdentity(b));
}
