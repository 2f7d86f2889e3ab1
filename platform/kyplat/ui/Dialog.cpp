/*
 * Builds dialogs from templates, runs them modally or alongside the message queue, and works out
 * where the keyboard takes the focus. The Dialog constructor makes the controls through
 * createControl; initialize must follow, since it sends WM_INITDIALOG to the procedure and may set
 * the first focus. runModal then pumps messages until the dialog has ended or is gone.
 * isDialogMessage turns keys into focus moves, clicks and WM_COMMAND, relying on nextTabStop,
 * radioGroup and mnemonicTarget. These walk the live window tree afresh on each call, so hiding or
 * disabling a control takes effect at once.
 */
#include "ui/Dialog.h"

#include "AsciiCase.h"
#include "ui/Controls.h"
#include "ui/Metrics.h"

#include <algorithm>
#include <map>

namespace kp::ui {

namespace {

// The table is built on the first call, so a registration made while other static objects are
// still being constructed finds it ready.
std::map<std::string, ControlFactory> &factories()
{
    static std::map<std::string, ControlFactory> registered;
    return registered;
}

Rect pixelsOf(int x, int y, int cx, int cy)
{
    return mapDialogRect(Rect{x, y, x + cx, y + cy});
}

// Tab stops in tab order: the controls of the dialog and of every dialog
// nested in it (pages inside a tab control), hidden and disabled ones and
// their subtrees left out.
// Every control in tab order (a focused control may be no tab stop, as a
// radio button reached by the arrows).
void collectControls(Window &window, std::vector<Window *> &controls)
{
    for (Window *child : window.children()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        // A nested dialog is only a container and is left out, but the walk still goes into it.
        // Labels and group boxes are listed too: mnemonicTarget needs them, and nextTabStop checks
        // WS_TABSTOP itself.
        if (!child->isDialog())
            controls.push_back(child);
        collectControls(*child, controls);
    }
}

bool isRadio(Window *window)
{
    auto *button = dynamic_cast<Button *>(window);
    return button && button->kind() == Button::Kind::Radio;
}

// The radio buttons of the group `member` belongs to, in order.
std::vector<Window *> radioGroup(Window *member)
{
    std::vector<Window *> siblings = member->parent()->children();
    const auto at = std::find(siblings.begin(), siblings.end(), member);
    // With siblings A (WS_GROUP), B, C and D (WS_GROUP), starting at C walks back to A and stops
    // before D. Hidden or disabled siblings still mark a boundary, although they are kept out of
    // the result.
    auto first = at;
    while (first != siblings.begin() && !(*first)->hasStyle(WS_GROUP))
        --first;
    std::vector<Window *> group;
    for (auto it = first; it != siblings.end(); ++it) {
        if (it != first && (*it)->hasStyle(WS_GROUP))
            break;
        if (isRadio(*it) && (*it)->isVisible() && (*it)->isEnabled())
            group.push_back(*it);
    }
    return group;
}

bool isWithin(const Window *window, const Window &ancestor)
{
    for (; window; window = window->parent())
        if (window == &ancestor)
            return true;
    return false;
}

} // namespace

void registerControlKind(const std::string &className, ControlFactory factory)
{
    factories()[className] = std::move(factory);
}

void unregisterControlKind(const std::string &className)
{
    factories().erase(className);
}

// cPrevious stays empty when the name was free, which tells the destructor to erase the entry.
// Scopes for one name must end in reverse order: if A is registered and two scopes put in B and
// then C, the second puts back B and the first A.
ScopedControlKind::ScopedControlKind(std::string className, ControlFactory factory)
    : cClassName(std::move(className))
{
    auto &table = factories();
    const auto found = table.find(cClassName);
    if (found != table.end())
        cPrevious = std::move(found->second);
    table[cClassName] = std::move(factory);
}

ScopedControlKind::~ScopedControlKind()
{
    if (cPrevious)
        factories()[cClassName] = std::move(cPrevious);
    else
        factories().erase(cClassName);
}

Window *createControl(Window &parent, const DialogItem &item)
{
    const Rect rect = pixelsOf(item.x, item.y, item.cx, item.cy);
    const uint32_t style = item.style | WS_CHILD | WS_VISIBLE;
    Window *control = nullptr;
    switch (item.kind) {
    case ControlKind::Static:
        control = parent.create<Static>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::GroupBox:
        control = parent.create<Button>(&parent, item.id, item.text, style | BS_GROUPBOX, rect);
        break;
    case ControlKind::PushButton:
        control = parent.create<Button>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::DefPushButton:
        control = parent.create<Button>(&parent, item.id, item.text, style | BS_DEFPUSHBUTTON, rect);
        break;
    case ControlKind::CheckBox:
        control = parent.create<Button>(&parent, item.id, item.text, style | BS_AUTOCHECKBOX, rect);
        break;
    case ControlKind::RadioButton:
        control = parent.create<Button>(&parent, item.id, item.text, style | BS_AUTORADIOBUTTON, rect);
        break;
    case ControlKind::Edit:
        control = parent.create<Edit>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::ComboBox:
        control = parent.create<ComboBox>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::ListBox:
        control = parent.create<ListBox>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::TabControl:
        control = parent.create<TabControl>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::RichEdit:
        control = parent.create<RichEdit>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::ToolTip:
        control = parent.create<ToolTip>(&parent, item.id, item.text, style & ~WS_VISIBLE, rect);
        break;
    case ControlKind::Gauge:
        control = parent.create<Gauge>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::SpinBox:
        control = parent.create<SpinBox>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::StatusPanel:
        control = parent.create<StatusPanel>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::Picture:
        control = parent.create<Picture>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::PageContainer:
        control = parent.create<PageContainer>(&parent, item.id, item.text, style, rect);
        break;
    case ControlKind::Custom: {
        const auto found = factories().find(item.className);
        // An unregistered class name yields null, and the Dialog constructor goes on without that
        // control.
        if (found == factories().end())
            return nullptr;
        // The factory gets the combined style in a copy of the item, whose place and size stay in
        // dialog units; the pixels come separately in rect.
        DialogItem styled = item;
        styled.style = style;
        control = found->second(parent, styled, rect);
        break;
    }
    }
    if (control)
        control->setHint(item.hint);
    return control;
}

// "#32770" is the window class name Windows gives its own dialogs. The items are read from
// cTemplate, the dialog's own copy, so the caller's template need not outlive the constructor.
Dialog::Dialog(const DialogTemplate &dialogTemplate, Window *parent, DialogProc proc)
    : Window("#32770", parent, 0, dialogTemplate.caption,
             dialogTemplate.style | WS_VISIBLE | (parent ? WS_CHILD : 0u),
             pixelsOf(dialogTemplate.x, dialogTemplate.y, dialogTemplate.cx, dialogTemplate.cy)),
      cTemplate(dialogTemplate), cProc(std::move(proc))
{
    for (const DialogItem &item : cTemplate.items)
        createControl(*this, item);
}

LRESULT Dialog::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (cProc) {
        // The procedure sees each message first, and a nonzero answer ends the handling. For
        // WM_INITDIALOG zero is returned as well, because initialize then leaves the focus alone;
        // without a procedure the answer is 1.
        const intptr_t handled = cProc(*this, message, wParam, lParam);
        if (handled || message == WM_INITDIALOG)
            return handled;
    } else if (message == WM_INITDIALOG) {
        return 1;
    }
    switch (message) {
    case WM_SETFOCUS:
        // A dialog passes the focus on to its first control.
        if (getFocus() == this)
            if (Window *first = nextTabStop(*this, nullptr, false))
                setFocus(first);
        return 0;
    case WM_CLOSE:
        // Closing becomes the same command as Escape. It does not end the dialog by itself: the
        // procedure has to react, for instance by calling EndDialog.
        send(WM_COMMAND, makeWParam(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(item(IDCANCEL)));
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        return 0;
    default:
        return Window::defaultProc(message, wParam, lParam);
    }
}

void Dialog::initialize(LPARAM param)
{
    Window *first = nextTabStop(*this, nullptr, false);
    // The procedure may destroy the dialog while handling WM_INITDIALOG, hence isWindow before
    // parent() is asked. The stop is looked up again afterwards because the procedure may have
    // hidden, disabled or added controls. A dialog with a parent does not take the focus here.
    if (send(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && isWindow(this) && !parent()) {
        if (Window *stop = nextTabStop(*this, nullptr, false))
            setFocus(stop);
    }
}

// Only records the result; the window lives on until the loop in runModal sees the flag.
// createModeless has no such loop, so whoever made a modeless dialog must look at ended() and
// destroy it.
void Dialog::EndDialog(intptr_t result)
{
    cEnded = true;
    cResult = result;
}

int Dialog::defaultId() const
{
    for (Window *child : children())
        if (auto *button = dynamic_cast<Button *>(child); button && button->kind() == Button::Kind::DefPush)
            return child->id();
    return 0;
}

intptr_t runModal(const DialogTemplate &dialogTemplate, Window *owner, DialogProc proc, LPARAM param)
{
    Window *previousFocus = getFocus();
    // The owner is used only for centring and is not made the parent, so initialize may give the
    // dialog the focus.
    Dialog *dialog = createTopLevel<Dialog>(dialogTemplate, nullptr, std::move(proc));
    if (owner) {
        // Centred over its owner, as a dialog box comes up.
        const Rect around = owner->screenRect();
        const Rect own = dialog->rect();
        const int32_t left = around.left + (around.width() - own.width()) / 2;
        const int32_t top = around.top + (around.height() - own.height()) / 2;
        dialog->setRect(Rect{left, top, left + own.width(), top + own.height()});
    }
    dialog->initialize(param);
    while (isWindow(dialog) && !dialog->ended()) {
        pumpUntilIdle();
        if (!isWindow(dialog) || dialog->ended())
            break;
        // Without a driver, or when idle answers false, the dialog is cancelled so that the loop
        // cannot spin for ever on an empty queue. The driver may have destroyed the dialog, so
        // isWindow comes before EndDialog.
        ModalDriver *driver = modalDriver();
        if (!driver || !driver->idle(*dialog))
            if (isWindow(dialog))
                dialog->EndDialog(IDCANCEL);
    }
    // The result must be read before the window is destroyed; a dialog already gone counts as
    // cancelled.
    const intptr_t result = isWindow(dialog) ? dialog->result() : intptr_t{IDCANCEL};
    destroyWindow(dialog);
    if (previousFocus && isWindow(previousFocus))
        setFocus(previousFocus);
    return result;
}

Dialog *createModeless(const DialogTemplate &dialogTemplate, Window *parent, DialogProc proc, LPARAM param)
{
    Dialog *dialog = parent ? parent->create<Dialog>(dialogTemplate, parent, std::move(proc))
                            : createTopLevel<Dialog>(dialogTemplate, nullptr, std::move(proc));
    dialog->initialize(param);
    return isWindow(dialog) ? dialog : nullptr;
}

Window *nextTabStop(Window &dialog, Window *from, bool previous)
{
    std::vector<Window *> controls;
    collectControls(dialog, controls);
    const size_t count = controls.size();
    const auto at = std::find(controls.begin(), controls.end(), from);
    // Without a place to start, the first (or last) stop itself counts.
    size_t index = at == controls.end() ? (previous ? 0 : count - 1) : static_cast<size_t>(at - controls.begin());
    // A radio group is one stop: the keys leave the group the focus is in,
    // and entering a group lands on its chosen item.
    const std::vector<Window *> leaving = from && isWindow(from) && isRadio(from) ? radioGroup(from)
                                                                                  : std::vector<Window *>{};
    // The last step comes back to the start, so a lone tab stop is its own successor. With three
    // controls and index 0, forward visits 1, 2, 0 and backward 2, 1, 0. With no controls the loop
    // does not run and index goes unused.
    for (size_t step = 1; step <= count; ++step) {
        const size_t next = previous ? (index + count - step) % count : (index + step) % count;
        Window *candidate = controls[next];
        if (isRadio(candidate)) {
            if (std::find(leaving.begin(), leaving.end(), candidate) != leaving.end())
                continue;
            const std::vector<Window *> group = radioGroup(candidate);
            if (!std::any_of(group.begin(), group.end(), [](Window *w) { return w->hasStyle(WS_TABSTOP); }))
                continue;
            // The group's first stop met from either side stands for the whole group.
            if (candidate != (previous ? group.back() : group.front()) && !candidate->hasStyle(WS_TABSTOP))
                continue;
            // The checked button wins even without WS_TABSTOP; with none checked, the first member
            // that has it is taken. The cast holds because radioGroup takes in Buttons only.
            for (Window *member : group)
                if (static_cast<Button *>(member)->checked())
                    return member;
            for (Window *member : group)
                if (member->hasStyle(WS_TABSTOP))
                    return member;
        }
        if (candidate->hasStyle(WS_TABSTOP))
            return candidate;
    }
    return nullptr;
}

Window *mnemonicTarget(Window &dialog, char letter)
{
    std::vector<Window *> controls;
    collectControls(dialog, controls);
    const char wanted = asciiLower(letter);
    for (size_t i = 0; i < controls.size(); ++i) {
        const char mark = mnemonicOf(controls[i]->text());
        if (!mark || asciiLower(mark) != wanted)
            continue;
        // A button is its own target, but a group box acts like a label. If no tab stop follows
        // the label, the search goes on with later controls bearing the same letter.
        if (dynamic_cast<Button *>(controls[i]) && static_cast<Button *>(controls[i])->kind() != Button::Kind::GroupBox)
            return controls[i];
        // A label's letter reaches the control that follows it.
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[j]->hasStyle(WS_TABSTOP))
                return controls[j];
    }
    return nullptr;
}

char mnemonicOf(const std::string &text)
{
    // "Save && E&xit" yields x, as the pair is skipped as a whole. A lone "&" at the end marks
    // nothing.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return text[i + 1];
        ++i; // "&&" shows one ampersand
    }
    return 0;
}

