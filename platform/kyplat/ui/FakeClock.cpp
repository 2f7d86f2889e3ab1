/*
 * Steps the fake clock from one timer to the next, pumping messages between steps.
 */
#include "ui/FakeClock.h"

#include "ui/Ui.h"

namespace kp::ui {

FakeClock::FakeClock(const sys::LocalTime &start) : sys::FakeClock(start)
{
    sys::setClock(this);
}

FakeClock::~FakeClock()
{
    sys::setClock(nullptr);
}

void FakeClock::advance(int64_t ms)
{
    const int64_t target = monotonicMs() + (ms > 0 ? ms : 0);
    pumpUntilIdle();
    while (true) {
        // Asked afresh each round, since a message just delivered may set or stop timers.
        const int64_t due = nextTimerDue();
        if (due < 0 || due > target)
            break;
        sys::FakeClock::advance(due - monotonicMs());
        pumpUntilIdle();
    }
    sys::FakeClock::advance(target - monotonicMs());
    pumpUntilIdle();
}

} // namespace kp::ui
