/*
 * Runs a modal help dialog whose fixed texts are turned like pages by a row of tabs. ShowModal
 * creates the dialog from the template; on WM_INITDIALOG, FormCreate puts one read-only edit box
 * per page into the page container and one tab per page into the tab control, and showPage then
 * turns both to the page asked for. From then on a tab change travels through WM_NOTIFY to
 * TabSetClick, which turns the container to match. The page number is the shared key: it indexes
 * the names, the texts, the tabs and the container's pages, so all four must keep the same order.
 */
#include "FormHelpDlg.h"

#include "FormAbout.h"
#include "ShellCaptions.h"
#include "UtAssert.h"

#include "ui/Ui.h"

using namespace kp::ui;

namespace {

constexpr uint32_t DS_CENTER = 0x0800;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t ES_AUTOVSCROLL = 0x0040;

// Pixels of the dialog: 600 x 400.
constexpr int kWidthUnits = 400;
constexpr int kHeightUnits = 246;
// The pages' area, in dialog units.
constexpr int kPageColumns = 80;
// The pages end at row 26 and the tabs start at row 27. Across, the pages run from unit 4 to 4 +
// 80 * 4 = 324, and the logo and buttons start at 84 * 4 = 336. A larger page area has to move
// those items too.
constexpr int kPageRows = 26;

// Joins the texts with CR LF, the line break a multi-line edit box expects. An empty text in the
// middle gives a blank line: "a", "", "b" becomes "a\r\n\r\nb". The separator depends on what is
// already joined, so a page has to start with a line that is not empty.
std::string lines(std::initializer_list<const char *> texts)
{
    std::string joined;
    for (const char *text : texts) {
        if (!joined.empty())
            joined += "\r\n";
        joined += text;
    }
    return joined;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order is the page order: "FAQ" stands at index 6, which is kFaqPage. A new page
// needs a name here, a text at the same index in pageText and a larger kPageCount.
const std::vector<std::string> &TFormHelpDlg::pageNames()
{
    static const std::vector<std::string> names = {"Introduction", "Selecting a File", "Setting Options",
                                                   "Extra Options", "Assemble",         "Exit",
                                                   "FAQ"};
    return names;
}

const std::string &TFormHelpDlg::pageText(int page)
{
    // One entry per page, in the order of pageNames. Like the names, the texts are joined once and
    // then handed out by reference. They describe what the main window and its settings do, so a
    // change of an option, a key or a file name there has to be repeated here.
    static const std::vector<std::string> texts = {
        lines({"KYASM turns one assembly source file into the files a device programmer",
               "and the debugger need: a hex file and a COD file, or, in object mode, a",
               "relocatable object file for KYLINK. It also writes a list file, an error",
               "file and, on request, a cross-reference file beside the source.",
               "",
               "This window collects the source file's name and the options that",
               "override what the source itself says. Press Assemble to start; a status",
               "window then shows the progress and the totals.",
               "",
               "Keys: Tab and Shift-Tab move between the controls, the arrows choose",
               "within a group, Space toggles a check box, Enter assembles, Escape",
               "leaves. A hint for the control under the mouse or the focus is shown",
               "at the bottom of the window.",
               "",
               "Started with arguments, KYASM assembles from its command line instead",
               "and shows no window."}),
        lines({"Type the source file's name in Source File Name, or press Browse to",
               "pick it in a file dialog that lists assembly sources (*.asm) first.",
               "",
               "A name without an extension gets .ASM. The output files are written",
               "beside the source, named after it: NAME.HEX, NAME.COD, NAME.LST,",
               "NAME.ERR, NAME.XRF and, in object mode, NAME.O.",
               "",
               "A source whose extension is one of the output extensions is refused."}),
        lines({"Every option left on Default keeps what the source file says.",
               "",
               "Radix: the default radix of numbers without a prefix.",
               "Warning Level: all messages, warnings and errors, or errors only.",
               "Hex Output: the hex file format. It does not apply in object mode,",
               "  so its text turns grey while Object File is checked.",
               "Macro Expansion: whether macro expansions appear in the list file.",
               "Case Sensitive: whether symbol names keep their letter case.",
               "Extended Mode: the extended instruction set of devices that have it.",
               "Generated Files: the error, list, cross-reference and object files.",
               "Processor: the device; type a name or choose one from the list.",
               "Tab Size: the tab stops of the list file, from 1 to 20.",
               "Save Settings on Exit: keep these choices in Kyrandel.INI for the",
               "  next start."}),
        lines({"Extra Options takes further command-line options, separated by blanks,",
               "added after the ones the window sets. For example:",
               "",
               "  /dDEBUG=1     define the symbol DEBUG as 1",
               "  /q            quiet: close the status window when done",
               "  /e=OUT.ERR    write the error file under another name",
               "",
               "An option given here after one the window sets overrides it."}),
        lines({"Assemble checks that a source file is named, then hides this window",
               "and assembles in the status window. It shows the operation, the file",
               "being read, the progress and, at the end, the numbers of errors,",
               "warnings, messages and lines.",
               "",
               "Cancel stops the assembly after the current line; the status reads",
               "User Abort. and no hex, COD or object file is left. Press OK to end",
               "the program. One start assembles one file."}),
        lines({"Exit (or Escape) ends KYASM without assembling.",
               "",
               "When Save Settings on Exit is checked, the settings are written to",
               "Kyrandel.INI on the way out, after Exit as well as after an assembly.",
               "The file lies beside the program when its folder is writable, and",
               "otherwise in the user's configuration folder (kyrandel/Kyrandel.INI)."}),
        lines({"Where are the error messages?",
               "  In NAME.ERR and, with the source line, in NAME.LST.",
               "",
               "Why is there no hex file?",
               "  It is written only when the assembly has no errors, and never in",
               "  object mode; link the object file and convert the result instead.",
               "",
               "The processor I typed was refused.",
               "  Choose it from the list; only listed devices are accepted here.",
               "",
               "How do I assemble without a window?",
               "  Give the options and the source on the command line, for example",
               "  kyasmwin /e- /l- prog"}),
    };
    // The bound is kPageCount and not the size of the list, so the two must agree: with 7 pages, 0
    // to 6 are valid.
    KY_ASSERT(page >= 0 && page < kPageCount);
    return texts[static_cast<size_t>(page)];
}

DialogTemplate TFormHelpDlg::formTemplate()
{
    DialogTemplate t;
    t.caption = productCaption();
    t.cx = kWidthUnits;
    t.cy = kHeightUnits;
    t.style = WS_CAPTION | WS_SYSMENU | DS_CENTER;
    // The notebook and the tab control start out empty, and FormCreate fills them. OK is the
    // default button, so Enter closes the dialog.
    t.items = {
        {kNotebook, ControlKind::PageContainer, "", 4, 0, kPageColumns * 4, kPageRows * 8, 0, "", ""},
        {kLogo, ControlKind::Picture, "KYASM", 84 * 4, 1 * 8, 14 * 4, 8, 0, "", ""},
        {kOKBtn, ControlKind::DefPushButton, "&OK", 84 * 4, 4 * 8, 14 * 4, 8, WS_TABSTOP, "", ""},
        {kAbout, ControlKind::PushButton, "&About", 84 * 4, 6 * 8, 14 * 4, 8, WS_TABSTOP, "", ""},
        {kTabSet, ControlKind::TabControl, "", 4, 27 * 8, 98 * 4, 2 * 8, WS_TABSTOP, "", ""},
    };
    return t;
}

// Finds the tab control by its id and checks its kind. A missing item and an item of another kind
// both give a null pointer from the cast, so the one assertion catches either mistake in the
// template.
TabControl &TFormHelpDlg::tabSet(Dialog &form)
{
    auto *tabs = dynamic_cast<TabControl *>(form.item(kTabSet));
    KY_ASSERT(tabs != nullptr);
    return *tabs;
}

// The same lookup for the page container, with the same precondition: the dialog must have been
// created from formTemplate.
PageContainer &TFormHelpDlg::notebook(Dialog &form)
{
    auto *pages = dynamic_cast<PageContainer *>(form.item(kNotebook));
    KY_ASSERT(pages != nullptr);
    return *pages;
}

// Must run once per dialog and before any page is shown, since it creates the pages and the tabs
// that showPage turns to. A second run would add both again.
void TFormHelpDlg::FormCreate(Dialog &form)
{
    PageContainer &pages = notebook(form);
    // The pages get the ids 310 to 316 and are created in page order, as the container is later
    // told only a page number. Each box starts at 0, 0 of the container and fills its whole area.
    for (int page = 0; page < kPageCount; ++page) {
        // Read-only texts need no tab stop: a multi-line box would keep Tab.
        const DialogItem text{kFirstPage + page, ControlKind::Edit, pageText(page), 0, 0, kPageColumns * 4,
                              kPageRows * 8, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, "", ""};
        KY_ASSERT(createControl(pages, text) != nullptr);
    }
    TabControl &tabs = tabSet(form);
    for (int page = 0; page < kPageCount; ++page)
        tabs.insertItem(page, pageNames()[static_cast<size_t>(page)]);
    form.setText(productCaption());
    // 600 x 400 pixels exactly, which dialog units cannot say.
    const Rect at = form.rect();
    form.setRect(Rect{at.left, at.top, at.left + 600, at.top + 400});
    // Leaves a defined state for a caller that asks for no page; ShowModal turns to its own page
    // straight afterwards.
    showPage(form, 0);
}

// Sets the tab and the page one after the other, so the two agree without waiting for a
// notification from the tab control.
void TFormHelpDlg::showPage(Dialog &form, int page)
{
    tabSet(form).setCurSel(page);
    notebook(form).setActivePage(page);
}

// Answers a change the user made. The tab control already holds the new selection, so only the
// container has to follow.
void TFormHelpDlg::TabSetClick(Dialog &form)
{
    notebook(form).setActivePage(tabSet(form).curSel());
}

// The help dialog is the owner, so the about box opens over it and help is still there when the
// box closes.
void TFormHelpDlg::AboutClick(Dialog &form)
{
    TFormAbout::ShowModal(&form);
}

void TFormHelpDlg::ShowModal(Window *owner, int page)
{
    // The lambda captures the page by value and uses it once, when the dialog is initialised.
    runModal(formTemplate(), owner, [page](Dialog &form, uint32_t message, WPARAM wParam, LPARAM lParam) -> intptr_t {
        switch (message) {
        case WM_INITDIALOG:
            // FormCreate comes first: showPage needs the tabs and pages it creates.
            FormCreate(form);
            showPage(form, page);
            return 1;
        case WM_NOTIFY: {
            const auto *header = reinterpret_cast<const NMHDR *>(lParam);
            // Notifications from other controls and other tab codes are passed over. The header
            // arrives as a pointer inside lParam, so it is tested before it is read.
            if (header && header->idFrom == kTabSet && header->code == TCN_SELCHANGE)
                TabSetClick(form);
            // Nonzero to TCN_SELCHANGING would keep the old tab.
            return 0;
        }
        case WM_COMMAND:
            // About also looks at the notification code, so that only a click opens the box. OK
            // and Cancel end the dialog by id alone, and that id becomes the dialog's result.
            if (loWord(wParam) == kAbout && static_cast<int32_t>(hiWord(wParam)) == BN_CLICKED)
                AboutClick(form);
            else if (loWord(wParam) == IDOK || loWord(wParam) == IDCANCEL)
                form.EndDialog(static_cast<intptr_t>(loWord(wParam)));
            return 1;
        // Closing by the caption counts as Cancel, so it gives the same result as Escape.
        case WM_CLOSE:
            form.EndDialog(IDCANCEL);
            return 1;
        default:
            return 0;
        }
    });
}
