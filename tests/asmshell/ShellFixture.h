#ifndef KY_TEST_SHELLFIXTURE_H
#define KY_TEST_SHELLFIXTURE_H

// What the shell's tests share: a fresh widget model per test, scripted
// boxes and file dialogs, and a modal driver that runs a script.

#include "support/RunProgram.h"

#include "ui/Services.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace shelltest {

// Each idle turn of a modal run takes the next step; with none left,
// nothing more can come.
class ScriptedDriver : public kp::ui::ModalDriver
{
public:
    using Step = std::function<void(kp::ui::Window &modal)>;
    void then(Step step) { cSteps.push_back(std::move(step)); }
    bool idle(kp::ui::Window &modal) override
    {
        if (cSteps.empty())
            return false;
        Step step = std::move(cSteps.front());
        cSteps.pop_front();
        step(modal);
        return true;
    }
    size_t pending() const { return cSteps.size(); }

private:
    std::deque<Step> cSteps;
};

class ShellTest : public ::testing::Test
{
protected:
    ShellTest() : cBoxes([](const std::string &what) { ADD_FAILURE() << what; })
    {
        kp::ui::resetUi();
        kp::ui::setMessageBoxService(&cBoxes);
        kp::ui::setFileDialogService(&cFiles);
        kp::ui::setModalDriver(&cDriver);
        cIni = cTemp.file("Kyrandel.INI");
    }
    ~ShellTest() override
    {
        kp::ui::resetUi();
        kp::ui::setModalDriver(nullptr);
        kp::ui::setFileDialogService(nullptr);
        kp::ui::setMessageBoxService(nullptr);
        EXPECT_EQ(cBoxes.pending(), 0u) << "an expected message box never came";
        EXPECT_EQ(cDriver.pending(), 0u) << "a scripted step never ran";
    }

    kytest::TempDir cTemp;
    std::string cIni;
    kp::ui::ScriptedMessageBoxes cBoxes;
    kp::ui::ScriptedFileDialogs cFiles;
    ScriptedDriver cDriver;
};

} // namespace shelltest

#endif
