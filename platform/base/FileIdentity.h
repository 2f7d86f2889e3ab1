#ifndef KY_FILEIDENTITY_H
#define KY_FILEIDENTITY_H

#include <cstdint>
#include <string>

// Which file a path names, judged by device and inode rather than by name,
// so "x", "./x", a symbolic link to x and a hard link to x are all one file.
// A path that names no file yet is judged by the folder it would be created
// in and its last name (after following a dangling link to where its file
// would go), so two outputs that would land on one new file are caught too.
struct FileIdentity
{
    uint64_t cDevice = 0;
    uint64_t cInode = 0;
    std::string cName;   // empty for an existing file; the last name of one not yet there
    bool cKnown = false; // false when the path cannot be judged: a loop of links, a missing folder

    bool exists() const { return cKnown && cName.empty(); }
};

// The file that writing `path` would write: a symbolic link is followed to
// the file it names, which need not exist yet. Empty for a loop of links.
std::string linkDestination(const std::string &path);

FileIdentity fileIdentity(const std::string &path);

// True when both paths can be judged and name one file.
bool sameFile(const FileIdentity &a, const FileIdentity &b);
bool sameFile(const std::string &a, const std::string &b);

#endif
