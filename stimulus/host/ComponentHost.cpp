#include "ComponentHost.h"

#include "com/Activation.h"
#include "com/ComObject.h"
#include "com/Control.h"
#include "com/TaskMem.h"
#include "com/Text16.h"
#include "reg/Registry.h"
#include "stg/Storage.h"
#include "ui/Metrics.h"
#include "ui/Ui.h"

#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace ky::stim {

using namespace kp::com;

namespace {

// Counts its calls and ignores the argument, so a caller can check how often the component
// reported its closing.
class CallbackImpl : public ICallback
{
public:
    HRESULT DoCallback(IUnknown *) override
    {
        ++cCalls;
        return S_OK;
    }
    int cCalls = 0;
};
using Callback = ComObject<CallbackImpl, ICallback>;

} // namespace

TemporaryPlatform::TemporaryPlatform()
{
    // mkdtemp writes the final name over the X characters, so this has to be a string of our own
    // that can be modified.
    std::string pattern = (std::filesystem::temp_directory_path() / "kyhost-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary platform folder");
    cPath = pattern;
    if (const char *old = std::getenv("KY_PLATFORM_ROOT")) {
        // Copied, because the setenv below may invalidate the pointer from getenv. The flag tells
        // a variable that was set but empty from one that was not set.
        cOld = old;
        cHadOld = true;
    }
    setenv("KY_PLATFORM_ROOT", cPath.c_str(), 1);
}

// The environment belongs to the whole process, so nested objects must be destroyed in reverse
// order for the right value to come back.
TemporaryPlatform::~TemporaryPlatform()
{
    if (cHadOld)
        setenv("KY_PLATFORM_ROOT", cOld.c_str(), 1);
    else
        unsetenv("KY_PLATFORM_ROOT");
    // Takes the error in place of an exception, which must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(cPath, ignored);
}

