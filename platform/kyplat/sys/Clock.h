#ifndef KP_SYS_CLOCK_H
#define KP_SYS_CLOCK_H

#include <cstdint>

namespace kp::sys {

struct LocalTime
{
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 4; // 0 Sunday .. 6 Saturday
};

// The time as the platform's users read it: a monotonic count of
// milliseconds for timers and the local wall-clock time for texts.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual int64_t monotonicMs() = 0;
    virtual LocalTime localTime() = 0;
};

// The clock every caller uses: the system's, unless a test set another.
Clock &clock();
// Sets the clock (not owned); null restores the system's.
void setClock(Clock *replacement);

// A clock that moves only when told to.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const LocalTime &start = LocalTime()) : cLocal(start) {}

    int64_t monotonicMs() override { return cMs; }
    LocalTime localTime() override;

    void setLocalTime(const LocalTime &time) { cLocal = time, cLocalBaseMs = cMs; }
    // Moves both times forward.
    virtual void advance(int64_t ms);

private:
    int64_t cMs = 0;
    LocalTime cLocal;
    int64_t cLocalBaseMs = 0;
};

} // namespace kp::sys

#endif
