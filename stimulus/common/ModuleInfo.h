#ifndef KY_STIMULUS_MODULEINFO_H
#define KY_STIMULUS_MODULEINFO_H

#include "com/Hresult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ky::stim {

// A component's module information under HKLM, key kBaseKey and the
// module's name without extension: path, file and product version and, when a
// ".sig" file lies beside the module, its bytes as the signature.
class CModuleInfo
{
public:
    static constexpr const char *kBaseKey = "SOFTWARE\\Tessovar\\Kyrandel IDE\\ProcAbout";

    // `module` is the module's handle (sys::thisModule()); a failure shows
    // its "CModuleInfo Error" box and leaves Result() failed.
    explicit CModuleInfo(const void *module);

    kp::com::HRESULT Result() const { return cResult; }
    kp::com::HRESULT WriteRegistry();
    kp::com::HRESULT DeleteRegistry();

    const std::string &ModulePath() const { return cModulePath; }
    const std::string &ModuleKey() const { return cModuleKey; }
    const std::string &FileVersion() const { return cFileVersion; }
    const std::string &ProductVersion() const { return cProductVersion; }
    const std::vector<uint8_t> &Signature() const { return cSignature; }

private:
    void Fail(const std::string &text, kp::com::HRESULT hr);

    kp::com::HRESULT cResult = kp::com::S_OK;
    std::string cModulePath;
    std::string cFileName;
    std::string cBaseName;
    std::string cModuleKey;
    std::string cFileVersion;
    std::string cProductVersion;
    std::vector<uint8_t> cSignature;
};

} // namespace ky::stim

#endif
