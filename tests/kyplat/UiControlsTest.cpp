// Each control's state and the notifications its gestures send.

#include "UiFixture.h"

#include "ui/Controls.h"
#include "ui/Gestures.h"
#include "ui/Metrics.h"

using namespace kp::ui;

namespace {

// One dialog holds a control of each kind under a fixed id from 10 to 24, and the tests fetch them
// with item<Kind>(id). Gestures act on a control, its notifications are recorded as text such as
// "command 10 0", for id and code, and takeEvents() hands them over for comparison.
class Controls : public kytest::UiTest
{
protected:
    void SetUp() override
    {
        DialogTemplate t{"Every control", 0, 0, 400, 300, WS_CAPTION, "MS Sans Serif", 8, {}};
        t.items = {
            {10, ControlKind::PushButton, "Push", 5, 5, 50, 14, WS_TABSTOP, "Pushes", ""},
            {11, ControlKind::CheckBox, "Check", 5, 25, 50, 12, WS_TABSTOP, "", ""},
            {12, ControlKind::Edit, "", 5, 40, 80, 12, WS_TABSTOP, "", ""},
            {13, ControlKind::Edit, "fixed", 5, 55, 80, 12, WS_TABSTOP | ES_READONLY, "", ""},
            {14, ControlKind::ComboBox, "", 100, 5, 80, 60, WS_TABSTOP | CBS_DROPDOWNLIST, "", ""},
            {15, ControlKind::ComboBox, "", 100, 25, 80, 60, WS_TABSTOP | CBS_DROPDOWN, "", ""},
            {16, ControlKind::ListBox, "", 200, 5, 80, 60, WS_TABSTOP | LBS_NOTIFY | LBS_SORT, "", ""},
            {17, ControlKind::ListBox, "", 200, 70, 80, 60, WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL, "", ""},
            {18, ControlKind::TabControl, "", 5, 140, 200, 100, WS_TABSTOP, "", ""},
            {19, ControlKind::RichEdit, "", 210, 140, 150, 100, ES_READONLY, "", ""},
            {20, ControlKind::Gauge, "", 5, 250, 100, 10, 0, "", ""},
            {21, ControlKind::SpinBox, "5", 110, 250, 30, 12, WS_TABSTOP, "", ""},
            {22, ControlKind::ToolTip, "", 0, 0, 60, 10, 0, "", ""},
            {23, ControlKind::PageContainer, "", 150, 250, 100, 40, 0, "", ""},
            {24, ControlKind::StatusPanel, "hint", 5, 270, 200, 10, 0, "", ""},
        };
        cDialog = makeDialog(t);
        // Drops what creating the dialog recorded, so a test's first takeEvents() holds just its
        // own events.
        takeEvents();
    }
    // The cast is unchecked: Kind must be the class that belongs to the ControlKind listed for
    // this id in SetUp(), and the id must exist.
    template <class Kind>
    Kind &item(int id)
    {
        return *static_cast<Kind *>(cDialog->item(id));
    }

