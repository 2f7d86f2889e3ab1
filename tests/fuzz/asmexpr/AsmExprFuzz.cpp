// The assembler's expression evaluator on any operand text, in absolute
// and object mode, with a few symbols of every kind defined.
#include "AsmInit.h"
#include "ObjFile.h"
#include "Parse.h"
#include "SymTab.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    RecordingMessageSink boxes;
    RecordingStatusSink status;
    ScriptedAbortPoll abort;
    FixedEnv env;
    AsmState st(boxes, status, abort, env);
    uint8_t mode = data[0];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    st.cRadix = mode % 3;
    st.cObjectSwitch = (mode & 0x10) != 0;
    selectProcessor(st, mode & 0x20 ? "ENHAR" : "3D1039LV");
    st.cExtendedOn = (mode & 0x40) != 0;
    if (st.cObjectSwitch)
        openObjectSpools(st, "fuzz.O");
    for (bool first : {true, false}) {
        st.cPass1 = first;
        resetSectionBookkeeping(st);
        st.cLocation = 0x10;
        if (mode & 0x80)
            switchSection(st, "code", 0, 0x20, 0);
        defineAddressLabel(st, "lbl");
        defineSymbol(st, "K", kKindConstant, 7);
        defineSymbol(st, "V", kKindVariable, -1);
        defineSymbol(st, "E", kKindExtern, 0);
        defineSymbol(st, "M", kKindMacroC, 0);
        st.cRelocType = 8;
        evaluate(st, text, (mode & 0x08) != 0);
        evaluate(st, text, true);
    }
    return 0;
}
