#ifndef KY_E2E_TERMINALKEYS_H
#define KY_E2E_TERMINALKEYS_H

#include <string>

namespace kytest {

// Keys as the terminal sends them.
inline const std::string kTab = "\t", kBackTab = "\x1b[Z", kEnter = "\r", kEscape = "\x1b", kUp = "\x1b[A",
                         kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D", kF2 = "\x1bOQ", kF4 = "\x1bOS",
                         kF5 = "\x1b[15~", kF7 = "\x1b[18~", kF10 = "\x1b[21~", kCtrlC = "\x03";

} // namespace kytest

#endif
