// kyhost hosts a registered component in a terminal: the IDE's calls in its
// order, the host's own calls on function keys, the storage kept in the
// workspace, the simulator's calls in its log.

#include "ComponentHost.h"

#include "support/PtyHarness.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

namespace {

using namespace kytest;

const std::string kProgId = "KyTest.StimComponent.1";
// CSI sequences end in a tilde for F8 and F10, while F4 is sent in the ESC O form; the host sees
// only these bytes, so they must match what its terminal would send.
const std::string kF8 = "\x1b[19~";
const std::string kF10 = "\x1b[21~";
const std::string kF4 = "\x1bOS";
const std::string kDown = "\x1b[B";

class KyhostTest : public ::testing::Test
{
protected:
    KyhostTest()
    {
        // The members are built before this body runs, so the platform and the folder already
        // exist here. A constructor cannot use ASSERT macros, which return, so a failed
        // registration is only recorded.
        EXPECT_EQ(ky::stim::registerModule(binPath("stimulus_testcomponent.so")), 0);
        writeFile(cWork.file("host.ini"), "; what the IDE knows\r\n[Device]\r\nName=KX100A\r\n67=2\r\n"
                                          "[Signals]\r\n7=RB0 RC2\r\n[Symbols]\r\nNames=main loop\r\n");
    }

    // Both runs of a test pass the same workspace folder, which is how the second finds what the
    // first stored.
    std::vector<std::string> args() const
    {
        return {kProgId, "--settings", cWork.file("host.ini"), "--workspace", cWork.file("ws")};
    }

    ky::stim::TemporaryPlatform cPlatform;
    TempDir cWork;
};

// Each key is sent only after the text of the previous step has appeared, so that no key reaches a
// screen that is not ready for it.
TEST_F(KyhostTest, HostsAComponentInTheTerminalAndKeepsItsStorage)
{
    {
        // The size kyhost needs to show a component whole.
        PtyProgram host(binPath("kyhost"), args(), 35, 112);
        ASSERT_TRUE(host.waitFor("Device KX100A (67=2)")) << host.screen().text();
        ASSERT_TRUE(host.waitFor("Pin")) << host.screen().text();
        host.send(kF8);
        ASSERT_TRUE(host.waitFor("main loop")) << host.screen().text();
        host.send(kF4);
        ASSERT_TRUE(host.waitFor("RC2")) << host.screen().text();
        // Signal 7 lists RB0 then RC2, so one step down and Enter pick RC2, the value expected in
        // the stored stream.
        host.send(kDown);
        host.send("\r");
        host.send(kF10);
        ASSERT_NO_FATAL_FAILURE(kytest::expectExit(host, 0));
    }
    EXPECT_EQ(readFile(cWork.file("ws/storage/TestStream")), "KX100A\nRC2");
    EXPECT_NE(readFile(cWork.file("ws/simulator.log")).find("GetStimNames(7)\n"), std::string::npos);

    // A second run restores what the first kept.
    PtyProgram again(binPath("kyhost"), args(), 35, 112);
    // No key has been sent yet, so RC2 here cannot come from the list that F4 opens.
    ASSERT_TRUE(again.waitFor("RC2")) << again.screen().text();
    again.send(kF10);
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(again, 0));
}

TEST_F(KyhostTest, AnUnregisteredProgIdIsRefused)
{
    const RunResult run = runProgram(binPath("kyhost"), {"No.Such.Component.1", "--workspace", cWork.file("ws")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kyhost: no component is registered as 'No.Such.Component.1'"), std::string::npos)
        << run.err;
    const RunResult usage = runProgram(binPath("kyhost"), {});
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.err.find("usage: kyhost <ProgID>"), std::string::npos);
}

TEST_F(KyhostTest, ABadSettingsLineIsNamed)
{
    // The third line has no equals sign. Only the end of the path is matched, because the folder
    // is a temporary one.
    writeFile(cWork.file("bad.ini"), "[Device]\nName=KX100A\nwidth\n");
    const RunResult run =
        runProgram(binPath("kyhost"), {kProgId, "--settings", cWork.file("bad.ini"), "--workspace", cWork.file("ws")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bad.ini:3: expected key=value"), std::string::npos) << run.err;
}

} // namespace
