// ky2hex run on small objects made in the test: its hex files compared byte
// for byte and read back by srecord, its messages and exit status.

#include "ky2hex/SrecordCheck.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using kytest::ByteImage;
using kytest::readFile;
using kytest::runProgram;
using kytest::TempDir;

// Must stay above success, which is built from it: globals of one source file are initialised in
// the order they stand.
const std::string banner = "KY2HEX 3.92, COFF to HEX File Converter\n"
                           "Copyright (c) The KY tool suite developers. Free to use and share.\n";
const std::string usage = "Usage: ky2hex [/a <hexformat>] [/r 0xBBBB-0xEEEE]... [/q] <coffFile>\n"
                          "   where, <hexformat> is {INHX32, INHX8S, INHX8M} \n"
                          "          0xBBBB is the beginning program memory address of a range to include\n"
                          "          0xEEEE is the ending program memory address of a range to include\n"
                          "   If no /r option is present, all rom sections will be included.\n"
                          "\n";
const std::string success = banner + "Errors    : 0\n\n";

// Addresses here count program words, while hex records count bytes. With 14-bit words a section
// at 0x100 starts at byte 0x200, but with 8-bit words both numbers are the same.
struct Section
{
    std::string name;
    // Decides whether the section reaches the hex file: STYP_TEXT and STYP_ROMDATA do, while
    // STYP_DATA, STYP_ACTREC and 0 are expected to be left out.
    uint32_t flags;
    uint32_t wordAddr;
    std::vector<uint8_t> bytes;
};

// Gives rising bytes, so that one lost, repeated or moved shows in a comparison. counting(16, 8)
// yields 0x10 to 0x17; values past 0xFF wrap to 0 through the cast.
std::vector<uint8_t> counting(unsigned from, unsigned count)
{
    std::vector<uint8_t> bytes;
    for (unsigned k = 0; k < count; ++k)
        bytes.push_back(static_cast<uint8_t>(from + k));
    return bytes;
}

std::string writeObject(const std::string &path, uint32_t romWidth, const std::vector<Section> &sections)
{
    kytest::CoffBuilder builder;
    // The width goes into the header without a check, so that failure cases can store 0 or 20.
    builder.coff().cOptHdr.rom_width_bits = romWidth;
    for (const Section &s : sections)
        builder.section(s.name, s.flags, s.bytes, s.wordAddr);
    return builder.writeFile(path);
}

// Adds the CR LF line ends and the end record, so the tables must not list :00000001FF themselves.
std::string lines(const std::vector<std::string> &records)
{
    std::string text;
    for (const std::string &record : records)
        text += record + "\r\n";
    return text + ":00000001FF\r\n";
}

std::vector<std::string> with(std::vector<std::string> args, const std::string &object)
{
    args.push_back(object);
    return args;
}

struct Run
{
    uint32_t byteAddr;
    std::vector<uint8_t> bytes;
};

ByteImage image(const std::vector<Run> &runs)
{
    ByteImage result;
    for (const Run &run : runs)
        for (size_t k = 0; k < run.bytes.size(); ++k)
            result[run.byteAddr + k] = run.bytes[k];
    return result;
}

// The table fills this by position, so a field moved here shifts the meaning of the rows. hex and
// high fix the exact text; expected states the same bytes again for srecord.
struct ConvertCase
{
    const char *name;
    // 8 gives one byte per word; 12, 14 and 16 give two. Seven bytes at width 14 therefore end in
    // half a word and get a zero byte to make 4 words, while 3 bytes at width 8 stay 3.
    uint32_t romWidth;
    std::vector<Section> sections;
    // Ranges given with /r are word addresses and include both ends. At width 14, 0x100-0x103
    // keeps four words, bytes 0x200 to 0x207; at width 8, -0x10 starts at 0 and keeps 17 bytes.
    std::vector<std::string> args;  // before the object's name
    // A record ends at the next 16-byte boundary: 20 bytes from address 7 split into 9 (7 to 0x0F)
    // and 11 (0x10 to 0x1A). INHX32 also opens with a type 04 record and needs another at a new 64
    // KB page, as when word 0x7FF8 puts 32 bytes at 0xFFF0 to 0x1000F.
    std::vector<std::string> hex;   // records before the end record: ".hex", or ".hxl" with "INHX8S"
    // Leaving this empty makes the test look for a single .hex file, so a row whose format in
    // force is INHX8S has to fill it.
    std::vector<std::string> high;  // ".hxh" with "INHX8S"
    std::vector<Run> expected;      // the bytes a reader must find, by byte address
};

