#ifndef KY_TEST_CONTROLLERFIXTURE_H
#define KY_TEST_CONTROLLERFIXTURE_H

// A controller on the stand-in IDE and simulator, activated in a frame,
// attached, initialised and told its device (KX100A).

#include "ModuleVersion.h"
#include "StandInIde.h"
#include "StandInSimulator.h"
#include "StimCtrlDlg.h"

#include "kyplat/PlatformFixture.h"
#include "stimulus/CountingCallback.h"
#include "support/RunProgram.h"

#include "com/ErrorInfo.h"
#include "com/TaskMem.h"
#include "com/Text16.h"
#include "sys/ModulePath.h"
#include "ui/Controls.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

namespace kytest {

using namespace ky::stim;
using namespace kp::com;

inline constexpr uint32_t kError = kp::ui::MB_OK | kp::ui::MB_ICONERROR;

class ControllerTest : public ::testing::Test
{
protected:
    // Anything cBoxes reports here becomes a non-fatal failure. The steps below use EXPECT_
    // because gtest's ASSERT_ macros cannot be used in a constructor.
    ControllerTest() : cBoxes([](const std::string &what) { ADD_FAILURE() << what; })
    {
        kp::ui::resetUi();
        kp::ui::setMessageBoxService(&cBoxes);
        kp::ui::setFileDialogService(&cFiles);
        cSim = StandInSimulator::create();
        cSim->config().signals[7] = {{"RB0", 1}, {"RB1", 1}, {"RC2", 1}};
        cIde = StandInIde::create();
        cIde->config().deviceName = "KX100A";
        // The value 2 leaves Import available once a file is attached; AttachAndDetach changes it
        // to 4 to disable the button.
        cIde->config().properties = {{67, 2}};
        cIde->config().projectFolder = cDir.path();
        cDlg = StimCtrlDlg::create();
        kp::ui::DialogTemplate frame;
        frame.cx = 400;
        frame.cy = 260;
        frame.style = kp::ui::WS_CAPTION | kp::ui::WS_THICKFRAME;
        cFrame = kp::ui::createModeless(frame, nullptr, {});
        const kp::com::RECT position{0, 0, 600, 420};
        kp::ui::Window *window = nullptr;
        EXPECT_EQ(cDlg->Activate(cFrame, &position, &window), S_OK);
        EXPECT_EQ(cDlg->AttachHost(static_cast<IHostServices *>(cIde.get())), S_OK);
        EXPECT_EQ(cDlg->Initialize(static_cast<IHostServices *>(cIde.get()), cSim.get()), S_OK);
        cCallback = CountingCallback::create(&cCallbacks);
        EXPECT_EQ(cDlg->SetCloseCallback(cCallback.get()), S_OK);
        EXPECT_EQ(cDlg->UpdateDevice(), S_OK);
    }
    ~ControllerTest() override
    {
        // The window goes first, while the scripted services it may call are still installed.
        release();
        kp::ui::setMessageBoxService(nullptr);
        kp::ui::setFileDialogService(nullptr);
        kp::ui::resetUi();
        EXPECT_EQ(cBoxes.pending(), 0u) << "an expected message box never came";
    }
    // Safe to call twice: a test may close the window from the IDE's remove handler, and the
    // destructor then finds cDlg null.
    void release()
    {
        if (cDlg) {
            cDlg->Deactivate();
            cDlg = nullptr;
        }
    }
    GridCtrl &grid() { return *cDlg->grid(); }
    void row(int r, const std::string &pin, const std::string &action, const std::string &width = "",
             const std::string &unit = "", const std::string &comment = "")
    {
        grid().setTextMatrix(r, 1, pin);
        grid().setTextMatrix(r, 2, action);
        grid().setTextMatrix(r, 3, width);
        grid().setTextMatrix(r, 4, unit);
        grid().setTextMatrix(r, 5, comment);
    }
    // A stimulus fires only when press and release hit column 0 of the same row.
    void fire(int r)
    {
        grid().userMouseDown(r, 0);
        grid().userMouseUp(r, 0);
    }
    kp::ui::Window *item(int id) { return cDlg->dialog()->item(id); }
    // The exit test releases cDlg during this call, so nothing after the send may use it.
    void click(int id)
    {
        cDlg->dialog()->send(kp::ui::WM_COMMAND, kp::ui::makeWParam(static_cast<uint32_t>(id), kp::ui::BN_CLICKED),
                             reinterpret_cast<kp::ui::LPARAM>(item(id)));
        kp::ui::pumpUntilIdle();
    }
    static std::string wrap(const std::string &body)
    {
        return "testbench for\"kx100a\" is\nbegin\nprocess is\nbegin\n" + body + "end process;\nend testbench;\n";
    }

    kytest::PlatformRoot cRoot;
    kytest::TempDir cDir;
    kp::ui::ScriptedMessageBoxes cBoxes;
    kp::ui::ScriptedFileDialogs cFiles;
    ComPtr<StandInSimulator> cSim;
    ComPtr<StandInIde> cIde;
    ComPtr<StimCtrlDlg> cDlg;
    kp::ui::Dialog *cFrame = nullptr;
    // Declared before cCallback, which holds its address, so the counter is destroyed later.
    int cCallbacks = 0;
    ComPtr<ICallback> cCallback;
};

} // namespace kytest

#endif
