#ifndef KY_RUNCLOCK_H
#define KY_RUNCLOCK_H

#include <cstdint>
#include <optional>

// The one clock every date a program writes comes from: listing headers,
// COD and object time stamps, map dates, file headers of generated scripts.
// SOURCE_DATE_EPOCH fixes it, as the reproducible-builds convention has it,
// so that two runs on the same inputs write the same bytes.

// Seconds since 1970: SOURCE_DATE_EPOCH when it holds a time that
// sourceDateEpoch accepts, else the system's time. Read on every call, so a
// long-running program dates each output afresh.
uint32_t runClockSeconds();

// The value of a SOURCE_DATE_EPOCH text: decimal digits only that fit
// 32 bits. Anything else (empty, a sign, blanks, a larger number) is no
// time, and the system's clock stands.
std::optional<uint32_t> sourceDateEpoch(const char *text);

#endif
