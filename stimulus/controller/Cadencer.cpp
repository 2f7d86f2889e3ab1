// The module Cadencer.so: its version record, class factory, type library
// and self-registration (class, ProgIDs, type library, module information).

#include "ComponentModule.h"
#include "StimCtrlDlg.h"
#include "StimTypeLib.h"

#include "com/Boundary.h"
#include "com/Module.h"
#include "sys/VersionInfo.h"

#include <utility>

KP_VERSION_INFO("1, 0, 0, 1", "1, 0, 0, 1", "Cadencer")

using namespace kp::com;
using namespace ky::stim;

namespace {

// The "StimCtrl" class of the module has no object behind it and is never
// registered; only StimCtrlDlg is.
const ComponentIdentity kIdentity{CLSID_StimCtrlDlg, LIBID_CADENCERLib, "StimCtrlDlg Class", "Cadencer.StimCtrlDlg.1", "Cadencer.StimCtrlDlg", "Cadencer 1.0 Type Library"};

} // namespace

KP_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **object)
{
    return getClassObject<StimCtrlDlg>(clsid, CLSID_StimCtrlDlg, iid, object);
}

KP_EXPORT const TypeLibDoc *DllGetTypeLib()
{
    // The dialog interface's methods carry no help texts of their own.
    static const TypeLibDoc library = [] {
        TypeLibDoc doc{LIBID_CADENCERLib, "CADENCERLib", 1, 0, 1033, kIdentity.typeLibHelp, {}, {}};
        doc.classes.push_back({CLSID_StimCtrlDlg, "StimCtrlDlg", kIdentity.description, IStimCtrlDlg::cIid});
        doc.interfaces.push_back({IStimCtrlDlg::cIid,
                                  "IStimCtrlDlg",
                                  {{"Initialize", ""},
                                   {"Close", ""},
                                   {"SetCloseCallback", ""},
                                   {"UpdateDevice", ""},
                                   {"SetScenarioMode", ""},
                                   {"SetScenarioModeParam", ""}}});
        for (InterfaceDoc &shared : sharedInterfaceDocs())
            doc.interfaces.push_back(std::move(shared));
        return doc;
    }();
    return &library;
}

KP_EXPORT HRESULT DllCanUnloadNow()
{
    return moduleCanUnloadNow();
}

KP_EXPORT HRESULT DllRegisterServer()
{
    return registerComponent(kIdentity);
}

KP_EXPORT HRESULT DllUnregisterServer()
{
    return unregisterComponent(kIdentity);
}
