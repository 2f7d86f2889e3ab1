// A whole assembly of any main source file, held in memory: both passes and
// the output stage, once in absolute and once in object mode, for one fixed
// MIDRO part. The run's working folder is a private empty folder, so an
// INCLUDE finds nothing; the outputs the run writes there are removed after
// each assembly. The abort poll ends an assembly after 200,000 lines, so no
// input runs long.
#include "fuzz/AsmFuzzRig.h"
#include "AsmInit.h"
#include "CodFile.h"
#include "HexDump.h"
#include "IoFault.h"
#include "KYASM.h"
#include "ObjFile.h"
#include "SymTab.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char *const kProcessor = "4D1194T"; // two pages, four banks
const uint32_t kLineLimit = 200000;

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

void assemble(const std::string &text, bool objectMode)
{
    const std::string &folder = emptyFolder();
    AsmFuzzRig rig(kLineLimit, folder);
    AsmState &st = rig.cState;
    // As the command line "/p<part> /x [/o] fuzz.asm" with the list and
    // error files named "CON": every line is listed and reported, nothing
    // of it written.
    if (selectProcessor(st, kProcessor) != 1)
        std::abort();
    st.cProcessorGiven = true;
    st.cDefines.cNames[0] = kProcessor;
    st.cObjectSwitch = objectMode;
    st.cXrefSwitch = true;
    std::string base = folder + "fuzz";
    rig.useSource(base + ".asm", text);
    openCodFile(st, base + ".COD");
    st.cErrorName = "CON";
    openErrorFile(st, st.cErrorName);
    setXrefFileName(st, base + ".XRF");
    st.cListName = "CON";
    openListFile(st, st.cListName);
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
    assemble(text, false);
    assemble(text, true);
    return 0;
}
