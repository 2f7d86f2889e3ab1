// The queue, timers on the fake clock, boundaries around procedures, hooks
// and callbacks, window lifetimes, the UI thread and modal runs.

#include "UiFixture.h"

#include "ui/Controls.h"
#include "ui/FakeClock.h"
#include "ui/Gestures.h"

#include <stdexcept>
#include <thread>

using namespace kp::ui;

namespace {

using Loop = kytest::UiTest;

// The smallest dialog that the tests here need: an edit to type into, and OK and Cancel under
// their standard ids so that a modal run can be answered.
DialogTemplate okCancel()
{
    DialogTemplate t{"Question", 0, 0, 120, 60, WS_CAPTION, "MS Sans Serif", 8, {}};
    t.items = {{101, ControlKind::Edit, "", 5, 5, 100, 12, WS_TABSTOP, "", ""},
               {IDOK, ControlKind::DefPushButton, "OK", 5, 40, 50, 14, WS_TABSTOP, "", ""},
               {IDCANCEL, ControlKind::PushButton, "Cancel", 60, 40, 50, 14, WS_TABSTOP, "", ""}};
    return t;
}

TEST_F(Loop, TimersFireInDueOrderOnTheFakeClock)
{
    FakeClock clock;
    Dialog *dialog = makeDialog(okCancel());
    std::vector<std::string> fired;
    dialog->subclass([&, previous = dialog->subclass(nullptr)](Window &w, uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_TIMER)
            fired.push_back(std::to_string(wp) + "@" + std::to_string(clock.monotonicMs()));
        return previous(w, m, wp, lp);
    });
    ASSERT_TRUE(setTimer(dialog, 1, 100));
    ASSERT_TRUE(setTimer(dialog, 2, 30));
    // A timer with a callback calls it in place of sending WM_TIMER; the list below has "callback
    // 3" entries and no plain "3" from the procedure.
    ASSERT_TRUE(setTimer(dialog, 3, 50, [&](Window *, uintptr_t id) {
        fired.push_back("callback " + std::to_string(id) + "@" + std::to_string(clock.monotonicMs()));
    }));
    // One millisecond before the earliest timer, number 2, is due.
    clock.advance(29);
    EXPECT_TRUE(fired.empty());
    // This brings the clock to 100. Number 2 fires at 30, 60 and 90, number 3 at 50 and 100, and
    // number 1 at 100. During each call the clock reads the time the timer was due, not the end of
    // the step, so one long advance keeps the order and the times.
    clock.advance(71);
    EXPECT_EQ(fired, (std::vector<std::string>{"2@30", "callback 3@50", "2@60", "2@90", "1@100", "callback 3@100"}));
    fired.clear();
    EXPECT_TRUE(killTimer(dialog, 2));
    EXPECT_FALSE(killTimer(dialog, 2));
    // The due time is absolute: at 100, number 3 has 50 to go and number 1 has 100, so 150 comes
    // first.
    EXPECT_EQ(nextTimerDue(), 150);
    destroyWindow(dialog);
    EXPECT_EQ(nextTimerDue(), -1) << "a window's timers go with it";
    clock.advance(1000);
    EXPECT_TRUE(fired.empty());
}

