// The status window: the operations the driver calls, and its buttons.

#include "ShellFixture.h"

#include "FormProgress.h"

#include "ui/FakeClock.h"
#include "ui/Gestures.h"

namespace {

using namespace kp::ui;
using shelltest::ShellTest;

// Works the status window from both sides: status calls and abort polls as the driver makes them,
// clicks and keys as the user does. cPump takes the place of the front end's turn and just counts,
// so cRepaints shows which calls lead to a redraw. Cancel, Escape or closing the window raises a
// flag that abortRequested reports and clearCancel takes back. After showButtons the assembly is
// over, and closing the window calls cOnExit instead.
class FormProgressTest : public ShellTest
{
protected:
    FormProgressTest()
    {
        cForm.cPump = [this] { ++cRepaints; };
        cForm.showForm();
        // Showing the form may itself pump, so the count starts again at zero and the tests see
        // only their own calls.
        cRepaints = 0;
    }
    std::string text(int id) const { return cForm.control(id).text(); }

    TFormProgress cForm;
    int cRepaints = 0;
};

TEST_F(FormProgressTest, StartsWithCancelOnly)
{
    EXPECT_EQ(cForm.form().text(), "KYASM v4.00");
    EXPECT_TRUE(cForm.control(TFormProgress::kCancel).isVisible());
    EXPECT_EQ(cForm.control(TFormProgress::kCancel).text(), "&Cancel");
    EXPECT_FALSE(cForm.control(TFormProgress::kOK).isVisible());
    EXPECT_EQ(cForm.control(TFormProgress::kOK).text(), "&OK");
    EXPECT_FALSE(cForm.control(TFormProgress::kHelp).isVisible());
    // Cancel has the focus while it is the only visible button.
    EXPECT_EQ(getFocus(), &cForm.control(TFormProgress::kCancel));
    EXPECT_EQ(cForm.gauge().minimum(), 0);
    EXPECT_EQ(cForm.gauge().maximum(), 100);
    EXPECT_EQ(cForm.gauge().foreground(), rgb(0, 255, 0));
    EXPECT_EQ(cForm.gauge().background(), rgb(0, 0, 0));
}

TEST_F(FormProgressTest, StatusOperationsShowWhatChanges)
{
    cForm.setStatusText("Assembling...");
    EXPECT_EQ(text(TFormProgress::kCurrentOperation), "Assembling...");
    // One change gives one repaint, made within the call itself.
    EXPECT_EQ(cRepaints, 1);

    cForm.setCurrentFile("src/prog.asm");
    EXPECT_EQ(text(TFormProgress::kCurrentFile), "SRC/PROG.ASM");
    EXPECT_EQ(cRepaints, 2);
    // The same name again (in any case) costs nothing.
    cForm.control(TFormProgress::kCurrentFile).setText("marker");
    // The text is still "marker" afterwards, so the new name is compared with the one last given
    // and not with what the control shows.
    cForm.setCurrentFile("SRC/prog.ASM");
    EXPECT_EQ(text(TFormProgress::kCurrentFile), "marker");
    EXPECT_EQ(cRepaints, 2);

    cForm.setProgress(40);
    EXPECT_EQ(cForm.gauge().position(), 40);
    EXPECT_EQ(cRepaints, 3);
    // The same trick for the gauge: moved to 7 behind the form's back, it stays there, because 40
    // equals the last progress given.
    cForm.gauge().setPosition(7);
    cForm.setProgress(40);
    EXPECT_EQ(cForm.gauge().position(), 7);
    EXPECT_EQ(cRepaints, 3);
    cForm.setProgress(100);
    EXPECT_EQ(cForm.gauge().position(), 100);

    // Six different numbers, so that two swapped counters would show.
    cForm.showTotals(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(text(TFormProgress::kNumErrors), "1");
    EXPECT_EQ(text(TFormProgress::kNumWarnings), "2");
    EXPECT_EQ(text(TFormProgress::kNumWarnMask), "3");
    EXPECT_EQ(text(TFormProgress::kNumMessages), "4");
    EXPECT_EQ(text(TFormProgress::kNumMessMask), "5");
    EXPECT_EQ(text(TFormProgress::kNumLines), "6");

    cForm.setStatusColour(StatusSink::Colour::Failure);
    EXPECT_EQ(cForm.gauge().foreground(), rgb(255, 0, 0));
    cForm.setStatusColour(StatusSink::Colour::Success);
    EXPECT_EQ(cForm.gauge().foreground(), rgb(0, 255, 0));

    // The counters become empty, not "0", until the next totals arrive.
    cForm.resetCounts();
    for (int id : {TFormProgress::kCurrentOperation, TFormProgress::kCurrentFile, TFormProgress::kNumErrors,
                   TFormProgress::kNumWarnings, TFormProgress::kNumWarnMask, TFormProgress::kNumMessages,
                   TFormProgress::kNumMessMask, TFormProgress::kNumLines})
        EXPECT_EQ(text(id), "") << id;
    EXPECT_EQ(cForm.gauge().position(), 0);
}

TEST_F(FormProgressTest, CancelAsksTheAssemblyToStop)
{
    EXPECT_FALSE(cForm.abortRequested());
    EXPECT_EQ(cRepaints, 1) << "the first poll gives the front end its turn";
    gesture::click(cForm.control(TFormProgress::kCancel));
    EXPECT_TRUE(cForm.cancelled());
    EXPECT_TRUE(cForm.abortRequested());
    // The flag stays up until it is cleared, so each way to cancel needs a fresh start to be
    // tested on its own.
    cForm.clearCancel();
    // Escape is Cancel's key, and closing the window cancels as well.
    gesture::keyDown(VK_ESCAPE);
    EXPECT_TRUE(cForm.abortRequested());
    cForm.clearCancel();
    sendMessage(&cForm.form(), WM_CLOSE);
    EXPECT_TRUE(cForm.cancelled());
}

// A poll comes with every source line; the front end gets its turn (a look
// at the terminal and a redraw) only when its last one is 50 ms old, and
// a Cancel it saw answers the very next poll.
TEST_F(FormProgressTest, PollsGiveTheFrontEndATurnEvery50Ms)
{
    // Time moves only by advance(), so any number of polls takes no time at all.
    FakeClock clock;
    auto polls = [&](int count) {
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(cForm.abortRequested());
    };
    // The first poll gives a turn at once, and the 50 ms count from there.
    polls(1);
    EXPECT_EQ(cRepaints, 1);
    polls(10000);
    // At 49 ms even 1000 polls bring no turn; the one millisecond added next makes the difference.
    clock.advance(49);
    polls(1000);
    EXPECT_EQ(cRepaints, 1);
    clock.advance(1);
    // The clock is not read at every poll but once in kPollsPerClockRead, so it takes up to that
    // many polls to notice that the time has come.
    polls(TFormProgress::kPollsPerClockRead);
    EXPECT_EQ(cRepaints, 2);
    polls(1000);
    EXPECT_EQ(cRepaints, 2);

    // Cancel pressed during the front end's turn stops the poll that gave it.
    cForm.cPump = [this] {
        ++cRepaints;
        gesture::click(cForm.control(TFormProgress::kCancel));
    };
    // Another 50 ms make the next turn due, this time with a Cancel pressed in it.
    clock.advance(50);
    int more = 0;
    // Counts the polls answered with false; the limit of 1000 ends the loop should the Cancel get
    // lost.
    while (!cForm.abortRequested() && more < 1000)
        ++more;
    EXPECT_EQ(cRepaints, 3);
    // The poll that reads the clock gives the turn and already answers true, so fewer than
    // kPollsPerClockRead false answers come before it.
    EXPECT_LT(more, TFormProgress::kPollsPerClockRead);
}

TEST_F(FormProgressTest, ButtonsAfterTheAssembly)
{
    int exits = 0, helps = 0;
    cForm.cOnExit = [&] { ++exits; };
    cForm.cOnHelp = [&] { ++helps; };
    // Cancel gives way to OK and Help, and the focus moves to OK, so that Enter closes the window.
    cForm.showButtons();
    EXPECT_FALSE(cForm.control(TFormProgress::kCancel).isVisible());
    EXPECT_TRUE(cForm.control(TFormProgress::kOK).isVisible());
    EXPECT_TRUE(cForm.control(TFormProgress::kHelp).isVisible());
    EXPECT_EQ(getFocus(), &cForm.control(TFormProgress::kOK));

    // Nothing is left to cancel.
    gesture::keyDown(VK_ESCAPE);
    // Escape belongs to Cancel, which is now hidden, so the key raises no flag.
    EXPECT_FALSE(cForm.cancelled());

    gesture::keyDown(VK_RETURN);
    EXPECT_EQ(exits, 1);
    gesture::click(cForm.control(TFormProgress::kHelp));
    EXPECT_EQ(helps, 1);
    // Help leaves the window open and does not count as an exit.
    EXPECT_EQ(exits, 1);
    // Closing now counts as OK and no longer as Cancel, which brings the exits to 2.
    sendMessage(&cForm.form(), WM_CLOSE);
    EXPECT_EQ(exits, 2);
}

} // namespace
