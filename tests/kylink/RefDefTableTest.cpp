// The table of external references to their definitions: filled out of
// order, then looked up; a reference bound twice keeps its later binding.
#include "RefDefTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RefDefTableTest, FilledOutOfOrderThenLookedUp)
{
    std::vector<syment> refs(5), defs(3);
    RefDefTable table;
    table.reserve(5);
    // Tables of different inputs lie anywhere in memory: the order of the
    // appends is not the order of the addresses.
    table.append(&refs[3], &defs[0]);
    table.append(&refs[0], &defs[1]);
    table.append(&refs[4], &defs[2]);
    table.append(&refs[0], &defs[2]);  // bound again: the later binding counts
    table.sortAll();
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at(&refs[3]), &defs[0]);
    EXPECT_EQ(table.at(&refs[0]), &defs[2]);
    EXPECT_EQ(table.at(&refs[4]), &defs[2]);
    EXPECT_EQ(table.find(&refs[1]), table.end());
    EXPECT_EQ(table.find(&refs[2]), table.end());

    // An assignment adds a new reference in its place, or rebinds one.
    table[&refs[1]] = &defs[1];
    table[&refs[3]] = &defs[1];
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(table.at(&refs[1]), &defs[1]);
    EXPECT_EQ(table.at(&refs[3]), &defs[1]);
    EXPECT_EQ(table.at(&refs[4]), &defs[2]);
}

} // namespace
