#ifndef KY_VIEWER_TITLES_H
#define KY_VIEWER_TITLES_H

#include <optional>
#include <string>

// The title a text file is listed under, from the bytes read at its start:
// its first line, from behind the first release-notes prefix found in it.
std::string textTitle(const std::string &start);

// The title an HTML file is listed under, from the bytes read at its start,
// or nothing when they lack "<TITLE>" or "</TITLE>": such a file is not listed.
std::optional<std::string> htmlTitle(const std::string &start);

#endif
