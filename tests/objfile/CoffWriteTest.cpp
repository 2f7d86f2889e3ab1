// Laying out and writing object files: positions, function line pointers,
// every write failure, the trace output and the counts that do not fit.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "Coff.h"
#include "UtDebug.h"
#include "UtError.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

namespace {

using kytest::CoffBuilder;
using kytest::recordImage;

std::string imageOf(Coff &coff, int32_t base = 0, long *endPos = nullptr)
{
    return kytest::streamImage(coff, base, endPos);
}

TEST(CoffWrite, EmptyModel)
{
    Coff c;
    c.cFileHdr.f_opthdr = OPTHSZ;
    EXPECT_EQ(c.size(), 40u);
    const uint32_t before = uint32_t(std::time(nullptr));
    ASSERT_TRUE(c.preWrite());
    EXPECT_EQ(c.cFileHdr.f_magic, COFF_MAGIC);
    EXPECT_EQ(c.cFileHdr.f_nscns, 0);
    EXPECT_EQ(c.cFileHdr.f_nsyms, 0u);
    EXPECT_EQ(c.cFileHdr.f_symptr, 0u);
    EXPECT_GE(c.cFileHdr.f_timdat, before);
    EXPECT_LE(c.cFileHdr.f_timdat, uint32_t(std::time(nullptr)));
    c.cFileHdr.f_timdat = 0;
    const std::string expected =
        recordImage<filehdr, FILHSZ>(c.cFileHdr) + std::string(16, '\0') + std::string("\4\0\0\0", 4);
    EXPECT_EQ(imageOf(c), expected);
}

// Sections in number order whatever their names; a bss section and an
// empty one take no raw bytes; sections without entries leave no gap.
TEST(CoffWrite, LayoutByteForByte)
{
    CoffBuilder b;
    b.section(".b", STYP_TEXT, {1, 2});
    b.bssSection(".a", 16);
    b.section(".z", STYP_DATA);
    b.section(".d", STYP_DATA, {3});
    b.symbol("a_long_symbol", 7, 1, 0, C_EXT);
    b.reloc(".b", 0, 0, RELOCT_CALL);
    b.reloc(".d", 0, 0, RELOCT_ALL, 1);
    b.line(".b", 0, 1, 0);
    b.line(".d", 0, 2, 0);
    b.line(".d", 0, 3, 0);
    Coff &c = b.coff();
    c.cFileHdr.f_flags = F_EXEC;
    ASSERT_TRUE(c.preWrite());
    c.cFileHdr.f_timdat = 0x11223344;

    const scnhdr &sb = c.cScnHdr.at(".b"), &sa = c.cScnHdr.at(".a"), &sz = c.cScnHdr.at(".z"), &sd = c.cScnHdr.at(".d");
    EXPECT_EQ(sb.s_scnptr, 196u);
    EXPECT_EQ(sa.s_size, 16u);
    EXPECT_EQ(sa.s_scnptr, 0u);
    EXPECT_EQ(sz.s_size, 0u);
    EXPECT_EQ(sz.s_scnptr, 0u);
    EXPECT_EQ(sd.s_scnptr, 198u);
    EXPECT_EQ(sb.s_relptr, 199u);
    EXPECT_EQ(sa.s_relptr, 0u);
    EXPECT_EQ(sa.s_nreloc, 0);
    EXPECT_EQ(sd.s_relptr, 211u);
    EXPECT_EQ(sb.s_lnnoptr, 223u);
    EXPECT_EQ(sz.s_lnnoptr, 0u);
    EXPECT_EQ(sd.s_lnnoptr, 239u);
    EXPECT_EQ(sd.s_nlnno, 2);
    EXPECT_EQ(c.cFileHdr.f_symptr, 271u);
    EXPECT_EQ(c.cFileHdr.f_nscns, 4);
    // Sections without entries gained empty ones.
    EXPECT_EQ(c.cRawData.at(".z").size(), 0u);
    EXPECT_TRUE(c.cRelocInfo.at(".a").empty());
    EXPECT_TRUE(c.cLineInfo.at(".z").empty());

    std::string expected = recordImage<filehdr, FILHSZ>(c.cFileHdr) + recordImage<opthdr, OPTHSZ>(c.cOptHdr);
    for (const char *name : {".b", ".a", ".z", ".d"})
        expected += recordImage<scnhdr, SCNHSZ>(c.cScnHdr.at(name));
    expected += std::string("\1\2\3", 3);
    expected += recordImage<reloc, RELSZ>(c.cRelocInfo.at(".b")[0]) + recordImage<reloc, RELSZ>(c.cRelocInfo.at(".d")[0]);
    expected += recordImage<coff_lineno, LINESZ>(c.cLineInfo.at(".b")[0]);
    for (const auto &l : c.cLineInfo.at(".d"))
        expected += recordImage<coff_lineno, LINESZ>(l);
    expected += recordImage<syment, SYMESZ>(c.cSymbolTbl[0]);
    expected += std::string("\22\0\0\0a_long_symbol\0", 18);
    EXPECT_EQ(imageOf(c), expected);
    EXPECT_EQ(c.size(), expected.size());
}

TEST(CoffWrite, SizeIsWhatWriteWrites)
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {1, 2, 3});
    b.symbol("s", 0, 1, 0, C_EXT);
    b.image();
    Coff &c = b.coff();
    // Changed after the layout: size() follows the contents, not the headers.
    c.cRawData[".code"] = Data(100);
    b.symbol("another_long_one", 0, 1, 0, C_EXT);
    b.reloc(".code", 0, 0, RELOCT_LOW);
    EXPECT_EQ(c.size(), imageOf(c).size());
    ASSERT_TRUE(c.preWrite());
    EXPECT_EQ(c.size(), imageOf(c).size());
}

