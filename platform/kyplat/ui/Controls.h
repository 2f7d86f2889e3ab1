#ifndef KP_UI_CONTROLS_H
#define KP_UI_CONTROLS_H

#include "ui/Window.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kp::ui {

// The controls of the model. Each keeps its state in members that tests and
// the terminal front end read, takes the user's gestures through messages
// (keys, mouse) and tells its parent through WM_COMMAND or WM_NOTIFY with
// the usual notification codes. Changes made by the program itself (a
// selection set, a text set) notify only where the real controls do.

class Static : public Window
{
public:
    Static(Window *parent, int id, std::string text, uint32_t style, Rect rect, std::string className = "STATIC")
        : Window(std::move(className), parent, id, std::move(text), style, rect)
    {
    }
    LRESULT defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
};

class StatusPanel : public Static
{
public:
    StatusPanel(Window *parent, int id, std::string text, uint32_t style, Rect rect)
        : Static(parent, id, std::move(text), style, rect, "StatusPanel")
    {
    }
};

// An image, known by name only.
class Picture : public Static
{
public:
    Picture(Window *parent, int id, std::string text, uint32_t style, Rect rect)
        : Static(parent, id, std::move(text), style, rect, "Picture")
    {
    }
};

// Push, default, check, radio, group-box and owner-drawn buttons.
class Button : public Window
{
public:
    enum class Kind { Push, DefPush, CheckBox, Radio, GroupBox, OwnerDraw };

    Button(Window *parent, int id, std::string text, uint32_t style, Rect rect);
    LRESULT defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

    Kind kind() const;
    bool checked() const { return cChecked; }
    void setChecked(bool checked) { cChecked = checked; }
    bool pressed() const { return cPressed; }
    // What a click does: a check box toggles, a radio button is checked and
    // its group's others cleared; then BN_CLICKED. Nothing when disabled.
    void click();

private:
    bool cChecked = false;
    bool cPressed = false;
};

// Single- or multi-line text; ES_READONLY refuses the user's edits.
class Edit : public Window
{
public:
    Edit(Window *parent, int id, std::string text, uint32_t style, Rect rect, std::string className = "EDIT");
    LRESULT defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

    bool multiLine() const { return hasStyle(ES_MULTILINE); }
    bool readOnly() const { return hasStyle(ES_READONLY); }
    void setReadOnly(bool readOnly) { setStyle(readOnly ? style() | ES_READONLY : style() & ~ES_READONLY); }
    size_t caret() const { return cCaret; }
    void setCaret(size_t position) { cCaret = std::min(position, text().size()), cAnchor = cCaret; }
    // The selected text runs from the anchor to the caret; none when they meet.
    bool hasSelection() const { return cAnchor != cCaret; }
    size_t selectionStart() const { return std::min(cAnchor, cCaret); }
    size_t selectionEnd() const { return std::max(cAnchor, cCaret); }
    // Selects from `from` to `to` (EM_SETSEL), the caret at `to`.
    void setSelection(size_t from, size_t to);
    // Replaces nothing, inserts at the caret and moves the caret past it.
    void insertAtCaret(const std::string &text);
    // The first line shown, for a view that scrolls.
    size_t firstVisibleLine() const { return cFirstLine; }
    void setFirstVisibleLine(size_t line) { cFirstLine = line; }

protected:
    // A user's edit: changes the text and notifies EN_CHANGE.
    void edit(const std::string &text, size_t caret);

private:
    // Lines the wheel turns by, the caret kept in view.
    void scrollBy(int lines);

    size_t cCaret = 0;
    size_t cAnchor = 0;
    size_t cFirstLine = 0;
};

class RichEdit : public Edit
{
public:
    RichEdit(Window *parent, int id, std::string text, uint32_t style, Rect rect)
        : Edit(parent, id, std::move(text), style | ES_MULTILINE, rect, "RichEdit20A")
    {
    }
    const std::string &faceName() const { return cFaceName; }
    void setFaceName(const std::string &face) { cFaceName = face; }

private:
    std::string cFaceName = "MS Sans Serif";
};

// A number edited in place and stepped with the up and down arrows.
class SpinBox : public Edit
{
public:
    SpinBox(Window *parent, int id, std::string text, uint32_t style, Rect rect)
        : Edit(parent, id, std::move(text), style, rect, "SpinBox")
    {
    }
    LRESULT defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    void setRange(int32_t minimum, int32_t maximum) { cMin = minimum, cMax = maximum; }
    int32_t minimum() const { return cMin; }
    int32_t maximum() const { return cMax; }
    // The number the text holds, or the minimum when it holds none.
    int32_t value() const;
    void setValue(int32_t value);

private:
    int32_t cMin = 0;
    int32_t cMax = 100;
};

struct ListItem
{
    std::string text;
    intptr_t data = 0;
    bool selected = false;
};

class ListBox : public Window
{
public:
    static constexpr int32_t kItemHeight = 13;

    ListBox(Window *parent, int id, std::string text, uint32_t style, Rect rect);
    LRESULT defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

    bool sorted() const { return hasStyle(LBS_SORT); }
    bool extended() const { return hasStyle(LBS_EXTENDEDSEL); }
    // Adds in order (sorted lists: in ASCII case-insensitive order); the index.
    int addString(const std::string &text, intptr_t data = 0);
    int insertString(int index, const std::string &text, intptr_t data = 0);
    bool deleteString(int index);
    void resetContent();
    int count() const { return static_cast<int>(cItems.size()); }
    const std::vector<ListItem> &items() const { return cItems; }
    std::string itemText(int index) const;
    intptr_t itemData(int index) const;
    bool setItemData(int index, intptr_t data);
    int findStringExact(const std::string &text) const;

