/*
 * Turns a module's FileVersion into compact dotted text, as a plain string or in task memory.
 */
#include "ModuleVersion.h"

#include "com/TaskMem.h"
#include "sys/VersionInfo.h"

namespace ky::stim {

std::string ModuleFileVersionText(const std::string &moduleFileName)
{
    kp::sys::VersionInfo info;
    if (!kp::sys::moduleVersionInfo(moduleFileName, info))
        return "not available";
    const std::string raw = info.value("FileVersion");
    if (raw.empty())
        return "not available";
    std::string text;
    for (const char c : raw) {
        if (c == ' ')
            continue;
        text += c == ',' ? '.' : c;
    }
    return text;
}

kp::com::HRESULT GetModuleFileVersion(char16_t **out, const std::string &moduleFileName)
{
    if (!out)
        return kp::com::E_POINTER;
    *out = kp::com::taskStrFromUtf8(ModuleFileVersionText(moduleFileName));
    // A missing version still gives S_OK, with "not available" as the text.
    return *out ? kp::com::S_OK : kp::com::E_OUTOFMEMORY;
}

} // namespace ky::stim
