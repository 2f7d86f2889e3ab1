// Both stimulus components through the real registration program and the
// host: registration and its removal, the call orders the IDE may use, two
// instances in one process, the keyboard hook they share, both ways of
// closing, the modules going away once the last reference is gone, and a
// workbook and a scenario carried from one host run to the next.

#include "ComponentHost.h"
#include "GridCtrl.h"
#include "ModuleVersion.h"
#include "StimCtrlDlg.h"
#include "WavequillDlg.h"

#include "support/RunProgram.h"

#include "com/TaskMem.h"
#include "ui/Dialog.h"
#include "ui/FakeClock.h"
#include "ui/HookRegistry.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

using namespace ky::stim;
using namespace kp::com;
using namespace kytest;

struct Component
{
    std::string module;
    std::string progId;
    std::string clsid;
    std::string about;
    int exitId;
};

const Component kBuilder{"Wavequill.so", "Wavequill.WavequillDlg.1", "{405B2D7A-6544-4D42-85DB-0D128009656F}",
                         "Wavequill", kp::ui::IDCANCEL};
const Component kController{"Cadencer.so", "Cadencer.StimCtrlDlg.1", "{65463AB3-0D56-11D7-B63C-0050DA647FA2}",
                            "Cadencer", 253};

// When the example is generated: its date line.
const kp::sys::LocalTime kGenerated{2025, 3, 7, 9, 5, 3, 0, 5};

bool moduleLoaded(const std::string &path)
{
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return false;
    dlclose(module);
    return true;
}

class StimulusComponents : public ::testing::Test
{
protected:
    StimulusComponents()
    {
        kp::ui::resetUi();
        kp::ui::setMessageBoxService(&cBoxes);
        kp::ui::setFileDialogService(&cFiles);
    }
    ~StimulusComponents() override
    {
        kp::ui::setFileDialogService(nullptr);
        kp::ui::setMessageBoxService(nullptr);
        kp::ui::resetUi();
        EXPECT_EQ(cBoxes.pending(), 0u) << "an expected message box never came";
    }

