/*
 * Checks a byte buffer and the splitting of file names against exact expected results. Buffers
 * filled by a small helper are compared through their printed hex text, so one string covers both
 * content and layout. Names go through a table of inputs, while the existence checks need real
 * entries on disk and therefore work in a temporary directory. Each test builds its own objects,
 * so their order does not matter.
 */
#include "Data.h"
#include "DirInfo.h"
#include "FileInfo.h"
#include "support/Printed.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Byte i holds the value i, so a dump shows each byte's offset: counting(4) prints 00010203. The
// cast wraps values from 256 upward.
Data counting(uint32_t n)
{
    Data d(n);
    for (uint32_t i = 0; i < n; ++i)
        d.bytes()[i] = static_cast<unsigned char>(i);
    return d;
}

using kytest::dump;

TEST(Data, EmptyHoldsNoStorage)
{
    EXPECT_EQ(Data().bytes(), nullptr);
    EXPECT_EQ(Data(0).bytes(), nullptr);
    EXPECT_EQ(Data(0, nullptr).bytes(), nullptr);
    EXPECT_EQ(dump(Data()), "\n");
    EXPECT_EQ(Data(3).size(), 3u);
    EXPECT_EQ(Data(3).bytes()[2], 0);
}

TEST(Data, HexDumpLayout)
{
    EXPECT_EQ(dump(counting(4)), "00010203\n");
    EXPECT_EQ(dump(counting(5)), "00010203 04\n");
    const std::string line = "00010203 04050607 08090a0b 0c0d0e0f 10111213 14151617 18191a1b 1c1d1e1f";
    EXPECT_EQ(dump(counting(32)), line + "\n");
    // A space follows every fourth byte when more bytes come, even at a line break. Hence 33 bytes
    // leave a space before the first newline, while exactly 32 do not.
    EXPECT_EQ(dump(counting(33)), line + " \n20\n");
}

TEST(Data, CopiesAndAppendAreDeep)
{
    Data a = counting(3);
    Data b(a);
    b.bytes()[0] = 0xEE;
    EXPECT_EQ(a.bytes()[0], 0);
    Data c;
    c = a;
    // Self-assignment must keep the three bytes; releasing the old storage before copying would
    // lose them.
    c = c;
    EXPECT_EQ(c.size(), 3u);
    EXPECT_NE(c.bytes(), a.bytes());
    c.append(Data());
    EXPECT_EQ(c.size(), 3u);
    c.append(b);
    ASSERT_EQ(c.size(), 6u);
    // The bytes 00 01 02 of c are followed by ee 01 02 from b, and the dump regroups them across
    // the join.
    EXPECT_EQ(dump(c), "000102ee 0102\n");
    Data e;
    e.append(a);
    EXPECT_EQ(dump(e), "000102\n");
    EXPECT_EQ(dump(Data(2, "AB")), "4142\n");
}

struct NameCase
{
    const char *name;
    const char *path, *basename, *ext, *fullName;
    bool hasPath, hasName;
};

TEST(FileInfo, SplitsNames)
{
    // The extension starts at the last dot after the directory part, so "lib.old/x" has none and
    // "a.b.c" gives ".c". The full name is joined with a forward slash even after a backslash
    // path.
    const NameCase cases[] = {
        {"src/obj/main.o", "src/obj", "main", ".o", "src/obj/main.o", true, true},
        {"src\\obj\\main.o", "src\\obj", "main", ".o", "src\\obj/main.o", true, true},
        {"main.o", "", "main", ".o", "/main.o", false, true},
        {"/main.o", "/", "main", ".o", "/main.o", true, true},
        {"\\main.o", "", "main", ".o", "/main.o", false, true},
        {"/usr/lib/x.lib", "/usr/lib", "x", ".lib", "/usr/lib/x.lib", true, true},
        {".o", "", "", ".o", "/.o", false, false},
        {"lib.old/x", "lib.old", "x", "", "lib.old/x", true, true},
        {"a.b.c", "", "a.b", ".c", "/a.b.c", false, true},
        {"name.", "", "name", ".", "/name.", false, true},
        {"dir/", "dir", "", "", "dir/", true, false},
        {"dir/main.o", "dir", "main", ".o", "dir/main.o", true, true},
        {"C:main.o", "", "C:main", ".o", "/C:main.o", false, true},
    };
    for (const NameCase &c : cases) {
        FileInfo f(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.path(), c.path);
        EXPECT_EQ(f.basename(), c.basename);
        EXPECT_EQ(f.ext(), c.ext);
        EXPECT_EQ(f.name(), std::string(c.basename) + c.ext);
        EXPECT_EQ(f.fullName(), c.fullName);
        EXPECT_EQ(f.hasPath(), c.hasPath);
        EXPECT_EQ(f.hasName(), c.hasName);
    }
}

TEST(FileInfo, ExistenceTestsAndPrint)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("a.o"), "x");
    FileInfo there(dir.file("a.o"));
    EXPECT_TRUE(there.pathExists());
    EXPECT_TRUE(there.fileExists());
    FileInfo missing(dir.file("b.o"));
    // Only the directory part is tested here, so a missing file in an existing directory still
    // passes.
    EXPECT_TRUE(missing.pathExists());
    EXPECT_FALSE(missing.fileExists());
    EXPECT_FALSE(FileInfo(".o").fileExists());
    EXPECT_FALSE(FileInfo("a.o").pathExists());
    EXPECT_TRUE(FileInfo("/x").pathExists());
    EXPECT_TRUE(DirInfo(dir.path()).dirExists());
    EXPECT_FALSE(DirInfo(dir.file("a.o")).dirExists());

    std::ostringstream out;
    there.print(out);
    EXPECT_EQ(out.str(), "path()='" + dir.path() + "' \nname()='a.o' \next()='.o' \nfullName()='" + dir.file("a.o")
                             + "' \nhasName()=1\nhasPath()=1\npathExists()=1\nfileExists()=1\n");
    std::ostringstream dirOut;
    DirInfo("/nonexistent-dir").print(dirOut);
    EXPECT_EQ(dirOut.str(), "name()='/nonexistent-dir' \ndirExists()=0\n");
}

} // namespace