TEST_F(Loop, ThrowingHandlersAreLoggedAndTheQueueKeepsRunning)
{
    kytest::LogCapture log;
    FakeClock clock;
    Dialog *dialog = makeDialog(okCancel());
    std::vector<uint32_t> handled;
    dialog->subclass([&, previous = dialog->subclass(nullptr)](Window &w, uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Messages below WM_USER, which the dialog receives on its own account, are kept out of
        // the list.
        if (m >= WM_USER)
            handled.push_back(m);
        if (m == WM_USER)
            throw std::runtime_error("handler broke");
        return previous(w, m, wp, lp);
    });
    // The hook throws before WM_USER + 1 is dispatched, yet the message must still arrive; handled
    // lists all three.
    const HookHandle hook = setGetMessageHook([](int, WPARAM, Message &message) {
        if (message.message == WM_USER + 1)
            throw std::runtime_error("hook broke");
    });
    setTimer(dialog, 7, 10, [](Window *, uintptr_t) { throw std::runtime_error("timer broke"); });
    postMessage(dialog, WM_USER);
    postMessage(dialog, WM_USER + 1);
    postMessage(dialog, WM_USER + 2);
    // advance also works off the posted messages, as no other pump is called here. The log has the
    // procedure and the hook ahead of the timer, so the queue is served before the timer due at
    // 10.
    clock.advance(10);
    EXPECT_EQ(handled, (std::vector<uint32_t>{WM_USER, WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "exception caught in the procedure of a \"#32770\" window: handler broke",
                               "exception caught in a message hook: hook broke",
                               "exception caught in a timer callback: timer broke"}));
    unhookGetMessage(hook);
}

TEST_F(Loop, MessagesForDestroyedWindowsAreDroppedAndSelfDestructionIsSafe)
{
    Dialog *dialog = makeDialog(okCancel());
    Window *edit = dialog->item(101);
    int destroyed = 0;
    edit->subclass([&, previous = edit->subclass(nullptr)](Window &w, uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DESTROY)
            ++destroyed;
        if (m == WM_USER) {
            // The edit destroys itself inside its own procedure. The send that follows yields 0,
            // so the caller gets 0 + 5.
            destroyWindow(&w);
            return w.send(WM_GETDLGCODE) + 5; // the object still stands while its procedure runs
        }
        return previous(w, m, wp, lp);
    });
    // The edit holds the focus when it goes, so its destruction must also leave the focus at none
    // instead of at a dead window.
    setFocus(edit);
    EXPECT_EQ(sendMessage(edit, WM_USER), 5);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(isWindow(edit));
    EXPECT_EQ(getFocus(), nullptr);
    EXPECT_EQ(dialog->item(101), nullptr);
    EXPECT_FALSE(postMessage(edit, WM_USER));
    // Queued while the dialog lives and pumped after it is gone; the message must be dropped, not
    // delivered to the destroyed window.
    postMessage(dialog, WM_USER);
    destroyWindow(dialog);
    pumpUntilIdle();
    EXPECT_TRUE(topLevelWindows().empty());
}

