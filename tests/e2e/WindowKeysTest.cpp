// The viewer and the assembler's window as a person uses them in a
// terminal: every control by keyboard, Alt and a caption's marked letter,
// whole captions at the stated minimum size, the open processor list,
// colours, text as characters, Control-C and the wheel. Each case runs the
// real program on a pseudo-terminal of fixed size, every wait with a
// deadline.

#include "TerminalKeys.h"

#include "support/PtyHarness.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace kytest;
namespace fs = std::filesystem;

// The smallest terminals that show each window whole, as the README states.
constexpr int kViewerRows = 39, kViewerColumns = 140;
constexpr int kAsmRows = 33, kAsmColumns = 102;

std::string mouse(int code, const Spot &at, bool press = true)
{
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(at.column + 1) + ";" + std::to_string(at.row + 1) +
           (press ? "M" : "m");
}

void exitsCleanly(PtyProgram &program, int expected = 0)
{
    ASSERT_NO_FATAL_FAILURE(kytest::expectExit(program, expected));
    EXPECT_TRUE(sameModes(program.modesBefore(), program.modesNow()));
    EXPECT_FALSE(program.screen().altScreen());
    EXPECT_TRUE(program.screen().cursorVisible());
}

void putFile(const std::string &path, const std::string &bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, bytes);
}

// The viewer in a tree of its own: one release-notes file with the given body.
class ViewerKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cRoot = fs::canonical(cTemp.path()).string() + "/app";
        fs::create_directories(cRoot + "/Viewer");
        fs::copy_file(binPath("leafglass"), cRoot + "/Viewer/leafglass");
    }
    std::unique_ptr<PtyProgram> start(int rows = kViewerRows, int columns = kViewerColumns)
    {
        return std::make_unique<PtyProgram>(cRoot + "/Viewer/leafglass", std::vector<std::string>{}, rows, columns,
                                            cTemp.path());
    }

    TempDir cTemp;
    std::string cRoot;
};

// A click into the text pane must not trap the keyboard: Tab goes on to the
// list, whose arrows then pick the next file, and Escape still quits.
TEST_F(ViewerKeys, TheTextPaneLeavesTabAndEscapeToTheDialog)
{
    putFile(cRoot + "/a.txt", "Release Notes for First\r\nBody of the first.\r\n");
    putFile(cRoot + "/READMES/b.txt", "Release Notes for Second\r\nBody of the second.\r\n");
    auto viewer = start();
    ASSERT_TRUE(viewer->waitFor("Body of the"));
    const std::string other =
        viewer->screen().contains("Body of the first.") ? "Body of the second." : "Body of the first.";
    const Spot body = spotOf(viewer->screen(), "Body of the");
    viewer->send(mouse(0, body) + mouse(0, body, false));
    viewer->send(kTab + kDown);
    ASSERT_TRUE(viewer->waitFor(other));
    viewer->send(mouse(0, body) + mouse(0, body, false));
    viewer->send(kEscape);
    exitsCleanly(*viewer);
}

// A tab shows as blanks to the next stop, UTF-8 as its characters, and no
// control byte of a file reaches the terminal.
TEST_F(ViewerKeys, TextIsShownWithTabStopsAndUtf8Characters)
{
    putFile(cRoot + "/a.txt", "README\r\nTab\there\r\ncaf\xc3\xa9 \xe2\x82\xac 5\r\nbell\x07 esc\x1b[2J end\r\n");
    auto viewer = start();
    ASSERT_TRUE(viewer->waitFor("Tab     here"));
    ASSERT_TRUE(viewer->waitFor("caf\xc3\xa9 \xe2\x82\xac 5"));
    ASSERT_TRUE(viewer->waitFor("bell? esc?[2J end"));
    EXPECT_EQ(viewer->screen().controlBytesSeen(), 0);
    viewer->send(kEscape);
    exitsCleanly(*viewer);
}

// Control-C ends the viewer as Escape does; the wheel turns the text pane.
TEST_F(ViewerKeys, TheWheelScrollsAndControlCEndsTheProgram)
{
    std::string body = "README\r\n";
    for (int line = 1; line <= 100; ++line)
        body += "L" + std::string(line < 10 ? "00" : line < 100 ? "0" : "") + std::to_string(line) + "\r\n";
    putFile(cRoot + "/a.txt", body);
    auto viewer = start();
    ASSERT_TRUE(viewer->waitFor("L001"));
    const Spot pane = spotOf(viewer->screen(), "L001");
    viewer->send(mouse(65, pane));
    ASSERT_TRUE(viewer->waitUntil([](const TerminalScreen &s) { return !s.contains("L001") && s.contains("L004"); },
                                  "the text three lines further"));
    viewer->send(mouse(64, pane));
    ASSERT_TRUE(viewer->waitFor("L001"));
    viewer->send(kCtrlC);
    exitsCleanly(*viewer);
}

