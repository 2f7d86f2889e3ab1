// The builder frame and its host: pages, tabs, commands, Exit and the
// callback, the device flow, titles, host events, the view and the SCL
// file frame.

#include "BuilderFixture.h"

#include "ModuleVersion.h"

#include "com/ErrorInfo.h"
#include "com/TaskMem.h"
#include "com/Text16.h"
#include "reg/Registry.h"
#include "sys/Launcher.h"
#include "ui/Controls.h"
#include "ui/Metrics.h"
#include "ui/Ui.h"

namespace {

using namespace kytest;
using namespace ky::stim;
using namespace kp::com;

// Runs the builder frame against a test host and checks what the host, the pages and the user get
// to see. make() builds the control with five recording pages; a test then clicks, selects tabs or
// calls the interface methods directly. Message boxes and file dialogs are answered from cBoxes
// and cFiles, so an expected box or answer has to be queued before the action that raises it. cIde
// records titles, notifications, removal requests and event connections, and cCallbacks counts the
// close callback.
class FrameTest : public BuilderTest
{
};

TEST_F(FrameTest, InitializeMakesFivePagesOnTheTabs)
{
    make();
    // Fatal on purpose: the loop below indexes pages and tabs up to 4 and would read past the end
    // if there were fewer.
    ASSERT_EQ(dlg().pageCount(), 5u);
    kp::ui::TabControl *tabs = dlg().tabs().Control();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->items()[0].text, "Pin / Register Actions");
    EXPECT_EQ(tabs->items()[4].text, "Register Trace");
    EXPECT_EQ(tabs->curSel(), 0);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(page(i).stimCtrl, cSim.get());
        // The pages are children of the tab control, not of the dialog. Only the first is visible
        // at the start, and a page must have no caption, since it is shown inside a tab.
        EXPECT_EQ(page(i).window->parent(), tabs);
        EXPECT_EQ(page(i).window->isVisible(), i == 0);
        EXPECT_FALSE(page(i).window->hasStyle(kp::ui::WS_CAPTION));
    }
    // The host's frame loses its sizing frame and maximise box.
    EXPECT_FALSE(cFrame->hasStyle(kp::ui::WS_THICKFRAME));
    // The nine signal lists and the program labels.
    EXPECT_EQ(dlg().GetSignalList(0), "REGA|REGC");
    EXPECT_EQ(dlg().GetFirstSignal(0), "REGA");
    EXPECT_EQ(dlg().GetSignalList(6), "PORTB");
    // A list for which the simulator has no signals is an empty string, not an error.
    EXPECT_EQ(dlg().GetSignalList(1), "");
    // Unlike the signal lists, the label list begins and ends with a separator.
    EXPECT_EQ(dlg().GetProgramLabels(), "|main|loop|");
    EXPECT_EQ(cIde->sinks(), 1u);
}

TEST_F(FrameTest, TabsSwitchPagesAndDeleteRowActsOnTheShownOne)
{
    make();
    kp::ui::TabControl *tabs = dlg().tabs().Control();
    tabs->userSelect(2);
    // Lets pending messages run, so the page switch is finished before the checks.
    kp::ui::pumpUntilIdle();
    EXPECT_EQ(page(0).hides, 1);
    EXPECT_FALSE(page(0).window->isVisible());
    EXPECT_TRUE(page(2).window->isVisible());
    EXPECT_EQ(dlg().tabs().CurrentIndex(), 2);
    click(IDC_DELETE_ROW);
    EXPECT_EQ(page(2).deletes, 1);
    // One sum covers the four other pages: a delete that reached a hidden page would make it
    // nonzero.
    EXPECT_EQ(page(0).deletes + page(1).deletes + page(3).deletes + page(4).deletes, 0);
}

// A help viewer that records what it is asked to show.
class RecordingHelp : public kp::sys::HelpViewer
{
public:
    // Joins file and context into one string, so a single comparison checks both, as well as the
    // order of the calls.
    bool open(const std::string &file, uint32_t context) override
    {
        opened.push_back(file + "#" + std::to_string(context));
        return true;
    }
    std::vector<std::string> opened;
};

