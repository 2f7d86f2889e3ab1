// The linker core taking the link request: what each operation stores and
// every refusal with its exact text.
#include "Linker.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// The qualified ::rom names the memory type; a plain `rom` here would find this function instead.
// `end` is the last location, so 0 to 0x7FF holds 0x800 locations.
Memory rom(const std::string &name, uint32_t start, uint32_t end)
{
    return Memory(name, start, end, ::rom, false, false, "");
}

Memory ram(const std::string &name, uint32_t start, uint32_t end)
{
    return Memory(name, start, end, ::ram, false, false, "");
}

using Step = std::function<bool(Linker &, std::string &)>;

// One request that must be turned down, with the steps that lead up to it. Steps are functions on
// a linker, so every case can run on a fresh one.
struct RefusalCase
{
    const char *what;
    std::vector<Step> before;  // each must be taken
    Step refused;
    std::string message;
};

// Every case runs its accepted steps, dumps the linker, makes the refused call and dumps again.
// Equal dumps show that the refused item was not stored, as far as print() shows the state.
TEST(LinkerRequestTest, Refusals)
{
    // Several cases pin down where a rule begins. File names are compared as text, so "M.o" and
    // "./m.o" are accepted beside "m.o". Ranges include their end, so 0x7FF alone makes p1 overlap
    // p0. A share bank may repeat its name for a mirror, but only with equal length and no common
    // location. A second stack is refused before its memory is looked up, so the unknown "nowhere"
    // is not mentioned. The spaces at the end of many messages are part of the text.
    const std::vector<RefusalCase> cases = {
        {"second heap", {[](Linker &l, std::string &e) { return l.AddMinHeapSize(64, e); }},
         [](Linker &l, std::string &e) { return l.AddMinHeapSize(16, e); },
         "multiple min heap sizes declared: '64', '16'"},
        {"same map twice", {[](Linker &l, std::string &e) { return l.AddMapFile("a.map", e); }},
         [](Linker &l, std::string &e) { return l.AddMapFile("a.map", e); },
         "multiple map files declared: 'a.map', 'a.map'"},
        {"second output", {[](Linker &l, std::string &e) { return l.AddOutputFile("a.o", e); }},
         [](Linker &l, std::string &e) { return l.AddOutputFile("b.o", e); },
         "multiple output files declared: 'a.o', 'b.o'"},
        {"object twice",
         {[](Linker &l, std::string &e) { return l.AddObjectFile("m.o", e); },
          [](Linker &l, std::string &e) { return l.AddObjectFile("M.o", e); },
          [](Linker &l, std::string &e) { return l.AddObjectFile("./m.o", e); }},
         [](Linker &l, std::string &e) { return l.AddObjectFile("m.o", e); },
         "mutliple inclusion of object file 'm.o' "},
        {"library twice", {[](Linker &l, std::string &e) { return l.AddLibraryFile("x.lib", e); }},
         [](Linker &l, std::string &e) { return l.AddLibraryFile("x.lib", e); },
         "mutliple inclusion of library file 'x.lib' "},
        {"codepage named like a databank", {[](Linker &l, std::string &e) { return l.AddDataBank(ram("g", 0, 9), e); }},
         [](Linker &l, std::string &e) { return l.AddCodePage(rom("g", 0x100, 0x1FF), e); },
         "duplicate definition of memory 'g' "},
        {"sharebank named like a databank",
         {[](Linker &l, std::string &e) { return l.AddDataBank(ram("g", 0, 9), e); }},
         [](Linker &l, std::string &e) { return l.AddShareBank(ram("g", 0x70, 0x7F), e); },
         "duplicate definition of memory 'g' "},
        {"databank named like a sharebank",
         {[](Linker &l, std::string &e) { return l.AddShareBank(ram("s", 0x70, 0x7F), e); }},
         [](Linker &l, std::string &e) { return l.AddDataBank(ram("s", 0, 9), e); },
         "duplicate definition of memory 's' "},
        {"overlapping codepages", {[](Linker &l, std::string &e) { return l.AddCodePage(rom("p0", 0, 0x7FF), e); }},
         [](Linker &l, std::string &e) { return l.AddCodePage(rom("p1", 0x7FF, 0xFFF), e); },
         "memory 'p1' overlaps memory 'p0' "},
        {"databank over an accessbank",
         {[](Linker &l, std::string &e) { return l.AddCodePage(rom("p", 0, 0xFF), e); },
          [](Linker &l, std::string &e) { return l.AddAccessBank(ram("acc", 0x60, 0x7F), e); }},
         [](Linker &l, std::string &e) { return l.AddDataBank(ram("gpr", 0x7F, 0xFF), e); },
         "memory 'gpr' overlaps memory 'acc' "},
        {"sharebank mirror of another length",
         {[](Linker &l, std::string &e) { return l.AddShareBank(ram("s", 0x70, 0x7F), e); }},
         [](Linker &l, std::string &e) { return l.AddShareBank(ram("s", 0xF0, 0xF7), e); },
         "inconsistent length definitions of SHAREBANK 's' "},
        {"sharebank mirror that overlaps",
         {[](Linker &l, std::string &e) { return l.AddShareBank(ram("s", 0x70, 0x7F), e); }},
         [](Linker &l, std::string &e) { return l.AddShareBank(ram("s", 0x78, 0x87), e); },
         "memory 's' overlaps memory 's' "},
        {"section twice", {[](Linker &l, std::string &e) { return l.AddSectionDesc(SectionDesc("a", "", ""), e); }},
         [](Linker &l, std::string &e) { return l.AddSectionDesc(SectionDesc("a", "", ""), e); },
         "duplicate definitions of SECTION 'a' "},
        {"section before its codepage", {},
         [](Linker &l, std::string &e) { return l.AddSectionDesc(SectionDesc("a", "page", ""), e); },
         "undefined CODEPAGE 'page' for SECTION 'a' "},
        {"section ROM= names a databank", {[](Linker &l, std::string &e) { return l.AddDataBank(ram("g", 0, 9), e); }},
         [](Linker &l, std::string &e) { return l.AddSectionDesc(SectionDesc("a", "g", ""), e); },
         "undefined CODEPAGE 'g' for SECTION 'a' "},
        {"section RAM= names a codepage", {[](Linker &l, std::string &e) { return l.AddCodePage(rom("p", 0, 9), e); }},
         [](Linker &l, std::string &e) { return l.AddSectionDesc(SectionDesc("a", "", "p"), e); },
         "undefined DATABANK/SHAREBANK 'p' for SECTION 'a' "},
        {"second stack before its memory", {[](Linker &l, std::string &e) { return l.AddStackDesc(StackDesc(8, ""), e); }},
         [](Linker &l, std::string &e) { return l.AddStackDesc(StackDesc(8, "nowhere"), e); },
         "multiple STACK definitions "},
        {"stack in an unknown memory", {},
         [](Linker &l, std::string &e) { return l.AddStackDesc(StackDesc(8, "gpr"), e); },
         "undefined DATABANK/SHAREBANK 'gpr' for STACK. "},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.what);
        Linker linker;
        std::string error;
        for (const Step &step : c.before)
            ASSERT_TRUE(step(linker, error)) << error;
        // Accepted steps must leave `error` empty; otherwise the text checked below could be left
        // over from one of them.
        EXPECT_EQ(error, "");
        // The printed request serves as a snapshot, so stored items can be compared without
        // reading each field.
        std::ostringstream before;
        linker.print(before);
        EXPECT_FALSE(c.refused(linker, error));
        EXPECT_EQ(error, c.message);
        // A refused item leaves the request as it was.
        std::ostringstream after;
        linker.print(after);
        EXPECT_EQ(after.str(), before.str());
    }
}