    Dialog *cDialog = nullptr;
};

TEST_F(Controls, SizesComeFromDialogUnits)
{
    // A unit is 1.5 pixels wide and 1.625 high, with fractions dropped: 300 high gives 487.5, so
    // 487, and the button's left edge at 5 gives 7.5, so 7.
    EXPECT_EQ(cDialog->rect(), (Rect{0, 0, 600, 487}));
    EXPECT_EQ(item<Button>(10).rect(), (Rect{7, 8, 82, 30}));
    // 352 units are 528 pixels; the two frame sides add 8.
    EXPECT_EQ(dluToPixelsX(352) + 2 * SM_CXSIZEFRAME, 536);
    EXPECT_EQ(item<Button>(10).hint(), "Pushes");
    EXPECT_EQ(sizeof(WINDOWPLACEMENT), 44u);
}

TEST_F(Controls, ButtonsAndCheckBoxes)
{
    gesture::click(item<Button>(10));
    gesture::click(item<Button>(11));
    EXPECT_TRUE(item<Button>(11).checked());
    gesture::click(item<Button>(11));
    EXPECT_FALSE(item<Button>(11).checked());
    item<Button>(10).enable(false);
    gesture::click(item<Button>(10));
    gesture::mouseDown(item<Button>(11), Point{2, 2});
    // Points are relative to the control, so x = -50 lies left of it. A click needs both press and
    // release inside.
    gesture::mouseUp(item<Button>(11), Point{-50, 2});
    EXPECT_FALSE(item<Button>(11).checked()) << "released outside, no click";
    // The disabled button and the press released outside leave no trace: just the first three
    // clicks are told.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"command 10 0", "command 11 0", "command 11 0"}));
}

TEST_F(Controls, EditsTakeTypingAndTellChangesAndFocus)
{
    Edit &edit = item<Edit>(12);
    gesture::setTextThenLoseFocus(edit, "A.ASM");
    // The codes in order: 256 for gaining the focus, 768 for the changed text, 512 for losing the
    // focus.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"command 12 256", "command 12 768", "command 12 512"}));
    setFocus(&edit);
    // The text goes from "A.ASM" to "A.ASMX" with the X at the end, to ".ASMX" by Home and Delete,
    // and to ".ASM" by End and Backspace.
    edit.setCaret(5);
    gesture::type("X");
    gesture::keyDown(VK_HOME);
    gesture::keyDown(VK_DELETE);
    gesture::keyDown(VK_END);
    postMessage(&edit, WM_CHAR, VK_BACK);
    // A posted message waits in the queue; the Backspace takes effect only once it is pumped.
    pumpUntilIdle();
    EXPECT_EQ(edit.text(), ".ASM");
    setFocus(&item<Edit>(13));
    gesture::type("y");
    EXPECT_EQ(item<Edit>(13).text(), "fixed") << "read-only";
}

TEST_F(Controls, CombosChooseAndTellTheirCodes)
{
    ComboBox &list = item<ComboBox>(14);
    for (const char *name : {"Default", "KX100A", "KX100B"})
        list.addString(name);
    gesture::chooseComboItem(list, 1);
    EXPECT_EQ(list.curSel(), 1);
    EXPECT_EQ(list.text(), "KX100A");
    setFocus(nullptr);
    // Focus 3, list opened 7, choice changed 1, choice accepted 9, list closed 8, focus lost 4.
    // Acceptance comes before the closing.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"command 14 3", "command 14 7", "command 14 1", "command 14 9",
                                                      "command 14 8", "command 14 4"}));
    setFocus(&list);
    // On a closed list an arrow key chooses and accepts at once, so codes 1 and 9 come together,
    // here for item 2. On an open list Up sends just 1, and 9 waits for Enter, which then also
    // closes the list with 8.
    gesture::keyDown(VK_DOWN);
    gesture::keyDown(VK_F4);
    EXPECT_TRUE(list.droppedDown());
    gesture::keyDown(VK_UP);
    gesture::keyDown(VK_RETURN);
    EXPECT_FALSE(list.droppedDown());
    EXPECT_EQ(list.text(), "KX100A");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"command 14 3", "command 14 1", "command 14 9", "command 14 7",
                                                      "command 14 1", "command 14 9", "command 14 8"}));
    list.setCurSel(0);
    EXPECT_TRUE(takeEvents().empty()) << "the program's own selection is silent";
    // The search ignores case but wants the whole text.
    EXPECT_EQ(list.findStringExact("kx100b"), 2);

    ComboBox &editable = item<ComboBox>(15);
    editable.addString("Default");
    setFocus(&editable);
    gesture::type("kx");
    EXPECT_EQ(editable.text(), "kx");
    // Typed text that is no item of the list leaves nothing selected.
    EXPECT_EQ(editable.curSel(), -1);
}