    std::string registry() const
    {
        const std::string file = cPlatform.path() + "/registry.txt";
        return fileExists(file) ? readFile(file) : "";
    }
    void registerBoth()
    {
        for (const Component *c : {&kBuilder, &kController}) {
            const RunResult run = runProgram(binPath("kyregsvr"), {binPath(c->module)});
            ASSERT_EQ(run.status, 0) << run.err;
        }
    }
    static void configure(ComponentHost &host, const std::string &signal)
    {
        host.ide().config().deviceName = "KX100A";
        host.ide().config().properties[67] = 2;
        host.simulator().config().signals[0] = {{signal, 8}};
        host.simulator().config().signals[7] = {{signal, 1}};
    }
    // Ends a session and checks the module may go, and went.
    static void finishAndUnload(ComponentHost &host, const Component &c, int callbacks)
    {
        const HostEnd end = host.finish();
        EXPECT_EQ(end.canUnloadNow, S_OK) << c.progId;
        EXPECT_EQ(end.liveTaskMemory, 0u) << c.progId;
        EXPECT_EQ(end.callbacks, callbacks) << c.progId;
        EXPECT_FALSE(moduleLoaded(binPath(c.module))) << c.progId << " still loaded";
    }
    // A session opened in the IDE's usual order: UpdateDevice first,
    // storage from nothing, Initialize last.
    static void openInUsualOrder(ComponentHost &host, const Component &c)
    {
        ASSERT_EQ(host.create(c.progId), S_OK);
        ASSERT_EQ(host.activate(), S_OK);
        EXPECT_EQ(host.attachHost(), S_OK);
        EXPECT_EQ(host.updateDevice(), S_OK);
        EXPECT_EQ(host.initNew(), S_OK);
        EXPECT_EQ(host.initialize(), S_OK);
        EXPECT_EQ(host.setCloseCallback(), S_OK);
    }
    // A whole session in the usual order that saves its storage and closes.
    static void saveEmptySession(const Component &c, const std::string &storage)
    {
        ComponentHost host;
        configure(host, "RA0");
        ASSERT_NO_FATAL_FAILURE(openInUsualOrder(host, c));
        EXPECT_EQ(host.saveStorage(storage), S_OK);
        EXPECT_EQ(host.queryClose(), S_OK);
        EXPECT_EQ(host.requestClose(), S_OK);
        finishAndUnload(host, c, 1);
    }
    static void click(ComponentHost &host, int id)
    {
        kp::ui::Window *button = host.window()->child(id);
        ASSERT_NE(button, nullptr);
        host.window()->send(kp::ui::WM_COMMAND, kp::ui::makeWParam(static_cast<uint32_t>(id), kp::ui::BN_CLICKED),
                            reinterpret_cast<kp::ui::LPARAM>(button));
        kp::ui::pumpUntilIdle();
    }
    static CWavequillDlg &builderOf(ComponentHost &host)
    {
        return *static_cast<CWavequillDlg *>(host.as<IWavequillDlg>().get());
    }
    static GridCtrl &controllerGrid(ComponentHost &host)
    {
        return *static_cast<GridCtrl *>(host.window()->child(IDC_ASYNC_GRID));
    }
    // The signals the Pin/Register example names, as the simulator lists them.
    static void configureExample(ComponentHost &host)
    {
        configure(host, "RB0");
        SimulatorConfig &sim = host.simulator().config();
        sim.signals[6] = {{"RB0", 1}, {"RB1", 1}};
        sim.signals[7] = {{"RB0", 1}, {"RB1", 1}, {"RC2", 1}};
        sim.signals[14] = {{"PORTA", 8}, {"PORTB", 8}};
        sim.signals[10] = {{"PORTA.RA", 8}, {"PORTB.RB", 8}};
        sim.fieldTypes = {{"PORTA", {1, 8}}, {"PORTB", {1, 8}}, {"PORTA.RA", {101, 8}}, {"PORTB.RB", {101, 8}}};
    }
    static std::string crlf(const std::vector<std::string> &lines)
    {
        std::string text;
        for (const std::string &line : lines)
            text += line + "\r\n";
        return text;
    }
    // The Pin/Register example: a workbook of two timed rows on RB0 and
    // PORTA, and what the builder generates from it into `scl`.
    static std::string exampleWorkbook()
    {
        return crlf({"## Wavequill Setup File: Do not edit!!", "## VERSION: " + ModuleFileVersionText("Wavequill.dll"),
                     "## FORMAT:  v1.20.50", "## DEVICE:  KX100A", "", "## PINREGACTIONS", "cyc", "5", "RB0",
                     "PORTA", "--", "10", "1", "1F", "--", "30", "0", "X", "--", "&", "## ADVPINREGACTIONS", "--", "&",
                     "--", "&", "## CLOCK", "&", "## STIMULUSFILE", "&", "## RESPONSEFILE", "&"});
    }
    static std::string exampleScl(const std::string &scl)
    {
        return crlf({"// ", "// " + scl, "// Generated by Ordenmark ver. " + ModuleFileVersionText("Wavequill.dll"),
                     "// 3/7/2025 09:05:03", "// ", "", "", "configuration for \"kx100a\" is", "end configuration;",
                     "", "", "testbench for \"kx100a\" is", "begin", "    process is", "    begin",
                     "        wait for 10 ic;", "        report \"Stimulus actions after 10 ic\";",
                     "        RB0 <= '1';", "        PORTA.RA <= B\"00011111\";", "        wait for 25 ic;",
                     "    end process;", "", "    process is", "    begin", "        wait for 30 ic;",
                     "        report \"Stimulus actions after 30 ic\";", "        RB0 <= '0';",
                     "        wait for 5 ic;", "    end process;", "", "end testbench;", ""});
    }
    // A run that starts from the storage a first run saved: the device
    // known, the storage loaded, then Initialize.
    static void restoreFrom(ComponentHost &host, const Component &c, const std::string &storage)
    {
        configureExample(host);
        ASSERT_EQ(host.create(c.progId), S_OK);
        ASSERT_EQ(host.activate(), S_OK);
        EXPECT_EQ(host.attachHost(), S_OK);
        EXPECT_EQ(host.updateDevice(), S_OK);
        EXPECT_EQ(host.loadStorage(storage), S_OK);
        EXPECT_EQ(host.initialize(), S_OK);
        EXPECT_EQ(host.setCloseCallback(), S_OK);
    }

