// Checks the generated device table against every rule its rows must keep.
// The rows are read back through the public queries, so a fault in the data
// file, the generator or a query shows up here alike.

#include "qdproc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kDevices = 297;

struct Row {
    int id;
    std::string name;
    uint16_t code;
    int family;
    uint32_t programLocations;
    uint16_t pages;
    unsigned dataLocations;
    uint16_t banks;
    int gprThreshold; // -1 on ENHAR, which has none
    int extendedMode;
};

// The threshold is not a query of its own; it is read back from isGpr, which
// must answer 0 up to it and 1 above it within a bank. A bank without any
// general-purpose register answers the bank size, which no rule admits.
int gprThresholdOf(int id)
{
    if (getInstSet(id) == ENHAR)
        return -1;
    const unsigned bank = getLocationsPerBank(id);
    unsigned zeros = 0;
    while (zeros < bank && isGpr(id, zeros) == 0)
        ++zeros;
    if (zeros == bank)
        return static_cast<int>(bank);
    for (unsigned offset = zeros; offset < bank; ++offset)
        EXPECT_EQ(isGpr(id, offset), 1) << "id " << id << " offset " << offset;
    return static_cast<int>(zeros) - 1;
}

const std::vector<Row> &table()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> r;
        for (int id = 1; id <= kDevices; ++id)
            r.push_back({id, getDvsProcName(id), getDvsProcType(id), getInstSet(id), getProgramLocations(id),
                         getNumberOfPages(id), getDataLocations(id), getNumberOfBanks(id), gprThresholdOf(id),
                         supports_extended_mode(id)});
        return r;
    }();
    return rows;
}

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || isLower(c);
}

std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

using Counts = std::map<uint64_t, int>;

template <typename Field>
Counts countsOf(int family, Field field)
{
    Counts counts;
    for (const Row &row : table())
        if (row.family == family)
            ++counts[static_cast<uint64_t>(field(row))];
    return counts;
}

TEST(QdprocRules, RowsPerFamily)
{
    std::map<int, int> perFamily;
    for (const Row &row : table())
        ++perFamily[row.family];
    EXPECT_EQ(perFamily, (std::map<int, int>{{MIDRO, 128}, {HIVEK, 11}, {TARNA, 50}, {ENHAR, 108}}));
}

TEST(QdprocRules, Names)
{
    std::set<std::string> folded;
    std::map<size_t, int> byLength;
    int digitFirst = 0, letterFirst = 0, lowerPrefixed = 0;
    for (const Row &row : table()) {
        const std::string &name = row.name;
        SCOPED_TRACE(name);
        EXPECT_TRUE(folded.insert(upper(name)).second) << "not unique ignoring case";
        ++byLength[name.size()];
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), isAlnum));
        EXPECT_NE(name[0], '1');
        EXPECT_NE(upper(name).rfind("ZIV", 0), 0u) << "begins with the family word";
        if (name[0] >= '0' && name[0] <= '9')
            ++digitFirst;
        else
            ++letterFirst;
        // Lower case is allowed only as the first two characters, and then both.
        const bool prefixed = name.size() >= 2 && isLower(name[0]) && isLower(name[1]);
        lowerPrefixed += prefixed;
        for (size_t i = prefixed ? 2 : 0; i < name.size(); ++i)
            EXPECT_FALSE(isLower(name[i])) << "lower case at " << i;
    }
    EXPECT_EQ(byLength, (std::map<size_t, int>{{5, 37}, {6, 134}, {7, 108}, {8, 18}}));
    EXPECT_EQ(digitFirst, 287);
    EXPECT_EQ(letterFirst, 10);
    EXPECT_EQ(lowerPrefixed, 2);
}

TEST(QdprocRules, CodesAreDistinctNonZeroAndUnordered)
{
    std::set<uint16_t> codes;
    for (const Row &row : table()) {
        EXPECT_NE(row.code, 0) << row.name;
        EXPECT_TRUE(codes.insert(row.code).second) << row.name;
    }
    std::vector<uint16_t> byId;
    for (const Row &row : table())
        byId.push_back(row.code);
    EXPECT_FALSE(std::is_sorted(byId.begin(), byId.end()));
    EXPECT_FALSE(std::is_sorted(byId.rbegin(), byId.rend()));

    // Sorted by code, the families must interleave: four families in blocks
    // would change exactly three times.
    std::vector<Row> byCode = table();
    std::sort(byCode.begin(), byCode.end(), [](const Row &a, const Row &b) { return a.code < b.code; });
    int familyChanges = 0;
    for (size_t i = 1; i < byCode.size(); ++i)
        familyChanges += byCode[i].family != byCode[i - 1].family;
    EXPECT_GT(familyChanges, 3);
}

// The assembler writes 0x4620 for its generic ENHAR processor in extended mode.
TEST(QdprocRules, CodeOfTheGenericExtendedProcessor)
{
    ASSERT_EQ(isDvsProcTypeSupported(0x4620), 1);
    const int id = convertDvsProcType(0x4620);
    EXPECT_EQ(getInstSet(id), ENHAR);
    EXPECT_EQ(supports_extended_mode(id), 1);
}

