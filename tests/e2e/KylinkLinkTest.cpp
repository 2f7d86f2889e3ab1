// Whole links by the linker program, one per instruction-set family: object
// files and a library made by the librarian go in; the output object is read
// back and compared field by field, the map file as text.
#include "Coff.h"
#include "Version.h"
#include "reloctype.h"
#include "support/CoffBuilder.h"
#include "support/PtyHarness.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kytest::readFile;
using kytest::RunResult;

std::string banner()
{
    return std::string("KYLINK 3.92, Linker\n") + Version::notice() + "\n";
}

struct Family
{
    const char *name;
    uint16_t proc;
    uint32_t romWidth;
    uint16_t movlw;   // MOVLW 0: the word the RELOCT_LOW entry patches
    uint16_t retlw;   // RETLW 0; 0 where the image is a copy of the bytes
    const char *dataBank;
};

const Family families[] = {
    {"MIDRO", 0x5A1B, 14, 0x3000, 0x3400, "DATABANK NAME=gpr START=0x20 END=0x6F\n"},
    {"TARNA", 0xB661, 12, 0x0C00, 0x0800, "DATABANK NAME=gpr START=0x10 END=0x1F\n"},
    {"HIVEK", 0xFA3F, 16, 0xB000, 0, "DATABANK NAME=gpr START=0x20 END=0xFF\n"},
    {"ENHAR", 0x1584, 8, 0x0E00, 0, "DATABANK NAME=gpr START=0x80 END=0xFF\n"},
};

// main.o: an absolute reset word, code that takes the low byte of a library
// function's address, three bytes of initialised data, four of
// uninitialised data, a function with a line number, a static variable.
std::string mainObject(const Family &f)
{
    kytest::CoffBuilder b;
    b.procType(f.proc);
    b.section(".reset", STYP_TEXT | STYP_ABS, {0x00, 0x00}, 0);
    b.section(".code", STYP_TEXT, {uint8_t(f.movlw), uint8_t(f.movlw >> 8), 0x00, 0x00});
    b.section(".idata", STYP_DATA, {0x11, 0x22, 0x33});
    b.bssSection("variables", 4);
    b.fileSymbol("main.asm");
    const uint32_t main = b.symbol("_main", 0, 2, DT_FCN << 4, C_EXT);
    b.aux(aux_fcn{});
    b.symbol("counter", 2, 4, 0, C_STAT);
    b.symbol("table", 1, 3, 0, C_EXT);
    const uint32_t helper = b.symbol("_helper", 0, 0, 0, C_EXT);
    b.symbol(".eof", 0, -2, 0, 107);
    b.reloc(".code", 0, helper, RELOCT_LOW);
    b.line(".code", main, 10, 0);
    b.line(".code", main, 11, 1);
    return b.image();
}

std::string helperObject(const Family &f)
{
    kytest::CoffBuilder b;
    b.procType(f.proc);
    b.section("lib_code", STYP_TEXT, {0x00, 0x00, 0x00, 0x00});
    b.fileSymbol("helper.asm");
    b.symbol("_helper", 2 / ((f.romWidth + 7) / 8), 1, DT_FCN << 4, C_EXT);
    b.symbol(".eof", 0, -2, 0, 107);
    return b.image();
}

// The MIDRO link's map: the page taken whole by the sections and one fill
// section, the symbols with the files their ".file" entries name.
const std::string midroMap =
    "KYLINK 3.92, Linker\r\n"
    "Linker Map File - Created <date>\r\n"
    "\r\n"
    "                                 Section Info\r\n"
    "                  Section       Type    Address   Location Size(Bytes)\r\n"
    "                ---------  ---------  ---------  ---------  ---------\r\n"
    "                   .reset       code   0x000000    program   0x000002\r\n"
    "                   .cinit    romdata   0x000001    program   0x000010\r\n"
    "                 lib_code       code   0x000009    program   0x000004\r\n"
    "                    .code       code   0x00000b    program   0x000004\r\n"
    "                 .idata_i    romdata   0x00000d    program   0x000006\r\n"
    "                  .fill_1       code   0x000010    program   0x000020\r\n"
    "                   .stack      udata   0x000020       data   0x000004\r\n"
    "                variables      udata   0x000024       data   0x000004\r\n"
    "                   .idata      idata   0x000028       data   0x000003\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "                              Program Memory Usage \r\n"
    "                               Start         End      \r\n"
    "                           ---------   ---------      \r\n"
    "                            0x000000    0x00001f      \r\n"
    "            32 out of 32 program addresses used, program memory utilization is 100%\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "                              Symbols - Sorted by Name\r\n"
    "                     Name    Address   Location    Storage File                     \r\n"
    "                ---------  ---------  ---------  --------- ---------                \r\n"
    "                  _helper   0x00000a    program     extern helper.asm               \r\n"
    "                    _main   0x00000b    program     extern main.asm                 \r\n"
    "                  counter   0x000026       data     static main.asm                 \r\n"
    "                    table   0x000029       data     extern main.asm                 \r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "                              Symbols - Sorted by Address\r\n"
    "                     Name    Address   Location    Storage File                     \r\n"
    "                ---------  ---------  ---------  --------- ---------                \r\n"
    "                  _helper   0x00000a    program     extern helper.asm               \r\n"
    "                    _main   0x00000b    program     extern main.asm                 \r\n"
    "                  counter   0x000026       data     static main.asm                 \r\n"
    "                    table   0x000029       data     extern main.asm                 \r\n"
    "\r\n"
    "\r\n";