TEST(LinkerRequestTest, StoresWhatItTakes)
{
    Linker linker;
    std::string error;
    // The default applies until a size is declared and does not count as a declaration, so the
    // first AddMinHeapSize below is accepted.
    EXPECT_EQ(linker.cMinHeapSize, 32u);
    ASSERT_TRUE(linker.AddCodePage(rom("page", 0, 0x7FF), error));
    // Program and data memory are separate address spaces.
    ASSERT_TRUE(linker.AddDataBank(ram("gpr0", 0, 0x7F), error));
    ASSERT_TRUE(linker.AddShareBank(ram("sh", 0x80, 0x8F), error));
    // The same name and length at another address is a mirror, stored as an entry of its own; that
    // is why two share banks are counted below.
    ASSERT_TRUE(linker.AddShareBank(ram("sh", 0x100, 0x10F), error));
    ASSERT_TRUE(linker.AddAccessBank(ram("acc", 0x200, 0x27F), error));
    // The third argument is the RAM= memory and the second the ROM= memory. An access bank is
    // accepted for RAM=, as it is for the stack further down, and memories must be added before
    // they are named.
    ASSERT_TRUE(linker.AddSectionDesc(SectionDesc("a", "", "acc"), error));
    ASSERT_TRUE(linker.AddSectionDesc(SectionDesc("b", "page", ""), error));
    ASSERT_TRUE(linker.AddStackDesc(StackDesc(0x20, "acc"), error));
    ASSERT_TRUE(linker.AddLibPath("lib", error));
    // Unlike object files and libraries, a search path may be repeated, and both entries are kept
    // in order.
    ASSERT_TRUE(linker.AddLibPath("lib", error));
    ASSERT_TRUE(linker.AddStrip(true, error));
    // Strip may also be given more than once, and the last value stands; a second heap size or
    // output file is refused.
    ASSERT_TRUE(linker.AddStrip(false, error));
    ASSERT_TRUE(linker.AddMinHeapSize(64, error));
    EXPECT_EQ(error, "");

    EXPECT_EQ(linker.cShareBanks.size(), 2u);
    EXPECT_EQ(linker.cLibPath, (std::vector<std::string>{"lib", "lib"}));
    EXPECT_FALSE(linker.cStrip);
    EXPECT_EQ(linker.cMinHeapSize, 64u);
    EXPECT_TRUE(linker.cStackDescSet);
    // The end address counts, so 0 to 0x7FF gives 0x800, and the data, share and access banks add
    // nothing. Without a code page the result is 0.
    EXPECT_EQ(linker.calcProgMemSize(), 0x800u);
    EXPECT_EQ(Linker().calcProgMemSize(), 0u);

    std::list<SectionDesc>::iterator it;
    // On a match hasName leaves the iterator on the entry, which is then usable; without one it is
    // set to end() and must not be dereferenced. Names are compared with case, so "B" does not
    // find "b".
    EXPECT_TRUE(hasName(linker.cSectionDescs, it, "b"));
    EXPECT_EQ(it->getLoadMemory(), "page");
    EXPECT_FALSE(hasName(linker.cSectionDescs, it, "B"));
    EXPECT_TRUE(it == linker.cSectionDescs.end());
}

