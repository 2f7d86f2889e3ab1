// The module Cadencer.so: self-registration (the StimCtrlDlg class only),
// and a whole host session through the registry that fires a stimulus.

#include "ComponentHost.h"
#include "GridCtrl.h"
#include "StimCtrlDlg.h"

#include "stimulus/ModuleChecks.h"
#include "support/RunProgram.h"

#include "com/Control.h"
#include "com/TypeLib.h"
#include "reg/Registry.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

namespace {

using namespace ky::stim;
using namespace kp::com;
using kp::reg::Root;

using kytest::registryValue;

// Exercises the built Cadencer.so by its path and through the registry, where ControllerTest
// creates StimCtrlDlg directly. The constructor and destructor bodies both reset the UI while
// cPlatform is alive, because members are built before the one and destroyed after the other.
class CadencerModuleTest : public ::testing::Test
{
protected:
    CadencerModuleTest() { kp::ui::resetUi(); }
    ~CadencerModuleTest() override { kp::ui::resetUi(); }
    TemporaryPlatform cPlatform;
    const std::string cModule = kytest::binPath("Cadencer.so");
};

// Registers the module, reads back what it wrote, then unregisters it and checks that the keys are
// gone. The lookups follow a client's path: the plain name gives the versioned name through
// CurVer, that name gives the class id, and the class id leads to the threading model and type
// library.
TEST_F(CadencerModuleTest, RegistersTheClassAndItsModuleInformation)
{
    ASSERT_EQ(registerModule(cModule), S_OK);
    const std::string key = "CLSID\\{65463AB3-0D56-11D7-B63C-0050DA647FA2}";
    EXPECT_EQ(registryValue(Root::ClassesRoot, "Cadencer.StimCtrlDlg.1\\CLSID", ""), "{65463AB3-0D56-11D7-B63C-0050DA647FA2}");
    EXPECT_EQ(registryValue(Root::ClassesRoot, "Cadencer.StimCtrlDlg\\CurVer", ""), "Cadencer.StimCtrlDlg.1");
    EXPECT_EQ(registryValue(Root::ClassesRoot, key, ""), "StimCtrlDlg Class");
    EXPECT_EQ(registryValue(Root::ClassesRoot, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(registryValue(Root::ClassesRoot, key + "\\TypeLib", ""), "{3E01E3D0-0D51-11D7-B63C-0050DA647FA2}");
    EXPECT_EQ(registryValue(Root::ClassesRoot, "TypeLib\\{3E01E3D0-0D51-11D7-B63C-0050DA647FA2}\\1.0", ""),
              "Cadencer 1.0 Type Library");
    // The unused "StimCtrl" class is never registered.
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, "CLSID\\{65463AB5-0D56-11D7-B63C-0050DA647FA2}"),
              kp::reg::ERROR_FILE_NOT_FOUND);
    const std::string about = "SOFTWARE\\Tessovar\\Kyrandel IDE\\ProcAbout\\Cadencer";
    // The module has to record exactly the path it was registered from, so this compares with
    // cModule itself.
    EXPECT_EQ(registryValue(Root::LocalMachine, about, "ModulePath"), cModule);
    EXPECT_EQ(registryValue(Root::LocalMachine, about, "FileVersion"), "1, 0, 0, 1");
    // Passing true unregisters. Both the class key and the separate about key must disappear,
    // since they lie under different roots.
    ASSERT_EQ(registerModule(cModule, true), S_OK);
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, key), kp::reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kp::reg::openKey(Root::LocalMachine, about), kp::reg::ERROR_FILE_NOT_FOUND);
}

// Plays a host from creation by registered name to unloading. Unlike the fixture, it initialises
// the control before attaching the host; the device update comes last in both.
TEST_F(CadencerModuleTest, AHostSessionFiresAndLeavesNoTrace)
{
    ASSERT_EQ(registerModule(cModule), S_OK);
    ComponentHost host;
    host.ide().config().deviceName = "KX100A";
    host.simulator().config().signals[7] = {{"RB0", 1}};
    ASSERT_EQ(host.create("Cadencer.StimCtrlDlg.1"), S_OK);
    ASSERT_EQ(host.activate("Stimulus Controller"), S_OK);
    EXPECT_EQ(host.initialize(), S_OK);
    EXPECT_EQ(host.setCloseCallback(), S_OK);
    EXPECT_EQ(host.attachHost(), S_OK);
    EXPECT_EQ(host.updateDevice(), S_OK);
    // The host has only the window, so the grid is found by its control id. The cast is asserted
    // because the lines below dereference it.
    auto *grid = dynamic_cast<GridCtrl *>(host.window()->child(IDC_ASYNC_GRID));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->colList(1), "RB0|");
    grid->setTextMatrix(1, 1, "RB0");
    grid->setTextMatrix(1, 2, "Toggle");
    // Press and release on the button column of row 1 must send one text to the simulator.
    grid->userMouseDown(1, 0);
    grid->userMouseUp(1, 0);
    ASSERT_EQ(host.simulator().appended().size(), 1u);
    // A filled row makes closing ask whether to save, and no answer is scripted here, so the pin
    // is emptied before queryClose().
    grid->setTextMatrix(1, 1, "");
    kytest::expectStorageClass(host, "{65463AB3-0D56-11D7-B63C-0050DA647FA2}");
    EXPECT_EQ(host.queryClose(), S_OK);
    EXPECT_EQ(host.detachHost(), S_OK);
    const HostEnd end = host.finish();
    // S_OK means the module counts no remaining objects or locks. With no task memory left and
    // exactly one close callback, this shows that the session released what it took.
    EXPECT_EQ(end.canUnloadNow, S_OK);
    EXPECT_EQ(end.liveTaskMemory, 0u);
    EXPECT_EQ(end.callbacks, 1);
}

// The controller's library carries its own class and dialog interface and
// the same shared interfaces, help texts included, as the builder's.
TEST_F(CadencerModuleTest, TheTypeLibraryDocumentsClassAndSharedInterfaces)
{
    // Read straight from the module file, so this test needs no registration first.
    const TypeLibDoc *library = nullptr;
    ASSERT_EQ(loadTypeLib(cModule, &library), S_OK);
    ASSERT_NE(library, nullptr);
    // Each entry gives a type id, a member id, and the expected name and help text. Member id -1
    // asks for the library or type itself, so the first entry describes the whole library and the
    // second the class.
    kytest::expectDocumented(*library, {
        {"{3E01E3D0-0D51-11D7-B63C-0050DA647FA2}", -1, "CADENCERLib", "Cadencer 1.0 Type Library"},
        {"{65463AB3-0D56-11D7-B63C-0050DA647FA2}", -1, "StimCtrlDlg", "StimCtrlDlg Class"},
        {"{65463AB2-0D56-11D7-B63C-0050DA647FA2}", 8, "SetScenarioModeParam", ""},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 3, "GetStimNames",
         "Get stimulus names used by a device. What to return depends on idType."},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 10, "GetSFRType", "Return the type of an SFR."},
        {"{C58D2314-FFF9-4594-96FA-EA31C0F19AAD}", 3, "DoCallback", "Call when the callback event has occurred"},
    });
    std::string name, help;
    // A lookup that must fail, so a library that answered every request would not pass.
    EXPECT_EQ(getDocumentation(*library, makeGuid("{9A69B0E9-F31B-4712-B5AD-967BDF646452}"), 3, &name, &help),
              TYPE_E_ELEMENTNOTFOUND);
}

} // namespace
