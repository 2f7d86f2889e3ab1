// The terminal front end, driven by keys through a pseudo-terminal.

#include "PtyHarness.h"
#include "support/RunProgram.h"

#include "tui/Input.h"
#include "tui/Renderer.h"
#include "ui/Dialog.h"
#include "ui/Ui.h"
#include "tui/Screen.h"
#include "ui/Types.h"
#include "ui/Controls.h"
#include "ui/Gestures.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The bytes a terminal sends for these keys. A lone ESC is also the first byte of the longer
// sequences, so the tests send kEscape by itself, as the last key.
const char kTab[] = "\t", kShiftTab[] = "\x1b[Z", kDown[] = "\x1b[B", kUp[] = "\x1b[A", kRight[] = "\x1b[C",
           kF4[] = "\x1bOS", kEnter[] = "\r", kEscape[] = "\x1b";

// Cuts the transcript at the first "name=", which drops the screen drawing that came before the
// printed state. Without that mark the result is empty, so a comparison fails instead of substr()
// throwing.
std::string finalState(const std::string &transcript)
{
    const size_t at = transcript.find("name=");
    return at == std::string::npos ? std::string() : transcript.substr(at);
}

TEST(TuiInput, SequencesBecomeKeysCharactersAndMouse)
{
    kp::tui::InputDecoder decoder;
    // One feed mixes whole sequences with two special endings: ESC [99X is complete but unknown
    // and must yield no event, and the last ESC has nothing after it and must still come out as
    // key 27.
    decoder.feed(std::string("a\t\x1b[Z\r\x7f\x1b[B\x1b[1;3B\x1bOS\x1b[3~\x1b[<0;5;3M\x1b[<0;5;3m\x1b[<35;6;4M") +
                 "\x1b[99X" + "\x1b");
    std::vector<std::string> seen;
    kp::tui::InputEvent event;
    while (decoder.next(event)) {
        if (event.type == kp::tui::InputEvent::Type::Char)
            seen.push_back(std::string("char ") + event.ch);
        else if (event.type == kp::tui::InputEvent::Type::Key)
            seen.push_back("key " + std::to_string(event.virtualKey) + (event.shift ? " shift" : "") +
                           (event.alt ? " alt" : ""));
        else
            seen.push_back("mouse " + std::to_string(event.button) + (event.press ? " press" : " release") +
                           (event.motion ? " motion" : "") + " " + std::to_string(event.row) + "," +
                           std::to_string(event.column));
    }
    // Mouse reports carry column before row and count from 1, so "<0;5;3M" becomes row 2, column
    // 4. Button 35 is 32 for motion plus 3, hence "mouse 3 press motion"; a final "m" instead of
    // "M" marks a release.
    EXPECT_EQ(seen, (std::vector<std::string>{"char a", "key 9", "key 9 shift", "key 13", "key 8", "key 40",
                                              "key 40 alt", "key 115", "key 46", "mouse 0 press 2,4",
                                              "mouse 0 release 2,4", "mouse 3 press motion 3,5", "key 27"}));
}

