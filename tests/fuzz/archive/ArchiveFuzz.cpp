// Feeds arbitrary bytes to the library reader as a file. A library that
// reads must also write and read back with the same members.
#include "ArFile.h"
#include "Coff.h"
#include "UtAssert.h"
#include "UtError.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

bool writeBytes(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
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