class KylinkLink : public testing::Test
{
protected:
    RunResult run(const std::string &program, const std::vector<std::string> &args)
    {
        return kytest::runProgram(kytest::binPath(program), args, cDir.path());
    }
    void put(const std::string &name, const std::string &bytes) { kytest::writeFile(cDir.file(name), bytes); }
    bool exists(const std::string &name) const { return kytest::fileExists(cDir.file(name)); }

    // Writes main.o, app.lib (holding helper.o and an unused member) and
    // app.lkr for the family.
    void putProgram(const Family &f, const std::string &extra = "")
    {
        put("main.o", mainObject(f));
        put("helper.o", helperObject(f));
        kytest::CoffBuilder unused;
        unused.procType(f.proc);
        unused.section("unused", STYP_TEXT, {0x00, 0x00});
        unused.symbol("_unused", 0, 1, 0, C_EXT);
        put("unused.o", unused.image());
        ASSERT_EQ(run("kylib", {"/q", "/c", "app.lib", "helper.o", "unused.o"}).status, 0);
        std::filesystem::remove(cDir.file("helper.o"));
        put("app.lkr", std::string("LIBPATH .\nCODEPAGE NAME=page START=0x0 END=0x1F FILL=0x1234\n") + f.dataBank +
                           "STACK SIZE=0x4\n" + extra);
    }

    std::unique_ptr<Coff> output(const std::string &name)
    {
        auto coff = Coff::read(cDir.file(name));
        EXPECT_TRUE(coff && coff->verify());
        return coff;
    }

    kytest::TempDir cDir;
};

std::vector<uint8_t> bytesOf(const Coff &coff, const std::string &section)
{
    const Data &d = coff.cRawData.at(section);
    return std::vector<uint8_t>(d.bytes(), d.bytes() + d.size());
}

uint32_t symbolValue(const Coff &coff, const std::string &name)
{
    for (size_t i = 0; i < coff.cSymbolTbl.size(); i += coff.cSymbolTbl[i].n_numaux + 1)
        if (Coff::getName(coff.cSymbolTbl[i], coff.cStringTbl) == name)
            return coff.cSymbolTbl[i].n_value;
    ADD_FAILURE() << "no symbol " << name;
    return 0;
}

