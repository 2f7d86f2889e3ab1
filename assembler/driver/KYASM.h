#ifndef KY_KYASM_H
#define KY_KYASM_H

#include "NewTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The assembly driver: command line, pass 1, pass 2 and the output stage.
// The command line and the window shell both feed it; it talks to the
// world only through the state's message, status and abort ports.

// The window shell's option text split into tokens as the command line
// would give them: blanks and tabs separate, a double quote runs a token on
// to the next double quote (both kept). The first token (the program's own
// path, or the source name the window puts there) is dropped.
std::vector<std::string> tokenizeOptionText(const std::string &text);

// Whether the tokens ask for quiet mode; the last /Q, /Q+ or /Q- wins.
bool quietRequested(const std::vector<std::string> &tokens);

// Applies the options, settles the source and output names and opens the
// files. Any failure sets the stop flag (a source that cannot be read
// throws IoFault before any output exists).
void parseCommandLine(AsmState &st, const std::vector<std::string> &tokens, const std::string &sourceName);

// One whole assembly. Returns the number of errors (0: success), or, after
// a stop, minus one minus the number of errors.
int32_t runAssembly(AsmState &st, const std::vector<std::string> &tokens, const std::string &sourceName);

// runAssembly as the status window runs it: run-time faults are caught and
// shown, and the status text and colour tell the outcome. The exit code is
// st.cExitCode afterwards.
int32_t runInStatusWindow(AsmState &st, const std::vector<std::string> &tokens, const std::string &sourceName);

// The phases, in the order runAssembly calls them.
void runPass1(AsmState &st);
void runPass2(AsmState &st);
void finishAssembly(AsmState &st);
// The per-pass reset; pass is 1 or 2.
void resetPass(AsmState &st, int32_t pass);
void assembleLines(AsmState &st);

#endif
