// The shared window helpers: the grid tooltip's timing and place, the
// keyboard-hook registry and the builder's hook procedure, the page tabs.

#include "GridCtrl.h"
#include "GridTipWindow.h"
#include "KeyboardHook.h"
#include "PageTabCtrl.h"

#include "com/Hresult.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/FakeClock.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

namespace {

using namespace ky::stim;

// Exercises the window helpers against the kp::ui layer, with time, cursor, key state and hook
// failures set by the tests. Timers run only as far as a FakeClock is advanced, and posted keys
// are handled when the queue is pumped, so delays and focus changes can be checked exactly. The
// state behind kp::ui is shared between tests, which is why the fixture resets it both before and
// after each one.
class WindowHelpersTest : public ::testing::Test
{
protected:
    WindowHelpersTest() { kp::ui::resetUi(); }
    ~WindowHelpersTest() override { kp::ui::resetUi(); }
};

TEST_F(WindowHelpersTest, TipListsSplitAtBarsAndPad)
{
    CGridTipWindow tip;
    // The doubled bar and the bar at the end add no empty entries, so the list has three columns,
    // 0 to 2.
    tip.SetTipList("EMPTY_TIP|decimal||hex|");
    EXPECT_EQ(tip.TipList(), (std::vector<std::string>{"EMPTY_TIP", "decimal", "hex"}));
    // Column 5 lies past the three entries, so 3 and 4 are filled with EMPTY_TIP. Only the text
    // before the bar is kept for the column.
    tip.SetColumnTip("binary|more", 5);
    EXPECT_EQ(tip.TipList(), (std::vector<std::string>{"EMPTY_TIP", "decimal", "hex", "EMPTY_TIP", "EMPTY_TIP", "binary"}));
    // An empty text replaces the entry and does not remove it; otherwise the later columns would
    // move down by one.
    tip.SetColumnTip("", 1);
    EXPECT_EQ(tip.TipList()[1], "");
}

TEST_F(WindowHelpersTest, TipShowsAfterASecondBelowTheCursorForFiveSeconds)
{
    kp::ui::FakeClock clock;
    CGridTipWindow tip;
    kp::ui::DialogTemplate page;
    page.cx = 300;
    page.cy = 200;
    // The tip's timer messages arrive at the owner, whose procedure must pass them to OnTimer.
    // Without this the tip would neither appear nor time out.
    kp::ui::Dialog *owner = kp::ui::createModeless(page, nullptr, [&tip](kp::ui::Dialog &, uint32_t message,
                                                                         kp::ui::WPARAM wParam, kp::ui::LPARAM) {
        if (message == kp::ui::WM_TIMER)
            tip.OnTimer(wParam);
        return intptr_t{0};
    });
    GridCtrl *grid = owner->create<GridCtrl>(owner, 500, kp::ui::WS_VISIBLE, kp::ui::Rect{10, 10, 400, 200});
    ASSERT_TRUE(tip.Create(owner, grid));
    tip.SetTipList("EMPTY_TIP|decimal|");
    const kp::ui::Rect area = grid->screenRect();
    // The cursor is placed in screen coordinates, while ShowTipForCell gets the same point, 80 and
    // 20, relative to the grid's corner.
    const kp::ui::Point over{area.left + 80, area.top + 20};
    kp::ui::setCursorPos(over);

    // Column 0 has no tip.
    tip.ShowTipForCell(kp::ui::WM_MOUSEMOVE, 0, 80, 20, 1, 0);
    clock.advance(1500);
    EXPECT_FALSE(tip.IsVisible());

    // The last argument is the column, now 1 for the text "decimal". The x of 81 makes this a new
    // position, since a repeated one is ignored.
    tip.ShowTipForCell(kp::ui::WM_MOUSEMOVE, 0, 81, 20, 1, 1);
    // Stopping at 999 and then adding 1 pins the delay to exactly 1000 ms.
    clock.advance(999);
    EXPECT_FALSE(tip.IsVisible());
    clock.advance(1);
    ASSERT_TRUE(tip.IsVisible());
    EXPECT_EQ(tip.Control()->text(), "decimal");
    // The place is taken from the cursor, 20 below it, and not from the arguments: x is still that
    // of offset 80 although 81 was passed.
    EXPECT_EQ(tip.Control()->position(), (kp::ui::Point{over.x, over.y + 20}));
    // The same position changes nothing.
    tip.ShowTipForCell(kp::ui::WM_MOUSEMOVE, 0, 81, 20, 1, 1);
    // The time runs from when the tip appeared. Had the repeated call restarted it, the tip would
    // still be there after 4999 + 1 ms.
    clock.advance(4999);
    EXPECT_TRUE(tip.IsVisible());
    clock.advance(1);
    EXPECT_FALSE(tip.IsVisible());

    // A button press takes it away at once.
    tip.ShowTipForCell(kp::ui::WM_MOUSEMOVE, 0, 90, 20, 1, 1);
    clock.advance(1000);
    ASSERT_TRUE(tip.IsVisible());
    tip.ShowTipForCell(kp::ui::WM_LBUTTONDOWN, 1, 90, 20, 1, 1);
    EXPECT_FALSE(tip.IsVisible());
    // Longer than the delay and the display time together with nothing coming up, so the press has
    // left no pending timer that would show the tip again.
    clock.advance(6000);
    EXPECT_FALSE(tip.IsVisible());

    // Near the grid's right edge the tip moves left to stay inside.
    const kp::ui::Point edge{area.right - 2, area.top + 20};
    kp::ui::setCursorPos(edge);
    // The x of 300 only has to differ from the last one; the cursor, two pixels inside the right
    // edge, decides the place.
    tip.ShowTipForCell(kp::ui::WM_MOUSEMOVE, 0, 300, 20, 1, 1);
    clock.advance(1000);
    ASSERT_TRUE(tip.IsVisible());
    EXPECT_LT(tip.Control()->position().x, edge.x);

    // Outside the grid, or disabled, nothing shows.
    tip.ShowTipForCell(kp::ui::WM_MOUSEMOVE, 0, 91, 20, 1, 1);
    // The cursor leaves after the call but before the delay is over, so its position has to be
    // checked when the timer fires. The tip shown near the edge must be gone as well.
    kp::ui::setCursorPos({area.right + 50, area.bottom + 50});
    clock.advance(2000);
    EXPECT_FALSE(tip.IsVisible());
    kp::ui::setCursorPos(over);
    tip.Disable();
    tip.ShowTipForCell(kp::ui::WM_MOUSEMOVE, 0, 92, 20, 1, 1);
    clock.advance(2000);
    EXPECT_FALSE(tip.IsVisible());
    tip.Enable();
    // Needs yet another position, 93, and a full second again; the move made while disabled is not
    // caught up.
    tip.ShowTipForCell(kp::ui::WM_MOUSEMOVE, 0, 93, 20, 1, 1);
    clock.advance(1000);
    EXPECT_TRUE(tip.IsVisible());
}

TEST_F(WindowHelpersTest, HookRegistry)
{
    kp::ui::DialogTemplate plain;
    kp::ui::Dialog *one = kp::ui::createModeless(plain, nullptr, {});
    kp::ui::Dialog *two = kp::ui::createModeless(plain, nullptr, {});
    // Hooks are counted relative to this number, so the test does not depend on others being
    // installed.
    const size_t before = kp::ui::installedHooks();
    EXPECT_EQ(InstallKeyboardHook(one), kp::com::S_OK);
    // Registering a window twice succeeds but keeps one entry, so a single removal is enough.
    EXPECT_EQ(InstallKeyboardHook(one), kp::com::S_OK);
    EXPECT_EQ(HookWindowCount(), 1u);
    EXPECT_EQ(kp::ui::installedHooks(), before + 1);
    EXPECT_EQ(InstallKeyboardHook(two), kp::com::S_OK);
    // The windows share one system hook: the second adds an entry to the registry but no hook.
    EXPECT_EQ(kp::ui::installedHooks(), before + 1);
    EXPECT_EQ(RemoveKeyboardHook(one), kp::com::S_OK);
    // The hook has to stay while the other window is still registered.
    EXPECT_TRUE(IsKeyboardHookInstalled());
    EXPECT_EQ(RemoveKeyboardHook(one), kp::com::E_INVALIDARG);
    EXPECT_EQ(RemoveKeyboardHook(two), kp::com::S_OK);
    EXPECT_FALSE(IsKeyboardHookInstalled());
    EXPECT_EQ(kp::ui::installedHooks(), before);

    kp::ui::setHookInstallFailure(true);
    EXPECT_EQ(InstallKeyboardHook(one), kp::com::E_UNEXPECTED);
    kp::ui::setHookInstallFailure(false);
    // A failed installation must not leave its window in the registry, or the next attempt would
    // look like a repeat.
    EXPECT_EQ(HookWindowCount(), 0u);
}

TEST_F(WindowHelpersTest, TabsHostPagesAndTabMovesBetweenTabsAndPage)
{
    kp::ui::DialogTemplate frame;
    frame.cx = 300;
    frame.cy = 200;
    // The button follows the tab control in the item list, which makes it the control that Tab
    // reaches after the page.
    frame.items = {{356, kp::ui::ControlKind::TabControl, "", 4, 4, 280, 160, kp::ui::WS_TABSTOP, "", ""},
                   {2, kp::ui::ControlKind::PushButton, "E&xit", 200, 170, 50, 14, kp::ui::WS_TABSTOP, "", ""}};
    kp::ui::Dialog *dialog = kp::ui::createModeless(frame, nullptr, {});
    kp::ui::DialogTemplate pageTemplate;
    pageTemplate.caption = "Page";
    pageTemplate.style = kp::ui::WS_CHILD | kp::ui::WS_CAPTION;
    pageTemplate.items = {{10, kp::ui::ControlKind::Edit, "", 4, 4, 60, 12, kp::ui::WS_TABSTOP, "", ""},
                          {11, kp::ui::ControlKind::Edit, "", 4, 20, 60, 12, kp::ui::WS_TABSTOP, "", ""}};
    {
        // The tabs live in a block of their own so that their destructor has run before the hook
        // counts are checked at the end.
        CPageTabCtrl tabs;
        ASSERT_TRUE(tabs.Attach(dialog, 356));
        kp::ui::Window *tab = dialog->item(356);
        // The origin is inset by 4 on both axes, plus 20 downwards for the row of tabs.
        EXPECT_EQ(tabs.Origin(), (kp::ui::Point{tab->rect().left + 4, tab->rect().top + 20 + 4}));
        pageTemplate.caption = "First";
        kp::ui::Dialog *first = kp::ui::createModeless(pageTemplate, tab, {});
        pageTemplate.caption = "Second";
        kp::ui::Dialog *second = kp::ui::createModeless(pageTemplate, tab, {});
        // The second argument is the page's position. Page 0 is shown as soon as it is added, and
        // page 1 stays hidden until it is selected.
        tabs.AddPage(first, 0);
        tabs.AddPage(second, 1);
        EXPECT_EQ(HookWindowCount(), 4u);
        EXPECT_TRUE(first->isVisible());
        EXPECT_FALSE(second->isVisible());
        EXPECT_FALSE(first->hasStyle(kp::ui::WS_CAPTION));
        EXPECT_EQ(first->rect().left, tabs.Origin().x);
        EXPECT_EQ(first->rect().width(), tab->rect().width() - 5);
        EXPECT_EQ(first->rect().height(), tab->rect().height() - tabs.Origin().y - 4);

        tabs.SelectPage(1);
        EXPECT_FALSE(first->isVisible());
        EXPECT_TRUE(second->isVisible());
        EXPECT_EQ(kp::ui::getFocus(), tab);

        // Tab on the tab control goes into the shown page.
        kp::ui::postMessage(tab, kp::ui::WM_KEYDOWN, kp::ui::VK_TAB);
        kp::ui::pumpUntilIdle();
        EXPECT_EQ(kp::ui::getFocus(), second->item(10));
        // Tab on the page's last control leaves the page for the dialog's
        // next control, its button; Shift-Tab on the first goes back to the tabs.
        kp::ui::setFocus(second->item(11));
        kp::ui::postMessage(second->item(11), kp::ui::WM_KEYDOWN, kp::ui::VK_TAB);
        kp::ui::pumpUntilIdle();
        EXPECT_EQ(kp::ui::getFocus(), dialog->item(2));
        kp::ui::setFocus(second->item(10));
        // The Shift state is set apart from the key message, so it has to be down while the queue
        // is pumped and up again before the next Tab.
        kp::ui::setKeyDown(kp::ui::VK_SHIFT, true);
        kp::ui::postMessage(second->item(10), kp::ui::WM_KEYDOWN, kp::ui::VK_TAB);
        kp::ui::pumpUntilIdle();
        kp::ui::setKeyDown(kp::ui::VK_SHIFT, false);
        EXPECT_EQ(kp::ui::getFocus(), tab);
        // Between the page's own controls Tab works as in any dialog.
        kp::ui::setFocus(second->item(10));
        kp::ui::postMessage(second->item(10), kp::ui::WM_KEYDOWN, kp::ui::VK_TAB);
        kp::ui::pumpUntilIdle();
        EXPECT_EQ(kp::ui::getFocus(), second->item(11));
    }
    // The tabs unregistered everything and the hook went with the last.
    EXPECT_EQ(HookWindowCount(), 0u);
    EXPECT_FALSE(IsKeyboardHookInstalled());
}

} // namespace
