/*
 * Checks the directives that place configuration bytes, ID locations and memory limits, together
 * with the table of named settings behind CONFIG. Single-line tests run a directive in pass 2 and
 * compare its reports, then read the stored bytes back from the memory image. Tests of work that
 * spans lines go through twoPasses, because the settings gathered in pass 1 decide what pass 2
 * stores. The object-mode tests open the spools before the passes, then write the object file and
 * read its sections back. State lives in one assembly until use() resets it, so the order of lines
 * within a block matters.
 */
#include "EncoderFixture.h"

#include "Coff.h"
#include "Config.h"
#include "TestParts.h"

#include <memory>
#include <set>

using namespace testparts;

namespace {

class ConfigTest : public EncoderFixture
{
protected:
    // Takes word addresses and doubles them, since the image is kept by byte location. The end is
    // exclusive: codeWords(0x2007, 1) reads the bytes 0x400E and 0x400F and returns one group of
    // four hex digits.
    std::string codeWords(uint32_t wordAddress, uint32_t count) { return wordsBetween(wordAddress * 2, (wordAddress + count) * 2); }

    // Finishes the object file from the current assembly, writes it and reads it again from disk,
    // so sections are checked as a reader of the file sees them. Call it after both passes have
    // run; callers assert that the result is not null before they use it.
    std::unique_ptr<Coff> readBack()
    {
        std::vector<uint8_t> image = finishObjectFile(st());
        EXPECT_TRUE(writeObjectFile(st(), image));
        return Coff::read(st().obj.cObjectName);
    }
};

// The settings data keeps to its rules: every device is an enhanced-core
// processor, registers lie in the configuration space, names are unique,
// defaults are values of their settings, values of a setting keep to bits
// no other setting of the register uses.
TEST(ConfigDataTest, KeepsItsRules)
{
    const std::vector<ConfigDevice> &devices = configDevices();
    ASSERT_GE(devices.size(), 4u);
    // These two flags make sure the data contains the harder shapes at all: a register with more
    // than one setting, and a jump in register addresses within a device. Data without them would
    // satisfy the loop below but fail at the end.
    bool severalSettings = false;
    bool gaps = false;
    for (const ConfigDevice &device : devices) {
        ASSERT_EQ(device.cName.compare(0, 3, "ZIV"), 0) << device.cName;
        const ProcessorRow *row = nullptr;
        // The device name without its three-character prefix must equal a processor name exactly.
        // The row stays null when none matches, and the assertion after the loop stops the test
        // before the null row is used.
        for (int32_t i = 0; i < kProcessorCount; ++i)
            if (device.cName.substr(3) == kProcessorTable[i].cName)
                row = &kProcessorTable[i];
        ASSERT_NE(row, nullptr) << device.cName;
        EXPECT_EQ(row->cCoreType, 7) << device.cName;
        EXPECT_NE(device.cName, "ZIVENHAR");
        // Lives for the whole device, not for one register: CONFIG names a setting without its
        // register, so the same name in two registers would be ambiguous.
        std::set<std::string> names;
        // Zero means that no register has been seen yet for this device. It keeps the first
        // register from counting as a gap, and as addresses start at 0x300000 the ascending check
        // still holds for that register.
        uint32_t previous = 0;
        for (const ConfigRegisterRow &reg : device.cRegisters) {
            EXPECT_GE(reg.cAddress, 0x300000u) << device.cName;
            EXPECT_LE(reg.cAddress, 0x30000Fu) << device.cName;
            if (previous && reg.cAddress > previous + 1)
                gaps = true;
            EXPECT_GT(reg.cAddress, previous) << device.cName << ": registers in ascending order";
            previous = reg.cAddress;
            severalSettings = severalSettings || reg.cSettings.size() > 1;
            // Collects the bits claimed by the settings already visited in this register. Masks
            // 0x01 and 0x1E can stand together, while 0x03 and 0x1E would collide on bit 1 and
            // fail, because setting one would disturb the other.
            uint8_t used = 0;
            for (const ConfigSetting &setting : reg.cSettings) {
                EXPECT_TRUE(names.insert(setting.cName).second) << device.cName << " " << setting.cName;
                bool defaultFound = false;
                uint8_t mask = 0;
                std::set<std::string> values;
                for (const ConfigValue &value : setting.cValues) {
                    defaultFound = defaultFound || value.cBits == setting.cDefault;
                    // The mask is the union of the bits of all values, so a setting with the
                    // values 0x00, 0x02 and 0x04 claims 0x06.
                    mask = static_cast<uint8_t>(mask | value.cBits);
                    EXPECT_TRUE(values.insert(value.cName).second) << setting.cName << "=" << value.cName;
                }
                EXPECT_TRUE(defaultFound) << device.cName << " " << setting.cName;
                EXPECT_EQ(used & mask, 0) << device.cName << " " << setting.cName << " shares bits";
                used = static_cast<uint8_t>(used | mask);
            }
        }
    }
    EXPECT_TRUE(severalSettings);
    EXPECT_TRUE(gaps);
}

// The problem text carries the number of the offending line, counted from 1. The value 0x100 is
// refused because a setting must fit the single byte of its register.
TEST(ConfigDataTest, MalformedLinesAreRefused)
{
    const std::pair<const char *, const char *> cases[] = {
        {"register 0x300000\n", "line 1: register without a device or an address"},
        {"device ZIV6N1020\nregister zz\n", "line 2: register without a device or an address"},
        {"device ZIV6N1020\nsetting A 0 X=1\n", "line 2: setting without a register, a name or a default"},
        {"device ZIV6N1020\nregister 0x300000\nsetting A 0 X\n", "line 3: value not written NAME=BITS"},
        {"device ZIV6N1020\nregister 0x300000\nsetting A 0 X=0x100\n", "line 3: value not written NAME=BITS"},
        {"fuse 1\n", "line 1: unknown keyword fuse"},
    };
    for (const auto &c : cases) {
        std::vector<ConfigDevice> devices;
        std::string problem;
        EXPECT_FALSE(parseConfigData(c.first, devices, problem)) << c.first;
        EXPECT_EQ(problem, c.second);
    }
}

TEST_F(ConfigTest, ConfigWordOfTheWordCores)
{
    use(P14);
    // Word address 0x10 is byte location 0x20. Starting away from 0 lets the later check tell a
    // restored location from one that was merely reset.
    line("ORG", "0x10");
    EXPECT_EQ(line("__CONFIG", "0x3FF1").cReports, "");
    EXPECT_EQ(codeWords(0x2007, 1), "3FF1");
    EXPECT_EQ(st().image.cLocation, 0x20u); // where it was
    // The bit stays set although a word was stored, so the line does not count as one that
    // produced code.
    EXPECT_EQ(st().list.cLineFlags & kLineNoCodeBit, kLineNoCodeBit);

    use(P14L); // two operands
    EXPECT_EQ(line("__CONFIG", "0x2008, 0x1234").cReports, "");
    EXPECT_EQ(codeWords(0x2008, 1), "1234");
    EXPECT_EQ(line("__CONFIG", "0x2009, 0x1234").cReports,
              "Error[126] Argument out of range (not a valid config register address)");
    EXPECT_EQ(line("__CONFIG", "0x2007").cReports, "Error[128] Missing argument(s)");

    use(P12);
    line("__FUSES", "0xFFE");
    EXPECT_EQ(codeWords(0xFFF, 1), "0FFE");

    use(P16);
    EXPECT_EQ(line("__CONFIG", "0xFFFF").cReports, "");
    EXPECT_EQ(codeWords(0xFE00, 1), "FFFF");
    // Word 0xFE00 lies at byte 0x1FC00, beyond the 64K that INHX8M can address, so the same
    // directive that passed above is now refused.
    st().image.cHexFormat = kHexInhx8m;
    EXPECT_EQ(line("__CONFIG", "0xFFFF").cReports, "Error[133] Hex file format INHX32 required");

    use("");
    EXPECT_EQ(line("__CONFIG", "1").cReports, "Error[131] Processor type is undefined");
}

TEST_F(ConfigTest, IdLocations)
{
    use(P14);
    // Only the low four hex digits count, and each gets a word of its own, highest digit first:
    // 0x12345 is cut to 0x2345 and stored as 2, 3, 4, 5 from word 0x2000 on.
    EXPECT_EQ(line("__IDLOCS", "0x12345").cReports,
              "Message[304] ID Locations value too large.  Last four hex digits used. (2345)");
    EXPECT_EQ(codeWords(0x2000, 4), "0002 0003 0004 0005");
    EXPECT_EQ(st().image.cLocation, 0u);

    use(P12);
    line("__IDLOCS", "0xABCD");
    EXPECT_EQ(codeWords(0x200, 4), "000A 000B 000C 000D");

    use(P16);
    EXPECT_EQ(line("__IDLOCS", "1").cReports, "Error[123] Illegal directive (Not valid for this processor)");

    use("ENHAR");
    // On this core the directive takes an address and one byte. 0x1FF is cut to 0xFF, and the odd
    // address comes first to show that order does not matter: 0x34 at 0x200000 and 0xFF at
    // 0x200001 read back as FF34, low byte first.
    std::vector<Outcome> out = twoPasses({{"__IDLOCS", "0x200001, 0x1FF"}, {"__IDLOCS", "0x200000, 0x34"},
                                          {"__IDLOCS", "0x200008, 1"}});
    EXPECT_EQ(out[0].cReports, "Message[304] ID Locations value too large.  Last four hex digits used. (00FF)");
    EXPECT_EQ(out[2].cReports, "Error[126] Argument out of range (not a valid ID location)");
    EXPECT_EQ(wordsBetween(0x200000, 0x200002), "FF34");
}

// One assembly runs through the whole test, so the lines build on each other: the bad ranges need
// a maximum first, and a second maximum discards the ranges entered before it.
TEST_F(ConfigTest, MemoryLimits)
{
    use(P14);
    EXPECT_EQ(line("__BADRAM", "0x70-0x7F").cReports, "Error[126] Argument out of range (__MAXRAM must be used first)");
    EXPECT_EQ(line("__BADROM", "0x70").cReports, "Error[126] Argument out of range (__MAXROM must be used first)");
    EXPECT_EQ(line("__MAXRAM", "0x10").cReports,
              "Error[126] Argument out of range (must be greater than or equal to 127)");
    EXPECT_EQ(line("__MAXRAM", "0x1000").cReports, "Error[126] Argument out of range (must be less than 4096)");
    EXPECT_EQ(line("__MAXRAM", "0x1FF").cReports, "");
    EXPECT_EQ(st().list.cCodeText, "  000001FF");
    EXPECT_EQ(line("__BADRAM", "0x70-0x7F").cReports, "");
    EXPECT_EQ(line("MOVWF", "0x75").cReports, "Warning[219] Invalid RAM location specified.");
    EXPECT_EQ(line("MOVWF", "0x20").cReports, "");
    // Address 0x200 is one past the maximum of 0x1FF, so the range warning comes first, followed
    // by the usual bank message.
    EXPECT_EQ(line("BSF", "0x200,1").cReports,
              "Warning[219] Invalid RAM location specified.; Message[302] Register in operand not in bank 0.  "
              "Ensure that bank bits are correct.");
    EXPECT_EQ(line("__BADRAM", "-1").cReports, "Error[126] Argument out of range (address less than 0)");
    EXPECT_EQ(line("__BADRAM", "0x80-").cReports, "Error[128] Missing argument(s)");
    EXPECT_EQ(line("__BADRAM", "0x90-0x80").cReports,
              "Error[126] Argument out of range (first address greater than last)");
    EXPECT_EQ(line("__BADRAM", "0x200").cReports, "Error[126] Argument out of range (greater than maximum RAM)");
    EXPECT_EQ(line("__BADRAM", "0x80,").cReports, "Error[128] Missing argument(s)");
    EXPECT_EQ(line("__MAXRAM", "0x1FF").cReports, "Message[310] Superseding current maximum RAM and RAM map.");
    EXPECT_EQ(line("MOVWF", "0x75").cReports, ""); // the map starts afresh

    EXPECT_EQ(line("__MAXROM", "0x3FE").cReports,
              "Error[126] Argument out of range (must be greater than or equal to 1023)");
    // The upper bound is exclusive: 2097152 is 0x200000, so that value itself is already refused.
    EXPECT_EQ(line("__MAXROM", "0x200000").cReports,
              "Error[126] Argument out of range (must be less than 2097152)");
    EXPECT_EQ(line("__MAXROM", "0x7FF").cReports, "");
    EXPECT_EQ(st().proc.cLastProgramAddress, 0x7FF);
    // One operand list mixes a range with a single address. The GOTO lines below probe inside the
    // range, on the single address and just past it at 0x601, which must stay silent.
    EXPECT_EQ(line("__BADROM", "0x500-0x50F, 0x600").cReports, "");
    EXPECT_EQ(line("GOTO", "0x505").cReports, "Warning[228] Invalid ROM location specified.");
    EXPECT_EQ(line("GOTO", "0x600").cReports, "Warning[228] Invalid ROM location specified.");
    EXPECT_EQ(line("GOTO", "0x601").cReports, "");
    EXPECT_EQ(line("__MAXROM", "0x7FF").cReports, "Message[318] Superseding current maximum ROM and ROM map.");
    EXPECT_EQ(line("GOTO", "0x505").cReports, "");
}

TEST_F(ConfigTest, EnhancedConfigBytesArePairedInPass2)
{
    use("ENHAR");
    // The odd byte of the first pair is given before the even one, and both must end up in one
    // word, 2201. Address 0x300005 has no partner, so 0x300004 is filled with FF.
    std::vector<Outcome> out = twoPasses({{"__CONFIG", "0x300001, 0x22"}, {"__CONFIG", "0x300000, 0x01"},
                                          {"__CONFIG", "0x300005, 0x55"}, {"NOP", ""}});
    EXPECT_EQ(out[0].cWords, "");
    EXPECT_EQ(wordsBetween(0x300000, 0x300002), "2201");
    EXPECT_EQ(wordsBetween(0x300004, 0x300006), "55FF");
    // Untouched bytes read as 0 and filled ones as FF, so this 0 shows that the gap between the
    // two pairs was not filled, unlike in object mode.
    EXPECT_EQ(byteAt(0x300002), 0u); // never given: nothing stored
    EXPECT_EQ(wordsBetween(0, 2), "0000"); // the NOP where the location was
    EXPECT_EQ(st().image.cLocation, 2u);

    use("ENHAR");
    // The two refused addresses lie just outside the range 0x300000 to 0x30000F, one on either
    // side.
    EXPECT_EQ(line("__CONFIG", "0x300010, 1").cReports,
              "Error[126] Argument out of range (not a valid config register address)");
    EXPECT_EQ(line("__CONFIG", "0x2FFFFF, 1").cReports,
              "Error[126] Argument out of range (not a valid config register address)");
}

TEST_F(ConfigTest, EnhancedConfigSectionsInObjectMode)
{
    use("ENHAR");
    st().opt.cObjectSwitch = true;
    openObjectSpools(st(), cDir.file("prog.O"));
    std::vector<Outcome> out = twoPasses({{"__CONFIG", "0x300000, 0x01"}, {"__CONFIG", "0x300005, 0x33"},
                                          {"__CONFIG", "0x300000, 0x01"}, {"CODE", ""}, {"NOP", ""}});
    // Skipping forward from 0x300000 to 0x300005 is allowed; only the step back in the third line
    // is reported. The section is one contiguous run of bytes, which is why its directives must
    // ascend.
    EXPECT_EQ(out[1].cReports, "");
    EXPECT_EQ(out[2].cReports, "Error[174] __CONFIG directives must be listed in ascending order");
    std::unique_ptr<Coff> coff = readBack();
    ASSERT_NE(coff, nullptr);
    const scnhdr &config = coff->cScnHdr[".config"];
    EXPECT_EQ(config.s_paddr, 0x300000u);
    EXPECT_EQ(config.s_flags, 0x1020u);
    // The pair between the two is filled with an erased word.
    ASSERT_EQ(coff->cRawData[".config"].size(), 6u);
    const uint8_t *bytes = coff->cRawData[".config"].bytes();
    const uint8_t expected[] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x33};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;
    EXPECT_EQ(coff->cRawData[".code"].size(), 2u);
}

