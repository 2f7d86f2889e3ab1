// The pseudo-terminal harness itself: what every terminal run relies on to
// give the same screens everywhere and never to hang.

#include "PtyHarness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace kytest;

TEST(PtyHarness, MasksTheDatesProgramsWrite)
{
    EXPECT_EQ(maskDates("// 12/17/2026 09:05:03\r\n// 1/2/2027 9:05:03\r\n"), "// <date>\r\n// <date>\r\n");
    EXPECT_EQ(maskDates("Thu Dec 17 09:05:03 2026 page 1; Mon Jan  5 23:59:59 1970"), "<date> page 1; <date>");
    EXPECT_EQ(maskDates("1/2/3 10:00 and 12/17/2026 and 10:00:00"), "1/2/3 10:00 and 12/17/2026 and 10:00:00");
}

TEST(PtyHarness, TheChildSeesTheFixedSizeAndUtcWhateverTheTestsEnvironment)
{
    PtyProgram shell("/bin/sh", {"-c", "stty size; echo \"TZ=$TZ TERM=$TERM X=$X\"; echo \"$LINES $COLUMNS\""}, 12, 54,
                     std::string(), {"TZ=Europe/Paris", "LINES=99", "X=given"});
    EXPECT_TRUE(shell.waitFor("12 54"));
    EXPECT_TRUE(shell.waitFor("TZ=UTC TERM=xterm X=given"));
    // The last line reads like the first, so only the end of the program
    // tells that it has been written.
    int status = -1;
    EXPECT_TRUE(shell.waitForExit(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shell.screen().row(2).rfind("12 54 ", 0), 0u) << shell.screen().text();
}

TEST(PtyHarness, AWaitThatCannotSucceedFailsTheTestWithoutHanging)
{
    // A program that has ended fails the wait at once, not at the deadline.
    PtyProgram quick("/bin/sh", {"-c", "echo done"});
    const auto start = std::chrono::steady_clock::now();
    bool shown = true;
    EXPECT_NONFATAL_FAILURE(shown = quick.waitFor("never shown"), "the program ended (status 0) before");
    EXPECT_FALSE(shown);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kPtyWaitMs / 2));

    // One that runs on is killed when its deadline passes.
    PtyProgram slow("/bin/sh", {"-c", "exec sleep 60"});
    int status = -1;
    bool ended = true;
    EXPECT_NONFATAL_FAILURE(ended = slow.waitForExit(status, 200), "did not end within 200 ms");
    EXPECT_FALSE(ended);
    EXPECT_NONFATAL_FAILURE(shown = slow.waitFor("anything", 100), "before \"anything\" showed");
}

} // namespace
