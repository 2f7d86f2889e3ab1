#ifndef KY_STIMULUS_COMPONENTHOST_H
#define KY_STIMULUS_COMPONENTHOST_H

#include "StandInIde.h"
#include "StandInSimulator.h"
#include "StimInterfaces.h"

#include "com/ComPtr.h"
#include "ui/Dialog.h"

#include <functional>

#include <string>

namespace ky::stim {

// A private platform folder (KY_PLATFORM_ROOT) for the life of the object:
// a test registers its modules there and leaves the user's registry alone.
class TemporaryPlatform
{
public:
    TemporaryPlatform();
    ~TemporaryPlatform();
    TemporaryPlatform(const TemporaryPlatform &) = delete;
    TemporaryPlatform &operator=(const TemporaryPlatform &) = delete;
    const std::string &path() const { return cPath; }

private:
    std::string cPath;
    std::string cOld;
    bool cHadOld = false;
};

// Runs a module's DllRegisterServer (or DllUnregisterServer).
kp::com::HRESULT registerModule(const std::string &modulePath, bool unregister = false);

// What a host checks once it has let a component go.
struct HostEnd
{
    kp::com::HRESULT canUnloadNow = kp::com::E_FAIL; // the module's DllCanUnloadNow
    size_t liveTaskMemory = 0;
    int callbacks = 0; // DoCallback calls received
};

// Hosts one stimulus component the way the IDE does: created through the
// registry by ProgID, its window activated in a frame of the host's, the
// stand-in simulator and IDE handed to it, and each call of the host
// available on its own, so a caller runs them in any order it likes.
class ComponentHost
{
public:
    ComponentHost();
    ~ComponentHost();
    ComponentHost(const ComponentHost &) = delete;
    ComponentHost &operator=(const ComponentHost &) = delete;

    StandInSimulatorImpl &simulator() { return *cSimulator; }
    StandInIdeImpl &ide() { return *cIde; }

    // REGDB_E_CLASSNOTREG or CO_E_CLASSSTRING for a name that is not registered.
    kp::com::HRESULT create(const std::string &progId);
    bool created() const { return static_cast<bool>(cComponent); }
    template <class I>
    kp::com::ComPtr<I> as() const
    {
        kp::com::ComPtr<I> out;
        cComponent.as(out);
        return out;
    }

    // Puts the component's window into the host's frame, a dialog bearing
    // `caption` and, later, the title the component sets.
    kp::com::HRESULT activate(const std::string &caption = "kyhost", kp::ui::Rect area = {0, 0, 640, 400});
    kp::ui::Dialog *frame() const { return cFrame; }
    kp::ui::Window *window() const { return cWindow; }

    // The calls of the host, each through the interface that carries it.
    kp::com::HRESULT initialize();
    kp::com::HRESULT setCloseCallback();
    kp::com::HRESULT attachHost();
    kp::com::HRESULT updateDevice();
    kp::com::HRESULT detachHost();
    kp::com::HRESULT initNew();
    // The component's storage kept in a folder, a file per stream.
    kp::com::HRESULT loadStorage(const std::string &folder);
    kp::com::HRESULT saveStorage(const std::string &folder);
    // The builder's SetWorkbookModeParam or the controller's SetScenarioModeParam.
    kp::com::HRESULT setMode(uint32_t mode, kp::com::IUnknown *param = nullptr);
    kp::com::HRESULT queryClose();
    kp::com::HRESULT requestClose();
    kp::com::HRESULT close();
    // Symbols changed (event 4) or another host event.
    void fireHostEvent(int32_t eventId) { cIde->fireEvent(eventId); }

    // The component asked the IDE to remove its window; `handler` is told too.
    bool removeRequested() const { return cRemoveRequested; }
    void onRemove(std::function<void()> handler) { cOnRemove = std::move(handler); }
    int callbacks() const;
    // Takes the window out of the frame and releases every reference the
    // host holds, then asks the module whether it may go.
    HostEnd finish();

private:
    kp::com::HRESULT dialogCall(kp::com::HRESULT (*wavequill)(IWavequillDlg &),
                                kp::com::HRESULT (*controller)(IStimCtrlDlg &));

    kp::com::ComPtr<StandInSimulator> cSimulator;
    kp::com::ComPtr<StandInIde> cIde;
    kp::com::ComPtr<kp::com::IUnknown> cComponent;
    kp::com::ComPtr<ICallback> cCallback;
    std::string cModulePath;
    kp::ui::Dialog *cFrame = nullptr;
    std::function<void()> cOnRemove;
    kp::ui::Window *cWindow = nullptr;
    bool cActive = false;
    bool cRemoveRequested = false;
};

} // namespace ky::stim

#endif
