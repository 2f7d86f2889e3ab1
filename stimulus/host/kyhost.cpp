// kyhost: hosts one stimulus component in the terminal the way the IDE
// hosts it in a tool window, with a stand-in simulator and IDE whose
// knowledge comes from a settings file and the options.

#include "ComponentHost.h"
#include "GridPainter.h"
#include "HostSettings.h"

#include "com/ErrorInfo.h"
#include "com/TaskMem.h"
#include "com/Text16.h"
#include "tui/FrontEnd.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

using namespace kp::com;
using namespace ky::stim;
namespace ui = kp::ui;

namespace {

const char *const kUsage =
    "usage: kyhost <ProgID> [--settings FILE] [--device NAME] [--project DIR] [--workspace DIR]\n";

struct Options
{
    std::string progId;
    std::string settings;
    std::string device;
    bool hasDevice = false;
    std::string project;
    bool hasProject = false;
    std::string workspace = ".";
};

bool parseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string &into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--settings") {
            if (!value(options.settings))
                return false;
        } else if (arg == "--device") {
            if (!value(options.device))
                return false;
            options.hasDevice = true;
        } else if (arg == "--project") {
            if (!value(options.project))
                return false;
            options.hasProject = true;
        } else if (arg == "--workspace") {
            if (!value(options.workspace))
                return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return false;
        } else if (options.progId.empty()) {
            options.progId = arg;
        } else {
            return false;
        }
    }
    return !options.progId.empty();
}

// The settings file first, the options over it.
bool configure(const Options &options, ComponentHost &host, std::string &error)
{
    IdeConfig ide;
    SimulatorConfig simulator;
    if (!options.settings.empty() && !readHostSettings(options.settings, ide, simulator, error))
        return false;
    if (options.hasDevice)
        ide.deviceName = options.device;
    if (options.hasProject)
        ide.projectFolder = options.project;
    host.ide().config() = ide;
    host.simulator().config() = simulator;
    return true;
}

std::string lastErrorText()
{
    ComPtr<IErrorInfo> info;
    char16_t *description = nullptr;
    if (GetErrorInfo(info.put()) != S_OK || failed(info->GetDescription(&description)))
        return {};
    std::string text = toUtf8(description);
    CoTaskMemFree(description);
    return text;
}