// After a layout, the writer reuses preWrite's view of the sections only
// while the model still has the same ones: sections added or removed since
// (without reindex) and lists that grew must be written as they are now,
// exactly as a fresh copy of the model writes them.
TEST(CoffWrite, ChangesAfterTheLayoutAreWrittenAsTheyAreNow)
{
    struct Case
    {
        const char *what;
        std::function<void(Coff &)> change;
        size_t sections;  // section headers the image must hold
    };
    const std::vector<Case> cases = {
        {"nothing", [](Coff &) {}, 3},
        {"relocation added", [](Coff &c) { c.cRelocInfo.at(".b").push_back(reloc{}); }, 3},
        {"contents replaced", [](Coff &c) { c.cRawData.at(".b") = Data(40); }, 3},
        {"section added",
         [](Coff &c) {
             c.cScnNum[4] = ".n";
             c.cRawData[".n"] = Data(8);
         },
         4},
        {"section removed",
         [](Coff &c) {
             c.cScnNum.erase(2);
             c.cScnHdr.erase(".a");
             c.cRawData.erase(".a");
             c.cRelocInfo.erase(".a");
             c.cLineInfo.erase(".a");
         },
         2},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        CoffBuilder b;
        // Numbers not in name order: the index must still pair them right.
        b.section(".z", STYP_TEXT, {1, 2, 3});
        b.section(".a", STYP_DATA, {4});
        b.section(".b", STYP_DATA, {5, 6});
        b.reloc(".b", 0, 0, RELOCT_CALL);
        b.line(".z", 0, 1, 0);
        Coff &c = b.coff();
        ASSERT_TRUE(c.preWrite());
        test.change(c);
        Coff fresh(c);
        const std::string expected = imageOf(fresh);
        EXPECT_EQ(c.size(), expected.size());
        EXPECT_EQ(imageOf(c), expected);
        EXPECT_EQ(c.cScnIndex.size(), test.sections);
    }
}

// A large object read and written again, with and without a layout pass,
// gives the same bytes: contents shared with the input image, the string
// table taken over as one block and the records encoded in blocks must
// still add up to the image the model describes.
TEST(CoffWrite, LargeObjectRoundTripsByteForByte)
{
    CoffBuilder b;
    b.timestamp(1234567);
    for (int n = 1; n <= 300; ++n) {
        const std::string name = n % 3 ? ".s" + std::to_string(n) : "a_long_section_" + std::to_string(n);
        std::vector<uint8_t> bytes(size_t(n * 7 % 500), uint8_t(n));
        if (n % 10 == 0)
            b.bssSection(name, uint32_t(n * 100));
        else
            b.section(name, STYP_TEXT, bytes, uint32_t(n * 1000));
        const uint32_t function = b.symbol("function_" + std::to_string(n), 0, int16_t(n), DT_FCN << 4, C_EXT);
        b.aux(aux_fcn{});
        b.aux(aux_fcn_calls{NO_CALLEE, 0, {}});
        for (int k = 0; k < 60; ++k) {
            const uint32_t label = b.symbol("label_" + std::to_string(n * 100 + k), uint32_t(k), int16_t(n), 0, C_EXT);
            b.reloc(name, uint32_t(k * 2), label, RELOCT_CALL, int16_t(-k));
            b.line(name, 0, uint16_t(k + 1), uint32_t(k * 2), function);
        }
    }
    b.fileSymbol("a_source_file_name.asm");
    const std::string image = b.image();
    ASSERT_GT(image.size(), 500000u);

    FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(image.data(), 1, image.size(), stream);
    std::unique_ptr<Coff> coff = Coff::read(stream, 0, "big.o");
    std::fclose(stream);
    ASSERT_TRUE(coff);
    EXPECT_EQ(coff->size(), image.size());
    EXPECT_EQ(kytest::streamImage(*coff), image);
    ASSERT_TRUE(coff->preWrite());
    coff->cFileHdr.f_timdat = 1234567;
    EXPECT_EQ(kytest::streamImage(*coff), image);
}

