#ifndef KY_WINDOWASSEMBLY_H
#define KY_WINDOWASSEMBLY_H

#include "AsmPorts.h"
#include "WindowShell.h"

#include <cstdint>
#include <string>

// The driver behind the window: one assembly of the option text the main
// window built and its source name, reported through the window's boxes,
// status and Cancel.
AssemblyOutcome runWindowAssembly(const std::string &options, const std::string &source, MessageSink &messages,
                          StatusSink &status, AbortPoll &abort);

// Whether window mode can start: a terminal on standard input and output.
bool windowModeAvailable();

#endif
