// The dialog keyboard interface, focus messages and message hooks.

#include "UiFixture.h"

#include "ui/Controls.h"
#include "ui/Gestures.h"

using namespace kp::ui;

namespace {

// A dialog holding an edit, a tab control with a page dialog inside it
// (and a hidden second page), OK (default), Cancel and a disabled button.
class Keyboard : public kytest::UiTest
{
protected:
    // Builds the outer dialog first, because the two pages need its tab control 356 as their
    // parent. Of the radio buttons 204 to 206 just the first carries WS_TABSTOP and WS_GROUP,
    // which makes the three one group with one stop.
    void SetUp() override
    {
        DialogTemplate outer{"Outer", 0, 0, 300, 200, WS_CAPTION, "MS Sans Serif", 8, {}};
        outer.items = {
            {101, ControlKind::Edit, "", 10, 10, 80, 12, WS_TABSTOP, "", ""},
            {356, ControlKind::TabControl, "", 10, 30, 200, 120, WS_TABSTOP, "", ""},
            {1, ControlKind::DefPushButton, "OK", 10, 170, 50, 14, WS_TABSTOP, "", ""},
            {2, ControlKind::PushButton, "Cancel", 70, 170, 50, 14, WS_TABSTOP, "", ""},
            {3, ControlKind::PushButton, "Off", 130, 170, 50, 14, WS_TABSTOP | WS_DISABLED, "", ""},
        };
        cOuter = makeDialog(outer);
        cTabs = static_cast<TabControl *>(cOuter->item(356));
        DialogTemplate page{"Page", 4, 28, 180, 80, 0, "MS Sans Serif", 8, {}};
        page.items = {
            {201, ControlKind::Edit, "", 5, 5, 60, 12, WS_TABSTOP, "", ""},
            {202, ControlKind::Static, "label", 5, 20, 60, 12, 0, "", ""},
            {203, ControlKind::CheckBox, "Check", 5, 35, 60, 12, WS_TABSTOP, "", ""},
            {204, ControlKind::RadioButton, "One", 5, 50, 40, 12, WS_TABSTOP | WS_GROUP, "", ""},
            {205, ControlKind::RadioButton, "Two", 50, 50, 40, 12, 0, "", ""},
            {206, ControlKind::RadioButton, "Three", 95, 50, 40, 12, 0, "", ""},
        };
        cPage = makeDialog(page, cTabs);
        // The copy keeps the size and place of the visible page and swaps its controls for edit
        // 301. That id must not turn up in a Tab walk while the page is hidden.
        DialogTemplate hidden = page;
        hidden.items = {{301, ControlKind::Edit, "", 5, 5, 60, 12, WS_TABSTOP, "", ""}};
        makeDialog(hidden, cTabs)->show(false);
        // Drops whatever was recorded while the dialogs were built, so that a test compares just
        // its own events.
        takeEvents();
    }

    std::string focusName()
    {
        Window *focus = getFocus();
        return focus ? std::to_string(focus->id()) : "none";
    }

    Dialog *cOuter = nullptr;
    TabControl *cTabs = nullptr;
    Dialog *cPage = nullptr;
};

TEST_F(Keyboard, TabAndShiftTabWalkTheTabStopsThroughNestedDialogs)
{
    setFocus(cOuter->item(101));
    std::vector<std::string> forward, backward;
    // From 101 the walk goes to the tab control 356, into the page to 201, past the label 202 to
    // 203, then to 204 for the whole radio group. It comes out at 1 and 2, skips the disabled 3
    // and wraps to 101 and 356. Eight steps therefore cover the full ring of seven stops and one
    // more.
    for (int i = 0; i < 8; ++i) {
        gesture::keyDown(VK_TAB);
        forward.push_back(focusName());
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"356", "201", "203", "204", "1", "2", "101", "356"}));
    EXPECT_TRUE(focusMovedByKeyboard());
    // The forward walk ended at 356, so going back gives 101, then wraps past the disabled 3 to 2
    // and 1.
    for (int i = 0; i < 3; ++i) {
        gesture::keyDown(VK_TAB, true);
        backward.push_back(focusName());
    }
    EXPECT_EQ(backward, (std::vector<std::string>{"101", "2", "1"}));
}

