#ifndef KY_TEST_ASMFIXTURE_H
#define KY_TEST_ASMFIXTURE_H

#include "Lister.h"
#include "NewTypes.h"
#include "Report.h"
#include "SourceFiles.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// One assembly's state with recording sinks, a fixed clock and, on request,
// real error and list files in a private folder. The state starts in pass 2
// (where reports are shown) with listing on.
class AsmFixture : public ::testing::Test
{
protected:
    // 2026-12-17 09:05:07 UTC, a Thursday.
    static const uint32_t kNow = 1797498307u;

    AsmFixture() { cEnv.cNow = kNow; cEnv.cDirectory = cDir.path(); }

    AsmState &st()
    {
        if (!cState) {
            cState = std::make_unique<AsmState>(cBoxes, cStatus, cAbort, cEnv);
            cState->cPass1 = false;
            cState->opt.cMainSourceName = cDir.file("prog.asm");
            addSourceFile(*cState, 0, cState->opt.cMainSourceName);
        }
        return *cState;
    }

    void openFiles()
    {
        openErrorFile(st(), cDir.file("prog.ERR"));
        openListFile(st(), cDir.file("prog.LST"));
    }

    std::string errText()
    {
        closeErrorFile(st());
        return kytest::readFile(cDir.file("prog.ERR"));
    }

    std::string lstText()
    {
        closeListFile(st());
        return kytest::readFile(cDir.file("prog.LST"));
    }

    kytest::TempDir cDir;
    RecordingMessageSink cBoxes;
    RecordingStatusSink cStatus;
    ScriptedAbortPoll cAbort;
    FixedEnv cEnv;
    std::unique_ptr<AsmState> cState;
};

#endif
