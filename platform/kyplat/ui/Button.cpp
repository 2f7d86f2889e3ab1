/*
 * Turns mouse and keyboard input into clicks and tells the parent about them with BN_CLICKED. A
 * press takes the focus and the capture and sets cPressed; the release that follows calls click()
 * if it falls inside the button, while the space bar calls it directly. click() updates the
 * checked state before it notifies, so the parent's handler sees the new one. The kind is read
 * from the style bits at each call, not stored.
 */
#include "ui/Controls.h"
#include "ui/Ui.h"

namespace kp::ui {

Button::Button(Window *parent, int id, std::string text, uint32_t style, Rect rect)
    : Window("BUTTON", parent, id, std::move(text), style, rect)
{
}

Button::Kind Button::kind() const
{
    // The low four bits hold the button type as a number, so they are compared as a whole and not
    // tested as flags.
    switch (style() & 0xFu) {
    case BS_DEFPUSHBUTTON:
        return Kind::DefPush;
    case BS_AUTOCHECKBOX:
        return Kind::CheckBox;
    case BS_AUTORADIOBUTTON:
        return Kind::Radio;
    case BS_GROUPBOX:
        return Kind::GroupBox;
    case BS_OWNERDRAW:
        return Kind::OwnerDraw;
    default:
        return Kind::Push;
    }
}

void Button::click()
{
    if (!isEnabled() || kind() == Kind::GroupBox)
        return;
    if (kind() == Kind::CheckBox)
        cChecked = !cChecked;
    if (kind() == Kind::Radio && parent()) {
        // Clear the others of the group: the siblings between WS_GROUP marks.
        std::vector<Window *> siblings = parent()->children();
        auto at = std::find(siblings.begin(), siblings.end(), this);
        auto first = at;
        // Walks back to the nearest button marked WS_GROUP, which may be this one, or to the first
        // sibling. For A (marked), B, C, D (marked), a click on C clears A to C and stops at D.
        while (first != siblings.begin() && !(*first)->hasStyle(WS_GROUP))
            --first;
        for (auto it = first; it != siblings.end(); ++it) {
            if (it != first && (*it)->hasStyle(WS_GROUP))
                break;
            if (auto *button = dynamic_cast<Button *>(*it); button && button->kind() == Kind::Radio)
                button->cChecked = false;
        }
        // Set after the loop, since the loop clears this button as well.
        cChecked = true;
    }
    notifyCommand(BN_CLICKED);
}

LRESULT Button::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        switch (kind()) {
        case Kind::DefPush:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case Kind::Push:
        case Kind::OwnerDraw:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case Kind::Radio:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case Kind::CheckBox:
            return DLGC_BUTTON;
        case Kind::GroupBox:
            return DLGC_STATIC;
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            click();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (kind() == Kind::GroupBox)
            return 0;
        setFocus(this);
        setFocusMovedByKeyboard(false);
        // With the capture the release arrives here even when the pointer has left the button, so
        // cPressed does not stay set.
        setCapture(this);
        cPressed = true;
        return 0;
    case WM_LBUTTONUP: {
        const bool wasPressed = cPressed;
        cPressed = false;
        if (getCapture() == this)
            releaseCapture();
        // Mouse positions count from the button's own corner, so the test rectangle starts at 0,
        // 0. Releasing outside it cancels the click.
        const Rect own{0, 0, rect().width(), rect().height()};
        if (wasPressed && own.contains(Point{xOf(lParam), yOf(lParam)}))
            click();
        return 0;
    }
    default:
        return Window::defaultProc(message, wParam, lParam);
    }
}

} // namespace kp::ui
