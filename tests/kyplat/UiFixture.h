#ifndef KY_TEST_UIFIXTURE_H
#define KY_TEST_UIFIXTURE_H

#include "PlatformFixture.h"

#include "ui/Dialog.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kytest {

// A fresh widget model per test, message boxes answered by script (an
// unexpected one fails the test), and a dialog procedure that records what
// its controls tell it as "command <id> <code>" and "notify <id> <code>".
class UiTest : public ::testing::Test
{
protected:
    UiTest();
    ~UiTest() override;

    kp::ui::Dialog *makeDialog(const kp::ui::DialogTemplate &dialogTemplate, kp::ui::Window *parent = nullptr);
    kp::ui::DialogProc recorder();
    std::vector<std::string> takeEvents();

    kp::ui::ScriptedMessageBoxes cBoxes;
    std::vector<std::string> cEvents;
};

} // namespace kytest

#endif
