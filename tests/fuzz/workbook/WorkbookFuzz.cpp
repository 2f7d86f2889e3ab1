// Feeds arbitrary bytes to the builder's readers: the first byte chooses a
// workbook file (header check, version dispatch, every page's section
// reader, now and then a save of what was read) or the host storage stream that
// holds a workbook's path.

#include "StandInIde.h"
#include "StandInSimulator.h"
#include "WavequillDlg.h"

#include "UtAssert.h"

#include "kyplat/MemoryStorage.h"

#include "com/ComPtr.h"
#include "stg/Storage.h"
#include "ui/Dialog.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace ky::stim;
using namespace kp::com;

namespace {

// Every box is answered with its default button, silently.
class SilentBoxes : public kp::ui::MessageBoxService
{
public:
    int show(const kp::ui::MessageBoxRequest &request) override
    {
        return kp::ui::defaultMessageBoxAnswer(request.type);
    }
};

struct World
{
    World()
    {
        kp::ui::setMessageBoxService(&boxes);
        char pattern[] = "/tmp/kyfuzz-workbook-XXXXXX";
        KY_ASSERT(mkdtemp(pattern) != nullptr);
        folder = pattern;
        simulator = StandInSimulator::create();
        simulator->config().signals[6] = {{"RB0", 1}, {"RB1", 1}};
        simulator->config().signals[7] = {{"RB0", 1}, {"RB1", 1}};
        simulator->config().signals[0] = {{"REGA", 8}};
        simulator->config().fieldTypes = {{"PORTB", {1, 8}}, {"REGA", {1, 8}}, {"PORTB.RB", {101, 8}}};
        ide = StandInIde::create();
        ide->config().deviceName = "KX100A";
        ide->config().properties = {{93, 1}, {4, 0}, {5, 0x7FF}};
        ide->config().symbols = {"main"};
        frame = kp::ui::createModeless(kp::ui::DialogTemplate{}, nullptr, {});
        dlg = WavequillDlg::create();
        const kp::com::RECT position{0, 0, 640, 420};
        kp::ui::Window *window = nullptr;
        KY_ASSERT(succeeded(dlg->Activate(frame, &position, &window)));
        dlg->AttachHost(static_cast<IHostServices *>(ide.get()));
        dlg->UpdateDevice();
        dlg->Initialize(static_cast<IHostServices *>(ide.get()), simulator.get());
    }

    SilentBoxes boxes;
    std::string folder;
    ComPtr<StandInSimulator> simulator;
    ComPtr<StandInIde> ide;
    kp::ui::Dialog *frame = nullptr;
    ComPtr<WavequillDlg> dlg;
    uint64_t saves = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Never destroyed: the frame and the host hold each other until the end.
    static World &world = *new World;
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        const std::string path = world.folder + "/in.wqk";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        if (world.dlg->LoadWorkbook(path)) {
            KY_ASSERT(world.dlg->workbookPath() == path);
            // What was read writes out again; a few times only, files are slow.
            if (++world.saves % 64 == 0)
                KY_ASSERT(world.dlg->SaveWorkbook(world.folder + "/out.wqk"));
        }
        world.dlg->ClearAllPages();
        kp::ui::pumpUntilIdle();
        return 0;
    }
    ComPtr<kp::stg::IStorage> storage = kytest::memoryStorageWith(CWavequillDlg::kStreamName, bytes);
    KY_ASSERT(storage);
    // A fresh object without pages keeps the path for Initialize.
    ComPtr<WavequillDlg> fresh = WavequillDlg::create();
    const HRESULT hr = fresh->Load(storage.get());
    KY_ASSERT(hr == S_OK || hr == E_FAIL);
    return 0;
}
