// Feeds arbitrary bytes to the library reader as a file. A library that
// reads must also write and read back with the same members.
//
// The reader ends the program, by design, on a member section whose long
// name is not in the member's string table, and building the definition map
// does the same for such an external definition. So the members are first
// walked as the reader walks them, each read from a copy whose long section
// names are made inline; the library itself is read only when every long
// name that would be looked up resolves.
#include "ArFile.h"
#include "ByteCodec.h"
#include "Coff.h"
#include "UtAssert.h"
#include "UtError.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool writeBytes(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // An empty input may come as a null pointer, which fwrite must not be given.
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// Reads the object image at `base` of the bytes, as a library member is read.
std::unique_ptr<Coff> readMember(const std::string &bytes, uint64_t base)
{
    FILE *stream = std::tmpfile();
    if (!stream)
        return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::unique_ptr<Coff> coff(Coff::make(stream, int32_t(base), "member.o"));
    std::fclose(stream);
    return coff;
}

// Positions of the section headers of the image at `base` that lie inside the bytes.
std::vector<size_t> sectionHeaders(const std::string &bytes, uint64_t base)
{
    std::vector<size_t> at;
    if (base + FILHSZ > bytes.size())
        return at;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()) + base;
    const uint64_t count = getLe16(p + 2), first = base + FILHSZ + getLe16(p + 16);
    for (uint64_t j = 0; j < count && first + SCNHSZ * (j + 1) <= bytes.size(); ++j)
        at.push_back(size_t(first + SCNHSZ * j));
    return at;
}

uint32_t le32At(const std::string &bytes, size_t at)
{
    return getLe32(reinterpret_cast<const unsigned char *>(bytes.data()) + at);
}

// False when reading the library would end the program on a long name.
bool longNamesResolve(const std::string &bytes)
{
    if (bytes.compare(0, Archive::magicSize, Archive::magic, Archive::magicSize) != 0)
        return true;
    uint64_t position = Archive::magicSize;
    while (position <= INT32_MAX && position + Archive::headerSize <= bytes.size()) {
        ar_hdr header;
        Archive::decodeHeader(reinterpret_cast<const unsigned char *>(bytes.data()) + position, header);
        position += Archive::headerSize;
        if (position > INT32_MAX || !Archive::isValidMemberName(Archive::memberName(Archive::getName(header))))
            return true;

        std::string inlineNames = bytes;
        bool hasLongNames = false;
        char name[SYMNMLEN + 1];
        size_t number = 0;
        for (size_t at : sectionHeaders(bytes, position))
            if (le32At(bytes, at) == 0) {
                hasLongNames = true;
                std::snprintf(name, sizeof name, "~%zx", ++number);
                inlineNames.replace(at, SYMNMLEN, std::string(name, SYMNMLEN));
            }
        // A member that does not read ends the library there, unless a long
        // name looked up before the failing part ends the program first.
        std::unique_ptr<Coff> coff = readMember(inlineNames, position);
        if (!coff)
            return !hasLongNames;
        if (hasLongNames) {
            for (size_t at : sectionHeaders(bytes, position))
                if (le32At(bytes, at) == 0 && !coff->cStringTbl.count(le32At(bytes, at + 4)))
                    return false;
            coff = readMember(bytes, position);
            KY_ASSERT(coff != nullptr);
        }
        for (size_t i = 0; i < coff->cSymbolTbl.size(); ++i) {
            const syment &entry = coff->cSymbolTbl[i];
            if (coff->cAuxKind[i] == AUX_NONE && Coff::isExtDefinition(entry) && Coff::needsString(entry)
                && !coff->cStringTbl.count(nameOffset(entry)))
                return false;
        }
        position += coff->size();
    }
    return true;
}

void checkRoundTrip(Archive &library, const std::string &target)
{
    library.cName = target;
    if (!library.write())
        return;
    Archive *again = Archive::make(target);
    KY_ASSERT(again != nullptr);
    KY_ASSERT(again->cCoffs.size() == library.cCoffs.size());
    auto left = library.cCoffs.begin();
    for (auto right = again->cCoffs.begin(); right != again->cCoffs.end(); ++left, ++right) {
        KY_ASSERT((*left)->size() == (*right)->size());
        KY_ASSERT((*left)->cSymbolTbl.size() == (*right)->cSymbolTbl.size());
        KY_ASSERT((*left)->cScnHdr.size() == (*right)->cScnHdr.size());
    }
    delete again;
    std::remove(target.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Error::quiet(true);
    if (!longNamesResolve(std::string(reinterpret_cast<const char *>(data), size)))
        return 0;
    char folder[] = "/tmp/ky-arfuzz-XXXXXX";
    if (!mkdtemp(folder))
        return 0;
    std::string input = std::string(folder) + "/in.lib";
    if (writeBytes(input, data, size)) {
        if (Archive *library = Archive::make(input)) {
            std::ostringstream dump;
            library->print(dump);
            for (const auto &entry : library->cSymbols) {
                KY_ASSERT(library->hasExtDefinition(entry.first));
                delete library->getCoff(entry.first);
            }
            checkRoundTrip(*library, std::string(folder) + "/out.lib");
            delete library;
        }
    }
    std::remove(input.c_str());
    rmdir(folder);
    return 0;
}
