/*
 * Checks the Intel HEX writer from both sides: the files must match expected records byte for
 * byte, and srecord must read the same bytes back from them. Tables of byte runs drive the
 * parameterized tests; each run list becomes a Hex object, is written to a temporary folder and is
 * then compared. The other tests cover refusal and failure, where the message, the return value
 * and what is left in the folder all count, and the text dump of a Hex object.
 */
#include "Hexfile.h"

#include "ky2hex/SrecordCheck.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

using kytest::ByteImage;
using kytest::readFile;
using kytest::TempDir;

// The start is a byte address in every format, also for the pair, whose files count words.
struct Run
{
    uint32_t start;
    std::vector<unsigned char> bytes;
};

std::vector<unsigned char> counting(unsigned from, unsigned count)
{
    std::vector<unsigned char> bytes;
    for (unsigned k = 0; k < count; ++k)
        bytes.push_back(static_cast<unsigned char>(from + k));
    return bytes;
}

// Ranges go in as listed, without sorting or joining, so putting them in order is left to the
// writer. The base name has no extension; the format decides it.
Hex makeHex(const std::string &base, const std::vector<Run> &runs)
{
    Hex hex;
    hex.cFileBaseName = base;
    for (const Run &run : runs)
        hex.cRanges.emplace_back(run.start, Data(static_cast<uint32_t>(run.bytes.size()),
                                                 reinterpret_cast<const char *>(run.bytes.data())));
    return hex;
}

std::string lines(const std::vector<std::string> &records)
{
    std::string text;
    for (const std::string &record : records)
        text += record + "\r\n";
    return text;
}

// What a reader must find: every byte at its byte address; a split pair also
// carries the zero that pads a range of odd length to whole words.
ByteImage expectedImage(const std::vector<Run> &runs, bool wholeWords)
{
    ByteImage image;
    for (const Run &run : runs) {
        for (size_t k = 0; k < run.bytes.size(); ++k)
            image[run.start + k] = run.bytes[k];
        if (wholeWords && run.bytes.size() % 2)
            image[run.start + run.bytes.size()] = 0;
    }
    return image;
}

struct WriteCase
{
    const char *name;
    Hex::HexFormat format;
    std::vector<Run> runs;
    std::vector<std::string> file;      // ".hex", or ".hxl" for INHX8S
    std::vector<std::string> highFile;  // ".hxh" for INHX8S
};

