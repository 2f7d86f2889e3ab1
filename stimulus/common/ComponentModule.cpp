/*
 * Describes one COM class as a tree of registry keys plus a type-library record, and writes or
 * removes both for the module this code runs in. Registration and removal build their script from
 * the same identity, so removal addresses the same keys that registration named. In both
 * directions the type library is handled only after the script has succeeded.
 */
#include "ComponentModule.h"

#include "ModuleInfo.h"

#include "com/Boundary.h"
#include "reg/Registrar.h"
#include "sys/ModulePath.h"

using namespace kp::com;

namespace ky::stim {

namespace {

kp::reg::RegistryScript script(const ComponentIdentity &id)
{
    using namespace kp::reg;
    const std::string clsid = guidToString(id.clsid);
    const std::string libid = guidToString(id.libid);
    // Shared by the versioned and the version-independent ProgID, so both lead to the same class
    // key.
    const ScriptKey clsidValue{"CLSID", Removal::Normal, {{"", ValueType::Sz, clsid}}, {}};
    RegistryScript s;
    // The top CLSID key holds the classes of all components, hence NoRemove; only the class's own
    // subkey below it is marked ForceRemove.
    s.keys = {
        {id.progId, Removal::Normal, {{"", ValueType::Sz, id.description}}, {clsidValue}},
        {id.independentProgId,
         Removal::Normal,
         {{"", ValueType::Sz, id.description}},
         {clsidValue, {"CurVer", Removal::Normal, {{"", ValueType::Sz, id.progId}}, {}}}},
        {"CLSID",
         Removal::NoRemove,
         {},
         {{clsid,
           Removal::ForceRemove,
           {{"", ValueType::Sz, id.description}},
           {{"ProgID", Removal::Normal, {{"", ValueType::Sz, id.progId}}, {}},
            {"VersionIndependentProgID", Removal::Normal, {{"", ValueType::Sz, id.independentProgId}}, {}},
            {"InprocServer32",
             Removal::Normal,
             {{"", ValueType::Sz, "%MODULE%"}, {"ThreadingModel", ValueType::Sz, "Apartment"}},
             {}},
            {"TypeLib", Removal::Normal, {{"", ValueType::Sz, libid}}, {}}}}}},
    };
    return s;
}

kp::reg::TypeLibInfo typeLib(const ComponentIdentity &id)
{
    return {id.libid, "1.0", id.typeLibHelp, kp::sys::modulePathOf(kp::sys::thisModule())};
}

} // namespace

HRESULT registerComponent(const ComponentIdentity &identity)
{
    KP_COM_TRY
    HRESULT hr =
        kp::reg::registerScript(script(identity), {{"MODULE", kp::sys::modulePathOf(kp::sys::thisModule())}});
    if (succeeded(hr))
        hr = kp::reg::registerTypeLib(typeLib(identity));
    // The result stays out of hr, which still reports the script and the type library.
    if (succeeded(hr))
        CModuleInfo(kp::sys::thisModule()).WriteRegistry();
    return hr;
    KP_COM_CATCH
}

HRESULT unregisterComponent(const ComponentIdentity &identity)
{
    KP_COM_TRY
    HRESULT hr = kp::reg::unregisterScript(script(identity));
    if (succeeded(hr))
        hr = kp::reg::unregisterTypeLib(typeLib(identity));
    // Runs even when an earlier step failed.
    CModuleInfo(kp::sys::thisModule()).DeleteRegistry();
    return hr;
    KP_COM_CATCH
}

} // namespace ky::stim
