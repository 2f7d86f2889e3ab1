/*
 * Stores a few words in a program image, writes the image in one hex format after another, and
 * compares the finished text byte for byte, checksums included. The usual path is words() into the
 * image, then hexOf(), which sets the format and base name, writes, and reads the file back. The
 * image stays in the shared state between writes, so one stored program serves several formats
 * within a test. Further cases cover the address limits of the formats, the choice of a format by
 * name, and writes that must fail with a message box.
 */
#include "ImageFixture.h"

#include "HexDump.h"
#include "ToolBox.h"

namespace {

class HexDumpTest : public ImageFixture
{
protected:
    // Writes the current image and returns the text of the file made. The extension has to match
    // the format, since the writer picks it: .HXL and .HXH for the split pair, .ASC for the dump,
    // .HEX for the others used here.
    std::string hexOf(uint8_t format, const char *extension = ".HEX")
    {
        st().image.cHexFormat = format;
        setHexBaseName(st(), cDir.file("prog"));
        EXPECT_TRUE(writeHexFile(st()));
        return kytest::readFile(cDir.file(std::string("prog") + extension));
    }

    const std::vector<uint32_t> kProgram = {0x3055, 0x00A0, 0x07A0, 0x1683, 0x2800};
};

TEST_F(HexDumpTest, FormatsOfOneSmallProgram)
{
    words(0, kProgram);
    // Words go out low byte first, so 0x3055 reads 5530. The count, address, type and data bytes
    // sum to 0x297, and the checksum is the negated low byte: 0x100 - 0x97 = 0x69.
    EXPECT_EQ(hexOf(kHexInhx32), ":020000040000FA\r\n:0A0000005530A000A0078316002869\r\n:00000001FF\r\n");
    EXPECT_EQ(hexOf(kHexInhx8m), ":0A0000005530A000A0078316002869\r\n:00000001FF\r\n");
    // INHX16 counts words, five here, and puts the high byte first. The smaller count changes the
    // checksum from 69 to 6E.
    EXPECT_EQ(hexOf(kHexInhx16), ":05000000305500A007A0168328006E\r\n:00000001FF\r\n");
    // The source name becomes the data of the S0 header, so it has to be set before the write. An
    // S1 count covers address, data and checksum: 2 + 10 + 1 = 0x0D.
    st().cod.cCodSource = "PROG.";
    EXPECT_EQ(hexOf(kHexS1), "S008000050524F472E91\r\nS10D00005530A000A0078316002865\r\nS9030000FC\r\n");

    // The split format puts the low bytes in one file and the high bytes in the other. Both count
    // addresses in words, so five words make five bytes in each.
    EXPECT_EQ(hexOf(kHexInhx8sLow, ".HXL"), ":0500000055A0A08300E3\r\n:00000001FF\r\n");
    EXPECT_EQ(kytest::readFile(cDir.file("prog.HXH")), ":05000000300007162886\r\n:00000001FF\r\n");
    // Writing the pair leaves the state on the high half. A second write has to set the low format
    // again, as hexOf() does.
    EXPECT_EQ(getHexFormat(st()), kHexInhx8sHigh);
}

TEST_F(HexDumpTest, NoCode)
{
    // Sets the processor without storing anything. The INHX32 file still opens with its page
    // record, while INHX8M is just the end record.
    part();
    EXPECT_EQ(hexOf(kHexInhx32), ":020000040000FA\r\n:00000001FF\r\n");
    EXPECT_EQ(hexOf(kHexInhx8m), ":00000001FF\r\n");
    st().image.cHexFormat = kHexNone;
    EXPECT_TRUE(writeHexFile(st()));
}

TEST_F(HexDumpTest, RecordsFollowSpansAndRuns)
{
    // Bytes 0-3 and 8-15 of one span: two records. Words 14 to 16 cross
    // into the next span.
    words(0, {0x0101, 0x0202});
    words(4, {0x0404, 0x0505, 0x0606, 0x0707});
    words(14, {0x1111, 0x2222, 0x3333});
    // Word 14 is byte 0x1C. Its run fills 0x1C to 0x1F, and the last word starts a new record at
    // 0x20, although no byte is missing between them.
    EXPECT_EQ(hexOf(kHexInhx8m), ":0400000001010202F6\r\n"
                                 ":080008000404050506060707C4\r\n"
                                 ":04001C00111122227A\r\n"
                                 ":02002000333378\r\n"
                                 ":00000001FF\r\n");
}

TEST_F(HexDumpTest, Inhx32AnnouncesEachPage)
{
    // The words are stored directly below because words() calls part(), which would put the 14-bit
    // core back.
    part().proc.cCoreType = 7;
    st().proc.cAddrUnit = AddrUnit::Byte;
    st().proc.cLastProgramAddress = 0x3FFFF;
    st().image.cLocation = 0;
    storeImageWord(st(), 0xEF12);
    st().image.cLocation = 0x20000;
    storeImageWord(st(), 0x0012);
    EXPECT_EQ(st().diag.cErrors, 0);
    // Page 1 holds nothing and gets no record. Byte 0x20000 is announced as page 0002, and its
    // data record starts again at address 0000.
    EXPECT_EQ(hexOf(kHexInhx32), ":020000040000FA\r\n:0200000012EFFD\r\n"
                                 ":020000040002F8\r\n:020000001200EC\r\n:00000001FF\r\n");
    // Beyond what the final format carries: no file, the box, failure.
    st().image.cHexFormat = kHexInhx16;
    // The INHX32 write above left this file behind. Without the removal, the check that a refused
    // write makes no file would fail.
    std::remove(cDir.file("prog.HEX").c_str());
    EXPECT_FALSE(writeHexFile(st()));
    EXPECT_FALSE(kytest::fileExists(cDir.file("prog.HEX")));
    ASSERT_EQ(cBoxes.cErrors.size(), 1u);
    EXPECT_EQ(cBoxes.cErrors[0], "Hex file format INHX32 required");
}

// A byte-addressed format ends at 0xFFFF. A word-addressed one reaches twice as far: byte 0x1FFFE
// is word 0xFFFF, the last that 16 bits can hold.
TEST_F(HexDumpTest, FormatLimits)
{
    struct Case
    {
        uint8_t format;
        uint32_t byteAddress;
        bool fits;
    } cases[] = {
        {kHexInhx8m, 0xFFFE, true},      {kHexInhx8m, 0x10000, false}, {kHexS1, 0x10000, false},
        {kHexInhx8sLow, 0x1FFFE, true},  {kHexInhx8sLow, 0x20000, false}, {kHexInhx16, 0x1FFFE, true},
        {kHexAscii, 0x30000, true},       {kHexInhx32, 0x30000, true},
    };
    for (const Case &c : cases) {
        // A new state and box list for each row keep a word stored for an earlier row from
        // deciding this one.
        RecordingMessageSink boxes;
        AsmState s(boxes, cStatus, cAbort, cEnv);
        s.cPass1 = false;
        s.proc.cCoreType = 7;
        s.proc.cAddrUnit = AddrUnit::Byte;
        s.proc.cLastProgramAddress = 0x3FFFF;
        s.image.cHexFormat = kHexInhx32; // stored while the format allowed it
        s.image.cLocation = c.byteAddress;
        storeImageWord(s, 0x1234);
        s.image.cHexFormat = c.format;
        setHexBaseName(s, cDir.file("limit"));
        EXPECT_EQ(writeHexFile(s), c.fits) << int(c.format) << " " << c.byteAddress;
    }
}

// Names are matched in capitals. The rows depend on their order: the two unknown names must leave
// the format at S1, which the row before them set.
TEST_F(HexDumpTest, SetHexFormatByName)
{
    struct Case
    {
        const char *name;
        bool known;
        uint8_t format;
    } cases[] = {{"INTEL", true, kHexInhx8m}, {"INHX8M", true, kHexInhx8m}, {"INHX8S", true, kHexInhx8sLow},
                 {"INHX16", true, kHexInhx16}, {"INHX32", true, kHexInhx32}, {"ASCII", true, kHexAscii},
                 {"S1", true, kHexS1},         {"inhx32", false, kHexS1},    {"S2", false, kHexS1}};
    for (const Case &c : cases) {
        EXPECT_EQ(setHexFormatByName(st(), c.name), c.known) << c.name;
        EXPECT_EQ(getHexFormat(st()), c.format) << c.name;
    }
}

TEST_F(HexDumpTest, AsciiDumpPages)
{
    st().cod.cCodSource = "prog.asm";
    // 50 spans of 32 bytes holding code: the 50th starts page 2. The run's
    // hour is 9; noon also reads "a.m.".
    for (uint32_t i = 0; i < 50; ++i)
        words(i * 16, {0x4241 + i});
    std::vector<std::string> text = kytest::crlfLines(hexOf(kHexAscii, ".ASC"));
    // Page 1 has 8 heading lines and 49 rows, then comes the form feed, a second heading, the 50th
    // row and an empty last line: 68 in all.
    ASSERT_EQ(text.size(), 8u + 49u + 1u + 8u + 1u + 1u);
    EXPECT_EQ(text[0], "");
    EXPECT_EQ(text[1], "Source File : prog.asm");
    EXPECT_EQ(text[2], "Date        : 17-Dec-26");
    EXPECT_EQ(text[3], "Time        : 9:05 a.m.");
    EXPECT_EQ(text[4], "Version     :  4.00 Released     ");
    EXPECT_EQ(text[5], "Notice      : ");
    EXPECT_EQ(text[6], "Page Number : 1");
    // The word 0x4241 is stored as 41 42 and shown as AB. Bytes without code read 00 and appear as
    // blanks in the text column.
    EXPECT_EQ(text[8], "0000 0000  41 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 00 00 "
                       "00 00 00 00 00 00   AB" + std::string(30, ' '));
    EXPECT_EQ(text[57], "\f");
    EXPECT_EQ(text[64], "Page Number : 2");
    // The 50th row starts at byte 49 * 32 = 0x620, and its word is 0x4241 + 49 = 0x4272, low byte
    // first.
    EXPECT_EQ(text[66].substr(0, 13), "0000 0620  72");
    EXPECT_EQ(text[67], "");

    st().opt.cRunHour = 12;
    st().opt.cRunMinute = 0;
    EXPECT_EQ(kytest::crlfLines(hexOf(kHexAscii, ".ASC"))[3], "Time        : 12:00 a.m.");
    st().opt.cRunHour = 13;
    EXPECT_EQ(kytest::crlfLines(hexOf(kHexAscii, ".ASC"))[3], "Time        : 1:00 p.m.");
}

TEST_F(HexDumpTest, AHexFileThatCannotBeCreated)
{
    words(0, kProgram);
    // The folder "none" was not made in the temporary directory, so the file can't be created.
    // Unlike a text comparison, this case must also raise the stop flag and name the full path.
    setHexBaseName(st(), cDir.file("none/prog"));
    EXPECT_FALSE(writeHexFile(st()));
    EXPECT_TRUE(st().cStop);
    ASSERT_EQ(cBoxes.cErrors.size(), 1u);
    EXPECT_EQ(cBoxes.cErrors[0], "Couldn't open hex file \"" + cDir.file("none/prog.HEX") + "\".");
}

} // namespace