// At the stated minimum size every caption is whole and the version line
// centred under the lists; one row or column less and the viewer asks for
// a larger terminal instead of drawing its controls over one another.
TEST_F(ViewerKeys, AtItsMinimumSizeEveryCaptionIsWholeAndBelowItTheViewerSaysSo)
{
    putFile(cRoot + "/a.txt", "README\r\nBody.\r\n");
    auto viewer = start();
    for (const char *caption : {"[View Selected Help File With Browser]", " Release Notes ",
                                " Kyrandel IDE Document Viewer "})
        ASSERT_TRUE(viewer->waitFor(caption));
    // The second frame's title, longer than the frame, goes on below its top edge.
    const Spot title = spotOf(viewer->screen(), " Driver Installation and Other Help Files ");
    ASSERT_GE(title.row, 0) << viewer->screen().text();
    EXPECT_EQ(viewer->screen().row(title.row + 1).substr(static_cast<size_t>(title.column + 1), 12), "(Text Only) ");
    // The version line spans 8 to 173 dialog units: 41 cells from the third, behind the frame.
    ASSERT_TRUE(viewer->waitFor("Kyrandel IDE Document Viewer, v1.00.09"));
    const Spot version = spotOf(viewer->screen(), "Kyrandel IDE Document Viewer, v1.00.09");
    ASSERT_GE(version.row, 0) << viewer->screen().text();
    EXPECT_EQ(version.column, 1 + 2 + (41 - 38) / 2);
    EXPECT_TRUE(viewer->screen().dimAt(version.row, version.column)) << "the line is disabled";
    viewer->send(kEscape);
    exitsCleanly(*viewer);

    for (const auto &[rows, columns] : {std::pair{kViewerRows - 1, kViewerColumns}, {kViewerRows, kViewerColumns - 1}}) {
        auto small = start(rows, columns);
        ASSERT_TRUE(small->waitFor("140 x 39 (columns x rows)"));
        EXPECT_FALSE(small->screen().contains("Release Notes")) << small->screen().text();
        small->send(kEscape);
        exitsCleanly(*small);
    }
}

// The assembler's window from a folder of its own, with settings given.
class AsmKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cFolder = fs::canonical(cTemp.path()).string();
        fs::copy_file(binPath("kyasmwin"), cFolder + "/kyasmwin");
        fs::permissions(cFolder + "/kyasmwin", fs::perms::owner_all);
    }
    std::unique_ptr<PtyProgram> start(const std::string &settings, int rows = kAsmRows, int columns = kAsmColumns,
                                      const std::vector<std::string> &environment = {})
    {
        writeFile(cFolder + "/Kyrandel.INI", "[KYASMWIN]\r\n" + settings);
        auto program = std::make_unique<PtyProgram>(cFolder + "/kyasmwin", std::vector<std::string>{}, rows, columns,
                                                    cFolder, environment);
        // The whole window drawn, down to its last buttons.
        if (rows >= kAsmRows && columns >= kAsmColumns) {
            EXPECT_TRUE(program->waitFor("Source File Name:"));
            EXPECT_TRUE(program->waitFor("[Help]"));
        }
        return program;
    }
    std::string settings() const { return readFile(cFolder + "/Kyrandel.INI"); }

    TempDir cTemp;
    std::string cFolder;
};

// Tab enters the radix group at the chosen item, so Down picks the next
// radix; Shift-Tab leaves the group for Browse.
TEST_F(AsmKeys, TabEntersARadioGroupAtItsChoice)
{
    auto asmwin = start("Radix=1\r\n");
    ASSERT_TRUE(asmwin->waitFor("(*) Hexadecimal"));
    // From Assemble past Exit and Help to the source name, Browse, the radix group.
    asmwin->send(kTab + kTab + kTab + kTab + kTab);
    ASSERT_TRUE(asmwin->waitFor("Override source file radix."));
    ASSERT_TRUE(asmwin->waitUntil([](const TerminalScreen &s) { return chosen(s, "(*) Hexadecimal"); },
                                  "the focus on the chosen radix"));
    asmwin->send(kDown);
    ASSERT_TRUE(asmwin->waitFor("(*) Decimal"));
    asmwin->send(kBackTab);
    ASSERT_TRUE(asmwin->waitFor("Look for a source file name."));
    ASSERT_TRUE(asmwin->waitUntil([](const TerminalScreen &s) { return chosen(s, "[Browse...]"); },
                                  "the focus on Browse"));
    asmwin->send(kTab + kTab);
    ASSERT_TRUE(asmwin->waitFor("Override source file warning level."));
    asmwin->send(kEscape);
    exitsCleanly(*asmwin);
    EXPECT_NE(settings().find("Radix=2\r\n"), std::string::npos) << settings();
}

