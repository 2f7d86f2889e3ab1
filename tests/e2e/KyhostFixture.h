#ifndef KY_E2E_KYHOSTFIXTURE_H
#define KY_E2E_KYHOSTFIXTURE_H

// kyhost on a pseudo-terminal with both stimulus components registered,
// and the keys and screen size its runs use.

#include "ComponentHost.h"
#include "TerminalKeys.h"

#include "support/PtyHarness.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kytest {

// One size for every run: the same layout everywhere, down to the window
// position the assembler saves.
inline constexpr int kRows = 45, kColumns = 150;

// Both stimulus components registered with the real kyregsvr in a private
// platform folder, and the host's settings: a device with three pins on
// two signal lists and an 8-bit port.
class KyhostFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cFolder = std::filesystem::canonical(cTemp.path()).string();
        for (const char *module : {"Wavequill.so", "Cadencer.so"}) {
            const RunResult registered = runProgram(binPath("kyregsvr"), {binPath(module)});
            ASSERT_EQ(registered.status, 0) << registered.out << registered.err;
        }
        writeFile(cFolder + "/host.ini", "[Device]\r\nName=KX100A\r\n"
                                         "[Signals]\r\n6=RB0 RB1 RC2\r\n7=RB0 RB1 RC2\r\n14=PORTB:8\r\n");
    }

    // kyhost in its own workspace, started there so its file dialogs open there.
    std::unique_ptr<PtyProgram> host(const std::string &progId, const std::string &workspace, int rows = kRows,
                                     int columns = kColumns)
    {
        std::filesystem::create_directories(workspace);
        return std::make_unique<PtyProgram>(
            binPath("kyhost"),
            std::vector<std::string>{progId, "--settings", cFolder + "/host.ini", "--workspace", workspace}, rows,
            columns, workspace);
    }

    ky::stim::TemporaryPlatform cPlatform;
    TempDir cTemp;
    std::string cFolder;
};

} // namespace kytest

#endif
