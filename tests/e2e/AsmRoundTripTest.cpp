// One program per instruction-set family, assembled twice: in absolute mode
// (ORG) and, with the same code in absolute CODE sections, with /o and then
// linked by kylink. Both roads must give the same bytes at the same
// addresses (compared through srecord), and the COD files of both, the
// assembler's and ky2cod's, must hold what the assembler's listing says:
// the pages, the labels, the source name and a line record for every line
// that made code.

#include "AsmOutputCheck.h"
#include "support/TextLines.h"
#include "Cod.h"
#include "Coff.h"
#include "ky2hex/SrecordCheck.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using kytest::RunResult;

struct Family
{
    const char *name;
    const char *part;
    uint32_t unit;        // bytes per program address
    const char *config;   // the configuration lines
    const char *script;   // the linker script's memories
};

const Family families[] = {
    {"MIDRO", "3D1039LV", 2, "\t__CONFIG 0x3FF1\n",
     "CODEPAGE NAME=prog START=0x0 END=0x3FF\nCODEPAGE NAME=config START=0x2007 END=0x2007 PROTECTED\n"},
    {"TARNA", "2R1026K", 2, "\t__CONFIG 0xFF2\n",
     "CODEPAGE NAME=prog START=0x0 END=0x1FF\nCODEPAGE NAME=config START=0xFFF END=0xFFF PROTECTED\n"},
    {"HIVEK", "5V1016B", 2, "\t__CONFIG 0xFFF2\n",
     "CODEPAGE NAME=prog START=0x0 END=0x7FF\nCODEPAGE NAME=config START=0xFE00 END=0xFE0F PROTECTED\n"},
    {"ENHAR", "6N1020", 1, "\t__CONFIG 0x300001, 0x22\n\t__CONFIG 0x300002, 0x0F\n",
     "CODEPAGE NAME=prog START=0x0 END=0xFFF\nCODEPAGE NAME=config START=0x300000 END=0x30000D PROTECTED\n"},
};

// The program, "@" marking where the code moves: ORG in absolute mode, a
// CODE section of its own in object mode.
std::string source(const Family &f, bool objectMode)
{
    const std::string start = f.unit == 1 ? "0x20" : "0x10";
    const std::vector<std::string> lines = {
        "\tPROCESSOR " + std::string(f.part),
        f.config + std::string("@VECTORS 0"),
        "\tGOTO\tstart",
        "@MAINCODE " + start,
        "start\tMOVLW\t0x55",
        "\tCALL\tsub",
        "\tGOTO\tstart",
        "sub\tRETLW\t3",
        "table\tDW\t0x123, 0x0ABC",
        f.unit == 1 ? "\tDB\t\"AB\"" : "\tDT\t\"AB\"",
        "\tEND",
    };
    std::string text;
    for (std::string line : lines) {
        const std::string::size_type at = line.find('@');
        if (at != std::string::npos) {
            const std::string::size_type blank = line.find(' ', at);
            const std::string name = line.substr(at + 1, blank - at - 1);
            const std::string address = line.substr(blank + 1);
            line = line.substr(0, at) + (objectMode ? name + "\tCODE\t" + address : "\tORG\t" + address);
        }
        text += line + "\n";
    }
    return text;
}

// What the listing says: every line with code, and the symbol table.
struct Listing
{
    struct Code
    {
        uint32_t location;   // program address
        int line;
        bool config;
    };
    std::vector<Code> codeLines;
    std::map<std::string, uint32_t> symbols;
};

