// The hex files read back by an independent reader (srecord): every stored
// byte at its address, nothing else.
#include "ImageFixture.h"

#include "HexDump.h"
#include "ky2hex/SrecordCheck.h"

namespace {

// The expected bytes come from the image's own pages, not from the hex writer, so an error in the
// writer can't hide in the expectation.
class HexReadBackTest : public ImageFixture
{
protected:
    // Word-device code with gaps, in the first 64 KB.
    kytest::ByteImage smallImage()
    {
        words(0, {0x3055, 0x00A0, 0x07A0});
        words(0x13, {0x1683, 0x2800});
        // Word 0x3F0 is byte 0x7E0, so the first 16 values fill a whole 32-byte span. The two
        // shorter runs before it leave gaps that must stay gaps when read back.
        words(0x3F0, {0x3FFF, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A,
                      0x000B, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010, 0x0011});
        return storedBytes();
    }

    // Collects the bytes marked as used, keyed by their full address. cUsed has one bit for each
    // byte of a page: offset 10 is bit 2 of cUsed[1]. Unmarked bytes are left out of the map, so a
    // writer that filled gaps with zeros would fail the comparison.
    kytest::ByteImage storedBytes()
    {
        kytest::ByteImage image;
        for (const auto &entry : st().image.cImage)
            for (uint32_t offset = 0; offset < ImagePage::kSize; ++offset)
                if ((entry.second.cUsed[offset >> 3] >> (offset & 7)) & 1)
                    image[uint64_t(entry.first) * ImagePage::kSize + offset] = entry.second.cBytes[offset];
        return image;
    }

    // Returns the .HEX path whatever the format. For the split pair the result is of no use, and
    // the caller names the .HXL and .HXH files itself.
    std::string write(uint8_t format)
    {
        st().image.cHexFormat = format;
        setHexBaseName(st(), cDir.file("prog"));
        EXPECT_TRUE(writeHexFile(st()));
        return cDir.file("prog.HEX");
    }
};

TEST_F(HexReadBackTest, IntelFormats)
{
    kytest::ByteImage expected = smallImage();
    for (uint8_t format : {kHexInhx32, kHexInhx8m}) {
        kytest::SrecordRead read = kytest::srecordRead(write(format));
        ASSERT_TRUE(read.ok) << read.complaint;
        EXPECT_EQ(read.image, expected) << int(format);
    }
    write(kHexInhx8sLow);
    kytest::SrecordRead pair = kytest::srecordReadPair(cDir.file("prog.HXL"), cDir.file("prog.HXH"));
    ASSERT_TRUE(pair.ok) << pair.complaint;
    EXPECT_EQ(pair.image, expected);
}

TEST_F(HexReadBackTest, MotorolaS1)
{
    // Gives the S0 header some text. The comparison shows that this text doesn't end up among the
    // program bytes.
    st().cod.cCodSource = "prog.asm";
    kytest::ByteImage expected = smallImage();
    std::string file = write(kHexS1);
    kytest::SrecordRead read = kytest::srecordRun({file, "-motorola"}, {file, "-motorola", "-o", "-", "-hex_dump"});
    ASSERT_TRUE(read.ok) << read.complaint;
    EXPECT_EQ(read.image, expected);
}

TEST_F(HexReadBackTest, PagesOfAByteDevice)
{
    part().proc.cCoreType = 7;
    st().proc.cAddrUnit = AddrUnit::Byte;
    st().proc.cLastProgramAddress = 0x3FFFF;
    // Each run is 18 bytes. The one from 0xFFF0 crosses into page 1 with its last word, and the
    // one from 0x2FFFE has a single word in page 2 and the rest in page 3.
    for (uint32_t at : {0x0u, 0xFFF0u, 0x10000u, 0x2FFFEu}) {
        st().image.cLocation = at;
        for (uint32_t i = 0; i < 9; ++i)
            storeImageWord(st(), 0x1100 + i);
    }
    // Taken after all four runs, since the run at 0x10000 starts on the word where the run from
    // 0xFFF0 ended.
    kytest::ByteImage expected = storedBytes();
    kytest::SrecordRead read = kytest::srecordRead(write(kHexInhx32));
    ASSERT_TRUE(read.ok) << read.complaint;
    EXPECT_EQ(read.image, expected);
}

} // namespace
