// The section records of a link: one record per name, kept in place, and
// walked in byte order of the names.

#include "ScnTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> names(const ScnTable &table)
{
    std::vector<std::string> out;
    for (const ScnRecord *scn : table.ordered())
        out.push_back(scn->cName);
    return out;
}

TEST(ScnTableTest, OneRecordPerNameInByteOrder)
{
    ScnTable table;
    ScnRecord &code = table.intern(".code");
    code.setSize(4);
    EXPECT_EQ(&table.intern(".code"), &code);
    EXPECT_EQ(table.find(".code"), &code);
    EXPECT_EQ(table.find(".cod"), nullptr);
    EXPECT_FALSE(code.cHasType);
    EXPECT_EQ(code.type(), Coff::none);

    table.intern("b");
    table.intern("B");
    EXPECT_EQ(names(table), (std::vector<std::string>{".code", "B", "b"}));
    // Records stay where they are however many follow, and names added
    // after a walk take their place in the next one.
    for (int i = 0; i < 5000; ++i)
        table.intern("s" + std::to_string(i));
    table.intern("A");
    EXPECT_EQ(table.find(".code"), &code);
    EXPECT_EQ(code.cSize, 4u);
    const std::vector<std::string> all = names(table);
    ASSERT_EQ(all.size(), 5004u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(all[1], "A");

    table.clear();
    EXPECT_EQ(table.find(".code"), nullptr);
    EXPECT_TRUE(table.ordered().empty());
}

}  // namespace
