// CWavequillDlg: the protocol with the host (dialog interface, tool
// document and window, host events, storage, view and activation).

#include "WavequillDlg.h"

#include "ObjectRect.h"
#include "com/ErrorInfo.h"
#include "com/TaskMem.h"
#include "com/Text16.h"
#include "ui/Metrics.h"

namespace ky::stim {

using namespace kp::com;

CWavequillDlg::CWavequillDlg(PageFactory factory) : cFactory(std::move(factory)) {}

CWavequillDlg::~CWavequillDlg()
{
    // Pages go before the dialog that contains them. The pointer is cleared before the window is
    // destroyed, so code that runs during the destruction finds no dialog.
    DestroyPages();
    if (cDialog && kp::ui::isWindow(cDialog)) {
        kp::ui::Dialog *dialog = std::exchange(cDialog, nullptr);
        kp::ui::destroyWindow(dialog);
    }
    cTabs.Detach();
}

// ---- IWavequillDlg ----

HRESULT CWavequillDlg::Initialize(IUnknown *pHost, IStimCtrl *pStimCtrl)
{
    KP_COM_TRY
    cStimCtrl = ComPtr<IStimCtrl>(pStimCtrl);
    // The host is kept as its services interface, whatever pointer it gave.
    ComPtr<IHostServices> host;
    if (pHost)
        ComPtr<IUnknown>(pHost).as(host);
    // A null pHost leaves `host` empty, so this also drops a host kept earlier.
    cHost = host;
    // Both lists must be current before pages are refreshed or made below, because pages read them
    // through the frame.
    RefreshSymbolList();
    LoadSignalLists();
    // There are three cases: pages exist already, the window exists without pages, or there is no
    // window yet. The last only notes the wish, and Activate then runs FinishInitialize.
    if (!cPages.empty()) {
        // Pages are made once; a later Initialize hands the new simulator on.
        for (size_t i = 0; i < cPages.size(); ++i) {
            cPages[i]->SetStimCtrl(cStimCtrl.get());
            if (i > 0)
                cPages[i]->RefreshLabelLists();
        }
        cTabs.SelectPage(0);
    } else if (cDialog) {
        FinishInitialize();
    } else {
        // The window comes with activation; the pages follow it there.
        cPagesWanted = true;
    }
    return S_OK;
    KP_COM_CATCH
}

void CWavequillDlg::FinishInitialize()
{
    cPagesWanted = false;
    CreatePages();
    // A workbook asked for before there were pages is loaded now. Path and flag are taken back
    // first, so the request is served once; an empty path or a failed load leaves an untitled
    // workbook.
    if (cPendingLoad) {
        const std::string path = std::exchange(cPendingPath, std::string());
        cPendingLoad = false;
        ClearAllPages();
        if (!path.empty() && !cPages.empty() && LoadWorkbook(path))
            SetTitle(path);
        else
            SetTitle("[Untitled]");
    }
    cTabs.SelectPage(0);
}

HRESULT CWavequillDlg::Close()
{
    return RequestClose();
}

HRESULT CWavequillDlg::SetCloseCallback(ICallback *pCallback)
{
    cCallback = ComPtr<ICallback>(pCallback);
    return S_OK;
}

HRESULT CWavequillDlg::SetWorkbookMode(uint32_t)
{
    return E_NOTIMPL;
}

// Modes 1, 2 and the default offer to save before they clear the pages; Cancel leaves the pages
// alone and the call still returns S_OK. Modes 3 and 4 go straight to their commands.
HRESULT CWavequillDlg::SetWorkbookModeParam(uint32_t uMode, IUnknown *pParam)
{
    KP_COM_TRY
    switch (uMode) {
    case 1:
        if (PromptSave(true) != kAnswerCancel) {
            ClearAllPages();
            LoadCommand();
        }
        break;
    case 2:
        if (PromptSave(true) != kAnswerCancel) {
            ClearAllPages();
            ComPtr<IFileNameSource> source;
            char16_t *name = nullptr;
            // The pages are already empty here, so a missing parameter, or one that yields no file
            // name, ends in an empty workbook.
            if (pParam && succeeded(ComPtr<IUnknown>(pParam).as(source)) && succeeded(source->GetFileName(&name))) {
                const std::string path = toUtf8(name);
                CoTaskMemFree(name);
                if (!path.empty() && LoadWorkbook(path))
                    SetTitle(path);
            }
        }
        break;
    case 3:
        ExitCommand();
        break;
    case 4:
        SaveCommand();
        break;
    default:
        if (PromptSave(true) != kAnswerCancel)
            ClearAllPages();
        break;
    }
    return S_OK;
    KP_COM_CATCH
}

// ---- IToolDocument ----

HRESULT CWavequillDlg::GetTypeName(char16_t **typeName)
{
    if (!typeName)
        return E_POINTER;
    *typeName = taskStrDup(u"SCL Workbook");
    // The caller owns the copy and has to release it as task memory.
    return *typeName ? S_OK : E_OUTOFMEMORY;
}

HRESULT CWavequillDlg::AttachHost(IUnknown *host)
{
    KP_COM_TRY
    if (cEventSource) {
        // The old subscription ends before the new host is looked at, so a null host detaches the
        // old one and then returns E_POINTER.
        cEventSource->Unadvise(static_cast<IHostEventSink *>(this), 0);
        cEventSource = nullptr;
    }
    cHost = nullptr;
    if (!host)
        return E_POINTER;
    ComPtr<IUnknown> object(host);
    ComPtr<IHostEventSource> source;
    // Events are optional: the source is remembered only when Advise succeeded, so Unadvise is
    // called only for a live subscription. The result of the call depends on the host services
    // alone.
    if (succeeded(object.as(source)) && source && succeeded(source->Advise(static_cast<IHostEventSink *>(this), 0)))
        cEventSource = source;
    return object.as(cHost);
    KP_COM_CATCH
}

HRESULT CWavequillDlg::UpdateDevice()
{
    KP_COM_TRY
    ComPtr<IHostDevice> device;
    if (!cHost || failed(cHost->GetDevice(device.put())) || !device)
        return reportError(IToolDocument::cIid, u"Ordenmark - No device", E_NODEVICE);
    int32_t value = 0;
    // A property that cannot be read counts as 0 and does not fail the call.
    cRegisterWidthCode = succeeded(device->GetProperty(93, &value)) ? value : 0;
    value = 0;
    cLowestPc = succeeded(device->GetProperty(4, &value)) ? static_cast<uint32_t>(value) : 0;
    value = 0;
    cHighestPc = succeeded(device->GetProperty(5, &value)) ? static_cast<uint32_t>(value) : 0;
    cPcDigits = 0;
    // Counts the hex digits of the highest address, one per four bits: 0x1FFF gives 4, and 0 gives
    // 0.
    for (uint32_t rest = cHighestPc; rest; rest >>= 4)
        ++cPcDigits;
    char16_t *name = nullptr;
    const HRESULT hr = device->GetName(&name);
    device = nullptr;
    const std::string newName = succeeded(hr) ? toUtf8(name) : std::string();
    if (name)
        CoTaskMemFree(name);
    // Without a name the ranges above are still updated, but the remembered device stays and no
    // change is reported.
    if (newName.empty())
        return S_OK;
    // The first device ever seen is not a change. DeviceChanged runs while cDeviceName still holds
    // the old name.
    if (!cDeviceName.empty() && cDeviceName != newName)
        DeviceChanged();
    cDeviceName = newName;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CWavequillDlg::DetachHost()
{
    // The prompt must come before the pages are cleared, while there is still something to save.
    // Its answer is not looked at, as detaching cannot be refused here; QueryClose is where Cancel
    // counts.
    KP_COM_TRY
    if (cPromptOnClose)
        PromptSave(false);
    ClearAllPages();
    cHost = nullptr;
    if (cEventSource) {
        cEventSource->Unadvise(static_cast<IHostEventSink *>(this), 0);
        cEventSource = nullptr;
    }
    return S_OK;
    KP_COM_CATCH
}

HRESULT CWavequillDlg::Reserved7()
{
    return S_OK;
}

// ---- IToolWindow ----

HRESULT CWavequillDlg::Reserved3(intptr_t)
{
    return S_OK;
}

HRESULT CWavequillDlg::QueryClose()
{
    KP_COM_TRY
    if (cPromptOnClose) {
        // S_FALSE tells the host to keep the window. Once the user has agreed, the flag is cleared
        // so that DetachHost does not ask again.
        if (PromptSave(true) == kAnswerCancel)
            return S_FALSE;
        cPromptOnClose = false;
    }
    return S_OK;
    KP_COM_CATCH
}

HRESULT CWavequillDlg::GetPlacement(kp::ui::WINDOWPLACEMENT *placement)
{
    if (!placement)
        return E_POINTER;
    KP_COM_TRY
    placement->length = 44;
    // The placement belongs to the host's window site, so without a host that offers one the call
    // fails.
    ComPtr<IToolWindowSite> site;
    if (!cHost || failed(cHost.as(site)) || !site)
        return E_FAIL;
    return site->GetPlacement(static_cast<IToolWindow *>(this), placement, 0);
    KP_COM_CATCH
}

HRESULT CWavequillDlg::Reserved6(int32_t *value)
{
    if (!value)
        return E_INVALIDARG;
    *value = 1;
    return S_OK;
}

// Closing is a request to the host, which removes the tool window; nothing is destroyed here.
// Close() takes this path too.
HRESULT CWavequillDlg::RequestClose()
{
    KP_COM_TRY
    ComPtr<IToolWindowSite> site;
    if (!cHost || failed(cHost.as(site)) || !site)
        return E_FAIL;
    return site->RemoveToolWindow(static_cast<IToolWindow *>(this));
    KP_COM_CATCH
}

// ---- IHostEventSink ----

HRESULT CWavequillDlg::OnHostEvent(intptr_t, int32_t eventId, intptr_t)
{
    KP_COM_TRY
    if (eventId == 4 || eventId == 6) {
        // The symbol list comes first because the pages rebuild their label lists from it. Page 0
        // has no label list, so the loop starts at 1.
        RefreshSymbolList();
        for (size_t i = 1; i < cPages.size(); ++i)
            cPages[i]->RefreshLabelLists();
    }
    return S_OK;
    KP_COM_CATCH
}

// ---- IViewObjectEx, IOleInPlaceObject, IControlActivation ----

HRESULT CWavequillDlg::GetRect(uint32_t aspect, kp::com::RECT *rect)
{
    if (aspect != kp::com::DVASPECT_CONTENT)
        return E_FAIL;
    if (!rect)
        return E_POINTER;
    // Works from the template, so the size is known before any window exists. The frame counts on
    // both sides, the caption only in the height.
    const kp::ui::DialogTemplate dialog = DialogTemplate();
    rect->left = 0;
    rect->top = 0;
    rect->right = kp::ui::dluToPixelsX(dialog.cx) + 2 * kp::ui::SM_CXSIZEFRAME;
    rect->bottom = kp::ui::dluToPixelsY(dialog.cy) + 2 * kp::ui::SM_CYSIZEFRAME + kp::ui::SM_CYCAPTION;
    return S_OK;
}

HRESULT CWavequillDlg::SetObjectRects(const kp::com::RECT *position, const kp::com::RECT *clip)
{
    if (!position || !clip)
        return E_POINTER;
    // Before activation there is nothing to move, and the call still succeeds.
    if (cDialog)
        cDialog->setRect(ky::stim::visibleObjectRect(*position, *clip));
    return S_OK;
}

HRESULT CWavequillDlg::Activate(kp::ui::Window *frame, const kp::com::RECT *position, kp::ui::Window **window)
{
    if (!frame || !position || !window)
        return E_POINTER;
    KP_COM_TRY
    *window = nullptr;
    // A repeated activation reuses the dialog and only places it again. The callback captures
    // `this`, so the dialog must not outlive this object; the destructor sees to that.
    if (!cDialog) {
        kp::ui::DialogTemplate dialog = DialogTemplate();
        cDialog = kp::ui::createModeless(dialog, frame,
                                         [this](kp::ui::Dialog &d, uint32_t message, kp::ui::WPARAM wParam,
                                                kp::ui::LPARAM lParam) { return DialogProc(d, message, wParam, lParam); });
        if (!cDialog)
            return E_FAIL;
    }
    cDialog->setRect(kp::ui::Rect{position->left, position->top, position->right, position->bottom});
    // Pages can be made only now, since they need the dialog as their ancestor.
    if (cPagesWanted)
        FinishInitialize();
    *window = cDialog;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CWavequillDlg::Deactivate()
{
    KP_COM_TRY
    const bool hadPages = !cPages.empty();
    // Whether there were pages is read before this call, because that decides if the next Activate
    // makes them again.
    DestroyPages();
    if (cDialog && kp::ui::isWindow(cDialog)) {
        kp::ui::Dialog *dialog = cDialog;
        kp::ui::destroyWindow(dialog);
    }
    cDialog = nullptr;
    // A later activation makes the pages again.
    cPagesWanted = hadPages || cPagesWanted;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CWavequillDlg::InterfaceSupportsErrorInfo(const kp::com::IID &iid)
{
    return iid == IWavequillDlg::cIid ? S_OK : S_FALSE;
}

} // namespace ky::stim
