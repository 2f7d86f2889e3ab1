// Feeds arbitrary objects to the disassembler. The first byte picks the
// device and the extended mode, the rest is the object image, so that the
// decoding of every family is reached whatever the image's processor type.
//
// The reader and the disassembler end the program, by design, on a few
// faults (a long name missing from the string table, more than two
// relocation entries on one instruction). Inputs that would reach one are
// set aside before the disassembler sees them: long section names are made
// inline, and an object with such relocations is not disassembled.
//
// The reader zero-fills a section whose contents are not in the file, up to
// megabytes; listing that many words is right but slow, so such objects are
// skipped too, to keep the fuzzer's pace.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "fuzz/FuzzObjectImage.h"
#include "ByteCodec.h"
#include "Coff.h"
#include "Disasm.h"
#include "UtAssert.h"
#include "UtError.h"

namespace {

// One device of each family, and one that runs the extended set.
const uint16_t kDevices[] = {0xB661, 0x5A1B, 0xFA3F, 0x1584, 0xCD84};

bool namesResolve(const Coff &coff, uint32_t index)
{
    const syment &entry = coff.cSymbolTbl[index];
    return !Coff::needsString(entry) || coff.cStringTbl.count(nameOffset(entry)) != 0;
}

// What would end the run: a relocation whose symbol entry (possibly an aux
// entry) has an unresolvable name, or three entries at one word address.
bool endsTheRun(const Coff &coff)
{
    for (const auto &[name, entries] : coff.cRelocInfo) {
        std::map<uint64_t, int> perOffset;
        for (const reloc &entry : entries) {
            if (!namesResolve(coff, entry.r_symndx))
                return true;
            // Counted per byte offset and per word: either grouping may be
            // the one the family uses.
            if (++perOffset[entry.r_vaddr] > 2 || ++perOffset[(uint64_t(1) << 40) + entry.r_vaddr / 2] > 2)
                return true;
        }
    }
    return false;
}

bool tooLarge(const Coff &coff)
{
    uint64_t total = 0;
    for (const auto &[name, contents] : coff.cRawData)
        total += contents.size();
    return total > 64 * 1024;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Error::quiet(true);
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    std::string image(reinterpret_cast<const char *>(data + 1), size - 1);
    inlineSectionNames(image);

    std::unique_ptr<Coff> coff = readFuzzObject(image);
    if (!coff || tooLarge(*coff) || !coff->verify() || endsTheRun(*coff))
        return 0;
    coff->cOptHdr.proc_type = kDevices[(selector & 0x7F) % (sizeof kDevices / sizeof kDevices[0])];
    if (selector & 0x80)
        coff->cFileHdr.f_flags |= F_EXTENDED;
    else
        coff->cFileHdr.f_flags &= uint16_t(~F_EXTENDED);

    Disasm disasm(*coff);
    std::ostringstream out;
    disasm.print(out, *coff);

    // Every code section is listed, each of its addresses once.
    std::set<std::string> code;
    for (const auto &[number, name] : coff->cScnNum) {
        auto header = coff->cScnHdr.find(name);
        if (header != coff->cScnHdr.end() && Coff::getScnType(header->second) == Coff::text)
            code.insert(name);
    }
    KY_ASSERT(disasm.cCode.size() == code.size() && disasm.cLabels.size() == code.size());
    for (const std::string &name : code)
        KY_ASSERT(out.str().find("Section '" + name + "'") != std::string::npos);
    return 0;
}
