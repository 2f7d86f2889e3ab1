// CWavequillDlg: dialog 1211, its commands, pages, title and the
// device-change flow.

#include "WavequillDlg.h"

#include "HelpLauncher.h"
#include "KeyboardHook.h"

#include "com/Text16.h"
#include "com/TaskMem.h"
#include "ui/Services.h"

namespace ky::stim {

using namespace kp::com;

namespace {

// Help contexts of the five tabs; 1300 with no tab.
constexpr uint32_t kTabHelp[] = {1301, 1302, 1304, 1305, 1306};
constexpr uint32_t kNoTabHelp = 1300;

} // namespace

kp::ui::DialogTemplate CWavequillDlg::DialogTemplate()
{
    using kp::ui::ControlKind;
    kp::ui::DialogTemplate dialog;
    dialog.caption = "Ordenmark";
    // Wide enough for the five tab labels side by side.
    dialog.cx = 436;
    // The tab control ends at 4 + 198 = 202 and the buttons run from 207 to 221, which leaves 5
    // units below them. A taller tab control needs the button row and this height moved with it.
    dialog.cy = 226;
    // A child style, because the dialog lives inside a frame window that the host supplies.
    dialog.style = kp::ui::WS_CHILD;
    dialog.items = {
        {IDC_PAGE_TABS, ControlKind::TabControl, "", 4, 4, 428, 198, kp::ui::WS_TABSTOP, "", ""},
        {IDC_GENERATE, ControlKind::PushButton, "&Generate SCL From Workbook", 4, 207, 112, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_SAVE_WORKBOOK, ControlKind::PushButton, "&Save Workbook", 122, 207, 66, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_DELETE_ROW, ControlKind::PushButton, "&Delete Row", 194, 207, 56, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_HELP_BUTTON, ControlKind::PushButton, "&Help", 256, 207, 52, 14, kp::ui::WS_TABSTOP, "", ""},
        {kp::ui::IDCANCEL, ControlKind::PushButton, "E&xit", 374, 207, 58, 14, kp::ui::WS_TABSTOP, "", ""},
    };
    return dialog;
}

// Returns 1 for a message it has dealt with and 0 to leave it to the default handling.
intptr_t CWavequillDlg::DialogProc(kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam,
                                   kp::ui::LPARAM lParam)
{
    switch (message) {
    case kp::ui::WM_INITDIALOG:
        // Must be set before OnInitDialog, which reaches the parent window and the tab control
        // through it.
        cDialog = &dialog;
        OnInitDialog();
        return 1;
    case kp::ui::WM_HELP:
        OnHelp();
        return 1;
    case kp::ui::WM_NOTIFY: {
        const auto *header = reinterpret_cast<const kp::ui::NMHDR *>(lParam);
        // Checks the sender too, since a notification code alone does not tell which control it
        // came from.
        if (header && header->code == kp::ui::TCN_SELCHANGE && header->hwndFrom == cTabs.Control()) {
            // A negative index turns into a huge size_t in the cast, so page() answers null and
            // nothing is hidden.
            if (CStimPage *current = page(static_cast<size_t>(cTabs.CurrentIndex())))
                current->HideTips();
            cTabs.OnSelChange();
            return 1;
        }
        return 0;
    }
    case kp::ui::WM_COMMAND: {
        const uint32_t id = kp::ui::loWord(wParam);
        // The high word holds the notification code. Generate, save and load act on a click alone
        // and swallow other notifications from their buttons.
        const bool clicked = kp::ui::hiWord(wParam) == static_cast<uint32_t>(kp::ui::BN_CLICKED);
        switch (id) {
        case kp::ui::IDOK:
            // Both "saved" and "No" go on to close; Cancel leaves the window and the prompt flag
            // untouched.
            if (PromptSave(true) != kAnswerCancel) {
                cPromptOnClose = false;
                // Posted and not sent, so this handler has returned before the parent starts to
                // close.
                if (dialog.parent())
                    kp::ui::postMessage(dialog.parent(), kp::ui::WM_CLOSE);
            }
            return 1;
        case kp::ui::IDCANCEL:
            ExitCommand();
            return 1;
        case IDC_DELETE_ROW:
            if (CStimPage *current = page(static_cast<size_t>(cTabs.CurrentIndex())))
                current->DeleteRow();
            return 1;
        case IDC_GENERATE:
            if (clicked)
                GenerateCommand();
            return 1;
        case IDC_SAVE_WORKBOOK:
            if (clicked)
                SaveCommand();
            return 1;
        case IDC_LOAD_WORKBOOK:
            if (clicked)
                LoadCommand();
            return 1;
        case IDC_HELP_BUTTON:
            OnHelp();
            return 1;
        default:
            return 0;
        }
    }
    case kp::ui::WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        return 0;
    }
}

void CWavequillDlg::OnInitDialog()
{
    // The host's frame keeps the tool window's size.
    if (kp::ui::Window *parent = cDialog->parent())
        parent->setStyle(parent->style() & ~(kp::ui::WS_THICKFRAME | kp::ui::WS_MAXIMIZEBOX));
    // Pages can be made from here on: CreatePages gives up while the tab control is missing.
    cTabs.Attach(cDialog, IDC_PAGE_TABS);
}

void CWavequillDlg::OnHelp()
{
    const int index = cTabs.CurrentIndex();
    // The upper limit matches the five entries of kTabHelp. Without a control, pages or a valid
    // index the general help context is used.
    const bool hasTab = cTabs.Control() && cTabs.PageCount() > 0 && index >= 0 && index < 5;
    LaunchHelp(hasTab ? kTabHelp[index] : kNoTabHelp);
}

void CWavequillDlg::OnDestroy()
{
    DoCallbackOnce();
    cTabs.Detach();
    // From here message boxes have no owner window and dialog() returns null.
    cDialog = nullptr;
}

// Tells the host once that the builder is closing. ExitCommand and OnDestroy both come through
// here, and whichever is second finds cCallback empty and does nothing.
void CWavequillDlg::DoCallbackOnce()
{
    // The callback is dropped before it runs: the host may release us in it.
    if (ComPtr<ICallback> callback = std::move(cCallback))
        callback->DoCallback(nullptr);
}

// Ends with all five pages in place or with none. The old set goes first, so a failure does not
// bring it back.
void CWavequillDlg::CreatePages()
{
    DestroyPages();
    PageList pages;
    // An exception from the factory is logged and treated as an empty set, which the count test
    // below turns into "no pages".
    try {
        pages = cFactory ? cFactory(*this, cStimCtrl.get()) : PageList();
    } catch (...) {
        kp::com::logCurrentException("the construction of the builder's pages");
        pages.clear();
    }
    // Help contexts and the page indexes rely on a full set in a fixed order, so a partial one is
    // refused.
    if (pages.size() != 5)
        return;
    for (const auto &made : pages)
        if (!made)
            return;
    kp::ui::Window *tab = cTabs.Control();
    if (!tab)
        return;
    // The pages move into the member before their windows are created, so DestroyPages can undo a
    // set that fails halfway.
    cPages = std::move(pages);
    for (size_t i = 0; i < cPages.size(); ++i) {
        if (!cPages[i]->Create(tab) || !cPages[i]->GetWindow()) {
            // This empties the vector being walked, so the return has to follow at once.
            DestroyPages();
            return;
        }
        cPages[i]->SetStimCtrl(cStimCtrl.get());
        cTabs.AddPage(cPages[i]->GetWindow(), static_cast<int>(i));
    }
}

void CWavequillDlg::DestroyPages()
{
    if (cPages.empty())
        return;
    // The tabs were given the pages' windows, so they must let go of them before the pages are
    // destroyed.
    cTabs.RemovePages();
    cPages.clear();
}

size_t CWavequillDlg::pageCount() const
{
    return cPages.size();
}

// The page stays owned by cPages; the pointer is good until DestroyPages or the next CreatePages.
CStimPage *CWavequillDlg::page(size_t index) const
{
    return index < cPages.size() ? cPages[index].get() : nullptr;
}

bool CWavequillDlg::AnyPageHasContent()
{
    for (const auto &each : cPages)
        if (each->CanGenerate())
            return true;
    return false;
}

void CWavequillDlg::ClearAllPages()
{
    for (const auto &each : cPages)
        each->ClearPage();
    // Forgetting the path makes the next save ask for a file and not overwrite the previous
    // workbook.
    cWorkbookPath.clear();
    SetTitle("[Untitled]");
}

// Shortens the folders between the first and last separator to "..." when they take more than
// three characters. In "C:\work\proj\a.wqk" the separators stand at 2 and 12, so 9 characters lie
// between them and the title is "C:\...\a.wqk". "C:\ab\a.wqk" has 2 there and stays whole, as does
// "[Untitled]", which has no separator.
void CWavequillDlg::SetTitle(const std::string &path)
{
    if (!cHost)
        return;
    std::string title = path;
    const size_t first = path.find_first_of("/\\");
    const size_t last = path.find_last_of("/\\");
    if (first != std::string::npos && last > first && last - first - 1 > 3)
        title = path.substr(0, first + 1) + "..." + path.substr(last);
    std::u16string wide = toUtf16(title);
    // The cast picks one of the class's several interface bases; the host needs the IToolWindow
    // one to tell which window is meant.
    cHost->SetToolWindowTitle(static_cast<IToolWindow *>(this), wide.data());
}

int CWavequillDlg::MessageBox(const std::string &text, uint32_t type)
{
    return kp::ui::messageBox(cDialog, text, kCaption, type);
}

void CWavequillDlg::NotifyHost()
{
    ComPtr<IHostNotify> notify;
    // The notification interface is optional: a host that does not offer it is simply not told.
    if (cHost && succeeded(cHost.as(notify)) && notify)
        notify->Notify(0);
}

bool CWavequillDlg::GetProjectDirectory(std::string &folder)
{
    folder.clear();
    ComPtr<IHostProject> project;
    if (!cHost || failed(cHost->GetProject(project.put())) || !project)
        return false;
    char16_t *directory = nullptr;
    const HRESULT hr = project->GetDirectory(&directory);
    // Success means exactly S_OK; another success code leaves the folder empty and returns false.
    if (hr == S_OK)
        folder = toUtf8(directory);
    // Freed whatever the result was, since a directory may have been handed over in either case.
    if (directory)
        CoTaskMemFree(directory);
    return hr == S_OK;
}

void CWavequillDlg::ExitCommand()
{
    // Close may have the host release us; stay alive until the end.
    ComPtr<IWavequillDlg> self(static_cast<IWavequillDlg *>(this));
    // The question comes before anything is changed, because ClearAllPages below discards both the
    // content and the workbook path. "No" goes on to exit.
    if (PromptSave(true) == kAnswerCancel)
        return;
    cPromptOnClose = false;
    ClearAllPages();
    DoCallbackOnce();
    Close();
}

// The reset cannot be refused: there is no Cancel, and the pages are cleared after either answer.
// On Yes the file dialog opens even when the workbook has a path, which is offered as the initial
// name.
void CWavequillDlg::DeviceChanged()
{
    if (!AnyPageHasContent()) {
        MessageBox("Device has changed and Ordenmark will be reset.", kp::ui::MB_OK | kp::ui::MB_ICONINFORMATION);
    } else if (MessageBox("Device has changed and Ordenmark will be reset. Do you want to save the current SCL workbook?",
                          kp::ui::MB_YESNO | kp::ui::MB_ICONQUESTION) == kp::ui::IDYES) {
        std::string path;
        if (ChooseWorkbookToSave(cWorkbookPath, false, path))
            SaveWorkbook(path);
    }
    ClearAllPages();
}

bool CWavequillDlg::ChooseWorkbookToSave(const std::string &initialName, bool withFolder, std::string &path)
{
    kp::ui::FileDialogRequest request;
    request.save = true;
    request.owner = cDialog;
    request.filters = {{"Ordenmark Workbook Files (*.wqk)", "*.wqk"}, {"All Files (*.*)", "*.*"}};
    request.defaultExtension = "wqk";
    request.initialName = initialName;
    // The result can be ignored, as a failed call leaves the folder empty and the dialog then
    // opens without a suggested one.
    if (withFolder)
        GetProjectDirectory(request.initialFolder);
    request.hideReadOnly = true;
    request.overwritePrompt = true;
    const std::optional<std::string> chosen = kp::ui::chooseFile(request);
    // path is written after a real choice, so a cancelled dialog leaves the caller's value alone.
    if (!chosen || chosen->empty())
        return false;
    path = *chosen;
    return true;
}

void CWavequillDlg::SaveCommand()
{
    if (!AnyPageHasContent()) {
        MessageBox("Nothing to save. Please define something first.", kp::ui::MB_OK | kp::ui::MB_ICONINFORMATION);
        return;
    }
    // A workbook that already has a path is saved there without asking.
    if (!cWorkbookPath.empty()) {
        SaveWorkbook(cWorkbookPath);
        return;
    }
    std::string path;
    if (!ChooseWorkbookToSave("", true, path))
        return;
    // A failed save has still made the path the workbook's: the title shows it.
    SaveWorkbook(path);
    SetTitle(cWorkbookPath);
}

void CWavequillDlg::LoadCommand()
{
    // The question is put only when some page has content. Anything but OK ends the command before
    // a file is chosen.
    if (AnyPageHasContent() && MessageBox("Loading will overwrite existing workbook. OK to proceed?",
                                          kp::ui::MB_OKCANCEL | kp::ui::MB_ICONQUESTION) != kp::ui::IDOK)
        return;
    kp::ui::FileDialogRequest request;
    request.owner = cDialog;
    request.filters = {{"Ordenmark Workbook Files (*.wqk)", "*.wqk"}, {"All Files (*.*)", "*.*"}};
    request.defaultExtension = "wqk";
    request.initialName = cWorkbookPath;
    GetProjectDirectory(request.initialFolder);
    request.hideReadOnly = true;
    const std::optional<std::string> chosen = kp::ui::chooseFile(request);
    // The title follows a load that succeeded; otherwise it keeps its former text.
    if (chosen && !chosen->empty() && LoadWorkbook(*chosen))
        SetTitle(*chosen);
}

int CWavequillDlg::PromptSave(bool withCancel)
{
    // Empty pages count as saved, so callers go on without a question being shown.
    if (!AnyPageHasContent())
        return kAnswerSaved;
    // With a path of "C:\a.wqk" the question ends in "workbook C:\a.wqk?", without one in
    // "workbook?".
    const std::string text =
        "Do you want to save the current SCL workbook" + (cWorkbookPath.empty() ? std::string("?") : " " + cWorkbookPath + "?");
    const int answer = MessageBox(text, (withCancel ? kp::ui::MB_YESNOCANCEL : kp::ui::MB_YESNO) | kp::ui::MB_ICONQUESTION);
    if (answer == kp::ui::IDCANCEL)
        return kAnswerCancel;
    if (answer == kp::ui::IDNO)
        return kAnswerNo;
    // A save that fails must not let the caller empty the pages.
    const int failedSave = withCancel ? kAnswerCancel : kAnswerSaved;
    if (!cWorkbookPath.empty())
        return SaveWorkbook(cWorkbookPath) ? kAnswerSaved : failedSave;
    std::string path;
    // Leaving the file dialog counts as Cancel even when withCancel is false, so a caller that
    // offers no Cancel button can still receive 2.
    if (!ChooseWorkbookToSave("", false, path))
        return kAnswerCancel;
    const bool saved = SaveWorkbook(path);
    SetTitle(cWorkbookPath);
    return saved ? kAnswerSaved : failedSave;
}

} // namespace ky::stim
