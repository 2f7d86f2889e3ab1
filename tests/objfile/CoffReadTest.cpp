// Reading object files: both layouts, every message, library members in
// place, and the files the writer makes read back byte for byte.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "Coff.h"
#include "FileImage.h"
#include "UtError.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

namespace {

using kytest::CoffBuilder;
using kytest::patch16;
using kytest::patch32;
using kytest::peek32;

struct ReadResult
{
    std::unique_ptr<Coff> coff;
    std::string out;  // what the reader printed
    int errors = 0;   // errors it counted
};

FILE *streamOf(const std::string &bytes)
{
    FILE *stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    return stream;
}

ReadResult readAt(const std::string &bytes, int32_t base, const std::string &name = "t.o")
{
    FILE *stream = streamOf(bytes);
    ReadResult r;
    int before = Error::errors();
    testing::internal::CaptureStdout();
    r.coff.reset(Coff::make(stream, base, name));
    r.out = testing::internal::GetCapturedStdout();
    r.errors = Error::errors() - before;
    std::fclose(stream);
    return r;
}

ReadResult read(const std::string &bytes)
{
    return readAt(bytes, 0);
}

std::string writeBack(Coff &coff)
{
    return kytest::streamImage(coff);
}

// A model with something in every part: sections of every kind, contents,
// relocations, line numbers, long names, symbols with aux entries.
CoffBuilder sample()
{
    CoffBuilder b;
    b.timestamp(0x5F000000).flags(F_EXEC);
    b.section(".code", STYP_TEXT, {0x01, 0x28, 0x02, 0x30}, 0x100);
    b.section("a_long_section_name", STYP_DATA | STYP_ABS, {0xAA, 0xBB}, 0x20);
    b.bssSection(".udata", 16, 0x40);
    b.section(".empty", STYP_ROMDATA);
    uint32_t file = b.fileSymbol("source_file.asm");
    b.symbol(".code", 0, 1, 0, C_STAT);
    b.aux(aux_scn{4, 2, 2});
    uint32_t main = b.symbol("_main_function", 0x100, 1, DT_FCN << 4, C_EXT);
    b.aux(aux_fcn{});
    aux_fcn_calls calls;
    calls.x_calleendx = NO_CALLEE;
    b.aux(calls);
    uint32_t var = b.symbol("var", 0x20, 2, 0, C_EXT);
    b.symbol("extern_ref", 0, 0, 0, C_EXT);
    b.reloc(".code", 0, main, RELOCT_CALL);
    b.reloc(".code", 2, var, RELOCT_F, -3);
    b.reloc("a_long_section_name", 1, var, RELOCT_LOW);
    b.line(".code", file, 10, 0x100, main);
    b.line(".code", file, 11, 0x101, main);
    return b;
}

TEST(CoffRead, WrittenFileReadsBackAndWritesTheSameBytes)
{
    CoffBuilder b = sample();
    const std::string image = b.image();
    ReadResult r = read(image);
    ASSERT_TRUE(r.coff) << r.out;
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.out, "");
    Coff &c = *r.coff;
    EXPECT_EQ(c.cName, "t.o");
    EXPECT_EQ(c.cFileHdr.f_timdat, 0x5F000000u);
    EXPECT_EQ(c.cOptHdr.proc_type, 0x2550u);
    EXPECT_EQ(c.cScnNum, (std::map<int, std::string>{
                             {1, ".code"}, {2, "a_long_section_name"}, {3, ".udata"}, {4, ".empty"}}));
    EXPECT_EQ(c.cRawData.at(".udata").size(), 16u);
    EXPECT_EQ(c.cRawData.count(".empty"), 0u);
    EXPECT_EQ(c.cRelocInfo.at(".code").size(), 2u);
    EXPECT_EQ(c.cRelocInfo.at(".code")[1].r_offset, -3);
    EXPECT_EQ(c.cLineInfo.at(".code").size(), 2u);
    EXPECT_EQ(c.cAuxKind, (Coff::AuxKindTbl{0, AUX_FILE, 0, AUX_SCN, 0, AUX_FCN, AUX_FCN_CALLS, 0, 0}));
    EXPECT_EQ(c.cStringTbl, b.coff().cStringTbl);
    EXPECT_EQ(Coff::getName(asAux<aux_file>(c.cSymbolTbl[1]), c.cStringTbl), "source_file.asm");
    EXPECT_EQ(c.size(), image.size());

