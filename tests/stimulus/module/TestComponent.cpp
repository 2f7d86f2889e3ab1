// A small component for the host's tests and kyhost's terminal run: it
// speaks the host protocol of the stimulus components (dialog interface,
// tool document and window, host events, storage, activation) and shows a
// grid of the simulator's pins.

#include "GridCtrl.h"
#include "StimInterfaces.h"

#include "com/ComObject.h"
#include "com/Control.h"
#include "com/ErrorInfo.h"
#include "com/TaskMem.h"
#include "com/Text16.h"
#include "reg/Registrar.h"
#include "stg/Storage.h"
#include "sys/ModulePath.h"
#include "ui/Dialog.h"

#include <string>

using namespace kp::com;
using namespace ky::stim;

namespace {

// Implements a stimulus component as one COM object whose interfaces share the same fields.
// Initialize, UpdateDevice, Load and the host events fill them, and showState copies them into the
// dialog when there is one, so data may arrive before or after Activate. Close only asks the host
// to remove the tool window; the dialog's WM_DESTROY branch clears the window pointers and runs
// the close callback. UpdateDevice has to precede Load, which accepts only text stored for the
// current device. The exported functions give out the class and maintain its registry entries.
constexpr CLSID kClsid = makeGuid("{5B0E31D2-2F7A-4C11-9E8B-3C5A6A0D7E41}");
// Save and Load must agree on this name. Load takes a storage without such a stream as one with no
// saved state.
constexpr const char16_t *kStream = u"TestStream";

// The host is given this object through several base classes, so calls back to it cast to the
// exact interface, as in static_cast<IToolWindow *>(this); the cast selects the vtable the host
// will call through.
class TestComponent : public IWavequillDlg,
                      public IToolDocument,
                      public IToolWindow,
                      public IHostEventSink,
                      public IPersistStorage,
                      public IControlActivation,
                      public ISupportErrorInfo
{
public:
    TestComponent() = default;
    ~TestComponent()
    {
        // Destroying the dialog runs its procedure, which uses this object's fields. They still
        // exist in the destructor's body, so the window has to go here and not later.
        if (cDialog)
            kp::ui::destroyWindow(cDialog);
    }

    // IWavequillDlg
    HRESULT Initialize(IUnknown *pHost, IStimCtrl *pStimCtrl) override
    {
        KP_COM_TRY
        cStimCtrl = ComPtr<IStimCtrl>(pStimCtrl);
        ComPtr<IUnknown>(pHost).as(cHost);
        // Cleared first, so a second Initialize does not list the pins twice.
        cPins.clear();
        ComPtr<IEnumStimSignals> names;
        if (cStimCtrl && succeeded(cStimCtrl->GetStimNames(7, names.put())) && names) {
            names->Reset();
            ComPtr<IStimSignal> signal;
            uint32_t fetched = 0;
            // S_FALSE counts as success, so the fetched count is what ends the loop at the last
            // signal.
            while (succeeded(names->Next(1, signal.put(), &fetched)) && fetched == 1) {
                char16_t *name = signal->Name();
                // Builds the bar-separated list that showState gives to the grid: RB0 and RB1
                // become "RB0|RB1|". The caller owns the returned name, hence the copy before it
                // is freed.
                cPins += toUtf8(name) + "|";
                CoTaskMemFree(name);
            }
        }
        showState();
        // Load fills cNote without touching the title, so a note loaded before this call gets into
        // the title here.
        setTitle(cNote.empty() ? "[Untitled]" : cNote);
        return S_OK;
        KP_COM_CATCH
    }
    // Destroys nothing itself. It asks the host's site to remove the tool window and returns
    // E_FAIL if there is no host or the host has no such site.
    HRESULT Close() override
    {
        ComPtr<IToolWindowSite> site;
        if (!cHost || failed(cHost.as(site)))
            return E_FAIL;
        return site->RemoveToolWindow(static_cast<IToolWindow *>(this));
    }
    // The callback is kept until the dialog is destroyed and is run at most once, because the
    // WM_DESTROY branch moves it out of the field.
    HRESULT SetCloseCallback(ICallback *pCallback) override
    {
        cCallback = ComPtr<ICallback>(pCallback);
        return S_OK;
    }
    HRESULT SetWorkbookMode(uint32_t) override { return E_NOTIMPL; }
    // Mode 2 takes a file name from the parameter as note and title, 4 notifies the host, 3
    // closes, and every other value clears the note. The results of these inner calls are not
    // passed on.
    HRESULT SetWorkbookModeParam(uint32_t uMode, IUnknown *pParam) override
    {
        KP_COM_TRY
        if (uMode == 2) {
            ComPtr<IFileNameSource> source;
            char16_t *name = nullptr;
            if (pParam && succeeded(ComPtr<IUnknown>(pParam).as(source)) && succeeded(source->GetFileName(&name))) {
                // The name belongs to this method once GetFileName succeeds, so it is copied
                // before being freed.
                cNote = toUtf8(name);
                CoTaskMemFree(name);
                setTitle(cNote);
            }
        } else if (uMode == 4) {
            ComPtr<IHostNotify> notify;
            if (cHost && succeeded(cHost.as(notify)))
                notify->Notify(0);
        } else if (uMode == 3) {
            Close();
        } else {
            cNote.clear();
            setTitle("[Untitled]");
        }
        return S_OK;
        KP_COM_CATCH
    }

    // IToolDocument
    HRESULT GetTypeName(char16_t **typeName) override
    {
        if (!typeName)
            return E_POINTER;
        *typeName = taskStrDup(u"Test Document");
        return *typeName ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT AttachHost(IUnknown *host) override
    {
        KP_COM_TRY
        ComPtr<IUnknown> object(host);
        // The event source is optional, while the services interface decides the method's result.
        // The sink registered here is taken back in DetachHost with the same interface pointer and
        // the same 0.
        if (succeeded(object.as(cEvents)))
            cEvents->Advise(static_cast<IHostEventSink *>(this), 0);
        return object.as(cHost);
        KP_COM_CATCH
    }
    HRESULT UpdateDevice() override
    {
        KP_COM_TRY
        ComPtr<IHostDevice> device;
        // The error is reported for IToolDocument, the one interface InterfaceSupportsErrorInfo
        // confirms, so a caller that asks there first will go on to fetch the text.
        if (!cHost || failed(cHost->GetDevice(device.put())))
            return reportError(IToolDocument::cIid, u"Test - No device", E_NODEVICE);
        char16_t *name = nullptr;
        if (succeeded(device->GetName(&name))) {
            cDevice = toUtf8(name);
            CoTaskMemFree(name);
        }
        int32_t property = 0;
        // A device that does not answer for property 67 is treated as having 4, which is also the
        // field's initial value.
        cProperty67 = succeeded(device->GetProperty(67, &property)) ? property : 4;
        showState();
        return S_OK;
        KP_COM_CATCH
    }
    // Takes the sink back before letting go of the host. A second call finds cEvents empty and
    // does not unadvise again.
    HRESULT DetachHost() override
    {
        if (cEvents) {
            cEvents->Unadvise(static_cast<IHostEventSink *>(this), 0);
            cEvents = nullptr;
        }
        cHost = nullptr;
        return S_OK;
    }
    HRESULT Reserved7() override { return S_OK; }

    // IToolWindow
    HRESULT Reserved3(intptr_t) override { return S_OK; }
    HRESULT QueryClose() override { return S_OK; }
    HRESULT GetPlacement(kp::ui::WINDOWPLACEMENT *placement) override
    {
        if (!placement)
            return E_POINTER;
        // The length is filled in before the site is asked, as a Win32 caller does with this
        // structure; 44 is its size in bytes.
        placement->length = 44;
        ComPtr<IToolWindowSite> site;
        if (!cHost || failed(cHost.as(site)))
            return E_FAIL;
        return site->GetPlacement(static_cast<IToolWindow *>(this), placement, 0);
    }
    HRESULT Reserved6(int32_t *value) override
    {
        if (!value)
            return E_INVALIDARG;
        *value = 1;
        return S_OK;
    }
    HRESULT RequestClose() override { return Close(); }

    // IHostEventSink
    HRESULT OnHostEvent(intptr_t, int32_t eventId, intptr_t) override
    {
        // Events 4 and 6 read the symbols again. Other events are accepted with S_OK and change
        // nothing.
        KP_COM_TRY
        if (eventId == 4 || eventId == 6)
            readSymbols();
        return S_OK;
        KP_COM_CATCH
    }

    // IPersistStorage
    HRESULT GetClassID(CLSID *classId) override
    {
        if (!classId)
            return E_POINTER;
        *classId = kClsid;
        return S_OK;
    }
    // For IPersistStorage S_OK means changed and S_FALSE unchanged, so a host that asks is told
    // each time that there is something to save.
    HRESULT IsDirty() override { return S_OK; }
    // InitNew and Load are alternatives: whichever comes first sets cInitialised, and a later call
    // of either is refused.
    HRESULT InitNew(kp::stg::IStorage *) override
    {
        if (cInitialised)
            return CO_E_ALREADYINITIALIZED;
        cInitialised = true;
        return S_OK;
    }
    HRESULT Load(kp::stg::IStorage *storage) override
    {
        if (!storage)
            return E_POINTER;
        if (cInitialised)
            return CO_E_ALREADYINITIALIZED;
        // The flag is set before anything is read, so the object counts as initialised whatever
        // the outcome of the reading.
        KP_COM_TRY
        cInitialised = true;
        ComPtr<kp::stg::IStream> stream;
        if (failed(storage->OpenStream(kStream, kp::stg::STGM_READ, stream.put())))
            return S_OK;
        char buffer[512];
        uint32_t read = 0;
        if (failed(stream->Read(buffer, sizeof buffer, &read)))
            return E_FAIL;
        // The length comes from the count read, since the stream holds no terminating zero. For
        // "KX100A\nabc" the line end is at 6: characters 0 to 5 are the device and the note starts
        // at 7.
        const std::string text(buffer, read);
        const size_t line = text.find('\n');
        // State stored for another device is refused.
        if (line == std::string::npos || text.substr(0, line) != cDevice)
            return E_FAIL;
        cNote = text.substr(line + 1);
        showState();
        return S_OK;
        KP_COM_CATCH
    }
    HRESULT Save(kp::stg::IStorage *storage, int32_t) override
    {
        if (!storage)
            return E_POINTER;
        KP_COM_TRY
        ComPtr<kp::stg::IStream> stream;
        HRESULT hr = storage->CreateStream(kStream, kp::stg::STGM_WRITE | kp::stg::STGM_CREATE, stream.put());
        if (failed(hr))
            return hr;
        // The cell may have been edited since showState wrote it, so its text replaces the note.
        // Without a grid the note is saved as it stands.
        if (cGrid)
            cNote = cGrid->textMatrix(1, 1);
        // Load splits at the first line end, so the device must come first; line ends within the
        // note survive.
        const std::string text = cDevice + "\n" + cNote;
        uint32_t written = 0;
        hr = stream->Write(text.data(), static_cast<uint32_t>(text.size()), &written);
        // A write that succeeds but stores fewer bytes than asked is still reported as a failure.
        return failed(hr) ? hr : written == text.size() ? S_OK : E_FAIL;
        KP_COM_CATCH
    }
    HRESULT SaveCompleted(kp::stg::IStorage *) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

    // IControlActivation
    HRESULT Activate(kp::ui::Window *frame, const RECT *position, kp::ui::Window **window) override
    {
        if (!frame || !position || !window)
            return E_POINTER;
        KP_COM_TRY
        kp::ui::DialogTemplate dialog;
        dialog.cx = 200;
        dialog.cy = 120;
        dialog.style = kp::ui::WS_CHILD;
        // Control 100 is the line of text showState fills. Control 1 is the button whose
        // WM_COMMAND the procedure below turns into Close.
        dialog.items = {{100, kp::ui::ControlKind::Static, "", 4, 4, 190, 10, 0, "", ""},
                        {1, kp::ui::ControlKind::PushButton, "Exit", 150, 100, 40, 14, kp::ui::WS_TABSTOP, "", ""}};
        // The procedure captures this, which holds because the destructor destroys a dialog that
        // is still open.
        cDialog = kp::ui::createModeless(dialog, frame, [this](kp::ui::Dialog &, uint32_t message, kp::ui::WPARAM wParam,
                                                             kp::ui::LPARAM) -> intptr_t {
            if (message == kp::ui::WM_COMMAND && kp::ui::loWord(wParam) == 1) {
                Close();
                return 1;
            }
            if (message == kp::ui::WM_DESTROY) {
                // Both raw pointers are cleared before the callback runs, so a call back into the
                // component finds no dialog and does not touch dying windows.
                cDialog = nullptr;
                cGrid = nullptr;
                // Moving the callback into a local empties the field first, so it cannot run twice
                // and its reference is dropped at the end of this statement.
                if (ComPtr<ICallback> callback = std::move(cCallback))
                    callback->DoCallback(nullptr);
            }
            return 0;
        });
        cGrid = cDialog->create<GridCtrl>(cDialog, 262, kp::ui::WS_VISIBLE, kp::ui::Rect{6, 20, 300, 150});
        cGrid->setCols(3);
        cGrid->setRows(5);
        // Row 0 carries the headings. The note lives in row 1, column 1, where showState writes it
        // and Save reads it.
        cGrid->setTextMatrix(0, 1, "Pin");
        cGrid->setTextMatrix(0, 2, "Note");
        kp::ui::setFocus(cGrid);
        // Pins, device and note gathered before there was a dialog reach the controls here.
        showState();
        *window = cDialog;
        return S_OK;
        KP_COM_CATCH
    }
    // The pointer is cleared by the WM_DESTROY branch and not here, so a repeated call has nothing
    // to destroy and still gives S_OK.
    HRESULT Deactivate() override
    {
        if (cDialog)
            kp::ui::destroyWindow(cDialog);
        return S_OK;
    }

    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override { return iid == IToolDocument::cIid ? S_OK : S_FALSE; }

private:
    void setTitle(const std::string &title)
    {
        if (cHost)
            cHost->SetToolWindowTitle(static_cast<IToolWindow *>(this), toUtf16(title).data());
    }

    void readSymbols()
    {
        ComPtr<IUnknown> source;
        ComPtr<ISymbolProvider> provider;
        ComPtr<IEnumProgramSymbols> symbols;
        // Emptied before the host is asked, so symbols of an earlier read do not remain when a
        // step fails.
        cSymbols.clear();
        if (!cHost || failed(cHost->GetSymbolSource(source.put())) || failed(source.as(provider)) ||
            failed(provider->EnumSymbols(0, 0, symbols.put())))
            return;
        ComPtr<IProgramSymbol> symbol;
        uint32_t fetched = 0;
        while (symbols->Next(1, symbol.put(), &fetched) == S_OK) {
            char16_t *name = symbol->Name();
            // Each name is followed by a space: main and loop become "main loop ".
            cSymbols += toUtf8(name) + " ";
            CoTaskMemFree(name);
        }
        showState();
    }

    void showState()
    {
        // Lets the other methods call this at any time; without a dialog the fields simply wait
        // for Activate.
        if (!cDialog)
            return;
        // For device KX100A and the symbols main and loop this reads "Device KX100A (67=4) main
        // loop ".
        cDialog->item(100)->setText("Device " + cDevice + " (67=" + std::to_string(cProperty67) + ") " + cSymbols);
        if (cGrid) {
            cGrid->setColList(1, cPins);
            cGrid->setTextMatrix(1, 1, cNote);
        }
    }

    ComPtr<IStimCtrl> cStimCtrl;
    ComPtr<IHostServices> cHost;
    ComPtr<IHostEventSource> cEvents;
    ComPtr<ICallback> cCallback;
    // The dialog and its grid belong to the window system, so these are plain pointers, valid only
    // until WM_DESTROY resets them.
    kp::ui::Dialog *cDialog = nullptr;
    GridCtrl *cGrid = nullptr;
    std::string cPins;
    std::string cDevice;
    std::string cNote;
    std::string cSymbols;
    int32_t cProperty67 = 4;
    bool cInitialised = false;
};

using Component = ComObject<TestComponent, IWavequillDlg, IToolDocument, IToolWindow, IHostEventSink, IPersistStorage,
                            IControlActivation, ISupportErrorInfo>;

// Describes the registry entries for both registering and unregistering. The CLSID key is shared
// by all registered classes and therefore marked NoRemove; only the subkey of this class is
// ForceRemove.
kp::reg::RegistryScript script()
{
    using namespace kp::reg;
    const std::string clsid = guidToString(kClsid);
    RegistryScript s;
    s.keys = {
        {"KyTest.StimComponent.1", Removal::Normal, {}, {{"CLSID", Removal::Normal, {{"", ValueType::Sz, clsid}}, {}}}},
        {"CLSID",
         Removal::NoRemove,
         {},
         {{clsid,
           Removal::ForceRemove,
           {},
           {{"InprocServer32",
             Removal::Normal,
             {{"", ValueType::Sz, "%MODULE%"}, {"ThreadingModel", ValueType::Sz, "Apartment"}},
             {}}}}}},
    };
    return s;
}

} // namespace

KP_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **object)
{
    return getClassObject<Component>(clsid, kClsid, iid, object);
}

KP_EXPORT HRESULT DllCanUnloadNow()
{
    return moduleCanUnloadNow();
}

// Replaces %MODULE% with the path of the module this code runs in, so the class is registered for
// the very file that was asked to register itself.
KP_EXPORT HRESULT DllRegisterServer()
{
    KP_COM_TRY
    return kp::reg::registerScript(script(), {{"MODULE", kp::sys::modulePathOf(kp::sys::thisModule())}});
    KP_COM_CATCH
}

// Uses the same script as registering, so the two cannot drift apart. No module path is supplied
// here.
KP_EXPORT HRESULT DllUnregisterServer()
{
    KP_COM_TRY
    return kp::reg::unregisterScript(script());
    KP_COM_CATCH
}
