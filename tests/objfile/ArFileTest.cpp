/*
 * Checks how an Archive, a library of COFF objects, is written, read, searched and refused.
 * Members are made in memory by member(), handed to the Archive by addMember, written into a
 * temporary folder and then compared as raw bytes or read back with Archive::read. The file is the
 * 8 bytes "!<arch>\n", then for each member a 280-byte header and the object's image directly
 * behind it; header() and imageOf() build these pieces for the comparison. Failures are reported
 * on stdout and by a null or false result, so the tests for them run the operation inside
 * captured().
 */
#include "ArFile.h"
#include "Coff.h"
#include "UtDebug.h"
#include "UtError.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kytest::CoffBuilder;

// A member defining the given external symbols in its one code section.
std::unique_ptr<Coff> member(const std::string &name, const std::vector<std::string> &symbols, uint32_t timestamp = 0,
             size_t codeBytes = 4)
{
    CoffBuilder b;
    b.name(name).timestamp(timestamp);
    b.section(".code", STYP_TEXT, std::vector<uint8_t>(codeBytes, 0x3F));
    b.fileSymbol("main.asm");
    // Value 0 in section 1 with class C_EXT is what makes the symbol an external definition;
    // section 1 is the .code section added above.
    for (const std::string &symbol : symbols)
        b.symbol(symbol, 0, 1, 0, C_EXT);
    b.image();
    return std::make_unique<Coff>(b.coff());
}

// The image Coff::write gives for the model as it stands, without a layout pass.
std::string imageOf(Coff &coff)
{
    // A test that compares this with a written library calls it after write(), which lays the
    // members out; before that the offsets in the model may differ from those in the file.
    return kytest::streamImage(coff);
}

// Runs an operation and returns what it printed.
template <class Operation>
std::string captured(Operation operation)
{
    // Googletest allows one stdout capture at a time, so operations passed in here must not call
    // captured() themselves.
    testing::internal::CaptureStdout();
    operation();
    return testing::internal::GetCapturedStdout();
}

// Builds the expected member header: the name with a closing slash, padded with blanks to 256
// bytes, the date padded with NULs to 12, the size padded with NULs to 10, and the two end
// characters, 280 bytes in all. The caller writes the "l" behind the numbers itself.
std::string header(const std::string &name, const std::string &date, const std::string &size)
{
    std::string h = name + "/";
    h.resize(256, ' ');
    std::string d = date;
    d.resize(12, '\0');
    std::string s = size;
    s.resize(10, '\0');
    return h + d + s + "`\n";
}

TEST(ArchiveLayout, OneMemberByteForByte)
{
    kytest::TempDir dir;
    // 36 bytes of headers, one section header, 1154 bytes of code and the
    // empty string table give an image of 1234 bytes.
    auto coff = std::make_unique<Coff>();
    coff->cName = "dir/m.o";
    // A member whose f_opthdr is 0 counts as the older layout and would be refused by write().
    coff->cFileHdr.f_opthdr = OPTHSZ;
    coff->cScnNum[1] = ".code";
    coff->cScnHdr[".code"].s_flags = STYP_TEXT;
    std::memcpy(coff->cScnHdr[".code"]._s_name, ".code", 5);
    // 36 + 40 + 1154 + 4 = 1234: the headers, one section header, the code and the string table's
    // length field.
    coff->cRawData[".code"] = Data(1154);
    ASSERT_EQ(coff->size(), 1234u);

    Archive library;
    library.cName = dir.file("lib.a");
    // Ownership moves to the library in the next statement. The object itself stays where it is,
    // so the reference remains good for looking at the layout that write() gives it.
    Coff &stored = *coff;
    library.addMember(std::move(coff));
    ASSERT_TRUE(library.write());

    std::string bytes = kytest::readFile(library.cName);
    // 8 for the magic string, 280 for the header and 1234 for the image.
    ASSERT_EQ(bytes.size(), 1522u);
    EXPECT_EQ(bytes.substr(0, 8), "!<arch>\n");
    // Stored by its base name; the "l" follows both numbers.
    EXPECT_EQ(bytes.substr(8, 280), header("m.o", "0l", "1234l"));
    // Laid out afresh before it was written, its time stamp kept.
    EXPECT_EQ(stored.cFileHdr.f_timdat, 0u);
    // The code starts behind the 36 bytes of headers and the 40 of the section header.
    EXPECT_EQ(stored.cScnHdr[".code"].s_scnptr, 76u);
    EXPECT_EQ(bytes.substr(288), imageOf(stored));
}

