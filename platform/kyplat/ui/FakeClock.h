#ifndef KP_UI_FAKECLOCK_H
#define KP_UI_FAKECLOCK_H

#include "sys/Clock.h"

namespace kp::ui {

// A clock for tests of timed behaviour: advance() steps to each timer's
// due time in turn and delivers it, with the queue pumped in between, so
// timers fire in due order and as often as the time passed allows.
// Installed as the platform clock for its lifetime.
class FakeClock : public sys::FakeClock
{
public:
    explicit FakeClock(const sys::LocalTime &start = sys::LocalTime());
    ~FakeClock() override;
    void advance(int64_t ms) override;
};

} // namespace kp::ui

#endif