// Small images go through the stream's buffer, large ones (many sections
// of contents) straight to its file: either way at the base, the stream
// standing right after the image so that what follows lands there.
TEST(CoffWrite, StreamFormWritesAtItsBase)
{
    for (const int sections : {1, 200}) {
        SCOPED_TRACE(sections);
        CoffBuilder b;
        for (int n = 1; n <= sections; ++n)
            b.section(".s" + std::to_string(n), STYP_TEXT, std::vector<uint8_t>(size_t(n % 7 == 0 ? 3 : 2000), uint8_t(n)));
        b.symbol("s", 0, 1, 0, C_EXT);
        const std::string alone = b.image();
        FILE *stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        std::fputs("head", stream);
        ASSERT_TRUE(b.coff().write(stream, 1000));
        EXPECT_EQ(std::ftell(stream), long(1000 + alone.size()));
        std::fputs("tail", stream);
        std::fseek(stream, 0, SEEK_END);
        std::string bytes(size_t(std::ftell(stream)), '\0');
        std::rewind(stream);
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
        std::fclose(stream);
        EXPECT_EQ(bytes.substr(0, 4), "head");
        EXPECT_EQ(bytes.substr(1000, alone.size()), alone);
        EXPECT_EQ(bytes.substr(1000 + alone.size()), "tail");
    }
}

// A large image whose file refuses the bytes is reported by the part that
// failed, as a small one is.
TEST(CoffWrite, LargeImageOnAFullDevice)
{
    CoffBuilder b;
    for (int n = 1; n <= 200; ++n)
        b.section(".s" + std::to_string(n), STYP_TEXT, std::vector<uint8_t>(2000, uint8_t(n)));
    b.image();
    Coff &c = b.coff();
    c.cName = "out.o";
    FILE *full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(c.write(full, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    std::fclose(full);
    EXPECT_EQ(out, "Error - Coff file 'out.o' could not write file header.\n");
}

TEST(CoffWrite, OptionalHeaderAlwaysTakesSixteenBytes)
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {1});
    b.coff().cFileHdr.f_opthdr = 0;
    std::string image = b.image();
    EXPECT_EQ(kytest::peek16(image, 16), 0);
    EXPECT_EQ(b.coff().cScnHdr.at(".code").s_scnptr, 76u);
    EXPECT_EQ(image.size(), 77u + 4);
}

// x_lnnoptr of the aux_fcn entry that a preset value lets us follow.
uint32_t lnnoptr(const Coff &c, size_t symbol)
{
    return asAux<aux_fcn>(c.cSymbolTbl[symbol + 1]).x_lnnoptr;
}

