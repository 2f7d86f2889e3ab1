// kyasmwin with configuration words, ID locations, CONFIG settings and the
// memory-limit directives: the hex file's words, and in object mode the
// sections as the object reader reads them back.

#include "Coff.h"
#include "support/TextLines.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kP14 = "3D1039LV"; // MIDRO, 0x400 words, one-operand __CONFIG

// One run's results, read into memory by assemble() so that a test needs nothing more from the
// folder. The object pointer makes it movable but not copyable; "run = assemble(...)" drops the
// earlier object, and references taken into its sections go with it.
struct ConfigRun
{
    int cStatus = -1;
    std::vector<std::string> cRecords; // every record of the hex file
    std::vector<std::string> cReports; // "Error[126] text"
    std::string cList;
    // Stays null without /o and when no prog.O was written, so tests check it before they look at
    // sections.
    std::unique_ptr<Coff> cObject;
};

// prog.asm of tab-indented lines, PROCESSOR first and END last.
ConfigRun assemble(const std::string &processor, const std::vector<std::string> &body, bool object = false)
{
    kytest::TempDir dir;
    std::string source = "\tPROCESSOR " + processor + "\n";
    for (const std::string &line : body)
        source += "\t" + line + "\n";
    source += "\tEND\n";
    kytest::writeFile(dir.file("prog.asm"), source);
    std::vector<std::string> args;
    if (object)
        args.push_back("/o");
    args.push_back("prog.asm");
    kytest::RunResult result = kytest::runKyasmwin(args, dir.path());
    ConfigRun run;
    run.cStatus = result.status;
    run.cRecords = kytest::crlfLines(kytest::readFile(dir.file("prog.HEX")));
    // Cuts the path and line number out: "Error[126] x/prog.asm 2 : Argument out of range" becomes
    // "Error[126] Argument out of range". The first " : " is taken, so a later one inside the text
    // survives. Lines lacking either mark are left out.
    for (const std::string &report : kytest::crlfLines(kytest::readFile(dir.file("prog.ERR")))) {
        std::string::size_type code = report.find(']');
        std::string::size_type colon = report.find(" : ");
        if (code != std::string::npos && colon != std::string::npos)
            run.cReports.push_back(report.substr(0, code + 1) + " " + report.substr(colon + 3));
    }
    run.cList = kytest::readFile(dir.file("prog.LST"));
    if (object && kytest::fileExists(dir.file("prog.O")))
        run.cObject = Coff::read(dir.file("prog.O"));
    return run;
}