TEST_F(FrameTest, HelpOpensTheRegisteredFileAtTheTabsContext)
{
    RecordingHelp help;
    // The viewer is a local object handed over by pointer, so it has to be taken out again before
    // the test ends.
    kp::sys::setHelpViewer(&help);
    make();
    click(IDC_HELP_BUTTON); // no help file registered: nothing happens
    EXPECT_TRUE(help.opened.empty());
    // Registered while the dialog is already open. The next click finds it, so the path is looked
    // up when help is asked for and not once at creation.
    ASSERT_EQ(kp::reg::setString(kp::reg::Root::LocalMachine, "SOFTWARE\\Tessovar\\Kyrandel IDE\\Help\\Debuggers",
                                 "Kyrandel SIM", "/opt/help/sim.chm"),
              kp::reg::ERROR_SUCCESS);
    click(IDC_HELP_BUTTON);
    dlg().tabs().Control()->userSelect(3);
    kp::ui::pumpUntilIdle();
    // WM_HELP, the message Windows sends for F1, must lead to the same place as the button.
    dlg().dialog()->send(kp::ui::WM_HELP);
    // The context belongs to the tab and cannot be computed from its index: tab 0 gives 1301, but
    // tab 3 gives 1305, not 1304.
    EXPECT_EQ(help.opened, (std::vector<std::string>{"/opt/help/sim.chm#1301", "/opt/help/sim.chm#1305"}));
    // A path beyond 260 bytes is no help file.
    kp::reg::setString(kp::reg::Root::LocalMachine, "SOFTWARE\\Tessovar\\Kyrandel IDE\\Help\\Debuggers",
                       "Kyrandel SIM", std::string(300, 'h'));
    click(IDC_HELP_BUTTON);
    EXPECT_EQ(help.opened.size(), 2u);
    kp::sys::setHelpViewer(nullptr);
}

TEST_F(FrameTest, ExitAsksClearsCallsBackOnceAndClosesTheWindow)
{
    make();
    giveContent(1);
    cBoxes.expect("Do you want to save the current SCL workbook?", kp::ui::IDCANCEL);
    // IDCANCEL is used here as the id of the Exit button; in the line above it is the user's
    // answer to the box.
    click(kp::ui::IDCANCEL);
    // Cancel stops Exit before anything has happened: no callback and no request to remove the
    // window.
    EXPECT_EQ(cCallbacks, 0);
    EXPECT_EQ(cIde->removeRequests(), 0);

    cBoxes.expect("Do you want to save the current SCL workbook?", kp::ui::IDNO);
    // The host lets the control go while Exit still runs.
    cIde->onRemove([this](IToolWindow *) { release(); });
    click(kp::ui::IDCANCEL);
    // The control is released from inside its own removal request, so Exit has to get to its end
    // without the test's reference and still call back exactly once.
    EXPECT_EQ(cCallbacks, 1);
    EXPECT_EQ(cIde->removeRequests(), 1);
    EXPECT_FALSE(cDlg);
    // The recording page can still be read after the control is gone. The count of 1 also shows
    // that the cancelled Exit cleared nothing.
    EXPECT_EQ(page(1).clears, 1);
}

TEST_F(FrameTest, CallbackRunsOnceAlsoWhenTheWindowGoesAfterExit)
{
    make();
    // Mode 3 is Exit. The pages are empty, so no question is asked.
    EXPECT_EQ(dlg().SetWorkbookModeParam(3, nullptr), S_OK); // Exit
    EXPECT_EQ(cCallbacks, 1);
    release();
    EXPECT_EQ(cCallbacks, 1);

    // Without Exit, the window's end calls back.
    make();
    release();
    // The counter runs on across both controls, so 2 means one callback from each.
    EXPECT_EQ(cCallbacks, 2);
}

