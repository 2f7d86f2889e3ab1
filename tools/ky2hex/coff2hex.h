#ifndef KY_COFF2HEX_H
#define KY_COFF2HEX_H

#include "Hexfile.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class Coff;

// One range of program-memory word addresses, both ends included.
class AddrRange
{
public:
    AddrRange() = default;
    AddrRange(uint32_t start, uint32_t end) : cStart(start), cEnd(end) {}

    bool contains(uint32_t wordAddr) const { return cStart <= wordAddr && wordAddr <= cEnd; }
    // Developer dump; not used in a normal run.
    void print(std::ostream &out) const;

    uint32_t cStart = 0;
    uint32_t cEnd = 0;
};

// Builds the program image of a linked object: the bytes of its code and
// ROM-data sections, optionally only those whose word address lies inside
// the given ranges.
class coff2hex
{
public:
    // The program word widths of the families: 12, 14 and 16 bits take two
    // bytes per word, 8 bits one. Any other width is reported against the
    // object, so a corrupt header never reaches the byte arithmetic.
    static bool checkRomWidth(const Coff &coff);
    static bool isValidRomWidth(uint32_t bits) { return bits == 8 || bits == 12 || bits == 14 || bits == 16; }
    static uint32_t bytesPerWord(uint32_t romWidthBits) { return (romWidthBits + 7) / 8; }

    // The hex files lie beside the object and take its base name.
    static std::string hexBaseName(const std::string &coffName);

    static bool isValidAddr(uint32_t wordAddr, const std::vector<AddrRange> &ranges);

    // Fills the member Hex and returns it; null after reporting when ranges
    // were given and select no byte, or a section lies beyond the 32-bit
    // byte address space. The object's ROM width must have passed
    // checkRomWidth.
    Hex *transform(const Coff &coff, const std::vector<AddrRange> &ranges);

private:
    bool addSection(const Coff &coff, const std::string &name, uint32_t bpw, const std::vector<AddrRange> &ranges);

    Hex cHex;
};

#endif
