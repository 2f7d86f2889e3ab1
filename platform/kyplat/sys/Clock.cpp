/*
 * Gives callers the time through one replaceable clock. clock() loads an atomic pointer that
 * starts at the system clock, and setClock swaps it, so code that asks clock() each time follows
 * the change. The fake clock derives its wall-clock time from a start time plus the milliseconds
 * it was advanced.
 */
#include "sys/Clock.h"

#include "RunClock.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace kp::sys {

namespace {

class SystemClock : public Clock
{
public:
    // Whole milliseconds, rounded down: 5 s and 7,900,000 ns give 5007. The fixed run time does
    // not apply here, so timers keep running.
    int64_t monotonicMs() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    LocalTime localTime() override
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // The wall-clock time ends up in files the programs write, so the
        // run's fixed time stands in for it when one is set.
        if (const std::optional<uint32_t> fixed = sourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"))) {
            now.tv_sec = static_cast<time_t>(*fixed);
            // Without this the fixed time would still carry the real clock's milliseconds.
            now.tv_nsec = 0;
        }
        std::tm parts{};
        // A fixed time is converted too, so its fields still depend on the process's time zone.
        localtime_r(&now.tv_sec, &parts);
        LocalTime time;
        time.year = parts.tm_year + 1900;
        time.month = parts.tm_mon + 1;
        time.day = parts.tm_mday;
        time.hour = parts.tm_hour;
        time.minute = parts.tm_min;
        time.second = parts.tm_sec;
        time.millisecond = static_cast<int>(now.tv_nsec / 1000000);
        time.dayOfWeek = parts.tm_wday;
        return time;
    }
};

SystemClock gSystemClock;
std::atomic<Clock *> gClock{&gSystemClock};

} // namespace

Clock &clock()
{
    return *gClock.load();
}

// The clock is not owned, so it must outlive its use here and any reference clock() has returned.
void setClock(Clock *replacement)
{
    gClock.store(replacement ? replacement : &gSystemClock);
}

LocalTime FakeClock::localTime()
{
    // Normalised through the calendar, so advancing past midnight or the
    // end of a month reads right.
    std::tm parts{};
    parts.tm_year = cLocal.year - 1900;
    parts.tm_mon = cLocal.month - 1;
    parts.tm_mday = cLocal.day;
    parts.tm_hour = cLocal.hour;
    parts.tm_min = cLocal.minute;
    // Counts from the last setLocalTime. Starting at 23:59:59.500 and advancing 700 gives 1200:
    // second 59 + 1 = 60 rolls over to midnight, with 200 ms left.
    const int64_t ms = cLocal.millisecond + (cMs - cLocalBaseMs);
    parts.tm_sec = cLocal.second + static_cast<int>(ms / 1000);
    // timegm and gmtime_r both work in UTC, so the host's time zone and daylight saving cannot
    // shift the result.
    const time_t seconds = timegm(&parts);
    std::tm normal{};
    gmtime_r(&seconds, &normal);
    LocalTime time;
    time.year = normal.tm_year + 1900;
    time.month = normal.tm_mon + 1;
    time.day = normal.tm_mday;
    time.hour = normal.tm_hour;
    time.minute = normal.tm_min;
    time.second = normal.tm_sec;
    time.millisecond = static_cast<int>(ms % 1000);
    // Worked out from the date; the weekday passed to setLocalTime is ignored.
    time.dayOfWeek = normal.tm_wday;
    return time;
}

// Zero and negative steps are ignored, so the monotonic time never goes back.
void FakeClock::advance(int64_t ms)
{
    if (ms > 0)
        cMs += ms;
}

} // namespace kp::sys