std::string trim(const std::string &text)
{
    const std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool allOf(const std::string &text, const char *set)
{
    return !text.empty() && text.find_first_not_of(set) == std::string::npos;
}

Listing readListing(const std::string &path)
{
    Listing listing;
    bool inSymbols = false;
    for (const std::string &line : kytest::crlfLines(kytest::readFile(path))) {
        if (line == "SYMBOL TABLE") {
            inSymbols = true;
            continue;
        }
        if (inSymbols) {
            const std::string::size_type blank = line.find(' ');
            const std::string value = blank == std::string::npos ? std::string() : trim(line.substr(blank));
            if (line.empty() && !listing.symbols.empty())
                inSymbols = false;
            else if (blank != std::string::npos && value.size() == 8 && allOf(value, "0123456789ABCDEF"))
                listing.symbols[line.substr(0, blank)] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
            continue;
        }
        // "LOC    CODE ...      LINE# source": the location in columns 1-6,
        // the code from column 8, the line number in columns 23-27.
        if (line.size() < 28 || line[27] != ' ' || !allOf(line.substr(22, 5), "0123456789"))
            continue;
        const std::string location = trim(line.substr(0, 7));
        const std::string code = trim(line.substr(7, 15));
        if (!allOf(location, "0123456789ABCDEF") || !allOf(code, "0123456789ABCDEF "))
            continue;
        listing.codeLines.push_back({static_cast<uint32_t>(std::stoul(location, nullptr, 16)),
                                     std::stoi(line.substr(22, 5)),
                                     line.find("__CONFIG") != std::string::npos});
    }
    return listing;
}

bool endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The COD file against the listing; `sourceName` is the file the code came
// from. Every fault is a failure of the calling test.
void expectCodMatchesListing(const std::string &codPath, const Family &f, const Listing &listing,
                             const std::string &sourceName)
{
    SCOPED_TRACE(codPath);
    std::unique_ptr<Cod> cod(Cod::make(codPath.c_str()));
    ASSERT_TRUE(cod);
    ASSERT_FALSE(cod->cDirectories.empty());
    const Directory &first = cod->cDirectories[0];
    EXPECT_EQ(std::string(first.Processor, static_cast<size_t>(first.ProcessorLen)), f.part);

    // A directory for every 64 KB page the listing puts bytes into.
    std::set<int> pages;
    for (const Directory &directory : cod->cDirectories)
        pages.insert(directory.HighAddr);
    for (const Listing::Code &code : listing.codeLines)
        EXPECT_TRUE(pages.count(static_cast<int>(code.location * f.unit >> 16)))
            << "no directory for the page of " << std::hex << code.location;

    int fileNumber = -1, number = 0;
    for (const SourceName &name : cod->cSourceNames) {
        if (endsWith(name.name(), "/" + sourceName))
            fileNumber = number;
        ++number;
    }
    EXPECT_GE(fileNumber, 0) << "no source name " << sourceName;

    // Every label, with its value; the processor's own symbol is not a label
    // and does not reach the object file.
    for (const auto &[name, value] : listing.symbols) {
        if (name.compare(0, 2, "__") == 0)
            continue;
        bool found = false;
        for (const LongSymbol &symbol : cod->cLongSymbols)
            found = found || (symbol.Name == name && symbol.Type == COD_ADDRESS && uint32_t(symbol.Value) == value);
        EXPECT_TRUE(found) << "no label " << name << " = " << value;
    }

    // A first-line record at its address for every line that made program
    // code; configuration words are not program code.
    for (const Listing::Code &code : listing.codeLines) {
        if (code.config)
            continue;
        bool found = false;
        for (const std::list<LineInfo> &table : cod->cLineInfos)
            for (const LineInfo &record : table)
                found = found
                    || (record.FileNum == fileNumber && record.Line == code.line && (record.Flags & 0x80) != 0
                        && uint16_t(record.CodeAddress) == uint16_t(code.location));
        EXPECT_TRUE(found) << "no line record for line " << code.line << " at " << std::hex << code.location;
    }

    // kycod reads the same file and shows the same labels and source.
    const RunResult dump = kytest::runProgram(kytest::binPath("kycod"), {codPath});
    EXPECT_EQ(dump.status, 0) << dump.out;
    EXPECT_NE(dump.out.find("FileName="), std::string::npos);
    EXPECT_NE(dump.out.find(sourceName), std::string::npos);
    for (const auto &[name, value] : listing.symbols) {
        if (name.compare(0, 2, "__") == 0)
            continue;
        EXPECT_NE(dump.out.find(" " + name + ",  SymbolType="), std::string::npos) << name;
    }
}

RunResult run(const std::string &program, const std::vector<std::string> &args, const std::string &dir)
{
    return kytest::runProgram(kytest::binPath(program), args, dir);
}

TEST(AsmRoundTrip, AbsoluteAndLinkedImagesAgreeInEveryFamily)
{
    const int checkedBefore = kytest::checkedAsmOutputs();
    for (const Family &f : families) {
        SCOPED_TRACE(f.name);
        kytest::TempDir dir;
        kytest::writeFile(dir.file("prog.asm"), source(f, false));
        kytest::writeFile(dir.file("progr.asm"), source(f, true));
        kytest::writeFile(dir.file("prog.lkr"), f.script);

        RunResult step = run("kyasmwin", {"/q", "prog"}, dir.path());
        ASSERT_EQ(step.status, 0) << kytest::readFile(dir.file("prog.ERR"));
        step = run("kyasmwin", {"/q", "/o", "progr"}, dir.path());
        ASSERT_EQ(step.status, 0) << kytest::readFile(dir.file("progr.ERR"));
        step = run("kylink", {"/q", "prog.lkr", "progr.O", "/o", "progr.out"}, dir.path());
        ASSERT_EQ(step.status, 0) << step.out;
        step = run("ky2hex", {"/q", "/a", "INHX32", "progr.out"}, dir.path());
        ASSERT_EQ(step.status, 0) << step.out;
        step = run("ky2cod", {"/q", "progr.out"}, dir.path());
        ASSERT_EQ(step.status, 0) << step.out;

        const kytest::SrecordRead absolute = kytest::srecordRead(dir.file("prog.HEX"));
        kytest::SrecordRead linked = kytest::srecordRead(dir.file("progr.hex"));
        ASSERT_TRUE(absolute.ok) << absolute.complaint;
        ASSERT_TRUE(linked.ok) << linked.complaint;
        // The linker's initialisation table is the one thing the absolute
        // assembly has no counterpart of.
        std::unique_ptr<Coff> out = Coff::read(dir.file("progr.out"));
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->cScnHdr.count(".cinit"));
        const scnhdr &cinit = out->cScnHdr[".cinit"];
        for (uint64_t b = 0; b < cinit.s_size; ++b)
            linked.image.erase(uint64_t(cinit.s_paddr) * f.unit + b);
        EXPECT_GE(absolute.image.size(), 20u);
        EXPECT_EQ(absolute.image, linked.image);

        const Listing listing = readListing(dir.file("prog.LST"));
        ASSERT_GE(listing.codeLines.size(), 7u);
        ASSERT_EQ(listing.symbols.count("table"), 1u);
        expectCodMatchesListing(dir.file("prog.COD"), f, listing, "prog.asm");
        expectCodMatchesListing(dir.file("progr.cod"), f, listing, "progr.asm");
    }
    // The hex file and the object of every family went through the check
    // every kyasmwin run gets.
    EXPECT_EQ(kytest::checkedAsmOutputs() - checkedBefore, 8);
}