TEST_F(KylinkLink, EveryFamilyLinksObjectsAndALibraryMember)
{
    for (const Family &f : families) {
        SCOPED_TRACE(f.name);
        putProgram(f);
        const RunResult result = run("kylink", {"app.lkr", "main.o", "app.lib", "/o", "app.out", "/m", "app.map"});
        ASSERT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(result.out, banner() + "Errors    : 0\n\n");
        const auto out = output("app.out");
        ASSERT_TRUE(out);
        const uint32_t perLocation = (f.romWidth + 7) / 8;

        // Headers.
        EXPECT_EQ(out->cFileHdr.f_magic, 0x1234);
        EXPECT_EQ(out->cFileHdr.f_opthdr, 16);
        EXPECT_EQ(out->cFileHdr.f_flags, 0x0002);
        EXPECT_EQ(out->cOptHdr.magic, 0x5678);
        EXPECT_EQ(out->cOptHdr.vstamp, 1);
        EXPECT_EQ(out->cOptHdr.proc_type, f.proc);
        EXPECT_EQ(out->cOptHdr.rom_width_bits, f.romWidth);
        EXPECT_EQ(out->cOptHdr.ram_width_bits, 8u);

        // Numbering: main.o's sections, the image after its section, the
        // library member, the table, the stack, then the fill sections.
        std::vector<std::string> names;
        for (const auto &[number, name] : out->cScnNum)
            names.push_back(name);
        ASSERT_GE(names.size(), 9u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 8),
                  (std::vector<std::string>{".reset", ".code", ".idata", ".idata_i", "variables", "lib_code", ".cinit",
                                            ".stack"}));
        for (size_t i = 8; i < names.size(); ++i)
            EXPECT_EQ(names[i], ".fill_" + std::to_string(i - 7));

        // Flags and contents; no relocation entries are left.
        const auto header = [&](const std::string &n) { return out->cScnHdr.at(n); };
        EXPECT_EQ(header(".reset").s_flags, STYP_TEXT | STYP_ABS);
        EXPECT_EQ(header(".code").s_flags, STYP_TEXT);
        EXPECT_EQ(header(".idata").s_flags, STYP_DATA);
        EXPECT_EQ(header(".idata_i").s_flags, STYP_ROMDATA);
        EXPECT_EQ(header("variables").s_flags, STYP_BSS);
        EXPECT_EQ(header(".cinit").s_flags, STYP_ROMDATA);
        EXPECT_EQ(header(".stack").s_flags, STYP_BSS);
        EXPECT_EQ(header(".stack").s_size, 4u);
        EXPECT_EQ(header(".reset").s_paddr, 0u);
        for (const auto &[name, relocs] : out->cRelocInfo)
            EXPECT_TRUE(relocs.empty()) << name;

        const uint32_t helperAt = symbolValue(*out, "_helper");
        EXPECT_EQ(helperAt, header("lib_code").s_paddr + 2 / perLocation);
        const uint16_t patched = uint16_t(f.movlw | (helperAt & 0xFF));
        EXPECT_EQ(bytesOf(*out, ".code"), (std::vector<uint8_t>{uint8_t(patched), uint8_t(patched >> 8), 0, 0}));
        EXPECT_EQ(bytesOf(*out, ".idata"), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
        const std::vector<uint8_t> image =
            f.retlw ? std::vector<uint8_t>{0x11, uint8_t(f.retlw >> 8), 0x22, uint8_t(f.retlw >> 8), 0x33,
                                           uint8_t(f.retlw >> 8)}
                    : std::vector<uint8_t>{0x11, 0x22, 0x33};
        EXPECT_EQ(bytesOf(*out, ".idata_i"), image);
        EXPECT_EQ(symbolValue(*out, "counter"), header("variables").s_paddr + 2);
        EXPECT_EQ(symbolValue(*out, "table"), header(".idata").s_paddr + 1);
        EXPECT_EQ(symbolValue(*out, "_main"), header(".code").s_paddr);

        // The table names the image, where the data goes and its size.
        std::vector<uint8_t> table = {1, 0};
        // Fields of 4 bytes where an address can pass 16 bits.
        const int width = f.romWidth == 8 ? 4 : 2;
        for (uint32_t field : {header(".idata_i").s_paddr, header(".idata").s_paddr, 3u})
            for (int k = 0; k < width; ++k)
                table.push_back(uint8_t(field >> 8 * k));
        if (f.retlw) {
            std::vector<uint8_t> words;
            for (uint8_t byte : table) {
                words.push_back(byte);
                words.push_back(uint8_t(f.retlw >> 8));
            }
            table = words;
        }
        EXPECT_EQ(bytesOf(*out, ".cinit"), table);

        // Every free location of the page holds the fill word, and every
        // location is taken exactly once.
        std::vector<int> taken(0x20, 0);
        for (const auto &[number, name] : out->cScnNum) {
            const scnhdr &h = header(name);
            const Coff::ScnType type = Coff::getScnType(h);
            if (type != Coff::text && type != Coff::romdata)
                continue;
            for (uint32_t loc = 0; loc < (h.s_size + perLocation - 1) / perLocation; ++loc)
                ++taken.at(h.s_paddr + loc);
            if (name.rfind(".fill_", 0) == 0) {
                const std::vector<uint8_t> fill = bytesOf(*out, name);
                for (uint32_t k = 0; k + 1 < fill.size(); k += 2)
                    EXPECT_EQ(fill[k] | fill[k + 1] << 8, 0x1234);
            }
        }
        EXPECT_EQ(taken, std::vector<int>(0x20, 1));

        // The line numbers moved with the code; the symbol indexes are the
        // output's (main.o's entries come first).
        const Coff::LineList &lines = out->cLineInfo.at(".code");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].l_paddr, header(".code").s_paddr);
        EXPECT_EQ(lines[1].l_lnno, 11);
        EXPECT_EQ(Coff::getName(out->cSymbolTbl.at(lines[0].l_srcndx), out->cStringTbl), "_main");

        // The map lists the same sections and symbols.
        const std::string map = readFile(cDir.file("app.map"));
        EXPECT_EQ(kytest::maskDates(map).rfind("KYLINK 3.92, Linker\r\nLinker Map File - Created <date>\r\n", 0), 0u);
        if (std::string(f.name) == "MIDRO") {
            EXPECT_EQ(kytest::maskDates(map), midroMap);
        }
        std::filesystem::remove(cDir.file("app.out"));
        std::filesystem::remove(cDir.file("app.map"));
    }
}