TEST(ArchiveLayout, MembersFollowEachOtherByTheirSize)
{
    kytest::TempDir dir;
    Archive library;
    library.cName = dir.file("two.a");
    // "_a" fits into the 8 bytes that a COFF symbol entry has for a name, while the long name of
    // the second member must go to the string table. The second time stamp lies above the signed
    // 32-bit range and has to come out as a positive number.
    library.addMember(member("a.o", {"_a"}, 7));
    library.addMember(member("b.o", {"a_name_longer_than_eight"}, 4000000000u, 9));
    ASSERT_TRUE(library.write());

    std::string bytes = kytest::readFile(library.cName);
    Coff &a = *library.cCoffs.front();
    Coff &b = *library.cCoffs.back();
    // The second header begins right where the first image ends; nothing is put between them.
    size_t second = 8 + 280 + a.size();
    EXPECT_EQ(bytes.substr(8, 280), header("a.o", "7l", std::to_string(a.size()) + "l"));
    EXPECT_EQ(bytes.substr(288, a.size()), imageOf(a));
    EXPECT_EQ(bytes.substr(second, 280), header("b.o", "4000000000l", std::to_string(b.size()) + "l"));
    EXPECT_EQ(bytes.substr(second + 280), imageOf(b));
}

// This process's resident memory in bytes.
uint64_t residentBytes()
{
    // Where the status file cannot be opened, or has no VmRSS line, the result is 0. The kernel
    // gives the figure in units of 1024 bytes.
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    unsigned long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %lu kB", &kib) == 1)
            break;
    std::fclose(status);
    return uint64_t(kib) * 1024;
}

// Zero-filled contents cost nothing until written: a small library whose
// many members each declare 16 MiB of uninitialised data reads and lays
// out without touching gigabytes.
TEST(ArchiveRead, ZeroFilledMembersCostNoMemory)
{
    kytest::TempDir dir;
    Archive library;
    library.cName = dir.file("bss.lib");
    // 182 members of 16 MiB declare 2912 MiB in all, far above the 64 MiB allowed below.
    for (int m = 0; m < 182; ++m) {
        CoffBuilder b;
        b.name("m" + std::to_string(m) + ".o");
        b.bssSection(".udata", 16u * 1024 * 1024);
        b.image();
        library.addMember(std::make_unique<Coff>(b.coff()));
    }
    ASSERT_TRUE(library.write());
    // The zero-filled sections take no room in the file either, just their headers do.
    ASSERT_LT(kytest::readFile(library.cName).size(), 100000u);

    // Measured after the library has been built and written, so the difference covers reading and
    // layout alone.
    const uint64_t before = residentBytes();
    std::unique_ptr<Archive> read = Archive::read(library.cName);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->cCoffs.size(), 182u);
    for (const auto &coff : read->cCoffs)
        ASSERT_TRUE(coff->preWrite());
    // The smaller of the two readings is subtracted, so a process that has shrunk gives 0 instead
    // of a wrapped unsigned value. 64 MiB is the room of four of the 182 sections, so filling them
    // in memory would show.
    EXPECT_LT(residentBytes() - std::min(before, residentBytes()), uint64_t(64) * 1024 * 1024);
}

