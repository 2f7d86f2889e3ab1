/*
 * Reads and writes 16- and 32-bit numbers one byte at a time, lowest first, so p needs no
 * alignment but must have two or four bytes behind it.
 */
#ifndef KY_BYTECODEC_H
#define KY_BYTECODEC_H

#include <cstdint>

// Little-endian fields of the file formats, independent of the host's order.
inline uint16_t getLe16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t getLe32(const unsigned char *p)
{
    // Widened before shifting: 0x80 shifted by 24 would not fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

inline void putLe16(unsigned char *p, uint16_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

inline void putLe32(unsigned char *p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

#endif
