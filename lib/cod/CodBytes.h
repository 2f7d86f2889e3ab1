#ifndef KY_CODBYTES_H
#define KY_CODBYTES_H

// Field helpers shared by the COD records, the reader and the dump.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "ByteCodec.h"
#include "UtMisc.h"

namespace codbytes {

// A length byte read from a file, clamped to what its field can hold.
inline int8_t clampLength(unsigned char stored, uint32_t capacity)
{
    return static_cast<int8_t>(std::min<uint32_t>(stored, capacity));
}

// The first `length` characters of a text field, fewer when a zero byte
// comes first; a negative length gives none.
inline std::string fieldText(const char *field, int length)
{
    if (length <= 0)
        return std::string();
    const char *end = static_cast<const char *>(std::memchr(field, 0, size_t(length)));
    return std::string(field, end ? size_t(end - field) : size_t(length));
}

inline void putS16(unsigned char *at, int16_t value)
{
    putLe16(at, static_cast<uint16_t>(value));
}

inline int16_t getS16(const unsigned char *at)
{
    return static_cast<int16_t>(getLe16(at));
}

// The two big-endian fields of the format: a long symbol's Value and a
// debug message's Address.
inline void putBe32(unsigned char *at, uint32_t value)
{
    putLe32(at, swapBytes(value));
}

inline uint32_t getBe32(const unsigned char *at)
{
    return swapBytes(getLe32(at));
}

} // namespace codbytes

#endif
