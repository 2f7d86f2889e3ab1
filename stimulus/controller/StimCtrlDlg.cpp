// CStimCtrlDlg: the protocol with the host (dialog interface, tool
// document and window, view and activation).

#include "StimCtrlDlg.h"

#include "ObjectRect.h"
#include "KeyboardHook.h"

#include "com/ErrorInfo.h"
#include "com/TaskMem.h"
#include "com/Text16.h"
#include "ui/Metrics.h"

namespace ky::stim {

using namespace kp::com;

CStimCtrlDlg::CStimCtrlDlg() = default;

// The member is cleared before the window is destroyed, so a message handled during the
// destruction finds no dialog. The isWindow test covers a window that is already gone.
CStimCtrlDlg::~CStimCtrlDlg()
{
    if (cDialog && kp::ui::isWindow(cDialog)) {
        kp::ui::Dialog *dialog = std::exchange(cDialog, nullptr);
        kp::ui::destroyWindow(dialog);
    }
}

// The simulator pointer is stored first because LoadPinList reads the pins through it; a null one
// gives an empty pin list. An SCL path set earlier is attached again, now to the new simulator.
HRESULT CStimCtrlDlg::Initialize(IUnknown *pHost, IStimCtrl *pStimCtrl)
{
    KP_COM_TRY
    cStimCtrl = ComPtr<IStimCtrl>(pStimCtrl);
    // The host is kept as its services interface, whatever pointer it gave.
    ComPtr<IHostServices> host;
    // A host without the services interface is not an error here: cHost stays empty, and
    // UpdateDevice and Close fail later instead.
    if (pHost)
        ComPtr<IUnknown>(pHost).as(host);
    cHost = host;
    if (!cSclPath.empty())
        AttachSclFile(cSclPath);
    LoadPinList();
    SetTitle("[Untitled]");
    return S_OK;
    KP_COM_CATCH
}

// Asks the host to remove the window. cSelfClose must be set before that request, so that a
// QueryClose arriving from within it does not prompt for saving.
HRESULT CStimCtrlDlg::Close()
{
    KP_COM_TRY
    if (cDialog && cHooked) {
        RemoveKeyboardHook(cDialog);
        cHooked = false;
    }
    cSelfClose = true;
    ComPtr<IToolWindowSite> site;
    if (!cHost || failed(cHost.as(site)) || !site)
        return E_FAIL;
    return site->RemoveToolWindow(static_cast<IToolWindow *>(this));
    KP_COM_CATCH
}

HRESULT CStimCtrlDlg::SetCloseCallback(ICallback *pCallback)
{
    cCallback = ComPtr<ICallback>(pCallback);
    return S_OK;
}

// The old device is released first, so a failed call leaves none behind, while cDeviceName keeps
// the last name read. The result is that of GetName; a failed property read is ignored.
HRESULT CStimCtrlDlg::UpdateDevice()
{
    KP_COM_TRY
    cDevice = nullptr;
    if (!cHost || failed(cHost->GetDevice(cDevice.put())) || !cDevice) {
        cDevice = nullptr;
        return reportError(IToolDocument::cIid, u"Stimulus Controller - NO device", E_NODEVICE);
    }
    int32_t value = 0;
    if (succeeded(cDevice->GetProperty(67, &value))) {
        cProperty67 = value;
        if (value == 4 && cDialog)
            if (kp::ui::Window *import = cDialog->item(IDC_IMPORT))
                import->enable(false);
    }
    char16_t *name = nullptr;
    const HRESULT hr = cDevice->GetName(&name);
    if (succeeded(hr) && name) {
        const std::string newName = toUtf8(name);
        // OnDeviceChanged runs while cDeviceName still holds the old name. Going from no name to
        // "A" is not a change, from "A" to "B" is, and "B" again is not.
        if (!cDeviceName.empty() && cDeviceName != newName)
            OnDeviceChanged();
        cDeviceName = newName;
    }
    if (name)
        CoTaskMemFree(name);
    return hr;
    KP_COM_CATCH
}

HRESULT CStimCtrlDlg::SetScenarioMode(uint32_t)
{
    return E_NOTIMPL;
}

// Modes 3 and 4 act at once. The others first clear the scenario, then 1 lets the user choose a
// file, 2 loads the file named by pParam, and the rest start a blank grid.
HRESULT CStimCtrlDlg::SetScenarioModeParam(uint32_t uMode, IUnknown *pParam)
{
    KP_COM_TRY
    switch (uMode) {
    case 3:
        OnExit();
        break;
    case 4:
        OnSaveScenario();
        break;
    default:
        // Cancel keeps the scenario, yet the host still gets S_OK.
        if (HasContent() && AskSaveScenario(true) == kAnswerCancel)
            break;
        ResetScenario();
        if (uMode == 1) {
            OnLoadScenario();
        } else if (uMode == 2) {
            ComPtr<IFileNameSource> source;
            char16_t *name = nullptr;
            // The scenario is already cleared here, so a missing or unusable name in mode 2 leaves
            // it empty.
            if (pParam && succeeded(ComPtr<IUnknown>(pParam).as(source)) && source &&
                succeeded(source->GetFileName(&name))) {
                const std::string path = toUtf8(name);
                CoTaskMemFree(name);
                if (!path.empty() && LoadScenario(path))
                    SetTitle(path);
            }
        } else if (cGrid) {
            cGrid->setRows(kStartRows);
        }
        break;
    }
    return S_OK;
    KP_COM_CATCH
}

HRESULT CStimCtrlDlg::GetTypeName(char16_t **typeName)
{
    if (!typeName)
        return E_POINTER;
    *typeName = taskStrFromUtf8(cTitle);
    return *typeName ? S_OK : E_OUTOFMEMORY;
}

// The previous host is dropped before the query, so a failed attach leaves no host at all.
HRESULT CStimCtrlDlg::AttachHost(IUnknown *host)
{
    KP_COM_TRY
    cHost = nullptr;
    if (!host)
        return E_POINTER;
    return ComPtr<IUnknown>(host).as(cHost);
    KP_COM_CATCH
}

HRESULT CStimCtrlDlg::DetachHost()
{
    cHost = nullptr;
    cDevice = nullptr;
    return S_OK;
}

// Either flag skips the prompt for one close only, as both are cleared once the close is accepted.
// After Cancel nothing is cleared and E_FAIL refuses the close.
HRESULT CStimCtrlDlg::QueryClose()
{
    KP_COM_TRY
    if (!cSelfClose && !cHostPersistence && AskSaveScenario(false) == kAnswerCancel)
        return E_FAIL;
    ResetScenario();
    cSelfClose = false;
    cHostPersistence = false;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CStimCtrlDlg::GetPlacement(kp::ui::WINDOWPLACEMENT *placement)
{
    if (!placement)
        return E_POINTER;
    *placement = kp::ui::WINDOWPLACEMENT{};
    placement->length = 44;
    // Without a dialog or a parent the rectangle stays zeroed and the call still succeeds.
    if (cDialog && cDialog->parent())
        placement->normalPosition = cDialog->parent()->rect();
    return S_OK;
}

HRESULT CStimCtrlDlg::Reserved6(int32_t *value)
{
    if (!value)
        return E_INVALIDARG;
    *value = 1;
    return S_OK;
}

HRESULT CStimCtrlDlg::RequestClose()
{
    return Close();
}

HRESULT CStimCtrlDlg::GetRect(uint32_t aspect, kp::com::RECT *rect)
{
    if (aspect != kp::com::DVASPECT_CONTENT)
        return E_FAIL;
    if (!rect)
        return E_POINTER;
    // The size comes from the template, converted from dialog units to pixels, so it is known
    // before a dialog exists.
    const kp::ui::DialogTemplate dialog = DialogTemplate();
    *rect = kp::com::RECT{0, 0, kp::ui::dluToPixelsX(dialog.cx), kp::ui::dluToPixelsY(dialog.cy)};
    return S_OK;
}

HRESULT CStimCtrlDlg::SetObjectRects(const kp::com::RECT *position, const kp::com::RECT *clip)
{
    if (!position || !clip)
        return E_POINTER;
    if (cDialog)
        cDialog->setRect(ky::stim::visibleObjectRect(*position, *clip));
    return S_OK;
}

// Creates the dialog on the first call; later calls only move the existing one and ignore the
// frame. The output is nulled first, so a failed creation hands back no window.
HRESULT CStimCtrlDlg::Activate(kp::ui::Window *frame, const kp::com::RECT *position, kp::ui::Window **window)
{
    if (!frame || !position || !window)
        return E_POINTER;
    KP_COM_TRY
    *window = nullptr;
    if (!cDialog) {
        // Registered only while the dialog is built: a factory left in the
        // platform's table would call into this module after it unloads.
        const kp::ui::ScopedControlKind gridKind(GridCtrl::kClassName, GridCtrl::kindFactory());
        kp::ui::Dialog *made = kp::ui::createModeless(
            DialogTemplate(), frame,
            [this](kp::ui::Dialog &d, uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam) {
                return DialogProc(d, message, wParam, lParam);
            });
        if (!made)
            return E_FAIL;
        cDialog = made;
    }
    cDialog->setRect(kp::ui::Rect{position->left, position->top, position->right, position->bottom});
    *window = cDialog;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CStimCtrlDlg::Deactivate()
{
    KP_COM_TRY
    if (cDialog && kp::ui::isWindow(cDialog)) {
        kp::ui::Dialog *dialog = cDialog;
        kp::ui::destroyWindow(dialog);
    }
    cDialog = nullptr;
    // The grid goes with its dialog; Cell and the grid event handlers test this pointer before
    // using it.
    cGrid = nullptr;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CStimCtrlDlg::InterfaceSupportsErrorInfo(const kp::com::IID &iid)
{
    return iid == IStimCtrlDlg::cIid ? S_OK : S_FALSE;
}

} // namespace ky::stim