TEST_F(Controls, ListsSortSelectAndDoubleClick)
{
    ListBox &sorted = item<ListBox>(16);
    for (const char *name : {"PORTB", "adcon", "PORTA"})
        sorted.addString(name, static_cast<intptr_t>(std::string(name).size()));
    // Sorting ignores case: by plain character codes the capital "P" would come before "a".
    EXPECT_EQ(sorted.itemText(0), "adcon");
    EXPECT_EQ(sorted.itemText(2), "PORTB");
    EXPECT_EQ(sorted.itemData(1), 5);
    sorted.setHorizontalExtent(120);
    EXPECT_EQ(sorted.horizontalExtent(), 120);
    gesture::selectListItems(sorted, {2});
    EXPECT_EQ(sorted.curSel(), 2);
    gesture::keyDown(VK_UP);
    EXPECT_EQ(sorted.curSel(), 1);
    gesture::doubleClickListItem(sorted, 0);
    // Code 4 is the focus, followed by one 1 for each of the three changes of selection; the
    // double click sends its own 1 before the 2.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"command 16 4", "command 16 1", "command 16 1", "command 16 1",
                                                      "command 16 2"}));

    ListBox &extended = item<ListBox>(17);
    for (const char *name : {"RB0", "RB1", "RB2", "RB3"})
        extended.addString(name);
    // The items are picked as 3, then 1, yet reported in ascending order. The next call replaces
    // the selection instead of adding to it.
    gesture::selectListItems(extended, {3, 1});
    EXPECT_EQ(extended.selectedItems(), (std::vector<int>{1, 3}));
    gesture::selectListItems(extended, {2});
    EXPECT_EQ(extended.selectedItems(), (std::vector<int>{2}));
    // An index of -1 stands for all items.
    extended.setSel(true, -1);
    EXPECT_EQ(extended.selectedItems().size(), 4u);
}

TEST_F(Controls, TabsNotifyAndMayBeRefused)
{
    TabControl &tabs = item<TabControl>(18);
    tabs.insertItem(0, "Pin / Register Actions", 100);
    tabs.insertItem(1, "Clock Stimulus", 200);
    // The first tab inserted becomes the current one without a choice, and no notification tells
    // of it: the events below begin with the gesture.
    EXPECT_EQ(tabs.curSel(), 0);
    gesture::selectTab(tabs, 1);
    EXPECT_EQ(tabs.curSel(), 1);
    EXPECT_EQ(tabs.itemData(1), 200);
    // -552 asks before the change and -551 tells of it afterwards.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"notify 18 -552", "notify 18 -551"}));
    // The inner subclass(nullptr) runs first and yields the handler in place, which the new one
    // keeps and calls for other messages. Answering 1 to TCN_SELCHANGING refuses the change.
    cDialog->subclass([previous = cDialog->subclass(nullptr)](Window &w, uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR *>(lp)->code == TCN_SELCHANGING)
            return 1;
        return previous(w, m, wp, lp);
    });
    setFocus(&tabs);
    gesture::keyDown(VK_LEFT);
    EXPECT_EQ(tabs.curSel(), 1);
    // The program's own call gets through although the handler still refuses, as the refusal
    // covers the user's choices.
    tabs.setCurSel(0);
    EXPECT_EQ(tabs.curSel(), 0);
}

