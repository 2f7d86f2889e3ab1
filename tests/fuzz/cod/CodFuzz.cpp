// Feeds arbitrary bytes to the COD reader. Whatever it reads must print,
// number and write, and the file written must read back to the same model.
//
// Local groups are the one table that does not come back record for record:
// a group whose slots run on into the next block reads back as two groups.
// Their symbols, in order, must still come back.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "Cod.h"
#include "UtAssert.h"
#include "UtError.h"

namespace {

std::unique_ptr<Cod> readBytes(const std::string &bytes)
{
    FILE *stream = std::tmpfile();
    if (!stream)
        return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::unique_ptr<Cod> cod(Cod::make(stream, "fuzz.cod"));
    std::fclose(stream);
    return cod;
}

// The dump without the local groups, and the groups' symbols in order.
std::string comparable(Cod &cod)
{
    std::list<LocalGroup> groups;
    groups.swap(cod.cLocalGroups);
    std::ostringstream out;
    cod.print(out);
    out << "--locals--\n";
    for (const LocalGroup &group : groups)
        for (const Symbol &symbol : group.Symbols)
            symbol.print(out);
    groups.swap(cod.cLocalGroups);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzFolder scratch("cod-fuzz");
    Error::quiet(true);
    std::unique_ptr<Cod> cod = readBytes(std::string(reinterpret_cast<const char *>(data), size));
    if (!cod)
        return 0;
    const size_t directories = cod->cDirectories.size();
    KY_ASSERT(directories > 0);
    KY_ASSERT(cod->cRawData.size() == directories && cod->cLineInfos.size() == directories &&
              cod->cMemoryMaps.size() == directories);

    cod->preWrite();
    if (!cod->write(scratch.file("f.cod")))
        return 0;  // only a model of more than 32768 blocks is refused
    FILE *stream = std::fopen(scratch.file("f.cod").c_str(), "rb");
    KY_ASSERT(stream != nullptr);
    std::unique_ptr<Cod> again(Cod::make(stream, "fuzz.cod"));
    std::fclose(stream);
    KY_ASSERT(again != nullptr);
    KY_ASSERT(comparable(*again) == comparable(*cod));
    return 0;
}
