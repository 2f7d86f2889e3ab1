/*
 * Keeps a row of labelled tabs and the index of the selected one, which is -1 while there are
 * none. Arrow keys and clicks go through userSelect, which asks the parent before it moves the
 * selection and tells it afterwards. setCurSel and insertItem change the selection without a
 * notification.
 */
#include "ui/Controls.h"
#include "ui/Metrics.h"
#include "ui/Ui.h"

namespace kp::ui {

TabControl::TabControl(Window *parent, int id, std::string text, uint32_t style, Rect rect)
    : Window("SysTabControl32", parent, id, std::move(text), style, rect)
{
}

int TabControl::insertItem(int index, const std::string &text, intptr_t data)
{
    if (index < 0 || index > count())
        index = count();
    cItems.insert(cItems.begin() + index, TabItem{text, data});
    // The first item becomes selected. After that the selection follows its item: with item 1
    // selected, an insert at 0 makes it 2.
    if (cSel < 0)
        cSel = 0;
    else if (cSel >= index && count() > 1)
        ++cSel;
    return index;
}

void TabControl::deleteAllItems()
{
    cItems.clear();
    cSel = -1;
}

intptr_t TabControl::itemData(int index) const
{
    return index >= 0 && index < count() ? cItems[static_cast<size_t>(index)].data : 0;
}

void TabControl::setCurSel(int index)
{
    if (index >= 0 && index < count())
        cSel = index;
}

Rect TabControl::itemRect(int index) const
{
    // Tabs lie edge to edge from x = 2, so each left edge is the sum of the widths before it.
    int32_t left = 2;
    for (int i = 0; i < count(); ++i) {
        const int32_t width = static_cast<int32_t>(cItems[static_cast<size_t>(i)].text.size()) * kAverageCharWidth + 12;
        if (i == index)
            return Rect{left, 2, left + width, 2 + kTabHeight};
        left += width;
    }
    return Rect{};
}

void TabControl::userSelect(int index)
{
    if (index < 0 || index >= count() || index == cSel)
        return;
    // A nonzero answer vetoes the change; without a parent notify returns 0, which allows it.
    if (notify(TCN_SELCHANGING) != 0)
        return;
    cSel = index;
    notify(TCN_SELCHANGE);
}

LRESULT TabControl::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (wParam == VK_LEFT && cSel > 0)
            userSelect(cSel - 1);
        else if (wParam == VK_RIGHT && cSel + 1 < count())
            userSelect(cSel + 1);
        return 0;
    case WM_LBUTTONDOWN: {
        setFocus(this);
        setFocusMovedByKeyboard(false);
        const Point at{xOf(lParam), yOf(lParam)};
        for (int i = 0; i < count(); ++i)
            if (itemRect(i).contains(at))
                userSelect(i);
        return 0;
    }
    default:
        return Window::defaultProc(message, wParam, lParam);
    }
}

} // namespace kp::ui