TEST_F(Controls, RichEditGaugeSpinToolTipPages)
{
    RichEdit &rich = item<RichEdit>(19);
    rich.setFaceName("Courier New");
    rich.setText("line two");
    rich.setCaret(0);
    // The insertion works although the control is read-only, which binds the user and not the
    // program. The caret ends behind the inserted text: 8 letters and "\r\n" make 10.
    rich.insertAtCaret("line one\r\n");
    EXPECT_EQ(rich.text(), "line one\r\nline two");
    EXPECT_EQ(rich.caret(), 10u);
    EXPECT_EQ(rich.faceName(), "Courier New");
    EXPECT_TRUE(rich.readOnly());

    Gauge &gauge = item<Gauge>(20);
    gauge.setRange(0, 200);
    // 50 of a range of 200 is 25 percent; the 999 below is held at the end of the range and gives
    // 100.
    gauge.setPosition(50);
    gauge.setColors(rgb(0, 255, 0), rgb(0, 0, 0));
    EXPECT_EQ(gauge.percent(), 25);
    EXPECT_EQ(gauge.foreground(), 0x00FF00u);
    gauge.setPosition(999);
    EXPECT_EQ(gauge.percent(), 100);

    SpinBox &spin = item<SpinBox>(21);
    spin.setRange(1, 6);
    setFocus(&spin);
    // The value starts at 5, from the control's text, so the first Up reaches 6 and the second is
    // stopped there.
    gesture::keyDown(VK_UP);
    gesture::keyDown(VK_UP);
    EXPECT_EQ(spin.value(), 6) << "clamped to the range";
    gesture::keyDown(VK_DOWN);
    EXPECT_EQ(spin.text(), "5");

    ToolTip &tip = item<ToolTip>(22);
    // The tool tip has no text of its own: it asks the dialog through TTN_NEEDTEXT, and the
    // handler fills in the structure behind lp. Other messages go on to the previous handler.
    cDialog->subclass([previous = cDialog->subclass(nullptr)](Window &w, uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR *>(lp)->code == TTN_NEEDTEXT) {
            reinterpret_cast<NMTTDISPINFO *>(lp)->text = "decimal";
            return 0;
        }
        return previous(w, m, wp, lp);
    });
    tip.addTool(cDialog, &rich);
    EXPECT_FALSE(tip.shown());
    // Setting the position does not show the tip; trackActivate() does.
    tip.trackPosition(Point{40, 60});
    tip.trackActivate(true);
    EXPECT_TRUE(tip.shown());
    EXPECT_EQ(tip.text(), "decimal");
    EXPECT_EQ(tip.position(), (Point{40, 60}));
    tip.trackActivate(false);
    EXPECT_FALSE(tip.isVisible());

    PageContainer &pages = item<PageContainer>(23);
    Static *first = pages.create<Static>(&pages, 1, "first", WS_CHILD | WS_VISIBLE, Rect{});
    Static *second = pages.create<Static>(&pages, 2, "second", WS_CHILD | WS_VISIBLE, Rect{});
    // Pages count from 0 in the order they were created, apart from their ids, so page 1 is the
    // control with id 2.
    pages.setActivePage(1);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(pages.activePage(), 1);
}

TEST_F(Controls, MouseFindsTheControlUnderThePointer)
{
    Button &push = item<Button>(10);
    const Rect at = push.screenRect();
    EXPECT_EQ(windowFromPoint(Point{at.left + 1, at.top + 1}), &push);
    // The dialog is 600 x 487 pixels from 0,0, so this point is outside any window.
    EXPECT_EQ(windowFromPoint(Point{5000, 5000}), nullptr);
    std::vector<std::string> seen;
    // Records the mouse messages and passes them on, so the button still reacts as usual, capture
    // included.
    push.subclass([&, previous = push.subclass(nullptr)](Window &w, uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
            seen.push_back(std::to_string(m) + " " + std::to_string(xOf(lp)) + "," + std::to_string(yOf(lp)));
        return previous(w, m, wp, lp);
    });
    gesture::mouseDown(push, Point{3, 4});
    EXPECT_EQ(getCapture(), &push);
    // x = 200 is far outside the button, which is 75 pixels wide. The move and the release reach
    // it because the press captured the mouse; the release ends the capture.
    gesture::mouseMove(push, Point{200, 4});
    gesture::mouseUp(push, Point{200, 4});
    EXPECT_EQ(getCapture(), nullptr);
    // The cursor is kept in screen coordinates, while the messages carry points relative to the
    // button.
    EXPECT_EQ(cursorPos(), (Point{at.left + 200, at.top + 4}));
    EXPECT_EQ(seen, (std::vector<std::string>{"513 3,4", "512 200,4", "514 200,4"}));
    EXPECT_TRUE(takeEvents().empty()) << "released outside the button";
}

} // namespace

