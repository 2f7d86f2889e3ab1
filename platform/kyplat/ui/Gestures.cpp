/*
 * Turns simulated user actions into queued messages and control calls, pumping the queue so that
 * their effects are settled on return. Mouse gestures pass through mouseAt, which picks the
 * receiving window; key gestures go to the window with the focus.
 */
#include "ui/Gestures.h"

#include "ui/Ui.h"

namespace kp::ui::gesture {

namespace {

void mouse(uint32_t message, Window &window, Point client)
{
    const Rect screen = window.screenRect();
    mouseAt(message, Point{screen.left + client.x, screen.top + client.y});
}

Point middle(const Window &window)
{
    return Point{window.rect().width() / 2, window.rect().height() / 2};
}

} // namespace

void mouseAt(uint32_t message, Point at)
{
    setCursorPos(at);
    Window *target = getCapture();
    if (!target)
        target = windowFromPoint(at);
    if (!target || !target->isReachable())
        return;
    // Converted for the target itself, since a window holding the capture may not be the one the
    // gesture named.
    const Point local = target->toClient(at);
    postMessage(target, message, 0, makeLParam(local.x, local.y));
    pumpUntilIdle();
}

void click(Window &window)
{
    mouseDown(window, middle(window));
    mouseUp(window, middle(window));
}

void setTextThenLoseFocus(Window &edit, const std::string &text)
{
    setFocus(&edit);
    pumpUntilIdle();
    edit.setText(text);
    setFocus(nullptr);
    pumpUntilIdle();
}

void chooseComboItem(ComboBox &combo, int index)
{
    setFocus(&combo);
    combo.showDropDown(true);
    combo.userSelect(index);
    combo.confirm();
    pumpUntilIdle();
}

void selectListItems(ListBox &list, const std::vector<int> &indices)
{
    setFocus(&list);
    for (size_t i = 0; i < indices.size(); ++i) {
        // The first click goes without Control, so it replaces the old selection; later ones
        // toggle, so a repeated index ends up unselected.
        const bool add = list.extended() && i > 0;
        setKeyDown(VK_CONTROL, add);
        // Rows count from the first visible item: with topIndex 3, item 5 is pressed at y = 2 *
        // kItemHeight + 1.
        mouseDown(list, Point{2, (indices[i] - list.topIndex()) * ListBox::kItemHeight + 1});
        mouseUp(list, Point{2, (indices[i] - list.topIndex()) * ListBox::kItemHeight + 1});
    }
    setKeyDown(VK_CONTROL, false);
}

void doubleClickListItem(ListBox &list, int index)
{
    selectListItems(list, {index});
    mouse(WM_LBUTTONDBLCLK, list, Point{2, (index - list.topIndex()) * ListBox::kItemHeight + 1});
}

void selectTab(TabControl &tabs, int index)
{
    const Rect item = tabs.itemRect(index);
    mouseDown(tabs, Point{item.left + 1, item.top + 1});
    mouseUp(tabs, Point{item.left + 1, item.top + 1});
}

void keyDown(uint32_t virtualKey, bool shift, bool alt)
{
    setKeyDown(VK_SHIFT, shift);
    setKeyDown(VK_MENU, alt);
    if (Window *focus = getFocus())
        postMessage(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, 1);
    pumpUntilIdle();
    // Released only after the pump, so that handlers asking for the key state still find the
    // modifiers held.
    setKeyDown(VK_SHIFT, false);
    setKeyDown(VK_MENU, false);
}

void type(const std::string &text)
{
    // The focus is looked up for each character, as handling one may move it.
    for (char c : text)
        if (Window *focus = getFocus()) {
            postMessage(focus, WM_CHAR, static_cast<unsigned char>(c), 1);
            pumpUntilIdle();
        }
}

void mouseDown(Window &window, Point client)
{
    mouse(WM_LBUTTONDOWN, window, client);
}

void mouseMove(Window &window, Point client)
{
    mouse(WM_MOUSEMOVE, window, client);
}

void mouseUp(Window &window, Point client)
{
    mouse(WM_LBUTTONUP, window, client);
}

} // namespace kp::ui::gesture
