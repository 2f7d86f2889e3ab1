// The program: its version record, its end without a terminal, and the
// installed viewer run by keys in a pseudo-terminal.

#include "PtyHarness.h"
#include "ViewerTree.h"
#include "support/RunProgram.h"

#include "sys/VersionInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The arrows begin with the same byte that Escape sends alone, so the viewer can tell them apart
// only by what follows that byte.
const char kTab[] = "\t", kDown[] = "\x1b[B", kUp[] = "\x1b[A", kEscape[] = "\x1b";

TEST(Leafglass, CarriesItsVersionAndEndsQuietlyWithoutATerminal)
{
    kp::sys::VersionInfo info;
    ASSERT_TRUE(kp::sys::readVersionInfo(kytest::binPath("leafglass"), info));
    EXPECT_EQ(info.value("FileVersion"), "1.00.09.00");
    EXPECT_EQ(info.value("ProductVersion"), "1.00.09.00");
    EXPECT_EQ(info.value("ProductName"), "Kyrandel IDE Document Viewer");

    // The command line is ignored; the only output is the reason it ends.
    const kytest::RunResult run = kytest::runProgram(kytest::binPath("leafglass"), {"-h", "/nonexistent"});
    // Ending without a terminal still counts as a normal end, so a caller learns the reason from
    // the error output and not from the status.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Leafglass - Warning: ERROR: Could not open this application.\n");
}

// The build installed into a fresh prefix, the way a user installs it.
class InstalledLeafglass : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so each one gets an installation of its own. A fatal
    // failure here keeps the test body from running against a half-installed tree.
    void SetUp() override
    {
        // Resolved first, because the tests compare paths below it with canonical ones; a
        // temporary folder reached through a link would make equal places look different.
        cPrefix = fs::canonical(cTemp.path()).string();
        const kytest::RunResult install =
            kytest::runProgram(KY_CMAKE_COMMAND, {"--install", KY_BUILD_DIR, "--prefix", cPrefix});
        ASSERT_EQ(install.status, 0) << install.out << install.err;
    }

    kytest::TempDir cTemp;
    std::string cPrefix;
};

TEST_F(InstalledLeafglass, LivesBelowLibWithALinkInBin)
{
    const std::string program = cPrefix + "/lib/kyrandel/Viewer/leafglass";
    EXPECT_TRUE(fs::is_regular_file(program));
    // Fatal, because read_symlink throws on anything that is not a link.
    ASSERT_TRUE(fs::is_symlink(cPrefix + "/bin/leafglass"));
    // The relative target keeps the link valid when the whole prefix is moved.
    EXPECT_EQ(fs::read_symlink(cPrefix + "/bin/leafglass"), "../lib/kyrandel/Viewer/leafglass");
    EXPECT_EQ(fs::canonical(cPrefix + "/bin/leafglass"), program);
}

TEST_F(InstalledLeafglass, KeysMoveBetweenTheListsAndShowTheSelectedFile)
{
    const std::string root = cPrefix + "/lib/kyrandel";
    // The tree goes into the parent of the Viewer folder, which is the folder the viewer searches.
    kytest::writeViewerTree(root);
    // A note beside bin/ lies outside the folder searched.
    kytest::putFile(cPrefix + "/stray.txt", "Stray note\r\n");

    // Started through the link on purpose: taken from the unresolved path, the parent of bin would
    // be the prefix itself, and the stray note would be listed.
    kytest::PtyProgram viewer(cPrefix + "/bin/leafglass", {}, 45, 150, cTemp.path());
    ASSERT_TRUE(viewer.waitFor("Kyrandel IDE Document Viewer, v1.00.09")) << viewer.screen().text();
    for (const char *shown : {"Release Notes", "README", "Backup", "IDE 8.0", "Help Page", "Odd",
                              "[View Selected Help File With", "Read me first."})
        EXPECT_TRUE(viewer.waitFor(shown, 5000)) << shown << "\n" << viewer.screen().text();
    // Means something only after the waits above, when the lists are known to be on the screen.
    EXPECT_FALSE(viewer.screen().contains("Stray"));

    // Each step waits for its text before the next one starts, so keys meet a known state. The
    // text box holds one file at a time, which makes its text tell which entry is shown.
    viewer.send(kDown);
    ASSERT_TRUE(viewer.waitFor("An old copy.")) << viewer.screen().text();
    viewer.send(kTab);
    ASSERT_TRUE(viewer.waitFor("Welcome to help")) << viewer.screen().text();
    EXPECT_FALSE(viewer.screen().contains("An old copy."));
    viewer.send(kDown);
    ASSERT_TRUE(viewer.waitFor("Odd body text")) << viewer.screen().text();
    // Two tabs, because the browser button lies between the HTML list and the release notes.
    viewer.send(kTab);
    viewer.send(kTab);
    ASSERT_TRUE(viewer.waitFor("An old copy.")) << "back to the remembered note\n" << viewer.screen().text();
    viewer.send(kUp);
    ASSERT_TRUE(viewer.waitFor("Read me first.")) << viewer.screen().text();

    viewer.send(kEscape);
    // A fatal failure inside the helper would leave only the helper; the macro ends this test too.
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(viewer, 0));
    // Compared after the exit, when the viewer must have put the terminal's modes back.
    EXPECT_TRUE(kytest::sameModes(viewer.modesBefore(), viewer.modesNow()));
}

} // namespace