    // The selected item (single selection) or the caret's (extended), -1 for none.
    int curSel() const;
    // Selects only `index` (-1 clears); no notification.
    void setCurSel(int index);
    // Extended selection: (de)selects one item, or all with -1.
    void setSel(bool select, int index);
    bool isSelected(int index) const;
    std::vector<int> selectedItems() const;
    int caretIndex() const { return cCaret; }
    int topIndex() const { return cTop; }
    void setTopIndex(int index);
    int horizontalExtent() const { return cExtent; }
    void setHorizontalExtent(int pixels) { cExtent = pixels; }

    // The user picks an item: alone, or added to the selection (extended,
    // with Control); LBN_SELCHANGE with LBS_NOTIFY.
    void userSelect(int index, bool add = false);

private:
    void notifyIf(int32_t code);

    std::vector<ListItem> cItems;
    int cSel = -1;
    int cCaret = -1;
    int cTop = 0;
    int cExtent = 0;
};

class ComboBox : public Window
{
public:
    ComboBox(Window *parent, int id, std::string text, uint32_t style, Rect rect);
    LRESULT defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

    bool editable() const { return (style() & 3u) == CBS_DROPDOWN; }
    int addString(const std::string &text, intptr_t data = 0);
    void resetContent();
    int count() const { return static_cast<int>(cItems.size()); }
    const std::vector<ListItem> &items() const { return cItems; }
    std::string itemText(int index) const;
    intptr_t itemData(int index) const;
    bool setItemData(int index, intptr_t data);
    int findStringExact(const std::string &text) const;
    int curSel() const { return cSel; }
    // Selects an item (-1: none) and shows its text; no notification.
    void setCurSel(int index);
    bool droppedDown() const { return cDropped; }
    // Opens or closes the list: CBN_DROPDOWN, CBN_CLOSEUP.
    void showDropDown(bool show);
    // The user chooses an item: CBN_SELCHANGE, and with the list closed
    // CBN_SELENDOK too.
    void userSelect(int index);
    // The user confirms the choice in the open list: CBN_SELENDOK, closed.
    void confirm();

    // The open list shows this many items at most, scrolled to the choice.
    static constexpr int kDropRows = 9;
    // The first item the open list shows.
    int dropTop() const;
    // The whole text of an editable box is selected: typing replaces it.
    bool textSelected() const { return cTextSelected; }

private:
    std::vector<ListItem> cItems;
    int cSel = -1;
    bool cDropped = false;
    size_t cCaret = 0;
    bool cTextSelected = false;
    int cDropTop = 0;
};

struct TabItem
{
    std::string text;
    intptr_t data = 0;
};

class TabControl : public Window
{
public:
    static constexpr int32_t kTabHeight = 20;

    TabControl(Window *parent, int id, std::string text, uint32_t style, Rect rect);
    LRESULT defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

    int insertItem(int index, const std::string &text, intptr_t data = 0);
    void deleteAllItems();
    int count() const { return static_cast<int>(cItems.size()); }
    const std::vector<TabItem> &items() const { return cItems; }
    intptr_t itemData(int index) const;
    int curSel() const { return cSel; }
    // No notification, as for the real control.
    void setCurSel(int index);
    // The rectangle of a tab in the control's coordinates.
    Rect itemRect(int index) const;
    // The user selects a tab: TCN_SELCHANGING (a nonzero answer keeps the
    // old one), then TCN_SELCHANGE.
    void userSelect(int index);

private:
    std::vector<TabItem> cItems;
    int cSel = -1;
};

// A tooltip in tracking mode: its owner supplies the text on TTN_NEEDTEXT
// whenever it is shown or updated.
class ToolTip : public Window
{
public:
    ToolTip(Window *parent, int id, std::string text, uint32_t style, Rect rect);

    void addTool(Window *owner, Window *tool);
    bool hasTool() const { return cOwner != nullptr; }
    void trackActivate(bool active);
    void trackPosition(Point screen);
    // Asks the owner for the text again.
    void update();
    bool shown() const { return cShown; }
    Point position() const { return cPosition; }

private:
    void fetchText();

    Window *cOwner = nullptr;
    Window *cTool = nullptr;
    bool cShown = false;
    Point cPosition;
};

class Gauge : public Window
{
public:
    Gauge(Window *parent, int id, std::string text, uint32_t style, Rect rect)
        : Window("Gauge", parent, id, std::move(text), style, rect)
    {
    }
    void setRange(int32_t minimum, int32_t maximum) { cMin = minimum, cMax = maximum; }
    void setPosition(int32_t position) { cPosition = std::clamp(position, cMin, cMax); }
    int32_t position() const { return cPosition; }
    int32_t minimum() const { return cMin; }
    int32_t maximum() const { return cMax; }
    // Percent of the range, 0..100.
    int32_t percent() const;
    void setColors(uint32_t foreground, uint32_t background) { cFore = foreground, cBack = background; }
    uint32_t foreground() const { return cFore; }
    uint32_t background() const { return cBack; }

private:
    int32_t cMin = 0;
    int32_t cMax = 100;
    int32_t cPosition = 0;
    uint32_t cFore = rgb(0, 0, 128);
    uint32_t cBack = rgb(255, 255, 255);
};

// Pages on top of one another, one shown at a time: the page's window is
// any child.
class PageContainer : public Window
{
public:
    PageContainer(Window *parent, int id, std::string text, uint32_t style, Rect rect)
        : Window("PageContainer", parent, id, std::move(text), style, rect)
    {
    }
    int activePage() const { return cActive; }
    // Shows child `index` and hides the others.
    void setActivePage(int index);

private:
    int cActive = -1;
};

} // namespace kp::ui

#endif
