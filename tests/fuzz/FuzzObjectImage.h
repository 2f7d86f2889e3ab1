#ifndef KY_FUZZOBJECTIMAGE_H
#define KY_FUZZOBJECTIMAGE_H

// Object images for the fuzz targets that take arbitrary bytes as an object.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "ByteCodec.h"
#include "Coff.h"

// Reads the bytes as the object "fuzz.o" through a private temporary stream;
// null when the reader refuses them. The stream is closed also when the
// reader's terminate handler throws out of it.
inline std::unique_ptr<Coff> readFuzzObject(const std::string &bytes)
{
    const std::unique_ptr<FILE, int (*)(FILE *)> stream(std::tmpfile(), std::fclose);
    if (!stream)
        return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
    return Coff::read(stream.get(), 0, "fuzz.o");
}

// Calls visit(offset, index) for every whole section header of the image
// whose name lies in the string table (its first four bytes zero). The
// visitor may overwrite the header's bytes in place.
template <class Visit>
void forEachLongSectionName(const std::string &bytes, Visit visit)
{
    if (bytes.size() < FILHSZ)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t count = getLe16(p + 2), first = FILHSZ + getLe16(p + 16);
    for (size_t j = 0; j < count && first + SCNHSZ * (j + 1) <= bytes.size(); ++j) {
        const size_t header = first + SCNHSZ * j;
        if (getLe32(reinterpret_cast<const unsigned char *>(bytes.data()) + header) == 0)
            visit(header, j);
    }
}

// Makes every long section name inline, as "~" and the section's index in
// hex, so that the reader never looks a section name up in the strings.
inline void inlineSectionNames(std::string &bytes)
{
    forEachLongSectionName(bytes, [&bytes](size_t header, size_t j) {
        char name[SYMNMLEN + 1];
        std::snprintf(name, sizeof name, "~%zx", j);
        bytes.replace(header, SYMNMLEN, std::string(name, SYMNMLEN));
    });
}

#endif