TEST(AsmRoundTrip, EveryHexFormatOfTheAssemblerIsReadBack)
{
    // Format option (or none, with LIST F= in the source) and the files the
    // check reads: the INHX8S pair counts twice.
    const struct
    {
        const char *option;
        const char *list;
        int files;
    } cases[] = {
        {"/aINHX8M", "", 1}, {"/aINHX32", "", 1}, {"/aINHX8S", "", 2},
        {"/aS1", "", 1},     {"/aINHX16", "", 1}, {"", "\tLIST F=INHX16\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.option) + c.list);
        kytest::TempDir dir;
        kytest::writeFile(dir.file("prog.asm"), std::string(c.list) + source(families[0], false));
        std::vector<std::string> args = {"/q", "prog"};
        if (*c.option)
            args.insert(args.begin(), c.option);
        const int before = kytest::checkedAsmOutputs();
        ASSERT_EQ(run("kyasmwin", args, dir.path()).status, 0) << kytest::readFile(dir.file("prog.ERR"));
        EXPECT_EQ(kytest::checkedAsmOutputs() - before, c.files);
    }
}

TEST(AsmRoundTrip, OutputCheckCatchesFilesThatDoNotReadBack)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("prog.asm"), source(families[0], true));
    ASSERT_EQ(run("kyasmwin", {"/q", "/o", "prog"}, dir.path()).status, 0);
    EXPECT_EQ(kytest::objectFileComplaint(dir.file("prog.O")), "");

    // A symbol-table offset past the end of the file.
    std::string image = kytest::readFile(dir.file("prog.O"));
    image[8] = static_cast<char>(0xFF);
    image[9] = static_cast<char>(0xFF);
    kytest::writeFile(dir.file("bad.O"), image);
    EXPECT_NE(kytest::objectFileComplaint(dir.file("bad.O")), "");

    kytest::writeFile(dir.file("good.HEX"), ":020000001028C6\r\n:00000001FF\r\n");
    kytest::writeFile(dir.file("bad.HEX"), ":020000001028C7\r\n:00000001FF\r\n");
    EXPECT_EQ(kytest::hexFileComplaint(dir.file("good.HEX"), kytest::HexKind::Intel), "");
    EXPECT_NE(kytest::hexFileComplaint(dir.file("bad.HEX"), kytest::HexKind::Intel), "");
    // Two words at word address 0: the count is in words.
    kytest::writeFile(dir.file("w16.HEX"), ":020000003FFF0000C0\r\n:00000001FF\r\n");
    EXPECT_EQ(kytest::hexFileComplaint(dir.file("w16.HEX"), kytest::HexKind::Intel16), "");
    EXPECT_NE(kytest::hexFileComplaint(dir.file("w16.HEX"), kytest::HexKind::Intel), "");
}

} // namespace