TEST(QdprocRules, ValuesThatFollowFromTheFamily)
{
    struct FamilyValues {
        int family;
        uint16_t romWidth;
        uint32_t perPage;
        unsigned perBank;
        uint32_t maxRom;
        uint32_t maxRam;
    };
    const FamilyValues values[] = {
        {MIDRO, 14, 0x800, 0x80, 0x1FFF, 0x1FF},
        {HIVEK, 16, 0x2000, 0x100, 0xFFFF, 0xFFF},
        {TARNA, 12, 0x200, 0x20, 0x7FF, 0x7F},
        {ENHAR, 8, 0x200000, 0x100, 0x1FFFFF, 0xFFF},
    };
    for (const Row &row : table()) {
        SCOPED_TRACE(row.name);
        const FamilyValues *v = nullptr;
        for (const FamilyValues &f : values)
            if (f.family == row.family)
                v = &f;
        ASSERT_NE(v, nullptr) << "family " << row.family;
        EXPECT_EQ(getRomWidth(row.id), v->romWidth);
        EXPECT_EQ(getRamWidth(row.id), 8);
        EXPECT_EQ(getLocationsPerPage(row.id), v->perPage);
        EXPECT_EQ(getLocationsPerBank(row.id), v->perBank);
        EXPECT_EQ(getMaxROMAddr(row.id), v->maxRom);
        EXPECT_EQ(getMaxRAMAddr(row.id), v->maxRam);
    }
}

TEST(QdprocRules, HowManyRowsHoldEachValue)
{
    struct Expected {
        int family;
        Counts programLocations, pages, dataLocations, banks, gprThreshold, extendedMode;
    };
    const Expected expected[] = {
        {TARNA,
         {{0x100, 3}, {0x180, 1}, {0x200, 19}, {0x400, 16}, {0x800, 11}},
         {{1, 23}, {2, 16}, {4, 11}},
         {{0x20, 26}, {0x40, 8}, {0x50, 1}, {0x80, 14}, {0x100, 1}},
         {{1, 26}, {2, 8}, {3, 1}, {4, 14}, {8, 1}},
         {{6, 15}, {7, 27}, {8, 1}, {9, 2}, {0x0C, 1}, {0x0F, 4}},
         {{0, 50}}},
        {MIDRO,
         {{0x200, 8}, {0x400, 25}, {0x800, 39}, {0x1000, 39}, {0x1800, 2}, {0x2000, 15}},
         {{1, 72}, {2, 39}, {3, 2}, {4, 15}},
         {{0x80, 1}, {0x100, 66}, {0x200, 61}},
         {{1, 1}, {2, 66}, {4, 61}},
         {{0x0B, 6}, {0x1F, 119}, {0x3F, 3}},
         {{0, 128}}},
        {HIVEK,
         {{0x800, 3}, {0x1000, 2}, {0x2000, 2}, {0x4000, 4}},
         {{1, 7}, {2, 4}},
         {{0x400, 6}, {0x800, 5}},
         {{4, 6}, {8, 5}},
         {{0x1F, 11}},
         {{0, 11}}},
        {ENHAR,
         {{0, 2}, {0x1000, 3}, {0x2000, 9}, {0x3000, 2}, {0x4000, 20}, {0x6000, 4}, {0x8000, 23}, {0xC000, 11},
          {0x10000, 15}, {0x18000, 3}, {0x20000, 5}, {0x200000, 11}},
         {{0, 2}, {1, 106}},
         {{0x100, 3}, {0x200, 9}, {0x280, 2}, {0x300, 20}, {0x400, 4}, {0x580, 2}, {0x600, 16}, {0x800, 6},
          {0xD00, 10}, {0xF00, 8}, {0xF60, 20}, {0xF80, 8}},
         {{1, 3}, {2, 9}, {3, 22}, {4, 4}, {6, 18}, {8, 6}, {13, 10}, {15, 8}, {16, 28}},
         {{static_cast<uint64_t>(-1), 108}},
         {{0, 46}, {1, 62}}},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE("family " + std::to_string(e.family));
        EXPECT_EQ(countsOf(e.family, [](const Row &r) { return r.programLocations; }), e.programLocations);
        EXPECT_EQ(countsOf(e.family, [](const Row &r) { return r.pages; }), e.pages);
        EXPECT_EQ(countsOf(e.family, [](const Row &r) { return r.dataLocations; }), e.dataLocations);
        EXPECT_EQ(countsOf(e.family, [](const Row &r) { return r.banks; }), e.banks);
        EXPECT_EQ(countsOf(e.family, [](const Row &r) { return r.gprThreshold; }), e.gprThreshold);
        EXPECT_EQ(countsOf(e.family, [](const Row &r) { return r.extendedMode; }), e.extendedMode);
    }
}

TEST(QdprocRules, ColumnsAgreeWithinEachRow)
{
    int aboveDataLimit = 0;
    for (const Row &row : table()) {
        SCOPED_TRACE(row.name);
        const uint32_t perPage = getLocationsPerPage(row.id);
        const unsigned perBank = getLocationsPerBank(row.id);
        // Pages and banks round up: a partly filled last one still counts.
        EXPECT_EQ(row.pages, (row.programLocations + perPage - 1) / perPage);
        EXPECT_EQ(row.banks, (row.dataLocations + perBank - 1) / perBank);
        EXPECT_LE(row.programLocations, uint64_t{getMaxROMAddr(row.id)} + 1);
        if (row.dataLocations > uint64_t{getMaxRAMAddr(row.id)} + 1) {
            // The one exception: a TARNA part with 0x100 locations in 8 banks.
            ++aboveDataLimit;
            EXPECT_EQ(row.family, TARNA);
            EXPECT_EQ(row.dataLocations, 0x100u);
            EXPECT_EQ(row.banks, 8);
        }
        if (row.family != ENHAR) {
            EXPECT_GE(row.gprThreshold, 0);
            EXPECT_LT(row.gprThreshold, static_cast<int>(perBank));
            EXPECT_EQ(row.extendedMode, 0);
        }
        EXPECT_TRUE(row.extendedMode == 0 || row.extendedMode == 1);
    }
    EXPECT_EQ(aboveDataLimit, 1);
}

} // namespace
