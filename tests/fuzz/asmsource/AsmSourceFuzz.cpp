// The assembler's line engine on any source text: both passes over it, in
// absolute and object mode, with or without case folding. No file is read
// or written.
#include "fuzz/AsmFuzzRig.h"
#include "AsmInit.h"
#include "KYASM.h"
#include "ObjFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    AsmFuzzRig rig;
    AsmState &st = rig.cState;
    uint8_t mode = data[0];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    st.cListSwitch = false;
    st.cCaseSensitive = (mode & 0x01) == 0;
    st.cTabSize = 1 + (mode >> 4);
    st.cObjectSwitch = (mode & 0x02) != 0;
    if (mode & 0x04) {
        selectProcessor(st, mode & 0x08 ? "ENHAR" : "3D1039LV");
        st.cProcessorGiven = true;
    }
    rig.useSource("fuzz.asm", text);
    if (st.cObjectSwitch)
        openObjectSpools(st, "fuzz.O");
    tokenizeOptionText(text);
    runPass1(st);
    runPass2(st);
    return 0;
}