TEST(ArchiveRoundTrip, MembersAndDefinitionsComeBackEqual)
{
    kytest::TempDir dir;
    Archive library;
    library.cName = dir.file("round.a");
    library.addMember(member("one.o", {"_main", "a_very_long_symbol_name"}, 11));
    library.addMember(member("two.o", {"_helper"}, 12, 17));
    // A member changed after it was read or built is laid out again on writing.
    library.cCoffs.back()->cRelocInfo[".code"].push_back(reloc{2, 3, -4, RELOCT_GOTO});
    // True means that no symbol is defined twice. The map filled here is what the library read
    // back is compared with.
    ASSERT_TRUE(library.makeSymbols());
    ASSERT_TRUE(library.write());

    std::unique_ptr<Archive> read = Archive::read(library.cName);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cName, library.cName);
    ASSERT_EQ(read->cCoffs.size(), 2u);
    // Both lists keep the order in which members were added, so they are walked side by side, with
    // mine stepping along by hand.
    auto mine = library.cCoffs.begin();
    for (const auto &theirs : read->cCoffs) {
        EXPECT_EQ(theirs->cName, (*mine)->cName);
        EXPECT_EQ(theirs->cFileHdr.f_timdat, (*mine)->cFileHdr.f_timdat);
        EXPECT_EQ(imageOf(*theirs), imageOf(**mine));
        ++mine;
    }
    // makeSymbols is not called on the library that was read: reading fills the map by itself.
    ASSERT_EQ(read->cSymbols.size(), library.cSymbols.size());
    for (const auto &[symbol, coff] : library.cSymbols) {
        ASSERT_TRUE(read->hasExtDefinition(symbol)) << symbol;
        EXPECT_EQ(read->cSymbols.at(symbol)->cName, coff->cName);
    }
    // The relocation was added after the member had been built, so it could reach the file only if
    // writing brought the section's counts and offsets up to date.
    EXPECT_EQ(read->cCoffs.back()->cRelocInfo.at(".code").size(), 1u);
}

TEST(ArchiveRoundTrip, CopiesAreDeepAndAssignmentReplaces)
{
    Archive library;
    library.cName = "x.a";
    library.addMember(member("a.o", {"_a"}));
    Archive copy(library);
    ASSERT_EQ(copy.cCoffs.size(), 1u);
    EXPECT_NE(copy.cCoffs.front().get(), library.cCoffs.front().get());
    // The copy's map must lead to the copy's own member. Pointers taken over from the source would
    // dangle as soon as the source is gone.
    EXPECT_EQ(copy.cSymbols.at("_a"), copy.cCoffs.front().get());

    Archive other;
    other.addMember(member("b.o", {"_b"}));
    other.addMember(member("c.o", {"_c"}));
    other = library;
    // The old members are gone, not kept beside the copies.
    ASSERT_EQ(other.cCoffs.size(), 1u);
    EXPECT_EQ(other.cCoffs.front()->cName, "a.o");
    EXPECT_FALSE(other.hasExtDefinition("_b"));
    // Assigning a library to itself must not drop the members before they have been copied.
    other = other;
    EXPECT_EQ(other.cCoffs.size(), 1u);
}

struct ReadCase
{
    // Becomes the last part of the test's name, so googletest accepts letters, digits and
    // underscores here.
    const char *name;
    std::string bytes;    // the file; absent when empty and `missing`
    bool missing;
    const char *messages; // <file> stands for the library's name
    int members;          // -1: make returns null
};

// Header and image without the magic string, so that the cases can put several of them behind one
// "!<arch>\n". Two copies in a row define _m twice.
std::string validMember()
{
    std::unique_ptr<Coff> coff(member("m.o", {"_m"}));
    return header("m.o", "0l", std::to_string(coff->size()) + "l") + imageOf(*coff);
}