std::string failed(const std::vector<std::string> &messages, int errors)
{
    std::string out = banner();
    for (const std::string &m : messages)
        out += "Error - " + m + "\n";
    return out + "Errors    : " + std::to_string(errors) + "\n\n";
}

TEST_F(KylinkLink, OutcomesOfARunAndTheFilesItLeaves)
{
    const Family &f = families[0];
    putProgram(f);
    std::filesystem::create_directory(cDir.file("folder"));
    const std::vector<std::string> inputs = {"app.lkr", "main.o", "app.lib"};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = inputs;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };

    // Without /o the output is a.out; quiet says nothing.
    RunResult result = run("kylink", with({"/q"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(exists("a.out"));
    EXPECT_FALSE(exists("app.map"));

    // Verbose shows the warning of a hole of 17 locations and counts it.
    put("odd.lkr", std::string("LIBPATH .\nCODEPAGE NAME=page START=0x0 END=0x20 FILL=0x12345678\n") + f.dataBank +
                       "STACK SIZE=0x4\n");
    result = run("kylink", {"/v", "odd.lkr", "main.o", "app.lib", "/o", "odd.out"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner() +
                              "Warning - Fill pattern for memory 'page' doesn't divide evenly into\n"
                              "          unused program locations.  Last value was truncated.\n"
                              "Errors    : 0\nWarnings  : 1\n\n");

    // A map that cannot be written fails the run, and the output written
    // just before it is removed again; the partial map failed the same way.
    const std::string mapError = "Could not open map file 'folder' for writing.";
    result = run("kylink", with({"/o", "x.out", "/m", "folder"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, failed({mapError, mapError}, 2));
    EXPECT_FALSE(exists("x.out"));

    // An output that cannot be written: the partial map stays the map.
    result = run("kylink", with({"/o", "folder", "/m", "app.map"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, failed({"Could not open Coff file 'folder' for writing."}, 1));
    EXPECT_NE(readFile(cDir.file("app.map")).find("Linker Error Map File"), std::string::npos);

    // A failure after placement leaves the partial map and no output.
    kytest::CoffBuilder bad;
    bad.procType(f.proc);
    bad.section(".code", STYP_TEXT, {0x00, 0x00});
    bad.reloc(".code", 0, bad.symbol(".nosuch", 0, 0, 0, C_EXT), RELOCT_LOW);
    put("bad.o", bad.image());
    result = run("kylink", {"app.lkr", "bad.o", "/o", "bad.out", "/m", "bad.map"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, failed({"could not resolve section reference 'nosuch' in file './bad.o'."}, 1));
    EXPECT_FALSE(exists("bad.out"));
    EXPECT_NE(readFile(cDir.file("bad.map")).find("Linker Error Map File"), std::string::npos);

    // The same map name after a successful link holds the complete map;
    // /s strips symbols and line numbers, so the map lists no symbol.
    result = run("kylink", with({"/s", "/o", "app.out", "/m", "app.map"}));
    EXPECT_EQ(result.status, 0);
    const auto out = output("app.out");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->cFileHdr.f_flags, 0x0086);
    EXPECT_TRUE(out->cSymbolTbl.empty());
    for (const auto &[name, lines] : out->cLineInfo)
        EXPECT_TRUE(lines.empty()) << name;
    const std::string map = kytest::maskDates(readFile(cDir.file("app.map")));
    EXPECT_EQ(map.substr(map.find("\r\n\r\n\r\n                              Symbols - Sorted by Name")),
              "\r\n\r\n\r\n                              Symbols - Sorted by Name\r\n"
              "                     Name    Address   Location    Storage File                     \r\n"
              "                ---------  ---------  ---------  --------- ---------                \r\n"
              "\r\n\r\n\r\n                              Symbols - Sorted by Address\r\n"
              "                     Name    Address   Location    Storage File                     \r\n"
              "                ---------  ---------  ---------  --------- ---------                \r\n"
              "\r\n\r\n");
}

std::string threeByteCode(const std::vector<uint8_t> &bytes)
{
    kytest::CoffBuilder b;
    b.procType(families[0].proc);
    b.section(".code", STYP_TEXT, bytes);
    return b.image();
}

// On a 14-bit device every contribution to a section is taken in whole
// locations of two bytes, the last one too, and the gap is zero.
TEST_F(KylinkLink, ContributionsTakeWholeLocations)
{
    put("a.o", threeByteCode({0xAA, 0xBB, 0xCC}));
    put("b.o", threeByteCode({0xDD, 0xEE, 0xFF}));
    put("small.lkr", "CODEPAGE NAME=page START=0x0 END=0x1F\nDATABANK NAME=gpr START=0x20 END=0x6F\n");
    const struct
    {
        std::vector<std::string> inputs;
        std::vector<uint8_t> code;
        const char *mapSize;
    } cases[] = {
        {{"a.o", "b.o"},
         {0xAA, 0xBB, 0xCC, 0x00, 0xDD, 0xEE, 0xFF, 0x00},
         "program   0x000008"},
        {{"a.o"}, {0xAA, 0xBB, 0xCC, 0x00}, "program   0x000004"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inputs.size());
        std::vector<std::string> args = {"/q", "small.lkr", "/o", "x.out", "/m", "x.map"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        RunResult result = run("kylink", args);
        ASSERT_EQ(result.status, 0) << result.out;
        const auto out = output("x.out");
        ASSERT_TRUE(out);
        EXPECT_EQ(bytesOf(*out, ".code"), c.code);
        // The map's section line reports the size in bytes.
        const std::string map = readFile(cDir.file("x.map"));
        const size_t at = map.find("  .code       code   ");
        ASSERT_NE(at, std::string::npos) << map;
        const std::string line = map.substr(at, map.find("\r\n", at) - at);
        EXPECT_EQ(line.substr(line.size() - std::string(c.mapSize).size()), c.mapSize) << line;
    }
}

// Uninitialised data has no contents to patch, whatever its size: a
// relocation on it fails the link and leaves no output.
TEST_F(KylinkLink, ARelocationOnUninitialisedDataIsRefused)
{
    const Family &f = families[0];
    kytest::CoffBuilder b;
    b.procType(f.proc);
    b.section(".code", STYP_TEXT, {0x00, 0x00});
    b.bssSection("variables", 4);
    const uint32_t code = b.symbol("start", 0, 1, 0, C_EXT);
    b.reloc("variables", 2, code, RELOCT_ALL);
    put("bss.o", b.image());
    put("small.lkr", std::string("CODEPAGE NAME=page START=0x0 END=0x1F\n") + f.dataBank);

    RunResult result = run("kylink", {"small.lkr", "bss.o", "/o", "bss.out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, failed({"file './bss.o', section 'variables', relocation at offset 0x00000002 in a section "
                                  "without contents."},
                                 1));
    EXPECT_FALSE(exists("bss.out"));
}

// SOURCE_DATE_EPOCH dates everything a tool chain run writes: the linked
// object and its map, and the COD file and listing made from it.
TEST_F(KylinkLink, SourceDateEpochFixesEveryDate)
{
    putProgram(families[0]);
    setenv("SOURCE_DATE_EPOCH", "1772694489", 1); // 2026-03-05 07:08:09 UTC
    const RunResult link = run("kylink", {"/q", "app.lkr", "main.o", "app.lib", "/o", "app.out", "/m", "app.map"});
    const RunResult cod = run("ky2cod", {"/q", "app.out"});
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(link.status, 0) << link.out;
    ASSERT_EQ(cod.status, 0) << cod.out;

    const auto out = output("app.out");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->cFileHdr.f_timdat, 1772694489u);
    EXPECT_NE(readFile(cDir.file("app.map")).find("Linker Map File - Created Thu Mar 05 07:08:09 2026\r\n"),
              std::string::npos);
    EXPECT_NE(readFile(cDir.file("app.lst")).find("Listing File Generated: Thu Mar 05 07:08:09 2026\r\n"),
              std::string::npos);
    const RunResult dump = run("kycod", {"app.cod"});
    EXPECT_NE(dump.out.find("   Date=05Mar26\n   Time=708\n"), std::string::npos) << dump.out;
}

} // namespace