// A module that can't be loaded gives CO_E_DLLNOTFOUND, one without the wanted export
// CO_E_ERRORINDLL. The module stays loaded until the entry point has returned.
HRESULT registerModule(const std::string &modulePath, bool unregister)
{
    void *module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto entry = reinterpret_cast<DllRegisterServerFn>(
        dlsym(module, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
    const HRESULT hr = entry ? entry() : CO_E_ERRORINDLL;
    dlclose(module);
    return hr;
}

ComponentHost::ComponentHost() : cSimulator(StandInSimulator::create()), cIde(StandInIde::create())
{
    // Just notes the request and passes it on. The window is not destroyed here, since the
    // component may still be inside the call that asked for it.
    cIde->onRemove([this](IToolWindow *) {
        cRemoveRequested = true;
        if (cOnRemove)
            cOnRemove();
    });
    cIde->onTitle([this](const std::string &title) {
        // There is no frame before activate, so a title set earlier is not shown.
        if (cFrame)
            cFrame->setText(title);
    });
}

// Harmless after an explicit finish, which leaves its pointers null and the module path empty.
ComponentHost::~ComponentHost()
{
    finish();
}

HRESULT ComponentHost::create(const std::string &progId)
{
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(toUtf16(progId).c_str(), &clsid);
    if (failed(hr))
        return hr;
    // Kept for finish, which needs the path to find the loaded module again; with an empty path it
    // skips the unload question.
    kp::reg::queryString(kp::reg::Root::ClassesRoot, "CLSID\\" + guidToString(clsid) + "\\InprocServer32", "",
                         cModulePath);
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::cIid, cComponent.putVoid());
}

HRESULT ComponentHost::activate(const std::string &caption, kp::ui::Rect area)
{
    ComPtr<IControlActivation> activation = as<IControlActivation>();
    if (!activation)
        return E_NOINTERFACE;
    // The frame is made once. Activating again reuses it, and the new caption and area do not
    // alter it.
    if (!cFrame) {
        kp::ui::DialogTemplate frame;
        frame.caption = caption;
        // The area is in pixels but a template is in dialog units, 4 to a horizontal base unit and
        // 8 to a vertical one. If the base unit were 8 pixels wide, 640 pixels would become 320
        // units.
        frame.x = area.left * 4 / kp::ui::kDialogBaseUnitX;
        frame.y = area.top * 8 / kp::ui::kDialogBaseUnitY;
        frame.cx = area.width() * 4 / kp::ui::kDialogBaseUnitX;
        frame.cy = area.height() * 8 / kp::ui::kDialogBaseUnitY;
        frame.style = kp::ui::WS_CAPTION;
        cFrame = kp::ui::createModeless(frame, nullptr, {});
    }
    // In pixels and relative to the frame, hence the origin at 0,0 and not at the area's corner.
    const RECT position{0, 0, area.width(), area.height()};
    const HRESULT hr = activation->Activate(cFrame, &position, &cWindow);
    // Lets finish deactivate only what was really activated.
    cActive = succeeded(hr);
    return hr;
}

// Takes plain function pointers, so only lambdas without captures fit. Calls that pass arguments
// of the host spell out the two branches themselves.
HRESULT ComponentHost::dialogCall(HRESULT (*wavequill)(IWavequillDlg &), HRESULT (*controller)(IStimCtrlDlg &))
{
    if (ComPtr<IWavequillDlg> builder = as<IWavequillDlg>())
        return wavequill(*builder);
    if (ComPtr<IStimCtrlDlg> control = as<IStimCtrlDlg>())
        return controller(*control);
    return E_NOINTERFACE;
}

HRESULT ComponentHost::initialize()
{
    // Both dialog interfaces take the host and the simulator at slot 3.
    if (ComPtr<IWavequillDlg> builder = as<IWavequillDlg>())
        return builder->Initialize(static_cast<IHostServices *>(cIde.get()), cSimulator.get());
    if (ComPtr<IStimCtrlDlg> control = as<IStimCtrlDlg>())
        return control->Initialize(static_cast<IHostServices *>(cIde.get()), cSimulator.get());
    return E_NOINTERFACE;
}

HRESULT ComponentHost::setCloseCallback()
{
    // One object serves repeated calls, so its count carries on.
    if (!cCallback)
        cCallback = Callback::create();
    if (ComPtr<IWavequillDlg> builder = as<IWavequillDlg>())
        return builder->SetCloseCallback(cCallback.get());
    if (ComPtr<IStimCtrlDlg> control = as<IStimCtrlDlg>())
        return control->SetCloseCallback(cCallback.get());
    return E_NOINTERFACE;
}

int ComponentHost::callbacks() const
{
    // The downcast holds because setCloseCallback is the only place that fills cCallback, and
    // always with a Callback.
    return cCallback ? static_cast<Callback *>(cCallback.get())->cCalls : 0;
}

HRESULT ComponentHost::attachHost()
{
    ComPtr<IToolDocument> document = as<IToolDocument>();
    return document ? document->AttachHost(static_cast<IHostServices *>(cIde.get())) : E_NOINTERFACE;
}

HRESULT ComponentHost::updateDevice()
{
    ComPtr<IToolDocument> document = as<IToolDocument>();
    return document ? document->UpdateDevice() : E_NOINTERFACE;
}

HRESULT ComponentHost::detachHost()
{
    ComPtr<IToolDocument> document = as<IToolDocument>();
    return document ? document->DetachHost() : E_NOINTERFACE;
}

// Gives the component an empty storage in memory; our own reference ends with this function.
HRESULT ComponentHost::initNew()
{
    ComPtr<IPersistStorage> persist = as<IPersistStorage>();
    if (!persist)
        return E_NOINTERFACE;
    ComPtr<kp::stg::IStorage> storage;
    HRESULT hr = kp::stg::createMemoryStorage(storage.put());
    return failed(hr) ? hr : persist->InitNew(storage.get());
}

HRESULT ComponentHost::loadStorage(const std::string &folder)
{
    ComPtr<IPersistStorage> persist = as<IPersistStorage>();
    if (!persist)
        return E_NOINTERFACE;
    ComPtr<kp::stg::IStorage> storage;
    HRESULT hr = kp::stg::openFolderStorage(folder, false, storage.put());
    return failed(hr) ? hr : persist->Load(storage.get());
}

HRESULT ComponentHost::saveStorage(const std::string &folder)
{
    ComPtr<IPersistStorage> persist = as<IPersistStorage>();
    if (!persist)
        return E_NOINTERFACE;
    ComPtr<kp::stg::IStorage> storage;
    HRESULT hr = kp::stg::openFolderStorage(folder, true, storage.put());
    if (failed(hr))
        return hr;
    hr = persist->Save(storage.get(), 0);
    // Save has to be followed by SaveCompleted before the component may write to its storage
    // again. Null means that it keeps the storage it already has.
    if (succeeded(hr))
        hr = persist->SaveCompleted(nullptr);
    return hr;
}

HRESULT ComponentHost::setMode(uint32_t mode, IUnknown *param)
{
    if (ComPtr<IWavequillDlg> builder = as<IWavequillDlg>())
        return builder->SetWorkbookModeParam(mode, param);
    if (ComPtr<IStimCtrlDlg> control = as<IStimCtrlDlg>())
        return control->SetScenarioModeParam(mode, param);
    return E_NOINTERFACE;
}

HRESULT ComponentHost::queryClose()
{
    ComPtr<IToolWindow> window = as<IToolWindow>();
    return window ? window->QueryClose() : E_NOINTERFACE;
}

HRESULT ComponentHost::requestClose()
{
    ComPtr<IToolWindow> window = as<IToolWindow>();
    return window ? window->RequestClose() : E_NOINTERFACE;
}

HRESULT ComponentHost::close()
{
    return dialogCall([](IWavequillDlg &d) { return d.Close(); }, [](IStimCtrlDlg &d) { return d.Close(); });
}

// The order matters: the window goes first, then the references, and only then is the module
// asked, since a live object would keep it from agreeing to unload.
HostEnd ComponentHost::finish()
{
    HostEnd end;
    if (cActive) {
        // Done while the frame still exists, as the component's window sits inside it.
        if (ComPtr<IControlActivation> activation = as<IControlActivation>())
            activation->Deactivate();
        cActive = false;
        cWindow = nullptr;
    }
    if (cFrame) {
        kp::ui::destroyWindow(cFrame);
        cFrame = nullptr;
    }
    // Lets messages still queued be handled while the component is alive.
    kp::ui::pumpUntilIdle();
    // Read before cCallback is released, after which the count would be 0.
    end.callbacks = callbacks();
    cComponent = nullptr;
    cCallback = nullptr;
    cIde->dropSinks();
    if (!cModulePath.empty()) {
        // RTLD_NOLOAD finds the module only if it is still in memory, so the question never loads
        // it afresh. If it is gone, canUnloadNow keeps its initial E_FAIL. The dlclose below gives
        // back the extra reference.
        if (void *module = dlopen(cModulePath.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            if (auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(module, "DllCanUnloadNow")))
                end.canUnloadNow = canUnload();
            dlclose(module);
        }
        CoFreeUnusedLibraries();
        cModulePath.clear();
    }
    // Counted last, so that memory freed during the release is not reported as live.
    end.liveTaskMemory = taskMemLiveBlocks();
    return end;
}

} // namespace ky::stim
