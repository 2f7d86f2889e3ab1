#ifndef KY_SHOWNTEXT_H
#define KY_SHOWNTEXT_H

#include <string>

// Text read from a file, made safe to show on a terminal inside a message:
// control characters, DEL, bytes that are not UTF-8 and the characters
// that UTF-8 encodes as the 8-bit controls are written as "\xNN", so junk
// of an input can neither move the cursor nor change the terminal's state.
// Printable ASCII and well-formed UTF-8 text stay as they are.
std::string shownText(const std::string &text);

#endif