    // A builder run: opens the example workbook, generates it beside the
    // workbook, saves the workbook and then its storage to `storage`.
    // Returns the SCL file's path.
    std::string builderGeneratesExample(const std::string &storage)
    {
        const std::string workbook = cWork.file("example.wqk");
        const std::string scl = cWork.file("example.scl");
        writeFile(workbook, exampleWorkbook());
        const kp::ui::FakeClock clock(kGenerated);
        ComponentHost host;
        configureExample(host);
        openInUsualOrder(host, kBuilder);
        // The IDE's Open: the workbook comes through a file-name source.
        ComPtr<FileNameSource> source = FileNameSource::create(workbook);
        EXPECT_EQ(host.setMode(2, source.get()), S_OK);
        EXPECT_EQ(builderOf(host).workbookPath(), workbook);

        cFiles.answer(scl);
        click(host, IDC_GENERATE);
        EXPECT_EQ(readFile(scl), exampleScl(scl));
        writeFile(workbook, "");
        click(host, IDC_SAVE_WORKBOOK);
        EXPECT_EQ(readFile(workbook), exampleWorkbook());
        EXPECT_EQ(host.saveStorage(storage), S_OK);
        // The builder asks whenever its pages hold something.
        cBoxes.expect("Do you want to save the current SCL workbook " + workbook + "?", kp::ui::IDNO, "Ordenmark");
        EXPECT_EQ(host.queryClose(), S_OK);
        EXPECT_EQ(host.requestClose(), S_OK);
        finishAndUnload(host, kBuilder, 1);
        return scl;
    }

    TemporaryPlatform cPlatform;
    TempDir cWork;
    kp::ui::ScriptedMessageBoxes cBoxes{[](const std::string &text) { ADD_FAILURE() << "unexpected box: " << text; }};
    kp::ui::ScriptedFileDialogs cFiles;
};