TEST(TuiRenderer, DisabledAndGreyTextIsDimmedAndTheFocusReversed)
{
    kp::ui::resetUi();
    kp::ui::DialogTemplate t{"Form", 0, 0, 120, 40, kp::ui::WS_CAPTION, "MS Sans Serif", 8, {}};
    t.items = {{1, kp::ui::ControlKind::Static, "plain", 4, 4, 40, 8, 0, "", ""},
               {2, kp::ui::ControlKind::Static, "grey", 4, 12, 40, 8, 0, "", ""},
               {3, kp::ui::ControlKind::PushButton, "Off", 60, 4, 40, 14, kp::ui::WS_DISABLED, "", ""},
               {4, kp::ui::ControlKind::PushButton, "On", 60, 20, 40, 14, kp::ui::WS_TABSTOP, "", ""}};
    kp::ui::Dialog *form = kp::ui::createModeless(t, nullptr, nullptr);
    // Item 2 is enabled, so its grey text colour alone has to bring the dimming; item 3 gets there
    // through WS_DISABLED.
    form->item(2)->setTextColor(kp::ui::rgb(128, 128, 128));
    kp::ui::setFocus(form->item(4));
    kp::tui::Screen screen;
    screen.resize(10, 40);
    kp::tui::Renderer renderer;
    renderer.render(screen);
    // Scans row by row for the first place where the cells spell the text, and hands back the
    // attributes of its first cell. One byte is compared with one cell, so the text must be ASCII.
    // On a miss the attributes keep their old value, which is why the calls are asserted.
    auto find = [&](const std::string &text, uint8_t &attributes) {
        for (int row = 0; row < screen.rows(); ++row)
            for (int column = 0; column + static_cast<int>(text.size()) <= screen.columns(); ++column) {
                bool match = true;
                for (size_t i = 0; i < text.size() && match; ++i)
                    match = screen.at(row, column + static_cast<int>(i)).ch == static_cast<char32_t>(text[i]);
                if (match) {
                    attributes = screen.at(row, column).attributes;
                    return true;
                }
            }
        return false;
    };
    uint8_t attributes = 0;
    ASSERT_TRUE(find("plain", attributes));
    // The attributes are compared whole, not masked: plain text must carry no attribute, and the
    // others exactly one.
    EXPECT_EQ(attributes, 0);
    ASSERT_TRUE(find("grey", attributes));
    EXPECT_EQ(attributes, kp::tui::kDim);
    ASSERT_TRUE(find("[Off]", attributes));
    EXPECT_EQ(attributes, kp::tui::kDim);
    ASSERT_TRUE(find("[On]", attributes));
    EXPECT_EQ(attributes, kp::tui::kReverse);
    ASSERT_TRUE(find("+- Form -", attributes));
    EXPECT_EQ(attributes, kp::tui::kBold);
    kp::ui::resetUi();
}

// A control's top edge seldom falls on a cell's edge; the cell that shows
// its first line must still lead the mouse into it.
TEST(TuiRenderer, EveryCellOfAControlLeadsTheMouseIntoIt)
{
    kp::ui::resetUi();
    kp::ui::DialogTemplate t{"Form", 0, 0, 120, 150, kp::ui::WS_CAPTION, "MS Sans Serif", 8, {}};
    // Tops lie 17 units apart while a screen row stands for 8, so the buttons start at different
    // fractions of a row: 3 is 0.375 rows down, 20 is 2.5, 37 is 4.625.
    for (int i = 0; i < 8; ++i)
        t.items.push_back({10 + i, kp::ui::ControlKind::PushButton, "B" + std::to_string(i), 4, 3 + 17 * i, 40, 12,
                           kp::ui::WS_TABSTOP, "", ""});
    kp::ui::createModeless(t, nullptr, nullptr);
    // At 4 units a column and 8 a row the form needs 30 columns and 19 rows inside its frame, so
    // both screens hold it.
    for (const auto &[rows, columns] : {std::pair{40, 60}, std::pair{25, 41}}) {
        kp::tui::Screen screen;
        screen.resize(rows, columns);
        kp::tui::Renderer renderer;
        renderer.render(screen);
        for (int i = 0; i < 8; ++i) {
            // The closing bracket is left out, as the search below compares three cells: "[", "B"
            // and the digit in label[2].
            const std::string label = "[B" + std::to_string(i);
            bool seen = false;
            for (int row = 0; row < screen.rows() && !seen; ++row)
                for (int column = 0; column + 3 <= screen.columns() && !seen; ++column) {
                    if (screen.at(row, column).ch != '[' || screen.at(row, column + 1).ch != 'B' ||
                        screen.at(row, column + 2).ch != static_cast<char32_t>(label[2]))
                        continue;
                    seen = true;
                    kp::ui::Point at;
                    // Goes the way a click does: from the cell of the "B" to a point of the window
                    // system, then to the window there. The button found must be the one whose
                    // label the cell shows.
                    ASSERT_TRUE(renderer.pointAt(row, column + 1, at));
                    kp::ui::Window *under = kp::ui::windowFromPoint(at);
                    EXPECT_TRUE(under && under->id() == 10 + i)
                        << label << " on a " << rows << "x" << columns << " screen";
                }
            // Without this, a button that was not drawn at all would pass, as the checks above run
            // only once a label is found.
            EXPECT_TRUE(seen) << label;
        }
    }
    kp::ui::resetUi();
}

