// Outputs written under a temporary name and renamed on success.
#include "OutputFile.h"
#include "TextFile.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// Drives OutputFile and TextFile against real files in a temporary directory and judges the
// outcome from outside, by reading files back, by their mode and by a listing. An output opens on
// its target path and takes writes, but the target changes only when commit or commitAll succeeds;
// leaving scope without a commit discards the new bytes. The listings are compared whole and use
// -A, so a leftover temporary whose name starts with a dot would fail them. The toCrLf cases work
// on strings alone.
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
    // 0044 holds the read bits of group and others, and one of them is enough: 0644 or 0640
    // passes, while 0600 leaves 0 and fails.
    EXPECT_NE(st.st_mode & 0044, 0u) << "an ordinary file mode, not mkstemp's private one";

    OutputFile nowhere(dir.file("no/such/folder/x"));
    EXPECT_FALSE(nowhere.isOpen());
    // Committing an output that never opened must report failure, so a caller that checks only
    // commit still learns of it.
    EXPECT_FALSE(nowhere.commit());

    TextFile text(dir.file("t.txt"));
    EXPECT_TRUE(text.writeLine("one"));
    EXPECT_TRUE(text.write("two\nthree\n"));
    EXPECT_TRUE(text.commit());
    // writeLine ends the line itself, while write only converts the line feeds it is given, so
    // both calls give the same line ends.
    EXPECT_EQ(kytest::readFile(dir.file("t.txt")), "one\r\ntwo\r\nthree\r\n");

    kytest::RunResult r = kytest::runProgram("/bin/ls", {"-A", dir.path()});
    EXPECT_EQ(r.out, "out.bin\nt.txt\n");
}

TEST(TextFile, EveryLineFeedGetsACarriageReturnAndNothingElseChanges)
{
    EXPECT_EQ(toCrLf(""), "");
    EXPECT_EQ(toCrLf("no end"), "no end");
    EXPECT_EQ(toCrLf("\n\nx"), "\r\n\r\nx");
    // The conversion does not look at the character before a line feed, so text that already has
    // CR LF gains a second CR. It must therefore be applied only once.
    EXPECT_EQ(toCrLf("a\r\nb\n"), "a\r\r\nb\r\n");
}

// Replacing keeps what the owner set: the mode of the old file, and a
// symbolic link keeps pointing at the file that now holds the new bytes.
TEST(OutputFile, ReplacingKeepsModeAndLinks)
{
    kytest::TempDir dir;
    const std::string target = dir.file("private.bin");
    kytest::writeFile(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    {
        OutputFile out(target);
        out.write("new");
        ASSERT_TRUE(out.commit());
    }
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(kytest::readFile(target), "new");

    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0700), 0);
    kytest::writeFile(dir.file("real/file.bin"), "old");
    ASSERT_EQ(symlink("real/file.bin", dir.file("link.bin").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.bin", dir.file("dangling.bin").c_str()), 0);
    for (const char *name : {"link.bin", "dangling.bin"}) {
        OutputFile out(dir.file(name));
        // target() answers with the name the caller gave, not with the file the link leads to.
        EXPECT_EQ(out.target(), dir.file(name));
        // Each output holds its own link's name, so the reads below show which bytes landed in
        // which file.
        out.write(name);
        ASSERT_TRUE(out.commit()) << name;
    }
    // stat would follow the link and report the file behind it; only lstat can show that the link
    // itself survived.
    ASSERT_EQ(lstat(dir.file("link.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(kytest::readFile(dir.file("real/file.bin")), "link.bin");
    EXPECT_EQ(kytest::readFile(dir.file("nowhere.bin")), "dangling.bin");

    // A loop of links and a folder are no file to write.
    ASSERT_EQ(symlink("loop.bin", dir.file("loop.bin").c_str()), 0);
    EXPECT_FALSE(OutputFile(dir.file("loop.bin")).isOpen());
    EXPECT_FALSE(OutputFile(dir.file("real")).isOpen());
    EXPECT_FALSE(OutputFile("").isOpen());

    kytest::RunResult r = kytest::runProgram("/bin/ls", {"-A", dir.path(), dir.file("real")});
    // Both folders are listed because a temporary could be left beside the link or beside the file
    // it points to.
    EXPECT_EQ(r.out, dir.path() + ":\ndangling.bin\nlink.bin\nloop.bin\nnowhere.bin\nprivate.bin\nreal\n\n"
                         + dir.file("real") + ":\nfile.bin\n");
}

// A pair committed as one: when the second file cannot go into place, the
// first one already renamed gets its old contents back, and a file that did
// not exist before is gone again.
TEST(OutputFile, PairCommittedTogetherOrNotAtAll)
{
    kytest::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    // The first round needs old contents put back, the second needs the new file removed again.
    for (bool existed : {true, false}) {
        if (existed)
            kytest::writeFile(dir.file("first.bin"), "old first");
        kytest::writeFile(dir.file("sub/second.bin"), "old second");
        OutputFile first(dir.file("first.bin"));
        OutputFile second(dir.file("sub/second.bin"));
        ASSERT_TRUE(first.write("new first"));
        ASSERT_TRUE(second.write("new second"));
        // Its temporary file vanishes, so its rename fails.
        for (const auto &entry : std::filesystem::directory_iterator(dir.file("sub")))
            if (entry.path().filename().string().rfind(".ky-tmp-", 0) == 0)
                std::filesystem::remove(entry.path());
        OutputFile *pair[] = {&first, &second};
        // 99 is no index of the pair, so the 1 expected below can only have been stored by
        // commitAll.
        size_t failed = 99;
        EXPECT_FALSE(OutputFile::commitAll(pair, 2, &failed));
        EXPECT_EQ(failed, 1u);
        EXPECT_EQ(kytest::fileExists(dir.file("first.bin")), existed);
        if (existed) {
            EXPECT_EQ(kytest::readFile(dir.file("first.bin")), "old first");
        }
        EXPECT_EQ(kytest::readFile(dir.file("sub/second.bin")), "old second");
        kytest::RunResult r = kytest::runProgram("/bin/ls", {"-A", dir.path(), dir.file("sub")});
        EXPECT_EQ(r.out, dir.path() + ":\n" + (existed ? "first.bin\n" : "") + "sub\n\n" + dir.file("sub")
                             + ":\nsecond.bin\n");
        // Clears the way for the round in which first.bin does not exist; after that round there
        // is nothing to remove and the result does not matter.
        std::remove(dir.file("first.bin").c_str());
    }
    kytest::writeFile(dir.file("first.bin"), "old first");
    OutputFile first(dir.file("first.bin"));
    OutputFile second(dir.file("sub/second.bin"));
    first.write("new first");
    second.write("new second");
    OutputFile *pair[] = {&first, &second};
    // The pointer for the failed index is optional and may be left out.
    EXPECT_TRUE(OutputFile::commitAll(pair, 2));
    EXPECT_EQ(kytest::readFile(dir.file("first.bin")), "new first");
    EXPECT_EQ(kytest::readFile(dir.file("sub/second.bin")), "new second");
    kytest::RunResult r = kytest::runProgram("/bin/ls", {"-A", dir.path()});
    EXPECT_EQ(r.out, "first.bin\nsub\n");
}

} // namespace
