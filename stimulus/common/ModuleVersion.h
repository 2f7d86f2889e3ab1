#ifndef KY_STIMULUS_MODULEVERSION_H
#define KY_STIMULUS_MODULEVERSION_H

#include "com/Hresult.h"

#include <string>

namespace ky::stim {

// The file version of a loaded module (by its file name, "Wavequill.dll"
// finding Wavequill.so), blanks dropped and "," written "."; "not
// available" when there is none. `out` is a task-memory string the caller
// frees; E_OUTOFMEMORY when it cannot be had.
kp::com::HRESULT GetModuleFileVersion(char16_t **out, const std::string &moduleFileName);
// The same as a plain text.
std::string ModuleFileVersionText(const std::string &moduleFileName);

} // namespace ky::stim

#endif
