// System services: the launcher and the desktop opener, version records,
// own paths and the clock.

#include "PlatformFixture.h"

#include "sys/Clock.h"
#include "sys/Launcher.h"
#include "sys/ModulePath.h"
#include "sys/VersionInfo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// Checks the services the platform takes from the system: starting programs, opening files with
// the desktop, version records, module paths and the clock. This record is embedded in the test
// program itself and read back by the version test. The launcher tests run small shell scripts
// that record their arguments in a file, then wait for that file, because a launch does not wait
// for its program. Where a test replaces something process-wide, such as PATH, the launcher, the
// clock or the current folder, it puts it back for the tests that follow.
KP_VERSION_INFO("9, 8, 7, 6", "9.8", "Platform Tests")

namespace {

// A script that writes its argument count and each argument on a line of
// its own to `out`.
std::string argumentRecorder(const kytest::TempDir &dir, const std::string &name, const std::string &out)
{
    const std::string path = dir.file(name);
    // Writes to a temporary name and renames it, so a waiting test cannot read a half-written
    // file. mv is given by its full path because PATH may hold nothing but the folder of a fake
    // opener.
    kytest::writeFile(path, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + out +
                                ".tmp'\n/bin/mv '" + out + ".tmp' '" + out + "'\n");
    chmod(path.c_str(), 0755);
    return path;
}

// Waits at most five seconds for a file to appear.
bool waitForFile(const std::string &path)
{
    // 500 rounds of 10 ms make up the five seconds.
    for (int i = 0; i < 500; ++i) {
        if (kytest::fileExists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Replaces the search path for a scope. The destructor puts the old one back even when a failed
// ASSERT leaves the test early.
class PathGuard
{
public:
    // The old value is copied before the body runs, as setenv may invalidate the pointer that
    // getenv returned.
    explicit PathGuard(const std::string &path) : cOld(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", path.c_str(), 1);
    }
    ~PathGuard() { setenv("PATH", cOld.c_str(), 1); }

private:
    std::string cOld;
};

TEST(Launcher, PassesEachArgumentWholeAndLeavesNoZombie)
{
    kytest::TempDir dir;
    const std::string out = dir.file("args.txt");
    const std::string program = argumentRecorder(dir, "record", out);
    // Spaces, quotes, a variable and a semicolon: passing through a shell would split or expand
    // this argument.
    const std::string odd = dir.path() + "/a file with \"quotes\" and 'ticks' $HOME;ls";
    ASSERT_TRUE(kp::sys::launch(program, {odd, ""}));
    ASSERT_TRUE(waitForFile(out));
    // The count is 2 because the empty argument is passed on as well; it shows up as the blank
    // last line.
    EXPECT_EQ(kytest::readFile(out), "2\n" + odd + "\n\n");
    errno = 0;
    // A running child would give 0 and a zombie its process id, so only -1 with ECHILD proves that
    // there is no child at all.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child of ours is left to reap";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_FALSE(kp::sys::launch(dir.file("no-such-program"), {}));
    EXPECT_FALSE(kp::sys::launch("", {}));
}

TEST(Launcher, DesktopOpenerFallsBackFromXdgOpenToGio)
{
    kytest::TempDir dir;
    const std::string path = dir.path() + "/notes dir/help page.html";
    // Each opener alone on the search path: what it was given.
    const struct
    {
        const char *opener;
        std::string arguments;
    } openers[] = {{"xdg-open", "1\n" + path + "\n"}, {"gio", "2\nopen\n" + path + "\n"}};
    for (const auto &o : openers) {
        SCOPED_TRACE(o.opener);
        // A new folder for each opener, so the arguments recorded by the first cannot satisfy the
        // wait for the second.
        kytest::TempDir bin;
        argumentRecorder(bin, o.opener, bin.file("args.txt"));
        PathGuard guard(bin.path());
        ASSERT_TRUE(kp::sys::openWithDesktop(path));
        ASSERT_TRUE(waitForFile(bin.file("args.txt")));
        EXPECT_EQ(kytest::readFile(bin.file("args.txt")), o.arguments);
    }
    // With neither opener on the search path, the call has to report failure.
    kytest::TempDir empty;
    PathGuard none(empty.path());
    EXPECT_FALSE(kp::sys::openWithDesktop(path));
}

TEST(Launcher, SeamsTakeFakes)
{
    struct Fake : kp::sys::Launcher
    {
        bool launch(const std::string &program, const std::vector<std::string> &args) override
        {
            // Program and arguments go into one flat list, which the test compares in a single
            // step.
            calls.push_back(program);
            calls.insert(calls.end(), args.begin(), args.end());
            return true;
        }
        std::vector<std::string> calls;
    } fake;
    kp::sys::setLauncher(&fake);
    EXPECT_TRUE(kp::sys::helpViewer().open("/help/sim.chm", 1307));
    // The fake lives on this stack frame, so it must be taken out before the test returns. The
    // checks before this line are EXPECTs, which do not leave early.
    kp::sys::setLauncher(nullptr);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"xdg-open", "/help/sim.chm"}));
    // The context number is not part of the command passed to the launcher; it is just remembered.
    EXPECT_EQ(kp::sys::lastHelpContext(), 1307u);
}

TEST(VersionInfo, ProgramRecordIsFoundByNameOrPath)
{
    kp::sys::VersionInfo info;
    // The program file is called "kyplat_tests", so the name has to match without regard to the
    // ".exe" ending.
    ASSERT_TRUE(kp::sys::moduleVersionInfo("kyplat_tests.exe", info));
    EXPECT_EQ(info.value("FileVersion"), "9, 8, 7, 6");
    EXPECT_EQ(info.value("ProductVersion"), "9.8");
    EXPECT_EQ(info.value("Missing"), "");
    ASSERT_TRUE(kp::sys::readVersionInfo(kp::sys::programPath(), info));
    EXPECT_EQ(info.value("ProductName"), "Platform Tests");
    EXPECT_FALSE(kp::sys::moduleVersionInfo("NotLoaded.dll", info));
    kytest::TempDir dir;
    kytest::writeFile(dir.file("plain.so"), "no record here");
    EXPECT_FALSE(kp::sys::moduleVersionInfo(dir.file("plain.so"), info));
    // The platform library holds a reader, never a record of its own.
    const std::string platform = kp::sys::findLoadedModule("libkyplat.dll");
    ASSERT_FALSE(platform.empty());
    EXPECT_FALSE(kp::sys::readVersionInfo(platform, info));
}

TEST(ModulePath, OwnPathsAndCurrentFolder)
{
    const std::string program = kp::sys::programPath();
    EXPECT_EQ(program.substr(program.find_last_of('/') + 1), "kyplat_tests");
    EXPECT_EQ(kp::sys::modulePathOf(kp::sys::thisModule()), program);
    // The address of any function inside the library identifies the module that contains it.
    const std::string platform = kp::sys::modulePathOf(reinterpret_cast<const void *>(&kp::sys::programPath));
    EXPECT_EQ(platform.substr(platform.find_last_of('/') + 1), "libkyplat.so");

    kytest::TempDir dir;
    const std::string before = kp::sys::currentFolder();
    ASSERT_TRUE(kp::sys::setCurrentFolder(dir.path()));
    // The current folder is reported with symbolic links resolved, so the expected path needs the
    // same treatment. realpath allocates the result, which is freed below.
    char *real = realpath(dir.path().c_str(), nullptr);
    EXPECT_EQ(kp::sys::currentFolder(), real);
    std::free(real);
    // Leaves the temporary folder again before its object goes away and before later tests use
    // relative paths.
    ASSERT_TRUE(kp::sys::setCurrentFolder(before));
    EXPECT_FALSE(kp::sys::setCurrentFolder(dir.file("missing")));
}

TEST(Clock, FakeClockIsInjectedAndAdvancesThroughTheCalendar)
{
    kp::sys::LocalTime start;
    start.year = 2025, start.month = 12, start.day = 31, start.hour = 23, start.minute = 59, start.second = 59;
    kp::sys::FakeClock fake(start);
    kp::sys::setClock(&fake);
    // 1500 ms after 23:59:59 on 31 December 2025 is 00:00:00.500 on 1 January 2026, a Thursday,
    // which is day 4 counted from Sunday as 0.
    fake.advance(1500);
    const kp::sys::LocalTime now = kp::sys::clock().localTime();
    EXPECT_EQ(kp::sys::clock().monotonicMs(), 1500);
    kp::sys::setClock(nullptr);
    EXPECT_EQ(now.year, 2026);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.day, 1);
    EXPECT_EQ(now.second, 0);
    EXPECT_EQ(now.millisecond, 500);
    EXPECT_EQ(now.dayOfWeek, 4);
    EXPECT_NE(&kp::sys::clock(), &fake);
}

// The wall-clock time ends up in written files, so SOURCE_DATE_EPOCH fixes
// it; the monotonic time of the timers goes on.
TEST(Clock, TheSystemClockHonoursSourceDateEpoch)
{
    setenv("SOURCE_DATE_EPOCH", "1772694489", 1); // Thu 2026-03-05 07:08:09 UTC
    const kp::sys::LocalTime now = kp::sys::clock().localTime();
    const int64_t ms = kp::sys::clock().monotonicMs();
    // Removed before the checks so that no later test runs with the fixed time.
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(now.year, 2026);
    EXPECT_EQ(now.month, 3);
    EXPECT_EQ(now.day, 5);
    EXPECT_EQ(now.hour, 7);
    EXPECT_EQ(now.minute, 8);
    EXPECT_EQ(now.second, 9);
    EXPECT_EQ(now.millisecond, 0);
    EXPECT_EQ(now.dayOfWeek, 4);
    EXPECT_GT(ms, 0);
}

} // namespace