const uint32_t code = STYP_TEXT;
const uint32_t romData = STYP_ROMDATA;

// The last two digits of a record bring the sum of its bytes to 0 modulo 256. For the first row's
// data, 0x08 plus 1 to 7 is 0x24, so the record ends in DC. Sections that touch, such as .code at
// word 0 and .rom at word 1, still get separate records.
const std::vector<ConvertCase> convertCases = {
    {"OddCodeSectionGetsPaddingByte", 14, {{".code", code, 0, counting(1, 7)}}, {},
     {":020000040000FA", ":080000000102030405060700DC"}, {},
     {{0, {1, 2, 3, 4, 5, 6, 7, 0}}}},
    {"RangeOverLastWordKeepsPadding", 14, {{".code", code, 0, counting(1, 7)}}, {"/r", "0x3-0x3"},
     {":020000040000FA", ":020006000700F1"}, {}, {{6, {7, 0}}}},
    {"RangesKeepOnlyTheirWords", 14, {{".code", code, 0x100, counting(0, 32)}},
     {"/r", "0x100-0x103", "/r", "0x108-0x10B"},
     {":020000040000FA", ":080200000001020304050607DA", ":0802100010111213141516174A"}, {},
     {{0x200, counting(0, 8)}, {0x210, counting(16, 8)}}},
    {"SectionsWrittenByAddressNotName", 14,
     {{"b_code", code, 0, {0xB0, 0xB1}}, {"a_code", code, 0x10, {0xA0, 0xA1}}}, {},
     {":020000040000FA", ":02000000B0B19D", ":02002000A0A19D"}, {}, {{0, {0xB0, 0xB1}}, {0x20, {0xA0, 0xA1}}}},
    {"OnlyCodeAndRomDataTouchingStaySeparate", 16,
     {{".code", code, 0, {1, 2}},
      {".rom", romData, 1, {3, 4}},
      {".idata", STYP_DATA, 2, {9, 9}},
      {".act", STYP_ACTREC, 3, {8, 8}},
      {".none", 0, 4, {7, 7}}},
     {}, {":020000040000FA", ":020000000102FB", ":020002000304F5"}, {}, {{0, {1, 2}}, {2, {3, 4}}}},
    {"RecordsStopAtSixteenByteBoundary", 8, {{".code", code, 7, counting(0, 20)}}, {"/a", "INHX8M"},
     {":09000700000102030405060708CC", ":0B001000090A0B0C0D0E0F101112134B"}, {}, {{7, counting(0, 20)}}},
    {"Inhx32CrossesSixtyFourKilobytePage", 16, {{".code", code, 0x7FF8, counting(0, 32)}}, {},
     {":020000040000FA", ":10FFF000000102030405060708090A0B0C0D0E0F89", ":020000040001F9",
      ":10000000101112131415161718191A1B1C1D1E1F78"},
     {}, {{0xFFF0, counting(0, 32)}}},
    {"SplitPairForSixteenBitWords", 16, {{".code", code, 0x10, {0x11, 0x22, 0x33, 0x44}}}, {"/a", "INHX8S"},
     {":020010001133AA"}, {":02001000224488"}, {{0x20, {0x11, 0x22, 0x33, 0x44}}}},
    {"RangeWithEmptyStartReadsZero", 8, {{".code", code, 0, counting(0, 32)}}, {"-r", "-0x10"},
     {":020000040000FA", ":10000000000102030405060708090A0B0C0D0E0F78", ":0100100010DF"}, {}, {{0, counting(0, 17)}}},
    // 8-bit words take one byte each and are never padded; the later "-a"
    // wins, or the split pair would be refused for this family.
    {"LaterFormatOverridesEarlier", 8, {{".code", code, 0x10, {1, 2, 3}}}, {"/a", "INHX8S", "-a", "INHX32"},
     {":020000040000FA", ":03001000010203E7"}, {}, {{0x10, {1, 2, 3}}}},
    {"TwelveBitWordsScaleAndPad", 12, {{".code", code, 0x10, {0xA1, 0xA2, 0xA3}}}, {"/a", "INHX8M"},
     {":04002000A1A2A300F6"}, {}, {{0x20, {0xA1, 0xA2, 0xA3, 0}}}},
    {"OptionLetterCaseFolded", 14, {{".code", code, 0x7FE, {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7}}},
     {"/R", "0x0-0x7FF", "-A", "INHX32"}, {":020000040000FA", ":040FFC00C0C1C2C3EB"}, {},
     {{0xFFC, {0xC0, 0xC1, 0xC2, 0xC3}}}},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConvertCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ConvertCase &c, std::ostream *out)
{
    *out << c.name;
}