// Data records end at 16-byte boundaries: 20 bytes from 0x07 give 9 bytes up to 0x0F and 11 from
// 0x10. The last byte of a record makes its sum zero modulo 256: 02 + 20 + A0 + A1 = 0x163, so 9D.
// INHX32 puts an 04 record before the first data and wherever the upper 16 address bits change. In
// a pair, even bytes go to the low file and odd ones to the high file, at half the byte address:
// 0x1C becomes 0x0E, so 20 words split into 2, 16 and 2.
const std::vector<WriteCase> writeCases = {
    {"EmptyImageInhx32", Hex::INHX32, {}, {":00000001FF"}, {}},
    {"EmptyImageInhx8m", Hex::INHX8M, {}, {":00000001FF"}, {}},
    {"EmptyImagePair", Hex::INHX8S, {}, {":00000001FF"}, {":00000001FF"}},
    {"FirstRecordAnnouncesPageZero", Hex::INHX32, {{0x10, {1, 2, 3}}},
     {":020000040000FA", ":03001000010203E7", ":00000001FF"}, {}},
    {"SplitAtSixteenByteBoundary", Hex::INHX8M, {{0x07, counting(0, 20)}},
     {":09000700000102030405060708CC", ":0B001000090A0B0C0D0E0F101112134B", ":00000001FF"}, {}},
    {"TouchingRangesNeverShareRecord", Hex::INHX8M, {{0x00, counting(0, 8)}, {0x08, counting(0x10, 8)}},
     {":080000000001020304050607DC", ":08000800101112131415161754", ":00000001FF"}, {}},
    {"RangesSortedByAddress", Hex::INHX8M, {{0x40, {0xB0}}, {0x20, {0xA0, 0xA1}}},
     {":02002000A0A19D", ":01004000B00F", ":00000001FF"}, {}},
    {"AlignedRunsFillWholeRecords", Hex::INHX8M, {{0x30, counting(0, 33)}},
     {":10003000000102030405060708090A0B0C0D0E0F48", ":10004000101112131415161718191A1B1C1D1E1F38",
      ":01005000208F", ":00000001FF"},
     {}},
    {"Inhx8mLastByteAtTop", Hex::INHX8M, {{0xFFF8, counting(0xF8, 8)}},
     {":08FFF800F8F9FAFBFCFDFEFF25", ":00000001FF"}, {}},
    {"Inhx32CrossesPage", Hex::INHX32, {{0xFFF0, counting(0, 32)}},
     {":020000040000FA", ":10FFF000000102030405060708090A0B0C0D0E0F89", ":020000040001F9",
      ":10000000101112131415161718191A1B1C1D1E1F78", ":00000001FF"},
     {}},
    {"Inhx32StartsAbovePageZero", Hex::INHX32, {{0x20000, {0x5A}}},
     {":020000040002F8", ":010000005AA5", ":00000001FF"}, {}},
    {"Inhx32AnnouncesOnlyNewPages", Hex::INHX32, {{0x20004, {3}}, {0x1234, {1, 2}}},
     {":020000040000FA", ":021234000102B5", ":020000040002F8", ":0100040003F8", ":00000001FF"}, {}},
    {"PairSplitsLowAndHighBytes", Hex::INHX8S, {{0x20, {0x11, 0x22, 0x33, 0x44}}},
     {":020010001133AA", ":00000001FF"}, {":02001000224488", ":00000001FF"}},
    {"PairAlignsOnWordAddresses", Hex::INHX8S, {{0x1C, counting(0, 40)}},
     {":02000E000002EE", ":100010000406080A0C0E10121416181A1C1E2022B0", ":02002000242694", ":00000001FF"},
     {":02000E000103EC", ":100010000507090B0D0F11131517191B1D1F2123A0", ":02002000252792", ":00000001FF"}},
    {"PairPadsOddRange", Hex::INHX8S, {{0x00, {0xA1, 0xA2, 0xA3}}},
     {":02000000A1A3BA", ":00000001FF"}, {":02000000A2005C", ":00000001FF"}},
    {"PairLastWordAtTop", Hex::INHX8S, {{0x1FFFE, {0x77, 0x88}}},
     {":01FFFF00778A", ":00000001FF"}, {":01FFFF008879", ":00000001FF"}},
};

// GoogleTest finds this overload by argument type when it prints a parameter; without it, it would
// dump the raw bytes of the struct.
void PrintTo(const WriteCase &c, std::ostream *out)
{
    *out << c.name;
}

class HexWrite : public testing::TestWithParam<WriteCase>
{
};

TEST_P(HexWrite, WritesRecordsByteForByte)
{
    const WriteCase &c = GetParam();
    TempDir dir;
    Hex hex = makeHex(dir.file("prog"), c.runs);
    ASSERT_TRUE(hex.write(c.format));
    const bool pair = c.format == Hex::INHX8S;
    const std::string first = dir.file(pair ? "prog.hxl" : "prog.hex");
    EXPECT_EQ(readFile(first), lines(c.file));
    kytest::SrecordRead read;
    if (pair) {
        EXPECT_EQ(readFile(dir.file("prog.hxh")), lines(c.highFile));
        read = kytest::srecordReadPair(first, dir.file("prog.hxh"));
    } else {
        read = kytest::srecordRead(first);
    }
    ASSERT_TRUE(read.ok) << read.complaint;
    // This also guards the table itself, since a mistake in the expected records would show up as
    // a wrong image. Only a pair pads odd ranges: three bytes at 0 add a zero at 3.
    EXPECT_EQ(read.image, expectedImage(c.runs, pair));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Records, HexWrite, testing::ValuesIn(writeCases),
                         [](const testing::TestParamInfo<WriteCase> &info) { return info.param.name; });

struct LimitCase
{
    const char *name;
    Hex::HexFormat format;
    std::vector<Run> runs;
};

void PrintTo(const LimitCase &c, std::ostream *out)
{
    *out << c.name;
}

