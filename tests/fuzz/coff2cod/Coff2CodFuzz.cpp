// Feeds arbitrary object files to the object-to-COD conversion: whatever
// the object reader accepts must convert (or be refused with a report),
// list, write, and read back as a COD file.
//
// The object model ends the program, by design, on a name missing from the
// string table; such inputs are passed over before the conversion sees them.
// The source names "src.asm" and "inc.asm" stand for two small files the
// target writes in its scratch folder; other names are looked up as they
// stand. The first byte of the input, when it is a digit, is the listing's
// page length.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ByteCodec.h"
#include "Cod.h"
#include "Coff.h"
#include "Coff2Cod.h"
#include "UtAssert.h"
#include "UtError.h"

namespace {

class Scratch
{
public:
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "coff2cod-fuzz-XXXXXX").string();
        KY_ASSERT(mkdtemp(pattern.data()) != nullptr);
        cFolder = pattern;
        std::string lines;
        for (int i = 1; i <= 12; ++i)
            lines += "  line " + std::to_string(i) + "\n";
        write("src.asm", lines + std::string(1500, 'x') + "\r\n");
        write("inc.asm", "inc 1\ninc 2\ninc 3");
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(cFolder, ignored);
    }
    std::string file(const char *name) const { return cFolder + "/" + name; }

private:
    void write(const char *name, const std::string &text) const
    {
        FILE *out = std::fopen(file(name).c_str(), "wb");
        KY_ASSERT(out != nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }

    std::string cFolder;
};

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

// True when every long section name of the image is in the model's strings.
bool sectionNamesResolve(const std::string &bytes, const Coff &coff)
{
    if (bytes.size() < FILHSZ)
        return true;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t count = getLe16(p + 2), first = FILHSZ + getLe16(p + 16);
    for (size_t j = 0; j < count && first + SCNHSZ * (j + 1) <= bytes.size(); ++j) {
        const unsigned char *header = p + first + SCNHSZ * j;
        if (getLe32(header) == 0 && !coff.cStringTbl.count(getLe32(header + 4)))
            return false;
    }
    return true;
}

// The same image with every long section name made inline.
std::string inlineSectionNames(std::string bytes)
{
    if (bytes.size() < FILHSZ)
        return bytes;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t count = getLe16(p + 2), first = FILHSZ + getLe16(p + 16);
    for (size_t j = 0; j < count && first + SCNHSZ * (j + 1) <= bytes.size(); ++j)
        if (getLe32(reinterpret_cast<const unsigned char *>(bytes.data()) + first + SCNHSZ * j) == 0)
            bytes.replace(first + SCNHSZ * j, 8, std::string("~s\0\0\0\0\0\0", 8));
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

    std::unique_ptr<Coff> probe = readBytes(inlineSectionNames(bytes));
    if (!probe || !sectionNamesResolve(bytes, *probe))
        return 0;
    std::unique_ptr<Coff> coff = readBytes(bytes);
    KY_ASSERT(coff != nullptr);
    if (!symbolNamesResolve(*coff))
        return 0;

    coff->cName = scratch.file("fuzz.o");
    for (auto &[offset, text] : coff->cStringTbl)
        if (text == "src.asm" || text == "inc.asm")
            text = scratch.file(text.c_str());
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
