// Times whole assemblies of a header of n #defines and n macros, in name
// order as generated headers are, each used once, for n doubling from
// 1,000 to 16,000. The time per name must stay about flat: exit status 1
// when the largest run costs more than three times as much per name as the
// smallest.
//
//   kyasmwin_define_bench

#include "AsmPorts.h"
#include "KYASM.h"
#include "NewTypes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string header(int32_t count)
{
    std::string text = "\tPROCESSOR 3D1039LV\n";
    char line[96];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "#define NAME_%06d %d\n", i, i & 0xFF);
        text += line;
        std::snprintf(line, sizeof line, "MAC_%06d MACRO v\n\tDW v\n\tENDM\n", i);
        text += line;
    }
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "\tMAC_%06d NAME_%06d\n", i, i);
        text += line;
    }
    return text + "\tEND\n";
}

double assembleSeconds(const std::filesystem::path &folder, int32_t count)
{
    std::string name = "h";
    name.append(std::to_string(count)).append(".asm");
    std::filesystem::path source = folder / name;
    std::ofstream(source) << header(count);
    RecordingMessageSink boxes;
    RecordingStatusSink status;
    ScriptedAbortPoll abort;
    SystemEnv env;
    AsmState st(boxes, status, abort, env);
    auto start = std::chrono::steady_clock::now();
    runInStatusWindow(st, {"/e-", "/l-", "/A=INHX32", source.string()}, "");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (st.cExitCode != 0)
        std::fprintf(stderr, "assembly of %d names failed\n", count);
    return seconds;
}

} // namespace

int main()
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "kyasmwin-define-bench";
    std::filesystem::create_directories(folder);
    std::vector<double> perName;
    for (int32_t count = 1000; count <= 16000; count *= 2) {
        double seconds = assembleSeconds(folder, count);
        perName.push_back(seconds / count);
        std::printf("%6d #defines and macros: %8.3f s, %7.2f us per name\n", count, seconds, 1e6 * seconds / count);
    }
    std::filesystem::remove_all(folder);
    bool linear = perName.back() <= 3 * perName.front();
    std::printf("%s\n", linear ? "time per name stays flat" : "time per name grows");
    return linear ? 0 : 1;
}
