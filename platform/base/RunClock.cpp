/*
 * Yields the 32-bit seconds that dates are made from, taking the environment's value first and the
 * system clock only when that value does not parse.
 */
#include "RunClock.h"

#include <cstdlib>
#include <ctime>

std::optional<uint32_t> sourceDateEpoch(const char *text)
{
    if (!text || !*text)
        return std::nullopt;
    uint64_t value = 0;
    for (const char *c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(*c - '0');
        // Checked after every digit, so value is at most 4294967295 before the next multiplication
        // and the 64-bit sum cannot wrap.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return uint32_t(value);
}

uint32_t runClockSeconds()
{
    if (const std::optional<uint32_t> fixed = sourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH")))
        return *fixed;
    return uint32_t(std::time(nullptr));
}
