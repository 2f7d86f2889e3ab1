// The assembler's name table against std::map under a random mix of adds,
// erases (by name and while walking), lookups and clears.

#include "NameTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace {

struct Entry
{
    int32_t cValue = 0;
    std::string cPayload; // makes an entry non-trivial to move and destroy
};

using Table = NameTable<Entry>;

// Every entry the model holds is found under its name at the address it
// was given when added, and a walk meets exactly the model's entries.
void expectSame(const Table &table, const std::map<std::string, int32_t> &model,
                const std::map<std::string, const Entry *> &addresses)
{
    ASSERT_EQ(table.size(), model.size());
    EXPECT_EQ(table.empty(), model.empty());
    for (const auto &[name, value] : model) {
        auto it = table.find(name);
        ASSERT_NE(it, table.end()) << name;
        EXPECT_EQ(it->first, name);
        EXPECT_EQ(it->second.cValue, value) << name;
        EXPECT_EQ(it->second.cPayload, "payload of " + name);
        EXPECT_EQ(&it->second, addresses.at(name)) << name << " moved";
    }
    std::map<std::string, int32_t> walked;
    for (const auto &[name, entry] : table)
        EXPECT_TRUE(walked.emplace(name, entry.cValue).second) << name << " walked twice";
    EXPECT_EQ(walked, model);
}

TEST(NameTableTest, AgreesWithAnOrderedMapUnderRandomUse)
{
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        // Few enough names that adds meet names already there and erases
        // leave marks that later adds and lookups must probe past.
        auto name = [&]() {
            uint32_t n = random() % 3000;
            std::string text = n % 3 == 0 ? "L_" : (n % 3 == 1 ? "A_LONGER_NAME_THAN_EIGHT_" : "_");
            return text + std::to_string(n);
        };
        Table table;
        std::map<std::string, int32_t> model;
        std::map<std::string, const Entry *> addresses;
        for (int32_t step = 0; step < 30000; ++step) {
            uint32_t roll = random() % 100;
            std::string key = name();
            if (roll < 55) {
                auto [it, added] = table.emplace(key, Entry{step, "payload of " + key});
                EXPECT_EQ(added, model.count(key) == 0) << key;
                EXPECT_EQ(it->first, key);
                if (added) {
                    model[key] = step;
                    addresses[key] = &it->second;
                }
            } else if (roll < 85) {
                EXPECT_EQ(table.erase(key), model.erase(key)) << key;
                addresses.erase(key);
            } else if (roll < 97) {
                EXPECT_EQ(table.count(key), model.count(key)) << key;
            } else if (roll < 99) {
                // Erase every entry whose value is odd while walking.
                for (auto it = table.begin(); it != table.end();) {
                    if (it->second.cValue % 2 != 0) {
                        model.erase(it->first);
                        addresses.erase(it->first);
                        it = table.erase(it);
                    } else {
                        ++it;
                    }
                }
            } else if (step % 7 == 0) {
                table.clear();
                model.clear();
                addresses.clear();
            }
            if (step % 5000 == 0)
                expectSame(table, model, addresses);
        }
        expectSame(table, model, addresses);
    }
}

TEST(NameTableTest, LooksUpAnyViewAndReportsAMissingName)
{
    Table table;
    std::string text = "GOTO START_LOOP,W";
    table.emplace("START_LOOP", Entry{7, ""});
    table.emplace("", Entry{1, ""});
    std::string_view view = std::string_view(text).substr(5, 10);
    ASSERT_EQ(table.count(view), 1u);
    EXPECT_EQ(table.at(view).cValue, 7);
    EXPECT_EQ(table.at("").cValue, 1);
    EXPECT_EQ(table.find("START_LOO"), table.end());
    EXPECT_THROW(table.at("START_LOOP,"), std::out_of_range);
    const Table &constant = table;
    EXPECT_EQ(constant.at("START_LOOP").cValue, 7);
    EXPECT_EQ(constant.find("NOWHERE"), constant.end());
}

} // namespace
