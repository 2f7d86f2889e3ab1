// kyasmwin /o: the object file of the smallest relocatable program, read
// field by field from its bytes, and the listing of its relocated GOTO.

#include "Coff.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    kytest::RunResult run = kytest::runKyasmwin({"/q", "/o", "prog"}, dir.path());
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

// Line numbers name the file each word came from, across sections and an
// include file read twice (whose entries all name its last ".file", as
// pass 1 left it), and every spool lands where its section header says.
TEST(KyasmwinObject, LineNumbersFollowTheFileAcrossSections)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("part.inc"), "\tMOVLW 1\n\tMOVLW 2\n");
    kytest::writeFile(dir.file("prog.asm"), "\tPROCESSOR 3D1039LV\n"
                                            "\tEXTERN far\n"
                                            "one\tCODE\t0x10\n"
                                            "\tNOP\n"
                                            "\tINCLUDE \"part.inc\"\n"
                                            "\tNOP\n"
                                            "two\tCODE\t0x40\n"
                                            "\tDW 0x101, 0x202\n"
                                            "\tINCLUDE \"part.inc\"\n"
                                            "\tGOTO far\n"
                                            "\tEND\n");
    kytest::RunResult run = kytest::runKyasmwin({"/q", "/o", "prog"}, dir.path());
    ASSERT_EQ(run.status, 0) << kytest::readFile(dir.file("prog.ERR"));
    std::unique_ptr<Coff> coff = Coff::read(dir.file("prog.O"));
    ASSERT_NE(coff, nullptr);
    EXPECT_TRUE(coff->verify());

    // The ".file" entries by index, each with the name in its aux entry.
    std::vector<std::pair<uint32_t, std::string>> files;
    const Coff::SymbolTbl &symbols = coff->cSymbolTbl;
    for (uint32_t i = 0; i + 1 < symbols.size(); ++i) {
        if (symbols[i].n_sclass != 103)
            continue;
        unsigned char bytes[18];
        encode(symbols[i + 1], bytes);
        aux_file aux;
        decode(bytes, aux);
        files.push_back({i, Coff::getName(aux, coff->cStringTbl)});
    }
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].first, 0u);
    const uint32_t main = files[0].first;
    const uint32_t part = files[2].first;
    EXPECT_NE(files[2].second.find("part.inc"), std::string::npos);

    struct Expected
    {
        uint32_t file;
        uint16_t line;
        uint32_t address;
    };
    const std::vector<std::pair<std::string, std::vector<Expected>>> sections = {
        {"one", {{main, 4, 0x10}, {part, 1, 0x11}, {part, 2, 0x12}, {main, 6, 0x13}}},
        {"two", {{main, 8, 0x40}, {main, 8, 0x41}, {part, 1, 0x42}, {part, 2, 0x43}, {main, 10, 0x44}}},
    };
    for (const auto &[name, expected] : sections) {
        SCOPED_TRACE(name);
        const Coff::LineList &lines = coff->cLineInfo[name];
        ASSERT_EQ(lines.size(), expected.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].l_srcndx, expected[i].file) << i;
            EXPECT_EQ(lines[i].l_lnno, expected[i].line) << i;
            EXPECT_EQ(lines[i].l_paddr, expected[i].address) << i;
        }
        EXPECT_EQ(coff->cRawData[name].size(), 2 * expected.size());
    }
    ASSERT_EQ(coff->cRawData["two"].size(), 10u);
    const unsigned char *data = coff->cRawData["two"].bytes();
    EXPECT_EQ(data[0], 0x01);
    EXPECT_EQ(data[1], 0x01);
    EXPECT_EQ(data[2], 0x02);
    EXPECT_EQ(data[3], 0x02);
    ASSERT_EQ(coff->cRelocInfo["two"].size(), 1u);
    EXPECT_EQ(coff->cRelocInfo["two"][0].r_vaddr, 8u);
}

} // namespace
