#ifndef KY_VIEWER_HTMLTEXT_H
#define KY_VIEWER_HTMLTEXT_H

#include <string>

// Turns HTML into plain text for a quick look: tags go, the tags that end a
// block start a new line (CRLF), entities are dropped undecoded, line feeds
// are dropped, and a line is broken after the first blank at or beyond
// column 75. The result may be longer than the input.
std::string htmlToText(const std::string &html);

#endif
