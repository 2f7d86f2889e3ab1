// Outputs written under a temporary name and renamed on success.
#include "OutputFile.h"
#include "TextFile.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

TEST(OutputFile, AppearsOnlyOnCommit)
{
    kytest::TempDir dir;
    const std::string target = dir.file("out.bin");
    kytest::writeFile(target, "old");
    {
        OutputFile out(target);
        ASSERT_TRUE(out.isOpen());
        EXPECT_TRUE(out.write("new"));
        EXPECT_EQ(kytest::readFile(target), "old");
        // Dropped without commit: the old file stays and no temporary is left.
    }
    EXPECT_EQ(kytest::readFile(target), "old");
    {
        OutputFile out(target);
        out.write("new");
        EXPECT_TRUE(out.commit());
    }
    EXPECT_EQ(kytest::readFile(target), "new");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u) << "an ordinary file mode, not mkstemp's private one";

    OutputFile nowhere(dir.file("no/such/folder/x"));
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_FALSE(nowhere.commit());

    TextFile text(dir.file("t.txt"));
    EXPECT_TRUE(text.writeLine("one"));
    EXPECT_TRUE(text.write("two\nthree\n"));
    EXPECT_TRUE(text.commit());
    EXPECT_EQ(kytest::readFile(dir.file("t.txt")), "one\r\ntwo\r\nthree\r\n");

    kytest::RunResult r = kytest::runProgram("/bin/ls", {"-A", dir.path()});
    EXPECT_EQ(r.out, "out.bin\nt.txt\n");
}

} // namespace