TEST_F(FrameTest, ModesOfSetWorkbookModeParam)
{
    make();
    // The call without a parameter is not implemented; the modes work only through
    // SetWorkbookModeParam.
    EXPECT_EQ(dlg().SetWorkbookMode(1), E_NOTIMPL);
    giveContent(0);
    // Mode 2 with a parameter without a file name: emptied, nothing loaded.
    cBoxes.expect("Do you want to save the current SCL workbook?", kp::ui::IDNO);
    EXPECT_EQ(dlg().SetWorkbookModeParam(2, static_cast<IHostServices *>(cIde.get())), S_OK);
    EXPECT_EQ(page(0).clears, 1);
    EXPECT_EQ(cIde->titles().back(), "[Untitled]");

    ComPtr<FileNameSource> failing = FileNameSource::create("x", true);
    // A source that fails to give its name is treated like one without a name: the call succeeds
    // and no section reaches a page.
    EXPECT_EQ(dlg().SetWorkbookModeParam(2, failing.get()), S_OK);
    EXPECT_EQ(page(2).sectionsFound, 0);

    const std::string path = writeWorkbook("mode2.wqk", "KX100A", "v1.20.50", sectionsWithClock({"m"}));
    ComPtr<FileNameSource> source = FileNameSource::create(path);
    EXPECT_EQ(dlg().SetWorkbookModeParam(2, source.get()), S_OK);
    EXPECT_EQ(page(2).loaded, std::vector<std::string>{"m"});
    // Only the first character of the path and the file name remain, so a path that starts with
    // "/" gives "/.../mode2.wqk".
    EXPECT_EQ(cIde->titles().back(), path.substr(0, 1) + ".../mode2.wqk");

    // Mode 7 (any other) empties after the question; Cancel keeps all.
    cBoxes.expect("Do you want to save the current SCL workbook " + path + "?", kp::ui::IDCANCEL);
    // S_OK even though the user cancelled, so the result does not tell a host whether the workbook
    // was emptied; the path that stays does.
    EXPECT_EQ(dlg().SetWorkbookModeParam(7, nullptr), S_OK);
    EXPECT_EQ(dlg().workbookPath(), path);
    cBoxes.expect("Do you want to save the current SCL workbook " + path + "?", kp::ui::IDNO);
    EXPECT_EQ(dlg().SetWorkbookModeParam(7, nullptr), S_OK);
    EXPECT_EQ(dlg().workbookPath(), "");

    // Mode 4 saves (nothing to save here), mode 1 loads through the dialog.
    cBoxes.expect("Nothing to save. Please define something first.", kp::ui::IDOK);
    EXPECT_EQ(dlg().SetWorkbookModeParam(4, nullptr), S_OK);
    EXPECT_EQ(dlg().SetWorkbookModeParam(1, nullptr), S_OK);
    ASSERT_FALSE(cFiles.requests().empty());
    // Mode 1 must ask with an open dialog, not a save dialog.
    EXPECT_FALSE(cFiles.requests().back().save);
}

TEST_F(FrameTest, DeviceUpdates)
{
    make();
    // The same device asks nothing; a change with empty pages tells.
    EXPECT_EQ(dlg().UpdateDevice(), S_OK);
    cIde->config().deviceName = "KX100B";
    cBoxes.expect("Device has changed and Ordenmark will be reset.", kp::ui::IDOK, "Ordenmark",
                  kp::ui::MB_OK | kp::ui::MB_ICONINFORMATION);
    EXPECT_EQ(dlg().UpdateDevice(), S_OK);
    EXPECT_EQ(dlg().deviceName(), "KX100B");

    // With content: the question, and Yes saves under the old device.
    giveContent(2);
    cIde->config().deviceName = "KX100C";
    const std::string path = cDir.file("before.wqk");
    cFiles.answer(path);
    cBoxes.expect("Device has changed and Ordenmark will be reset. Do you want to save the current SCL workbook?",
                  kp::ui::IDYES, "Ordenmark", kp::ui::MB_YESNO | kp::ui::MB_ICONQUESTION);
    EXPECT_EQ(dlg().UpdateDevice(), S_OK);
    // The file names KX100B although the host already reports KX100C: saving has to come before
    // the frame takes over the new device name.
    EXPECT_NE(readFile(path).find("## DEVICE:  KX100B\r\n"), std::string::npos);
    EXPECT_TRUE(cFiles.requests().back().initialFolder.empty());
    EXPECT_GE(page(2).clears, 1);

    // No device: the error and its description for IToolDocument.
    cIde->config().failing.insert("GetDevice");
    EXPECT_EQ(dlg().UpdateDevice(), makeHresult(0x85DD0068u));
    ComPtr<IErrorInfo> info;
    // In COM, GetErrorInfo hands over the thread's current error object and clears it, so it is
    // fetched once and then examined.
    ASSERT_EQ(GetErrorInfo(info.put()), S_OK);
    EXPECT_EQ(kytest::descriptionOf(*info), "Ordenmark - No device");
    IID iid{};
    ASSERT_EQ(info->GetGUID(&iid), S_OK);
    EXPECT_EQ(iid, IToolDocument::cIid);
}