// A COFF image with no archive around it, to check that an object file is not taken for a library.
std::string plainObject()
{
    std::unique_ptr<Coff> coff(member("m.o", {}));
    return imageOf(*coff);
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, as an empty one would be
    // found again without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ArchiveRead : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ArchiveRead, ReportsOrReads)
{
    const ReadCase &c = GetParam();
    kytest::TempDir dir;
    std::string name = dir.file("in.a");
    if (!c.missing)
        kytest::writeFile(name, c.bytes);
    std::unique_ptr<Archive> library;
    // The lambda hands the result out through library, since captured() returns just the text that
    // was printed.
    std::string out = captured([&] { library = Archive::read(name); });
    EXPECT_EQ(out, replaceAll(c.messages, "<file>", name));
    if (c.members < 0) {
        EXPECT_EQ(library, nullptr);
    } else {
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(int(library->cCoffs.size()), c.members);
    }
}

// One bad member costs the whole library: UnreadableImage starts with a good one and still expects
// null. ShortTail is 279 bytes, one less than a header, and passes without a message. A symbol
// defined twice is reported too, but the library comes back with both members.
INSTANTIATE_TEST_SUITE_P(
    Files, ArchiveRead,
    testing::Values(
        ReadCase{"Missing", "", true, "Error - Could not open library file '<file>' for reading.\n", -1},
        ReadCase{"ShortMagic", "!<arc", false,
                 "Error - Could not read archive magic string in library file '<file>'.\n", -1},
        ReadCase{"PlainObject", plainObject(), false, "Error - File '<file>' is not a valid library file.\n", -1},
        ReadCase{"MagicOnly", "!<arch>\n", false, "", 0},
        // A tail shorter than a header after the last member is ignored.
        ReadCase{"ShortTail", "!<arch>\n" + validMember() + std::string(279, 'x'), false, "", 1},
        ReadCase{"UnreadableImage", "!<arch>\n" + validMember() + header("bad.o", "0l", "40l") + std::string(40, 'x'), false,
                 "Error - Coff file 'bad.o' does not appear to be a valid COFF file.\n"
                 "Error - Could not build member 'bad.o' in library file '<file>'. \n",
                 -1},
        ReadCase{"HeaderWithoutImage", "!<arch>\n" + header("m.o", "0l", "40l"), false,
                 "Error - Coff file 'm.o' could not read file header.\n"
                 "Error - Could not build member 'm.o' in library file '<file>'. \n",
                 -1},
        // A name that ends in a folder separator leaves no member name.
        ReadCase{"EmptyMemberName", "!<arch>\n" + header("obj\\", "0l", "40l"), false,
                 "Error - Library file '<file>' has a member with the invalid name ''.\n", -1},
        ReadCase{"DuplicateDefinitions", "!<arch>\n" + validMember() + validMember(), false,
                 "Error - Symbol '_m' has multiple external definitions.\n", 2}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(ArchiveNames, StoredAndComparedByBaseName)
{
    kytest::TempDir dir;
    Archive library;
    library.cName = dir.file("n.a");
    library.addMember(member("obj/x.o", {"_x"}));
    // The name field has 256 bytes and the closing slash needs one of them, so 300 characters are
    // cut to 255.
    library.addMember(member(std::string(300, 'n'), {"_n"}));
    ASSERT_TRUE(library.write());
    std::string bytes = kytest::readFile(library.cName);
    EXPECT_EQ(bytes.substr(8, 4), "x.o/");
    // 288 is the magic string and the first header, 8 + 280; the first image follows and then the
    // second header.
    size_t second = 288 + library.cCoffs.front()->size();
    EXPECT_EQ(bytes.substr(second, 256), std::string(255, 'n') + "/");

    std::unique_ptr<Archive> read = Archive::read(library.cName);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cCoffs.front()->cName, "x.o");
    EXPECT_EQ(read->cCoffs.back()->cName, std::string(255, 'n'));
    // findMember reduces what it is given to a base name as well, and takes either kind of slash
    // as the separator.
    EXPECT_EQ(read->findMember("other/dir/x.o"), read->cCoffs.front().get());
    EXPECT_EQ(read->findMember("win\\x.o"), read->cCoffs.front().get());

    // A header written elsewhere with a backslash path gives its base name.
    std::unique_ptr<Coff> coff(member("m.o", {}));
    kytest::writeFile(dir.file("w.a"),
                      "!<arch>\n" + header("C:\\obj\\m.o", "0l", std::to_string(coff->size()) + "l") + imageOf(*coff));
    std::unique_ptr<Archive> windows = Archive::read(dir.file("w.a"));
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->cCoffs.front()->cName, "m.o");
}

// Writes `name` as an empty library and gives the model, named like it, two
// members, "fine.o" and "x.o"; returns the last, for a test to spoil.
Coff &twoMembersOver(Archive &library, const std::string &name)
{
    // The file holds just the magic string, 8 bytes that are easy to compare after a refused
    // write. The first member is sound, so a refusal must come from the second one and still keep
    // the first from being stored.
    kytest::writeFile(name, "!<arch>\n");
    library.cName = name;
    library.addMember(member("fine.o", {}));
    library.addMember(member("x.o", {}));
    return *library.cCoffs.back();
}

// The write is refused with `message`, and the library's folder holds the
// library as it was and nothing else.
void expectRefusedAlone(Archive &library, const kytest::TempDir &dir, const std::string &message)
{
    // Starts as true, so the check below passes only when write() itself has returned false.
    bool written = true;
    std::string out = captured([&] { written = library.write(); });
    EXPECT_FALSE(written);
    EXPECT_EQ(out, message);
    EXPECT_EQ(kytest::readFile(library.cName), "!<arch>\n");
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(),
              std::filesystem::path(library.cName).filename());
}

