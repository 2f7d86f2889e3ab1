// The module Cadencer.so: its version record, class factory and
// self-registration (class, ProgIDs, type library, module information).

#include "ModuleInfo.h"
#include "StimCtrlDlg.h"

#include "com/Boundary.h"
#include "com/Module.h"
#include "reg/Registrar.h"
#include "sys/ModulePath.h"
#include "sys/VersionInfo.h"

KP_VERSION_INFO("1, 0, 0, 1", "1, 0, 0, 1", "Cadencer")

using namespace kp::com;
using namespace ky::stim;

namespace {

constexpr const char *kDescription = "StimCtrlDlg Class";
constexpr const char *kProgId = "Cadencer.StimCtrlDlg.1";
constexpr const char *kIndependentProgId = "Cadencer.StimCtrlDlg";

// The "StimCtrl" class of the module has no object behind it and is never
// registered; only StimCtrlDlg is.
kp::reg::RegistryScript script()
{
    using namespace kp::reg;
    const std::string clsid = guidToString(CLSID_StimCtrlDlg);
    const std::string libid = guidToString(LIBID_CADENCERLib);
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
    return {LIBID_CADENCERLib, "1.0", "Cadencer 1.0 Type Library", kp::sys::modulePathOf(kp::sys::thisModule())};
}

} // namespace

KP_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **object)
{
    return getClassObject<StimCtrlDlg>(clsid, CLSID_StimCtrlDlg, iid, object);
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