bool has(const std::vector<std::string> &texts, const std::string &text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(KyasmwinConfig, ConfigWordAndIdLocationsOfTheMidRangeCore)
{
    // The word at 0x2007 goes out at byte address 0x400E, low byte first: F1 3F. The record's
    // bytes add up to 0x180, which makes the checksum 80. The four ID words start at word 0x2000,
    // byte 0x4000, and take one hex digit each: 0x12345 is cut to 2345, giving 2, 3, 4, 5.
    ConfigRun run = assemble(kP14, {"__CONFIG 0x3FF1", "NOP", "__IDLOCS 0x12345"});
    EXPECT_EQ(run.cStatus, 0);
    EXPECT_TRUE(has(run.cRecords, ":02400E00F13F80"));
    EXPECT_TRUE(has(run.cRecords, ":020000000000FE")) << "the NOP at the old address";
    EXPECT_TRUE(has(run.cRecords, ":084000000200030004000500AA"));
    EXPECT_EQ(run.cReports,
              std::vector<std::string>{
                  "Message[304] ID Locations value too large.  Last four hex digits used. (2345)"});
}

TEST(KyasmwinConfig, MemoryLimitsDriveTheRamWarnings)
{
    ConfigRun run = assemble(kP14, {"__BADRAM 0x70-0x7F"});
    EXPECT_EQ(run.cReports,
              std::vector<std::string>{"Error[126] Argument out of range (__MAXRAM must be used first)"});
    // 0x75 lies in the bad range and 0x200 above the 0x1FF limit, which gives the two warnings;
    // 0x20 passes. The BSF also gets Message[302], since 0x200 is outside bank 0.
    run = assemble(kP14, {"__MAXRAM 0x1FF", "__BADRAM 0x70-0x7F", "MOVWF 0x75", "MOVWF 0x20", "BSF 0x200,1"});
    EXPECT_EQ(run.cReports,
              (std::vector<std::string>{"Warning[219] Invalid RAM location specified.",
                                        "Warning[219] Invalid RAM location specified.",
                                        "Message[302] Register in operand not in bank 0.  Ensure that bank bits "
                                        "are correct."}));
    EXPECT_NE(run.cList.find("  000001FF"), std::string::npos);
}

TEST(KyasmwinConfig, EnhancedConfigBytes)
{
    // Absolute mode accepts the descending addresses and puts the bytes in address order: 01 for
    // 0x300000, then 22. The address record carries the upper half, 0x0030.
    ConfigRun run = assemble("ENHAR", {"__CONFIG 0x300001, 0x22", "__CONFIG 0x300000, 0x01"});
    EXPECT_EQ(run.cStatus, 0);
    EXPECT_TRUE(has(run.cRecords, ":020000040030CA"));
    EXPECT_TRUE(has(run.cRecords, ":020000000122DB"));

    // With /o the same step down is an error. The third line repeats an address and its value, and
    // the whole list still holds one report.
    run = assemble("ENHAR", {"__CONFIG 0x300001, 0x22", "__CONFIG 0x300000, 0x01", "__CONFIG 0x300000, 0x01"},
                   true);
    EXPECT_EQ(run.cReports,
              std::vector<std::string>{"Error[174] __CONFIG directives must be listed in ascending order"});
}

TEST(KyasmwinConfig, ConfigSettings)
{
    ConfigRun run = assemble("6N1020", {"CONFIG OSC=HS, WDT=OFF", "CONFIG OSC=XT"});
    EXPECT_EQ(run.cReports, std::vector<std::string>{"Error[176] CONFIG Directive Error:  (multiple definitions "
                                                     "found for setting \"OSC\")"});
    run = assemble("ENHAR", {"CONFIG OSC=HS"});
    EXPECT_EQ(run.cReports, std::vector<std::string>{
                                "Error[176] CONFIG Directive Error:  (directives must be used for a specific device)"});
    run = assemble("6N1020", {"CONFIG OSC=HS", "__CONFIG 0x300001, 0x22"});
    EXPECT_EQ(run.cReports,
              std::vector<std::string>{"Error[177] __CONFIG directives cannot be used with CONFIG directives"});

    // Absolute mode: every register of the device at the first CONFIG.
    run = assemble("6N1020", {"CONFIG OSC=HS, WDT=OFF", "ORG 0", "NOP"});
    EXPECT_EQ(run.cStatus, 0);
    EXPECT_TRUE(has(run.cRecords, ":0300010002071ED5")); // 0x300001..0x300003
    // A single byte at 0x300006, away from the three above, has its own record: 01 + 06 + 05 is
    // 0x0C, hence the checksum F4.
    EXPECT_TRUE(has(run.cRecords, ":0100060005F4"));
    EXPECT_TRUE(has(run.cRecords, ":0100080003F4")) << "CP0 and CP1 by default";
}

TEST(KyasmwinConfig, ObjectModeSections)
{
    ConfigRun run = assemble(kP14, {"__CONFIG 0x3FF1", "CODE", "NOP", "__CONFIG 0x3FF1"}, true);
    EXPECT_TRUE(has(run.cReports, "Error[163] __CONFIG directives must be contiguous"));
    run = assemble(kP14, {"__IDLOCS 1", "CODE", "NOP", "__IDLOCS 2"}, true);
    EXPECT_TRUE(has(run.cReports, "Error[164] __IDLOC directives must be contiguous"));

    run = assemble(kP14, {"__CONFIG 0x3FF1", "__IDLOCS 0x1234", "CODE", "NOP"}, true);
    ASSERT_EQ(run.cStatus, 0);
    ASSERT_NE(run.cObject, nullptr);
    const scnhdr &config = run.cObject->cScnHdr[".config"];
    // A word address, while the raw data is counted in bytes: one word makes 2, the four ID words
    // make 8.
    EXPECT_EQ(config.s_paddr, 0x2007u);
    EXPECT_EQ(config.s_flags, 0x1020u);
    EXPECT_EQ(run.cObject->cRawData[".config"].size(), 2u);
    EXPECT_EQ(run.cObject->cScnHdr[".idlocs"].s_paddr, 0x2000u);
    EXPECT_EQ(run.cObject->cRawData[".idlocs"].size(), 8u);
    EXPECT_EQ(run.cObject->cScnHdr[".code"].s_paddr, 0u);

    run = assemble("6N1020", {"CONFIG OSC=HS, IESO=ON", "CODE", "NOP"}, true);
    ASSERT_EQ(run.cStatus, 0);
    ASSERT_NE(run.cObject, nullptr);
    // The name joins the register's address and the object file's name in capitals.
    const std::string name = ".config_300001_PROG.O";
    // Asked with count() before the lookups by name, so that a missing section stops the test
    // here.
    ASSERT_EQ(run.cObject->cScnHdr.count(name), 1u);
    EXPECT_EQ(run.cObject->cScnHdr[name].s_paddr, 0x300001u);
    EXPECT_EQ(run.cObject->cScnHdr[name].s_flags, 0x1100u);
    ASSERT_EQ(run.cObject->cRawData[name].size(), 1u);
    // The absolute run with OSC=HS gave 02 for this register; IESO=ON adds 0x80.
    EXPECT_EQ(run.cObject->cRawData[name].bytes()[0], 0x82);

    run = assemble("ENHAR", {"__CONFIG 0x300000, 0x01", "__CONFIG 0x300003, 0x33", "CODE", "NOP"}, true);
    ASSERT_EQ(run.cStatus, 0);
    ASSERT_NE(run.cObject, nullptr);
    EXPECT_EQ(run.cObject->cScnHdr[".config"].s_paddr, 0x300000u);
    // One section spans 0x300000 to 0x300003; the two addresses that no directive set are filled
    // with FF.
    ASSERT_EQ(run.cObject->cRawData[".config"].size(), 4u);
    const uint8_t *bytes = run.cObject->cRawData[".config"].bytes();
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0x33);
}

} // namespace
