#ifndef KY_LINKFUZZOBJECTS_H
#define KY_LINKFUZZOBJECTS_H

#include "Coff.h"
#include "UtAssert.h"

#include <cstdint>
#include <string>

// The valid objects the linker's fuzz targets link: one section each, for a
// 14-bit-word device, written at `path`.
inline void writeFuzzObject(const std::string &path, const std::string &section, uint32_t flags, uint32_t bytes)
{
    Coff coff;
    coff.cName = path;
    coff.cFileHdr.f_magic = COFF_MAGIC;
    coff.cFileHdr.f_opthdr = OPTHSZ;
    coff.cOptHdr.magic = OPTMAGIC;
    coff.cOptHdr.vstamp = OPTVSTAMP;
    coff.cOptHdr.proc_type = 0x5A1B;
    coff.cOptHdr.rom_width_bits = 14;
    coff.cOptHdr.ram_width_bits = 8;
    scnhdr header;
    Coff::setName(header, coff.cStringTbl, section);
    header.s_flags = flags;
    coff.cScnNum[1] = section;
    coff.cScnHdr[section] = header;
    if (bytes)
        coff.cRawData[section] = Data(bytes);
    KY_ASSERT(coff.preWrite() && coff.write());
}

#endif