class Ky2hexConvert : public testing::TestWithParam<ConvertCase>
{
};

// Checks one conversion twice: the file text against the table, then the bytes srecord reads from
// it against expected. A wrong record copied into the table could pass the first check but not the
// second.
TEST_P(Ky2hexConvert, WritesExpectedFile)
{
    const ConvertCase &c = GetParam();
    TempDir dir;
    writeObject(dir.file("prog.o"), c.romWidth, c.sections);
    const kytest::RunResult run = runProgram(kytest::binPath("ky2hex"), with(c.args, "prog.o"), dir.path());
    EXPECT_EQ(run.out, success);
    EXPECT_EQ(run.status, 0);
    const bool pair = !c.high.empty();
    kytest::SrecordRead read;
    if (pair) {
        EXPECT_EQ(readFile(dir.file("prog.hxl")), lines(c.hex));
        EXPECT_EQ(readFile(dir.file("prog.hxh")), lines(c.high));
        // The halves share addresses and have to be interleaved: 11 33 and 22 44, both at 0x0010,
        // become 11 22 33 44 from byte 0x20.
        read = kytest::srecordReadPair(dir.file("prog.hxl"), dir.file("prog.hxh"));
    } else {
        EXPECT_EQ(readFile(dir.file("prog.hex")), lines(c.hex));
        read = kytest::srecordRead(dir.file("prog.hex"));
    }
    ASSERT_TRUE(read.ok) << read.complaint;
    EXPECT_EQ(read.image, image(c.expected));
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Ky2hex, Ky2hexConvert, testing::ValuesIn(convertCases),
                         [](const testing::TestParamInfo<ConvertCase> &info) { return info.param.name; });

// The hex file lands beside the object, whichever way the object is named.
TEST(Ky2hexNames, HexFileBesideTheObject)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0777), 0);
    const std::string object = writeObject(dir.file("sub/prog.obj"), 14, {{".code", code, 0, {1, 2}}});
    const std::string expected = lines({":020000040000FA", ":020000000102FB"});

    EXPECT_EQ(runProgram(kytest::binPath("ky2hex"), {"sub/prog.obj"}, dir.path()).status, 0);
    EXPECT_EQ(readFile(dir.file("sub/prog.hex")), expected);
    // Removed so that the next run has to create the file again; a leftover would let it pass
    // without writing.
    std::remove(dir.file("sub/prog.hex").c_str());

    EXPECT_EQ(runProgram(kytest::binPath("ky2hex"), {"prog.obj", "-q"}, dir.file("sub")).out, "");
    EXPECT_EQ(readFile(dir.file("sub/prog.hex")), expected);
    std::remove(dir.file("sub/prog.hex").c_str());

    // An absolute path starts with "/" and still names the object.
    EXPECT_EQ(runProgram(kytest::binPath("ky2hex"), {"/a", "INHX8M", object}).status, 0);
    EXPECT_EQ(readFile(dir.file("sub/prog.hex")), lines({":020000000102FB"}));
    EXPECT_FALSE(kytest::fileExists(dir.file("prog.hex")));
}

struct UsageCase
{
    const char *name;
    std::vector<std::string> args;
    std::string out; // after the banner
};

