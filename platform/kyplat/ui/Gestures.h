#ifndef KP_UI_GESTURES_H
#define KP_UI_GESTURES_H

#include "ui/Controls.h"

#include <string>
#include <vector>

// What a person does, done to the model: each gesture queues the messages
// a real user's action would cause (through the hooks and the dialog
// keyboard interface) and pumps the queue until idle.
namespace kp::ui::gesture {

// Mouse down and up in the middle of a window.
void click(Window &window);
// Focus to an edit, its text replaced, then the focus taken away.
void setTextThenLoseFocus(Window &edit, const std::string &text);
// Opens the combo's list, chooses an item, confirms it.
void chooseComboItem(ComboBox &combo, int index);
// Clicks the items in order; in an extended list the later ones with
// Control, so all of them end up selected.
void selectListItems(ListBox &list, const std::vector<int> &indices);
void doubleClickListItem(ListBox &list, int index);
void selectTab(TabControl &tabs, int index);
// A key pressed on the focused window, optionally with Shift (or Alt).
void keyDown(uint32_t virtualKey, bool shift = false, bool alt = false);
// Characters typed into the focused window.
void type(const std::string &text);
// Mouse messages at a point in the window's own coordinates; while a
// window holds the capture it receives them.
void mouseDown(Window &window, Point client);
void mouseMove(Window &window, Point client);
void mouseUp(Window &window, Point client);
// A mouse message at a screen point: to the window holding the capture,
// else to the one under the point, unless that one is disabled.
void mouseAt(uint32_t message, Point screen);

} // namespace kp::ui::gesture

#endif
