// The host drives a registered component through the calls the IDE makes,
// in the orders a test picks, and lets it go without a trace.

#include "ComponentHost.h"
#include "GridCtrl.h"

#include "kyplat/PlatformFixture.h"
#include "support/RunProgram.h"

#include "com/ErrorInfo.h"
#include "com/TaskMem.h"
#include "com/Text16.h"
#include "ui/Gestures.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

namespace {

using namespace ky::stim;
using namespace kp::com;

const std::string kProgId = "KyTest.StimComponent.1";

// Gives each test a registered component module and a host whose simulator and IDE already hold
// the answers the component will ask for.
class ComponentHostTest : public ::testing::Test
{
protected:
    ComponentHostTest()
    {
        kp::ui::resetUi();
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(registerModule(kytest::binPath("stimulus_testcomponent.so")), S_OK);
        // The order matters: the storage test picks index 1 of these names and expects RC2.
        cHost.simulator().config().signals[7] = {{"RB0", 1}, {"RC2", 1}};
        cHost.ide().config().deviceName = "KX100A";
        cHost.ide().config().properties = {{67, 2}};
        cHost.ide().config().symbols = {"main"};
    }
    // The body runs before the members are destroyed, so the UI is reset while cHost still exists.
    ~ComponentHostTest() override { kp::ui::resetUi(); }

    // Declared ahead of cHost so that it is built first and destroyed last; the host lives
    // entirely within the platform.
    TemporaryPlatform cPlatform;
    ComponentHost cHost;
};

TEST_F(ComponentHostTest, HostsAComponentAndLetsItGo)
{
    ASSERT_EQ(cHost.create(kProgId), S_OK);
    ASSERT_EQ(cHost.activate("Test"), S_OK);
    ASSERT_NE(cHost.window(), nullptr);
    EXPECT_EQ(cHost.window()->parent(), cHost.frame());
    EXPECT_EQ(cHost.attachHost(), S_OK);
    EXPECT_EQ(cHost.updateDevice(), S_OK);
    EXPECT_EQ(cHost.initNew(), S_OK);
    EXPECT_EQ(cHost.initialize(), S_OK);
    EXPECT_EQ(cHost.setCloseCallback(), S_OK);
    // The log holds one entry after the whole start-up, so the signal names are fetched once and
    // not again by a later step.
    EXPECT_EQ(cHost.simulator().calls(), (std::vector<std::string>{"GetStimNames(7)"}));
    EXPECT_EQ(cHost.ide().titles(), (std::vector<std::string>{"[Untitled]"}));
    EXPECT_EQ(cHost.ide().sinks(), 1u);

    // The event makes the component rebuild its label from the IDE's configuration: the device
    // name, property 67 with its value 2, then the symbol.
    cHost.fireHostEvent(4);
    EXPECT_EQ(cHost.window()->child(100)->text(), "Device KX100A (67=2) main ");

    EXPECT_EQ(cHost.queryClose(), S_OK);
    EXPECT_EQ(cHost.requestClose(), S_OK);
    EXPECT_TRUE(cHost.removeRequested());
    EXPECT_EQ(cHost.detachHost(), S_OK);
    EXPECT_EQ(cHost.ide().sinks(), 0u);

    // Finishing comes last because it ends the component; the returned record is what shows
    // leftover references or task memory.
    const HostEnd end = cHost.finish();
    EXPECT_EQ(end.callbacks, 1) << "the component called back once as its window went";
    EXPECT_EQ(end.canUnloadNow, S_OK);
    EXPECT_EQ(end.liveTaskMemory, 0u);
}

// The first host initializes before attaching and saves; the second attaches and loads first and
// initializes last. Both orders must end with the same choice in the grid.
TEST_F(ComponentHostTest, StorageRoundTripsThroughAFolderInEitherOrder)
{
    kytest::TempDir workspace;
    ASSERT_EQ(cHost.create(kProgId), S_OK);
    ASSERT_EQ(cHost.activate(), S_OK);
    ASSERT_EQ(cHost.initialize(), S_OK);
    ASSERT_EQ(cHost.attachHost(), S_OK);
    ASSERT_EQ(cHost.updateDevice(), S_OK);
    ASSERT_EQ(cHost.initNew(), S_OK);
    // The cast is unchecked, so child 262 has to be the grid; the null test only catches a missing
    // child.
    auto *grid = static_cast<GridCtrl *>(cHost.window()->child(262));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->userChoose(1, 1, 1));
    EXPECT_EQ(grid->textMatrix(1, 1), "RC2");
    ASSERT_EQ(cHost.saveStorage(workspace.path()), S_OK);
    // The stream holds the device name, a newline, then the chosen signal.
    EXPECT_EQ(kytest::readFile(workspace.file("TestStream")), "KX100A\nRC2");
    EXPECT_EQ(cHost.finish().canUnloadNow, S_OK);

