#ifndef KY_FILEINFO_H
#define KY_FILEINFO_H

#include <ostream>
#include <string>

// A file name taken apart into folder, base name and extension. Both "/"
// and "\" separate folders; a name that starts with "/" keeps "/" as its
// folder.
class FileInfo
{
public:
    explicit FileInfo(const std::string &name);

    std::string path() const { return cPath; }
    std::string basename() const { return cBasename; }
    std::string ext() const { return cExt; }
    std::string name() const { return cBasename + cExt; }
    std::string fullName() const;

    bool hasPath() const { return !cPath.empty(); }
    bool hasName() const { return !cBasename.empty(); }
    bool pathExists() const;
    bool fileExists() const;

    void print(std::ostream &out) const;

private:
    std::string cPath;
    std::string cBasename;
    std::string cExt;
};

#endif
