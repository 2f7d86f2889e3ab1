/*
 * Gives each UI test a reset widget model and scripted message boxes, and turns the WM_COMMAND and
 * WM_NOTIFY traffic of its dialogs into strings that takeEvents hands over and clears.
 */
#include "UiFixture.h"

namespace kytest {

using namespace kp::ui;

UiTest::UiTest() : cBoxes([](const std::string &what) { ADD_FAILURE() << what; })
{
    resetUi();
    setMessageBoxService(&cBoxes);
}

UiTest::~UiTest()
{
    // cBoxes is a member and dies with the fixture, so the service lets go of it first.
    setMessageBoxService(nullptr);
    setModalDriver(nullptr);
    resetUi();
    EXPECT_EQ(cBoxes.pending(), 0u) << "an expected message box never came";
}

DialogProc UiTest::recorder()
{
    // The lambda holds this, so its dialogs must not be used after the fixture is gone.
    return [this](Dialog &, uint32_t message, WPARAM wParam, LPARAM lParam) -> intptr_t {
        if (message == WM_COMMAND)
            cEvents.push_back("command " + std::to_string(loWord(wParam)) + " " + std::to_string(hiWord(wParam)));
        else if (message == WM_NOTIFY) {
            const auto *header = reinterpret_cast<const NMHDR *>(lParam);
            cEvents.push_back("notify " + std::to_string(header->idFrom) + " " + std::to_string(header->code));
        }
        return 0;
    };
}

Dialog *UiTest::makeDialog(const DialogTemplate &dialogTemplate, Window *parent)
{
    return createModeless(dialogTemplate, parent, recorder());
}

std::vector<std::string> UiTest::takeEvents()
{
    std::vector<std::string> events;
    events.swap(cEvents);
    return events;
}

} // namespace kytest
