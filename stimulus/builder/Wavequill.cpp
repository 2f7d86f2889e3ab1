// The module Wavequill.so: its version record, class factory and
// self-registration (class, ProgIDs, type library, module information).

#include "ComponentModule.h"
#include "WavequillDlg.h"

#include "com/Boundary.h"
#include "com/Module.h"
#include "sys/VersionInfo.h"

KP_VERSION_INFO("1, 0, 0, 1", "1, 0, 0, 1", "Wavequill")

using namespace kp::com;
using namespace ky::stim;

namespace {

const ComponentIdentity kIdentity{CLSID_WavequillDlg, LIBID_WAVEQUILLLib, "WavequillDlg Class", "Wavequill.WavequillDlg.1", "Wavequill.WavequillDlg", "Wavequill 1.0 Type Library"};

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
    return registerComponent(kIdentity);
}

KP_EXPORT HRESULT DllUnregisterServer()
{
    return unregisterComponent(kIdentity);
}
