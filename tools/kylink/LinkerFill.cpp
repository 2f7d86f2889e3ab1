// Fill sections: the free locations of a CODEPAGE with a FILL value become
// code sections that repeat the fill pattern.
#include "Linker.h"

#include "ByteCodec.h"
#include "UtAssert.h"
#include "UtDebug.h"
#include "UtError.h"
#include "UtMisc.h"

#include <iostream>
#include <vector>

namespace {

bool isHexFill(const std::string &fill)
{
    return fill.size() > 2 && (fill[1] == 'x' || fill[1] == 'X');
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One group of four digits; like a C conversion, reading stops at the first
// character that is no hexadecimal digit.
uint16_t hexWord(const std::string &digits)
{
    uint16_t value = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            break;
        value = uint16_t(value << 4 | d);
    }
    return value;
}

} // namespace

namespace {

struct HoleTally
{
    const Linker *linker;
    uint64_t count = 0;
    uint64_t bytes = 0;
};

} // namespace

bool Linker::verifyOutputHoles(std::string &error) const
{
    HoleTally tally{this};
    const auto count = [](void *user, const std::string &, uint32_t first, uint32_t last, const std::string &) {
        HoleTally &t = *static_cast<HoleTally *>(user);
        ++t.count;
        t.bytes += (uint64_t(last) - first + 1) * uint64_t(t.linker->bytesPerLocation(rom));
    };
    for (const Memory &memory : cCodePage)
        memory.fillHoles(count, &tally);
    if (tally.count == 0)
        return true;
    const uint64_t sections = cOutput.cScnNum.size() + tally.count;
    if (sections > 0x7FFF) {
        error = tooManySections(size_t(sections));
        return false;
    }
    // Each fill section adds its header, its contents and perhaps its name
    // (".fill_" and up to five digits with its end) to the image.
    if (cOutput.size() + tally.count * (SCNHSZ + 12) + tally.bytes > UINT32_MAX) {
        Error::report(Error::error, "Coff::preWrite()",
                      "Coff file '" + cOutputFile + "' is too large to be written (4 GiB or more).", false);
        return false;
    }
    return true;
}

void Linker::buildOutputHoles()
{
    for (const Memory &memory : cCodePage)
        memory.fillHoles(&Linker::fillCB, this);
}

void Linker::fillCB(void *user, const std::string &memName, uint32_t first, uint32_t last, const std::string &fill)
{
    static_cast<Linker *>(user)->buildOutputHole(memName, first, last, fill);
}

void Linker::buildOutputHole(const std::string &memName, uint32_t first, uint32_t last, const std::string &fill)
{
    ++cFillCount;
    const std::string name = ".fill_" + std::to_string(cFillCount);
    cOutput.cScnNum[int(cOutput.cScnNum.size()) + 1] = name;

    // A memory's window holds at most 0xFFFFFFFF bytes (checked when the
    // target was fixed), so no hole is larger.
    const uint64_t size64 = (uint64_t(last) - first + 1) * uint64_t(bytesPerLocation(rom));
    KY_ASSERT(last >= first && size64 <= UINT32_MAX);
    const uint32_t size = uint32_t(size64);
    Data contents(size);
    unsigned char *bytes = size > 0 ? contents.bytes() : nullptr;

    std::vector<uint16_t> pattern;
    if (isHexFill(fill)) {
        KY_ASSERT(((fill.length () - 2) % 4) == 0);
        for (size_t at = 2; at < fill.size(); at += 4)
            pattern.push_back(hexWord(fill.substr(at, 4)));
    } else {
        pattern.push_back(uint16_t(str2ul(fill)));
    }
    // Word after word, starting the pattern again whenever it is used up.
    size_t next = 0;
    uint32_t at = 0;
    for (; size - at >= 2; at += 2) {
        putLe16(bytes + at, pattern[next]);
        next = (next + 1) % pattern.size();
    }
    const bool byteLeft = at < size;
    if (byteLeft)
        bytes[at] = uint8_t(pattern[next] & 0xFF);
    if (byteLeft || next != 0)
        Error::report(Error::warning, "Linker::buildOutputHole()",
                      "Fill pattern for memory '" + memName +
                          "' doesn't divide evenly into\n          unused program locations.  Last value was truncated.",
                      false);
    cOutput.cRawData[name] = std::move(contents);

    // From the hundredth on the name is longer than a header holds.
    if (name.size() > SYMNMLEN)
        cOutput.addString(name);
    scnhdr &header = cOutput.cScnHdr[name];
    Coff::setName(header, cOutput.cStringTbl, name);
    header.s_paddr = first;
    header.s_vaddr = 0;
    Coff::setScnFlags(header, Coff::text, false, false, false);

    if (Debug("Linker::buildOutputHole"))
        std::cout << "Linker::buildOutputHole() - start=" << hexPrint(first, 4) << " end=" << hexPrint(last, 4)
                  << " fill=" << fill << '\n';
}