// Every refusal leaves an existing library exactly as it was.
TEST(ArchiveWrite, RefusalsLeaveTheLibraryUntouched)
{
    struct Case
    {
        std::string memberName;
        uint16_t optHdr;
        std::string message;
    };
    // The name is judged by its last part: "dir/." comes down to "." and is refused like "..". The
    // last row has a good name and fails on the optional header size of 0 instead.
    const std::vector<Case> cases = {
        {"", OPTHSZ, "Error - Member name '' is not valid in library file '<file>'.\n"},
        {"dir/.", OPTHSZ, "Error - Member name 'dir/.' is not valid in library file '<file>'.\n"},
        {"..", OPTHSZ, "Error - Member name '..' is not valid in library file '<file>'.\n"},
        {"old.o", 0,
         "Error - Member 'old.o' is in the older object layout and cannot be stored in library file '<file>'.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.memberName);
        kytest::TempDir dir;
        Archive library;
        Coff &last = twoMembersOver(library, dir.file("keep.a"));
        // The member is spoiled after it was added, so it is write() that has to notice.
        last.cName = c.memberName;
        last.cFileHdr.f_opthdr = c.optHdr;
        expectRefusedAlone(library, dir, replaceAll(c.message, "<file>", library.cName));
    }
}

// The reader finds members by signed 32-bit positions: a library whose
// member would end beyond them is refused before anything is written.
TEST(ArchiveWrite, LibraryBeyondTwoGiBRefused)
{
    kytest::TempDir dir;
    Archive library;
    // 0x7FFFFFFF is 2147483647, the largest signed 32-bit value; any header in front of that much
    // code puts the end of the member beyond it. Data of zeros takes no memory until it is written
    // to, so the case stays cheap.
    twoMembersOver(library, dir.file("big.lib")).cRawData[".code"] = Data(0x7FFFFFFFu);
    expectRefusedAlone(library, dir, "Error - Library file '" + library.cName + "' is too large for member 'x.o'.\n");
}

TEST(ArchiveWrite, UnwritableFolder)
{
    Archive library;
    library.cName = "/nonexistent-folder/x.a";
    // The library has no members, so the message can come from nothing but opening the file.
    std::string out = captured([&] { EXPECT_FALSE(library.write()); });
    EXPECT_EQ(out, "Error - Could not open library file '/nonexistent-folder/x.a' for writing.\n");
}

// A folder opens on this system, and an empty name would only fail at the
// final rename: both are refused as a file that cannot be opened.
TEST(ArchiveWrite, FolderOrNoNameCannotBeOpened)
{
    kytest::TempDir dir;
    // A folder takes the very name that the library would have.
    const std::string folder = dir.file("lib.a");
    std::filesystem::create_directory(folder);
    std::unique_ptr<Archive> read;
    EXPECT_EQ(captured([&] { read = Archive::read(folder); }),
              "Error - Could not open library file '" + folder + "' for reading.\n");
    EXPECT_EQ(read, nullptr);

    for (const std::string &name : {folder, std::string()}) {
        Archive library;
        library.cName = name;
        library.addMember(member("m.o", {"_m"}));
        bool written = true;
        EXPECT_EQ(captured([&] { written = library.write(); }),
                  "Error - Could not open library file '" + name + "' for writing.\n");
        EXPECT_FALSE(written);
    }
    // Neither attempt may leave a working file behind: the folder is still empty, and it is still
    // the one entry in the temporary directory.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ArchiveSymbols, FirstDefinerWinsAndCopiesAreIndependent)
{
    Archive library;
    library.addMember(member("a.o", {"_main", "_a"}));
    library.addMember(member("b.o", {"_main"}));
    // Only external definitions count, and the last table entry is seen.
    CoffBuilder other;
    // Four of the five symbols here must be passed over: a static one, one that is undefined, one
    // that is absolute and one for debugging. "_last" is an external definition and stands at the
    // end of the table, where a loop that stops early would miss it.
    other.name("c.o").section(".code", STYP_TEXT, {0});
    other.symbol("_static", 0, 1, 0, C_STAT);
    other.symbol("_ref", 0, N_UNDEF, 0, C_EXT);
    other.symbol("_abs", 0, N_ABS, 0, C_EXT);
    other.symbol("_dbg", 0, N_DEBUG, 0, C_EXT);
    other.symbol("_last", 0, 1, 0, C_EXT);
    library.addMember(std::make_unique<Coff>(other.coff()));
    library.addMember(std::make_unique<Coff>()); // no symbols at all

    bool unique = true;
    std::string out = captured([&] { unique = library.makeSymbols(); });
    // False reports the double "_main". The map is filled all the same and keeps the first
    // definer, a.o.
    EXPECT_FALSE(unique);
    EXPECT_EQ(out, "Error - Symbol '_main' has multiple external definitions.\n");
    std::vector<std::string> names;
    for (const auto &entry : library.cSymbols)
        names.push_back(entry.first);
    // The map is walked in sorted order, so the names come by spelling and not by member.
    EXPECT_EQ(names, (std::vector<std::string>{"_a", "_last", "_main"}));
    // Names are compared with their case.
    EXPECT_FALSE(library.hasExtDefinition("_MAIN"));

    // getCoff gives a new copy on every call and the caller owns it, which is why both results go
    // into a unique_ptr and differ from each other and from the member in the library. An unknown
    // symbol gives null.
    std::unique_ptr<Coff> first(library.getCoff("_main"));
    std::unique_ptr<Coff> second(library.getCoff("_main"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->cName, "a.o");
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), library.cCoffs.front().get());
    EXPECT_EQ(library.getCoff("_nobody"), nullptr);
}

// The map never leads to a member that has been removed or replaced.
TEST(ArchiveSymbols, RemovedAndReplacedMembersLeaveTheMap)
{
    Archive library;
    library.addMember(member("a.o", {"_a"}));
    library.addMember(member("b.o", {"_b", "_shared"}));
    ASSERT_TRUE(library.makeSymbols());

    // The member to replace is found by base name, so "lib/b.o" means b.o. The old member's
    // symbols leave the map with it, "_shared" included, although the map is not rebuilt until the
    // makeSymbols call further down.
    EXPECT_TRUE(library.replaceMember("lib/b.o", member("b.o", {"_b2"})));
    EXPECT_FALSE(library.hasExtDefinition("_b"));
    EXPECT_EQ(library.getCoff("_shared"), nullptr);
    ASSERT_TRUE(library.makeSymbols());
    EXPECT_TRUE(library.hasExtDefinition("_b2"));

    EXPECT_TRUE(library.removeMember("a.o"));
    // The member is already gone, and false says that nothing was removed.
    EXPECT_FALSE(library.removeMember("a.o"));
    EXPECT_FALSE(library.hasExtDefinition("_a"));
    // Asks the map itself as well, so an entry kept with a null member would be noticed.
    EXPECT_EQ(library.cSymbols.count("_a"), 0u);
    std::ostringstream dump;
    // print goes through the map, so an entry for the removed member would show up here by name.
    library.print(dump);
    EXPECT_EQ(dump.str().find("'_a'"), std::string::npos);
    EXPECT_EQ(library.cCoffs.size(), 1u);
}

TEST(ArchiveHeader, FieldsReadAndFilledWithinTheirBounds)
{
    ar_hdr h;
    // Filled with a visible character, so that any byte the setters leave alone shows up in the
    // comparison.
    std::memset(&h, '#', sizeof h);
    Archive::setName(h, "abc");
    // The largest 32-bit value has ten digits; with the "l" and one NUL it fills the 12 bytes
    // exactly.
    Archive::setDate(h, 4294967295u);
    Archive::setSize(h, 1234567890u);
    Archive::setMagic(h);
    unsigned char bytes[280];
    Archive::encodeHeader(h, bytes);
    std::string image(reinterpret_cast<const char *>(bytes), 280);
    // A ten-digit size keeps its first nine digits; the last byte stays NUL.
    EXPECT_EQ(image, header("abc", "4294967295l", "123456789"));
    EXPECT_EQ(Archive::getName(h), "abc");
    EXPECT_EQ(Archive::getDate(h), 4294967295u);
    EXPECT_EQ(Archive::getSize(h), 123456789u);

    // Fields without any NUL: the numbers stop at the field's end, the name
    // at 256 characters.
    std::string full = std::string(256, 'z') + "000000000001" + "0000000042" + "`\n";
    ar_hdr g;
    // The date field is followed directly by digits of the size, so a reader that did not stop at
    // 12 bytes would run on into them. The numbers are decimal in spite of their leading zeros:
    // "0000000042" is 42, where octal would give 34.
    Archive::decodeHeader(reinterpret_cast<const unsigned char *>(full.data()), g);
    EXPECT_EQ(Archive::getName(g), std::string(256, 'z'));
    EXPECT_EQ(Archive::getDate(g), 1u);
    EXPECT_EQ(Archive::getSize(g), 42u);

    std::string blanks = std::string(256, ' ') + "  42l" + std::string(7, '\0') + "l" + std::string(9, '\0') + "`\n";
    // With no slash to end it, the blank name comes back at its full 256 characters. Blanks in
    // front of a number are skipped, and a size field with no digit in it reads as 0.
    Archive::decodeHeader(reinterpret_cast<const unsigned char *>(blanks.data()), g);
    EXPECT_EQ(Archive::getName(g), std::string(256, ' '));
    EXPECT_EQ(Archive::getDate(g), 42u);
    EXPECT_EQ(Archive::getSize(g), 0u);
}

TEST(ArchivePrint, DeveloperDumpAndTrace)
{
    Archive library;
    library.cName = "p.a";
    library.addMember(member("a.o", {"_main"}));
    library.addMember(member("b.o", {}));

    std::string out = captured([&] {
        // Turns on the trace of makeSymbols by name; the second call turns it off again, so that
        // it does not get into what other tests capture.
        Debug("Archive::makeSymbols", 1);
        library.makeSymbols();
        Debug("Archive::makeSymbols", 0);
    });
    EXPECT_EQ(out, "  Symbols: \n            '_main' -> a.o\n\n");

    std::ostringstream dump;
    library.print(dump);
    // The members are also printed on their own, and the archive's dump must contain that text
    // unchanged behind each index. The symbol list has one line, as b.o defines nothing.
    std::ostringstream a, b;
    library.cCoffs.front()->print(a);
    library.cCoffs.back()->print(b);
    EXPECT_EQ(dump.str(), "Archive: \n  Symbols: \n    '_main' -> a.o\n\n  Members: \n"
                          "    Member[0] = " + a.str() + "\n    Member[1] = " + b.str() + "\n");
}

} // namespace