TEST_F(Loop, AModalDialogIsAnsweredByScript)
{
    struct Script : ModalDriver
    {
        bool idle(Window &modal) override
        {
            ++calls;
            // The first idle call types into the edit, the second clicks OK. The typing is done by
            // then, so the dialog procedure can read the full "yes".
            if (calls == 1) {
                setFocus(static_cast<Dialog &>(modal).item(101));
                gesture::type("yes");
                return true;
            }
            gesture::click(*static_cast<Dialog &>(modal).item(IDOK));
            return true;
        }
        int calls = 0;
    } script;
    setModalDriver(&script);
    std::string typed;
    const intptr_t result = runModal(okCancel(), nullptr, [&](Dialog &dialog, uint32_t m, WPARAM w, LPARAM) -> intptr_t {
        if (m == WM_COMMAND && (loWord(w) == IDOK || loWord(w) == IDCANCEL)) {
            // The text is copied out before EndDialog, while the controls are still there to be
            // asked.
            typed = dialog.item(101)->text();
            dialog.EndDialog(loWord(w));
            return 1;
        }
        return m == WM_INITDIALOG;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(typed, "yes");
    EXPECT_EQ(script.calls, 2);
    EXPECT_TRUE(topLevelWindows().empty());

    setModalDriver(nullptr);
    EXPECT_EQ(runModal(okCancel(), nullptr, nullptr), IDCANCEL) << "with no one to answer it, a modal run cancels";
}

TEST_F(Loop, MessageBoxesAndFileDialogsGoThroughTheirServices)
{
    // The first entry also fixes the caption and the icon; the second leaves them out and is met
    // by a box that has both.
    cBoxes.expect("Device has changed and Ordenmark will be reset.", IDOK, "Ordenmark", MB_ICONINFORMATION);
    cBoxes.expect("Do you want to save?", IDNO);
    EXPECT_EQ(messageBox(nullptr, "Device has changed and Ordenmark will be reset.", "Ordenmark", MB_ICONINFORMATION),
              IDOK);
    EXPECT_EQ(messageBox(nullptr, "Do you want to save?", "Ordenmark", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(cBoxes.shown().size(), 2u);
    EXPECT_EQ(cBoxes.shown()[1].icon(), MB_ICONQUESTION);
    EXPECT_EQ(cBoxes.shown()[1].buttons(), MB_YESNOCANCEL);

    std::vector<std::string> failures;
    // This one collects its complaint in a list, where cBoxes would fail the test. An unexpected
    // box is answered with IDCANCEL.
    ScriptedMessageBoxes strict([&](const std::string &what) { failures.push_back(what); });
    setMessageBoxService(&strict);
    EXPECT_EQ(messageBox(nullptr, "Surprise", "X", MB_OK), IDCANCEL);
    EXPECT_EQ(failures, (std::vector<std::string>{"unexpected message box \"Surprise\" captioned \"X\""}));
    setMessageBoxService(nullptr);
    // MB_DEFBUTTON2 picks the second button of Yes and No, which is No; without such a flag the
    // first button, Yes, is the answer.
    EXPECT_EQ(defaultMessageBoxAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(defaultMessageBoxAnswer(MB_YESNOCANCEL), IDYES);
    setMessageBoxService(&cBoxes);

    ScriptedFileDialogs files;
    setFileDialogService(&files);
    files.answer(std::string("/work/a.asm"));
    FileDialogRequest request;
    request.filters = {{"Assembly Source (*.asm)", "*.asm"}, {"All Files (*.*)", "*.*"}};
    request.defaultExtension = "asm";
    request.mustExist = true;
    EXPECT_EQ(chooseFile(request), std::optional<std::string>("/work/a.asm"));
    // One answer was scripted, so the second request gets none, as if the user had cancelled. It
    // is recorded all the same, hence two requests.
    EXPECT_EQ(chooseFile(request), std::nullopt);
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[0].filters[1].second, "*.*");
    setFileDialogService(nullptr);
    EXPECT_EQ(chooseFile(request), std::nullopt);
}

TEST_F(Loop, OneUiThreadPerProcess)
{
    // Settles that this thread is the UI thread before another one posts. EXPECT_DEATH runs its
    // block in a child process, so the failed assertion there does not end this test run.
    checkUiThread();
    EXPECT_DEATH(
        {
            std::thread other([] { postMessage(nullptr, WM_USER); });
            other.join();
        },
        "Assertion failed");
}

} // namespace

namespace {

TEST_F(Loop, OwnerDrawingIsRecordedAndUnansweredBoxesTakeTheirDefault)
{
    DrawContext context;
    context.drawButtonFrame(Rect{0, 0, 20, 10}, true);
    context.drawCentredText(Rect{0, 0, 20, 10}, ">");
    ASSERT_EQ(context.operations().size(), 2u);
    EXPECT_EQ(context.operations()[0].kind, DrawContext::Operation::Kind::ButtonFrame);
    EXPECT_TRUE(context.operations()[0].pushed);
    EXPECT_EQ(context.operations()[1].text, ">");

    // With no service the box is written to stderr as caption, kind and text, and answered with
    // its default button. MB_DEFBUTTON2 on Yes and No makes that IDNO.
    setMessageBoxService(nullptr);
    ::testing::internal::CaptureStderr();
    const int answer = messageBox(nullptr, "Save?", "Stimulus Controller", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Stimulus Controller - Question: Save?\n");
    EXPECT_EQ(answer, IDNO);
    setMessageBoxService(&cBoxes);
}

} // namespace