    EXPECT_EQ(writeBack(c), image);
    ReadResult again = read(writeBack(c));
    ASSERT_TRUE(again.coff);
    EXPECT_EQ(writeBack(*again.coff), image);
}

TEST(CoffRead, ByNameFormOpensReadsAndCloses)
{
    kytest::TempDir dir;
    CoffBuilder b = sample();
    std::string path = b.writeFile(dir.file("x.o"));
    int before = Error::errors();
    std::unique_ptr<Coff> c(Coff::make(path));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->cName, path);
    EXPECT_EQ(Error::errors(), before);

    testing::internal::CaptureStdout();
    std::unique_ptr<Coff> missing(Coff::make(dir.file("none.o")));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(missing);
    EXPECT_EQ(out, "Error - Could not open Coff file '" + dir.file("none.o") + "' for reading.\n");

    // A folder is no file to open, though the system lets it be opened.
    testing::internal::CaptureStdout();
    std::unique_ptr<Coff> folder(Coff::make(dir.path()));
    out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(folder);
    EXPECT_EQ(out, "Error - Could not open Coff file '" + dir.path() + "' for reading.\n");
}

TEST(CoffRead, MemberInsideALargerFileCountsFromItsBase)
{
    CoffBuilder b = sample();
    const std::string image = b.image();
    std::string library = std::string(300, 'x') + image + std::string(50, 'y');
    ReadResult r = readAt(library, 300, "member.o");
    ASSERT_TRUE(r.coff) << r.out;
    EXPECT_EQ(r.coff->cName, "member.o");
    EXPECT_EQ(writeBack(*r.coff), image);
    // The same image at the wrong base is no object file.
    EXPECT_FALSE(readAt(library, 299).coff);
}

// A section's header field, by section number and field offset.
size_t field(int section, size_t offset)
{
    return CoffBuilder::scnhdrOffset(section) + offset;
}
constexpr size_t S_SIZE = 16, S_SCNPTR = 20, S_RELPTR = 24, S_LNNOPTR = 28, S_NRELOC = 32, S_NLNNO = 34;

// One section of one byte, no strings, one symbol or none: the second
// section header would start at 76, past the end of the file.
std::string smallWithSections(uint16_t count, bool withSymbol = true)
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {1});
    if (withSymbol)
        b.symbol("s", 0, 1, 0, C_EXT);
    std::string image = b.image();
    patch16(image, 2, count);
    return image;
}

// Ten sections whose headers all point at the same 120 bytes of
// relocations: together they claim more than the whole file.
std::string sharedRelocations()
{
    CoffBuilder b;
    for (char name = 'a'; name < 'a' + 10; ++name)
        b.section(std::string(".") + name, STYP_TEXT, {0});
    b.symbol("s", 0, 1, 0, C_EXT);
    for (int i = 0; i < 10; ++i)
        b.reloc(".a", 0, 0, RELOCT_CALL);
    std::string image = b.image();
    for (int n = 2; n <= 10; ++n) {
        patch32(image, CoffBuilder::scnhdrOffset(n) + 24, kytest::peek32(image, CoffBuilder::scnhdrOffset(1) + 24));
        patch16(image, CoffBuilder::scnhdrOffset(n) + 32, 10);
    }
    return image;
}

