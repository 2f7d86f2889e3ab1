// Feeds arbitrary bytes to the object file reader. Whatever reads must lay
// out, write, and read back to a model that writes the same bytes again.
//
// The reader ends the program, by design, on a section whose long name is
// not in the string table. So the bytes are first read with every section
// name made inline, which reaches all of the reader but that lookup; the
// original bytes follow only when all their long section names resolve.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ByteCodec.h"
#include "Coff.h"
#include "UtAssert.h"
#include "UtError.h"

namespace {

std::unique_ptr<Coff> readBytes(const std::string &bytes)
{
    FILE *stream = std::tmpfile();
    if (!stream)
        return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::unique_ptr<Coff> coff(Coff::make(stream, 0, "fuzz.o"));
    std::fclose(stream);
    return coff;
}

std::string writeBytes(Coff &coff)
{
    FILE *stream = std::tmpfile();
    if (!stream)
        return std::string();
    KY_ASSERT(coff.write(stream, 0));
    std::string bytes(size_t(std::ftell(stream)), '\0');
    std::rewind(stream);
    KY_ASSERT(std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size());
    std::fclose(stream);
    return bytes;
}

// Positions of the section headers that lie inside the bytes.
std::vector<size_t> sectionHeaders(const std::string &bytes)
{
    std::vector<size_t> at;
    if (bytes.size() < FILHSZ)
        return at;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t count = getLe16(p + 2), first = FILHSZ + getLe16(p + 16);
    for (size_t j = 0; j < count && first + SCNHSZ * (j + 1) <= bytes.size(); ++j)
        at.push_back(first + SCNHSZ * j);
    return at;
}

bool isLong(const std::string &bytes, size_t header)
{
    return getLe32(reinterpret_cast<const unsigned char *>(bytes.data()) + header) == 0;
}

// The writer relies on these; a model read from arbitrary bytes may break
// them (two sections of one name), and then writes what it holds as is.
bool keepsWriterInvariants(const Coff &coff)
{
    std::set<std::string> names;
    for (const auto &[number, name] : coff.cScnNum)
        names.insert(name);
    return names.size() == coff.cScnNum.size() && names.size() == coff.cScnHdr.size();
}

void checkModel(Coff &coff)
{
    KY_ASSERT(coff.cAuxKind.size() == coff.cSymbolTbl.size());
    coff.size();
    if (!keepsWriterInvariants(coff))
        return;
    coff.cFileHdr.f_opthdr = OPTHSZ;
    if (!coff.preWrite())
        return;
    const std::string image = writeBytes(coff);
    KY_ASSERT(image.size() == coff.size());
    std::unique_ptr<Coff> again = readBytes(image);
    KY_ASSERT(again != nullptr);
    KY_ASSERT(writeBytes(*again) == image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Error::quiet(true);
    const std::string original(reinterpret_cast<const char *>(data), size);
    std::string inlineNames = original;
    bool hasLongNames = false;
    char name[SYMNMLEN + 1];
    size_t number = 0;
    for (size_t header : sectionHeaders(original))
        if (isLong(original, header)) {
            hasLongNames = true;
            std::snprintf(name, sizeof name, "~%zx", ++number);
            inlineNames.replace(header, SYMNMLEN, std::string(name, SYMNMLEN));
        }

    std::unique_ptr<Coff> coff = readBytes(inlineNames);
    if (!coff)
        return 0;
    if (hasLongNames) {
        for (size_t header : sectionHeaders(original))
            if (isLong(original, header) &&
                !coff->cStringTbl.count(getLe32(reinterpret_cast<const unsigned char *>(original.data()) + header + 4)))
                return 0;
        coff = readBytes(original);
        KY_ASSERT(coff != nullptr);
    }
    checkModel(*coff);
    return 0;
}