// Alt and the marked letter (Escape and the letter, as terminals send it)
// press Browse; in the file dialog Enter opens a folder, a pattern filters
// the list, the name typed over the pattern is the one chosen; Alt+E exits.
TEST_F(AsmKeys, MarkedLettersAndTheFileDialogWorkByKeys)
{
    writeFile(cFolder + "/top.asm", "");
    writeFile(cFolder + "/top.inc", "");
    fs::create_directories(cFolder + "/sub");
    writeFile(cFolder + "/sub/low.asm", "");
    writeFile(cFolder + "/sub/low.inc", "");
    auto asmwin = start("SourceFile=old.asm\r\n");
    const Spot browse = spotOf(asmwin->screen(), "[Browse...]");
    ASSERT_GE(browse.row, 0);
    EXPECT_TRUE(asmwin->screen().underlineAt(browse.row, browse.column + 1)) << "B of Browse";
    EXPECT_FALSE(asmwin->screen().underlineAt(browse.row, browse.column + 2));
    const Spot exit = spotOf(asmwin->screen(), "[Exit]");
    EXPECT_TRUE(asmwin->screen().underlineAt(exit.row, exit.column + 1)) << "E of Exit";

    asmwin->send(kEscape + "b");
    ASSERT_TRUE(asmwin->waitFor("File name:"));
    // The dialog opens with the pattern of assembly sources in force.
    ASSERT_TRUE(asmwin->waitFor("top.asm"));
    EXPECT_FALSE(asmwin->screen().contains("top.inc"));
    // To the list: Enter on the folder opens it.
    asmwin->send(kBackTab + kDown + kDown);
    ASSERT_TRUE(asmwin->waitUntil([](const TerminalScreen &s) { return chosen(s, "sub/"); }, "sub/ chosen"));
    asmwin->send(kEnter);
    ASSERT_TRUE(asmwin->waitFor("low.asm"));
    ASSERT_TRUE(asmwin->waitFor(cFolder + "/sub"));
    // A pattern typed in filters the list and is no file's name.
    asmwin->send(kTab + "*.inc" + kEnter);
    ASSERT_TRUE(asmwin->waitUntil(
        [](const TerminalScreen &s) { return s.contains("low.inc") && !s.contains("low.asm") && s.contains("File name:"); },
        "the list of *.inc"));
    // The name typed over the selected pattern replaces it.
    asmwin->send("low.inc" + kEnter);
    ASSERT_TRUE(asmwin->waitUntil([](const TerminalScreen &s) { return !s.contains("File name:"); }, "the dialog closed"));
    ASSERT_TRUE(asmwin->waitFor(cFolder + "/sub/low.inc"));

    asmwin->send(kEscape + "e");
    exitsCleanly(*asmwin);
    EXPECT_NE(settings().find("SourceFile=" + cFolder + "/sub/low.inc\r\n"), std::string::npos) << settings();
}

// Typing into the source name just reached by Tab replaces its text.
TEST_F(AsmKeys, TypingIntoAFreshlyFocusedFieldReplacesIt)
{
    auto asmwin = start("SourceFile=old.asm\r\nTabSize=8\r\n");
    asmwin->send(kTab + kTab + kTab);
    ASSERT_TRUE(asmwin->waitFor("Enter your source file name."));
    asmwin->send("new.asm");
    ASSERT_TRUE(asmwin->waitFor("new.asm"));
    EXPECT_FALSE(asmwin->screen().contains("old.asm")) << asmwin->screen().text();
    // The tab size too: 12 in place of 8.
    for (int i = 0; i < 13; ++i)
        asmwin->send(kTab);
    ASSERT_TRUE(asmwin->waitFor("Set list file tab size."));
    asmwin->send("12" + kCtrlC);
    exitsCleanly(*asmwin);
    EXPECT_NE(settings().find("SourceFile=new.asm\r\n"), std::string::npos) << settings();
    EXPECT_NE(settings().find("TabSize=12\r\n"), std::string::npos) << settings();
}

