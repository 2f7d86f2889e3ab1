// Input files held in memory: a large file is mapped, and another process
// may cut it short while it is; a small one or a stream is read.
#include "FileImage.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(1 + i * 7 % 251);  // never zero, so lost bytes show
    return bytes;
}

std::shared_ptr<const FileImage> imageOf(const std::string &path, uint64_t offset)
{
    FILE *stream = std::fopen(path.c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    auto image = FileImage::read(stream, offset);
    // The image does not need the stream any more.
    std::fclose(stream);
    return image;
}

std::string bytesOf(const FileImage &image, uint64_t pos, uint64_t count)
{
    return std::string(reinterpret_cast<const char *>(image.data()) + pos, count);
}

TEST(FileImage, HoldsTheBytesFromItsOffsetOn)
{
    kytest::TempDir dir;
    const std::string bytes = pattern(300000);
    kytest::writeFile(dir.file("big"), bytes);
    kytest::writeFile(dir.file("small"), bytes.substr(0, 1000));
    // Offsets that are no page boundary, as a library member's are.
    for (const auto &[name, offset] : {std::pair<std::string, uint64_t>{"big", 0}, {"big", 5001}, {"small", 17}}) {
        const std::string expected = name == "big" ? bytes.substr(offset) : bytes.substr(offset, 1000 - offset);
        auto image = imageOf(dir.file(name), offset);
        ASSERT_EQ(image->size(), expected.size()) << name << " at " << offset;
        EXPECT_EQ(bytesOf(*image, 0, image->size()), expected) << name << " at " << offset;
        EXPECT_TRUE(image->readable(0, image->size()));
        EXPECT_FALSE(image->readable(1, image->size()));
        EXPECT_FALSE(image->readable(image->size() + 1, 0));
        // Handed back after decoding, the bytes are still there to read.
        image->prefetch(0, image->size());
        image->release(0, image->size());
        EXPECT_EQ(bytesOf(*image, 0, image->size()), expected) << name << " at " << offset;
    }
    auto past = imageOf(dir.file("big"), 400000);
    EXPECT_EQ(past->size(), 0u);
}

// By name: a whole regular file, small (read) or large (mapped); nothing
// that is not a regular file opens. Through a stream: bytes the stream still
// holds unwritten belong to the file.
TEST(FileImage, LoadsByNameAndCountsWhatAStreamHolds)
{
    kytest::TempDir dir;
    const std::string bytes = pattern(300000);
    kytest::writeFile(dir.file("big"), bytes);
    kytest::writeFile(dir.file("small"), bytes.substr(0, 1000));
    kytest::writeFile(dir.file("empty"), "");
    for (const auto &[name, expected] :
         {std::pair<std::string, std::string>{"big", bytes}, {"small", bytes.substr(0, 1000)}, {"empty", ""}}) {
        auto image = FileImage::load(dir.file(name));
        ASSERT_NE(image, nullptr) << name;
        ASSERT_EQ(image->size(), expected.size()) << name;
        EXPECT_EQ(bytesOf(*image, 0, image->size()), expected) << name;
        EXPECT_TRUE(image->readable(0, image->size())) << name;
    }
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const char *name : {"fifo", "missing", ""})
        EXPECT_EQ(FileImage::load(name[0] ? dir.file(name) : dir.path()), nullptr) << name;

    FILE *stream = std::fopen(dir.file("pending").c_str(), "w+b");
    ASSERT_NE(stream, nullptr);
    std::fputs("written", stream);
    auto image = FileImage::read(stream, 2);
    std::fclose(stream);
    EXPECT_EQ(bytesOf(*image, 0, image->size()), "itten");
}

// A mapped file that another process cuts short: reading what it lost must
// not crash. Those bytes read as zero and are no longer readable; what the
// file still holds stays as it was.
TEST(FileImage, MappedFileCutShortMeanwhile)
{
    kytest::TempDir dir;
    const std::string path = dir.file("cut");
    const std::string bytes = pattern(512 * 1024);
    kytest::writeFile(path, bytes);
    auto image = imageOf(path, 0);
    ASSERT_EQ(image->size(), bytes.size());
    EXPECT_EQ(bytesOf(*image, 0, bytes.size()), bytes);

    const uint64_t cut = 100000;
    ASSERT_EQ(truncate(path.c_str(), off_t(cut)), 0);
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    const uint64_t firstLost = (cut + page - 1) / page * page;
    const std::string after = bytesOf(*image, 0, bytes.size());
    EXPECT_EQ(after.substr(0, cut), bytes.substr(0, cut));
    EXPECT_EQ(after.substr(firstLost), std::string(bytes.size() - firstLost, '\0'));
    EXPECT_TRUE(image->readable(0, cut));
    EXPECT_FALSE(image->readable(firstLost, 1));
    EXPECT_FALSE(image->readable(0, bytes.size()));
    // Handing lost pages back and reading them again still does not crash.
    image->release(0, bytes.size());
    EXPECT_EQ(bytesOf(*image, firstLost, page), std::string(page, '\0'));
}

} // namespace
