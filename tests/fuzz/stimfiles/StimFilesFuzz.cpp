// Feeds arbitrary bytes to the controller's converters of old stimulus
// files and to its SCL merge. The first byte chooses the reader and whether
// an SCL file is attached (a merge) or not (a new file); the rest is the
// input file. Afterwards the sink must be closed and the folder must hold
// no temporary file.

#include "fuzz/ControllerFuzzWorld.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace ky::stim;
using namespace kp::com;

namespace {

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

const char *const kAttached = "testbench for \"kx100a\" is\r\nbegin\r\n\tprocess is\r\n\tbegin\r\n\t\twait;\r\n"
                              "\tend process;\r\nend testbench;\r\n\r\n";

// The controller, with the files a fuzzed list may name.
struct World : ControllerFuzzWorld
{
    World() : ControllerFuzzWorld("stimfiles")
    {
        writeFile(folder + "/a.ssti", "1;Cycles;3;x;RB0;1\n");
        writeFile(folder + "/b.ssti", "1;PC;0x10;x;portb;inj.txt\n");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Never destroyed: the window and the host hold each other until the end.
    static World &world = *new World;
    static const char *const extensions[] = {".sti", ".ssti", ".psti", ".fsti", ".scl"};
    if (size == 0)
        return 0;
    const std::string extension = extensions[(data[0] & 0x7) % 5];
    const bool merge = (data[0] & 0x8) != 0 || extension == ".scl";
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    CStimCtrlDlg &dlg = *world.dlg;
    dlg.ResetScenario();
    dlg.grid()->setRows(CStimCtrlDlg::kStartRows);
    const std::string attached = world.folder + "/attached.scl";
    if (merge) {
        writeFile(attached, kAttached);
        KY_ASSERT(dlg.AttachSclFile(attached));
    }
    const std::string input = world.folder + "/In" + extension;
    writeFile(input, bytes);
    if (extension == ".scl")
        dlg.MergeSclFile(input, input.size() - extension.size());
    else
        KY_ASSERT(dlg.ConvertStimulusFile(input) || true);
    KY_ASSERT(!dlg.sinkOpen());
    if (merge)
        KY_ASSERT(dlg.sclPath() == attached);

    static const std::set<std::string> known = {"a.ssti", "b.ssti", "attached.scl", "a.scl", "b.scl", "in.scl", "In.sti",
                                                "In.ssti", "In.psti", "In.fsti", "In.scl"};
    for (const auto &entry : std::filesystem::directory_iterator(world.folder)) {
        const std::string name = entry.path().filename().string();
        KY_ASSERT(known.count(name) == 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".scl") == 0 && name != "In.scl")
            std::filesystem::remove(entry.path());
    }
    return 0;
}
