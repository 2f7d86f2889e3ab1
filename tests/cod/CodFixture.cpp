/*
 * Builds small COD models in memory, turns them into file bytes and parses bytes back into models.
 * codImage and readCod are the two directions: one numbers and writes a model through a temporary
 * directory, the other feeds bytes to the reader through a temporary stream. Both capture stdout,
 * so the library's messages go to the test instead of the console. field16 and setField16 work on
 * the raw image and can check or alter single fields without the library.
 */
#include "CodFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/RunProgram.h"

namespace kytest {

Cod codModel(int directories)
{
    Cod cod;
    for (int d = 0; d < directories; ++d) {
        Directory directory;
        directory.HighAddr = static_cast<int16_t>(d);
        cod.cDirectories.push_back(directory);
        // The three per-directory lists need one entry for each directory, even an empty one,
        // because they are indexed by directory number, as addCode does.
        cod.cRawData.emplace_back();
        cod.cLineInfos.emplace_back();
        cod.cMemoryMaps.emplace_back();
    }
    return cod;
}

void addCode(Cod &cod, int d, int k, unsigned char fill)
{
    Block block;
    for (uint32_t i = 0; i < COD_BLOCK_SIZE; ++i)
        block.bytes()[i] = fill;
    cod.cRawData[size_t(d)][k] = block;
}

LongSymbol longSymbol(const std::string &name, int16_t type, int32_t value)
{
    LongSymbol symbol;
    symbol.NameLen = static_cast<int8_t>(name.size());
    symbol.Name = name;
    symbol.Type = type;
    symbol.Value = value;
    return symbol;
}

std::string codImage(Cod &cod)
{
    TempDir dir;
    const std::string path = dir.file("t.cod");
    // The block numbers and the stamp are set in the model itself, so it must run before write()
    // and again after the model changes.
    cod.preWrite();
    testing::internal::CaptureStdout();
    const bool written = cod.write(path);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(written) << out;
    return readFile(path);
}

CodRead readCod(const std::string &bytes)
{
    FILE *stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    CodRead r;
    testing::internal::CaptureStdout();
    // The stream stands at its end after the fwrite, so the reader has to position it itself.
    r.cod.reset(Cod::make(stream, "t.cod"));
    r.out = testing::internal::GetCapturedStdout();
    std::fclose(stream);
    return r;
}

int16_t field16(const std::string &image, int block, size_t offset)
{
    const size_t at = size_t(block) * COD_BLOCK_SIZE + offset;
    // Both bytes go through uint8_t first, since a signed low byte of 0x80 would otherwise spread
    // ones into the high byte.
    return static_cast<int16_t>(uint8_t(image.at(at)) | (uint8_t(image.at(at + 1)) << 8));
}

void setField16(std::string &image, int block, size_t offset, int16_t value)
{
    const size_t at = size_t(block) * COD_BLOCK_SIZE + offset;
    image.at(at) = static_cast<char>(value & 0xFF);
    image.at(at + 1) = static_cast<char>((uint16_t(value) >> 8) & 0xFF);
}

} // namespace kytest