// Command-line mistakes end at once with status 1 and no error summary.
const std::vector<UsageCase> usageCases = {
    {"NoArguments", {}, usage},
    {"RangeOptionLast", {"prog.o", "/r"}, usage},
    {"SecondFileName", {"prog.o", "other.o"}, usage},
    {"UnknownOptionIsAFileName", {"/x", "prog.o"}, usage},
    {"RangeReversed", {"/r", "0x200-0x100", "prog.o"}, "/r requires 0xBBBB-0xEEEE where 0xEEEE >= 0xBBBB\n"},
    {"RangeOnePiece", {"/r", "0x100", "prog.o"}, "/r requires 0xBBBB-0xEEEE where 0xEEEE >= 0xBBBB\n"},
    {"RangeEmptyLastPiece", {"/r", "0x100-", "prog.o"}, "/r requires 0xBBBB-0xEEEE where 0xEEEE >= 0xBBBB\n"},
    {"RangeThreePieces", {"/r", "1-2-3", "prog.o"}, "/r requires 0xBBBB-0xEEEE where 0xEEEE >= 0xBBBB\n"},
    {"FormatNameIsCaseSensitive", {"/a", "inhx32", "prog.o"}, "-a switch requires {INHX32, INHX8S, INHX8M}\n"},
    {"FormatMissing", {"prog.o", "-a"}, "-a switch requires {INHX32, INHX8S, INHX8M}\n"},
};

void PrintTo(const UsageCase &c, std::ostream *out)
{
    *out << c.name;
}

class Ky2hexUsage : public testing::TestWithParam<UsageCase>
{
};

TEST_P(Ky2hexUsage, StopsWithStatusOne)
{
    const UsageCase &c = GetParam();
    TempDir dir;
    writeObject(dir.file("prog.o"), 14, {{".code", code, 0, {1, 2}}});
    const kytest::RunResult run = runProgram(kytest::binPath("ky2hex"), c.args, dir.path());
    EXPECT_EQ(run.out, banner + c.out);
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> quiet = c.args;
    // /Q goes first because at the end it would be taken for the missing argument in cases such as
    // prog.o /r. The capital letter also exercises the case folding of options.
    quiet.insert(quiet.begin(), "/Q");
    const kytest::RunResult silent = runProgram(kytest::binPath("ky2hex"), quiet, dir.path());
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(silent.status, 1);
    EXPECT_FALSE(kytest::fileExists(dir.file("prog.hex")));
}

INSTANTIATE_TEST_SUITE_P(Ky2hex, Ky2hexUsage, testing::ValuesIn(usageCases),
                         [](const testing::TestParamInfo<UsageCase> &info) { return info.param.name; });

struct FailureCase
{
    const char *name;
    uint32_t romWidth;
    // Several addresses sit just past a limit. For INHX8M, word 0x7FF8 is byte 0xFFF0 and 32 bytes
    // run to 0x1000F; for INHX8S, the word after 0xFFFF is 0x10000; word 0x80000000 doubles to
    // 0x100000000, beyond 32 bits.
    std::vector<Section> sections;
    // In the case that selects nothing, 8 bytes of code fill words 0 to 3, so 0x4-0x5 begins one
    // word too late, and 0x100-0x1FF covers only a STYP_DATA section, which is not converted.
    std::vector<std::string> args;
    std::string message; // the error lines before the summary
};