TEST_F(ConfigTest, ConfigSettings)
{
    use("ENHAR");
    EXPECT_EQ(line("CONFIG", "OSC=HS").cReports,
              "Error[176] CONFIG Directive Error:  (directives must be used for a specific device)");

    use("6N1020");
    // Pass 1 gathers the settings of all these lines, so the first CONFIG of pass 2 can already
    // store complete registers. Spaces around the equals sign and lower-case values are accepted.
    // Lines with errors sit among valid ones to show that they do not spoil the bytes checked
    // below.
    std::vector<Outcome> out = twoPasses({{"CONFIG", "OSC = hs, WDT=OFF"}, {"CONFIG", "WDTPS=16"},
                                          {"CONFIG", "OSC=XT"}, {"CONFIG", "BOGUS=1"}, {"CONFIG", "WDT=MAYBE"},
                                          {"CONFIG", "PWRT"}, {"CONFIG", "=1"}, {"CONFIG", "LVP="},
                                          {"CONFIG", "CP0=ON,"}, {"__CONFIG", "0x300001, 1"}});
    EXPECT_EQ(out[0].cReports, "");
    EXPECT_EQ(out[1].cReports, "");
    EXPECT_EQ(out[2].cReports, "Error[176] CONFIG Directive Error:  (multiple definitions found for setting \"OSC\")");
    EXPECT_EQ(out[3].cReports,
              "Error[176] CONFIG Directive Error:  (setting \"BOGUS\" not found for the processor 6N1020)");
    EXPECT_EQ(out[4].cReports,
              "Error[176] CONFIG Directive Error:  (value \"MAYBE\" not valid for setting \"WDT\")");
    EXPECT_EQ(out[5].cReports, "Error[176] CONFIG Directive Error:  (missing \"=\" in parameter \"PWRT\")");
    EXPECT_EQ(out[6].cReports, "Error[128] Missing argument(s) (configuration byte setting is missing)");
    EXPECT_EQ(out[7].cReports,
              "Error[128] Missing argument(s) (value for configuration byte setting \"LVP\")");
    // A failed field earlier in the run silences the missing pair.
    EXPECT_EQ(out[8].cReports, "");
    EXPECT_EQ(out[9].cReports, "Error[177] __CONFIG directives cannot be used with CONFIG directives");
    // Every register at the first CONFIG of pass 2, with every setting of pass 1.
    EXPECT_EQ(byteAt(0x300001), 0x02u);        // OSC=HS, the rest by default
    EXPECT_EQ(byteAt(0x300002), 0x07u);        // defaults
    // WDT and WDTPS come from separate lines but share this register, so their bits must be merged
    // into one byte.
    EXPECT_EQ(byteAt(0x300003), 0x08u);        // WDT=OFF, WDTPS=16
    EXPECT_EQ(byteAt(0x300006), 0x05u);
    EXPECT_EQ(byteAt(0x300008), 0x02u);        // CP0=ON
    EXPECT_EQ(st().image.cLocation, 0x300008u);      // not restored

    // A fresh assembly is needed here, since the earlier failures would otherwise silence the
    // report for the empty pair.
    use("6N1020");
    out = twoPasses({{"CONFIG", "OSC=HS,,WDT=ON"}});
    EXPECT_EQ(out[0].cReports, "Error[176] CONFIG Directive Error:  (missing setting=value pair in parameter list)");

    use("6N1050"); // an enhanced-core device without settings data
    EXPECT_EQ(twoPasses({{"CONFIG", "OSC=HS"}})[0].cReports,
              "Error[176] CONFIG Directive Error:  (processor \"6N1050\" is invalid for CONFIG directive)");
}