TEST_F(FrameTest, TitlesShortenTheMiddleOfAPath)
{
    make();
    // Several folders shrink to "...", with either kind of separator. A path with one folder, such
    // as "/abc/x", and a bare file name stay as they are.
    struct Case
    {
        const char *path, *title;
    } cases[] = {{"C:\\a\\b\\c\\name.wqk", "C:\\...\\name.wqk"},
                 {"/u/proj/sim/x.stc", "/.../x.stc"},
                 {"c:\\a\\b.wqk", "c:\\a\\b.wqk"},
                 {"/abc/x", "/abc/x"},
                 {"name.wqk", "name.wqk"}};
    for (const Case &c : cases) {
        dlg().SetTitle(c.path);
        EXPECT_EQ(cIde->titles().back(), c.title);
    }
}

TEST_F(FrameTest, HostEventsAndAttachments)
{
    make();
    cIde->config().symbols = {"start"};
    // Event 5 must be ignored. The symbols have already changed, so a refresh by mistake would
    // show "start" here.
    cIde->fireEvent(5);
    EXPECT_EQ(dlg().GetProgramLabels(), "|main|loop|");
    cIde->fireEvent(6);
    EXPECT_EQ(dlg().GetProgramLabels(), "|start|");
    // Event 6 refreshes pages 1 to 4 once each. The first page is left out.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(page(i).refreshes, 1) << i;
    EXPECT_EQ(page(0).refreshes, 0);

    // A second AttachHost gives up the first event connection.
    EXPECT_EQ(dlg().AttachHost(static_cast<IHostServices *>(cIde.get())), S_OK);
    // Still one connection: without giving up the first, each host event would arrive twice.
    EXPECT_EQ(cIde->sinks(), 1u);
    giveContent(0);
    cBoxes.expect("Do you want to save the current SCL workbook?", kp::ui::IDNO, "Ordenmark",
                  kp::ui::MB_YESNO | kp::ui::MB_ICONQUESTION);
    EXPECT_EQ(dlg().DetachHost(), S_OK);
    EXPECT_EQ(cIde->sinks(), 0u);
    // After DetachHost there is no host to pass these calls to, so they fail.
    EXPECT_EQ(dlg().RequestClose(), E_FAIL);
    EXPECT_EQ(dlg().Close(), E_FAIL);
    kp::ui::WINDOWPLACEMENT placement;
    EXPECT_EQ(dlg().GetPlacement(&placement), E_FAIL);
    // 44 is the size of a Win32 WINDOWPLACEMENT, and the structure carries it even when the call
    // fails.
    EXPECT_EQ(placement.length, 44u);
    EXPECT_EQ(dlg().DetachHost(), S_OK); // nothing to ask a second time... pages are empty now
}

