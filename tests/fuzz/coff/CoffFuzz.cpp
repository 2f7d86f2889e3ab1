// Feeds arbitrary bytes to the object file reader. Whatever reads must lay
// out, write, and read back to a model that writes the same bytes again.
//
// The reader ends the program, by design, on a section whose long name is
// not in the string table: the terminate handler turns that ending into an
// exception, so the run goes on with the next input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzObjectImage.h"
#include "Coff.h"
#include "UtAssert.h"
#include "UtError.h"

namespace {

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

struct Terminated
{
};

[[noreturn]] void throwOnTerminate(int)
{
    throw Terminated();
}

// The writer relies on these, and the reader refuses what would break them
// (two sections of one name).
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
    KY_ASSERT(keepsWriterInvariants(coff));
    coff.cFileHdr.f_opthdr = OPTHSZ;
    if (!coff.preWrite())
        return;
    const std::string image = writeBytes(coff);
    KY_ASSERT(image.size() == coff.size());
    std::unique_ptr<Coff> again = readFuzzObject(image);
    KY_ASSERT(again != nullptr);
    KY_ASSERT(writeBytes(*again) == image);
}

// Large files are mapped rather than read into memory: the same bytes,
// padded with zeros up to the size from which files are mapped, take that
// path too.
constexpr size_t MAPPED_SIZE = 64 * 1024;

void check(const std::string &bytes)
{
    std::unique_ptr<Coff> coff;
    try {
        coff = readFuzzObject(bytes);
    } catch (const Terminated &) {
        return;
    }
    if (coff)
        checkModel(*coff);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Error::quiet(true);
    Error::setTerminateHandler(throwOnTerminate);
    std::string bytes(reinterpret_cast<const char *>(data), size);
    check(bytes);
    if (bytes.size() < MAPPED_SIZE) {
        bytes.resize(MAPPED_SIZE);
        check(bytes);
    }
    return 0;
}