TEST(CoffRead, EveryFaultGetsItsMessage)
{
    const std::string good = sample().image();
    const uint32_t symptr = peek32(good, 8), nsyms = peek32(good, 12);
    const size_t strings = symptr + 18 * nsyms;
    struct Case
    {
        const char *what;
        std::string image;
        const char *message;
    } cases[] = {
        {"empty file", "", "could not read file header."},
        {"short header", good.substr(0, 19), "could not read file header."},
        {"bad magic", [&] { auto i = good; patch16(i, 0, 0x3412); return i; }(),
         "does not appear to be a valid COFF file."},
        {"short optional header", good.substr(0, 35), "could not read optional file header."},
        {"no string table", good.substr(0, strings + 3), "could not read string table length."},
        {"string table cut", good.substr(0, good.size() - 1), "could not read string table."},
        {"symbol count far too large", [&] { auto i = good; patch32(i, 12, 0xFFFFFFFF); return i; }(),
         "could not read string table length."},
        {"more section headers than the file holds", smallWithSections(3), "could not read section header."},
        // Without symbols the string table is found through the headers.
        {"no symbols, more section headers than the file holds", smallWithSections(3, false),
         "could not read section header."},
        {"contents past the end", [&] { auto i = good; patch32(i, field(1, S_SCNPTR), uint32_t(good.size()) - 2); return i; }(),
         "could not read raw data."},
        {"4 GiB of contents", [&] { auto i = good; patch32(i, field(1, S_SIZE), 0xFFFFFFFF); return i; }(),
         "could not read raw data."},
        {"4 GiB of zero-filled contents", [&] { auto i = good; patch32(i, field(3, S_SIZE), 0xFFFFFFFF); return i; }(),
         "could not read raw data."},
        {"line numbers past the end", [&] { auto i = good; patch32(i, field(1, S_LNNOPTR), 0xFFFFFFF0); return i; }(),
         "could not read line numbers."},
        {"too many line numbers", [&] { auto i = good; patch16(i, field(1, S_NLNNO), 0xFFFF); return i; }(),
         "could not read line numbers."},
        {"relocations past the end", [&] { auto i = good; patch32(i, field(1, S_RELPTR), uint32_t(good.size())); return i; }(),
         "could not read relocation info."},
        {"sections sharing their relocations", sharedRelocations(), "could not read relocation info."},
        {"too many relocations", [&] { auto i = good; patch16(i, field(2, S_NRELOC), 0xFFFF); return i; }(),
         "could not read relocation info."},
    };
    for (const Case &c : cases) {
        ReadResult r = read(c.image);
        EXPECT_FALSE(r.coff) << c.what;
        EXPECT_EQ(r.errors, 1) << c.what;
        EXPECT_EQ(r.out, std::string("Error - Coff file 't.o' ") + c.message + "\n") << c.what;
    }
}

// A stream whose reads fail in one range of positions, for the faults that
// a file's own numbers cannot cause once they are checked against its
// length: a read error while taking in the symbol table.
struct FaultyFile
{
    std::string bytes;
    size_t pos = 0;
    size_t badFrom = 0, badTo = 0;
};

ssize_t faultyRead(void *cookie, char *buf, size_t size)
{
    auto *f = static_cast<FaultyFile *>(cookie);
    if (f->pos >= f->badFrom && f->pos < f->badTo)
        return -1;
    size_t n = std::min(size, f->bytes.size() - std::min(f->pos, f->bytes.size()));
    std::memcpy(buf, f->bytes.data() + f->pos, n);
    f->pos += n;
    return ssize_t(n);
}

int faultySeek(void *cookie, off64_t *offset, int whence)
{
    auto *f = static_cast<FaultyFile *>(cookie);
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off64_t(f->pos) : off64_t(f->bytes.size());
    f->pos = size_t(base + *offset);
    *offset = off64_t(f->pos);
    return 0;
}

TEST(CoffRead, ReadErrorInTheSymbolTable)
{
    FaultyFile file;
    file.bytes = sample().image();
    file.badFrom = peek32(file.bytes, 8);
    file.badTo = file.badFrom + 18 * peek32(file.bytes, 12);
    FILE *stream = fopencookie(&file, "rb", {faultyRead, nullptr, faultySeek, nullptr});
    ASSERT_NE(stream, nullptr);
    std::setvbuf(stream, nullptr, _IONBF, 0);
    testing::internal::CaptureStdout();
    std::unique_ptr<Coff> c(Coff::make(stream, 0, "t.o"));
    std::string out = testing::internal::GetCapturedStdout();
    std::fclose(stream);
    EXPECT_FALSE(c);
    EXPECT_EQ(out, "Error - Coff file 't.o' could not read symbol table.\n");
}

// A large file is mapped, and another process may cut it short while it is
// read: the first part on the lost pages fails with its own message, never
// with a crash.
TEST(CoffRead, FileCutShortWhileItIsRead)
{
    kytest::TempDir dir;
    CoffBuilder b = sample();
    b.section(".big", STYP_DATA, std::vector<uint8_t>(200000, 0x5A));
    const std::string path = dir.file("cut.o");
    kytest::writeFile(path, b.image());
    FILE *stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::shared_ptr<const FileImage> image = FileImage::read(stream, 0);
    std::fclose(stream);
    // The headers stay; the tables after the contents are lost.
    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    testing::internal::CaptureStdout();
    std::unique_ptr<Coff> c = Coff::read(image, 0, "t.o");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(c);
    EXPECT_EQ(out, "Error - Coff file 't.o' could not read string table length.\n");
}

