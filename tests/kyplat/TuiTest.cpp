// The terminal front end, driven by keys through a pseudo-terminal.

#include "PtyHarness.h"
#include "support/RunProgram.h"

#include "tui/Input.h"
#include "tui/Renderer.h"
#include "ui/Dialog.h"
#include "ui/Ui.h"
#include "tui/Screen.h"
#include "ui/Types.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

const char kTab[] = "\t", kShiftTab[] = "\x1b[Z", kDown[] = "\x1b[B", kUp[] = "\x1b[A", kRight[] = "\x1b[C",
           kF4[] = "\x1bOS", kEnter[] = "\r", kEscape[] = "\x1b";

std::string finalState(const std::string &transcript)
{
    const size_t at = transcript.find("name=");
    return at == std::string::npos ? std::string() : transcript.substr(at);
}

TEST(TuiInput, SequencesBecomeKeysCharactersAndMouse)
{
    kp::tui::InputDecoder decoder;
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
    form->item(2)->setTextColor(kp::ui::rgb(128, 128, 128));
    kp::ui::setFocus(form->item(4));
    kp::tui::Screen screen;
    screen.resize(10, 40);
    kp::tui::Renderer renderer;
    renderer.render(screen);
    auto find = [&](const std::string &text, uint8_t &attributes) {
        for (int row = 0; row < screen.rows(); ++row)
            for (int column = 0; column + static_cast<int>(text.size()) <= screen.columns(); ++column) {
                bool match = true;
                for (size_t i = 0; i < text.size() && match; ++i)
                    match = screen.at(row, column + static_cast<int>(i)).ch == text[i];
                if (match) {
                    attributes = screen.at(row, column).attributes;
                    return true;
                }
            }
        return false;
    };
    uint8_t attributes = 0;
    ASSERT_TRUE(find("plain", attributes));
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
    for (int i = 0; i < 8; ++i)
        t.items.push_back({10 + i, kp::ui::ControlKind::PushButton, "B" + std::to_string(i), 4, 3 + 17 * i, 40, 12,
                           kp::ui::WS_TABSTOP, "", ""});
    kp::ui::createModeless(t, nullptr, nullptr);
    for (const auto &[rows, columns] : {std::pair{40, 60}, std::pair{20, 40}}) {
        kp::tui::Screen screen;
        screen.resize(rows, columns);
        kp::tui::Renderer renderer;
        renderer.render(screen);
        for (int i = 0; i < 8; ++i) {
            const std::string label = "[B" + std::to_string(i);
            bool seen = false;
            for (int row = 0; row < screen.rows() && !seen; ++row)
                for (int column = 0; column + 3 <= screen.columns() && !seen; ++column) {
                    if (screen.at(row, column).ch != '[' || screen.at(row, column + 1).ch != 'B' ||
                        screen.at(row, column + 2).ch != label[2])
                        continue;
                    seen = true;
                    kp::ui::Point at;
                    ASSERT_TRUE(renderer.pointAt(row, column + 1, at));
                    kp::ui::Window *under = kp::ui::windowFromPoint(at);
                    EXPECT_TRUE(under && under->id() == 10 + i)
                        << label << " on a " << rows << "x" << columns << " screen";
                }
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
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(first.find("\x1b[2;3H\x1b[0mhello"), std::string::npos);
    screen.text(1, 2, "help!", 10, kp::tui::kReverse);
    EXPECT_EQ(screen.flush(), "\x1b[2;3H\x1b[0;7mhelp!");
    EXPECT_EQ(screen.flush(), "");
}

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
    demo.send(kF4);
    ASSERT_TRUE(demo.waitFor("Gamma"));
    demo.send(kDown);
    demo.send(kDown);
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("Pick a letter"));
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
    demo.send("alpha");
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("already exists.")) << demo.screen().text();
    demo.send(kEnter);
    ASSERT_TRUE(demo.waitFor("Saved: " + cDir.path() + "/alpha.txt")) << demo.screen().text();

    demo.resize(22, 60);
    ASSERT_TRUE(demo.waitFor("Demo")) << "laid out again after a resize";
    demo.send(kEscape);
    int status = -1;
    ASSERT_TRUE(demo.waitForExit(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(finalState(demo.transcript()),
              "name=Ann\r\nverbose=1\r\nsize=large\r\ncombo=Beta\r\nlist=1\r\ntab=1\r\nspin=4\r\nAnswer: No\r\n"
              "Opened: " + cDir.path() + "/notes.txt\r\nSaved: " + cDir.path() + "/alpha.txt\r\nresult=2\r\n");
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
    int status = -1;
    ASSERT_TRUE(demo.waitForExit(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(finalState(demo.transcript()).substr(0, 10), "name=Bob\r\n");
    EXPECT_NE(demo.transcript().find("result=2"), std::string::npos);
    EXPECT_TRUE(kytest::sameModes(demo.modesBefore(), demo.modesNow()));
}

TEST_F(TuiDemo, SigtermRestoresTheTerminal)
{
    kytest::PtyProgram demo(kytest::binPath("kytui_demo"), {cDir.path()}, 30, 100);
    ASSERT_TRUE(demo.waitFor("Demo"));
    EXPECT_TRUE(demo.screen().altScreen());
    EXPECT_FALSE(kytest::sameModes(demo.modesBefore(), demo.modesNow())) << "raw while it runs";
    demo.signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(demo.waitForExit(status));
    EXPECT_EQ(status, 128 + SIGTERM);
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
    const std::string cell = std::to_string(column + 2) + ";" + std::to_string(row + 1);
    demo.send("\x1b[<35;" + cell + "M");
    ASSERT_TRUE(demo.waitFor("Say more")) << "the hint of the control under the pointer";
    demo.send("\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m");
    ASSERT_TRUE(demo.waitFor("[x] Verbose"));
    demo.send(kEscape);
    int status = -1;
    ASSERT_TRUE(demo.waitForExit(status));
    EXPECT_NE(finalState(demo.transcript()).find("verbose=1"), std::string::npos);

    const kytest::RunResult run = kytest::runProgram(kytest::binPath("kytui_demo"), {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "There is no terminal on standard input and output to show the window in.\n");
}

} // namespace