TEST(CoffWrite, FunctionLinePointers)
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {0, 0});
    b.symbol(".code", 0, 1, 0, C_STAT);
    b.aux(aux_scn{});
    const uint32_t f = b.symbol("f", 0, 1, DT_FCN << 4, C_EXT);  // index 2
    b.aux(aux_fcn{});
    const uint32_t g = b.symbol("g", 0, 1, DT_FCN << 4, C_EXT);  // index 4, three aux entries
    b.aux(aux_fcn{});
    b.aux(aux_fcn_calls{});
    b.aux(aux_fcn_calls{});
    const uint32_t h = b.symbol("h", 0, 1, DT_FCN << 4, C_EXT);  // index 8: found only by n_numaux
    b.aux(aux_fcn{});
    aux_fcn preset;
    preset.x_lnnoptr = 0x1234;
    std::vector<uint32_t> away;
    for (int16_t scnum : {0, -1, 99}) {
        away.push_back(b.symbol("away", 0, scnum, DT_FCN << 4, C_EXT));
        b.aux(preset);
    }
    ASSERT_EQ(f, 2u);
    ASSERT_EQ(g, 4u);
    ASSERT_EQ(h, 8u);
    b.line(".code", 0, 1, 0, 9);
    b.line(".code", 0, 2, 0, 4);  // g at 1 and 5: the last wins
    b.line(".code", 0, 3, 0);
    b.line(".code", 0, 4, 0, f);  // f at 3
    b.line(".code", 0, 5, 0, h);
    b.line(".code", 0, 6, 0, g);
    b.line(".code", 0, 7, 0);
    b.coff().cLineInfo[".code"][6].l_fcnndx = h;  // flag clear: does not count
    b.image();
    const Coff &c = b.coff();
    const uint32_t base = c.cScnHdr.at(".code").s_lnnoptr;
    EXPECT_EQ(lnnoptr(c, f), base + 48);
    EXPECT_EQ(lnnoptr(c, g), base + 80);
    EXPECT_EQ(lnnoptr(c, h), base + 64);
    for (uint32_t index : away)
        EXPECT_EQ(lnnoptr(c, index), 0x1234u);
    EXPECT_EQ(c.cScnHdr.size(), 1u);
}

TEST(CoffWrite, FunctionLinePointersComeOnlyFromTheFunctionsSection)
{
    CoffBuilder b;
    b.section(".a", STYP_TEXT, {0});
    b.section(".b", STYP_TEXT, {0});
    const uint32_t f = b.symbol("f", 0, 1, DT_FCN << 4, C_EXT);
    b.aux(aux_fcn{});
    b.line(".a", 0, 1, 0, f);
    b.line(".a", 0, 2, 0);
    b.line(".b", 0, 3, 0, f);  // names f, but f lives in .a
    b.line(".b", 0, 4, 0, 1);  // f's aux entry: no function
    b.line(".b", 0, 5, 0, 77);  // past the table
    b.image();
    EXPECT_EQ(lnnoptr(b.coff(), f), b.coff().cScnHdr.at(".a").s_lnnoptr);
}

TEST(CoffWrite, FunctionWhoseAuxEntryIsMissing)
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {0});
    b.symbol("f", 0, 1, DT_FCN << 4, C_EXT);
    b.coff().cSymbolTbl.back().n_numaux = 2;  // claims entries the table lacks
    b.line(".code", 0, 1, 0, 0);
    b.image();
    EXPECT_EQ(b.coff().cSymbolTbl.size(), 1u);
}

// A stream that takes `limit` bytes and fails every write after them.
struct LimitedFile
{
    size_t pos = 0;
    size_t limit = 0;
};

ssize_t limitedWrite(void *cookie, const char *, size_t size)
{
    auto *f = static_cast<LimitedFile *>(cookie);
    if (f->pos + size > f->limit)
        return -1;
    f->pos += size;
    return ssize_t(size);
}

int limitedSeek(void *cookie, off64_t *offset, int whence)
{
    auto *f = static_cast<LimitedFile *>(cookie);
    if (whence != SEEK_SET)
        return -1;
    f->pos = size_t(*offset);
    return 0;
}

TEST(CoffWrite, EveryWriteFailureGetsItsMessage)
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {1, 2});
    b.symbol("a_long_symbol", 0, 1, 0, C_EXT);
    b.reloc(".code", 0, 0, RELOCT_CALL);
    b.line(".code", 0, 1, 0);
    b.image();
    Coff &c = b.coff();
    c.cName = "out.o";
    const scnhdr &h = c.cScnHdr.at(".code");
    const size_t strings = c.cFileHdr.f_symptr + SYMESZ;
    struct Case
    {
        size_t limit;
        const char *message;
    } cases[] = {
        {10, "could not write file header."},
        {30, "could not write optional file header."},
        {50, "could not write section header."},
        {h.s_scnptr + 1, "could not write raw data."},
        {h.s_relptr + 1, "could not write reloc."},
        {h.s_lnnoptr + 1, "could not write lineinfo."},
        {c.cFileHdr.f_symptr + 1, "could not write symbol."},
        {strings + 2, "could not write string table length."},
        {strings + 6, "could not write string."},
    };
    for (const Case &k : cases) {
        LimitedFile file;
        file.limit = k.limit;
        FILE *stream = fopencookie(&file, "wb", {nullptr, limitedWrite, limitedSeek, nullptr});
        ASSERT_NE(stream, nullptr);
        std::setvbuf(stream, nullptr, _IONBF, 0);
        int before = Error::errors();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.write(stream, 0)) << k.message;
        std::string out = testing::internal::GetCapturedStdout();
        std::fclose(stream);
        EXPECT_EQ(out, std::string("Error - Coff file 'out.o' ") + k.message + "\n");
        EXPECT_EQ(Error::errors(), before + 1);
    }
}

