// Dialog 107 driven through the widget model: start-up, the two lists, the
// browser button, closing, and the start-up failures.

#include "Leafglass.h"
#include "ViewerDialog.h"
#include "ViewerTree.h"
#include "support/RunProgram.h"

#include "UtAssert.h"

#include "sys/Launcher.h"
#include "ui/Controls.h"
#include "ui/Gestures.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kp::ui;
using Texts = std::vector<std::string>;

// Stands in for the program starter: it starts nothing, notes what it was asked for and gives the
// answer set in cSucceeds.
class FakeLauncher : public kp::sys::Launcher
{
public:
    bool launch(const std::string &program, const std::vector<std::string> &args) override
    {
        // Program and arguments go into one flat list, so two launches appear one behind the
        // other. They are noted before the answer is given, so failed attempts show up as well.
        cStarted.push_back(program);
        cStarted.insert(cStarted.end(), args.begin(), args.end());
        return cSucceeds;
    }
    Texts cStarted;
    bool cSucceeds = true;
};

// A factory that cannot load, or that loads but serves no box.
class BrokenPanes : public TextPaneFactory
{
public:
    explicit BrokenPanes(bool loads) : cLoads(loads) {}
    bool load() override { return cLoads; }
    // With loads set to true, start-up gets past load() and fails here, which reaches the second
    // of its two errors.
    std::unique_ptr<TextPane> makePane(Window &) override { return nullptr; }

private:
    bool cLoads;
};

// Runs the program in-process over a temporary folder, with the message boxes and the launcher
// replaced. Both are global settings, so the constructor installs them and the destructor takes
// them out again.
class ViewerDialogTest : public ::testing::Test
{
protected:
    // Whatever the scripted boxes report through this callback turns into a test failure.
    ViewerDialogTest() : cBoxes([](const std::string &what) { ADD_FAILURE() << what; })
    {
        // Clears what an earlier test may have left in the global UI state before the services are
        // installed.
        resetUi();
        setMessageBoxService(&cBoxes);
        kp::sys::setLauncher(&cLauncher);
        // The folder is only named here. The tests fill it, which lets some of them start with few
        // files or none.
        cRoot = fs::canonical(cTemp.path()).string() + "/R";
    }
    ~ViewerDialogTest() override
    {
        // The program goes first, while the services it may call are still in place. The global
        // pointers are then cleared, because the members they point to die right after this body.
        cProgram.reset();
        kp::sys::setLauncher(nullptr);
        setMessageBoxService(nullptr);
        resetUi();
        // Catches the opposite of an unexpected box: one that a test scripted and the program
        // never showed.
        EXPECT_EQ(cBoxes.pending(), 0u) << "an expected message box never came";
    }

    // Gives back what Leafglass::start returned, null when start-up failed. The queue is emptied
    // first, so the test sees the state after the start-up messages.
    Dialog *start(TextPaneFactory &panes)
    {
        // On a second call within a test the new program is made before the old one is destroyed.
        cProgram = std::make_unique<Leafglass>(panes, cRoot);
        Dialog *dialog = cProgram->start();
        pumpUntilIdle();
        return dialog;
    }
    Dialog &startWithTree()
    {
        kytest::writeViewerTree(cRoot);
        Dialog *dialog = start(cPanes);
        // The result is handed out as a reference, so a failed start has to stop here.
        KY_ASSERT(dialog != nullptr);
        return *dialog;
    }

    // The id must be that of a list box: for another kind of control the cast gives null.
    static ListBox &list(Dialog &dialog, int id) { return *dynamic_cast<ListBox *>(dialog.item(id)); }
    static RichEdit &box(Dialog &dialog) { return *dynamic_cast<RichEdit *>(dialog.item(IDC_TEXT_BOX)); }
    static Texts items(Dialog &dialog, int id)
    {
        Texts texts;
        for (const ListItem &item : list(dialog, id).items())
            texts.push_back(item.text);
        return texts;
    }

    kytest::TempDir cTemp;
    std::string cRoot;
    ScriptedMessageBoxes cBoxes;
    FakeLauncher cLauncher;
    RichEditPanes cPanes;
    std::unique_ptr<Leafglass> cProgram;
};

