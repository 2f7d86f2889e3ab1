// kyhost's settings file: what it sets in the stand-ins, and the line a
// mistake is on.

#include "HostSettings.h"

#include "support/RunProgram.h"

#include <gtest/gtest.h>

namespace {

using namespace ky::stim;

// Writes small settings files into a temporary directory, reads them with readHostSettings and
// checks either the two configurations it fills or the error text it gives back. The first test
// reads one file with six sections; the second runs a table of faulty files, with fresh
// configurations for each row, and ends with a file that was not written at all.
TEST(HostSettings, FillsTheStandIns)
{
    kytest::TempDir dir;
    // The text mixes CRLF and LF line ends, a lower-case section name and an upper-case key with
    // spaces around its equals sign, so the checks below also require the reader to accept these.
    kytest::writeFile(dir.file("h.ini"), "; comment\r\n[device]\r\nNAME = KX100A\r\n5=0x7FF\r\n93=1\r\n"
                                         "[Project]\nFolder=/u/my proj\n[Signals]\n7=RB0 RB1\n14=PORTA:8 PORTB:8\n"
                                         "[FieldTypes]\nPORTA.RA=101, 8\n[ReservedWords]\nWords=wait for\n"
                                         "[Symbols]\nNames=main loop\n");
    IdeConfig ide;
    SimulatorConfig sim;
    std::string error;
    ASSERT_TRUE(readHostSettings(dir.file("h.ini"), ide, sim, error)) << error;
    EXPECT_EQ(ide.deviceName, "KX100A");
    EXPECT_EQ(ide.properties, (std::map<int32_t, int32_t>{{5, 0x7FF}, {93, 1}}));
    EXPECT_EQ(ide.projectFolder, "/u/my proj");
    EXPECT_EQ(ide.symbols, (std::vector<std::string>{"main", "loop"}));
    // An assertion, because the next lines index element 1 of this list.
    ASSERT_EQ(sim.signals[14].size(), 2u);
    EXPECT_EQ(sim.signals[14][1].name, "PORTB");
    EXPECT_EQ(sim.signals[14][1].bitLen, 8u);
    // RB0 is written without a width and counts as 1 bit, whereas PORTB:8 gives 8.
    EXPECT_EQ(sim.signals[7][0].bitLen, 1u);
    EXPECT_EQ(sim.fieldTypes["PORTA.RA"], (std::pair<uint32_t, uint32_t>{101, 8}));
    EXPECT_EQ(sim.reservedWords, (std::set<std::string>{"wait", "for"}));
}

TEST(HostSettings, NamesTheBadLine)
{
    kytest::TempDir dir;
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"[Device\n", ":1: a section line ends in ']'"},
        {"[Device]\nName\n", ":2: expected key=value"},
        {"[Device]\nx=1\n", ":2: a device property is a number=number"},
        {"[Device]\n5=99999999999\n", ":2: a device property is a number=number"},
        {"[Signals]\nseven=RB0\n", ":2: a signal list's key is its id type"},
        {"[Signals]\n7=RB0:0\n", ":2: a signal's width is 1 to 64 bits: RB0:0"},
        {"[FieldTypes]\nPORTA=8\n", ":2: a field type is type,width"},
        {"[Colours]\nx=1\n", ":2: unknown setting 'x'"},
    };
    for (const auto &c : cases) {
        kytest::writeFile(dir.file("bad.ini"), c.text);
        IdeConfig ide;
        SimulatorConfig sim;
        std::string error;
        EXPECT_FALSE(readHostSettings(dir.file("bad.ini"), ide, sim, error)) << c.text;
        // The expected text may stand anywhere in the message, so whatever comes before the colon
        // and line number is not compared.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    IdeConfig ide;
    SimulatorConfig sim;
    std::string error;
    EXPECT_FALSE(readHostSettings(dir.file("missing.ini"), ide, sim, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

} // namespace
