// Feeds arbitrary object files to the object-to-COD conversion: whatever
// the object reader accepts must convert (or be refused with a report),
// list, write, and read back as a COD file.
//
// The object model ends the program, by design, on a name missing from the
// string table; such inputs are passed over before the conversion sees them.
// The source names "src.asm" and "inc.asm" name two small files the target
// writes in its scratch folder, which it makes the current folder. The first byte of the input, when it is a digit, is the listing's
// page length.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzObjectImage.h"
#include "ByteCodec.h"
#include "Cod.h"
#include "Coff.h"
#include "Coff2Cod.h"
#include "UtAssert.h"
#include "UtError.h"

namespace {

// The scratch folder with the two listed sources, made the current folder.
class Scratch : public FuzzFolder
{
public:
    Scratch() : FuzzFolder("coff2cod-fuzz")
    {
        std::string lines;
        for (int i = 1; i <= 12; ++i)
            lines += "  line " + std::to_string(i) + "\n";
        write("src.asm", lines + std::string(1500, 'x') + "\r\n");
        write("inc.asm", "inc 1\ninc 2\ninc 3");
        // The sources are found by their plain names from the scratch folder.
        std::filesystem::current_path(path());
    }

private:
    void write(const char *name, const std::string &text) const
    {
        FILE *out = std::fopen(file(name).c_str(), "wb");
        KY_ASSERT(out != nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
};

// True when every long section name of the image is in the model's strings.
bool sectionNamesResolve(const std::string &bytes, const Coff &coff)
{
    bool resolve = true;
    forEachLongSectionName(bytes, [&](size_t header, size_t) {
        if (!coff.cStringTbl.count(getLe32(reinterpret_cast<const unsigned char *>(bytes.data()) + header + 4)))
            resolve = false;
    });
    return resolve;
}

// The same image with every long section name made inline, all as "~s".
std::string inlineSectionNames(std::string bytes)
{
    forEachLongSectionName(bytes, [&bytes](size_t header, size_t) {
        bytes.replace(header, 8, std::string("~s\0\0\0\0\0\0", 8));
    });
    return bytes;
}

// True when every name the conversion looks up is in the string table: the
// symbols' own names, and the file names after ".file" entries.
bool symbolNamesResolve(const Coff &coff)
{
    for (size_t i = 0; i < coff.cSymbolTbl.size(); ++i) {
        const syment &entry = coff.cSymbolTbl[i];
        if (coff.cAuxKind[i] != AUX_NONE)
            continue;
        if (Coff::needsString(entry) && !coff.cStringTbl.count(nameOffset(entry)))
            return false;
    }
    for (size_t i = 0; i + 1 < coff.cSymbolTbl.size(); ++i) {
        const syment &entry = coff.cSymbolTbl[i];
        if (coff.cAuxKind[i] != AUX_NONE || entry.n_numaux == 0)
            continue;
        if ((entry.n_sclass == C_FILE || Coff::getName(entry, coff.cStringTbl) == ".file") &&
            !coff.cStringTbl.count(asAux<aux_file>(coff.cSymbolTbl[i + 1]).x_offset))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Scratch scratch;
    Error::quiet(true);
    if (size == 0)
        return 0;
    const int32_t pageLength = data[0] >= '0' && data[0] <= '9' ? data[0] - '0' : 0;
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

    std::unique_ptr<Coff> probe = readFuzzObject(inlineSectionNames(bytes));
    if (!probe || !sectionNamesResolve(bytes, *probe))
        return 0;
    std::unique_ptr<Coff> coff = readFuzzObject(bytes);
    KY_ASSERT(coff != nullptr);
    if (!symbolNamesResolve(*coff))
        return 0;

    coff->cName = scratch.file("fuzz.o");
    Coff2Cod converter;
    if (!converter.transform(*coff, pageLength, false))
        return 0;
    converter.preWrite();
    const std::string codName = Coff2Cod::codFileName(coff->cName);
    if (!converter.write(codName))
        return 0;  // only a model of more than 32768 blocks is refused
    std::unique_ptr<Cod> back(Cod::make(codName.c_str()));
    KY_ASSERT(back != nullptr);
    KY_ASSERT(back->cDirectories.size() == converter.cDirectories.size());
    KY_ASSERT(back->cSymbols.size() == converter.cSymbols.size());
    return 0;
}
