// The assembler's line engine on any source text: both passes over it, in
// absolute and object mode, with or without case folding. No file is read
// or written. Each text is assembled twice, file lines once straight from
// their raw text and once prepared first, and both must leave the same.
// The abort poll ends an assembly after 20,000 lines, so no input runs
// long (loops and macros that multiply would otherwise run for ages).
#include "fuzz/AsmFuzzRig.h"
#include "AsmInit.h"
#include "Directiv.h"
#include "KYASM.h"
#include "ObjFile.h"
#include "UtAssert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const uint32_t kLineLimit = 20000;

// What the two passes leave that the way lines are taken could change.
std::vector<std::string> assemble(uint8_t mode, const std::string &text, bool rawLines)
{
    AsmFuzzRig rig(kLineLimit);
    AsmState &st = rig.cState;
    st.opt.cRawLinesAllowed = rawLines;
    st.opt.cListSwitch = false;
    st.opt.cCaseSensitive = (mode & 0x01) == 0;
    st.src.cTabSize = 1 + (mode >> 4);
    st.opt.cObjectSwitch = (mode & 0x02) != 0;
    if (mode & 0x04) {
        useProcessor(st, mode & 0x08 ? "ENHAR" : "3D1039LV");
        st.opt.cProcessorGiven = true;
    }
    rig.useSource("fuzz.asm", text);
    if (st.opt.cObjectSwitch)
        openObjectSpools(st, "fuzz.O");
    tokenizeOptionText(text);
    runPass1(st);
    runPass2(st);

    std::vector<std::string> seen;
    for (const auto &[name, symbol] : st.sym.cSymbols)
        seen.push_back(name + " " + std::to_string(symbol.cKind) + " " + std::to_string(symbol.cValue));
    std::sort(seen.begin(), seen.end());
    seen.push_back(std::to_string(st.diag.cErrors) + " " + std::to_string(st.diag.cWarnings) + " "
                   + std::to_string(st.diag.cMessages) + " " + std::to_string(st.diag.cWarningsSuppressed) + " "
                   + std::to_string(st.diag.cMessagesSuppressed) + " " + std::to_string(st.image.cLocation) + " "
                   + std::to_string(st.cStop) + " " + std::to_string(st.src.cEndSeen) + " "
                   + std::to_string(st.src.cSourceFiles[0].cLineCount));
    seen.insert(seen.end(), rig.cBoxes.cErrors.begin(), rig.cBoxes.cErrors.end());
    seen.insert(seen.end(), rig.cBoxes.cWarnings.begin(), rig.cBoxes.cWarnings.end());
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    KY_ASSERT(assemble(data[0], text, true) == assemble(data[0], text, false));
    return 0;
}
