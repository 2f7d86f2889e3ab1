#ifndef KY_STIMULUS_HELPLAUNCHER_H
#define KY_STIMULUS_HELPLAUNCHER_H

#include <cstdint>
#include <string>

namespace ky::stim {

// The help file the registry names (HKLM, key of the IDE's debugger help,
// value "Kyrandel SIM", at most 260 bytes); false when it is missing.
bool GetHelpFilePath(std::string &path);
// Opens the help file at a context; false, and nothing shown, without a
// help file or when the viewer fails.
bool LaunchHelp(uint32_t contextId);

} // namespace ky::stim

#endif