TEST_F(FrameTest, InterfacesViewAndSmallSlots)
{
    make();
    char16_t *name = nullptr;
    ASSERT_EQ(dlg().GetTypeName(&name), S_OK);
    EXPECT_EQ(kytest::takeText(name), "SCL Workbook");
    int32_t value = 0;
    EXPECT_EQ(dlg().Reserved6(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(dlg().Reserved6(nullptr), E_INVALIDARG);
    EXPECT_EQ(dlg().InterfaceSupportsErrorInfo(IWavequillDlg::cIid), S_OK);
    // S_FALSE means no but is a success code, so a caller has to compare with S_OK rather than
    // test for failure.
    EXPECT_EQ(dlg().InterfaceSupportsErrorInfo(IToolDocument::cIid), S_FALSE);

    kp::com::RECT rect;
    EXPECT_EQ(dlg().GetRect(2, &rect), E_FAIL);
    ASSERT_EQ(dlg().GetRect(1, &rect), S_OK);
    const kp::ui::DialogTemplate dialog = CWavequillDlg::DialogTemplate();
    // The size comes from the dialog template, converted from dialog units to pixels, with 8 added
    // to the width and 26 to the height. A change to the template therefore needs no change here.
    EXPECT_EQ(rect.right, kp::ui::dluToPixelsX(dialog.cx) + 8);
    EXPECT_EQ(rect.bottom, kp::ui::dluToPixelsY(dialog.cy) + 8 + 18);

    const kp::com::RECT position{10, 10, 300, 200}, clip{0, 50, 250, 400};
    EXPECT_EQ(dlg().SetObjectRects(&position, &clip), S_OK);
    // The dialog gets the overlap of both rectangles: left max(10, 0) = 10, top max(10, 50) = 50,
    // right min(300, 250) = 250 and bottom min(200, 400) = 200.
    EXPECT_EQ(dlg().dialog()->rect(), (kp::ui::Rect{10, 50, 250, 200}));

    kp::ui::WINDOWPLACEMENT placement;
    EXPECT_EQ(dlg().GetPlacement(&placement), S_OK);
    EXPECT_EQ(placement.length, 44u);

    // Only the interfaces a host here calls are offered.
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(cDlg->QueryInterface(kp::com::IPersistStorage::cIid, unknown.putVoid()), S_OK);
    EXPECT_EQ(cDlg->QueryInterface(kp::com::IViewObjectEx::cIid, unknown.putVoid()), S_OK);
    // This is the IID of IPersistStream, which must be refused although IPersistStorage is
    // offered.
    EXPECT_EQ(cDlg->QueryInterface(makeGuid("{00000109-0000-0000-C000-000000000046}"), unknown.putVoid()),
              E_NOINTERFACE);
}

TEST_F(FrameTest, GenerateWritesTheSclFrame)
{
    make();
    page(0).content = true;
    page(0).scl = "    process is\n    end process;\n\n";
    page(1).pcLabels = {"main"};
    page(3).pcLabels = {"main", "loop"};
    page(0).pcLabels = {"never"}; // the first page takes no part
    const std::string path = cDir.file("out.scl");
    cFiles.answer(path);
    click(IDC_GENERATE);
    const kp::ui::FileDialogRequest &request = cFiles.requests().back();
    EXPECT_EQ(request.defaultExtension, "scl");
    EXPECT_EQ(request.filters[0], (std::pair<std::string, std::string>{"SCL Files (*.scl)", "*.scl"}));
    EXPECT_EQ(request.initialFolder, cDir.path());
    // The labels of the pages are merged: "main" comes from two pages but is declared once, and
    // "loop" stands before it. The device name is in lower case, the page's text goes in unchanged
    // between begin and end, and the lines end in CR LF.
    EXPECT_EQ(readFile(path),
              crlf({"// ", "// " + path, "// Generated by Ordenmark ver. " + ModuleFileVersionText("Wavequill.dll"),
                    "// 3/7/2025 09:05:03", "// ", "", "", "configuration for \"kx100a\" is", "    shared label loop;",
                    "    shared label main;", "end configuration;", "", "", "testbench for \"kx100a\" is", "begin",
                    "    process is", "    end process;", "", "end testbench;", ""}));
    EXPECT_EQ(cIde->notifications(), 1);
    // Generating also names the workbook: the same folder and name, with "wqk" in place of "scl".
    // The title shows this name and not the SCL file's.
    EXPECT_EQ(dlg().workbookPath(), cDir.file("out.wqk"));
    EXPECT_EQ(dlg().defaultSclPath(), path);
    EXPECT_EQ(cIde->titles().back(), path.substr(0, 1) + ".../out.wqk");

    // The next Generate offers the same file.
    cFiles.answer(std::nullopt);
    click(IDC_GENERATE);
    EXPECT_EQ(cFiles.requests().back().initialName, path);
}

TEST_F(FrameTest, GenerateRefusalsLeaveNoFile)
{
    make();
    cBoxes.expect("Nothing to generate. Please define something first.", kp::ui::IDOK, "Ordenmark",
                  kp::ui::MB_OK | kp::ui::MB_ICONINFORMATION);
    click(IDC_GENERATE);
    // The refusal comes before the file dialog, so the user is not asked for a name in vain.
    EXPECT_TRUE(cFiles.requests().empty());

    page(4).content = true;
    // The folder "gone" does not exist, so the file cannot be opened for writing.
    const std::string path = cDir.file("gone/out.scl");
    cBoxes.expect("Error writing to SCL file.", kp::ui::IDOK, "Ordenmark", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
    EXPECT_FALSE(dlg().GenerateSclFile(path));
    EXPECT_FALSE(fileExists(path));
    // The host is notified only about a file that was really written.
    EXPECT_EQ(cIde->notifications(), 0);
    // The path is remembered whether or not the write succeeds.
    EXPECT_EQ(dlg().defaultSclPath(), path);
}

} // namespace