TEST_F(Keyboard, EnterGoesToTheDefaultButtonEscapeToCancel)
{
    // Enter presses the push button that has the focus, as the row for 2 shows; from the edit 101
    // it falls to the default button 1. Escape reports 2 from wherever the focus is. The 0 after
    // the id is the click notification in the high word of wParam.
    struct Case
    {
        int focus;
        uint32_t key;
        std::vector<std::string> events;
    } cases[] = {
        {101, VK_RETURN, {"command 1 0"}},
        {2, VK_RETURN, {"command 2 0"}},
        {1, VK_RETURN, {"command 1 0"}},
        {101, VK_ESCAPE, {"command 2 0"}},
        {2, VK_SPACE, {"command 2 0"}},
    };
    for (const Case &c : cases) {
        setFocus(cOuter->item(c.focus));
        // Giving the focus to the edit is itself reported, as "command 101 256", so the list is
        // emptied between the focus change and the key.
        takeEvents();
        gesture::keyDown(c.key);
        EXPECT_EQ(takeEvents(), c.events) << c.focus << " " << c.key;
    }
    // A multi-line edit keeps Enter for a line break.
    Edit *notes = cOuter->create<Edit>(cOuter, 150, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE,
                                       Rect{0, 0, 50, 50});
    setFocus(notes);
    takeEvents();
    gesture::type("a");
    gesture::keyDown(VK_RETURN);
    // keyDown queues a WM_KEYDOWN without the character that a real keyboard brings after it, so
    // the carriage return is posted by hand. The edit stores it as the pair \r\n.
    postMessage(notes, WM_CHAR, '\r');
    pumpUntilIdle();
    EXPECT_EQ(notes->text(), "a\r\n");
    // 768 is EN_CHANGE from the edit itself. A "command 1 0" among the events would mean that
    // Enter had reached the default button.
    for (const std::string &event : takeEvents())
        EXPECT_EQ(event, "command 150 768");
}

TEST_F(Keyboard, WmGetDlgCodeKeepsTheKeysAControlWants)
{
    Window *edit = cOuter->item(101);
    // The inner subclass(nullptr) runs while the capture is being made and hands back the
    // procedure in force; the outer call then installs the wrapper. Messages that the wrapper does
    // not answer must go on to previous, or the edit would lose its own behaviour.
    edit->subclass([previous = edit->subclass(nullptr)](Window &window, uint32_t message, WPARAM w, LPARAM l) -> LRESULT {
        if (message == WM_GETDLGCODE)
            return DLGC_WANTTAB;
        return previous(window, message, w, l);
    });
    setFocus(edit);
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(focusName(), "101");
}

TEST_F(Keyboard, ArrowsMoveAndCheckWithinARadioGroup)
{
    // Right goes from 204 to 205, the first Down to 206 and the second wraps to 204. Each step
    // moves the focus, checks the button it reaches and reports a click, which is why three
    // commands are expected and why 205 ends up unchecked.
    setFocus(cPage->item(204));
    gesture::keyDown(VK_RIGHT);
    EXPECT_EQ(focusName(), "205");
    gesture::keyDown(VK_DOWN);
    gesture::keyDown(VK_DOWN);
    EXPECT_EQ(focusName(), "204") << "the group wraps";
    EXPECT_TRUE(static_cast<Button *>(cPage->item(204))->checked());
    EXPECT_FALSE(static_cast<Button *>(cPage->item(205))->checked());
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"command 205 0", "command 206 0", "command 204 0"}));
}

TEST_F(Keyboard, FocusChangesSendKillThenSetFocus)
{
    std::vector<std::string> seen;
    for (int id : {101, 2})
        cOuter->item(id)->subclass([&seen, previous = cOuter->item(id)->subclass(nullptr)](
                                       Window &window, uint32_t message, WPARAM w, LPARAM l) -> LRESULT {
            if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
                // For WM_KILLFOCUS wParam names the window that gains the focus, for WM_SETFOCUS
                // the one that loses it; null means that there is none.
                auto *other = reinterpret_cast<Window *>(w);
                seen.push_back(std::string(message == WM_SETFOCUS ? "set " : "kill ") + std::to_string(window.id()) +
                               " " + (other ? std::to_string(other->id()) : "none"));
            }
            return previous(window, message, w, l);
        });
    setFocus(cOuter->item(101));
    setFocus(cOuter->item(2));
    // Setting the focus where it already is sends nothing, so the list below has four entries for
    // four calls: one for the first, two for the second, none for this one and one for the last.
    setFocus(cOuter->item(2));
    setFocus(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"set 101 none", "kill 101 2", "set 2 101", "kill 2 none"}));
    // 256 is EN_SETFOCUS and 512 is EN_KILLFOCUS. They come from the edit; button 2 reports no
    // focus change to the dialog.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"command 101 256", "command 101 512"}));
}