TEST(CoffReadDeathTest, UnknownLongSectionNameEndsTheProgram)
{
    CoffBuilder b;
    b.section("a_long_section_name", STYP_TEXT, {1});
    std::string image = b.image();
    patch32(image, field(1, 4), 5);  // an offset inside the string
    EXPECT_EXIT(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            read(image);
        },
        ::testing::ExitedWithCode(1), "Error - Unable to find section name in string table.");
}

TEST(CoffRead, FilesWithoutSymbolsFindTheirStringTable)
{
    // Nothing at all: headers and the length word.
    CoffBuilder empty;
    std::string image = empty.image();
    ASSERT_EQ(image.size(), 40u);
    ReadResult r = read(image);
    ASSERT_TRUE(r.coff) << r.out;
    EXPECT_EQ(writeBack(*r.coff), image);

    // The string table after the last part the headers locate, here line
    // numbers, and a long section name that needs it.
    for (bool withLines : {false, true}) {
        CoffBuilder b;
        b.section("first_long_name", STYP_TEXT, {1, 2, 3, 4});
        b.bssSection("second_long_name", 64);
        b.reloc("first_long_name", 0, 0, RELOCT_LOW);
        if (withLines)
            b.line("second_long_name", 0, 1, 0);
        image = b.image();
        ASSERT_EQ(peek32(image, 8), 0u);
        r = read(image);
        ASSERT_TRUE(r.coff) << r.out;
        EXPECT_EQ(r.coff->cScnNum.at(2), "second_long_name");
        EXPECT_EQ(writeBack(*r.coff), image);
    }
}

TEST(CoffRead, StringTableSplitting)
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {1});
    b.symbol("abc", 0, 1, 0, C_STAT);
    std::string head = b.image();
    head.resize(head.size() - 4);  // without its string table
    struct Case
    {
        const char *what;
        std::string table;
        Coff::StringTbl expected;
    } cases[] = {
        {"length 4", std::string("\4\0\0\0", 4), {}},
        {"length 0", std::string("\0\0\0\0", 4), {}},
        {"length 3", std::string("\3\0\0\0", 4), {}},
        {"empty string ends the table", std::string("\14\0\0\0abc\0\0def\0", 13), {{4, "abc"}}},
        {"empty first string", std::string("\10\0\0\0\0ab\0", 8), {}},
        {"last string without its zero", std::string("\11\0\0\0ab\0cd", 9), {{4, "ab"}, {7, "cd"}}},
    };
    for (const Case &c : cases) {
        ReadResult r = read(head + c.table);
        ASSERT_TRUE(r.coff) << c.what << r.out;
        EXPECT_EQ(r.coff->cStringTbl, c.expected) << c.what;
    }
}

TEST(CoffRead, SectionsReadAsTheirHeadersSay)
{
    CoffBuilder b;
    b.section(".zeros", STYP_DATA, {1, 2, 3, 4, 5, 6, 7, 8});
    b.section(".none", STYP_TEXT, {9});
    b.section(".dup", STYP_TEXT, {0x11});
    b.section(".dup2", STYP_DATA, {0x22, 0x33});
    b.symbol("s", 0, 1, 0, C_EXT);
    b.reloc(".none", 0, 0, RELOCT_CALL);
    b.reloc(".dup", 0, 0, RELOCT_CALL);
    b.reloc(".dup2", 1, 0, RELOCT_GOTO);
    b.line(".dup", 0, 1, 0);
    b.line(".dup2", 0, 2, 0);
    std::string image = b.image();
    patch32(image, field(1, S_SCNPTR), 0);  // contents come back as zeros
    patch32(image, field(2, S_SIZE), 0);    // no contents, relocations unread
    patch16(image, field(2, S_NRELOC), 3);
    ReadResult r = read(image);
    ASSERT_TRUE(r.coff) << r.out;
    Coff &c = *r.coff;
    EXPECT_EQ(c.cRawData.at(".zeros").size(), 8u);
    EXPECT_EQ(c.cRawData.at(".zeros").bytes()[7], 0);
    EXPECT_EQ(c.cRawData.count(".none"), 0u);
    EXPECT_EQ(c.cRelocInfo.count(".none"), 0u);
    EXPECT_EQ(c.cScnHdr.size(), 4u);

    // Two sections of one name would share their lists: refused.
    std::memcpy(&image[field(4, 0)], ".dup\0\0\0\0", 8);
    r = read(image);
    EXPECT_FALSE(r.coff);
    EXPECT_EQ(r.out, "Error - Coff file 't.o' has more than one section named '.dup'.\n");
}