TEST_F(ViewerDialogTest, TemplateHoldsTheControlsOfTheViewer)
{
    const DialogTemplate t = viewerDialogTemplate();
    EXPECT_EQ(t.caption, "Kyrandel IDE Document Viewer");
    EXPECT_EQ(t.cx, 551);
    EXPECT_EQ(t.cy, 294);
    EXPECT_EQ(t.fontName, "MS Shell Dlg");
    Dialog &dialog = startWithTree();
    EXPECT_EQ(dialog.text(), "Kyrandel IDE Document Viewer");
    EXPECT_EQ(dialog.item(IDC_BROWSER)->text(), "View Selected Help File With Browser");
    EXPECT_EQ(dialog.item(IDC_TEXT_BOX)->className(), "RichEdit20A");
    EXPECT_TRUE(box(dialog).readOnly());
    EXPECT_TRUE(box(dialog).multiLine());
    for (int id : {IDC_TEXT_LIST, IDC_HTML_LIST}) {
        EXPECT_TRUE(list(dialog, id).hasStyle(WS_TABSTOP | LBS_NOTIFY | WS_BORDER));
        // A row's number is used directly as the number of its file. Sorted, "Backup" would move
        // to row 0, and choosing it would show the README.
        EXPECT_FALSE(list(dialog, id).sorted()) << "item numbers are entry numbers";
    }
    // Labels have negative ids, which is how they are picked out among the children. The
    // comparison also fixes their order and shows that just the version line is disabled.
    Texts statics;
    for (Window *child : dialog.children())
        if (child->id() < 0)
            statics.push_back(child->text() + (child->isEnabled() ? "" : " (disabled)"));
    EXPECT_EQ(statics, (Texts{"Release Notes", "Driver Installation and Other Help Files (Text Only)",
                              "Kyrandel IDE Document Viewer, v1.00.09 (disabled)"}));
}

TEST_F(ViewerDialogTest, StartUpListsTheFilesAndShowsTheFirstNote)
{
    Dialog &dialog = startWithTree();
    EXPECT_EQ(items(dialog, IDC_TEXT_LIST), (Texts{"README", "Backup", "X", "IDE 8.0"}));
    EXPECT_EQ(items(dialog, IDC_HTML_LIST), (Texts{"Help Page", "Odd"}));
    EXPECT_EQ(list(dialog, IDC_TEXT_LIST).curSel(), 0);
    // No row is selected here: one list at a time carries the selection, and at the start it is
    // the release notes.
    EXPECT_EQ(list(dialog, IDC_HTML_LIST).curSel(), -1);
    EXPECT_EQ(getFocus(), dialog.item(IDC_TEXT_LIST));
    EXPECT_EQ(box(dialog).faceName(), "Courier New");
    EXPECT_EQ(box(dialog).text(), "README\r\nRead me first.\r\n");
    // Inserting text leaves the caret behind it, so it has to be moved back for the file to show
    // from its top.
    EXPECT_EQ(box(dialog).caret(), 0u);
    EXPECT_FALSE(dialog.item(IDC_BROWSER)->isEnabled());
    // The widest title and a character on either side.
    EXPECT_EQ(list(dialog, IDC_TEXT_LIST).horizontalExtent(), 9 * 6);
    // "Help Page" has 9 characters, and 2 more make 11, at 6 units each 66. In the other list "IDE
    // 8.0" has 7, which gives 9 and 54.
    EXPECT_EQ(list(dialog, IDC_HTML_LIST).horizontalExtent(), 11 * 6);
}