TEST_F(Keyboard, AHookSwallowsAKeyAndAFailedInstallSaysSo)
{
    setFocus(cOuter->item(101));
    std::vector<uint32_t> seen;
    const HookHandle hook = setGetMessageHook([&](int code, WPARAM removed, Message &message) {
        EXPECT_EQ(code, HC_ACTION);
        EXPECT_EQ(removed, PM_REMOVE);
        seen.push_back(message.message);
        // The hook gets the message by reference before it is dispatched. Turned into a WM_NULL
        // for no window, the Tab no longer reaches the dialog's keyboard handling and the focus
        // stays on 101.
        if (message.message == WM_KEYDOWN && message.wParam == VK_TAB)
            message = Message{nullptr, WM_NULL, 0, 0};
    });
    ASSERT_NE(hook, 0u);
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(focusName(), "101");
    gesture::type("x");
    EXPECT_EQ(static_cast<Edit *>(cOuter->item(101))->text(), "x");
    EXPECT_EQ(seen, (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR}));
    EXPECT_TRUE(unhookGetMessage(hook));
    // The first call used the handle up, so a second one reports false. The Tab that follows moves
    // the focus again, which shows that the hook is really gone.
    EXPECT_FALSE(unhookGetMessage(hook));
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(focusName(), "356");

    // While this switch is on, an install gives the handle 0. It is turned off again at once, and
    // the count of 0 shows that the refused hook left no entry behind.
    setHookInstallFailure(true);
    EXPECT_EQ(setGetMessageHook([](int, WPARAM, Message &) {}), 0u);
    setHookInstallFailure(false);
    EXPECT_EQ(installedHooks(), 0u);
}

// The group is one stop: Tab enters it at the chosen item, and either
// key leaves it, whichever item holds the focus.
TEST_F(Keyboard, TabEntersARadioGroupAtItsChoiceAndLeavesItWhole)
{
    // setChecked marks the choice without moving the focus. Tab from 203 then has to pass over
    // 204, the item with WS_TABSTOP, and land on the checked 206.
    static_cast<Button *>(cPage->item(206))->setChecked(true);
    setFocus(cPage->item(203));
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(focusName(), "206");
    gesture::keyDown(VK_TAB, true);
    EXPECT_EQ(focusName(), "203");
    setFocus(cOuter->item(1));
    gesture::keyDown(VK_TAB, true);
    EXPECT_EQ(focusName(), "206") << "Shift-Tab from behind lands on the choice too";
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(focusName(), "1");
    // With no choice made, the group's own stop.
    static_cast<Button *>(cPage->item(206))->setChecked(false);
    setFocus(cPage->item(203));
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(focusName(), "204");
}

// A text that cannot be edited is read with the arrows but leaves Tab,
// Shift-Tab, Enter and Escape to the dialog; an editable one keeps them.
TEST_F(Keyboard, AReadOnlyMultiLineTextLeavesTabAndEscapeToTheDialog)
{
    Edit *pane = cOuter->create<Edit>(cOuter, 160, "one\r\ntwo", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY,
                                      Rect{0, 0, 50, 50});
    gesture::click(*pane);
    takeEvents();
    gesture::keyDown(VK_DOWN);
    // The line break counts as two characters: "one" fills positions 0 to 2 and \r\n positions 3
    // and 4, so 5 is the start of "two".
    EXPECT_EQ(pane->caret(), 5u);
    gesture::keyDown(VK_TAB);
    // The pane was created last and so stands at the end of the Tab order. Tab wraps to 101, and
    // Shift-Tab goes back past the disabled 3 to 2.
    EXPECT_EQ(focusName(), "101");
    setFocus(pane);
    gesture::keyDown(VK_TAB, true);
    EXPECT_EQ(focusName(), "2");
    setFocus(pane);
    takeEvents();
    gesture::keyDown(VK_ESCAPE);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"command 2 0"}));
    pane->setReadOnly(false);
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(focusName(), "160");
}

TEST(Mnemonics, TheMarkedLetterOfACaption)
{
    // A doubled ampersand is a literal one and marks nothing, so "Save && &Quit" gives Q. Where no
    // letter follows a single ampersand the answer is 0.
    const std::pair<const char *, char> cases[] = {
        {"&Browse...", 'B'}, {"E&xit", 'x'}, {"Save && &Quit", 'Q'}, {"A && B", 0}, {"Trailing&", 0}, {"", 0}};
    for (const auto &[text, letter] : cases)
        EXPECT_EQ(mnemonicOf(text), letter) << text;
}

