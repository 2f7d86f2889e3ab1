/*
 * Tests whether a directory exists by opening it, so one that cannot be opened counts as missing.
 */
#include "DirInfo.h"

#include <dirent.h>

bool DirInfo::dirExists() const
{
    DIR *dir = opendir(cName.c_str());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

void DirInfo::print(std::ostream &out) const
{
    out << "name()='" << cName << "' \n";
    out << "dirExists()=" << (dirExists() ? 1 : 0) << '\n';
}
