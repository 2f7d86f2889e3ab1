// A table body taken from a file: where it ends and how many strings it
// holds, for every arrangement of zero bytes across the word boundaries the
// scan works in.

#include <gtest/gtest.h>

#include <string>

#include "StringTbl.h"

namespace {

// The rule, one byte at a time: strings run to their zero byte, an empty
// string ends the table, a last string may lack its zero byte.
std::string expectedBody(const std::string &body, size_t &strings)
{
    size_t at = 0;
    strings = 0;
    while (at < body.size() && body[at] != '\0') {
        const size_t zero = body.find('\0', at);
        at = zero == std::string::npos ? body.size() : zero + 1;
        ++strings;
    }
    std::string kept = body.substr(0, at);
    if (!kept.empty() && kept.back() != '\0')
        kept.push_back('\0');
    return kept;
}

TEST(StringTbl, BodiesOfEveryShapeEndAndCountAsTheRuleSays)
{
    // Every body of up to 17 bytes made of zero bytes and letters.
    for (size_t length = 0; length <= 17; ++length) {
        for (uint32_t bits = 0; bits < (1u << length); ++bits) {
            std::string body(length, 'a');
            for (size_t i = 0; i < length; ++i)
                if (bits & (1u << i))
                    body[i] = '\0';
            size_t strings = 0;
            const std::string expected = expectedBody(body, strings);
            // Off the word alignment, with bytes past the end that must not count.
            const std::string buffer = "xyz" + body + std::string(8, 'b');
            StringTbl table;
            table.assignBody(buffer.data() + 3, body.size());
            ASSERT_EQ(table.size(), strings) << length << " " << bits;
            ASSERT_EQ(table.body(), expected) << length << " " << bits;
            ASSERT_EQ(table.length(), 4 + expected.size());
        }
    }
}

TEST(StringTbl, LongBodyViewedInPlaceAndCounted)
{
    std::string body;
    for (int i = 0; i < 1000; ++i)
        body += "name_" + std::to_string(i) + '\0';
    const std::string tail = body + std::string("\0after", 6);
    auto keep = std::make_shared<std::string>(tail);
    StringTbl table;
    table.assignBody(keep->data(), keep->size(), keep);
    EXPECT_EQ(table.size(), 1000u);
    EXPECT_EQ(table.body(), body);
    // Viewed, not copied, while unchanged.
    EXPECT_EQ(table.body().data(), keep->data());
    EXPECT_EQ(table.at(4), "name_0");
}

} // namespace
