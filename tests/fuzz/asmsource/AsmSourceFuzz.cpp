// The assembler's line engine on any source text: both passes over it, in
// absolute and object mode, with or without case folding. No file is read
// or written.
#include "AsmInit.h"
#include "KYASM.h"
#include "Lex.h"
#include "Lister.h"
#include "ObjFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    RecordingMessageSink boxes;
    RecordingStatusSink status;
    ScriptedAbortPoll abort;
    FixedEnv env;
    AsmState st(boxes, status, abort, env);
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
    st.cMainSourceName = "fuzz.asm";
    addSourceFile(st, 0, st.cMainSourceName);
    if (st.cObjectSwitch)
        openObjectSpools(st, "fuzz.O");
    openMainSource(st, text);
    tokenizeOptionText(text);
    runPass1(st);
    runPass2(st);
    return 0;
}