TEST(TuiScreen, FlushWritesOnlyChangedCells)
{
    kp::tui::Screen screen;
    screen.resize(3, 10);
    screen.text(1, 2, "hello", 10);
    const std::string first = screen.flush();
    // The first flush clears the terminal, since nothing is known of what it shows. Row 1, column
    // 2 becomes "2;3" because the terminal counts from 1.
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(first.find("\x1b[2;3H\x1b[0mhello"), std::string::npos);
    // "help!" shares its first three letters with "hello", but the reverse attribute changes those
    // cells too, so all five are written again. The flush after it finds no difference and sends
    // nothing.
    screen.text(1, 2, "help!", 10, kp::tui::kReverse);
    EXPECT_EQ(screen.flush(), "\x1b[2;3H\x1b[0;7mhelp!");
    EXPECT_EQ(screen.flush(), "");
}

// A row of the screen as UTF-8 text, and where a text first shows.
std::string rowText(const kp::tui::Screen &screen, int row)
{
    std::string text;
    // A cell outside ASCII adds several bytes, so a byte offset in the result is not a column;
    // findText() converts it back.
    for (int column = 0; column < screen.columns(); ++column)
        text += kp::tui::encodeUtf8(screen.at(row, column).ch);
    return text;
}

// A cell counted from 0. A row of -1 means the text is not on the screen, which the tests check as
// row < 0.
struct Found
{
    int row = -1, column = -1;
};

// Returns the topmost, then leftmost match; a text broken over two rows is not found. The column
// is the number of characters before the match, not bytes: with one two-byte letter and two blanks
// before it, the match is at byte 4 but in column 3.
Found findText(const kp::tui::Screen &screen, const std::string &text)
{
    for (int row = 0; row < screen.rows(); ++row) {
        const std::string line = rowText(screen, row);
        if (const size_t at = line.find(text); at != std::string::npos)
            return Found{row, static_cast<int>(kp::tui::decodeUtf8(line.substr(0, at)).size())};
    }
    return Found{};
}

TEST(TuiInput, AltLettersControlCAndTheWheel)
{
    kp::tui::InputDecoder decoder;
    // The literal is split after "\x1b" because a hex escape takes in every hex digit that
    // follows, and "b" is one. ESC before a letter means Alt, while ESC before another sequence
    // stays a key of its own: "\x1b\x1b[A" gives 27, then 38.
    decoder.feed("\x1b" "b\x03\x1b[<64;5;3M\x1b[<65;5;3M\x1b\x1b[A");
    std::vector<std::string> seen;
    kp::tui::InputEvent event;
    while (decoder.next(event)) {
        if (event.type == kp::tui::InputEvent::Type::Char)
            seen.push_back(std::string("char ") + event.ch + (event.alt ? " alt" : ""));
        else if (event.type == kp::tui::InputEvent::Type::Key)
            seen.push_back("key " + std::to_string(event.virtualKey));
        else
            seen.push_back("wheel " + std::to_string(event.wheel) + " " + std::to_string(event.row) + "," +
                           std::to_string(event.column));
    }
    // Wheel reports are buttons 64 and 65: 64 turns up and gives 1, 65 turns down and gives -1.
    EXPECT_EQ(seen, (std::vector<std::string>{"char b alt", "key 3", "wheel 1 2,4", "wheel -1 2,4", "key 27", "key 38"}));
}

