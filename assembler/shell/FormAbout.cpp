/*
 * Builds and runs the modal about box. ShowModal hands the template to runModal with a procedure
 * that calls FormCreate on WM_INITDIALOG; that fills the two static items the template leaves
 * empty, the product name and the version. OK, a cancel command or WM_CLOSE then ends the box.
 */
#include "FormAbout.h"

#include "ShellCaptions.h"

using namespace kp::ui;

namespace {

constexpr uint32_t DS_CENTER = 0x0800;
constexpr uint32_t WS_SYSMENU = 0x00080000;

} // namespace

DialogTemplate TFormAbout::formTemplate()
{
    DialogTemplate t;
    t.caption = " About KYASM";
    t.cx = 44 * 4;
    t.cy = 8 * 8;
    t.style = WS_CAPTION | WS_SYSMENU | DS_CENTER;
    t.items = {
        {kIcon, ControlKind::Picture, "KYASM", 2 * 4, 1 * 8, 8 * 4, 8, 0, "", ""},
        {kProductName, ControlKind::Static, "", 12 * 4, 1 * 8, 30 * 4, 8, 0, "", ""},
        {kVersion, ControlKind::Static, "", 12 * 4, 3 * 8, 30 * 4, 8, 0, "", ""},
        {kOKButton, ControlKind::DefPushButton, "&OK", 17 * 4, 6 * 8, 10 * 4, 8, WS_TABSTOP, "", ""},
    };
    return t;
}

void TFormAbout::FormCreate(Dialog &form)
{
    form.item(kVersion)->setText("Version " + versionWord());
    form.item(kProductName)->setText("KYASM for Windows 9x");
}

void TFormAbout::ShowModal(Window *owner)
{
    runModal(formTemplate(), owner, [](Dialog &form, uint32_t message, WPARAM wParam, LPARAM) -> intptr_t {
        if (message == WM_INITDIALOG) {
            FormCreate(form);
            return 1;
        }
        // kOKButton is IDOK itself, so the button needs no case of its own. No item carries
        // IDCANCEL; that command stands for Escape.
        if (message == WM_COMMAND && (loWord(wParam) == IDOK || loWord(wParam) == IDCANCEL)) {
            form.EndDialog(static_cast<intptr_t>(loWord(wParam)));
            return 1;
        }
        if (message == WM_CLOSE) {
            form.EndDialog(IDCANCEL);
            return 1;
        }
        return 0;
    });
}
