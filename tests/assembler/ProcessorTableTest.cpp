// The assembler's processor table, generated from the device data file,
// against the device database built from the same file.
#include "AsmInit.h"

#include "qdproc.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ProcessorTableTest, RowsAgreeWithTheDeviceDatabase)
{
    ASSERT_EQ(kProcessorCount, 313);
    int32_t listed = 0;
    std::set<std::string> names;
    for (int32_t i = 0; i < kProcessorCount; ++i) {
        const ProcessorRow &row = kProcessorTable[i];
        std::string name = row.cName;
        listed += row.cListed;
        EXPECT_TRUE(names.insert(name).second) << name;
        for (char c : name)
            EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
        if (row.cCoreType == 5 || row.cCoreType == 6) {
            EXPECT_EQ(row.cLastProgramAddress, 0xFFFFu) << name;
            continue;
        }
        int id = convertDvsProcType(static_cast<uint16_t>(row.cId));
        int family = getInstSet(id);
        static const struct
        {
            int family;
            uint16_t width;
            uint32_t bankMask;
        } byCore[8] = {{0, 0, 0}, {3, 12, 0x1F}, {1, 14, 0x7F}, {2, 16, 0xFF}, {2, 16, 0xFF}, {0, 0, 0}, {0, 0, 0},
                       {4, 8, 0xFF}};
        ASSERT_TRUE(row.cCoreType <= 7 && byCore[row.cCoreType].family != 0) << name;
        EXPECT_EQ(family, byCore[row.cCoreType].family) << name;
        EXPECT_EQ(getRomWidth(id), byCore[row.cCoreType].width) << name;
        EXPECT_EQ(row.cBankMask, byCore[row.cCoreType].bankMask) << name;
        EXPECT_EQ(row.cLastProgramAddress, getProgramLocations(id) - 1) << name;
        EXPECT_EQ(row.cBanks, getNumberOfBanks(id)) << name;
        EXPECT_EQ(row.cExtendedSupport != 0, supports_extended_mode(id) != 0) << name;
        if (row.cCoreType == 3 || row.cCoreType == 4) {
            EXPECT_EQ(row.cConfig2, 0) << name; // cores 3 and 4 ignore the address
        }
    }
    EXPECT_EQ(listed, 300);
    // The generic names.
    EXPECT_TRUE(names.count("ENHAR") && names.count("EEPROM8") && names.count("EEPROM16"));
    // The code written for the generic ENHAR row in extended mode is a device's.
    int id = convertDvsProcType(0x4620);
    EXPECT_EQ(getInstSet(id), 4);
}

} // namespace
