// Feeds arbitrary bytes to the library reader as a file. A library that
// reads must also write and read back with the same members.
//
// The reader ends the program, by design, on a member section whose long
// name is not in the member's string table, and building the definition map
// does the same for such an external definition: the terminate handler
// turns that ending into an exception, so the run goes on with the next
// input.
#include "ArFile.h"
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

struct Terminated
{
};

[[noreturn]] void throwOnTerminate(int)
{
    throw Terminated();
}

void checkRoundTrip(Archive &library, const std::string &target)
{
    library.cName = target;
    if (!library.write())
        return;
    std::unique_ptr<Archive> again = Archive::read(target);
    KY_ASSERT(again != nullptr);
    KY_ASSERT(again->cCoffs.size() == library.cCoffs.size());
    auto left = library.cCoffs.begin();
    for (auto right = again->cCoffs.begin(); right != again->cCoffs.end(); ++left, ++right) {
        KY_ASSERT((*left)->size() == (*right)->size());
        KY_ASSERT((*left)->cSymbolTbl.size() == (*right)->cSymbolTbl.size());
        KY_ASSERT((*left)->cScnHdr.size() == (*right)->cScnHdr.size());
    }
    std::remove(target.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Error::quiet(true);
    Error::setTerminateHandler(throwOnTerminate);
    char folder[] = "/tmp/ky-arfuzz-XXXXXX";
    if (!mkdtemp(folder))
        return 0;
    std::string input = std::string(folder) + "/in.lib";
    if (writeBytes(input, data, size)) {
        try {
            if (std::unique_ptr<Archive> library = Archive::read(input)) {
                // The dump of megabytes of zero-filled contents is slow, not
                // wrong: only small libraries are printed.
                uint64_t contents = 0;
                for (const auto &coff : library->cCoffs)
                    for (const auto &[name, data] : coff->cRawData)
                        contents += data.size();
                if (contents <= 64 * 1024) {
                    std::ostringstream dump;
                    library->print(dump);
                }
                for (const auto &entry : library->cSymbols) {
                    KY_ASSERT(library->hasExtDefinition(entry.first));
                    KY_ASSERT(library->definer(entry.first) == entry.second);
                    std::unique_ptr<Coff> copy(library->getCoff(entry.first));
                    KY_ASSERT(copy != nullptr);
                }
                checkRoundTrip(*library, std::string(folder) + "/out.lib");
            }
        } catch (const Terminated &) {
        }
    }
    std::remove(input.c_str());
    std::remove((std::string(folder) + "/out.lib").c_str());
    rmdir(folder);
    return 0;
}
