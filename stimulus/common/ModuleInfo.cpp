/*
 * Gathers a module's path, versions and optional signature once, in the constructor, then writes
 * them to the machine registry or deletes them on request. The constructor stops at its first
 * failure, shows a box and keeps the code in cResult, which WriteRegistry checks before it touches
 * the registry. Both registry methods work on cModuleKey, which is built before the version is
 * read, so DeleteRegistry can still remove the key of a module whose version data could not be
 * had.
 */
#include "ModuleInfo.h"

#include "reg/Registry.h"
#include "sys/ModulePath.h"
#include "sys/VersionInfo.h"
#include "ui/Services.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <new>

namespace ky::stim {

namespace {

// A signature is a few bytes; anything far larger is not one.
constexpr std::streamoff kMaxSignatureBytes = 1 << 20;

constexpr const char *kCaption = "CModuleInfo Error";

// The caller ignores the result: its vector starts empty and is cleared again after a failed read,
// so a missing or half-read signature simply counts as none.
bool readSignature(const std::string &path, std::vector<uint8_t> &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, so the sign is tested before the size is cast to size_t.
    if (size < 0 || size > kMaxSignatureBytes)
        return false;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char *>(bytes.data()), size)) {
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace

CModuleInfo::CModuleInfo(const void *module)
{
    if (!module) {
        kp::ui::messageBox(nullptr, "Bad module handle.", kCaption, kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        cResult = kp::com::E_INVALIDARG;
        return;
    }
    cModulePath = kp::sys::modulePathOf(module);
    if (cModulePath.empty() || cModulePath.size() > 260) {
        Fail("Call to GetModuleFilename() failed. (" + std::to_string(errno) + ")", kp::com::E_FAIL);
        return;
    }
    // For /opt/a.b/Wave.so the file name is Wave.so and the base name Wave, which ends the key;
    // Wave.1.so would give Wave.1, as only the last dot counts.
    const size_t slash = cModulePath.find_last_of("/\\");
    cFileName = slash == std::string::npos ? cModulePath : cModulePath.substr(slash + 1);
    const size_t dot = cFileName.rfind('.');
    cBaseName = dot == std::string::npos ? cFileName : cFileName.substr(0, dot);
    cModuleKey = std::string(kBaseKey) + "\\" + cBaseName;

    kp::sys::VersionInfo info;
    if (!kp::sys::readVersionInfo(cModulePath, info)) {
        Fail("Call to GetFileVersionInfoSize() failed. (" + std::to_string(errno) + ")", kp::com::E_FAIL);
        return;
    }
    cFileVersion = info.value("FileVersion");
    if (cFileVersion.empty()) {
        Fail("Couldn't get FileVersion from module.", kp::com::E_FAIL);
        return;
    }
    cProductVersion = info.value("ProductVersion");
    if (cProductVersion.empty()) {
        Fail("Couldn't get ProductVersion from module.", kp::com::E_FAIL);
        return;
    }
    // The signature file replaces only the module's own extension.
    const size_t pathDot = cModulePath.rfind('.');
    // The dot must come after the last slash: /opt/a.b/Wave has no extension, so the file sought
    // is /opt/a.b/Wave.sig and not /opt/a.sig.
    const std::string stem =
        pathDot != std::string::npos && (slash == std::string::npos || pathDot > slash) ? cModulePath.substr(0, pathDot)
                                                                                         : cModulePath;
    readSignature(stem + ".sig", cSignature);
}

void CModuleInfo::Fail(const std::string &text, kp::com::HRESULT hr)
{
    kp::ui::messageBox(nullptr, text, kCaption, kp::ui::MB_OK | kp::ui::MB_ICONERROR);
    cResult = hr;
}

kp::com::HRESULT CModuleInfo::WriteRegistry()
{
    if (kp::com::failed(cResult))
        return cResult;
    try {
        using namespace kp::reg;
        const Root root = Root::LocalMachine;
        // Out of memory keeps its own code; every other registry failure is reported as access
        // denied.
        const auto status = [](LSTATUS s) {
            return s == ERROR_SUCCESS ? kp::com::S_OK
                   : s == ERROR_OUTOFMEMORY ? kp::com::E_OUTOFMEMORY
                                            : kp::com::E_ACCESSDENIED;
        };
        // Each step runs only while the earlier ones succeeded, and nothing is rolled back: a
        // failure midway leaves the key with the values written so far.
        kp::com::HRESULT hr = status(createKey(root, cModuleKey));
        if (kp::com::succeeded(hr))
            hr = status(setString(root, cModuleKey, "ModulePath", cModulePath));
        if (kp::com::succeeded(hr))
            hr = status(setString(root, cModuleKey, "FileVersion", cFileVersion));
        if (kp::com::succeeded(hr))
            hr = status(setString(root, cModuleKey, "ProductVersion", cProductVersion));
        if (kp::com::succeeded(hr)) {
            if (!cSignature.empty())
                hr = status(setBinary(root, cModuleKey, "Signature", std::string(cSignature.begin(), cSignature.end())));
            else
                deleteValue(root, cModuleKey, "Signature"); // a signature of an earlier registration goes
        }
        return hr;
    } catch (const std::bad_alloc &) {
        return kp::com::E_OUTOFMEMORY;
    } catch (...) {
        return kp::com::E_UNEXPECTED;
    }
}

kp::com::HRESULT CModuleInfo::DeleteRegistry()
{
    // The key is empty only when the constructor stopped at a null module or an unusable path, so
    // that failure is returned.
    if (cModuleKey.empty())
        return kp::com::failed(cResult) ? cResult : kp::com::E_UNEXPECTED;
    const kp::reg::LSTATUS status = kp::reg::deleteKey(kp::reg::Root::LocalMachine, cModuleKey);
    // A key that is already gone counts as success, so removal can be repeated.
    return status == kp::reg::ERROR_SUCCESS || status == kp::reg::ERROR_FILE_NOT_FOUND ? kp::com::S_OK
                                                                                        : kp::com::E_ACCESSDENIED;
}

} // namespace ky::stim
