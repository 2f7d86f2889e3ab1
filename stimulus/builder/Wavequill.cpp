// The module Wavequill.so: its version record, class factory and
// self-registration (class, ProgIDs, type library, module information).

#include "ModuleInfo.h"
#include "WavequillDlg.h"

#include "com/Boundary.h"
#include "com/Module.h"
#include "reg/Registrar.h"
#include "sys/ModulePath.h"
#include "sys/VersionInfo.h"

KP_VERSION_INFO("1, 0, 0, 1", "1, 0, 0, 1", "Wavequill")

using namespace kp::com;
using namespace ky::stim;

namespace {

constexpr const char *kDescription = "WavequillDlg Class";
constexpr const char *kProgId = "Wavequill.WavequillDlg.1";
constexpr const char *kIndependentProgId = "Wavequill.WavequillDlg";

kp::reg::RegistryScript script()
{
    using namespace kp::reg;
    const std::string clsid = guidToString(CLSID_WavequillDlg);
    const std::string libid = guidToString(LIBID_WAVEQUILLLib);
    const ScriptKey clsidValue{"CLSID", Removal::Normal, {{"", ValueType::Sz, clsid}}, {}};
    RegistryScript s;
    s.keys = {
        {kProgId, Removal::Normal, {{"", ValueType::Sz, kDescription}}, {clsidValue}},
        {kIndependentProgId,
         Removal::Normal,
         {{"", ValueType::Sz, kDescription}},
         {clsidValue, {"CurVer", Removal::Normal, {{"", ValueType::Sz, kProgId}}, {}}}},
        {"CLSID",
         Removal::NoRemove,
         {},
         {{clsid,
           Removal::ForceRemove,
           {{"", ValueType::Sz, kDescription}},
           {{"ProgID", Removal::Normal, {{"", ValueType::Sz, kProgId}}, {}},
            {"VersionIndependentProgID", Removal::Normal, {{"", ValueType::Sz, kIndependentProgId}}, {}},
            {"InprocServer32",
             Removal::Normal,
             {{"", ValueType::Sz, "%MODULE%"}, {"ThreadingModel", ValueType::Sz, "Apartment"}},
             {}},
            {"TypeLib", Removal::Normal, {{"", ValueType::Sz, libid}}, {}}}}}},
    };
    return s;
}

kp::reg::TypeLibInfo typeLib()
{
    return {LIBID_WAVEQUILLLib, "1.0", "Wavequill 1.0 Type Library", kp::sys::modulePathOf(kp::sys::thisModule())};
}

} // namespace

KP_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **object)
{
    return getClassObject<WavequillDlg>(clsid, CLSID_WavequillDlg, iid, object);
}

KP_EXPORT HRESULT DllCanUnloadNow()
{
    return moduleCanUnloadNow();
}

KP_EXPORT HRESULT DllRegisterServer()
{
    KP_COM_TRY
    HRESULT hr = kp::reg::registerScript(script(), {{"MODULE", kp::sys::modulePathOf(kp::sys::thisModule())}});
    if (succeeded(hr))
        hr = kp::reg::registerTypeLib(typeLib());
    // The module information is a courtesy for the IDE's about box: its
    // failure does not fail the registration.
    if (succeeded(hr))
        CModuleInfo(kp::sys::thisModule()).WriteRegistry();
    return hr;
    KP_COM_CATCH
}

KP_EXPORT HRESULT DllUnregisterServer()
{
    KP_COM_TRY
    HRESULT hr = kp::reg::unregisterScript(script());
    if (succeeded(hr))
        hr = kp::reg::unregisterTypeLib(typeLib());
    CModuleInfo(kp::sys::thisModule()).DeleteRegistry();
    return hr;
    KP_COM_CATCH
}