TEST_F(ViewerDialogTest, ListsClearEachOtherAndTheButtonOpensTheHelpFile)
{
    Dialog &dialog = startWithTree();
    gesture::selectListItems(list(dialog, IDC_HTML_LIST), {0});
    // Clearing the other list must not count as a choice there; otherwise a release note would
    // replace the page that is checked below.
    EXPECT_EQ(list(dialog, IDC_TEXT_LIST).curSel(), -1);
    EXPECT_TRUE(dialog.item(IDC_BROWSER)->isEnabled());
    EXPECT_EQ(box(dialog).faceName(), "MS Sans Serif");
    // The closing title tag breaks twice, which puts an empty line between title and body.
    EXPECT_EQ(box(dialog).text(), "Help Page\r\n\r\nWelcome to help");

    gesture::click(*dialog.item(IDC_BROWSER));
    EXPECT_EQ(cLauncher.cStarted, (Texts{"xdg-open", cRoot + "/Docs/help.html"})) << "the path in its own case";

    gesture::selectListItems(list(dialog, IDC_TEXT_LIST), {2});
    EXPECT_EQ(list(dialog, IDC_HTML_LIST).curSel(), -1);
    EXPECT_FALSE(dialog.item(IDC_BROWSER)->isEnabled());
    EXPECT_EQ(box(dialog).faceName(), "Courier New");
    EXPECT_EQ(box(dialog).text(), "README - RELEASE NOTES FOR X\r\nNotes on X.\r\n");
}

TEST_F(ViewerDialogTest, FocusShowsTheRememberedFileOfEachList)
{
    Dialog &dialog = startWithTree();
    // One choice in each list, so that both have a row to remember. The second choice clears the
    // first list's visible selection but not its remembered row.
    gesture::selectListItems(list(dialog, IDC_HTML_LIST), {1});
    gesture::selectListItems(list(dialog, IDC_TEXT_LIST), {3});
    EXPECT_EQ(box(dialog).text(), "Release Notes for Kyrandel(R) IDE 8.0\r\nFixed everything.\r\n");

    // Tab to the HTML list: its remembered page again, the button on.
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(getFocus(), dialog.item(IDC_HTML_LIST));
    EXPECT_EQ(list(dialog, IDC_HTML_LIST).curSel(), 1);
    EXPECT_EQ(list(dialog, IDC_TEXT_LIST).curSel(), -1);
    EXPECT_EQ(box(dialog).text(), "Odd\r\n\r\nOdd body text");
    EXPECT_TRUE(dialog.item(IDC_BROWSER)->isEnabled());

    // On over the button and round to the release notes.
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(getFocus(), dialog.item(IDC_BROWSER));
    // Return presses the focused button. It opens the remembered page, row 1, although the focus
    // has left the list.
    gesture::keyDown(VK_RETURN);
    EXPECT_EQ(cLauncher.cStarted, (Texts{"xdg-open", cRoot + "/Docs/page.htlm"}));
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(getFocus(), dialog.item(IDC_TEXT_LIST));
    EXPECT_EQ(list(dialog, IDC_TEXT_LIST).curSel(), 3);
    EXPECT_EQ(list(dialog, IDC_HTML_LIST).curSel(), -1);
    EXPECT_FALSE(dialog.item(IDC_BROWSER)->isEnabled());
    EXPECT_EQ(box(dialog).text(), "Release Notes for Kyrandel(R) IDE 8.0\r\nFixed everything.\r\n");

    // Arrows move within the focused list.
    gesture::keyDown(VK_UP);
    EXPECT_EQ(box(dialog).text(), "README - RELEASE NOTES FOR X\r\nNotes on X.\r\n");
}

TEST_F(ViewerDialogTest, FilesGoneSinceTheScanAreNotAvailable)
{
    Dialog &dialog = startWithTree();
    // These are row 3 of the notes and row 1 of the help files. Both are in the lists already, and
    // the failure appears when they are selected, since a file is read anew for showing.
    fs::remove(cRoot + "/rel.txt");
    fs::remove(cRoot + "/Docs/page.htlm");
    gesture::selectListItems(list(dialog, IDC_TEXT_LIST), {3});
    EXPECT_EQ(box(dialog).text(), "ReadMe not available.");
    gesture::selectListItems(list(dialog, IDC_HTML_LIST), {1});
    EXPECT_EQ(box(dialog).text(), "HTML not available.");
    EXPECT_EQ(items(dialog, IDC_TEXT_LIST).size(), 4u) << "the lists stay as they are";
}

