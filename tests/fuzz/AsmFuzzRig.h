#ifndef KY_FUZZ_ASMFUZZRIG_H
#define KY_FUZZ_ASMFUZZRIG_H

// What the assembler's fuzz targets share: one assembly's state whose boxes,
// status and clock are recorded instead of shown, and a source text that
// stands in memory as the main file.
#include "AsmPorts.h"
#include "Lex.h"
#include "NewTypes.h"
#include "SourceFiles.h"

#include <cstdint>
#include <string>

struct AsmFuzzRig
{
    // abortAt: the abort poll answers yes from that line on (0: never).
    explicit AsmFuzzRig(uint32_t abortAt = 0, const std::string &folder = "/")
        : cAbort(abortAt), cState(cBoxes, cStatus, cAbort, cEnv)
    {
        cEnv.cDirectory = folder;
    }

    void useSource(const std::string &path, const std::string &text)
    {
        cState.opt.cMainSourceName = path;
        addSourceFile(cState, 0, path);
        openMainSource(cState, text);
    }

    RecordingMessageSink cBoxes;
    RecordingStatusSink cStatus;
    ScriptedAbortPoll cAbort;
    FixedEnv cEnv;
    AsmState cState;
};

#endif