// Every failure after the command line ends through the summary with
// status 1, writes no hex file and leaves an earlier one as it was.
const std::vector<FailureCase> failureCases = {
    {"Inhx8mAboveSixtyFourKilobytes", 16, {{".code", code, 0x7FF8, counting(0, 32)}}, {"/a", "INHX8M"},
     "Error - Selected hex format does not support byte addresses above 64kb; use INHX32 format!\n"},
    {"Inhx8sAboveSixtyFourKiloWords", 16, {{".code", code, 0xFFFF, counting(0, 4)}}, {"/a", "INHX8S"},
     "Error - Selected hex format does not support byte addresses above 64kb; use INHX32 format!\n"},
    {"SplitPairRefusedForByteWords", 8, {{".code", code, 0, {1, 2}}}, {"/a", "INHX8S"},
     "Error - split hex file format not supported for this family\n"},
    {"RangesSelectNothing", 14, {{".code", code, 0, counting(0, 8)}, {".idata", STYP_DATA, 0x100, {1, 2}}},
     {"/r", "0x100-0x1FF", "/r", "0x4-0x5"},
     "Error - No code or ROM data of Coff file 'prog.o' lies inside the ranges given with /r.\n"},
    {"WordWidthZero", 0, {{".code", code, 0, {1, 2}}}, {},
     "Error - Coff file 'prog.o' has an unsupported program word width of 0x00000000 bits; expected 8, 12, 14 or "
     "16.\n"},
    {"WordWidthTwenty", 20, {{".code", code, 0, {1, 2}}}, {"/a", "INHX8S"},
     "Error - Coff file 'prog.o' has an unsupported program word width of 0x00000014 bits; expected 8, 12, 14 or "
     "16.\n"},
    {"SectionBeyondAddressSpace", 16, {{".code", code, 0x80000000, {1, 2}}}, {},
     "Error - Section '.code' of Coff file 'prog.o' lies beyond the 32-bit program address space.\n"},
};