// Text reaches the terminal as characters; no byte of it can steer the
// terminal, and without colours no colour is written.
TEST(TuiScreen, Utf8TextIsShownAsCharactersAndControlsNeverSent)
{
    kp::tui::Screen screen;
    screen.resize(2, 12);
    // Twelve cells: three letters, "?" for ESC, the harmless "[2J", then five "?" for BEL, U+009B,
    // the stray 0xFF and the two bytes of a sequence cut short. A bad byte takes one cell of its
    // own.
    EXPECT_EQ(screen.text(0, 0, "\xc3\xa9t\xc3\xa9\x1b[2J\x07\xc2\x9b\xff\xe2\x82", 12), 12);
    EXPECT_EQ(rowText(screen, 0), "\xc3\xa9t\xc3\xa9?[2J?????");
    screen.text(1, 0, "ok", 2);
    // Colours are laid over cells that already hold text: two cells from column 0 of row 1, which
    // flush() writes as 32 for the green foreground and 40 for the black background.
    screen.color(1, 0, 2, kp::tui::kGreen, kp::tui::kBlack);
    const std::string bytes = screen.flush();
    // ESC is the one control byte the screen itself may write. The cast matters where char is
    // signed, as bytes from 0x80 up would otherwise count as negative and fail.
    for (char c : bytes)
        EXPECT_TRUE(c == '\x1b' || static_cast<unsigned char>(c) >= 0x20) << bytes;
    // U+009B is the one-character form of "ESC [", so a terminal may obey it even though both its
    // UTF-8 bytes are above 0x20.
    EXPECT_EQ(bytes.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[0;32;40mok"), std::string::npos) << bytes;

    kp::tui::Screen plain;
    plain.setMonochrome(true);
    plain.resize(1, 4);
    plain.text(0, 0, "no", 4);
    plain.color(0, 0, 2, kp::tui::kRed);
    // The red is dropped, leaving a plain reset before the text. The two cells after "no" are not
    // written, as the clear has already left them blank.
    EXPECT_EQ(plain.flush(), "\x1b[0m\x1b[2J\x1b[1;1H\x1b[0mno");
}

// The windows live in state shared by the whole process, so it is reset on both sides of a test
// and no form shows up in the next one. cScreen and cRenderer belong together: lookups through the
// renderer refer to the picture last drawn by render().
class TuiRender : public ::testing::Test
{
protected:
    void SetUp() override { kp::ui::resetUi(); }
    void TearDown() override { kp::ui::resetUi(); }
    // The default 160 x 80 units make 40 columns and 10 rows, 42 x 12 with the frame, so
    // render(12, 42) is an exact fit.
    kp::ui::Dialog *form(const std::vector<kp::ui::DialogItem> &items, int cx = 160, int cy = 80)
    {
        kp::ui::DialogTemplate t{"Form", 0, 0, cx, cy, kp::ui::WS_CAPTION, "MS Sans Serif", 8, items};
        return kp::ui::createModeless(t, nullptr, nullptr);
    }
    // Takes rows before columns. The screen gets its size first, because the renderer lays the
    // window out for the screen it is given.
    void render(int rows, int columns)
    {
        cScreen.resize(rows, columns);
        cRenderer.render(cScreen);
    }
    kp::tui::Screen cScreen;
    kp::tui::Renderer cRenderer;
};

// A window larger than the terminal is not squeezed: the screen names the
// size it needs and no cell leads into a control.
TEST_F(TuiRender, AWindowLargerThanTheTerminalAsksForALargerOne)
{
    using namespace kp::ui;
    form({{1, ControlKind::PushButton, "&Go", 4, 4, 40, 14, WS_TABSTOP, "", ""}});
    // 160 x 80 dialog units: 40 columns and 10 rows inside a frame.
    render(12, 42);
    EXPECT_TRUE(cRenderer.fits());
    EXPECT_GE(findText(cScreen, "[Go]").row, 0);
    // One row short, and further down one column short: either alone is enough to give up the
    // window.
    render(11, 42);
    EXPECT_FALSE(cRenderer.fits());
    EXPECT_LT(findText(cScreen, "Go]").row, 0);
    EXPECT_GE(findText(cScreen, "42 x 12 (columns x rows)").row, 0) << rowText(cScreen, 4);
    kp::ui::Point at;
    // Cell 5,20 lies in the middle of the screen, where a fitting window would be. No point comes
    // back, so a click on the message cannot press a hidden button.
    EXPECT_FALSE(cRenderer.pointAt(5, 20, at));
    render(12, 41);
    EXPECT_FALSE(cRenderer.fits());
}

// Captions are whole: a button's label wider than the button spreads to
// both sides, a centred label is centred, a group's title shifts left
// before it is cut, and the marked letter is underlined, not an "&".
TEST_F(TuiRender, CaptionsAreWholeCentredAndShowTheirMarkedLetter)
{
    using namespace kp::ui;
    // Covers the forms a caption takes: "[ ]" around a button, "<>" around the default one, a box
    // before the check box's text, and style 0x1 for a centred label. In a caption "&" marks the
    // next letter and takes no cell.
    form({{1, ControlKind::PushButton, "View Selected Help File", 40, 4, 60, 14, WS_TABSTOP, "", ""},
          {2, ControlKind::CheckBox, "&Case Sensitive", 4, 24, 80, 8, WS_TABSTOP, "", ""},
          {3, ControlKind::Static, "centred", 0, 36, 160, 8, 0x1, "", ""},
          {4, ControlKind::GroupBox, "Macro Expansion:", 4, 48, 80, 24, 0, "", ""},
          {5, ControlKind::DefPushButton, "E&xit", 100, 48, 40, 14, WS_TABSTOP, "", ""}});
    render(12, 42);
    const Found button = findText(cScreen, "[View Selected Help File]");
    ASSERT_GE(button.row, 0) << rowText(cScreen, 2);
    // The button spans columns 11 to 25; the label overhangs it by five on each side.
    EXPECT_EQ(button.column, 11 - 5);
    const Found check = findText(cScreen, "[ ] Case Sensitive");
    ASSERT_GE(check.row, 0);
    // "[ ] " takes four cells, so the marked "C" is at offset 4 and the unmarked "a" right after
    // it.
    EXPECT_TRUE(cScreen.at(check.row, check.column + 4).attributes & kp::tui::kUnderline);
    EXPECT_FALSE(cScreen.at(check.row, check.column + 5).attributes & kp::tui::kUnderline);
    const Found centred = findText(cScreen, "centred");
    // The label has the full 40 columns for 7 letters: 33 / 2 gives 16 blanks, and the frame puts
    // it at column 17.
    EXPECT_EQ(centred.column, 1 + (40 - 7) / 2);
    // The box is 80 / 4 = 20 cells wide and the title with its blanks takes 18, so just the two
    // corners remain and no dash is left of the top edge.
    EXPECT_GE(findText(cScreen, "+ Macro Expansion: +").row, 0);
    const Found exit = findText(cScreen, "<Exit>");
    ASSERT_GE(exit.row, 0);
    // Offset 2 is the "x": "<" and "E" stand before it.
    EXPECT_TRUE(cScreen.at(exit.row, exit.column + 2).attributes & kp::tui::kUnderline);
}

// A tab shows as blanks to the next stop of eight, a character of several
// bytes as one cell, and the caret sits where its byte is shown.
TEST_F(TuiRender, TextPanesExpandTabsAndShowUtf8)
{
    using namespace kp::ui;
    Dialog *dialog = form({{1, ControlKind::Edit, "", 4, 4, 120, 24, ES_MULTILINE | ES_READONLY | WS_TABSTOP, "", ""}});
    // In both lines one cell stands before the tab, so seven blanks follow up to column 8;
    // counting the two bytes of the accented letter would give six. The control byte at the end
    // must show as "?".
    dialog->item(1)->setText("a\tb\r\n\xc3\xa9\tc\x01");
    render(12, 42);
    const Found first = findText(cScreen, "a       b");
    ASSERT_GE(first.row, 0) << rowText(cScreen, 2);
    // substr() counts bytes: 11 of them cover ten cells, as the accented letter takes two.
    EXPECT_EQ(rowText(cScreen, first.row + 1).substr(static_cast<size_t>(first.column), 11), "\xc3\xa9       c?");
}

// The open list of a drop-down box: nine rows in a frame, inside the
// window, above the box where the window ends below it; a click on a row
// chooses it.
TEST_F(TuiRender, AnOpenDropDownListShowsNineRowsInAFrameInsideTheWindow)
{
    using namespace kp::ui;
    // The box starts at 136 of 160 units, which leaves no room for nine rows and a frame below it.
    Dialog *dialog = form({{1, ControlKind::ComboBox, "", 4, 136, 60, 12, WS_TABSTOP | CBS_DROPDOWNLIST, "", ""}}, 160,
                          160);
    auto *combo = static_cast<ComboBox *>(dialog->item(1));
    for (int i = 0; i < 20; ++i)
        combo->addString("item" + std::to_string(i));
    combo->setCurSel(12);
    combo->showDropDown(true);
    render(30, 60);
    // The chosen text stands both in the list and in the box. The search runs from the top, so it
    // meets the row of the list first.
    const Found shown = findText(cScreen, "item12");
    ASSERT_GE(shown.row, 0);
    EXPECT_TRUE(cScreen.at(shown.row, shown.column).attributes & kp::tui::kReverse);
    int rows = 0;
    // The list is scrolled just far enough to show the choice as its last row: 12 - 9 + 1 = 4 is
    // the first item, and items 3 and 13 fall outside.
    for (int i = 4; i <= 12; ++i)
        rows += findText(cScreen, "item" + std::to_string(i) + " ").row >= 0;
    EXPECT_EQ(rows, 9);
    EXPECT_LT(findText(cScreen, "item3 ").row, 0);
    EXPECT_LT(findText(cScreen, "item13").row, 0);
    // Framed, and above the box: the window's bottom is two rows below it.
    EXPECT_EQ(rowText(cScreen, shown.row + 1).substr(static_cast<size_t>(shown.column - 1), 1), "+");
    EXPECT_NE(rowText(cScreen, shown.row + 2).find("item12"), std::string::npos) << "the box itself";
    ComboBox *hit = nullptr;
    int index = -1;
    // One row above item 12 is item 11, so the lookup must add the scrolled top to the row within
    // the list.
    ASSERT_TRUE(cRenderer.dropItemAt(shown.row - 1, shown.column, hit, index));
    EXPECT_EQ(hit, combo);
    EXPECT_EQ(index, 11);
}

// A click on a tab's label selects that tab, wherever the label is drawn.
TEST_F(TuiRender, AClickOnATabsLabelSelectsIt)
{
    using namespace kp::ui;
    Dialog *dialog = form({{1, ControlKind::TabControl, "", 4, 4, 230, 60, WS_TABSTOP, "", ""}}, 240, 80);
    auto *tabs = static_cast<TabControl *>(dialog->item(1));
    // The labels have 56 letters together before any separator, and the control is 57 cells wide,
    // so the fourth cannot fit whole.
    for (const char *name : {"Introduction", "Selecting a File", "Setting Options", "Extra Options"})
        tabs->insertItem(tabs->count(), name);
    tabs->setCurSel(0);
    render(12, 62);
    EXPECT_LT(findText(cScreen, "Extra").row, 0) << "a label that does not fit whole is left out";
    const Found label = findText(cScreen, "Selecting a File");
    ASSERT_GE(label.row, 0);
    kp::ui::Point at;
    // Offset 14 is next to the last of the label's 16 characters. A hit area narrower than the
    // drawn label would miss it or choose another tab.
    ASSERT_TRUE(cRenderer.pointAt(label.row, label.column + 14, at));
    kp::ui::gesture::mouseAt(WM_LBUTTONDOWN, at);
    EXPECT_EQ(tabs->curSel(), 1);
    // The screen has not been drawn again since the first click, so the label's place and
    // pointAt() still refer to the same picture.
    const Found last = findText(cScreen, "Setting Options");
    ASSERT_TRUE(cRenderer.pointAt(last.row, last.column, at));
    kp::ui::gesture::mouseAt(WM_LBUTTONDOWN, at);
    EXPECT_EQ(tabs->curSel(), 2);
}

// The focus is visible on a list with nothing chosen, even an empty one.
TEST_F(TuiRender, AnEmptyListShowsTheFocus)
{
    using namespace kp::ui;
    Dialog *dialog = form({{1, ControlKind::ListBox, "", 4, 4, 60, 40, WS_TABSTOP | LBS_NOTIFY, "", ""}});
    setFocus(dialog->item(1));
    render(12, 42);
    // The list's first cell: behind the frame, 4 dialog units in.
    EXPECT_EQ(cScreen.at(1, 2).ch, U'>');
    EXPECT_TRUE(cScreen.at(1, 2).attributes & kp::tui::kReverse);
    // The same cell must go back to a blank, which proves that the mark came from the focus and
    // not from the list itself.
    setFocus(nullptr);
    render(12, 42);
    EXPECT_EQ(cScreen.at(1, 2).ch, U' ');
}

// The gauge's bar in its own colours: lime green or red on black.
TEST_F(TuiRender, TheGaugeBarTakesItsColours)
{
    using namespace kp::ui;
    Dialog *dialog = form({{1, ControlKind::Gauge, "", 4, 4, 100, 8, 0, "", ""}});
    auto *gauge = static_cast<Gauge *>(dialog->item(1));
    gauge->setPosition(100);
    // The same gauge is drawn twice, so the second round also shows that a new colour replaces the
    // old one.
    for (const auto &[color, terminal] : {std::pair{rgb(0, 255, 0), kp::tui::kGreen}, {rgb(255, 0, 0), kp::tui::kRed}}) {
        gauge->setColors(color, rgb(0, 0, 0));
        render(12, 42);
        const Found bar = findText(cScreen, "[###");
        ASSERT_GE(bar.row, 0);
        // Column + 1 is the first "#"; the match itself starts at the bracket.
        EXPECT_EQ(cScreen.at(bar.row, bar.column + 1).foreground, terminal);
        EXPECT_EQ(cScreen.at(bar.row, bar.column + 1).background, kp::tui::kBlack);
    }
}

// A folder for the demo to list: two .txt files that the file dialog must show and one .bin that
// its filter must hide. The keys in the tests count on alpha.txt coming before notes.txt.
class TuiDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kytest::writeFile(cDir.file("alpha.txt"), "a");
        kytest::writeFile(cDir.file("notes.txt"), "n");
        kytest::writeFile(cDir.file("skip.bin"), "b");
    }
    kytest::TempDir cDir;
};

