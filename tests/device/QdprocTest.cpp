// Behaviour of the device queries: the identity round trips and misses, and
// the bank, offset and general-purpose register arithmetic.

#include "qdproc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kDevices = 297;

std::string withCase(std::string s, bool toUpper)
{
    for (char &c : s) {
        if (toUpper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!toUpper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::vector<int> idsWhere(const std::function<bool(int)> &wanted)
{
    std::vector<int> ids;
    for (int id = 1; id <= kDevices; ++id)
        if (wanted(id))
            ids.push_back(id);
    return ids;
}

std::vector<int> idsOfFamily(int family)
{
    return idsWhere([family](int id) { return getInstSet(id) == family; });
}

// Joins without operator+ on a temporary, which g++ 12 misreads at -O3.
std::string cat(const std::string &a, const std::string &b)
{
    std::string joined = a;
    joined.append(b);
    return joined;
}

bool isDeviceName(const std::string &name)
{
    int id = 0;
    return convertDvsProcName(name.c_str(), id) == 1;
}

TEST(QdprocIdentity, EveryIdRoundTripsThroughCodeAndName)
{
    for (int id = 1; id <= kDevices; ++id) {
        const std::string name = getDvsProcName(id);
        SCOPED_TRACE(name);
        EXPECT_STREQ(getDvsProcName(id), name.c_str()) << "a second call must give the same text";
        const uint16_t code = getDvsProcType(id);
        EXPECT_EQ(isDvsProcTypeSupported(code), 1);
        EXPECT_EQ(convertDvsProcType(code), id);
        for (const std::string &spelling : {name, withCase(name, false), withCase(name, true)}) {
            int found = -7;
            EXPECT_EQ(convertDvsProcName(spelling.c_str(), found), 1) << spelling;
            EXPECT_EQ(found, id) << spelling;
        }
    }
}

TEST(QdprocIdentity, ExactlyTheTableCodesAreSupported)
{
    int supported = 0;
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        if (!isDvsProcTypeSupported(static_cast<uint16_t>(code)))
            continue;
        ++supported;
        EXPECT_EQ(getDvsProcType(convertDvsProcType(static_cast<uint16_t>(code))), code);
    }
    EXPECT_EQ(supported, kDevices);
    EXPECT_EQ(isDvsProcTypeSupported(0), 0);
}

TEST(QdprocIdentity, NamesKeepTheirStoredCase)
{
    // Two names start with two lower-case letters; they come back unchanged
    // and are still found in upper case.
    const std::vector<int> lowerPrefixed = idsWhere([](int id) {
        const char *n = getDvsProcName(id);
        return n[0] >= 'a' && n[0] <= 'z';
    });
    ASSERT_EQ(lowerPrefixed.size(), 2u);
    for (int id : lowerPrefixed) {
        const std::string name = getDvsProcName(id);
        EXPECT_TRUE(name[1] >= 'a' && name[1] <= 'z') << name;
        int found = 0;
        ASSERT_EQ(convertDvsProcName(withCase(name, true).c_str(), found), 1);
        EXPECT_STREQ(getDvsProcName(found), name.c_str());
    }
}

TEST(QdprocIdentity, NameMissesLeaveTheOutArgumentAlone)
{
    // One name of each kind: digit first, lower-case prefix, other letter first.
    std::string names[3];
    for (int id = 1; id <= kDevices; ++id) {
        const char first = getDvsProcName(id)[0];
        const size_t kind = (first >= '0' && first <= '9') ? 0 : (first >= 'a' && first <= 'z') ? 1 : 2;
        if (names[kind].empty())
            names[kind] = getDvsProcName(id);
    }
    for (const std::string &name : names)
        ASSERT_FALSE(name.empty());

    for (const std::string &name : names) {
        // The longest proper prefix that is no device's name.
        std::string prefix = name.substr(0, name.size() - 1);
        while (!prefix.empty() && isDeviceName(prefix))
            prefix.pop_back();
        ASSERT_FALSE(prefix.empty()) << name;

        // Bit 5 is the case bit of letters only: a fold that flips it on any
        // character would take these for the name.
        std::string digitsFlipped = name;
        for (char &c : digitsFlipped)
            if (c >= '0' && c <= '9')
                c = static_cast<char>(c ^ 0x20);

        const std::string misses[] = {
            cat(" ", name), cat(name, " "), cat("ZIV", name), cat("ziv", name),
            cat("ZIV ", name), prefix, "", digitsFlipped,
        };
        for (const std::string &miss : misses) {
            int id = -12345;
            EXPECT_EQ(convertDvsProcName(miss.c_str(), id), 0) << "'" << miss << "'";
            EXPECT_EQ(id, -12345) << "'" << miss << "'";
        }
    }
    int id = -12345;
    EXPECT_EQ(convertDvsProcName(nullptr, id), 0);
    EXPECT_EQ(id, -12345);
}

TEST(QdprocGeometry, BankAndOffsetOfADataAddress)
{
    struct Case {
        int family;
        uint32_t address;
        uint16_t bank;
        unsigned offset;
    };
    const Case cases[] = {
        {TARNA, 0x45, 2, 5},
        {MIDRO, 0x45, 0, 0x45},
        {HIVEK, 0x45, 0, 0x45},
        {ENHAR, 0x45, 0, 0x45},
        // The bank number keeps only its low 16 bits.
        {ENHAR, 0x1000000, 0, 0},
        {ENHAR, 0x1000100, 1, 0},
        {HIVEK, 0x1000000, 0, 0},
        {HIVEK, 0x1000100, 1, 0},
        {MIDRO, 0x1000100, 2, 0},
        {TARNA, 0xFFFFFFFF, 0xFFFF, 0x1F},
        {MIDRO, 0xFFFFFFFF, 0xFFFF, 0x7F},
        {ENHAR, 0xFFFFFFFF, 0xFFFF, 0xFF},
        // Beyond the device's banks the split is still plain arithmetic.
        {MIDRO, 0x3FF, 7, 0x7F},
    };
    for (const Case &c : cases) {
        for (int id : idsOfFamily(c.family)) {
            SCOPED_TRACE(std::string(getDvsProcName(id)) + " address " + std::to_string(c.address));
            EXPECT_EQ(getDataBankNumber(id, c.address), c.bank);
            EXPECT_EQ(getDataBankOffset(id, c.address), c.offset);
        }
    }
}

TEST(QdprocGeometry, GeneralPurposeRegistersDependOnTheOffsetAlone)
{
    const auto threshold7 = idsWhere([](int id) {
        return getInstSet(id) == TARNA && isGpr(id, 7) == 0 && isGpr(id, 8) == 1;
    });
    ASSERT_FALSE(threshold7.empty());
    const auto midro1F = idsWhere([](int id) {
        return getInstSet(id) == MIDRO && isGpr(id, 0x1F) == 0 && isGpr(id, 0x20) == 1;
    });
    ASSERT_FALSE(midro1F.empty());

    struct Case {
        std::vector<int> ids;
        uint32_t address;
        int gpr;
    };
    const Case cases[] = {
        {threshold7, 0x07, 0},
        {threshold7, 0x27, 0},
        {threshold7, 0x08, 1},
        {threshold7, 0x28, 1},
        {threshold7, 0xFFFFFFE7, 0}, // far beyond the data memory: offset 7
        {threshold7, 0xFFFFFFE8, 1},
        {midro1F, 0x9F, 0},
        {midro1F, 0x1A0, 1},
        {idsOfFamily(HIVEK), 0x1F, 0},
        {idsOfFamily(HIVEK), 0x20, 1},
        {idsOfFamily(HIVEK), 0x120, 1},
        {idsOfFamily(HIVEK), 0x11F, 0},
        {idsOfFamily(ENHAR), 0, 1},
        {idsOfFamily(ENHAR), 0xFFF, 1},
        {idsOfFamily(ENHAR), 0xFFFFFFFF, 1},
    };
    for (const Case &c : cases) {
        for (int id : c.ids) {
            SCOPED_TRACE(std::string(getDvsProcName(id)) + " address " + std::to_string(c.address));
            EXPECT_EQ(isGpr(id, c.address), c.gpr);
        }
    }
}

TEST(QdprocGeometry, DeviceWithoutProgramMemoryKeepsItsFamilyValues)
{
    const auto romless = idsWhere([](int id) { return getProgramLocations(id) == 0; });
    ASSERT_EQ(romless.size(), 2u);
    for (int id : romless) {
        SCOPED_TRACE(getDvsProcName(id));
        EXPECT_EQ(getInstSet(id), ENHAR);
        EXPECT_EQ(getNumberOfPages(id), 0);
        EXPECT_EQ(getLocationsPerPage(id), 0x200000u);
        EXPECT_EQ(getMaxROMAddr(id), 0x1FFFFFu);
        EXPECT_EQ(getRomWidth(id), 8);
        EXPECT_GT(getDataLocations(id), 0u);
    }
}

} // namespace
