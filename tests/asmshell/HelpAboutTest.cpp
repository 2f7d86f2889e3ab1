// The help dialog and the about box, run modally by a script.

#include "ShellFixture.h"

#include "FormAbout.h"
#include "FormHelpDlg.h"

#include "ui/Controls.h"
#include "ui/Gestures.h"

namespace {

using namespace kp::ui;
using shelltest::ShellTest;

using HelpTest = ShellTest;

// Turns the modal window a script step receives into the Dialog it is, so that the step can reach
// its controls by id. The window passed in must really be a Dialog.
Dialog &asDialog(Window &window)
{
    auto *dialog = dynamic_cast<Dialog *>(&window);
    EXPECT_NE(dialog, nullptr);
    return *dialog;
}

// The page shown: the only visible text of the notebook.
int shownPage(Dialog &help)
{
    // Stays -1 when no page is visible, so a caller comparing with a page number fails in that
    // case too.
    int shown = -1;
    for (Window *page : TFormHelpDlg::notebook(help).children())
        if (page->isVisible()) {
            EXPECT_EQ(shown, -1) << "two pages shown";
            // Page ids run upwards from kFirstPage, so the difference is the page number counted
            // from 0, the same count the tabs use.
            shown = page->id() - TFormHelpDlg::kFirstPage;
        }
    return shown;
}

TEST_F(HelpTest, SevenPagesChosenByTheirTabs)
{
    // The script has to be queued before ShowModal, which returns only once the dialog has closed.
    cDriver.then([](Window &modal) {
        Dialog &help = asDialog(modal);
        EXPECT_EQ(help.text(), "KYASM v4.00 - Tessovar Technology, Inc.");
        EXPECT_EQ(help.rect().width(), 600);
        EXPECT_EQ(help.rect().height(), 400);
        TabControl &tabs = TFormHelpDlg::tabSet(help);
        std::vector<std::string> names;
        for (const TabItem &item : tabs.items())
            names.push_back(item.text);
        EXPECT_EQ(names, (std::vector<std::string>{"Introduction", "Selecting a File", "Setting Options",
                                                   "Extra Options", "Assemble", "Exit", "FAQ"}));
        // The page number given to ShowModal below, 2, must arrive at the tabs and the notebook
        // alike.
        EXPECT_EQ(tabs.curSel(), 2);
        EXPECT_EQ(shownPage(help), 2);
        for (int page = 0; page < TFormHelpDlg::kPageCount; ++page) {
            auto *text = dynamic_cast<Edit *>(help.item(TFormHelpDlg::kNotebook)->child(TFormHelpDlg::kFirstPage + page));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->readOnly());
            EXPECT_TRUE(text->multiLine());
            EXPECT_FALSE(text->text().empty());
        }
        // A click on a tab has to move the notebook as well; tab 5 is "Exit", the sixth name in
        // the list above.
        gesture::selectTab(tabs, 5);
        EXPECT_EQ(tabs.curSel(), 5);
        EXPECT_EQ(shownPage(help), 5);
        EXPECT_EQ(help.item(TFormHelpDlg::kOKBtn)->text(), "&OK");
        EXPECT_EQ(help.item(TFormHelpDlg::kAbout)->text(), "&About");
        gesture::click(*help.item(TFormHelpDlg::kOKBtn));
    });
    TFormHelpDlg::ShowModal(nullptr, 2);
    EXPECT_TRUE(topLevelWindows().empty());
}

TEST_F(HelpTest, AboutShowsTheProductAndVersion)
{
    // The about box comes up while the help dialog is still open. The driver takes a step off its
    // queue before running it, so the about box gets the next step and not this one again.
    cDriver.then([](Window &modal) { gesture::click(*asDialog(modal).item(TFormHelpDlg::kAbout)); });
    cDriver.then([](Window &modal) {
        Dialog &about = asDialog(modal);
        EXPECT_EQ(about.text(), " About KYASM");
        EXPECT_EQ(about.item(TFormAbout::kProductName)->text(), "KYASM for Windows 9x");
        EXPECT_EQ(about.item(TFormAbout::kVersion)->text(), "Version 4.00");
        EXPECT_EQ(about.item(TFormAbout::kOKButton)->text(), "&OK");
        // Return closes the about box through its OK button, and the third step then finds the
        // help dialog as the modal window again.
        gesture::keyDown(VK_RETURN);
    });
    // Back in the help dialog; Escape closes it.
    cDriver.then([](Window &modal) {
        EXPECT_EQ(asDialog(modal).item(TFormHelpDlg::kAbout)->text(), "&About");
        gesture::keyDown(VK_ESCAPE);
    });
    TFormHelpDlg::ShowModal(nullptr, 0);
}

} // namespace