TEST_F(TuiDemo, KeysDriveEveryControlAndTheFinalStateMatches)
{
    kytest::PtyProgram demo(kytest::binPath("kytui_demo"), {cDir.path()}, 30, 100);
    // The demo is a separate process, so a key's effect appears some time after it is sent.
    // Waiting for a text before going on keeps the keys in step with the window that is to take
    // them.
    ASSERT_TRUE(demo.waitFor("Demo")) << demo.screen().text();
    demo.send("Ann");
    ASSERT_TRUE(demo.waitFor("Ann"));
    demo.send(kTab);
    ASSERT_TRUE(demo.waitFor("Say more")) << "the hint panel follows the keyboard";
    demo.send(" ");
    ASSERT_TRUE(demo.waitFor("[x] Verbose"));
    demo.send(kTab);
    demo.send(kDown);
    ASSERT_TRUE(demo.waitFor("(*) Large"));
    demo.send(kTab);
    // F4 opens the drop-down list, and "Gamma" on the screen tells that it is open. Two Downs from
    // an empty choice reach the second item, Beta, and Enter takes it.
    demo.send(kF4);
    ASSERT_TRUE(demo.waitFor("Gamma"));
    demo.send(kDown);
    demo.send(kDown);
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("Pick a letter"));
    // List, tabs and spin box are driven without a wait in between; what the keys did there is
    // checked in the final state, as list=1, tab=1 and spin=4.
    demo.send(kTab);
    demo.send(kDown);
    demo.send(kDown);
    demo.send(kTab);
    demo.send(kRight);
    demo.send(kTab);
    demo.send(kUp);
    ASSERT_TRUE(demo.waitFor("Count"));

    // Ask: a Yes/No/Cancel box; Tab to No.
    demo.send(kTab);
    ASSERT_TRUE(demo.waitFor("Ask a question"));
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("Continue?")) << demo.screen().text();
    EXPECT_TRUE(demo.screen().contains("Question"));
    EXPECT_TRUE(demo.screen().contains("<Yes>"));
    demo.send(kTab);
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("Answer: No")) << demo.screen().text();

    // Open: pick a file from the listing of the folder.
    demo.send(kTab);
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("Files of type")) << demo.screen().text();
    EXPECT_TRUE(demo.screen().contains("notes.txt"));
    EXPECT_FALSE(demo.screen().contains("skip.bin")) << "filtered by the pattern";
    // The dialog opens with the focus one stop past the listing, so Shift+Tab goes back to it.
    demo.send(kShiftTab);
    demo.send(kDown); // "../"
    demo.send(kDown); // alpha.txt
    demo.send(kDown); // notes.txt
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("Opened: " + cDir.path() + "/notes.txt")) << demo.screen().text();

    // Save: an existing name asks before it is replaced.
    demo.send(kTab);
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("Save As"));
    // Typed without an extension: the dialog adds .txt, and the name then meets the alpha.txt
    // written by SetUp().
    demo.send("alpha");
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("already exists.")) << demo.screen().text();
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("Saved: " + cDir.path() + "/alpha.txt")) << demo.screen().text();

    demo.resize(22, 60);
    ASSERT_TRUE(demo.waitFor("Demo")) << "laid out again after a resize";
    demo.send(kEscape);
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(demo, 0));
    // The state printed after the window closed, compared whole, so a key that went to the wrong
    // control shows here. Line ends are "\r\n" because a terminal in its normal mode turns "\n"
    // into that; "result=2" comes from Escape.
    EXPECT_EQ(finalState(demo.transcript()),
              "name=Ann\r\nverbose=1\r\nsize=large\r\ncombo=Beta\r\nlist=1\r\ntab=1\r\nspin=4\r\nAnswer: No\r\n"
              "Opened: " + cDir.path() + "/notes.txt\r\nSaved: " + cDir.path() + "/alpha.txt\r\nresult=2\r\n");
    // A program that leaves the terminal changed spoils the shell after it, so the modes, the
    // normal screen, the cursor and the mouse are each checked.
    EXPECT_TRUE(kytest::sameModes(demo.modesBefore(), demo.modesNow()));
    EXPECT_FALSE(demo.screen().altScreen());
    EXPECT_TRUE(demo.screen().cursorVisible());
    EXPECT_FALSE(demo.screen().mouseReporting());
}