std::string hresultText(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// The host's own calls, one per function key; posted to the frame so a
// call never runs inside the hook that saw its key.
constexpr uint32_t kHostCall = ui::WM_USER + 0x100;
constexpr uint32_t kHostEnd = ui::WM_USER + 0x1FF;

class Session
{
public:
    Session(const Options &options, ComponentHost &host) : cOptions(options), cHost(host) {}

    std::string storageFolder() const { return cOptions.workspace + "/storage"; }

    // What a function key asks of the component. While one of the
    // component's dialogs (or the host's own) is open, the window belongs
    // to that dialog: a call now would stack another dialog on it, or take
    // the component away under it.
    void hostCall(uint32_t key)
    {
        if (dialogOpen())
            return;
        switch (key - ui::VK_F1 + 1) {
        case 5:
            report("Load", cHost.setMode(1));
            break;
        case 6: {
            ui::FileDialogRequest request;
            request.title = "Open";
            request.filters = {{"All Files (*.*)", "*.*"}};
            request.mustExist = true;
            if (const auto path = ui::chooseFile(request)) {
                ComPtr<FileNameSource> source = FileNameSource::create(*path);
                report("Open", cHost.setMode(2, static_cast<IFileNameSource *>(source.get())));
            }
            break;
        }
        case 7:
            report("Save", cHost.setMode(4));
            break;
        case 8:
            cHost.fireHostEvent(4);
            break;
        case 9: {
            std::string error;
            if (!configure(cOptions, cHost, error))
                ui::messageBox(cHost.frame(), error, "kyhost", ui::MB_OK | ui::MB_ICONERROR);
            else
                report("UpdateDevice", cHost.updateDevice());
            break;
        }
        case 10:
            // As a host saves its workspace: the storage first, while the
            // component still shows what the user left in it, then the
            // question whether it may close (whose No may empty it).
            report("Saving the storage", cHost.saveStorage(storageFolder()));
            if (cHost.queryClose() == S_OK) {
                leave(false);
                // Detached, a component has no site to ask for its removal:
                // its Close may fail, and the host takes the window away itself.
                cHost.close();
                ui::postMessage(cHost.frame(), kHostEnd);
            }
            break;
        default:
            break;
        }
    }

    // The component's window is going: its state is kept (unless that was
    // just done) and the host lets go.
    void leave(bool save = true)
    {
        if (cLeft)
            return;
        cLeft = true;
        if (save)
            report("Saving the storage", cHost.saveStorage(storageFolder()));
        cHost.detachHost();
    }

    // A window on top of the host's frame: a message box or a dialog.
    bool dialogOpen() const
    {
        for (ui::Window *window : ui::topLevelWindows())
            if (window != cHost.frame() && ui::isWindow(window) && window->isVisible())
                return true;
        return false;
    }

    void end()
    {
        leave();
        if (ui::isWindow(cHost.frame()))
            ui::destroyWindow(cHost.frame());
    }

private:
    void report(const std::string &what, HRESULT hr)
    {
        if (succeeded(hr))
            return;
        std::string text = what + " failed (" + hresultText(hr) + ")";
        if (const std::string description = lastErrorText(); !description.empty())
            text += ": " + description;
        ui::messageBox(cHost.frame(), text, "kyhost", ui::MB_OK | ui::MB_ICONERROR);
    }

    const Options &cOptions;
    ComponentHost &cHost;
    bool cLeft = false;
};

int hostComponent(const Options &options)
{
    ComponentHost host;
    std::string error;
    if (!configure(options, host, error)) {
        std::cerr << "kyhost: " << error << "\n";
        return 1;
    }
    HRESULT hr = host.create(options.progId);
    if (failed(hr)) {
        std::cerr << "kyhost: no component is registered as '" << options.progId << "' (" << hresultText(hr)
                  << ")\n";
        return 1;
    }
    std::error_code made;
    std::filesystem::create_directories(options.workspace, made);
    std::ofstream log(options.workspace + "/simulator.log", std::ios::app | std::ios::binary);
    if (!log) {
        std::cerr << "kyhost: cannot write " << options.workspace << "/simulator.log\n";
        return 1;
    }
    host.simulator().setLog([&log](const std::string &line) { log << line << "\n" << std::flush; });

    registerGridPainter();
    Session session(options, host);
    if (failed(hr = host.activate(options.progId, ui::Rect{0, 0, 660, 420}))) {
        std::cerr << "kyhost: the component's window cannot be shown (" << hresultText(hr) << ")\n";
        return 1;
    }
    host.onRemove([&host] { ui::postMessage(host.frame(), kHostEnd); });
    auto previous = std::make_shared<ui::WindowProc>();
    *previous = host.frame()->subclass([&session, previous](ui::Window &window, uint32_t message, ui::WPARAM wParam,
                                                           ui::LPARAM lParam) -> ui::LRESULT {
        if (message == kHostCall) {
            session.hostCall(static_cast<uint32_t>(wParam));
            return 0;
        }
        if (message == kHostEnd) {
            session.end();
            return 0;
        }
        if (message == ui::WM_CLOSE) {
            // Closing the frame (Ctrl-C in the terminal) is the host's close, as F10.
            session.hostCall(ui::VK_F1 + 9);
            return 0;
        }
        return *previous ? (*previous)(window, message, wParam, lParam) : window.defaultProc(message, wParam, lParam);
    });
    const ui::HookHandle hook = ui::setGetMessageHook([&host, &session](int code, ui::WPARAM removed,
                                                                        ui::Message &message) {
        if (code < 0 || removed != ui::PM_REMOVE || message.message != ui::WM_KEYDOWN)
            return;
        if (message.wParam < ui::VK_F1 + 4 || message.wParam > ui::VK_F1 + 9)
            return;
        // The host's keys are the host's alone: an open dialog never sees them.
        if (!session.dialogOpen())
            ui::postMessage(host.frame(), kHostCall, message.wParam);
        message = ui::Message{};
    });

    // The IDE's order: the device first, so stored state passes its device check.
    host.attachHost();
    host.updateDevice();
    if (std::filesystem::is_directory(session.storageFolder()))
        hr = host.loadStorage(session.storageFolder());
    else
        hr = host.initNew();
    if (failed(hr))
        std::cerr << "kyhost: the component refused its stored state (" << hresultText(hr) << ")\n";
    host.initialize();
    host.setCloseCallback();

    kp::tui::FrontEnd frontEnd;
    const bool shown = frontEnd.run(*host.frame());
    ui::unhookGetMessage(hook);
    host.finish();
    return shown ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << kUsage;
        return 1;
    }
    try {
        return hostComponent(options);
    } catch (const std::exception &e) {
        std::cerr << "kyhost: " << e.what() << "\n";
        return 1;
    }
}