bool isDialogMessage(Window &dialog, const Message &message)
{
    // False leaves the message to the caller. Once true is returned it has been handled or sent on
    // here, so dispatching it again would deliver it twice.
    if (message.message < WM_KEYDOWN || message.message > 0x0108 || !message.window ||
        !isWithin(message.window, dialog))
        return false;
    Window *target = message.window;
    if (message.message == WM_SYSCHAR) {
        // Alt and a letter: the control whose caption marks that letter.
        if (Window *control = mnemonicTarget(dialog, static_cast<char>(message.wParam & 0xFF))) {
            // A push button is clicked without taking the focus, a check box or radio button gets
            // both, and a control that is no button, such as an edit field reached through its
            // label, only the focus. The key is used up even when no control bears the letter.
            auto *button = dynamic_cast<Button *>(control);
            if (!button || button->kind() == Button::Kind::CheckBox || button->kind() == Button::Kind::Radio) {
                setFocusMovedByKeyboard(true);
                setFocus(control);
            }
            if (button)
                button->click();
        }
        return true;
    }
    // The code describes the window the message is addressed to. If that window wants the key at
    // hand, the switch is skipped or left, and the key reaches it at the end.
    const auto code = static_cast<uint32_t>(
        target->send(WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message)));
    if (message.message == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
        Window *focus = getFocus();
        switch (message.wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            if (Window *next = nextTabStop(dialog, focus, isKeyDown(VK_SHIFT))) {
                setFocusMovedByKeyboard(true);
                setFocus(next);
            }
            return true;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & DLGC_WANTARROWS)
                break;
            if (focus && isRadio(focus)) {
                const std::vector<Window *> group = radioGroup(focus);
                const auto at = std::find(group.begin(), group.end(), focus);
                if (at != group.end() && group.size() > 1) {
                    const bool back = message.wParam == VK_LEFT || message.wParam == VK_UP;
                    const size_t index = static_cast<size_t>(at - group.begin());
                    // Wraps around: in a group of three, going back from index 0 gives (0 + 3 - 1)
                    // % 3 = 2.
                    Window *next = group[back ? (index + group.size() - 1) % group.size() : (index + 1) % group.size()];
                    setFocusMovedByKeyboard(true);
                    setFocus(next);
                    static_cast<Button *>(next)->click();
                }
                return true;
            }
            break;
        case VK_RETURN: {
            // Enter on a focused push button clicks that button rather than the default one. The
            // code was asked of target, so it tells about the focus only when the two are the same
            // window.
            if (focus && isWithin(focus, dialog) && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) &&
                target == focus) {
                static_cast<Button *>(focus)->click();
                return true;
            }
            auto *asDialog = dynamic_cast<Dialog *>(&dialog);
            const int id = asDialog && asDialog->defaultId() ? asDialog->defaultId() : IDOK;
            Window *button = dialog.child(id);
            // A disabled default button swallows Enter, and no command is sent.
            if (button && !button->isEnabled())
                return true;
            dialog.send(WM_COMMAND, makeWParam(static_cast<uint32_t>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return true;
        }
        case VK_ESCAPE:
            dialog.send(WM_COMMAND, makeWParam(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(dialog.child(IDCANCEL)));
            return true;
        default:
            break;
        }
    }
    target->send(message.message, message.wParam, message.lParam);
    return true;
}

} // namespace kp::ui
