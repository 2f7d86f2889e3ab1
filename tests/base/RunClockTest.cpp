// The run's clock: a SOURCE_DATE_EPOCH that holds a 32-bit time fixes it,
// anything else leaves the system's time.
#include "RunClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

TEST(RunClock, WhichTextsFixTheTime)
{
    const struct
    {
        const char *text;
        std::optional<uint32_t> time;
    } cases[] = {
        {"0", 0u},
        {"1772694489", 1772694489u},
        {"0001", 1u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt}, // beyond the 32-bit stamps
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12x", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sourceDateEpoch(c.text), c.time);
    }
    EXPECT_EQ(sourceDateEpoch(nullptr), std::nullopt);
}

TEST(RunClock, TheVariableIsReadOnEveryCall)
{
    setenv("SOURCE_DATE_EPOCH", "1000", 1);
    EXPECT_EQ(runClockSeconds(), 1000u);
    setenv("SOURCE_DATE_EPOCH", "2000", 1);
    EXPECT_EQ(runClockSeconds(), 2000u);

    // A value that is no time gives the system's clock.
    setenv("SOURCE_DATE_EPOCH", "soon", 1);
    const uint32_t before = uint32_t(std::time(nullptr));
    const uint32_t now = runClockSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, uint32_t(std::time(nullptr)));
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_GE(runClockSeconds(), before);
}

} // namespace