TEST_F(TuiDemo, PumpTakesInputWithoutWaiting)
{
    kytest::PtyProgram demo(kytest::binPath("kytui_demo"), {"--pump"}, 30, 100);
    ASSERT_TRUE(demo.waitFor("Demo"));
    demo.send("Bob");
    ASSERT_TRUE(demo.waitFor("Bob"));
    demo.send(kEscape);
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(demo, 0));
    // Ten bytes are "name=Bob" and its line end; the fields after it do not matter here.
    EXPECT_EQ(finalState(demo.transcript()).substr(0, 10), "name=Bob\r\n");
    EXPECT_NE(demo.transcript().find("result=2"), std::string::npos);
    EXPECT_TRUE(kytest::sameModes(demo.modesBefore(), demo.modesNow()));
}

TEST_F(TuiDemo, SigtermRestoresTheTerminal)
{
    kytest::PtyProgram demo(kytest::binPath("kytui_demo"), {cDir.path()}, 30, 100);
    ASSERT_TRUE(demo.waitFor("Demo"));
    EXPECT_TRUE(demo.screen().altScreen());
    // Checked before the signal, since equal modes at the end would prove nothing if the demo had
    // not changed them.
    EXPECT_FALSE(kytest::sameModes(demo.modesBefore(), demo.modesNow())) << "raw while it runs";
    demo.signal(SIGTERM);
    // The demo must end by an exit of its own, with the shell's customary status for a signal: 128
    // + 15 = 143. Only a program that still runs its own code can put the terminal back.
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(demo, 128 + SIGTERM));
    EXPECT_TRUE(kytest::sameModes(demo.modesBefore(), demo.modesNow()));
    EXPECT_FALSE(demo.screen().altScreen());
    EXPECT_TRUE(demo.screen().cursorVisible());
    EXPECT_FALSE(demo.screen().mouseReporting());
}