// Alt and a letter (WM_SYSCHAR) presses the button or toggles the box whose
// caption marks it, in either case; a label's letter leads to its field.
TEST_F(Keyboard, AltAndTheMarkedLetterPressesTheControl)
{
    DialogTemplate t{"Keys", 0, 0, 200, 100, WS_CAPTION, "MS Sans Serif", 8, {}};
    t.items = {
        {10, ControlKind::Static, "&Name:", 5, 5, 40, 8, 0, "", ""},
        {11, ControlKind::Edit, "", 50, 5, 60, 12, WS_TABSTOP, "", ""},
        {12, ControlKind::CheckBox, "&Case Sensitive", 5, 20, 80, 12, WS_TABSTOP, "", ""},
        {13, ControlKind::PushButton, "&Browse...", 5, 40, 50, 14, WS_TABSTOP, "", ""},
        {14, ControlKind::PushButton, "&Off", 60, 40, 50, 14, WS_TABSTOP | WS_DISABLED, "", ""},
    };
    Dialog *keys = makeDialog(t);
    setFocus(keys->item(13));
    takeEvents();
    const auto alt = [](char letter) {
        setKeyDown(VK_MENU, true);
        postMessage(getFocus(), WM_SYSCHAR, static_cast<unsigned char>(letter));
        // The queue is emptied while VK_MENU still counts as held, so the handler sees Alt down
        // when the letter arrives.
        pumpUntilIdle();
        setKeyDown(VK_MENU, false);
    };
    alt('c');
    EXPECT_TRUE(static_cast<Button *>(keys->item(12))->checked());
    EXPECT_EQ(focusName(), "12");
    alt('B');
    EXPECT_EQ(focusName(), "12") << "a push button is pressed where the focus is";
    // A label cannot take the focus, so its letter passes to the edit 11 behind it. That is the
    // source of "command 11 256" below.
    alt('n');
    EXPECT_EQ(focusName(), "11");
    // The o belongs to a disabled button and the z to no caption; neither may add an event or move
    // the focus.
    alt('o');
    alt('z');
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"command 12 0", "command 13 0", "command 11 256"}));
    EXPECT_EQ(focusName(), "11");
    EXPECT_EQ(keys->item(11)->text(), "") << "the letter is not typed";
}

// A one-line text comes selected when it gets the focus, so what is typed
// replaces it; a click or a move of the caret ends the selection.
TEST_F(Keyboard, TypingIntoAFreshlyFocusedTextReplacesIt)
{
    auto *edit = static_cast<Edit *>(cOuter->item(101));
    edit->setText("1");
    setFocus(cOuter->item(2));
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(focusName(), "101");
    EXPECT_TRUE(edit->hasSelection());
    // With the old "1" selected the result is "10"; had the selection been missing, the old digit
    // would still be in the text.
    gesture::type("10");
    EXPECT_EQ(edit->text(), "10");

    // The focus has to leave and come back, since setting it to the window that already has it
    // does nothing and would not select the text anew.
    setFocus(nullptr);
    setFocus(edit);
    gesture::type("\b");
    EXPECT_EQ(edit->text(), "");

    edit->setText("abc");
    setFocus(nullptr);
    setFocus(edit);
    gesture::keyDown(VK_DELETE);
    EXPECT_EQ(edit->text(), "");

    edit->setText("abc");
    setFocus(nullptr);
    setFocus(edit);
    // End drops the selection and puts the caret behind "abc", so the d is added instead of
    // replacing the text.
    gesture::keyDown(VK_END);
    gesture::type("d");
    EXPECT_EQ(edit->text(), "abcd");

    edit->setText("abc");
    setFocus(nullptr);
    gesture::click(*edit);
    gesture::type("d");
    EXPECT_EQ(edit->text(), "abcd") << "a click places the caret";

    // An editable drop-down box does the same.
    auto *combo = cOuter->create<ComboBox>(cOuter, 170, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN,
                                           Rect{0, 0, 50, 20});
    combo->addString("Default");
    // Choosing the entry fills the box with "Default", which gives the typing below a text to
    // replace.
    combo->setCurSel(0);
    setFocus(combo);
    gesture::type("2r1044");
    EXPECT_EQ(combo->text(), "2r1044");
    setFocus(nullptr);
    setFocus(combo);
    gesture::type("\b");
    EXPECT_EQ(combo->text(), "");
}
} // namespace
