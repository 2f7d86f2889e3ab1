/*
 * Keeps a list's items, selection, caret and first visible row, and turns keyboard and mouse input
 * into changes of them. Input enters through defaultProc and selects through userSelect or, for
 * Space, setSel, followed by LBN_SELCHANGE when the style asks for notifications. Direct calls
 * such as setCurSel change the same state without notifying. Inserting and deleting adjust the
 * stored indices so that they stay within the list.
 */
#include "AsciiCase.h"
#include "ui/Controls.h"
#include "ui/Ui.h"

namespace kp::ui {

ListBox::ListBox(Window *parent, int id, std::string text, uint32_t style, Rect rect)
    : Window("LISTBOX", parent, id, std::move(text), style, rect)
{
}

void ListBox::notifyIf(int32_t code)
{
    if (hasStyle(LBS_NOTIFY))
        notifyCommand(code);
}

int ListBox::addString(const std::string &text, intptr_t data)
{
    if (!sorted())
        return insertString(-1, text, data);
    int index = 0;
    // Equal texts are passed over, so a new item lands after those differing only in case: "b"
    // added to "A", "B", "C" gets index 2.
    while (index < count() && asciiUpper(cItems[static_cast<size_t>(index)].text) <= asciiUpper(text))
        ++index;
    return insertString(index, text, data);
}

int ListBox::insertString(int index, const std::string &text, intptr_t data)
{
    if (index < 0 || index > count())
        index = count();
    cItems.insert(cItems.begin() + index, ListItem{text, data, false});
    // The selection stays with its item: an insert at 1 or 2 moves cSel from 2 to 3. With nothing
    // selected it stays -1, as index is not negative here.
    if (cSel >= index)
        ++cSel;
    if (cCaret >= index)
        ++cCaret;
    return index;
}

bool ListBox::deleteString(int index)
{
    if (index < 0 || index >= count())
        return false;
    cItems.erase(cItems.begin() + index);
    if (cSel == index)
        cSel = -1;
    else if (cSel > index)
        --cSel;
    // The caret keeps its index, not its item, and steps back only when past the end; an emptied
    // list leaves it at -1.
    if (cCaret >= count())
        cCaret = count() - 1;
    if (cTop >= count())
        cTop = std::max(0, count() - 1);
    return true;
}

void ListBox::resetContent()
{
    cItems.clear();
    cSel = cCaret = -1;
    cTop = 0;
}

std::string ListBox::itemText(int index) const
{
    return index >= 0 && index < count() ? cItems[static_cast<size_t>(index)].text : std::string();
}

intptr_t ListBox::itemData(int index) const
{
    // An item whose data is -1 can't be told from an index out of range.
    return index >= 0 && index < count() ? cItems[static_cast<size_t>(index)].data : -1;
}

bool ListBox::setItemData(int index, intptr_t data)
{
    if (index < 0 || index >= count())
        return false;
    cItems[static_cast<size_t>(index)].data = data;
    return true;
}

int ListBox::findStringExact(const std::string &text) const
{
    for (int i = 0; i < count(); ++i)
        if (equalsNoCase(cItems[static_cast<size_t>(i)].text, text))
            return i;
    return -1;
}

int ListBox::curSel() const
{
    // An extended list can have several items selected, so the caret serves as its current one.
    return extended() ? cCaret : cSel;
}

void ListBox::setCurSel(int index)
{
    if (index < -1 || index >= count())
        index = -1;
    for (ListItem &item : cItems)
        item.selected = false;
    cSel = cCaret = index;
    if (index >= 0) {
        cItems[static_cast<size_t>(index)].selected = true;
        // Scrolls just far enough to show the item: with five visible rows and cTop 0, index 7
        // sets cTop to 3. At least one row counts as visible, even in a very low list.
        const int visible = std::max(1, rect().height() / kItemHeight);
        if (index < cTop)
            cTop = index;
        else if (index >= cTop + visible)
            cTop = index - visible + 1;
    }
}

void ListBox::setSel(bool select, int index)
{
    // Index -1 applies to the whole list and leaves the caret where it was.
    if (index == -1) {
        for (ListItem &item : cItems)
            item.selected = select;
        return;
    }
    if (index < 0 || index >= count())
        return;
    cItems[static_cast<size_t>(index)].selected = select;
    cCaret = index;
}

bool ListBox::isSelected(int index) const
{
    return index >= 0 && index < count() && cItems[static_cast<size_t>(index)].selected;
}

std::vector<int> ListBox::selectedItems() const
{
    std::vector<int> selected;
    for (int i = 0; i < count(); ++i)
        if (cItems[static_cast<size_t>(i)].selected)
            selected.push_back(i);
    return selected;
}

void ListBox::setTopIndex(int index)
{
    cTop = std::clamp(index, 0, std::max(0, count() - 1));
}

void ListBox::userSelect(int index, bool add)
{
    if (index < 0 || index >= count())
        return;
    // With add, an extended list toggles this item and keeps the others; otherwise it becomes the
    // only selected one.
    if (extended() && add)
        setSel(!isSelected(index), index);
    else
        setCurSel(index);
    notifyIf(LBN_SELCHANGE);
}

LRESULT ListBox::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        notifyIf(LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyIf(LBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: {
        if (count() == 0)
            return 0;
        const int current = curSel();
        const int page = std::max(1, rect().height() / kItemHeight);
        int next = current;
        switch (wParam) {
        case VK_UP:
            next = current <= 0 ? 0 : current - 1;
            break;
        case VK_DOWN:
            next = current < 0 ? 0 : std::min(count() - 1, current + 1);
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = count() - 1;
            break;
        case VK_PRIOR:
            next = std::max(0, current - page);
            break;
        case VK_NEXT:
            // Without a current item the page counts from item 0: with four visible rows, -1 leads
            // to item 4, or to the last item of a shorter list.
            next = std::min(count() - 1, std::max(0, current) + page);
            break;
        case VK_SPACE:
            if (extended() && current >= 0) {
                setSel(!isSelected(current), current);
                notifyIf(LBN_SELCHANGE);
            }
            return 0;
        default:
            return 0;
        }
        // A key that leads nowhere, such as Up on a selected first item, sends no notification; an
        // unselected current item is still selected.
        if (next != current || (next >= 0 && !isSelected(next)))
            userSelect(next);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // The view turns; the selection stays.
        const int visible = std::max(1, rect().height() / kItemHeight);
        // The high word is signed, and the cast keeps a downward turn negative. Only the sign
        // counts: a positive turn goes three rows up. With ten items and four visible rows, cTop
        // stops at 6.
        const int step = static_cast<int16_t>(hiWord(wParam)) > 0 ? -3 : 3;
        cTop = std::clamp(cTop + step, 0, std::max(0, count() - visible));
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        setFocus(this);
        setFocusMovedByKeyboard(false);
        const int index = cTop + yOf(lParam) / kItemHeight;
        if (index < 0 || index >= count())
            return 0;
        // A double click reports itself and leaves the selection as it is.
        if (message == WM_LBUTTONDBLCLK) {
            notifyIf(LBN_DBLCLK);
            return 0;
        }
        userSelect(index, isKeyDown(VK_CONTROL));
        return 0;
    }
    default:
        return Window::defaultProc(message, wParam, lParam);
    }
}

} // namespace kp::ui
