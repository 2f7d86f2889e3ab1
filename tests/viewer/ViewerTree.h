#ifndef KY_TEST_VIEWER_VIEWERTREE_H
#define KY_TEST_VIEWER_VIEWERTREE_H

#include <string>

namespace kytest {

// Writes a file, making its folders first.
void putFile(const std::string &path, const std::string &bytes);

// The files an installed viewer finds around <root>/Viewer: four release
// notes (one a backup, one in a Docs folder where it is not looked for)
// and three help files, one with its title too far in.
void writeViewerTree(const std::string &root);

} // namespace kytest

#endif