void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class Ky2hexFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(Ky2hexFailure, EndsWithSummaryAndNoFile)
{
    const FailureCase &c = GetParam();
    TempDir dir;
    writeObject(dir.file("prog.o"), c.romWidth, c.sections);
    for (const char *name : {"prog.hex", "prog.hxl", "prog.hxh"})
        kytest::writeFile(dir.file(name), "earlier\r\n");
    const kytest::RunResult run = runProgram(kytest::binPath("ky2hex"), with(c.args, "prog.o"), dir.path());
    EXPECT_EQ(run.out, banner + c.message + "Errors    : 1\n\n");
    EXPECT_EQ(run.status, 1);
    for (const char *name : {"prog.hex", "prog.hxl", "prog.hxh"})
        EXPECT_EQ(readFile(dir.file(name)), "earlier\r\n") << name;
    // The four entries are the object and the three earlier files. ls -A also lists names that
    // begin with a dot, as the temporary files do.
    EXPECT_EQ(std::system(("test $(ls -A " + dir.path() + " | wc -l) -eq 4").c_str()), 0)
        << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Ky2hex, Ky2hexFailure, testing::ValuesIn(failureCases),
                         [](const testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

TEST(Ky2hexInput, MissingObjectReported)
{
    TempDir dir;
    const kytest::RunResult run = runProgram(kytest::binPath("ky2hex"), {"none.o"}, dir.path());
    EXPECT_EQ(run.out, banner + "Error - Could not open Coff file 'none.o' for reading.\nErrors    : 1\n\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Ky2hexInput, VerboseSummaryCountsWarnings)
{
    TempDir dir;
    writeObject(dir.file("prog.o"), 14, {{".code", code, 0, {1, 2}}});
    const kytest::RunResult run = runProgram(kytest::binPath("ky2hex"), {"/V", "prog.o"}, dir.path());
    EXPECT_EQ(run.out, banner + "Errors    : 0\nWarnings  : 0\n\n");
    EXPECT_EQ(run.status, 0);
}

// An object named like its own hex file is never overwritten.
TEST(Ky2hexInput, OutputNamedLikeInputRefused)
{
    TempDir dir;
    const struct
    {
        const char *object;              // the file made
        std::vector<std::string> args;   // the object's name last
    } cases[] = {
        {"prog.hex", {"prog.hex"}},
        {"prog.hxh", {"/a", "INHX8S", "prog.hxh"}},
    };
    for (const auto &c : cases) {
        // The object is stored under a hex file's name, so the output path worked out from it is
        // the same. For prog.hxh the clash comes from the high half of the INHX8S pair.
        const std::string object = writeObject(dir.file(c.object), 16, {{".code", code, 0, {1, 2}}});
        const std::string before = readFile(object);
        const std::string &name = c.args.back();
        const kytest::RunResult run = runProgram(kytest::binPath("ky2hex"), c.args, dir.path());
        EXPECT_EQ(run.out, banner + "Error - Hex file '" + name + "' would overwrite the Coff file '" + name
                               + "'.\nErrors    : 1\n\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(readFile(object), before) << c.object;
        // Removed so that the next case starts in an empty directory and the final count of 0
        // covers only what ky2hex left, such as the other half of a pair.
        std::remove(object.c_str());
    }
    EXPECT_EQ(std::system(("test $(ls -A " + dir.path() + " | wc -l) -eq 0").c_str()), 0)
        << "a file was left behind";
}

// A full disk, made with a file-size limit that the program inherits: the
// write fails, the program says so, and no truncated file is left.
TEST(Ky2hexOutput, FailedWriteKeepsEarlierFile)
{
    TempDir dir;
    // 100000 bytes need 200000 hex digits, well past the 65536-byte limit. The object is larger
    // than the limit too, so it has to be written before the limit is set.
    writeObject(dir.file("prog.o"), 16, {{".code", code, 0, std::vector<uint8_t>(100000, 0x5A)}});
    kytest::writeFile(dir.file("prog.hex"), "earlier\r\n");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ kills a process that exceeds the limit. Ignored signals stay ignored
    // across exec, so ky2hex sees a failed write instead.
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered; the hard limit stays, so the test can raise it again without
    // privileges.
    limited.rlim_cur = 65536;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const kytest::RunResult run = runProgram(kytest::binPath("ky2hex"), {"prog.o"}, dir.path());
    // Restored before the checks, since the limit also applies to files the test process writes
    // itself.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(run.out, banner + "Error - Could not write hex file 'prog.hex'.\nErrors    : 1\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(dir.file("prog.hex")), "earlier\r\n");
    EXPECT_EQ(std::system(("test $(ls -A " + dir.path() + " | wc -l) -eq 2").c_str()), 0)
        << "a temporary file was left behind";
}

} // namespace

namespace {

// A run interrupted while it writes its output leaves no temporary file and
// the earlier hex file exactly as it was. The signal is sent once the
// temporary file is seen, so it arrives during the write.
TEST(Ky2hexOutput, InterruptedWriteLeavesNoTemporaryFile)
{
    TempDir dir;
    // 12 MB of code make a hex file of about 30 MB: long enough to catch.
    writeObject(dir.file("big.o"), 16, {{".code", STYP_TEXT, 0, std::vector<uint8_t>(12u << 20, 0x5A)}});
    kytest::writeFile(dir.file("big.hex"), "the earlier hex file\r\n");
    for (int signal : {SIGINT, SIGTERM}) {
        bool caught = false;
        // A run may finish before the poll sees its temporary file, so each signal gets up to five
        // tries, ending at the first run that is really killed by it.
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (chdir(dir.path().c_str()) != 0)
                    _exit(127);
                std::freopen("/dev/null", "w", stdout);
                const std::string program = kytest::binPath("ky2hex");
                execl(program.c_str(), program.c_str(), "big.o", static_cast<char *>(nullptr));
                // Reached only if execl fails. _exit skips the exit handlers and stdio buffers
                // inherited from the test process, which would otherwise be run and flushed twice.
                _exit(127);
            }
            // Waits for the temporary file, then interrupts.
            for (int poll = 0; poll < 20000 && !caught; ++poll) {
                for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
                    if (entry.path().filename().string().rfind(".ky-tmp-", 0) == 0)
                        caught = kill(pid, signal) == 0;
                if (!caught)
                    usleep(100);
            }
            int status = 0;
            // Waits in any case, so no child is left uncollected. A finished child still accepts
            // kill until it is collected here, which is why the exit status and not kill's result
            // decides.
            waitpid(pid, &status, 0);
            // A run that finished before the signal proves nothing: try again.
            caught = caught && WIFSIGNALED(status) && WTERMSIG(status) == signal;
            kytest::writeFile(dir.file("big.hex"), "the earlier hex file\r\n");
        }
        EXPECT_TRUE(caught) << "signal " << signal << " never arrived during a write";
        EXPECT_EQ(readFile(dir.file("big.hex")), "the earlier hex file\r\n");
        // ls -A would also show a leftover .ky-tmp- file, so the exact listing proves that only
        // the object and the hex file remain.
        kytest::RunResult listing = runProgram("/bin/ls", {"-A", dir.path()});
        EXPECT_EQ(listing.out, "big.hex\nbig.o\n") << "signal " << signal;
    }
}

} // namespace
