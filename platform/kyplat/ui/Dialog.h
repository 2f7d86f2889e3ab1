#ifndef KP_UI_DIALOG_H
#define KP_UI_DIALOG_H

#include "ui/Ui.h"
#include "ui/Window.h"

#include <functional>
#include <string>
#include <vector>

namespace kp::ui {

enum class ControlKind {
    Static,
    GroupBox,
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    Edit,
    ComboBox,
    ListBox,
    TabControl,
    RichEdit,
    ToolTip,
    Gauge,
    SpinBox,
    StatusPanel,
    Picture,
    PageContainer,
    Custom, // made by the factory registered under the item's class name
};

// One control of a dialog template; place and size in dialog units.
struct DialogItem
{
    int id = -1;
    ControlKind kind = ControlKind::Static;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0; // added to WS_CHILD | WS_VISIBLE
    std::string hint;
    std::string className; // for Custom
};

struct DialogTemplate
{
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0; // WS_VISIBLE is implied
    std::string fontName = "MS Sans Serif";
    int fontSize = 8;
    std::vector<DialogItem> items;
};

class Dialog;
// Answers true for a message it handled; false lets the dialog's own
// handling run.
using DialogProc = std::function<intptr_t(Dialog &, uint32_t message, WPARAM, LPARAM)>;

using ControlFactory = std::function<Window *(Window &parent, const DialogItem &item, const Rect &pixels)>;
// Kinds registered by the executable stay for the life of the process.
void registerControlKind(const std::string &className, ControlFactory factory);
void unregisterControlKind(const std::string &className);
// A factory whose code lives in a loadable module must not outlive the
// module: such a module registers its kinds only while it builds a dialog,
// and the scope puts back whatever was registered under the name before.
class ScopedControlKind
{
public:
    ScopedControlKind(std::string className, ControlFactory factory);
    ~ScopedControlKind();
    ScopedControlKind(const ScopedControlKind &) = delete;
    ScopedControlKind &operator=(const ScopedControlKind &) = delete;

private:
    std::string cClassName;
    ControlFactory cPrevious;
};
// Creates one control of a template in `parent`.
Window *createControl(Window &parent, const DialogItem &item);

class Dialog : public Window
{
public:
    // Creates the dialog and its controls; WM_INITDIALOG follows with
    // initialize().
    Dialog(const DialogTemplate &dialogTemplate, Window *parent, DialogProc proc);

    bool isDialog() const override { return true; }
    LRESULT defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // Sends WM_INITDIALOG; when the procedure answers true the focus goes
    // to the first tab stop.
    void initialize(LPARAM param = 0);
    // A control of this dialog by id (GetDlgItem); null when there is none.
    Window *item(int id) const { return child(id); }
    const DialogTemplate &dialogTemplate() const { return cTemplate; }

    void EndDialog(intptr_t result);
    bool ended() const { return cEnded; }
    intptr_t result() const { return cResult; }

    // The id of the default push button, 0 when there is none.
    int defaultId() const;

private:
    DialogTemplate cTemplate;
    DialogProc cProc;
    bool cEnded = false;
    intptr_t cResult = 0;
};

// Creates, initialises and shows a top-level dialog and runs it until
// EndDialog, pumping the queue and, when it is empty, the modal driver.
// The dialog is destroyed before its result is returned.
intptr_t runModal(const DialogTemplate &dialogTemplate, Window *owner, DialogProc proc, LPARAM param = 0);
// Creates, initialises and shows a dialog that runs with the queue.
Dialog *createModeless(const DialogTemplate &dialogTemplate, Window *parent, DialogProc proc, LPARAM param = 0);

// The keyboard interface of a dialog: Tab and Shift-Tab over the tab stops
// (through nested dialogs), Enter to the default button, Escape to
// IDCANCEL, arrows within a radio group; a control's WM_GETDLGCODE keeps
// the keys it wants. True when the message was for the dialog (and is
// then dispatched or handled).
bool isDialogMessage(Window &dialog, const Message &message);

// The next (or previous) tab stop after `from` in the dialog, wrapping. A
// radio group counts as one stop, entered at its chosen item.
Window *nextTabStop(Window &dialog, Window *from, bool previous);

// The letter a caption marks with "&" (0 for none; "&&" is a plain "&").
char mnemonicOf(const std::string &text);
// The control Alt and `letter` reaches in the dialog: a button whose
// caption marks it, or the first tab stop after a label that does.
Window *mnemonicTarget(Window &dialog, char letter);

} // namespace kp::ui

#endif
