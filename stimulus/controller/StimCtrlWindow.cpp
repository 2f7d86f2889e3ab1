// CStimCtrlDlg: dialog 105, attaching and detaching the SCL file, the
// device flow, Exit and closing, help, focus and the keyboard hook.

#include "StimCtrlDlg.h"

#include "HelpLauncher.h"
#include "KeyboardHook.h"

#include "com/TaskMem.h"
#include "com/Text16.h"
#include "sys/ModulePath.h"
#include "ui/Services.h"
#include "ui/Ui.h"

namespace ky::stim {

using namespace kp::com;

namespace {

// Shared by WM_HELP and the Help button, so both open the same topic.
constexpr uint32_t kHelpContext = 1307;

} // namespace

// Items with id -1 are never looked up again; the others are found through Dialog::item by their
// id. The grid is a Custom control made by class name, and OnInitDialog relies on that name giving
// a real GridCtrl.
kp::ui::DialogTemplate CStimCtrlDlg::DialogTemplate()
{
    using kp::ui::ControlKind;
    kp::ui::DialogTemplate dialog;
    dialog.caption = kCaption;
    dialog.cx = 352;
    dialog.cy = 231;
    dialog.style = kp::ui::WS_CHILD;
    dialog.fontName = "MS Sans Serif";
    dialog.fontSize = 8;
    dialog.items = {
        {-1, ControlKind::GroupBox, "Stimulus (SCL)  File", 7, 5, 337, 50, 0, "", ""},
        {IDC_SCL_PATH, ControlKind::Edit, "", 18, 16, 299, 14, kp::ui::ES_READONLY | kp::ui::ES_AUTOHSCROLL, "", ""},
        {IDC_ATTACH, ControlKind::PushButton, "Attach ", 18, 35, 50, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_DETACH, ControlKind::PushButton, "Detach", 74, 35, 50, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_IMPORT, ControlKind::PushButton, "Import/Merge", 130, 35, 50, 14, kp::ui::WS_TABSTOP, "", ""},
        {-1, ControlKind::GroupBox, "Asynchronous Stimulus", 7, 62, 337, 143, 0, "", ""},
        {IDC_ASYNC_GRID, ControlKind::Custom, "", 14, 74, 324, 107, kp::ui::WS_TABSTOP, "", GridCtrl::kClassName},
        {IDC_DELETE_ASYNC_ROW, ControlKind::PushButton, "Delete row", 285, 185, 50, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_SAVE_SCENARIO, ControlKind::PushButton, "Save Scenario", 167, 210, 60, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_EXIT, ControlKind::PushButton, "Exit", 231, 210, 50, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_HELP_CTRL, ControlKind::PushButton, "Help", 286, 210, 50, 14, kp::ui::WS_TABSTOP, "", ""},
    };
    return dialog;
}

// Returns 1 for a message dealt with here and 0 for one left to the caller, which includes
// commands with an unknown id.
intptr_t CStimCtrlDlg::DialogProc(kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM)
{
    switch (message) {
    case kp::ui::WM_INITDIALOG:
        // Set before OnInitDialog, which reaches the hook, the controls and the parent frame
        // through cDialog.
        cDialog = &dialog;
        OnInitDialog();
        return 0;
    case kp::ui::WM_DESTROY:
        OnDestroy();
        return 0;
    case kp::ui::WM_SETFOCUS:
        // The dialog passes its focus on to the grid.
        if (cGrid)
            kp::ui::setFocus(cGrid);
        return 1;
    case kp::ui::WM_KILLFOCUS:
        if (cGrid) {
            cGrid->setSetting(192, {6});
            // Losing focus starts a delayed return: when this timer fires, the grid gets the focus
            // back.
            kp::ui::setTimer(&dialog, kFocusTimer, 200);
        }
        return 1;
    case kp::ui::WM_TIMER:
        if (wParam == kFocusTimer) {
            // Stopped on its first tick, so each loss of focus brings the grid forward once and
            // not every 200 ms.
            kp::ui::killTimer(&dialog, kFocusTimer);
            if (cGrid) {
                cGrid->setSetting(192, {6});
                kp::ui::setFocus(cGrid);
            }
        } else {
            // Any other timer belongs to the tip. A mouse column of -1 means there is no column to
            // describe, so the tip is switched off before it handles the tick.
            if (cGrid && cGrid->mouseCol() != -1)
                cTip.Enable();
            else
                cTip.Disable();
            cTip.OnTimer(wParam);
        }
        return 1;
    case kp::ui::WM_HELP:
        LaunchHelp(kHelpContext);
        return 1;
    case kp::ui::WM_COMMAND: {
        const int id = static_cast<int>(kp::ui::loWord(wParam));
        switch (id) {
        case IDC_DETACH:
            DetachSclFile();
            if (kp::ui::Window *button = dialog.item(IDC_DETACH))
                kp::ui::setFocus(button);
            return 1;
        case IDC_ATTACH:
            OnAttach();
            return 1;
        case IDC_IMPORT:
            OnImportMerge();
            return 1;
        case IDC_SAVE_SCENARIO:
            OnSaveScenario();
            return 1;
        // Cancelling the dialog takes the same path as Exit, including the question about saving.
        case IDC_EXIT:
        case kp::ui::IDCANCEL:
            OnExit();
            return 1;
        case IDC_HELP_CTRL:
            LaunchHelp(kHelpContext);
            // OnDestroy nulls cDialog, so the member is tested again after the help call before
            // the button is looked up.
            if (cDialog)
                if (kp::ui::Window *button = cDialog->item(IDC_HELP_CTRL))
                    kp::ui::setFocus(button);
            return 1;
        case IDC_DELETE_ASYNC_ROW:
            DeleteRow();
            return 1;
        default:
            return 0;
        }
    }
    default:
        return 0;
    }
}

// Runs once cDialog is set. A missing grid is tolerated: its setup and the tip are skipped, and
// later code tests cGrid before each use.
void CStimCtrlDlg::OnInitDialog()
{
    // Remembered so that OnExit and OnDestroy remove only a hook that was really installed.
    cHooked = succeeded(InstallKeyboardHook(cDialog, &CStimCtrlDlg::KeyboardHookProc));
    cGrid = dynamic_cast<GridCtrl *>(cDialog->item(IDC_ASYNC_GRID));
    if (cGrid) {
        kp::ui::setFocus(cGrid);
        cGrid->advise(this);
        SetupGrid();
    }
    // The template has a fixed layout, so the frame around it loses its sizing border and maximize
    // box.
    if (kp::ui::Window *parent = cDialog->parent())
        parent->setStyle(parent->style() & ~(kp::ui::WS_THICKFRAME | kp::ui::WS_MAXIMIZEBOX));
    if (cGrid) {
        cTip.Create(cDialog, cGrid);
        cTip.SetTipList("Fire Button|EMPTY_TIP|EMPTY_TIP|decimal|");
    }
    // Nothing is attached yet: Attach is enabled, Detach and Import/Merge are not.
    EnableButtons(false);
}

// The timer and the hook are keyed by the dialog, so both go while cDialog is still set. The
// grid's link back to this object is cut before the grid pointer is dropped, so the grid has no
// listener left here.
void CStimCtrlDlg::OnDestroy()
{
    cSelfClose = false;
    cHostPersistence = false;
    kp::ui::killTimer(cDialog, kFocusTimer);
    if (cHooked && IsHookRegistered(cDialog))
        RemoveKeyboardHook(cDialog);
    cHooked = false;
    if (cGrid)
        cGrid->advise(nullptr);
    cGrid = nullptr;
    DoCallbackOnce();
    cDialog = nullptr;
}

void CStimCtrlDlg::DoCallbackOnce()
{
    // Dropped before it runs: the host may release us in it.
    if (ComPtr<ICallback> callback = std::move(cCallback))
        callback->DoCallback(nullptr);
}

// Offers keyboard messages to the hooked dialogs, so that dialog keys such as Tab work even when
// the message loop belongs to the host. Messages that are merely peeked at are passed over, since
// they come round again when removed and would be handled twice.
void CStimCtrlDlg::KeyboardHookProc(int code, kp::ui::WPARAM removed, kp::ui::Message &message)
{
    if (code < 0 || removed != kp::ui::PM_REMOVE || message.message < kp::ui::WM_KEYDOWN || message.message > 0x0108)
        return;
    kp::ui::Window *focus = kp::ui::getFocus();
    // A dialog gets the key only if it has the focus itself or is the direct parent of the window
    // that has it. Keys typed in a more deeply nested window are left alone.
    kp::ui::Window *parent = focus && kp::ui::isWindow(focus) ? focus->parent() : nullptr;
    for (kp::ui::Window *window : HookWindows()) {
        if (!kp::ui::isWindow(window) || (window != focus && window != parent))
            continue;
        if (kp::ui::isDialogMessage(*window, message)) {
            // The message has been used up. Blanking it in place keeps the loop that fetched it
            // from dispatching the same key again.
            message.window = nullptr;
            message.message = kp::ui::WM_NULL;
            message.wParam = 0;
            message.lParam = 0;
            return;
        }
    }
}

int CStimCtrlDlg::MessageBox(const std::string &text, uint32_t type, const char *caption)
{
    return kp::ui::messageBox(cDialog, text, caption, type);
}

// Attach is the opposite of Detach and Import/Merge, so a second file can't be attached from the
// buttons until the first is detached.
void CStimCtrlDlg::EnableButtons(bool attached)
{
    if (!cDialog)
        return;
    if (kp::ui::Window *attach = cDialog->item(IDC_ATTACH))
        attach->enable(!attached);
    if (kp::ui::Window *detach = cDialog->item(IDC_DETACH))
        detach->enable(attached);
    if (kp::ui::Window *import = cDialog->item(IDC_IMPORT))
        import->enable(attached);
}

// The path, the text box, the buttons and the save flag change to the new file only after the
// simulator has accepted it. On failure the path and the box are emptied and the user is told.
bool CStimCtrlDlg::AttachSclFile(const std::string &path)
{
    if (path.empty())
        return false;
    // Kept: the simulator may resolve the file's relative data paths
    // against the current folder.
    const size_t slash = path.find_last_of("/\\");
    // "/data/run/a.scl" makes "/data/run" current, while a bare "a.scl" changes nothing. For
    // "/a.scl" the part before the slash is empty, so the root is named outright.
    if (slash != std::string::npos)
        kp::sys::setCurrentFolder(slash == 0 ? "/" : path.substr(0, slash));
    std::u16string wide = toUtf16(path);
    if (!cStimCtrl || failed(cStimCtrl->AttachSCL(wide.data()))) {
        cSclPath.clear();
        if (cDialog)
            if (kp::ui::Window *edit = cDialog->item(IDC_SCL_PATH))
                edit->setText("");
        MessageBox("Failed to attach SCL file.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    cSclPath = path;
    if (cDialog)
        if (kp::ui::Window *edit = cDialog->item(IDC_SCL_PATH))
            edit->setText(path);
    cRequiresSave = true;
    EnableButtons(true);
    return true;
}

// If the simulator refuses, the path, box and buttons stay as they were, still showing the
// attached file.
bool CStimCtrlDlg::DetachSclFile()
{
    if (!cStimCtrl || failed(cStimCtrl->DetachSCL())) {
        MessageBox("Failed to detach SCL file.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    cSclPath.clear();
    if (cDialog)
        if (kp::ui::Window *edit = cDialog->item(IDC_SCL_PATH))
            edit->setText("");
    cRequiresSave = true;
    EnableButtons(false);
    return true;
}

// Looks at the attached path and at cell (1,1) alone. The row and column counts are tested first
// so that the cell exists when it is read.
bool CStimCtrlDlg::HasContent()
{
    return !cSclPath.empty() || (cGrid && cGrid->rows() > 1 && cGrid->cols() > 1 && !cGrid->textMatrix(1, 1).empty());
}

void CStimCtrlDlg::ResetScenario()
{
    if (cGrid)
        cGrid->clear(1);
    // The text box decides when it is there; cSclPath stands in when the dialog or the box is
    // gone.
    std::string shown = cSclPath;
    if (cDialog)
        if (kp::ui::Window *edit = cDialog->item(IDC_SCL_PATH))
            shown = edit->text();
    if (!shown.empty())
        DetachSclFile();
    cScenarioPath.clear();
    SetTitle("[Untitled]");
    // Must come last, because DetachSclFile sets the flag to true.
    cRequiresSave = false;
}

// Shortens the middle of a path: "/home/user/a.scn" has nine characters between its outer
// separators and becomes "/.../a.scn". Three or fewer are kept, as the dots would save nothing,
// and "[Untitled]" has no separator and passes unchanged.
void CStimCtrlDlg::SetTitle(const std::string &text)
{
    std::string title = text;
    const size_t first = text.find_first_of("/\\");
    const size_t last = text.find_last_of("/\\");
    if (first != std::string::npos && last > first && last - first - 1 > 3)
        title = text.substr(0, first + 1) + "..." + text.substr(last);
    if (!cHost)
        return;
    std::u16string wide = toUtf16(title);
    cHost->SetToolWindowTitle(static_cast<IToolWindow *>(this), wide.data());
}

// The folder is emptied first, so a false result never leaves an old value behind. Success is S_OK
// exactly; other success codes count as no folder.
bool CStimCtrlDlg::GetDefaultFolder(std::string &folder)
{
    folder.clear();
    ComPtr<IHostProject> project;
    if (!cHost || failed(cHost->GetProject(project.put())) || !project)
        return false;
    char16_t *directory = nullptr;
    const HRESULT hr = project->GetDirectory(&directory);
    if (hr == S_OK)
        folder = toUtf8(directory);
    // The string is ours to free under COM rules, whatever the result code; starting from null
    // shows whether one was handed over.
    if (directory)
        CoTaskMemFree(directory);
    return hr == S_OK;
}

// The reset can't be declined: the question only offers to save first, and choosing No or leaving
// the file chooser still leads to ResetScenario.
void CStimCtrlDlg::OnDeviceChanged()
{
    if (!HasContent()) {
        // The one message of the controller under the builder's caption.
        MessageBox("Device has changed and Stimulus Controller will be reset.",
                   kp::ui::MB_OK | kp::ui::MB_ICONINFORMATION, "Ordenmark");
    } else if (MessageBox("Device has changed and Stimulus Controller will be reset. Do you want to save the current "
                          "scenario?",
                          kp::ui::MB_YESNO | kp::ui::MB_ICONQUESTION) == kp::ui::IDYES) {
        std::string path = cScenarioPath;
        if (ChooseScenarioToSave(path))
            SaveScenario(path);
    }
    ResetScenario();
}

// Cancel leaves everything untouched. Otherwise the scenario is reset before the window closes.
void CStimCtrlDlg::OnExit()
{
    // Close may have the host release us; stay alive until the end.
    ComPtr<IStimCtrlDlg> self(static_cast<IStimCtrlDlg *>(this));
    if (AskSaveScenario(true) == kAnswerCancel)
        return;
    ResetScenario();
    if (cDialog && cHooked) {
        RemoveKeyboardHook(cDialog);
        // Cleared so that OnDestroy does not remove the hook a second time.
        cHooked = false;
    }
    Close();
}

} // namespace ky::stim