TEST_F(ConfigTest, ConfigSettingSectionsInObjectMode)
{
    use("6N1020");
    st().opt.cObjectSwitch = true;
    openObjectSpools(st(), cDir.file("prog.O"));
    // OSC and IESO belong to the same register but come from different lines, so their bits 0x02
    // and 0x80 must meet in one section as 0x82.
    std::vector<Outcome> out = twoPasses({{"CONFIG", "OSC=HS"}, {"CONFIG", "IESO=ON, WDT=OFF"}, {"CODE", ""},
                                          {"NOP", ""}});
    EXPECT_EQ(out[0].cReports, "");
    std::unique_ptr<Coff> coff = readBack();
    ASSERT_NE(coff, nullptr);
    // Each register that was given a setting gets a section of its own, named after its address
    // and the object file's name in capitals. It holds a single byte, without the pairing and
    // filling of the .config section.
    const std::string name = ".config_300001_PROG.O";
    ASSERT_EQ(coff->cScnHdr.count(name), 1u);
    EXPECT_EQ(coff->cScnHdr[name].s_paddr, 0x300001u);
    EXPECT_EQ(coff->cScnHdr[name].s_flags, 0x1100u);
    ASSERT_EQ(coff->cRawData[name].size(), 1u);
    EXPECT_EQ(coff->cRawData[name].bytes()[0], 0x82); // OSC=HS and IESO=ON
    ASSERT_EQ(coff->cRawData[".config_300003_PROG.O"].size(), 1u);
    // WDT=OFF combined with the default of WDTPS, which was not given: settings left out still
    // contribute their defaults once their register is written.
    EXPECT_EQ(coff->cRawData[".config_300003_PROG.O"].bytes()[0], 0x1E);
    // In an absolute assembly this register would be stored with its defaults; here a register
    // without any given setting leaves no section.
    EXPECT_EQ(coff->cScnHdr.count(".config_300002_PROG.O"), 0u); // no setting given
    EXPECT_EQ(coff->cRawData[".code"].size(), 2u);
}

} // namespace
