// A whole assembly of any main source file, held in memory: both passes and
// the output stage, once in absolute and once in object mode, for a part of
// each family picked by the input's bytes. The run works in a private folder
// that holds one include file, "defs.inc": the input's text after its first
// NUL byte, or a few fixed lines when it has none. The outputs the run
// writes there are removed after each assembly. The abort poll ends an
// assembly after 200,000 lines, so no input runs long.
#include "fuzz/AsmFuzzRig.h"
#include "AsmInit.h"
#include "CodFile.h"
#include "Directiv.h"
#include "HexDump.h"
#include "IoFault.h"
#include "KYASM.h"
#include "Lister.h"
#include "ObjFile.h"
#include "Report.h"
#include "RunFiles.h"
#include "SymTab.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// TARNA, MIDRO (two pages, four banks), HIVEK, HIVEK with multiply, the
// generic enhanced part and one with a large memory.
const char *const kProcessors[] = {"2R1026K", "4D1194T", "5V1016B", "5V1048", "ENHAR", "9N1153"};
const char *const kDefaultInclude = "X EQU 1\nINCM MACRO a\n\tDW a\n\tENDM\n";
// Nested loops multiply their turns, each bounded only by its own 256: the
// rig stops an assembly here so one input stays cheap (four assemblies).
const uint32_t kLineLimit = 20000;

std::string gFolder;

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

// Made once per process; the process works inside it from then on.
const std::string &emptyFolder()
{
    if (gFolder.empty()) {
        std::error_code failure;
        std::string pattern = (std::filesystem::temp_directory_path(failure) / "asmprogramXXXXXX").string();
        if (failure || !mkdtemp(pattern.data()))
            std::abort();
        gFolder = pattern + "/";
        std::filesystem::current_path(pattern);
        std::atexit(removeFolder);
    }
    return gFolder;
}

void emptyTheFolder()
{
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(gFolder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

void assemble(const std::string &text, const std::string &include, const char *processor, bool objectMode)
{
    const std::string &folder = emptyFolder();
    // The inputs of the last assembly are none of this one's.
    RunFiles::reset();
    if (FILE *file = std::fopen((folder + "defs.inc").c_str(), "wb")) {
        std::fwrite(include.data(), 1, include.size(), file);
        std::fclose(file);
    }
    AsmFuzzRig rig(kLineLimit, folder);
    AsmState &st = rig.cState;
    // As the command line "/p<part> /x [/o] fuzz.asm" with the list and
    // error files named "CON": every line is listed and reported, nothing
    // of it written.
    if (useProcessor(st, processor) != 1)
        std::abort();
    st.opt.cProcessorGiven = true;
    st.opt.cDefines.cNames[0] = processor;
    st.opt.cObjectSwitch = objectMode;
    st.opt.cXrefSwitch = true;
    std::string base = folder + "fuzz";
    rig.useSource(base + ".asm", text);
    openCodFile(st, base + ".COD");
    st.diag.cErrorName = "CON";
    openErrorFile(st, st.diag.cErrorName);
    setXrefFileName(st, base + ".XRF");
    st.list.cListName = "CON";
    openListFile(st, st.list.cListName);
    if (objectMode)
        openObjectSpools(st, base + ".O");
    else
        setHexBaseName(st, base);
    setCodSourceName(st, base + ".asm");
    try {
        runPass1(st);
        runPass2(st);
        finishAssembly(st);
    } catch (const IoFault &) {
        // A file the run could not write: the program shows its code.
    }
    emptyTheFolder();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string include = kDefaultInclude;
    size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        include = text.substr(nul + 1);
        text.resize(nul);
    }
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    const char *processor = kProcessors[sum % (sizeof kProcessors / sizeof kProcessors[0])];
    assemble(text, include, processor, false);
    assemble(text, include, processor, true);
    return 0;
}
