// Feeds arbitrary objects to the linker core, from the target checks to the
// output object and its map, against a fixed set of memories. Whatever the
// objects hold, each phase either succeeds or refuses with a message; none
// may crash, assert or read outside its tables, and an output that is built
// must verify.
//
// Input: a 2-byte little-endian length n, then the first object's n bytes,
// then the second object's bytes (none: a link of one object).
//
// The object reader ends the program, by design, on a section whose long
// name is not in the string table, so every long section name is made
// inline before reading; long symbol names stay.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/FuzzObjectImage.h"
#include "ByteCodec.h"
#include "Coff.h"
#include "Linker.h"
#include "MapFile.h"
#include "UtError.h"

namespace {

std::unique_ptr<Coff> readObject(std::string bytes, const std::string &name)
{
    inlineSectionNames(bytes);
    FILE *stream = std::tmpfile();
    if (!stream)
        return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::unique_ptr<Coff> coff(Coff::make(stream, 0, name));
    std::fclose(stream);
    if (!coff || !coff->verify())
        return nullptr;
    return coff;
}

void addMemories(Linker &linker)
{
    std::string error;
    linker.AddCodePage(Memory("page0", 0, 0x7FF, rom, false, false, ""), error);
    linker.AddCodePage(Memory("page1", 0x800, 0xFFF, rom, false, true, "0x3FFF"), error);
    linker.AddAccessBank(Memory("acc", 0x0, 0x1F, ram, false, false, ""), error);
    linker.AddDataBank(Memory("gpr0", 0x20, 0x6F, ram, false, false, ""), error);
    linker.AddShareBank(Memory("sh", 0x70, 0x7F, ram, false, false, ""), error);
    linker.AddDataBank(Memory("gpr1", 0xA0, 0xEF, ram, false, false, ""), error);
    linker.AddShareBank(Memory("sh", 0xF0, 0xFF, ram, false, false, ""), error);
    linker.AddDataBank(Memory("prot", 0x120, 0x16F, ram, true, false, ""), error);
    linker.AddSectionDesc(SectionDesc(".idata_i", "page1", ""), error);
    linker.AddSectionDesc(SectionDesc("ovr", "", "gpr1"), error);
    linker.AddStackDesc(StackDesc(0x10, ""), error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Error::quiet(true);
    if (size < 2)
        return 0;
    const size_t first = std::min<size_t>(getLe16(data), size - 2);
    const std::string bytes(reinterpret_cast<const char *>(data) + 2, size - 2);

    Linker linker;
    addMemories(linker);
    std::unique_ptr<Coff> one = readObject(bytes.substr(0, first), "one.o");
    if (!one)
        return 0;
    linker.cCoff.push_back(std::move(one));
    if (first < bytes.size()) {
        std::unique_ptr<Coff> two = readObject(bytes.substr(first), "two.o");
        if (!two)
            return 0;
        linker.cCoff.push_back(std::move(two));
    }

    std::string error;
    if (!linker.verifySymbolTables(error) || !linker.verifyProcessor(error) || !linker.verifyConfigurationSettings(error) ||
        !linker.buildSectionAttribs(error) || !linker.verifySectionDesc(error))
        return 0;
    linker.mergeStringTbls();
    if (!linker.buildExtSymDef(error) || !linker.buildExtRefDef(error) || !linker.mapSections(error) ||
        !linker.loadSections(error) || !linker.indexSections(error))
        return 0;
    if (!linker.buildInitTable(error) || !linker.relocateSymbols(error) || !linker.relocateLineInfo(error) ||
        !linker.resolveExternals(error) || !linker.verifyRelocations(error) || !linker.patchSections(error))
        return 0;

    // The output object and its map, built in memory: whatever the inputs
    // held, the object must lay out and verify, and the map must format.
    if (!linker.buildOutputScnNum(error) || !linker.buildOutputSymbolTbl(error) ||
        !linker.buildOutputRawData(error) || !linker.buildOutputLineInfo(error) || !linker.addInitScnNames(error) ||
        !linker.buildOutputScnHdrs(error) || !linker.buildOutputHdrs(error))
        return 0;
    linker.buildOutputHoles();
    if (!linker.verifyOutputCounts(error) || !linker.cOutput.preWrite())
        return 0;
    if (!linker.cOutput.verify())
        __builtin_trap();
    MapFile::format(linker.cOutput, linker.calcProgMemSize(), 0);
    return 0;
}