    // Loaded before Initialize, after the device check passed.
    ComponentHost second;
    // The fixture configured only cHost, so this host needs its own device name, here the one that
    // was saved. It is given no signal names, so the RC2 expected below has to come from the
    // stream.
    second.ide().config().deviceName = "KX100A";
    ASSERT_EQ(second.create(kProgId), S_OK);
    ASSERT_EQ(second.activate(), S_OK);
    ASSERT_EQ(second.attachHost(), S_OK);
    ASSERT_EQ(second.updateDevice(), S_OK);
    ASSERT_EQ(second.loadStorage(workspace.path()), S_OK);
    // A component takes its storage once; the refused second load must not disturb what the first
    // one brought in.
    EXPECT_EQ(second.loadStorage(workspace.path()), CO_E_ALREADYINITIALIZED);
    ASSERT_EQ(second.initialize(), S_OK);
    EXPECT_EQ(static_cast<GridCtrl *>(second.window()->child(262))->textMatrix(1, 1), "RC2");
    EXPECT_EQ(second.ide().titles().back(), "RC2");
    const HostEnd end = second.finish();
    EXPECT_EQ(end.canUnloadNow, S_OK);
    EXPECT_EQ(end.liveTaskMemory, 0u);
}

TEST_F(ComponentHostTest, NoDeviceFailsWithTheComponentsErrorInformation)
{
    cHost.ide().config().deviceName.clear();
    ASSERT_EQ(cHost.create(kProgId), S_OK);
    ASSERT_EQ(cHost.attachHost(), S_OK);
    EXPECT_EQ(cHost.updateDevice(), E_NODEVICE);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(info.put()), S_OK);
    EXPECT_EQ(kytest::descriptionOf(*info), "Test - No device");
    // Lets go of the error object before finish(), so the test holds no reference when the host
    // asks whether the module can unload.
    info = nullptr;
    EXPECT_EQ(cHost.finish().canUnloadNow, S_OK);
}

TEST_F(ComponentHostTest, ExitButtonAsksTheIdeToRemoveTheWindow)
{
    ASSERT_EQ(cHost.create(kProgId), S_OK);
    ASSERT_EQ(cHost.activate(), S_OK);
    ASSERT_EQ(cHost.initialize(), S_OK);
    ASSERT_EQ(cHost.setCloseCallback(), S_OK);
    // Child 1 is the exit button. Its click reaches the IDE as a single remove request, and the
    // callback count read after finish() covers both the click and the teardown.
    kp::ui::gesture::click(*cHost.window()->child(1));
    EXPECT_TRUE(cHost.removeRequested());
    EXPECT_EQ(cHost.ide().removeRequests(), 1);
    EXPECT_EQ(cHost.finish().callbacks, 1);
}

TEST_F(ComponentHostTest, AnUnregisteredProgIdIsNotCreated)
{
    EXPECT_EQ(cHost.create("No.Such.Component.1"), CO_E_CLASSSTRING);
    EXPECT_FALSE(cHost.created());
    // With nothing created, later calls report a missing interface instead of failing hard, so a
    // caller may go on after a failed create.
    EXPECT_EQ(cHost.activate(), E_NOINTERFACE);
    EXPECT_EQ(cHost.initialize(), E_NOINTERFACE);
}

} // namespace
