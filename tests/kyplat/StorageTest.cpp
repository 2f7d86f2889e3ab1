// Storages in memory and in a folder: streams created, replaced, opened,
// read, written, sought and described.

#include "PlatformFixture.h"

#include "com/ComPtr.h"
#include "com/TaskMem.h"
#include "stg/Storage.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace kp::com;
using namespace kp::stg;

namespace {

// Checks the storage and stream interfaces on two implementations, one in memory and one in a
// folder. A StorageKind pairs a name for the test with a function that opens a storage; the
// fixture calls it on a private temporary folder, and each parameterised test runs once per kind,
// so both must behave alike. A separate test covers what only the folder kind can show: the files
// on disk and reopening them.
struct StorageKind
{
    const char *name;
    std::function<HRESULT(const std::string &folder, IStorage **)> open;
};

class Storage : public ::testing::TestWithParam<StorageKind>
{
protected:
    // Uses EXPECT and not ASSERT, because a failed ASSERT returns without a value and cannot be
    // used in a function that returns one.
    ComPtr<IStorage> open()
    {
        ComPtr<IStorage> storage;
        EXPECT_EQ(GetParam().open(cDir.path() + "/store", storage.put()), S_OK);
        return storage;
    }
    kytest::TempDir cDir;
};

TEST_P(Storage, StreamsRoundTrip)
{
    // Baseline for the check at the end: the name that Stat hands out is a task memory block which
    // the caller must free.
    const size_t blocks = taskMemLiveBlocks();
    ComPtr<IStorage> storage = open();
    {
        // The inner scope releases this stream, opened for exclusive use, before the same name is
        // opened again for reading.
        ComPtr<IStream> stream;
        ASSERT_EQ(storage->CreateStream(u"WavqilStream", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stream.put()), S_OK);
        uint32_t written = 0;
        ASSERT_EQ(stream->Write("0123456789", 10, &written), S_OK);
        EXPECT_EQ(written, 10u);
        uint64_t position = 0;
        // Four back from the end of ten bytes is position 6, so "xy" below replaces "67".
        ASSERT_EQ(stream->Seek(-4, STREAM_SEEK_END, &position), S_OK);
        EXPECT_EQ(position, 6u);
        ASSERT_EQ(stream->Write("xy", 2, nullptr), S_OK);
        // Position 12 lies past the ten bytes written. The next write puts "!" there, bytes 10 and
        // 11 become zero, and the size grows to 13.
        ASSERT_EQ(stream->Seek(12, STREAM_SEEK_SET, nullptr), S_OK);
        ASSERT_EQ(stream->Write("!", 1, nullptr), S_OK) << "writing past the end fills the gap";
        EXPECT_EQ(stream->Seek(-1, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
        // 7 is not one of the three seek origins.
        EXPECT_EQ(stream->Seek(0, 7, nullptr), STG_E_INVALIDFUNCTION);
    }
    ComPtr<IStream> stream;
    ASSERT_EQ(storage->OpenStream(u"WavqilStream", STGM_READ | STGM_SHARE_EXCLUSIVE, stream.put()), S_OK);
    char buffer[32] = {};
    uint32_t read = 0;
    ASSERT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    ASSERT_EQ(read, 13u);
    // Both strings are built with a length, since the filled gap contains null bytes.
    EXPECT_EQ(std::string(buffer, 13), std::string("012345xy89\0\0!", 13));
    ASSERT_EQ(stream->Read(buffer, 4, &read), S_OK);
    EXPECT_EQ(read, 0u) << "a short read at the end is no failure";
    EXPECT_EQ(stream->Write("z", 1, nullptr), STG_E_ACCESSDENIED);

    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.size, 13u);
    EXPECT_EQ(std::u16string(stat.name), u"WavqilStream");
    CoTaskMemFree(stat.name);
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.name, nullptr);
    EXPECT_EQ(taskMemLiveBlocks(), blocks);
}

TEST_P(Storage, CreateReplacesAndOpenFindsOnlyWhatExists)
{
    ComPtr<IStorage> storage = open();
    ComPtr<IStream> stream;
    EXPECT_EQ(storage->OpenStream(u"Cadencer", STGM_READ, stream.put()), STG_E_FILENOTFOUND);
    ASSERT_EQ(storage->CreateStream(u"Cadencer", STGM_WRITE, stream.put()), S_OK);
    ASSERT_EQ(stream->Write("long old content", 16, nullptr), S_OK);
    ASSERT_EQ(storage->CreateStream(u"Cadencer", STGM_WRITE, stream.put()), S_OK);
    ASSERT_EQ(stream->Write("new", 3, nullptr), S_OK);
    // Lets go of the writing stream before the name is opened for reading.
    stream = nullptr;
    ASSERT_EQ(storage->OpenStream(u"Cadencer", STGM_READ, stream.put()), S_OK);
    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    // 3 and not 16: creating an existing stream empties it, where merely overwriting would leave
    // the tail of the old content.
    EXPECT_EQ(stat.size, 3u);
    EXPECT_EQ(storage->OpenStream(u"cadencer", STGM_READ, stream.put()), STG_E_FILENOTFOUND)
        << "stream names are exact";
}

TEST_P(Storage, BadNamesAreRefused)
{
    ComPtr<IStorage> storage = open();
    // The last name has 32 characters, one more than allowed; the 31 characters at the end of this
    // test are accepted.
    for (const char16_t *name : {u"", u".", u"..", u"a/b", u"a\\b", u"a:b", u"tab\there", u"a!",
                                 u"12345678901234567890123456789012"}) {
        ComPtr<IStream> stream;
        EXPECT_EQ(storage->CreateStream(name, STGM_WRITE, stream.put()), STG_E_INVALIDNAME);
        EXPECT_EQ(storage->OpenStream(name, STGM_READ, stream.put()), STG_E_INVALIDNAME);
    }
    ComPtr<IStream> stream;
    EXPECT_EQ(storage->CreateStream(nullptr, STGM_WRITE, stream.put()), STG_E_INVALIDNAME);
    // The name is valid here, so the refusal comes from the two access modes combined.
    EXPECT_EQ(storage->CreateStream(u"x", STGM_WRITE | STGM_READWRITE, stream.put()), STG_E_INVALIDFLAG);
    EXPECT_EQ(storage->CreateStream(u"1234567890123456789012345678901", STGM_WRITE, stream.put()), S_OK);
}

// The last function supplies the suffix of the test names, as in
// "Kinds/Storage.StreamsRoundTrip/Folder".
INSTANTIATE_TEST_SUITE_P(
    Kinds, Storage,
    ::testing::Values(StorageKind{"Memory", [](const std::string &, IStorage **s) { return createMemoryStorage(s); }},
                      StorageKind{"Folder",
                                  [](const std::string &folder, IStorage **s) {
                                      // The second argument asks for the folder to be created;
                                      // with false, opening a folder that does not exist fails.
                                      return openFolderStorage(folder, true, s);
                                  }}),
    [](const ::testing::TestParamInfo<StorageKind> &info) { return std::string(info.param.name); });

TEST(FolderStorage, KeepsOneFilePerStreamAcrossOpenings)
{
    kytest::TempDir dir;
    const std::string folder = dir.path() + "/workspace";
    ComPtr<IStorage> storage;
    EXPECT_EQ(openFolderStorage(folder, false, storage.put()), STG_E_PATHNOTFOUND);
    ASSERT_EQ(openFolderStorage(folder, true, storage.put()), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(storage->CreateStream(u"WavqilStream", STGM_WRITE, stream.put()), S_OK);
    ASSERT_EQ(stream->Write("path", 4, nullptr), S_OK);
    // Both the stream and the storage are released, so the second opening has just the files on
    // disk to go by.
    stream = nullptr;
    storage = nullptr;
    EXPECT_EQ(kytest::readFile(folder + "/WavqilStream"), "path");

    ASSERT_EQ(openFolderStorage(folder, false, storage.put()), S_OK);
    ASSERT_EQ(storage->OpenStream(u"WavqilStream", STGM_READ, stream.put()), S_OK);
    char buffer[8];
    uint32_t read = 0;
    ASSERT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(std::string(buffer, read), "path");
    // A file put there by other means, even an empty one, counts as a stream.
    kytest::writeFile(folder + "/x", "");
    EXPECT_EQ(storage->OpenStream(u"x", STGM_READ, stream.put()), S_OK);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    EXPECT_EQ(storage->OpenStream(u"sub", STGM_READ, stream.put()), STG_E_FILENOTFOUND) << "a folder is no stream";
}

} // namespace
