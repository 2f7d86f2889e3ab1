/*
 * Keeps a list of items, one choice and the text shown, and turns keys, mouse and typed characters
 * into CBN_ notifications. Gestures go through userSelect(), showDropDown() and confirm(), which
 * notify the parent, while setCurSel() changes the choice silently. Text is written by calling
 * Window::defaultProc() with WM_SETTEXT, which bypasses this class's own handler, so code that
 * needs the caret moved sets cCaret itself. cSel is -1 or a valid index, and an edit by the user
 * resets it to -1.
 */
#include "AsciiCase.h"
#include "ui/Controls.h"
#include "ui/Ui.h"

#include <algorithm>

namespace kp::ui {

ComboBox::ComboBox(Window *parent, int id, std::string text, uint32_t style, Rect rect)
    : Window("COMBOBOX", parent, id, std::move(text), style, rect)
{
}

int ComboBox::addString(const std::string &text, intptr_t data)
{
    cItems.push_back(ListItem{text, data, false});
    return count() - 1;
}

void ComboBox::resetContent()
{
    cItems.clear();
    cSel = -1;
    // A box that is not editable shows only its choice, so the text goes with the items; an
    // editable one keeps what was typed.
    if (!editable())
        Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
}

std::string ComboBox::itemText(int index) const
{
    return index >= 0 && index < count() ? cItems[static_cast<size_t>(index)].text : std::string();
}

intptr_t ComboBox::itemData(int index) const
{
    // Data of -1 stored by the program cannot be told from a bad index here.
    return index >= 0 && index < count() ? cItems[static_cast<size_t>(index)].data : -1;
}

bool ComboBox::setItemData(int index, intptr_t data)
{
    if (index < 0 || index >= count())
        return false;
    cItems[static_cast<size_t>(index)].data = data;
    return true;
}

int ComboBox::findStringExact(const std::string &text) const
{
    // Ignores case and returns the first of several equal items.
    for (int i = 0; i < count(); ++i)
        if (equalsNoCase(cItems[static_cast<size_t>(i)].text, text))
            return i;
    return -1;
}

void ComboBox::setCurSel(int index)
{
    // An index out of range clears the choice, and with it the text, even in an editable box.
    cSel = index >= 0 && index < count() ? index : -1;
    const std::string text = itemText(cSel);
    Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    cCaret = text.size();
}

void ComboBox::showDropDown(bool show)
{
    // Asking for the present state sends nothing, so Escape on a closed list stays silent.
    if (show == cDropped)
        return;
    cDropped = show;
    // Forgets the wheel's scrolling; dropTop() then starts from the top and moves only as far as
    // the choice needs.
    cDropTop = 0;
    notifyCommand(show ? CBN_DROPDOWN : CBN_CLOSEUP);
}

int ComboBox::dropTop() const
{
    // The choice stays among the rows shown.
    const int last = std::max(0, count() - kDropRows);
    // With 20 items, cDropTop 0 and item 12 chosen, the limit is 11 and top becomes 12 - 9 + 1 =
    // 4, showing items 4 to 12.
    int top = std::clamp(cDropTop, 0, last);
    if (cSel >= 0 && cSel < top)
        top = cSel;
    else if (cSel >= top + kDropRows)
        top = cSel - kDropRows + 1;
    return top;
}

void ComboBox::userSelect(int index)
{
    // Also covers an empty list, where the arrow, Home and End keys pass an index that does not
    // exist.
    if (index < 0 || index >= count())
        return;
    setCurSel(index);
    notifyCommand(CBN_SELCHANGE);
    // A closed list has no later confirm(), so the choice is final at once.
    if (!cDropped)
        notifyCommand(CBN_SELENDOK);
}

void ComboBox::confirm()
{
    if (!cDropped)
        return;
    notifyCommand(CBN_SELENDOK);
    showDropDown(false);
}

LRESULT ComboBox::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        // An open list keeps Enter and Escape for itself.
        return cDropped ? DLGC_WANTALLKEYS : DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        // The text of an editable box comes selected: typing replaces it.
        cTextSelected = editable() && !text().empty();
        cCaret = text().size();
        notifyCommand(CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        cTextSelected = false;
        // Closes without CBN_SELENDOK, as Escape does; a choice already moved with the arrows is
        // kept. CBN_CLOSEUP comes before CBN_KILLFOCUS.
        if (cDropped)
            showDropDown(false);
        notifyCommand(CBN_KILLFOCUS);
        return 0;
    case WM_MOUSEWHEEL:
        // The high word is the signed wheel movement: positive goes up three rows. Starting from
        // dropTop() counts from the row actually shown, which can differ from cDropTop.
        if (cDropped)
            cDropTop = std::clamp(dropTop() + (static_cast<int16_t>(hiWord(wParam)) > 0 ? -3 : 3), 0,
                                  std::max(0, count() - kDropRows));
        return 0;
    case WM_SETTEXT: {
        const LRESULT result = Window::defaultProc(message, wParam, lParam);
        cCaret = text().size();
        return result;
    }
    case WM_LBUTTONDOWN:
        setFocus(this);
        setFocusMovedByKeyboard(false);
        showDropDown(!cDropped);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP)
            showDropDown(!cDropped);
        return 0;
    case WM_KEYDOWN:
        // VK_PRIOR to VK_DOWN covers the paging, End, Home and arrow keys. Delete lies outside
        // that range, so its case below still sees whether the text was selected.
        if (wParam == VK_HOME || wParam == VK_END || (wParam >= VK_PRIOR && wParam <= VK_DOWN))
            cTextSelected = false;
        switch (wParam) {
        case VK_F4:
            showDropDown(!cDropped);
            return 0;
        case VK_DOWN:
            if (isKeyDown(VK_MENU))
                showDropDown(!cDropped);
            else
                userSelect(cSel < 0 ? 0 : std::min(count() - 1, cSel + 1));
            return 0;
        case VK_UP:
            if (isKeyDown(VK_MENU))
                showDropDown(!cDropped);
            else
                userSelect(cSel <= 0 ? 0 : cSel - 1);
            return 0;
        case VK_HOME:
            if (!editable())
                userSelect(0);
            else
                cCaret = 0;
            return 0;
        case VK_END:
            if (!editable())
                userSelect(count() - 1);
            else
                cCaret = text().size();
            return 0;
        case VK_RETURN:
            confirm();
            return 0;
        case VK_ESCAPE:
            showDropDown(false);
            return 0;
        case VK_LEFT:
            if (editable() && cCaret > 0)
                --cCaret;
            return 0;
        case VK_RIGHT:
            if (editable() && cCaret < text().size())
                ++cCaret;
            return 0;
        case VK_DELETE:
            // Delete on selected text empties the box, otherwise it removes the character at the
            // caret. Either way the text no longer stands for a list item, so the choice is
            // dropped before the parent is told.
            if (editable() && cTextSelected) {
                cTextSelected = false;
                cCaret = 0;
                Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
                cSel = -1;
                notifyCommand(CBN_EDITCHANGE);
            } else if (editable() && cCaret < text().size()) {
                std::string changed = text();
                changed.erase(cCaret, 1);
                Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(changed.c_str()));
                cSel = -1;
                notifyCommand(CBN_EDITCHANGE);
            }
            return 0;
        default:
            return 0;
        }
    case WM_CHAR: {
        if (!editable())
            return 0;
        std::string changed = text();
        // Only Backspace or a printable character replaces the selected text. Backspace is
        // finished once the text is cleared; a printable one goes on to be inserted at position 0.
        if (cTextSelected && (wParam == VK_BACK || (wParam >= 0x20 && wParam < 0x100 && wParam != 0x7F))) {
            changed.clear();
            cCaret = 0;
            if (wParam == VK_BACK) {
                cTextSelected = false;
                Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
                cSel = -1;
                notifyCommand(CBN_EDITCHANGE);
                return 0;
            }
        }
        cTextSelected = false;
        const size_t at = std::min(cCaret, changed.size());
        if (wParam == VK_BACK) {
            if (at == 0)
                return 0;
            changed.erase(at - 1, 1);
            cCaret = at - 1;
        } else if (wParam >= 0x20 && wParam < 0x100 && wParam != 0x7F) {
            changed.insert(at, 1, static_cast<char>(wParam));
            cCaret = at + 1;
        } else {
            // Other control characters change no text and send no notification, though the
            // selection has already been dropped.
            return 0;
        }
        Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(changed.c_str()));
        cSel = -1;
        notifyCommand(CBN_EDITCHANGE);
        return 0;
    }
    default:
        return Window::defaultProc(message, wParam, lParam);
    }
}

} // namespace kp::ui
