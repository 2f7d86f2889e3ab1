// A test-only program: one dialog holding every control kind, shown in the
// terminal front end. It prints the controls' final state on exit, so a
// scripted terminal run can check what its keys did. An optional argument
// is the folder the file dialogs start in.

#include "tui/FrontEnd.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Services.h"

#include <cstdio>
#include <unistd.h>
#include <string>

using namespace kp::ui;

namespace {

// These ids tie the template, demoProc and the printing in main together: all three find a control
// by its number, so a control that is read or handled needs its own. Items that nothing looks up
// have -1.
enum {
    kName = 101,
    kVerbose = 102,
    kSmall = 103,
    kLarge = 104,
    kCombo = 105,
    kList = 106,
    kTabs = 107,
    kGauge = 108,
    kSpin = 109,
    kNotes = 110,
    kPicture = 111,
    kPages = 112,
    kAsk = 120,
    kOpen = 121,
    kSave = 122,
    kAnswer = 130,
    kOpened = 131,
    kSaved = 132,
    kHints = 140,
    kTip = 141,
};

// The combo box, list, tabs, gauge and page container have no content here; demoProc fills them on
// WM_INITDIALOG. Small carries WS_GROUP and Large does not, which by the dialog convention puts
// both radio buttons in one group. The three "none" texts are what main prints when the matching
// button was never used.
DialogTemplate demoTemplate()
{
    DialogTemplate t{"Demo", 0, 0, 300, 210, WS_CAPTION, "MS Sans Serif", 8, {}};
    t.items = {
        {-1, ControlKind::Static, "Name:", 8, 8, 30, 8, 0, "", ""},
        {kName, ControlKind::Edit, "", 40, 6, 80, 12, WS_TABSTOP, "Type your name", ""},
        {-1, ControlKind::GroupBox, "Options", 130, 2, 160, 48, 0, "", ""},
        {kVerbose, ControlKind::CheckBox, "Verbose", 136, 12, 60, 10, WS_TABSTOP, "Say more", ""},
        {kSmall, ControlKind::RadioButton, "Small", 136, 26, 50, 10, WS_TABSTOP | WS_GROUP, "Small size", ""},
        {kLarge, ControlKind::RadioButton, "Large", 196, 26, 50, 10, 0, "Large size", ""},
        {kCombo, ControlKind::ComboBox, "", 8, 24, 112, 60, WS_TABSTOP | CBS_DROPDOWNLIST, "Pick a letter", ""},
        {kList, ControlKind::ListBox, "", 8, 40, 112, 32, WS_TABSTOP | LBS_NOTIFY, "Pick a number", ""},
        {kTabs, ControlKind::TabControl, "", 8, 78, 112, 30, WS_TABSTOP, "Pick a page", ""},
        {kGauge, ControlKind::Gauge, "", 130, 56, 100, 10, 0, "", ""},
        {kSpin, ControlKind::SpinBox, "3", 240, 56, 40, 12, WS_TABSTOP, "Count", ""},
        {kNotes, ControlKind::RichEdit, "Line 1\r\nLine 2\r\nLine 3\r\nLine 4", 130, 72, 160, 36, ES_READONLY, "", ""},
        {kPicture, ControlKind::Picture, "logo", 8, 112, 40, 10, 0, "", ""},
        {kPages, ControlKind::PageContainer, "", 60, 112, 60, 10, 0, "", ""},
        {kAsk, ControlKind::PushButton, "&Ask", 130, 114, 50, 14, WS_TABSTOP, "Ask a question", ""},
        {kOpen, ControlKind::PushButton, "&Open...", 184, 114, 50, 14, WS_TABSTOP, "Open a file", ""},
        {kSave, ControlKind::PushButton, "&Save...", 238, 114, 50, 14, WS_TABSTOP, "Save a file", ""},
        {kAnswer, ControlKind::Static, "Answer: none", 8, 134, 280, 8, 0, "", ""},
        {kOpened, ControlKind::Static, "Opened: none", 8, 144, 280, 8, 0, "", ""},
        {kSaved, ControlKind::Static, "Saved: none", 8, 154, 280, 8, 0, "", ""},
        {kHints, ControlKind::StatusPanel, "", 8, 166, 280, 8, 0, "", ""},
        {kTip, ControlKind::ToolTip, "", 0, 0, 60, 10, 0, "", ""},
        {IDOK, ControlKind::DefPushButton, "OK", 184, 186, 50, 14, WS_TABSTOP, "Close and keep", ""},
        {IDCANCEL, ControlKind::PushButton, "Cancel", 238, 186, 50, 14, WS_TABSTOP, "Close", ""},
    };
    return t;
}

// Stays empty unless main gets a folder argument; demoProc passes it to both file dialogs.
std::string gFolder;

// Returns 1 for a message it handled and 0 for the rest. The casts below are unchecked, so the
// kind of a control in demoTemplate and the class named here must change together.
intptr_t demoProc(Dialog &dialog, uint32_t message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        auto &combo = *static_cast<ComboBox *>(dialog.item(kCombo));
        for (const char *item : {"Alpha", "Beta", "Gamma"})
            combo.addString(item);
        auto &list = *static_cast<ListBox *>(dialog.item(kList));
        for (const char *item : {"One", "Two", "Three"})
            list.addString(item);
        auto &tabs = *static_cast<TabControl *>(dialog.item(kTabs));
        tabs.insertItem(0, "First");
        tabs.insertItem(1, "Second");
        auto &gauge = *static_cast<Gauge *>(dialog.item(kGauge));
        gauge.setPosition(40);
        // The template's starting text "3" lies inside this range.
        static_cast<SpinBox *>(dialog.item(kSpin))->setRange(0, 9);
        // One button of the pair starts checked, so main can derive the size from Large alone.
        static_cast<Button *>(dialog.item(kSmall))->setChecked(true);
        auto &pages = *static_cast<PageContainer *>(dialog.item(kPages));
        // The page is a child of the container, not of the dialog, so its id 1 belongs among the
        // container's children. It is created before setActivePage so that index 0 has a page to
        // refer to.
        pages.create<Static>(&pages, 1, "page one", WS_CHILD | WS_VISIBLE, Rect{0, 0, 90, 16});
        pages.setActivePage(0);
        return 1;
    }
    if (message != WM_COMMAND)
        return 0;
    // The low word holds the control's id. The notification code in the high word is not looked
    // at, and commands from controls without a case, such as the list box, fall through to the
    // default.
    switch (loWord(wParam)) {
    case kAsk: {
        // An answer that is neither yes nor no is shown as "Cancel". That differs from the initial
        // "none", so the printed line also tells whether the question was answered at all.
        const int answer = messageBox(&dialog, "Continue?", "Demo", MB_YESNOCANCEL | MB_ICONQUESTION);
        dialog.item(kAnswer)->setText(std::string("Answer: ") +
                                      (answer == IDYES ? "Yes" : answer == IDNO ? "No" : "Cancel"));
        return 1;
    }
    case kOpen:
    case kSave: {
        FileDialogRequest request;
        // Both buttons share this branch, and the flag decides the rest: opening demands an
        // existing file, while saving accepts a new name and asks before overwriting. The same
        // flag picks the label that receives the result.
        request.save = loWord(wParam) == kSave;
        request.owner = &dialog;
        request.filters = {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
        request.defaultExtension = "txt";
        request.initialFolder = gFolder;
        request.mustExist = !request.save;
        request.overwritePrompt = request.save;
        request.hideReadOnly = true;
        // No path means nothing was chosen, and the label reads "none" again, the same as before
        // the dialog was opened.
        const std::optional<std::string> path = chooseFile(request);
        dialog.item(request.save ? kSaved : kOpened)
            ->setText(std::string(request.save ? "Saved: " : "Opened: ") + (path ? *path : "none"));
        return 1;
    }
    case IDOK:
    case IDCANCEL:
        // The button's id becomes the dialog's result, so the "result=" line tells OK from Cancel.
        dialog.EndDialog(loWord(wParam));
        return 1;
    default:
        return 0;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // "--pump" runs the dialog the way long work does: polling pump().
    const bool polling = argc > 1 && std::string(argv[1]) == "--pump";
    if (argc > 1 && !polling)
        gFolder = argv[1];
    Dialog *dialog = createModeless(demoTemplate(), nullptr, demoProc);
    kp::tui::FrontEnd frontEnd;
    if (polling) {
        // Status 2 means that the front end did not start; none of the state lines are printed
        // then.
        if (!frontEnd.open())
            return 2;
        // The count bounds the run: 6000 rounds with a pause of 5000 microseconds make about 30
        // seconds plus the time spent in pump(). When it runs out, the state is still printed and
        // the exit status is 0.
        for (int i = 0; i < 6000 && isWindow(dialog) && !dialog->ended(); ++i) {
            frontEnd.pump();
            usleep(5000);
        }
        // Closed before the printing below, so the state lines are written after the front end is
        // done with the terminal.
        frontEnd.close();
    } else if (!frontEnd.run(*dialog)) {
        return 2;
    }
    // The controls are read once the dialog is over, whichever button ended it: after Cancel the
    // typed name and the chosen entries are printed too, and just the result line differs.
    auto text = [&](int id) { return dialog->item(id)->text(); };
    auto checked = [&](int id) { return static_cast<Button *>(dialog->item(id))->checked() ? 1 : 0; };
    std::printf("name=%s\n", text(kName).c_str());
    std::printf("verbose=%d\n", checked(kVerbose));
    std::printf("size=%s\n", checked(kLarge) ? "large" : "small");
    std::printf("combo=%s\n", text(kCombo).c_str());
    std::printf("list=%d\n", static_cast<ListBox *>(dialog->item(kList))->curSel());
    // The index counts from 0, as in the insertItem calls: with "Second" chosen this prints tab=1.
    std::printf("tab=%d\n", static_cast<TabControl *>(dialog->item(kTabs))->curSel());
    std::printf("spin=%d\n", static_cast<SpinBox *>(dialog->item(kSpin))->value());
    // These three texts already carry their own labels, so a line reads "Answer: Yes" and not
    // name=value like the others.
    std::printf("%s\n%s\n%s\n", text(kAnswer).c_str(), text(kOpened).c_str(), text(kSaved).c_str());
    std::printf("result=%d\n", static_cast<int>(dialog->result()));
    return 0;
}
