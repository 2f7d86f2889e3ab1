#ifndef KY_SEARCHPATH_H
#define KY_SEARCHPATH_H

#include <string>

// The first executable named `program` in the folders of PATH (an empty
// entry is the current folder; no PATH searches /usr/bin and /bin), or an
// empty string when there is none.
std::string findOnPath(const std::string &program);

#endif
