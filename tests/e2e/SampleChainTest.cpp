// The sample program of examples/ through the whole tool chain, as the
// main job runs it: both modules assembled with /o, linked with the sample
// script and a map, converted to Intel HEX and to a COD file, dumped. Every
// step must succeed, and the hex file, the COD file and the linked object
// must hold the same program bytes.

#include "Cod.h"
#include "Coff.h"
#include "ky2hex/SrecordCheck.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kytest::RunResult;

RunResult step(const std::string &program, const std::vector<std::string> &args, const std::string &dir)
{
    return kytest::runProgram(kytest::binPath(program), args, dir);
}

TEST(SampleChain, SourceToHexCodAndDumps)
{
    kytest::TempDir dir;
    for (const char *name : {"main.asm", "tables.asm", "sample.inc", "sample.lkr"}) {
        const std::string text = kytest::readFile(std::string(KY_SOURCE_DIR) + "/examples/" + name);
        ASSERT_FALSE(text.empty()) << name;
        kytest::writeFile(dir.file(name), text);
    }

    for (const char *module : {"main", "tables"}) {
        const RunResult assembled = step("kyasmwin", {"/q", "/o", std::string(module) + ".asm"}, dir.path());
        EXPECT_EQ(assembled.status, 0) << module;
        // The sample assembles without a single report.
        EXPECT_EQ(kytest::readFile(dir.file(std::string(module) + ".ERR")), "") << module;
        ASSERT_TRUE(kytest::fileExists(dir.file(std::string(module) + ".O"))) << module;
    }
    RunResult linked = step("kylink", {"/q", "sample.lkr", "main.O", "tables.O", "/o", "sample.o", "/m", "sample.map"},
                            dir.path());
    ASSERT_EQ(linked.status, 0) << linked.out;
    const std::string map = kytest::readFile(dir.file("sample.map"));
    for (const char *text : {"MAIN", "TABLES", ".cinit", ".idata", ".udata", ".config", "square", "pause", "step"})
        EXPECT_NE(map.find(text), std::string::npos) << text;
    ASSERT_EQ(step("ky2hex", {"/q", "/a", "INHX32", "sample.o"}, dir.path()).status, 0);
    ASSERT_EQ(step("ky2cod", {"/q", "sample.o"}, dir.path()).status, 0);

    const RunResult coffDump = step("kycoff", {"sample.o"}, dir.path());
    EXPECT_EQ(coffDump.status, 0);
    EXPECT_NE(coffDump.out.find("Coff::verify() PASSED."), std::string::npos);
    const RunResult codDump = step("kycod", {"sample.cod"}, dir.path());
    EXPECT_EQ(codDump.status, 0);
    for (const char *text : {"Processor=4D1190K", "Name=       square,", "FileName=", "main.asm", "tables.asm"})
        EXPECT_NE(codDump.out.find(text), std::string::npos) << text;

    // The program bytes of the linked object: code and ROM data at their
    // word addresses (two bytes a word on this 14-bit part).
    std::unique_ptr<Coff> object = Coff::read(dir.file("sample.o"));
    ASSERT_TRUE(object);
    kytest::ByteImage expected;
    for (const auto &[name, header] : object->cScnHdr) {
        const Coff::ScnType type = Coff::getScnType(header);
        if (type != Coff::text && type != Coff::romdata)
            continue;
        const Data &contents = object->cRawData[name];
        for (uint32_t b = 0; b < contents.size(); ++b)
            expected[uint64_t(header.s_paddr) * 2 + b] = contents.bytes()[b];
    }
    // Reset vector, both modules' code, the table and the configuration word.
    EXPECT_GT(expected.size(), 150u);
    EXPECT_TRUE(expected.count(0) && expected.count(0x1000) && expected.count(0x400E));

    const kytest::SrecordRead hex = kytest::srecordRead(dir.file("sample.hex"));
    ASSERT_TRUE(hex.ok) << hex.complaint;
    EXPECT_EQ(hex.image, expected);

    std::unique_ptr<Cod> cod(Cod::make(dir.file("sample.cod").c_str()));
    ASSERT_TRUE(cod);
    kytest::ByteImage stored;
    for (size_t d = 0; d < cod->cDirectories.size() && d < cod->cRawData.size(); ++d)
        for (const auto &[index, block] : cod->cRawData[d])
            for (uint32_t b = 0; b < COD_BLOCK_SIZE; ++b) {
                const uint64_t address = (uint64_t(uint16_t(cod->cDirectories[d].HighAddr)) << 16) + index * 512 + b;
                if (expected.count(address))
                    stored[address] = block.bytes()[b];
            }
    EXPECT_EQ(stored, expected);
}

} // namespace
