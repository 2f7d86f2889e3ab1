// kyasmwin /o: the object file of the smallest relocatable program, read
// field by field from its bytes, and the listing of its relocated GOTO.

#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Bytes
{
    std::string cImage;

    uint32_t u8(size_t at) const { return at < cImage.size() ? static_cast<unsigned char>(cImage[at]) : 0xFFFFFFFFu; }
    uint32_t u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
    int32_t s16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    int32_t s8(size_t at) const { return static_cast<int8_t>(u8(at)); }
    std::string name(size_t at) const
    {
        std::string text = cImage.substr(at, 8);
        return text.substr(0, text.find('\0'));
    }
};

TEST(KyasmwinObject, SmallestRelocatableProgram)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("prog.asm"), "\tPROCESSOR 3D1039LV\n\tCODE\n\tGOTO L1\nL1\tNOP\n\tEND\n");
    kytest::RunResult run = kytest::runProgram(kytest::binPath("kyasmwin"), {"/q", "/o", "prog"}, dir.path());
    ASSERT_EQ(run.status, 0) << kytest::readFile(dir.file("prog.ERR"));
    const Bytes o{kytest::readFile(dir.file("prog.O"))};

    // File header.
    EXPECT_EQ(o.u16(0), 0x1234u);
    EXPECT_EQ(o.u16(2), 1u);          // sections
    const uint32_t symbols = o.u32(8);
    EXPECT_EQ(o.u32(12), 6u);         // symbol entries
    EXPECT_EQ(o.u16(16), 16u);        // optional header size
    EXPECT_EQ(o.u16(18), 0u);         // flags
    // Optional header: magic, version stamp, the part's code, word widths.
    EXPECT_EQ(o.u16(20), 0x5678u);
    EXPECT_EQ(o.u16(22), 1u);
    EXPECT_EQ(o.u32(24), 0x434Fu);
    EXPECT_EQ(o.u32(28), 14u);
    EXPECT_EQ(o.u32(32), 8u);

    // The one section.
    const size_t section = 36;
    EXPECT_EQ(o.name(section), ".code");
    EXPECT_EQ(o.u32(section + 36), 0x20u);   // flags: code
    EXPECT_EQ(o.u32(section + 16), 4u);      // size in bytes: two words
    EXPECT_EQ(o.u16(section + 32), 1u);      // relocations
    EXPECT_EQ(o.u16(section + 34), 2u);      // line numbers
    // Its relocation: at offset 0, symbol 4 (L1), no offset, RELOCT_GOTO.
    const size_t relocation = o.u32(section + 24);
    EXPECT_EQ(o.u32(relocation), 0u);
    EXPECT_EQ(o.u32(relocation + 4), 4u);
    EXPECT_EQ(o.s16(relocation + 8), 0);
    EXPECT_EQ(o.u16(relocation + 10), 2u);

    // Symbols: .file and its aux entry, .code and its aux entry, L1, .eof.
    auto entry = [&](uint32_t index) { return symbols + 18 * index; };
    EXPECT_EQ(o.name(entry(0)), ".file");
    EXPECT_EQ(o.s16(entry(0) + 12), -2);
    EXPECT_EQ(o.s8(entry(0) + 16), 103);
    EXPECT_EQ(o.u8(entry(0) + 17), 1u);
    EXPECT_EQ(o.name(entry(2)), ".code");
    EXPECT_EQ(o.s8(entry(2) + 16), 109);
    EXPECT_EQ(o.u8(entry(2) + 17), 1u);
    EXPECT_EQ(o.u32(entry(3)), 4u);          // aux: size, relocations, line numbers
    EXPECT_EQ(o.u16(entry(3) + 4), 1u);
    EXPECT_EQ(o.u16(entry(3) + 6), 2u);
    EXPECT_EQ(o.name(entry(4)), "L1");
    EXPECT_EQ(o.u32(entry(4) + 8), 1u);
    EXPECT_EQ(o.s16(entry(4) + 12), 1);
    EXPECT_EQ(o.s8(entry(4) + 16), 6);
    EXPECT_EQ(o.name(entry(5)), ".eof");
    EXPECT_EQ(o.s8(entry(5) + 16), 107);
    EXPECT_EQ(o.cImage.size(), size_t(entry(6)) + o.u32(entry(6)));   // the string table ends the file

    // The GOTO's target is the linker's to fill in.
    const std::string list = kytest::readFile(dir.file("prog.LST"));
    EXPECT_NE(list.find("\r\n0000   2???           00003         GOTO L1\r\n"), std::string::npos) << list;
}

} // namespace