TEST(LinkerRequestTest, DumpsTheRequest)
{
    // Only some parts of the request are filled in, so the dump also shows how unset items look:
    // an empty output name, the stack descriptor at its zero default, and the default heap size 32
    // as 0x00000020.
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddMapFile("a.map", error));
    ASSERT_TRUE(linker.AddObjectFile("a.o", error));
    ASSERT_TRUE(linker.AddObjectFile("b.o", error));
    ASSERT_TRUE(linker.AddSectionDesc(SectionDesc("s", "", ""), error));
    ASSERT_TRUE(linker.AddLibPath("lib", error));
    std::ostringstream out;
    linker.print(out);
    // The text is compared as a whole. Object files keep the order they were added in and are
    // numbered from 0, and groups without entries still leave their blank line, so a change to
    // print() that drops or adds one fails here.
    EXPECT_EQ(out.str(), "Linker:\n"
                         "  cMinHeapSize=0x00000020\n"
                         "  cStackDesc=StackDesc:  cSize=0x00000000, cRunMemory=\n"
                         "  cMapFile=a.map\n"
                         "  cOutputFile=\n"
                         "\n"
                         "  cObjectFile[0]=a.o\n"
                         "  cObjectFile[1]=b.o\n"
                         "\n"
                         "\n"
                         "\n"
                         "\n"
                         "\n"
                         "\n"
                         "  cSectionDesc[0]=\n"
                         "   SectionDesc:  cName=s, cLoadMemory=, cRunMemory=\n"
                         "\n"
                         "  cLibPath[0]=lib\n"
                         "\n"
                         "  cStrip=0\n"
                         "------- Linker Internals: \n");
}

} // namespace
