#ifndef KY_DIRINFO_H
#define KY_DIRINFO_H

#include <ostream>
#include <string>

// A directory name and its existence test.
class DirInfo
{
public:
    explicit DirInfo(const std::string &name) : cName(name) {}

    std::string name() const { return cName; }
    bool dirExists() const;
    void print(std::ostream &out) const;

private:
    std::string cName;
};

#endif