namespace {

TEST_F(Controls, MultiLineEditsMoveTheCaretByLines)
{
    // Created directly, so the rectangle is in pixels and not in dialog units.
    Edit *edit = cDialog->create<Edit>(cDialog, 30, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE,
                                       Rect{0, 0, 60, 40});
    // The lines start at offsets 0, 4 and 10, since "\r\n" counts as two characters, and the text
    // ends at 11.
    edit->setText("ab\r\ncdef\r\ng");
    edit->setCaret(1);
    setFocus(edit);
    std::vector<size_t> carets;
    for (uint32_t key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_END, VK_HOME, VK_NEXT, VK_PRIOR}) {
        gesture::keyDown(key);
        carets.push_back(edit->caret());
    }
    // Down keeps column 1: 1 goes to 5, then to 11, the end of the last line, where another Down
    // stays. Up returns to 5, End and Home give 8 and 4, and a page down and up reach the lines
    // starting at 10 and 0.
    EXPECT_EQ(carets, (std::vector<size_t>{5, 11, 11, 5, 8, 4, 10, 0}));
}

// The wheel turns a list's view or a text's lines three at a time, up to
// either end; a list keeps its selection, a text keeps the caret in view.
TEST_F(Controls, TheWheelScrollsListsAndTexts)
{
    // The turn goes in the high word as a signed number, and the cast lets a negative one wrap.
    // Negative notches move the view towards the end.
    const auto wheel = [](Window &window, int notches) {
        sendMessage(&window, WM_MOUSEWHEEL, makeWParam(0, static_cast<uint32_t>(notches * WHEEL_DELTA)));
    };
    ListBox &list = item<ListBox>(16);
    for (int i = 0; i < 20; ++i)
        list.addString("item " + std::string(1, static_cast<char>('a' + i)));
    list.setCurSel(1);
    ASSERT_EQ(list.rect().height() / ListBox::kItemHeight, 7);
    std::vector<int> tops;
    for (int notches : {-1, -1, 1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1})
        wheel(list, notches), tops.push_back(list.topIndex());
    // With 20 items and 7 rows the top stops at 13, so 12 + 3 becomes 13 and another turn changes
    // nothing. The way back counts from 13, giving 10, 7, 4, 1 and then 0 instead of -2.
    EXPECT_EQ(tops, (std::vector<int>{3, 6, 3, 6, 9, 12, 13, 13, 10, 7, 4, 1, 0, 0}));
    EXPECT_EQ(list.curSel(), 1);

    Edit *text = cDialog->create<Edit>(cDialog, 31, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY,
                                       Rect{0, 0, 60, 4 * 13});
    std::string lines;
    for (int i = 0; i < 10; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    text->setText(lines + "end");
    wheel(*text, -1);
    EXPECT_EQ(text->firstVisibleLine(), 3u);
    EXPECT_EQ(text->caret(), 3u * 8) << "the caret comes along to the first line shown";
    wheel(*text, -1);
    wheel(*text, -1);
    // There are 11 lines, "end" included, and 4 fit: the top goes 3, 6 and then 7 instead of 9.
    EXPECT_EQ(text->firstVisibleLine(), 7u) << "the last line ends the view";
    wheel(*text, 1);
    EXPECT_EQ(text->firstVisibleLine(), 4u);
    EXPECT_EQ(text->caret(), 7u * 8) << "and to the last line shown";

    // An open drop-down list shows nine items, scrolled to the choice.
    ComboBox &combo = item<ComboBox>(14);
    for (int i = 0; i < 20; ++i)
        combo.addString("p" + std::to_string(i));
    combo.showDropDown(true);
    combo.userSelect(15);
    // Item 15 becomes the last of nine rows, so the top is 7. Two turns of the wheel give 10 and
    // then 11, not 13.
    EXPECT_EQ(combo.dropTop(), 15 - ComboBox::kDropRows + 1);
    wheel(combo, -1);
    EXPECT_EQ(combo.dropTop(), 10);
    wheel(combo, -1);
    EXPECT_EQ(combo.dropTop(), 20 - ComboBox::kDropRows) << "the last item ends the list";
    combo.userSelect(2);
    // Item 2 lies above the view, so it becomes the top row; a choice below the view becomes the
    // last one.
    EXPECT_EQ(combo.dropTop(), 2);
}
} // namespace
