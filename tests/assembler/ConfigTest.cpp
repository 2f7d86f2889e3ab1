#include "AsmInit.h"
#include "Config.h"

#include <set>

#include <gtest/gtest.h>

namespace {

// The settings data keeps to its rules: every device is an enhanced-core
// processor, registers lie in the configuration space, names are unique,
// defaults are values of their settings, values of a setting keep to bits
// no other setting of the register uses.
TEST(ConfigDataTest, KeepsItsRules)
{
    const std::vector<ConfigDevice> &devices = configDevices();
    ASSERT_GE(devices.size(), 4u);
    bool severalSettings = false;
    bool gaps = false;
    for (const ConfigDevice &device : devices) {
        ASSERT_EQ(device.cName.compare(0, 3, "ZIV"), 0) << device.cName;
        const ProcessorRow *row = nullptr;
        for (int32_t i = 0; i < kProcessorCount; ++i)
            if (device.cName.substr(3) == kProcessorTable[i].cName)
                row = &kProcessorTable[i];
        ASSERT_NE(row, nullptr) << device.cName;
        EXPECT_EQ(row->cCoreType, 7) << device.cName;
        EXPECT_NE(device.cName, "ZIVENHAR");
        std::set<std::string> names;
        uint32_t previous = 0;
        for (const ConfigRegisterRow &reg : device.cRegisters) {
            EXPECT_GE(reg.cAddress, 0x300000u) << device.cName;
            EXPECT_LE(reg.cAddress, 0x30000Fu) << device.cName;
            if (previous && reg.cAddress > previous + 1)
                gaps = true;
            EXPECT_GT(reg.cAddress, previous) << device.cName << ": registers in ascending order";
            previous = reg.cAddress;
            severalSettings = severalSettings || reg.cSettings.size() > 1;
            uint8_t used = 0;
            for (const ConfigSetting &setting : reg.cSettings) {
                EXPECT_TRUE(names.insert(setting.cName).second) << device.cName << " " << setting.cName;
                bool defaultFound = false;
                uint8_t mask = 0;
                std::set<std::string> values;
                for (const ConfigValue &value : setting.cValues) {
                    defaultFound = defaultFound || value.cBits == setting.cDefault;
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

} // namespace
