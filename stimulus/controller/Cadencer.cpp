// The module Cadencer.so: its version record, class factory and
// self-registration (class, ProgIDs, type library, module information).

#include "ComponentModule.h"
#include "StimCtrlDlg.h"

#include "com/Boundary.h"
#include "com/Module.h"
#include "sys/VersionInfo.h"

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