// The processor list opens with nine rows in a frame, inside the window,
// leaving the buttons below it whole.
TEST_F(AsmKeys, TheProcessorListShowsNineRowsInAFrame)
{
    auto asmwin = start("");
    // From Assemble past Exit, Help, the source name, Browse, the four radio
    // groups and the six check boxes.
    for (int i = 0; i < 15; ++i)
        asmwin->send(kTab);
    ASSERT_TRUE(asmwin->waitFor("Override source file processor."));
    asmwin->send(kF4);
    ASSERT_TRUE(asmwin->waitFor("|Default "));
    const TerminalScreen &screen = asmwin->screen();
    Spot first = spotOf(screen, "|Default ");
    ++first.column;
    const Spot box = spotOf(screen, "Processor:");
    EXPECT_TRUE(screen.reverseAt(first.row, first.column)) << "the choice";
    // The frame's top edge above the first row and its bottom edge nine rows down.
    EXPECT_EQ(screen.row(first.row - 1).substr(static_cast<size_t>(first.column - 1), 3), "+--");
    EXPECT_EQ(screen.row(first.row + 9).substr(static_cast<size_t>(first.column - 1), 3), "+--");
    for (int row = first.row; row < first.row + 9; ++row)
        EXPECT_EQ(screen.row(row)[static_cast<size_t>(first.column - 1)], '|') << screen.text();
    EXPECT_GT(first.row, box.row);
    for (const char *button : {"<Assemble>", "[Exit]", "[Help]"})
        EXPECT_TRUE(screen.contains(button)) << button << "\n" << screen.text();
    asmwin->send(kEscape + kEscape);
    exitsCleanly(*asmwin);
}

// The status window's gauge is lime green after a good assembly and red
// after a failed one; with NO_COLOR no colour is written at all.
TEST_F(AsmKeys, TheGaugeIsGreenOnSuccessRedOtherwiseAndNoColorTurnsColoursOff)
{
    struct Case
    {
        const char *source;
        const char *outcome;
        std::vector<std::string> environment;
        int color;
    } cases[] = {
        {"  PROCESSOR 2R1044\r\n  DATA 10\r\n  END\r\n", "Assembly Successful.", {}, 32},
        {"  PROCESSOR 2R1044\r\n  BOGUS 10\r\n  END\r\n", "Errors Found.", {}, 31},
        {"  PROCESSOR 2R1044\r\n  DATA 10\r\n  END\r\n", "Assembly Successful.", {"NO_COLOR=1"}, -1},
    };
    for (const Case &c : cases) {
        writeFile(cFolder + "/prog.asm", c.source);
        auto asmwin = start("SourceFile=prog.asm\r\n", kAsmRows, kAsmColumns, c.environment);
        asmwin->send(kEnter);
        ASSERT_TRUE(asmwin->waitFor(c.outcome));
        const Spot bar = spotOf(asmwin->screen(), "[####");
        ASSERT_GE(bar.row, 0) << asmwin->screen().text();
        EXPECT_EQ(asmwin->screen().foregroundAt(bar.row, bar.column + 1), c.color) << c.outcome;
        EXPECT_EQ(asmwin->screen().colorSeen(), c.color >= 0);
        asmwin->send(kEnter);
        int status = -1;
        ASSERT_TRUE(asmwin->waitForExit(status));
    }
}

// At the stated minimum size every caption of the window is whole, and a
// click on a tab's label in the help dialog turns to its page; one column
// less and the window asks for a larger terminal, ignoring all but Escape.
TEST_F(AsmKeys, AtItsMinimumSizeEveryCaptionIsWholeAndBelowItTheWindowSaysSo)
{
    auto asmwin = start("");
    for (const char *caption :
         {"Source File Name:", "[Browse...]", " Radix: ", " Warning Level: ", " Hex Output ", " Macro Expansion: ",
          " Generated Files: ", "[ ] Cross Reference File", "Case Sensitive", "Extended Mode", "Processor:",
          "Tab Size:", "Extra Options:", "Save Settings on Exit", "<Assemble>", "[Exit]", "[Help]",
          "( ) Warnings and Errors", "( ) Errors Only"})
        EXPECT_TRUE(asmwin->screen().contains(caption)) << caption << "\n" << asmwin->screen().text();
    asmwin->send(kEscape + "h");
    ASSERT_TRUE(asmwin->waitFor(" FAQ "));
    for (const char *tab : {" Introduction ", " Selecting a File ", " Setting Options ", " Extra Options ",
                            " Assemble ", " Exit "})
        EXPECT_TRUE(asmwin->screen().contains(tab)) << tab;
    const Spot faq = spotOf(asmwin->screen(), " FAQ ");
    asmwin->send(mouse(0, Spot{faq.row, faq.column + 2}) + mouse(0, Spot{faq.row, faq.column + 2}, false));
    ASSERT_TRUE(asmwin->waitFor("Where are the error messages?"));
    asmwin->send(kEscape + kEscape);
    exitsCleanly(*asmwin);

    auto small = start("SourceFile=x.asm\r\n", kAsmRows, kAsmColumns - 1);
    ASSERT_TRUE(small->waitFor("102 x 33 (columns x rows)"));
    small->send(kEnter + "\t\tzz");
    small->send(kEscape);
    exitsCleanly(*small);
    EXPECT_FALSE(fileExists(cFolder + "/x.ERR")) << "Enter assembled nothing";
}

} // namespace
