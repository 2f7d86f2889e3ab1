/*
 * Turns the code and ROM-data sections of an object into runs of bytes with byte addresses, ready
 * for the hex writer. The member image is cleared, then each section is padded, checked and, if
 * ranges were given, cut to them. Section addresses and ranges count words while the image counts
 * bytes, so the bytes-per-word factor links the two. The width check has to pass before the
 * transformation, which asserts it.
 */
#include "coff2hex.h"

#include "Coff.h"
#include "FileInfo.h"
#include "UtAssert.h"
#include "UtError.h"
#include "UtMisc.h"

#include <utility>

void AddrRange::print(std::ostream &out) const
{
    out << "AddrRange:  cStart=" << hexPrint(cStart, 4) << "cEnd=" << hexPrint(cEnd, 4) << '\n';
}

bool coff2hex::checkRomWidth(const Coff &coff)
{
    const uint32_t bits = coff.cOptHdr.rom_width_bits;
    if (isValidRomWidth(bits))
        return true;
    Error::report(Error::error, "coff2hex::checkRomWidth()",
                  "Coff file '" + coff.cName + "' has an unsupported program word width of " + hexPrint(bits, 4)
                      + " bits; expected 8, 12, 14 or 16.",
                  false);
    return false;
}

std::string coff2hex::hexBaseName(const std::string &coffName)
{
    const FileInfo info(coffName);
    if (!info.hasPath())
        return info.basename();
    std::string base = info.path();
    // The root folder keeps its single slash.
    if (base != "/")
        base += '/';
    base += info.basename();
    return base;
}

// An empty list contains no address, so addSection() handles "no ranges given" itself before
// asking here.
bool coff2hex::isValidAddr(uint32_t wordAddr, const std::vector<AddrRange> &ranges)
{
    for (const AddrRange &range : ranges)
        if (range.contains(wordAddr))
            return true;
    return false;
}

Hex *coff2hex::transform(const Coff &coff, const std::vector<AddrRange> &ranges)
{
    KY_ASSERT(isValidRomWidth(coff.cOptHdr.rom_width_bits));
    const uint32_t bpw = bytesPerWord(coff.cOptHdr.rom_width_bits);
    cHex = Hex();
    cHex.cFileBaseName = hexBaseName(coff.cName);
    // Sections in name order, as the model keys them; the writer sorts the
    // ranges by address afterwards.
    for (const auto &entry : coff.cScnHdr) {
        const Coff::ScnType type = Coff::getScnType(entry.second);
        if (type != Coff::text && type != Coff::romdata)
            continue;
        if (!addSection(coff, entry.first, bpw, ranges))
            return nullptr;
    }
    if (!ranges.empty() && cHex.cRanges.empty()) {
        Error::report(Error::error, "coff2hex::transform()",
                      "No code or ROM data of Coff file '" + coff.cName + "' lies inside the ranges given with /r.",
                      false);
        return nullptr;
    }
    // The result points into this object: it lasts as long as the builder, and the next
    // transform() overwrites it.
    return &cHex;
}

bool coff2hex::addSection(const Coff &coff, const std::string &name, uint32_t bpw,
                          const std::vector<AddrRange> &ranges)
{
    const auto found = coff.cRawData.find(name);
    if (found == coff.cRawData.end() || found->second.size() == 0)
        return true;
    Data contents = found->second;
    // Whole words only: an odd byte count gets a zero high byte.
    if (bpw != 1 && contents.size() % 2)
        contents.append(Data(1));
    // Computed in 64 bits so that an overflow shows in the test below instead of wrapping. With
    // two bytes per word, word address 0x100 becomes byte address 0x200.
    const uint64_t start = uint64_t(coff.cScnHdr.at(name).s_paddr) * bpw;
    if (start + contents.size() > uint64_t(1) << 32) {
        Error::report(Error::error, "coff2hex::transform()",
                      "Section '" + name + "' of Coff file '" + coff.cName
                          + "' lies beyond the 32-bit program address space.",
                      false);
        return false;
    }
    if (ranges.empty()) {
        cHex.cRanges.emplace_back(static_cast<uint32_t>(start), std::move(contents));
        return true;
    }
    // Runs stop at the end of the section even when the next one continues
    // at the following address.
    const unsigned char *bytes = contents.bytes();
    const uint32_t size = contents.size();
    uint64_t runStart = 0;
    bool runOpen = false;
    // The extra step at j == size counts as outside and closes a run that reaches the section's
    // end. Example: two bytes per word, start 0x200, eight bytes, range 0x101-0x102. Offsets 2 to
    // 5 are inside, and offset 6 closes a run of four bytes at 0x202.
    for (uint64_t j = 0; j <= size; ++j) {
        const bool inside = j < size && isValidAddr(static_cast<uint32_t>((start + j) / bpw), ranges);
        if (inside && !runOpen) {
            runStart = j;
            runOpen = true;
        } else if (!inside && runOpen) {
            const char *first = reinterpret_cast<const char *>(bytes + runStart);
            cHex.cRanges.emplace_back(static_cast<uint32_t>(start + runStart),
                                      Data(static_cast<uint32_t>(j - runStart), first));
            runOpen = false;
        }
    }
    return true;
}