// A record that would start at or above 64 K addresses (words for the pair)
// stops the writer; the earlier files of those names stay as they were.
class HexLimit : public testing::TestWithParam<LimitCase>
{
};

TEST_P(HexLimit, RefusesAndKeepsEarlierFiles)
{
    const LimitCase &c = GetParam();
    TempDir dir;
    Hex hex = makeHex(dir.file("prog"), c.runs);
    const std::vector<std::string> names = hex.fileNames(c.format);
    // Earlier contents are planted under every name the format uses, so that a refused write that
    // touched even one of a pair would be noticed.
    for (const std::string &name : names)
        kytest::writeFile(name, "earlier\r\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(hex.write(c.format));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error - Selected hex format does not support byte addresses above 64kb; use INHX32 format!\n");
    for (const std::string &name : names)
        EXPECT_EQ(readFile(name), "earlier\r\n") << name;
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + dir.path() + " | grep -v '^prog\\.')\"").c_str()), 0)
        << "a temporary file was left behind";
}

// These sit one step past cases that succeed above. Eight bytes at 0xFFF8 end at 0xFFFF, but a
// ninth needs a record at 0x10000. For the pair, byte 0x1FFFE is word 0xFFFF, while 0x20000 is
// word 0x10000.
const std::vector<LimitCase> limitCases = {
    {"Inhx8mRangeAtTop", Hex::INHX8M, {{0x10000, {1}}}},
    {"Inhx8mRecordWouldStartAtTop", Hex::INHX8M, {{0x00, {1}}, {0xFFF8, counting(0, 9)}}},
    {"PairWordAtTop", Hex::INHX8S, {{0x20000, {1, 2}}}},
};

INSTANTIATE_TEST_SUITE_P(Limit, HexLimit, testing::ValuesIn(limitCases),
                         [](const testing::TestParamInfo<LimitCase> &info) { return info.param.name; });

TEST(HexWriteFailure, FolderMissingNamesTheFile)
{
    TempDir dir;
    for (Hex::HexFormat format : {Hex::INHX32, Hex::INHX8S}) {
        Hex hex = makeHex(dir.file("missing/prog"), {{0, {1, 2}}});
        const std::string name = dir.file(format == Hex::INHX8S ? "missing/prog.hxl" : "missing/prog.hex");
        testing::internal::CaptureStdout();
        EXPECT_FALSE(hex.write(format));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Error - Could not open hex file '" + name + "' for writing.\n");
    }
}

// A file-size limit makes the writes fail part way: the writer says so and
// leaves neither a truncated file nor its temporary file behind.
TEST(HexWriteFailureDeathTest, FailedWriteLeavesNoFile)
{
    TempDir dir;
    // At 45 characters for each full record of 16 bytes, 200000 bytes need over 560000 characters,
    // far beyond the limit of 100000.
    Hex hex = makeHex(dir.file("prog"), {{0, std::vector<unsigned char>(200000, 0x5A)}});
    // The statement runs in a child process, so the lowered limit and the ignored signal do not
    // reach the other tests. SIGXFSZ would kill the process by default; ignored, it lets the write
    // fail with an error instead. The captured text is passed to standard error because that is
    // what the pattern is matched against, and status 3 tells a reported failure from a success.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 100000;
            setrlimit(RLIMIT_FSIZE, &limit);
            testing::internal::CaptureStdout();
            const bool written = hex.write(Hex::INHX32);
            std::fputs(testing::internal::GetCapturedStdout().c_str(), stderr);
            std::exit(written ? 0 : 3);
        },
        testing::ExitedWithCode(3), "^Error - Could not write hex file '[^']*/prog\\.hex'\\.\n$");
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + dir.path() + ")\"").c_str()), 0) << "a file was left behind";
}

TEST(HexPrint, DumpsRangesInOrder)
{
    Hex hex = makeHex("dir/prog", {{0x12345, {0xAB, 0xCD}}});
    std::ostringstream out;
    hex.print(out);
    // The start is shown by its low four hex digits, so 0x12345 prints as 0x2345.
    EXPECT_EQ(out.str(), "Hex: cFileBaseName=dir/prog, cRanges:\nHexRange: cStart=0x2345, cData=\nabcd\n\n");
}

} // namespace