TEST(CoffWrite, ByNameWritesTheFileOrNothing)
{
    kytest::TempDir dir;
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {1, 2, 3});
    b.name(dir.file("x.o"));
    const std::string image = b.image();
    ASSERT_TRUE(b.coff().write());
    EXPECT_EQ(kytest::readFile(dir.file("x.o")), image);

    b.name(dir.file("missing/x.o"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(b.coff().write());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error - Could not open Coff file '" + dir.file("missing/x.o") + "' for writing.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

    // No name, or a folder's: refused as the opening would be, and nothing
    // is left in the folder.
    for (const std::string &name : {std::string(), dir.file("sub"), dir.file("sub/")}) {
        std::filesystem::create_directories(dir.file("sub"));
        b.name(name);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(b.coff().write()) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error - Could not open Coff file '" + name + "' for writing.\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub"))) << name;
    }
}

// Run in a child: the file-size limit makes the write fail part-way.
bool writeUnderSizeLimit(Coff &coff, const kytest::TempDir &dir, rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::cout.rdbuf(std::cerr.rdbuf());
    bool written = coff.write();
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file() ? 1 : 0;
    return !written && files == 1 && kytest::readFile(dir.file("x.o")) == "older";
}

// A write that fails part-way leaves no partial file, and an older file of
// that name as it was: whether a write call fails, or only the flush of
// what the stream had buffered.
TEST(CoffWriteDeathTest, FailedWriteLeavesNothingBehind)
{
    struct Case
    {
        size_t contents;
        rlim_t limit;
        const char *message;
    } cases[] = {
        {100000, 4096, "Error - Coff file '.*x.o' could not write raw data."},
        {1000, 100, "Error - Coff file '.*x.o' could not be written."},
        // Large enough to go to the file without the stream's buffer.
        {400000, 300000, "Error - Coff file '.*x.o' could not write raw data."},
    };
    for (const Case &k : cases) {
        kytest::TempDir dir;
        kytest::writeFile(dir.file("x.o"), "older");
        CoffBuilder b;
        b.section(".code", STYP_TEXT, std::vector<uint8_t>(k.contents, 0x5A));
        b.name(dir.file("x.o"));
        b.image();
        EXPECT_EXIT(std::exit(writeUnderSizeLimit(b.coff(), dir, k.limit) ? 0 : 2), ::testing::ExitedWithCode(0),
                    k.message);
    }
}

TEST(CoffWrite, CountsThatDoNotFitAreRefused)
{
    kytest::TempDir dir;
    struct Case
    {
        const char *what;
        std::function<void(CoffBuilder &)> fill;
        std::string message;
    } cases[] = {
        {"sections",
         [](CoffBuilder &b) {
             for (int i = 0; i <= 0xFFFF; ++i)
                 b.coff().cScnNum[i + 1] = ".s" + std::to_string(i);
         },
         " has more than 65535 sections."},
        {"relocations",
         [](CoffBuilder &b) {
             b.section(".code", STYP_TEXT, {0});
             b.coff().cRelocInfo[".code"].resize(0x10000);
         },
         ", section '.code' has more than 65535 relocation entries."},
        {"line numbers",
         [](CoffBuilder &b) {
             b.section(".code", STYP_TEXT, {0});
             b.coff().cLineInfo[".code"].resize(0x10000);
         },
         ", section '.code' has more than 65535 line numbers."},
        // Zero-filled contents cost no memory until written, which they
        // never are: 4 GiB cannot be addressed by the file's positions.
        {"image of 4 GiB",
         [](CoffBuilder &b) {
             b.section(".a", STYP_TEXT);
             b.section(".b", STYP_TEXT);
             b.coff().cRawData[".a"] = Data(0xC0000000u);
             b.coff().cRawData[".b"] = Data(0x40000000u - 36 - 80 - 4);
             EXPECT_EQ(b.coff().size(), uint64_t(1) << 32);
         },
         " is too large to be written (4 GiB or more)."},
    };
    for (const Case &k : cases) {
        CoffBuilder b;
        b.name(dir.file("x.o"));
        k.fill(b);
        const std::string expected = "Error - Coff file '" + dir.file("x.o") + "'" + k.message + "\n";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(b.coff().preWrite()) << k.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected) << k.what;
        EXPECT_EQ(b.coff().cFileHdr.f_nscns, 0) << k.what;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(b.coff().write()) << k.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected) << k.what;
        EXPECT_FALSE(kytest::fileExists(dir.file("x.o"))) << k.what;
    }
}

