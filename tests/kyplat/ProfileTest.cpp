// Settings files: reads and writes as a table of cases.

#include "support/RunProgram.h"

#include "sys/Profile.h"

#include <gtest/gtest.h>

using namespace kp::sys;

namespace {

// Checks reading and writing of INI-style settings files against one sample text. The read table
// looks up a section and key with a fallback and a buffer size and compares the returned string.
// The write table applies one edit to a fresh copy of the sample and compares the whole file byte
// for byte, so a disturbed neighbouring line shows up too. The last test starts without a file and
// also covers bare line feeds and a folder that does not exist.
const char kFile[] = "; settings\r\n"
                     "[Other]\r\n"
                     "Source=other.asm\r\n"
                     "\r\n"
                     "[ KYASMWIN ]\r\n"
                     "  Source =  A.ASM  \r\n"
                     "Quoted=\"  spaced  \"\r\n"
                     "Half=\"open\r\n"
                     "Empty=\r\n"
                     "Source=second wins never\r\n"
                     "\r\n";

TEST(Profile, ReadsFollowTheRules)
{
    kytest::TempDir dir;
    const std::string file = dir.file("Kyrandel.INI");
    kytest::writeFile(file, kFile);
    struct Case
    {
        const char *section, *key, *fallback;
        // The size counts a terminating null: 4 leaves room for "A.A" out of "A.ASM", 3 cuts the
        // fallback "default" to "de", and 0 gives an empty string.
        size_t buffer;
        const char *expected;
    } cases[] = {
        {"KYASMWIN", "Source", "x", 250, "A.ASM"},
        {"kyasmwin", "SOURCE", "x", 250, "A.ASM"},
        {"Other", "Source", "x", 250, "other.asm"},
        {"KYASMWIN", "Quoted", "", 250, "  spaced  "},
        {"KYASMWIN", "Half", "", 250, "\"open"},
        {"KYASMWIN", "Empty", "dflt", 250, ""},
        {"KYASMWIN", "Missing", "default  ", 250, "default"},
        {"NoSection", "Source", "d", 250, "d"},
        {"KYASMWIN", "Source", "", 4, "A.A"},
        {"KYASMWIN", "Missing", "default", 3, "de"},
        {"KYASMWIN", "Source", "", 0, ""},
        {"; settings", "Source", "d", 250, "d"},
    };
    // An empty value counts as found, so "Empty" gives "" and not "dflt". The fallback loses its
    // trailing blanks, and of the two "Source" lines the first wins.
    for (const Case &c : cases)
        EXPECT_EQ(getPrivateProfileString(c.section, c.key, c.fallback, c.buffer, file), c.expected)
            << c.section << "/" << c.key << "/" << c.buffer;
    EXPECT_EQ(getPrivateProfileString("KYASMWIN", "Source", "none", 250, dir.file("missing.ini")), "none");
}

TEST(Profile, WritesKeepEveryOtherLine)
{
    struct Case
    {
        const char *name;
        // A null value deletes the key, a null key deletes the section with the blank line after
        // it, and three nulls leave the file unchanged. A replaced line is rewritten whole in the
        // caller's spelling: "  Source =  A.ASM  " becomes "SOURCE=B.ASM", while the later
        // duplicate stays.
        const char *section, *key, *value;
        const char *expected;
    } cases[] = {
        {"replace", "kyasmwin", "SOURCE", "B.ASM",
         "; settings\r\n[Other]\r\nSource=other.asm\r\n\r\n[ KYASMWIN ]\r\nSOURCE=B.ASM\r\nQuoted=\"  spaced  \"\r\n"
         "Half=\"open\r\nEmpty=\r\nSource=second wins never\r\n\r\n"},
        {"add key after the last line of the section", "Other", "Top", "-1",
         "; settings\r\n[Other]\r\nSource=other.asm\r\nTop=-1\r\n\r\n[ KYASMWIN ]\r\n  Source =  A.ASM  \r\n"
         "Quoted=\"  spaced  \"\r\nHalf=\"open\r\nEmpty=\r\nSource=second wins never\r\n\r\n"},
        {"add section", "New", "Key", "v",
         "; settings\r\n[Other]\r\nSource=other.asm\r\n\r\n[ KYASMWIN ]\r\n  Source =  A.ASM  \r\n"
         "Quoted=\"  spaced  \"\r\nHalf=\"open\r\nEmpty=\r\nSource=second wins never\r\n\r\n[New]\r\nKey=v\r\n"},
        {"delete key", "Other", "source", nullptr,
         "; settings\r\n[Other]\r\n\r\n[ KYASMWIN ]\r\n  Source =  A.ASM  \r\nQuoted=\"  spaced  \"\r\n"
         "Half=\"open\r\nEmpty=\r\nSource=second wins never\r\n\r\n"},
        {"delete section", "OTHER", nullptr, nullptr,
         "; settings\r\n[ KYASMWIN ]\r\n  Source =  A.ASM  \r\nQuoted=\"  spaced  \"\r\nHalf=\"open\r\nEmpty=\r\n"
         "Source=second wins never\r\n\r\n"},
        {"flush", nullptr, nullptr, nullptr, kFile},
    };
    for (const Case &c : cases) {
        // Each case needs its own copy, since the expected texts all assume a single edit of the
        // sample.
        kytest::TempDir dir;
        const std::string file = dir.file("Kyrandel.INI");
        kytest::writeFile(file, kFile);
        EXPECT_TRUE(writePrivateProfileString(c.section, c.key, c.value, file)) << c.name;
        EXPECT_EQ(kytest::readFile(file), c.expected) << c.name;
    }
}

TEST(Profile, WritingANewFileAndLineEndsOfAnyKind)
{
    kytest::TempDir dir;
    const std::string file = dir.file("new.ini");
    EXPECT_TRUE(writePrivateProfileString("KYASMWIN", "Source", nullptr, file));
    EXPECT_FALSE(kytest::fileExists(file)) << "deleting from nothing writes nothing";
    ASSERT_TRUE(writePrivateProfileString("KYASMWIN", "Source", "A.ASM", file));
    // The second write must find the section made by the first and append to it, not add another
    // header.
    ASSERT_TRUE(writePrivateProfileString("KYASMWIN", "Radix", "0", file));
    EXPECT_EQ(kytest::readFile(file), "[KYASMWIN]\r\nSource=A.ASM\r\nRadix=0\r\n");

    kytest::writeFile(file, "[S]\nK=lf only\n");
    EXPECT_EQ(getPrivateProfileString("S", "K", "", 250, file), "lf only");
    EXPECT_FALSE(writePrivateProfileString("S", "K", "v", dir.file("no/such/folder.ini")));
}

} // namespace
