#ifndef KY_TESTS_FUZZ_CONTROLLERFUZZWORLD_H
#define KY_TESTS_FUZZ_CONTROLLERFUZZWORLD_H

// The controller's fuzz targets run against one live controller: a
// stand-in host and simulator knowing RB0 and RB1, its window shown, and a
// private folder for the files an input makes. Boxes answer silently.

#include "StandInIde.h"
#include "StandInSimulator.h"
#include "StimCtrlDlg.h"

#include "UtAssert.h"

#include "com/ComPtr.h"
#include "ui/Dialog.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <cstdlib>
#include <string>

// Every box is answered with its default button, silently.
class SilentBoxes : public kp::ui::MessageBoxService
{
public:
    int show(const kp::ui::MessageBoxRequest &request) override
    {
        return kp::ui::defaultMessageBoxAnswer(request.type);
    }
};

struct ControllerFuzzWorld
{
    // `tag` names the temporary folder, /tmp/kyfuzz-<tag>-XXXXXX.
    explicit ControllerFuzzWorld(const std::string &tag)
    {
        using namespace ky::stim;
        kp::ui::setMessageBoxService(&boxes);
        std::string pattern = "/tmp/kyfuzz-" + tag + "-XXXXXX";
        KY_ASSERT(mkdtemp(pattern.data()) != nullptr);
        folder = pattern;
        simulator = StandInSimulator::create();
        simulator->config().signals[7] = {{"RB0", 1}, {"RB1", 1}};
        ide = StandInIde::create();
        ide->config().deviceName = "KX100A";
        frame = kp::ui::createModeless(kp::ui::DialogTemplate{}, nullptr, {});
        dlg = StimCtrlDlg::create();
        const kp::com::RECT position{0, 0, 640, 420};
        kp::ui::Window *window = nullptr;
        KY_ASSERT(kp::com::succeeded(dlg->Activate(frame, &position, &window)));
        dlg->AttachHost(static_cast<IHostServices *>(ide.get()));
        dlg->Initialize(static_cast<IHostServices *>(ide.get()), simulator.get());
        dlg->UpdateDevice();
    }

    SilentBoxes boxes;
    std::string folder;
    kp::com::ComPtr<ky::stim::StandInSimulator> simulator;
    kp::com::ComPtr<ky::stim::StandInIde> ide;
    kp::ui::Dialog *frame = nullptr;
    kp::com::ComPtr<ky::stim::StimCtrlDlg> dlg;
};

#endif