TEST_F(ViewerDialogTest, EmptyHelpListFocusedEnablesAButtonThatDoesNothing)
{
    // A single release note and no help file: the program starts normally, but the HTML list is
    // empty.
    kytest::putFile(cRoot + "/rel.txt", "Release Notes for X\r\n");
    Dialog *dialog = start(cPanes);
    ASSERT_NE(dialog, nullptr);
    gesture::keyDown(VK_TAB);
    EXPECT_EQ(getFocus(), dialog->item(IDC_HTML_LIST));
    EXPECT_EQ(box(*dialog).text(), "HTML not available.");
    EXPECT_EQ(box(*dialog).faceName(), "MS Sans Serif");
    // The button goes on with the focus in the HTML list, whether or not that list has an entry.
    // The click then finds no path to open, so nothing is launched.
    EXPECT_TRUE(dialog->item(IDC_BROWSER)->isEnabled());
    gesture::click(*dialog->item(IDC_BROWSER));
    EXPECT_TRUE(cLauncher.cStarted.empty());
}

TEST_F(ViewerDialogTest, NothingFoundShowsNothing)
{
    // The root exists but holds nothing to list, which is not a start-up failure: the dialog opens
    // as usual.
    fs::create_directories(cRoot + "/Viewer");
    Dialog *dialog = start(cPanes);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(list(*dialog, IDC_TEXT_LIST).count(), 0);
    EXPECT_EQ(box(*dialog).text(), "");
    // Showing a file from an empty table does not touch the box, so the face has to be set apart
    // from that.
    EXPECT_EQ(box(*dialog).faceName(), "Courier New");
}

TEST_F(ViewerDialogTest, BrowserThatCannotStartShowsNothing)
{
    Dialog &dialog = startWithTree();
    // Set after start-up and before the click; from here on the launcher refuses, and the second
    // opener gets its turn.
    cLauncher.cSucceeds = false;
    gesture::selectListItems(list(dialog, IDC_HTML_LIST), {0});
    gesture::click(*dialog.item(IDC_BROWSER));
    // Both openers were tried; no box came (the script would fail on one).
    EXPECT_EQ(cLauncher.cStarted, (Texts{"xdg-open", cRoot + "/Docs/help.html", "gio", "open",
                                         cRoot + "/Docs/help.html"}));
    EXPECT_TRUE(cBoxes.shown().empty());
    EXPECT_TRUE(isWindow(&dialog));
}

TEST_F(ViewerDialogTest, CloseRequestAndEscapeEndTheProgram)
{
    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "close request");
        // Each round starts a new program, as the round before has ended its own.
        Dialog &dialog = startWithTree();
        if (byEscape)
            gesture::keyDown(VK_ESCAPE);
        else
            sendMessage(&dialog, WM_CLOSE);
        // The end is completed by messages still in the queue, so the checks have to wait for
        // them.
        pumpUntilIdle();
        // The window is expected to be gone, so from here on the reference may serve only for its
        // address.
        EXPECT_FALSE(isWindow(&dialog));
        EXPECT_TRUE(cProgram->ended());
        EXPECT_EQ(cProgram->exitCode(), 0);
        EXPECT_TRUE(topLevelWindows().empty()) << "the hidden owner window went too";
    }
}

TEST_F(ViewerDialogTest, StartUpFailuresSayWhyAndEnd)
{
    struct Case
    {
        // Chooses the stage that fails: false stops at loading the library, true at making the
        // text box.
        bool loads;
        const char *text;
        uint32_t type;
    };
    for (const Case &c : {Case{false, "ERROR: Could not load the RICHED32.DLL library.", MB_OK | MB_ICONERROR},
                          Case{true, "ERROR: Could not open this application.", MB_OK | MB_ICONWARNING}}) {
        SCOPED_TRACE(c.text);
        kytest::writeViewerTree(cRoot);
        BrokenPanes panes(c.loads);
        // Has to be scripted before the start, because the box comes up during it. The script
        // gives the answer, OK, along with the expected text, caption and type.
        cBoxes.expect(c.text, IDOK, std::string("Leafglass"), c.type);
        EXPECT_EQ(start(panes), nullptr);
        EXPECT_TRUE(cProgram->ended());
        // A failed start also ends with 0, so the box is the only sign of the failure.
        EXPECT_EQ(cProgram->exitCode(), 0);
        EXPECT_TRUE(topLevelWindows().empty());
    }
}

} // namespace
