/*
 * Checks how the folder to search is derived from the program's path: scanRootOf works on the text
 * of a path alone, while GetScanRoot first resolves links, or takes the running process when given
 * no path.
 */
#include "ScanRoot.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(ScanRoot, IsTheParentOfTheProgramsFolder)
{
    // Two components are taken off the end, and the result stops at "/" when the path is too short
    // for that.
    const struct
    {
        const char *cProgram;
        const char *cRoot;
    } cases[] = {
        {"/opt/suite/lib/kyrandel/Viewer/leafglass", "/opt/suite/lib/kyrandel"},
        {"/a/b/prog", "/a"},
        {"/a/prog", "/"},
        {"/prog", "/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scanRootOf(c.cProgram), c.cRoot) << c.cProgram;
}

TEST(ScanRoot, FollowsTheLinksToTheProgram)
{
    kytest::TempDir temp;
    namespace fs = std::filesystem;
    const std::string base = fs::canonical(temp.path()).string();
    fs::create_directories(base + "/lib/kyrandel/Viewer");
    kytest::writeFile(base + "/lib/kyrandel/Viewer/leafglass", "program");
    fs::create_directories(base + "/bin");
    fs::create_symlink("../lib/kyrandel/Viewer/leafglass", base + "/bin/leafglass");
    // Makes a chain of two links, the second one relative to bin, so one step of resolving would
    // not be enough.
    fs::create_symlink(base + "/bin/leafglass", base + "/second");
    EXPECT_EQ(GetScanRoot(base + "/second"), base + "/lib/kyrandel");
    EXPECT_EQ(GetScanRoot(base + "/missing"), std::nullopt);
}

TEST(ScanRoot, OfThisProcessHoldsItsFolder)
{
    // The test program lies in <build>/bin, so the root is the build folder.
    const std::optional<std::string> root = GetScanRoot();
    ASSERT_TRUE(root.has_value());
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    // rfind from position 0 is a test for the beginning. The added slash keeps a sibling such as
    // /build2 from passing for /build.
    EXPECT_EQ(self.rfind(*root + "/", 0), 0u) << self;
    EXPECT_EQ(std::filesystem::path(self).parent_path().parent_path().string(), *root);
}

} // namespace
