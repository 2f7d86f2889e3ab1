// Feeds arbitrary bytes to the controller's scenario readers: the first
// byte chooses a scenario file (header check, SCL section, grid rows) or the
// host storage stream "Cadencer" with its header.

#include "fuzz/ControllerFuzzWorld.h"
#include "kyplat/MemoryStorage.h"

#include "com/ComPtr.h"
#include "stg/Storage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace ky::stim;
using namespace kp::com;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Never destroyed: the window and the host hold each other until the end.
    static ControllerFuzzWorld &world = *new ControllerFuzzWorld("scenario");
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    world.dlg->ResetScenario();
    world.dlg->grid()->setRows(CStimCtrlDlg::kStartRows);
    if ((data[0] & 1) == 0) {
        const std::string path = world.folder + "/in.stc";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        if (world.dlg->LoadScenario(path))
            KY_ASSERT(world.dlg->scenarioPath() == path);
        return 0;
    }
    ComPtr<kp::stg::IStorage> storage = kytest::memoryStorageWith(CStimCtrlDlg::kStreamName, bytes);
    KY_ASSERT(storage);
    world.dlg->HandsOffStorage();
    const HRESULT hr = world.dlg->Load(storage.get());
    KY_ASSERT(hr == S_OK || hr == E_FAIL);
    KY_ASSERT(world.dlg->Load(storage.get()) == CO_E_ALREADYINITIALIZED);
    return 0;
}
