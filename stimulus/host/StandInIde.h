#ifndef KY_STIMULUS_STANDINIDE_H
#define KY_STIMULUS_STANDINIDE_H

#include "StimInterfaces.h"

#include "com/ComObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ky::stim {

// What the IDE knows: the selected device (none when the name is empty),
// its properties, the project folder (none when empty) and the program's
// symbols.
struct IdeConfig
{
    std::string deviceName;
    std::map<int32_t, int32_t> properties; // 4, 5, 67, 93 ...
    std::string projectFolder;
    std::vector<std::string> symbols;
    // Methods that fail with E_FAIL, by name ("GetDevice", "GetName",
    // "GetDirectory", "RemoveToolWindow", "Notify" ...).
    std::set<std::string> failing;
};

// The IDE's host object as a component sees it: IHostServices with the
// device, project and symbol objects it hands out, the tool-window site,
// the event source and the notification sink. It answers from its
// configuration, records what the component did, and fails on request.
class StandInIdeImpl : public IHostServices, public IToolWindowSite, public IHostEventSource, public IHostNotify
{
public:
    IdeConfig &config() { return cConfig; }
    // "Method(argument)" per call, in order.
    const std::vector<std::string> &calls() const { return cCalls; }
    const std::vector<std::string> &titles() const { return cTitles; }
    int removeRequests() const { return cRemoveRequests; }
    int notifications() const { return cNotifications; }
    size_t sinks() const { return cSinks.size(); }
    // Called when a component asks to remove its tool window.
    void onRemove(std::function<void(IToolWindow *)> handler) { cOnRemove = std::move(handler); }
    // Called with each title a component sets.
    void onTitle(std::function<void(const std::string &)> handler) { cOnTitle = std::move(handler); }
    void setLog(std::function<void(const std::string &)> log) { cLog = std::move(log); }
    // Tells every advised sink of an event (4: the symbols changed).
    void fireEvent(int32_t eventId);
    // Drops every advised sink (the host's end of a session).
    void dropSinks();

    // IHostServices
    HRESULT GetDevice(IHostDevice **device) override;
    HRESULT GetSymbolSource(IUnknown **source) override;
    HRESULT Reserved5() override { return kp::com::E_NOTIMPL; }
    HRESULT GetProject(IHostProject **project) override;
    HRESULT Reserved7() override { return kp::com::E_NOTIMPL; }
    HRESULT Reserved8() override { return kp::com::E_NOTIMPL; }
    HRESULT Reserved9() override { return kp::com::E_NOTIMPL; }
    HRESULT Reserved10() override { return kp::com::E_NOTIMPL; }
    HRESULT Reserved11() override { return kp::com::E_NOTIMPL; }
    HRESULT SetToolWindowTitle(IToolWindow *window, char16_t *title) override;
    // IToolWindowSite
    HRESULT Reserved3() override { return kp::com::E_NOTIMPL; }
    HRESULT RemoveToolWindow(IToolWindow *window) override;
    HRESULT GetPlacement(IToolWindow *window, kp::ui::WINDOWPLACEMENT *placement, int32_t reserved) override;
    // IHostEventSource
    HRESULT Advise(IHostEventSink *sink, int32_t reserved) override;
    HRESULT Unadvise(IHostEventSink *sink, int32_t reserved) override;
    // IHostNotify (its reserved slots 3 to 7 share names with the others above)
    HRESULT Reserved4() override { return kp::com::E_NOTIMPL; }
    HRESULT Reserved6() override { return kp::com::E_NOTIMPL; }
    HRESULT Notify(int32_t what) override;

    void recordCall(const std::string &call);

private:
    bool fails(const std::string &method) const { return cConfig.failing.count(method) > 0; }

    IdeConfig cConfig;
    std::vector<std::string> cCalls;
    std::vector<std::string> cTitles;
    int cRemoveRequests = 0;
    int cNotifications = 0;
    std::vector<kp::com::ComPtr<IHostEventSink>> cSinks;
    std::function<void(IToolWindow *)> cOnRemove;
    std::function<void(const std::string &)> cOnTitle;
    std::function<void(const std::string &)> cLog;
};

using StandInIde = kp::com::ComObject<StandInIdeImpl, IHostServices, IToolWindowSite, IHostEventSource, IHostNotify>;

// The parameter of an "open this file" request (mode 2).
class FileNameSourceImpl : public IFileNameSource
{
public:
    explicit FileNameSourceImpl(std::string path, bool fail = false) : cPath(std::move(path)), cFail(fail) {}
    HRESULT GetFileName(char16_t **fileName) override;

private:
    std::string cPath;
    bool cFail;
};
using FileNameSource = kp::com::ComObject<FileNameSourceImpl, IFileNameSource>;

} // namespace ky::stim

#endif