TEST(CoffRead, SymbolTableWalk)
{
    CoffBuilder b;
    b.symbol("f", 0, 1, DT_FCN << 4, C_EXT);
    b.aux(aux_fcn{});
    b.aux(aux_fcn_calls{});
    b.aux(aux_fcn_calls{});
    // No rule gives these aux entries a kind: each is judged as an entry.
    b.symbol("odd", 0, 1, 0, C_EXT);
    b.rawAux(std::string(".bf\0\0\0\0\0\0\0\0\0\0\0\0\0\0\1", 18));
    b.rawAux("");
    b.symbol("last", 0, 1, 0, C_STAT);
    std::string image = b.image();
    ReadResult r = read(image);
    ASSERT_TRUE(r.coff) << r.out;
    EXPECT_EQ(r.coff->cAuxKind, (Coff::AuxKindTbl{0, AUX_FCN, AUX_FCN_CALLS, AUX_FCN_CALLS, 0, 0, AUX_BOBF, 0}));
    EXPECT_EQ(writeBack(*r.coff), image);

    // The last symbol claims an aux entry the table lacks: kept, walk ends.
    const size_t lastNumaux = peek32(image, 8) + 18 * 7 + 17;
    image[lastNumaux] = 1;
    r = read(image);
    ASSERT_TRUE(r.coff) << r.out;
    EXPECT_EQ(r.coff->cSymbolTbl.size(), 8u);
    EXPECT_EQ(r.coff->cAuxKind.size(), 8u);
    EXPECT_EQ(r.coff->cSymbolTbl[7].n_numaux, 1);
}

TEST(CoffRead, OlderLayoutIsConverted)
{
    CoffBuilder b;
    b.string("abcdefghijklmno");  // the next free offset is 20
    b.section(".code", STYP_TEXT, {1, 2, 3, 4});
    b.symbol(".file", 0, N_DEBUG, 0, C_FILE);
    b.rawAux("a.asm");
    b.symbol(".file", 0, N_DEBUG, 0, C_FILE);
    b.rawAux(std::string("bb.inc\0\0\1xyz", 12));
    b.symbol(".file", 0, N_DEBUG, 0, C_FILE);
    b.rawAux("eighteen_char_name");  // no zero byte at all
    b.reloc(".code", 2, 3, RELOCT_GOTO, 0);
    b.gnuLine(".code", 0x20, 4);  // before any function: function 0
    b.gnuLine(".code", 7, 0);
    b.gnuLine(".code", 0x10, 5);
    b.gnuLine(".code", 0x12, 6);

    for (uint16_t optHdr : {uint16_t(0), uint16_t(4)}) {
        ReadResult r = read(b.olderImage(optHdr));
        ASSERT_TRUE(r.coff) << r.out;
        EXPECT_EQ(r.errors, 1);
        EXPECT_EQ(r.out, "Error - Coff file 't.o' missing optional file header.\n");
        Coff &c = *r.coff;
        EXPECT_EQ(c.cFileHdr.f_opthdr, optHdr);
        EXPECT_EQ(c.cOptHdr.proc_type, 0u);
        EXPECT_EQ(c.cScnNum.at(1), ".code");
        EXPECT_EQ(c.cRawData.at(".code").bytes()[3], 4);

        aux_file first = asAux<aux_file>(c.cSymbolTbl[1]), second = asAux<aux_file>(c.cSymbolTbl[3]);
        aux_file third = asAux<aux_file>(c.cSymbolTbl[5]);
        EXPECT_EQ(first.x_offset, 20u);
        EXPECT_EQ(first.x_incline, 0u);
        EXPECT_EQ(second.x_offset, 26u);
        EXPECT_EQ(second.x_flags, 1);
        EXPECT_EQ(second._unused9[0], 'x');
        EXPECT_EQ(third.x_offset, 33u);
        EXPECT_EQ(third.x_flags, '_');  // the ninth character stays where it was
        EXPECT_EQ(c.cStringTbl, (Coff::StringTbl{
                                    {4, "abcdefghijklmno"}, {20, "a.asm"}, {26, "bb.inc"}, {33, "eighteen_char_name"}}));

        ASSERT_EQ(c.cRelocInfo.at(".code").size(), 1u);
        const reloc &rel = c.cRelocInfo.at(".code")[0];
        EXPECT_EQ(rel.r_vaddr, 2u);
        EXPECT_EQ(rel.r_symndx, 3u);
        EXPECT_EQ(rel.r_type, RELOCT_LOW);
        EXPECT_EQ(rel.r_offset, 0);

        const auto &lines = c.cLineInfo.at(".code");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].l_fcnndx, 0u);
        EXPECT_EQ(lines[0].l_paddr, 0x20u);
        for (int i : {1, 2}) {
            EXPECT_EQ(lines[i].l_fcnndx, 7u);
            EXPECT_EQ(lines[i].l_flags, 1);
            EXPECT_EQ(lines[i].l_srcndx, 0u);
        }
        EXPECT_EQ(lines[1].l_paddr, 0x10u);
        EXPECT_EQ(lines[2].l_lnno, 6);

        // Written in the current layout (f_opthdr made 16) it reads back
        // without conversion.
        c.cFileHdr.f_opthdr = OPTHSZ;
        ASSERT_TRUE(c.preWrite());
        ReadResult again = read(writeBack(c));
        ASSERT_TRUE(again.coff);
        EXPECT_EQ(again.errors, 0);
        EXPECT_EQ(again.coff->cStringTbl, c.cStringTbl);
    }
}

