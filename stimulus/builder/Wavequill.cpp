// The module Wavequill.so: its version record, class factory, type library
// and self-registration (class, ProgIDs, type library, module information).

#include "ComponentModule.h"
#include "StimTypeLib.h"
#include "WavequillDlg.h"

#include "com/Boundary.h"
#include "com/Module.h"
#include "sys/VersionInfo.h"

#include <utility>

KP_VERSION_INFO("1, 0, 0, 1", "1, 0, 0, 1", "Wavequill")

using namespace kp::com;
using namespace ky::stim;

namespace {

// Registration, unregistration and the type library all read this one record, which keeps their
// ids and texts in agreement.
const ComponentIdentity kIdentity{CLSID_WavequillDlg, LIBID_WAVEQUILLLib, "WavequillDlg Class", "Wavequill.WavequillDlg.1", "Wavequill.WavequillDlg", "Wavequill 1.0 Type Library"};

} // namespace

KP_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **object)
{
    // Both the requested id and the one id this module serves go to the helper, which is
    // instantiated for WavequillDlg.
    return getClassObject<WavequillDlg>(clsid, CLSID_WavequillDlg, iid, object);
}

KP_EXPORT const TypeLibDoc *DllGetTypeLib()
{
    // Built on the first call and kept until the module goes; callers receive a pointer to it and
    // must not free it.
    static const TypeLibDoc library = [] {
        TypeLibDoc doc{LIBID_WAVEQUILLLib, "WAVEQUILLLib", 1, 0, 1033, kIdentity.typeLibHelp, {}, {}};
        doc.classes.push_back({CLSID_WavequillDlg, "WavequillDlg", kIdentity.description, IWavequillDlg::cIid});
        // This list is written by hand, so a method added to IWavequillDlg shows up in the library
        // only when it is added here too.
        doc.interfaces.push_back(
            {IWavequillDlg::cIid,
             "IWavequillDlg",
             {{"Initialize", "Create the Wavequill window"},
              {"Close", "Call to destroy the Wavequill component.  Call Release in the callback."},
              {"SetCloseCallback", "Provide a callback to be called when the Wavequill window is closed"},
              {"SetWorkbookMode", "Set the Workbook Mode for the Wavequill."},
              {"SetWorkbookModeParam", "Set the Workbook Mode for the Wavequill w/ Parameter."}}});
        // These follow IWavequillDlg, which stays first in the list.
        for (InterfaceDoc &shared : sharedInterfaceDocs())
            doc.interfaces.push_back(std::move(shared));
        return doc;
    }();
    return &library;
}

KP_EXPORT HRESULT DllCanUnloadNow()
{
    // By COM convention S_OK lets the caller unload the library, so it must not be returned while
    // objects from it are alive.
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
