// Dialog 107: the two lists, the browser button and the text box, and the
// procedure that ties them to the viewer's file tables.
#include "ViewerDialog.h"

#include "UtAssert.h"

#include "sys/Launcher.h"
#include "ui/Controls.h"
#include "ui/Metrics.h"

using namespace kp::ui;

namespace {

// Styles the model keeps as given without acting on them; they record what
// the dialog asks of its windows.
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t DS_CENTER = 0x0800;
constexpr uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
constexpr uint32_t SS_CENTER = 0x0001;

constexpr uint32_t kListStyle = LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | WS_TABSTOP | WS_BORDER;

// A title's width in the lists' font: its extent and a character's width
// on either side.
int32_t titleWidth(const std::string &title)
{
    return static_cast<int32_t>(title.size() + 2) * kAverageCharWidth;
}

ListBox &listOf(Dialog &dialog, int id)
{
    auto *list = dynamic_cast<ListBox *>(dialog.item(id));
    KY_ASSERT(list != nullptr);
    return *list;
}

} // namespace

DialogTemplate viewerDialogTemplate()
{
    DialogTemplate t;
    t.caption = "Kyrandel IDE Document Viewer";
    t.cx = 551;
    t.cy = 294;
    t.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER;
    t.fontName = "MS Shell Dlg";
    t.fontSize = 8;
    // The group boxes come first: later controls lie on top of earlier
    // ones, and the frames must not catch the clicks meant for the lists.
    t.items = {
        {-1, ControlKind::GroupBox, "Release Notes", 7, 6, 183, 122, 0, "", ""},
        {-1, ControlKind::GroupBox, "Driver Installation and Other Help Files (Text Only)", 7, 132, 183, 141, 0, "",
         ""},
        {IDC_TEXT_LIST, ControlKind::ListBox, "", 13, 21, 170, 98, kListStyle, "", ""},
        {IDC_HTML_LIST, ControlKind::ListBox, "", 13, 147, 170, 98, kListStyle, "", ""},
        {IDC_BROWSER, ControlKind::PushButton, "View Selected Help File With Browser", 32, 252, 134, 14, WS_TABSTOP,
         "", ""},
        {IDC_TEXT_BOX, ControlKind::Custom, "", 197, 10, 347, 278,
         ES_READONLY | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL, "", kRichEditClass},
        {-1, ControlKind::Static, "Kyrandel IDE Document Viewer, v1.00.09", 8, 280, 165, 8, SS_CENTER | WS_DISABLED,
         "", ""},
    };
    return t;
}

ViewerDialog::ViewerDialog(std::optional<std::string> scanRoot, Window &owner, TextPaneFactory &panes)
    : cScanRoot(std::move(scanRoot)), cOwner(owner), cPanes(panes), cViewer(titleWidth)
{
}

Dialog *ViewerDialog::create()
{
    const DialogTemplate dialogTemplate = viewerDialogTemplate();
    Dialog *dialog = createTopLevel<Dialog>(
        dialogTemplate, nullptr,
        [this](Dialog &self, uint32_t message, WPARAM wParam, LPARAM lParam) {
            return ViewerDlgProc(self, message, wParam, lParam);
        });
    // A control whose class is unknown fails the whole dialog, as it would
    // on creation: the procedure never sees a dialog without its text box.
    bool complete = true;
    for (const DialogItem &item : dialogTemplate.items)
        complete = complete && (item.id < 0 || dialog->item(item.id));
    if (complete)
        if (Window *box = dialog->item(IDC_TEXT_BOX))
            cPane = cPanes.makePane(*box);
    if (!complete || !cPane) {
        destroyWindow(dialog);
        return nullptr;
    }
    dialog->initialize();
    return isWindow(dialog) ? dialog : nullptr;
}

intptr_t ViewerDialog::ViewerDlgProc(Dialog &dialog, uint32_t message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return 1;
    case WM_CLOSE:
        postMessage(&cOwner, WM_CLOSE);
        return 1;
    case WM_COMMAND:
        break;
    default:
        return 0;
    }
    const int id = static_cast<int>(loWord(wParam));
    const int32_t code = static_cast<int32_t>(hiWord(wParam));
    if (id == IDC_TEXT_LIST && code == LBN_SELCHANGE)
        textSelectionChanged(dialog);
    else if (id == IDC_TEXT_LIST && code == LBN_SETFOCUS)
        listFocused(dialog, IDC_TEXT_LIST, cViewer.textSelection());
    else if (id == IDC_HTML_LIST && code == LBN_SELCHANGE)
        htmlSelectionChanged(dialog);
    else if (id == IDC_HTML_LIST && code == LBN_SETFOCUS)
        listFocused(dialog, IDC_HTML_LIST, cViewer.htmlSelection());
    else if (id == IDC_BROWSER && code == BN_CLICKED)
        openInBrowser(dialog);
    else if (id == IDCANCEL)
        // Escape: a terminal has no close box, so the key closes the viewer.
        postMessage(&cOwner, WM_CLOSE);
    return 1;
}

void ViewerDialog::initDialog(Dialog &dialog)
{
    SetViewerFont(*cPane, ViewerFont::courierNew);
    cViewer.scan(cScanRoot);
    ListBox &textList = listOf(dialog, IDC_TEXT_LIST);
    ListBox &htmlList = listOf(dialog, IDC_HTML_LIST);
    for (const ViewerEntry &entry : cViewer.htmlFiles())
        htmlList.addString(entry.cTitle);
    for (const ViewerEntry &entry : cViewer.textFiles())
        textList.addString(entry.cTitle);
    htmlList.setHorizontalExtent(cViewer.htmlExtent());
    textList.setHorizontalExtent(cViewer.textExtent());
    dialog.item(IDC_BROWSER)->enable(false);
    cViewer.ShowTextFile(*cPane, 0);
    textList.setCurSel(0);
}

void ViewerDialog::textSelectionChanged(Dialog &dialog)
{
    ListBox &textList = listOf(dialog, IDC_TEXT_LIST);
    listOf(dialog, IDC_HTML_LIST).setCurSel(-1);
    const SelectionChange change = cViewer.textSelectionChanged(textList.curSel());
    dialog.item(IDC_BROWSER)->enable(change.cBrowserEnabled);
    textList.setCurSel(change.cEntry);
    cViewer.ShowTextFile(*cPane, change.cEntry);
}

void ViewerDialog::htmlSelectionChanged(Dialog &dialog)
{
    ListBox &htmlList = listOf(dialog, IDC_HTML_LIST);
    listOf(dialog, IDC_TEXT_LIST).setCurSel(-1);
    const SelectionChange change = cViewer.htmlSelectionChanged(htmlList.curSel());
    dialog.item(IDC_BROWSER)->enable(change.cBrowserEnabled);
    htmlList.setCurSel(change.cEntry);
    cViewer.ShowHtmlAsText(*cPane, change.cEntry);
}

// The list shows its remembered file again, through a posted selection
// change, so the other list and the button follow as after a click.
void ViewerDialog::listFocused(Dialog &dialog, int listId, int32_t remembered)
{
    ListBox &list = listOf(dialog, listId);
    list.setCurSel(remembered);
    postMessage(&dialog, WM_COMMAND, makeWParam(static_cast<uint32_t>(listId), LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(&list));
}

void ViewerDialog::openInBrowser(Dialog &dialog)
{
    const std::optional<std::string> path = cViewer.browserPath(listOf(dialog, IDC_HTML_LIST).curSel());
    // A browser that cannot be started shows nothing.
    if (path)
        kp::sys::openWithDesktop(*path);
}
