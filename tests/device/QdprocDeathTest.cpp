// A bad device id or an unknown code handed to a query that has no 0 answer
// is a programming error: the program stops, in every build type.

#include "qdproc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char *const kStop = "Assertion failed: 0, file qdproc";

struct Query {
    const char *name;
    std::function<void(int)> call;
};

const std::vector<Query> &everyIdQuery()
{
    static const std::vector<Query> queries = {
        {"getInstSet", [](int id) { getInstSet(id); }},
        {"getDvsProcName", [](int id) { getDvsProcName(id); }},
        {"getDvsProcType", [](int id) { getDvsProcType(id); }},
        {"getRomWidth", [](int id) { getRomWidth(id); }},
        {"getRamWidth", [](int id) { getRamWidth(id); }},
        {"getLocationsPerPage", [](int id) { getLocationsPerPage(id); }},
        {"getNumberOfPages", [](int id) { getNumberOfPages(id); }},
        {"getProgramLocations", [](int id) { getProgramLocations(id); }},
        {"getMaxROMAddr", [](int id) { getMaxROMAddr(id); }},
        {"getLocationsPerBank", [](int id) { getLocationsPerBank(id); }},
        {"getNumberOfBanks", [](int id) { getNumberOfBanks(id); }},
        {"getDataLocations", [](int id) { getDataLocations(id); }},
        {"getMaxRAMAddr", [](int id) { getMaxRAMAddr(id); }},
        {"getDataBankNumber 0", [](int id) { getDataBankNumber(id, 0); }},
        {"getDataBankNumber 0x45", [](int id) { getDataBankNumber(id, 0x45); }},
        {"getDataBankNumber max", [](int id) { getDataBankNumber(id, 0xFFFFFFFF); }},
        {"getDataBankOffset 0", [](int id) { getDataBankOffset(id, 0); }},
        {"getDataBankOffset max", [](int id) { getDataBankOffset(id, 0xFFFFFFFF); }},
        {"isGpr 0", [](int id) { isGpr(id, 0); }},
        {"isGpr 0x20", [](int id) { isGpr(id, 0x20); }},
        {"supports_extended_mode", [](int id) { supports_extended_mode(id); }},
    };
    return queries;
}

TEST(QdprocDeathTest, AnIdOutsideTheTableStopsEveryQuery)
{
    for (const Query &query : everyIdQuery()) {
        // One id on each side of the table's range.
        for (int id : {0, 298}) {
            SCOPED_TRACE(std::string(query.name) + " id " + std::to_string(id));
            EXPECT_DEATH(query.call(id), kStop);
        }
    }
}

TEST(QdprocDeathTest, TheEdgeIdsAnswer)
{
    for (const Query &query : everyIdQuery()) {
        SCOPED_TRACE(query.name);
        query.call(1);
        query.call(297);
    }
}

TEST(QdprocDeathTest, ConvertingAnUnsupportedCodeStops)
{
    EXPECT_DEATH(convertDvsProcType(0), kStop);
    uint16_t unknown = 1;
    while (isDvsProcTypeSupported(unknown))
        ++unknown;
    EXPECT_DEATH(convertDvsProcType(unknown), kStop);
}

} // namespace
