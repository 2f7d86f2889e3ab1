#ifndef KYPLAT_STG_STREAMPOSITION_H
#define KYPLAT_STG_STREAMPOSITION_H

#include "com/Hresult.h"

#include <cstdint>

namespace kp::stg {

// Streams of both storages stop at 2 GiB, so every position and size fits
// the 32-bit fields callers store them in.
constexpr uint64_t kMaxStreamBytes = 1ull << 31;

// Moves `current` to base + move; a position before the start or past the
// cap is refused and leaves it as it was.
inline com::HRESULT moveStreamPosition(int64_t base, int64_t move, uint64_t &current, uint64_t *position)
{
    if ((move < 0 && base + move < 0) || (move > 0 && static_cast<uint64_t>(base + move) > kMaxStreamBytes))
        return com::STG_E_INVALIDFUNCTION;
    current = static_cast<uint64_t>(base + move);
    if (position)
        *position = current;
    return com::S_OK;
}

} // namespace kp::stg

#endif