TEST_F(TuiDemo, MouseClicksAndWithoutATerminalItSaysSo)
{
    kytest::PtyProgram demo(kytest::binPath("kytui_demo"), {cDir.path()}, 30, 100);
    ASSERT_TRUE(demo.waitFor("[ ] Verbose"));
    // Click the check box where the screen shows it.
    int row = -1, column = -1;
    for (int r = 0; r < 30 && row < 0; ++r)
        if (const size_t at = demo.screen().row(r).find("[ ] Verbose"); at != std::string::npos)
            row = r, column = static_cast<int>(at);
    ASSERT_GE(row, 0);
    // Mouse reports count from 1 with the column first: column + 1 would be the "[", so column + 2
    // aims at the blank inside the box.
    const std::string cell = std::to_string(column + 2) + ";" + std::to_string(row + 1);
    // 35 is motion with no button held, so this just moves the pointer over the box.
    demo.send("\x1b[<35;" + cell + "M");
    ASSERT_TRUE(demo.waitFor("Say more")) << "the hint of the control under the pointer";
    // Press and release at the same cell, told apart by the final "M" and "m"; the box is ticked
    // by the pair.
    demo.send("\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m");
    ASSERT_TRUE(demo.waitFor("[x] Verbose"));
    demo.send(kEscape);
    int status = -1;
    ASSERT_TRUE(demo.waitForExit(status));
    EXPECT_NE(finalState(demo.transcript()).find("verbose=1"), std::string::npos);

    // Started without a pseudo-terminal, the demo must refuse with status 2 and a message on
    // standard error rather than draw into a pipe.
    const kytest::RunResult run = kytest::runProgram(kytest::binPath("kytui_demo"), {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "There is no terminal on standard input and output to show the window in.\n");
}

} // namespace