TEST_F(StimulusComponents, RegistrationWritesEveryKeyAndRemovalKeepsOnlyTheClassRoot)
{
    registerBoth();
    const std::string text = registry();
    for (const Component *c : {&kBuilder, &kController}) {
        const std::string independent = c->progId.substr(0, c->progId.size() - 2);
        for (const std::string &key :
             {"[HKCR\\" + c->progId + "\\CLSID]\n@=sz:" + c->clsid + "\n",
              "[HKCR\\" + independent + "\\CurVer]\n@=sz:" + c->progId + "\n",
              "[HKCR\\CLSID\\" + c->clsid + "\\InprocServer32]\n@=sz:" + binPath(c->module) + "\n",
              "[HKCR\\CLSID\\" + c->clsid + "\\ProgID]\n@=sz:" + c->progId + "\n",
              "[HKLM\\SOFTWARE\\Tessovar\\Kyrandel IDE\\ProcAbout\\" + c->about + "]\n"})
            EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    }
    EXPECT_NE(text.find("ModulePath=sz:" + binPath("Cadencer.so") + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ModulePath=sz:" + binPath("Wavequill.so") + "\n"), std::string::npos) << text;

    for (const Component *c : {&kBuilder, &kController}) {
        const RunResult run = runProgram(binPath("kyregsvr"), {"/u", binPath(c->module)});
        EXPECT_EQ(run.status, 0) << run.err;
    }
    const std::string left = registry();
    EXPECT_NE(left.find("[HKCR\\CLSID]\n"), std::string::npos) << left;
    for (const char *gone : {"Wavequill", "Cadencer", "{405B2D7A", "{65463AB3", "ProcAbout\\"})
        EXPECT_EQ(left.find(gone), std::string::npos) << gone << "\n" << left;

    for (const Component *c : {&kBuilder, &kController}) {
        ComponentHost host;
        EXPECT_NE(host.create(c->progId), S_OK) << c->progId;
        const RunResult run = runProgram(binPath("kyhost"), {c->progId, "--workspace", cWork.file("ws")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("kyhost: no component is registered as '" + c->progId + "'"), std::string::npos)
            << run.err;
    }
}

// Every order the IDE may use, the storage saved by one session and loaded
// by the next, each session ending with the module unloaded: a second
// session in the same process must find the platform as the first left it.
TEST_F(StimulusComponents, CallOrdersStorageAndUnloadInOneProcess)
{
    registerBoth();
    for (const Component *c : {&kBuilder, &kController}) {
        const std::string storage = cWork.file(c->about + "-storage");
        ASSERT_NO_FATAL_FAILURE(saveEmptySession(*c, storage));
        {
            // Storage Load before Initialize, UpdateDevice last, a second Initialize.
            ComponentHost host;
            configure(host, "RA1");
            ASSERT_EQ(host.create(c->progId), S_OK);
            ASSERT_EQ(host.activate(), S_OK);
            EXPECT_EQ(host.attachHost(), S_OK);
            // The controller refuses a stored scenario before it knows the
            // device, so it is told the device first; the builder last.
            if (c == &kController) {
                EXPECT_EQ(host.updateDevice(), S_OK);
            }
            EXPECT_EQ(host.loadStorage(storage), S_OK);
            EXPECT_EQ(host.initialize(), S_OK);
            EXPECT_EQ(host.setCloseCallback(), S_OK);
            if (c == &kBuilder) {
                EXPECT_EQ(host.updateDevice(), S_OK);
            }
            EXPECT_EQ(host.initialize(), S_OK);
            // Exit instead of the IDE's close: the callback still comes once.
            click(host, c->exitId);
            EXPECT_TRUE(host.removeRequested()) << c->progId;
            EXPECT_EQ(host.queryClose(), S_OK);
            finishAndUnload(host, *c, 1);
        }
    }
}

// Storage Load after Initialize, on a storage an empty session saved: the
// controller takes it; the builder, whose stream holds no workbook path,
// answers E_FAIL under the title "[Untitled]".
TEST_F(StimulusComponents, StorageLoadAfterInitialize)
{
    registerBoth();
    for (const Component *c : {&kBuilder, &kController}) {
        const std::string storage = cWork.file(c->about + "-storage");
        ASSERT_NO_FATAL_FAILURE(saveEmptySession(*c, storage));
        {
            // Initialize first, storage Load after it.
            ComponentHost host;
            configure(host, "RA2");
            ASSERT_EQ(host.create(c->progId), S_OK);
            ASSERT_EQ(host.activate(), S_OK);
            EXPECT_EQ(host.initialize(), S_OK);
            EXPECT_EQ(host.attachHost(), S_OK);
            EXPECT_EQ(host.updateDevice(), S_OK);
            EXPECT_EQ(host.loadStorage(storage), c == &kBuilder ? E_FAIL : S_OK) << c->progId;
            EXPECT_EQ(host.setCloseCallback(), S_OK);
            EXPECT_EQ(host.queryClose(), S_OK);
            EXPECT_EQ(host.requestClose(), S_OK);
            EXPECT_EQ(host.requestClose(), S_OK);
            finishAndUnload(host, *c, 1);
        }
    }
}

TEST_F(StimulusComponents, TwoInstancesShareTheBuildersNameListsButNotTheirWindows)
{
    registerBoth();
    {
        ComponentHost first;
        ComponentHost second;
        configure(first, "RA0");
        configure(second, "RB7");
        for (ComponentHost *host : {&first, &second}) {
            ASSERT_EQ(host->create(kBuilder.progId), S_OK);
            ASSERT_EQ(host->activate(), S_OK);
            EXPECT_EQ(host->attachHost(), S_OK);
            EXPECT_EQ(host->updateDevice(), S_OK);
            EXPECT_EQ(host->initNew(), S_OK);
            EXPECT_EQ(host->setCloseCallback(), S_OK);
        }
        auto frameOf = [](ComponentHost &host) {
            return static_cast<CPageFrame *>(static_cast<CWavequillDlg *>(host.as<IWavequillDlg>().get()));
        };
        EXPECT_EQ(first.initialize(), S_OK);
        EXPECT_EQ(frameOf(first)->GetSignalList(0), "RA0");
        // The latest Initialize of any instance fills the lists of all.
        EXPECT_EQ(second.initialize(), S_OK);
        EXPECT_EQ(frameOf(first)->GetSignalList(0), "RB7");
        EXPECT_EQ(frameOf(second)->GetSignalList(0), "RB7");
        EXPECT_NE(first.window(), second.window());

        // Closing one leaves the other working.
        EXPECT_EQ(first.queryClose(), S_OK);
        EXPECT_EQ(first.requestClose(), S_OK);
        const HostEnd firstEnd = first.finish();
        EXPECT_EQ(firstEnd.callbacks, 1);
        EXPECT_EQ(firstEnd.canUnloadNow, S_FALSE) << "the second instance is still alive";
        EXPECT_EQ(second.callbacks(), 0);
        EXPECT_TRUE(second.window()->isVisible());
        EXPECT_EQ(frameOf(second)->GetSignalList(0), "RB7");
        EXPECT_EQ(second.queryClose(), S_OK);
        EXPECT_EQ(second.requestClose(), S_OK);
        EXPECT_TRUE(moduleLoaded(binPath(kBuilder.module)));
        finishAndUnload(second, kBuilder, 1);
    }
    {
        // Controllers keep their grids apart.
        ComponentHost first;
        ComponentHost second;
        configure(first, "RA0");
        configure(second, "RB7");
        for (ComponentHost *host : {&first, &second}) {
            ASSERT_EQ(host->create(kController.progId), S_OK);
            ASSERT_EQ(host->activate(), S_OK);
            EXPECT_EQ(host->initialize(), S_OK);
            EXPECT_EQ(host->setCloseCallback(), S_OK);
            EXPECT_EQ(host->attachHost(), S_OK);
            EXPECT_EQ(host->updateDevice(), S_OK);
        }
        EXPECT_NE(first.window(), second.window());
        click(first, kController.exitId);
        EXPECT_TRUE(first.removeRequested());
        EXPECT_FALSE(second.removeRequested());
        EXPECT_EQ(second.queryClose(), S_OK);
        EXPECT_EQ(second.requestClose(), S_OK);
        EXPECT_EQ(first.finish().callbacks, 1);
        finishAndUnload(second, kController, 1);
    }
}

// One keyboard hook for the process: a builder and a controller register
// their windows with the same registry. Whichever installed the hook may go
// first, its module unloading, and keys pressed into the other still work.
TEST_F(StimulusComponents, BuilderAndControllerShareOneKeyboardHook)
{
    registerBoth();
    for (const bool builderFirst : {true, false}) {
        SCOPED_TRACE(builderFirst ? "builder first" : "controller first");
        ComponentHost builder;
        ComponentHost controller;
        configure(builder, "RA0");
        configure(controller, "RB0");
        auto openBuilder = [&] { openInUsualOrder(builder, kBuilder); };
        auto openController = [&] {
            ASSERT_EQ(controller.create(kController.progId), S_OK);
            ASSERT_EQ(controller.activate(), S_OK);
            EXPECT_EQ(controller.initialize(), S_OK);
            EXPECT_EQ(controller.setCloseCallback(), S_OK);
            EXPECT_EQ(controller.attachHost(), S_OK);
            EXPECT_EQ(controller.updateDevice(), S_OK);
        };
        if (builderFirst) {
            openBuilder();
            openController();
        } else {
            openController();
            openBuilder();
        }
        ASSERT_FALSE(HasFatalFailure());

        // One hook; the builder's dialog, tab control and five pages and the
        // controller's dialog in one registry, in the order they came.
        EXPECT_EQ(kp::ui::installedHooks(), 1u);
        const std::vector<kp::ui::Window *> windows = kp::ui::hookWindows();
        kp::ui::Window *builderWindow = builder.window();
        kp::ui::Window *controllerWindow = controller.window();
        auto inBuilder = [&](kp::ui::Window *w) {
            for (; w; w = w->parent())
                if (w == builderWindow)
                    return true;
            return false;
        };
        EXPECT_EQ(std::count_if(windows.begin(), windows.end(), inBuilder), 7);
        EXPECT_EQ(std::count(windows.begin(), windows.end(), controllerWindow), 1);
        EXPECT_EQ(windows.size(), 8u);
        EXPECT_EQ(windows.front() == controllerWindow, !builderFirst);
        // State of the controller's own, to find again once the builder left.
        controllerGrid(controller).setTextMatrix(1, 1, "RB0");

        // The one that installed the hook goes, module and all.
        ComponentHost &first = builderFirst ? builder : controller;
        const Component &firstKind = builderFirst ? kBuilder : kController;
        if (!builderFirst)
            cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDNO, "Stimulus Controller");
        EXPECT_EQ(first.queryClose(), S_OK);
        EXPECT_EQ(first.requestClose(), S_OK);
        finishAndUnload(first, firstKind, 1);
        EXPECT_EQ(kp::ui::installedHooks(), 1u);
        EXPECT_EQ(kp::ui::hookWindows().size(), builderFirst ? 1u : 7u);

        if (builderFirst) {
            // Tab in the controller moves on from its Attach button.
            kp::ui::Window *attach = controllerWindow->child(IDC_ATTACH);
            ASSERT_NE(attach, nullptr);
            kp::ui::setFocus(attach);
            kp::ui::postMessage(attach, kp::ui::WM_KEYDOWN, kp::ui::VK_TAB);
            kp::ui::pumpUntilIdle();
            kp::ui::Window *focus = kp::ui::getFocus();
            EXPECT_NE(focus, attach);
            EXPECT_EQ(focus ? focus->parent() : nullptr, controllerWindow);
            EXPECT_EQ(controllerGrid(controller).textMatrix(1, 1), "RB0");
        } else {
            // The builder's own procedure now serves: Escape on its tabs
            // goes to the builder's dialog, which takes it as Exit.
            kp::ui::Window *tabs = builderWindow->child(IDC_PAGE_TABS);
            ASSERT_NE(tabs, nullptr);
            kp::ui::setFocus(tabs);
            kp::ui::postMessage(tabs, kp::ui::WM_KEYDOWN, kp::ui::VK_ESCAPE);
            kp::ui::pumpUntilIdle();
            EXPECT_TRUE(builder.removeRequested());
            EXPECT_EQ(builder.callbacks(), 1);
        }

        ComponentHost &second = builderFirst ? controller : builder;
        const Component &secondKind = builderFirst ? kController : kBuilder;
        if (builderFirst)
            cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDNO, "Stimulus Controller");
        EXPECT_EQ(second.queryClose(), S_OK);
        EXPECT_EQ(second.requestClose(), S_OK);
        finishAndUnload(second, secondKind, 1);
        EXPECT_TRUE(kp::ui::hookWindows().empty());
        EXPECT_EQ(kp::ui::installedHooks(), 0u);
    }
}

// A builder run opens the example, generates and saves it, and the host
// keeps its storage in a folder; the next run on that folder has the same
// workbook, path, title and generated text.
TEST_F(StimulusComponents, BuilderWorkbookCarriesOverToTheNextRun)
{
    registerBoth();
    const std::string storage = cWork.file("builder-storage");
    const std::string scl = builderGeneratesExample(storage);
    const std::string workbook = cWork.file("example.wqk");

    const kp::ui::FakeClock clock(kGenerated);
    ComponentHost host;
    restoreFrom(host, kBuilder, storage);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(builderOf(host).workbookPath(), workbook);
    const std::string title = "/..." + workbook.substr(workbook.find_last_of('/'));
    ASSERT_FALSE(host.ide().titles().empty());
    EXPECT_EQ(host.ide().titles().back(), title);
    EXPECT_EQ(host.frame()->text(), title);
    // Its rows came back too: the same text is generated again.
    writeFile(scl, "");
    cFiles.answer(scl);
    click(host, IDC_GENERATE);
    EXPECT_EQ(readFile(scl), exampleScl(scl));
    cBoxes.expect("Do you want to save the current SCL workbook " + workbook + "?", kp::ui::IDNO, "Ordenmark");
    EXPECT_EQ(host.queryClose(), S_OK);
    EXPECT_EQ(host.requestClose(), S_OK);
    finishAndUnload(host, kBuilder, 1);
}

// The controller attaches the generated file and fires a row; the next run
// on the saved storage has the row and the attachment back, and fires the
// same text.
TEST_F(StimulusComponents, ControllerScenarioCarriesOverToTheNextRun)
{
    registerBoth();
    const std::string scl = builderGeneratesExample(cWork.file("builder-storage"));
    const std::string storage = cWork.file("controller-storage");
    const std::string fired = "testbench for\"kx100a\" is\n"
                              "begin\n"
                              "process is\n"
                              "begin\n"
                              "report \"Asynchronous Stimulus Pulse High RB0 fired.\";\n"
                              "if RB0 == '0' then\n"
                              "RB0 <= '1';\n"
                              "wait for 10 ic;\n"
                              "RB0 <= '0';\n"
                              "end if;\n"
                              "wait;\n"
                              "end process;\n"
                              "end testbench;\n";
    auto fire = [](ComponentHost &host) {
        GridCtrl &grid = controllerGrid(host);
        grid.userMouseDown(1, 0);
        grid.userMouseUp(1, 0);
        kp::ui::pumpUntilIdle();
    };
    const std::vector<std::string> row = {"RB0", "Pulse High", "10", "cyc", ""};
    {
        ComponentHost host;
        configureExample(host);
        ASSERT_EQ(host.create(kController.progId), S_OK);
        ASSERT_EQ(host.activate(), S_OK);
        EXPECT_EQ(host.initNew(), S_OK);
        EXPECT_EQ(host.initialize(), S_OK);
        EXPECT_EQ(host.setCloseCallback(), S_OK);
        EXPECT_EQ(host.attachHost(), S_OK);
        EXPECT_EQ(host.updateDevice(), S_OK);
        cFiles.answer(scl);
        click(host, IDC_ATTACH);
        EXPECT_EQ(host.simulator().attached(), scl);
        EXPECT_EQ(host.window()->child(IDC_SCL_PATH)->text(), scl);
        for (int col = 1; col <= 5; ++col)
            controllerGrid(host).setTextMatrix(1, col, row[col - 1]);
        fire(host);
        ASSERT_EQ(host.simulator().appended().size(), 1u);
        EXPECT_EQ(host.simulator().appended()[0], fired);
        EXPECT_EQ(host.saveStorage(storage), S_OK);
        EXPECT_EQ(host.queryClose(), S_OK);
        EXPECT_EQ(host.requestClose(), S_OK);
        finishAndUnload(host, kController, 1);
    }
    {
        ComponentHost host;
        restoreFrom(host, kController, storage);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(host.simulator().attached(), scl);
        EXPECT_EQ(host.window()->child(IDC_SCL_PATH)->text(), scl);
        for (int col = 1; col <= 5; ++col)
            EXPECT_EQ(controllerGrid(host).textMatrix(1, col), row[col - 1]) << col;
        fire(host);
        ASSERT_EQ(host.simulator().appended().size(), 1u);
        EXPECT_EQ(host.simulator().appended()[0], fired);
        // Loaded, not saved by the host this time: the save question comes.
        cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDNO, "Stimulus Controller");
        EXPECT_EQ(host.queryClose(), S_OK);
        EXPECT_EQ(host.requestClose(), S_OK);
        finishAndUnload(host, kController, 1);
    }
}

} // namespace
