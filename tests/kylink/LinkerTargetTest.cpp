// The target device fixed from the inputs, the checks that all inputs agree
// with it, and the configuration-setting checks.
#include "Linker.h"
#include "LinkerFixtures.h"
#include "qdproc.h"

namespace {

using kytest::CoffBuilder;

using kytest::setInputs;

// An object with no sections is enough for the processor check, which goes by the code and the
// file flags.
CoffBuilder object(uint16_t proc, uint16_t flags = 0)
{
    CoffBuilder b;
    b.procType(proc).flags(flags);
    return b;
}

struct ProcessorCase
{
    const char *what;
    std::vector<std::pair<uint16_t, uint16_t>> objects;  // code, file flags
    std::string message;                                  // empty: passes
    uint16_t target;                                      // code of the target when it passes
};

TEST(LinkerTargetTest, Processor)
{
    using namespace kytest;
    // An object with F_FAMILY is generic and fits another device of its family, so it fixes the
    // target only when no device-specific object is given. In the first row MIDRO_A wins although
    // the generic MIDRO_B comes first. Rows that fail put 0 in target, which is then not compared.
    // The last row breaks both the processor and the mode rule and expects the processor message.
    const std::vector<ProcessorCase> cases = {
        {"a generic object first, the device-specific one fixes the target",
         {{MIDRO_B, F_FAMILY}, {MIDRO_A, 0}}, "", MIDRO_A},
        {"only generic objects: the first one's device", {{MIDRO_B, F_FAMILY}, {MIDRO_A, F_FAMILY}}, "", MIDRO_B},
        {"two devices of one family", {{MIDRO_A, 0}, {MIDRO_B, 0}}, "processor types do not agree across all input files.",
         0},
        {"a generic object of another family", {{MIDRO_A, 0}, {TARNA_A, F_FAMILY}},
         "processor types do not agree across all input files.", 0},
        {"an unknown code after the target is fixed", {{MIDRO_A, 0}, {0x0001, 0}},
         "Unsupported processor type in file 'o1.o'", 0},
        {"extended mode differs", {{ENHAR_A, F_EXTENDED}, {ENHAR_A, F_FAMILY}},
         "mixing extended and non-extended mode modules not allowed.", 0},
        {"the processor is checked before the mode", {{ENHAR_A, F_EXTENDED}, {MIDRO_A, 0}},
         "processor types do not agree across all input files.", 0},
    };
    for (const ProcessorCase &c : cases) {
        SCOPED_TRACE(c.what);
        Linker linker;
        std::vector<CoffBuilder> objects;
        for (const auto &[proc, flags] : c.objects)
            objects.push_back(object(proc, flags));
        setInputs(linker, objects);
        std::string error;
        EXPECT_EQ(linker.verifyProcessor(error), c.message.empty());
        EXPECT_EQ(error, c.message);
        if (c.message.empty()) {
            EXPECT_EQ(getDvsProcType(linker.cDevice), c.target);
        }
    }
}

TEST(LinkerTargetTest, WidthsOfTheTargetReachEveryMemory)
{
    Linker linker;
    std::string error;
    // The memories are added while the device is still unknown, and verifyProcessor must hand its
    // widths on to each of the four kinds.
    ASSERT_TRUE(linker.AddCodePage(Memory("page", 0, 0x1FF, rom, false, false, ""), error));
    ASSERT_TRUE(linker.AddDataBank(Memory("gpr", 0x20, 0x6F, ram, false, false, ""), error));
    ASSERT_TRUE(linker.AddShareBank(Memory("sh", 0x70, 0x7F, ram, false, false, ""), error));
    ASSERT_TRUE(linker.AddAccessBank(Memory("acc", 0x80, 0x8F, ram, false, false, ""), error));
    setInputs(linker, {object(kytest::MIDRO_A, F_EXTENDED)});
    ASSERT_TRUE(linker.verifyProcessor(error)) << error;
    EXPECT_EQ(linker.cInstSet, 1);
    EXPECT_EQ(linker.cRomWidthBits, 14);
    EXPECT_EQ(linker.cRamWidthBits, 8);
    EXPECT_TRUE(linker.cExtended);
    EXPECT_EQ(linker.bytesPerLocation(rom), 2);
    EXPECT_EQ(linker.bytesPerLocation(ram), 1);
    // Holes are counted in bytes, so they depend on the widths. The page spans 0 to 0x1FF, 0x200
    // locations of two bytes, which makes 0x400. Data memory has one byte per location, so 0x20 to
    // 0x6F gives 0x50.
    EXPECT_EQ(linker.cCodePage.front().largestHole(), 0x400u);
    EXPECT_EQ(linker.cDataBanks.front().largestHole(), 0x50u);
    EXPECT_EQ(linker.cShareBanks.front().largestHole(), 0x10u);
    EXPECT_EQ(linker.cAccessBanks.front().largestHole(), 0x10u);

    // The byte-addressed family has one byte per program location.
    Linker enhanced;
    setInputs(enhanced, {object(kytest::ENHAR_A)});
    ASSERT_TRUE(enhanced.verifyProcessor(error));
    EXPECT_EQ(enhanced.bytesPerLocation(rom), 1);
}

// An object with configuration settings: `sections` are (name, address).
CoffBuilder configObject(const std::vector<std::pair<std::string, uint32_t>> &sections, bool configDecl = false)
{
    // The section bytes are the same throughout, as the rows differ in section names, addresses
    // and the presence of _configuration. That symbol is undefined, with section number 0, and is
    // what the expected messages call the _CONFIG_DECL macro.
    CoffBuilder b = object(kytest::MIDRO_A);
    for (const auto &[name, address] : sections)
        b.section(name, STYP_ROMDATA, {0xFF, 0x3F}, address);
    if (configDecl)
        b.symbol("_configuration", 0, 0, 0, C_EXT);
    return b;
}

struct ConfigCase
{
    const char *what;
    std::vector<CoffBuilder> objects;
    std::string message;
};

TEST(LinkerTargetTest, ConfigurationSettings)
{
    const std::string config = ".config";
    const std::vector<ConfigCase> cases = {
        {"none at all", {configObject({}), configObject({})}, ""},
        {"different addresses in several objects",
         {configObject({{".config_2007", 0x2007}}), configObject({{".config_2008", 0x2008}})}, ""},
        {"a name that only starts like one counts as neither",
         {configObject({{".config", 0}}), configObject({{".configx", 0x2007}})}, ""},
        {"one address in two objects",
         {configObject({{".config_2007", 0x2007}}), configObject({{".config_", 0x2007}})},
         "Configuration settings have been specified for address 0x00002007 in more than one object module.  Found "
         "in 'o1.o', previously found in 'o0.o'"},
        {"one address twice in one object", {configObject({{".config_a", 0x300000}, {".config_b", 0x300000}})},
         "Configuration settings have been specified for address 0x00300000 in more than one object module.  Found "
         "in 'o0.o', previously found in 'o0.o'"},
        {"__CONFIG and CONFIG", {configObject({{".config", 0}}), configObject({{".config_", 0x2007}})},
         "KYASM's __CONFIG directive (found in 'o0.o') cannot be used with either Kyrandel Zinth's #pragma config "
         "directive or KYASM's CONFIG directive (found in 'o1.o')"},
        {"_CONFIG_DECL then __CONFIG", {configObject({}, true), configObject({{".config", 0}})},
         "The _CONFIG_DECL macro (found in 'o0.o') cannot be used with KYASM's __CONFIG directive (found in 'o1.o')"},
        {"_CONFIG_DECL and CONFIG in one object", {configObject({{".config_1", 1}}, true)},
         "The _CONFIG_DECL macro (found in 'o0.o') cannot be used with either Kyrandel Zinth's #pragma config "
         "directive or KYASM's CONFIG directive (found in 'o0.o')"},
        {"_CONFIG_DECL twice, before the sections are looked at",
         {configObject({}, true), configObject({{".config", 0}}, true)},
         "The _CONFIG_DECL macro can only be specified in one module.  Found in 'o1.o', previously found in 'o0.o'"},
    };
    // The check needs the loaded inputs alone, so no device is fixed first.
    for (const ConfigCase &c : cases) {
        SCOPED_TRACE(c.what);
        Linker linker;
        setInputs(linker, c.objects);
        std::string error;
        EXPECT_EQ(linker.verifyConfigurationSettings(error), c.message.empty());
        EXPECT_EQ(error, c.message);
    }
}

} // namespace