TEST(CoffRead, OlderLayoutEmptyFileNameAddsNoString)
{
    CoffBuilder b;
    b.symbol(".file", 0, N_DEBUG, 0, C_FILE);
    b.rawAux("");
    b.symbol("x", 0, 0, 0, C_EXT);
    b.rawAux("");  // kind 0: not a file name
    ReadResult r = read(b.olderImage());
    ASSERT_TRUE(r.coff);
    EXPECT_TRUE(r.coff->cStringTbl.empty());
    EXPECT_EQ(asAux<aux_file>(r.coff->cSymbolTbl[1]).x_offset, 0u);
}

// The reader hands over an index of the sections that points at exactly
// the entries the maps hold for each, in number order, whatever order the
// names come in: null where a section has no entry (no contents, no lists,
// or in the older layout only function markers and no lines).
TEST(CoffRead, SectionIndexPointsAtEachSectionsOwnEntries)
{
    CoffBuilder b;
    b.section(".z", STYP_TEXT, {1, 2});
    b.section(".a", STYP_DATA);
    b.section("a_long_section_name", STYP_DATA, {3});
    b.section(".m", STYP_TEXT, {4});
    b.symbol("s", 0, 1, 0, C_EXT);
    b.reloc(".z", 0, 0, RELOCT_CALL);
    b.reloc("a_long_section_name", 0, 0, RELOCT_CALL);
    b.line(".z", 0, 1, 0);
    b.line(".m", 0, 2, 0);
    b.gnuLine(".z", 0, 0);  // a function marker: no line of its own
    b.gnuLine(".m", 0, 0);
    b.gnuLine(".m", 2, 7);
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older layout" : "current layout");
        ReadResult r = read(older ? b.olderImage() : b.image());
        ASSERT_TRUE(r.coff) << r.out;
        Coff &c = *r.coff;
        auto entry = [](auto &map, const std::string &name) {
            auto found = map.find(name);
            return found == map.end() ? nullptr : &found->second;
        };
        ASSERT_EQ(c.cScnIndex.size(), 4u);
        for (int number = 1; number <= 4; ++number) {
            const Coff::ScnRef &ref = c.cScnIndex[size_t(number) - 1];
            const std::string &name = c.cScnNum.at(number);
            EXPECT_EQ(ref.number, number);
            EXPECT_EQ(ref.name, &name);
            EXPECT_EQ(ref.header, entry(c.cScnHdr, name)) << name;
            EXPECT_EQ(ref.contents, entry(c.cRawData, name)) << name;
            EXPECT_EQ(ref.relocs, entry(c.cRelocInfo, name)) << name;
            EXPECT_EQ(ref.lines, entry(c.cLineInfo, name)) << name;
        }
        EXPECT_EQ(c.cRawData.count(".a"), 0u);
        EXPECT_EQ(c.cRelocInfo.size(), 2u);
        EXPECT_EQ(c.cLineInfo.size(), older ? 1u : 2u);
    }
}

} // namespace