class CoffTrace : public ::testing::Test
{
protected:
    void TearDown() override { Debug::cleanup(); }
};

TEST_F(CoffTrace, LayoutSizeAndFunctionPointers)
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {1, 2});
    b.symbol("long_function_name", 0, 1, DT_FCN << 4, C_EXT);
    b.aux(aux_fcn{});
    b.reloc(".code", 0, 0, RELOCT_CALL);
    b.line(".code", 0, 5, 0, 0);
    const char *layout = "secHdrStart=0x00000024, secHdrLength=0x00000028\n"
                         "rawDataStart=0x0000004c, rawDataLength=0x00000002\n"
                         "relocStart=0x0000004e, relocLength=0x0000000c\n"
                         "lineStart=0x0000005a, lineLength=0x00000010\n"
                         "symbolStart=0x0000006a, symbolLength=0x00000024\n"
                         "stringStart=0x0000008e, stringLength=0x00000017\n";

    Coff quiet = b.coff();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(quiet.preWrite());
    EXPECT_EQ(quiet.size(), 0xa5u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Debug("Coff::preWrite", 1);
    Debug("Coff::size", 1);
    Debug("Coff::fixupAuxFcns", 1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(b.coff().preWrite());
    b.coff().size();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("\nCoff::preWrite\n") + layout +
                  "scnNum=1, secName=.code\n"
                  "raw data: size=0x00000002, ptr=0x0000004c\n"
                  "reloc: num=1, ptr=0x0000004e\n"
                  "line: num=1, ptr=0x0000005a\n"
                  "Coff::fixupAuxFcns() - symbol 'long_function_name' in section '.code'  from 0x00000000 to "
                  "0x0000005a\n"
                  "\nCoff::size\n" +
                  layout + "fileLength=0x000000a5\n");
}

// The trace visits the functions one by one in table order: its pointers
// must be the ones the quiet pass sets, on a model where lines name
// functions out of order, more than once, in other sections and not at all.
TEST_F(CoffTrace, FunctionPointersAgreeWithTheQuietPass)
{
    CoffBuilder b;
    for (const char *name : {".s1", ".s2", ".s3"})
        b.section(name, STYP_TEXT, {0});
    std::vector<uint32_t> entries;
    uint32_t state = 7;
    auto next = [&state](uint32_t range) { return (state = state * 1103515245u + 12345u) / 65536u % range; };
    for (int i = 0; i < 60; ++i) {
        const int16_t scnum = int16_t(1 + next(4));  // 4: no such section
        entries.push_back(b.symbol("f" + std::to_string(i), 0, scnum, i % 5 ? DT_FCN << 4 : 0, C_EXT));
        if (i % 5 || i % 2)
            b.aux(aux_fcn{});
        if (i % 7 == 0)
            b.aux(aux_fcn_calls{});
    }
    const uint32_t count = uint32_t(b.coff().cSymbolTbl.size());
    for (const char *name : {".s1", ".s2", ".s3"})
        for (int k = 0; k < 80; ++k) {
            if (next(6) == 0)
                b.line(name, 0, uint16_t(k + 1), 0);
            else
                b.line(name, 0, uint16_t(k + 1), 0, next(count + 3));
        }
    Coff quiet = b.coff();
    ASSERT_TRUE(quiet.preWrite());
    Debug("Coff::fixupAuxFcns", 1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(b.coff().preWrite());
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("Coff::fixupAuxFcns() - symbol 'f"), std::string::npos);
    size_t changed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(b.coff().cSymbolTbl[i].n_value, quiet.cSymbolTbl[i].n_value) << i;
        changed += quiet.cSymbolTbl[i].n_value != 0;
    }
    EXPECT_GT(changed, 10u);
}

} // namespace
