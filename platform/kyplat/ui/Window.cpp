/*
 * Implements the window that controls and dialogs build on: a tree in which parents own their
 * children, with every message going through send to the subclass procedure or defaultProc.
 * Changes of text, visibility, state and position are reported as messages, so a subclass can see
 * them. Controls report to their parent through notifyCommand and notify. A destroyed window stays
 * in memory, refusing messages, until UiState frees it.
 */
#include "ui/Window.h"

#include "UtAssert.h"
#include "com/Boundary.h"
#include "ui/Ui.h"
#include "ui/UiState.h"

#include <cstring>

namespace kp::ui {

Window::Window(std::string className, Window *parent, int id, std::string text, uint32_t style, Rect rect)
    : cClassName(std::move(className)), cParent(parent), cId(id), cText(std::move(text)), cStyle(style), cRect(rect)
{
    UiState &state = UiState::instance();
    state.checkThread();
    // Live from here on, although no parent or top-level list owns it yet; adopt or adoptTopLevel
    // must follow.
    cSerial = state.registerWindow(this);
}

Window::~Window()
{
    UiState::instance().forgetWindow(this);
}

void Window::adopt(std::unique_ptr<Window> child)
{
    KY_ASSERT(child->cParent == this);
    cChildren.push_back(std::move(child));
}

std::vector<Window *> Window::children() const
{
    // A snapshot, so the caller can go on walking it while handlers add or remove children.
    std::vector<Window *> living;
    for (const auto &child : cChildren)
        if (child->cAlive)
            living.push_back(child.get());
    return living;
}

Window *Window::child(int id) const
{
    // Looks at direct children only; with duplicate ids the one adopted first wins.
    for (const auto &child : cChildren)
        if (child->cAlive && child->cId == id)
            return child.get();
    return nullptr;
}

Window *Window::topLevel()
{
    Window *window = this;
    while (window->cParent)
        window = window->cParent;
    return window;
}

void Window::setText(const std::string &text)
{
    // The pointer is good only during this call, so a procedure that wants to keep the text must
    // copy it, as defaultProc does.
    send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool Window::isVisible() const
{
    return (cStyle & WS_VISIBLE) != 0;
}

bool Window::isEnabled() const
{
    return (cStyle & WS_DISABLED) == 0;
}

bool Window::isReachable() const
{
    // One hidden or disabled ancestor is enough to make the window unreachable.
    for (const Window *window = this; window; window = window->cParent)
        if (!window->isVisible() || !window->isEnabled())
            return false;
    return true;
}

namespace {

bool holdsFocus(const Window *window)
{
    // True also when a descendant has the focus, so hiding or disabling a parent takes the focus
    // from the controls inside it.
    for (const Window *focus = getFocus(); focus; focus = focus->parent())
        if (focus == window)
            return true;
    return false;
}

} // namespace

void Window::show(bool visible)
{
    if (visible == isVisible())
        return;
    // The style changes before the message goes out, so handlers see the new state. Children keep
    // their own bits.
    cStyle = visible ? (cStyle | WS_VISIBLE) : (cStyle & ~WS_VISIBLE);
    send(WM_SHOWWINDOW, visible ? 1 : 0, 0);
    if (!visible && holdsFocus(this))
        setFocus(nullptr);
}

void Window::enable(bool enabled)
{
    if (enabled == isEnabled())
        return;
    cStyle = enabled ? (cStyle & ~WS_DISABLED) : (cStyle | WS_DISABLED);
    send(WM_ENABLE, enabled ? 1 : 0, 0);
    if (!enabled && holdsFocus(this))
        setFocus(nullptr);
}

void Window::setRect(const Rect &rect)
{
    // Compared against the old rectangle before it is replaced. Going from {0, 0, 100, 50} to {10,
    // 0, 110, 50} keeps the size, so only WM_MOVE is sent.
    const bool moved = rect.left != cRect.left || rect.top != cRect.top;
    const bool sized = rect.width() != cRect.width() || rect.height() != cRect.height();
    cRect = rect;
    if (moved)
        send(WM_MOVE, 0, makeLParam(rect.left, rect.top));
    if (sized)
        send(WM_SIZE, 0, makeLParam(rect.width(), rect.height()));
}

Rect Window::screenRect() const
{
    Rect rect = cRect;
    // Each rectangle is relative to its parent, so the ancestors' origins add up: {5, 5, 25, 15}
    // in a parent at (100, 50) becomes {105, 55, 125, 65}.
    for (const Window *window = cParent; window; window = window->cParent) {
        rect.left += window->cRect.left, rect.right += window->cRect.left;
        rect.top += window->cRect.top, rect.bottom += window->cRect.top;
    }
    return rect;
}

Point Window::toClient(Point screen) const
{
    const Rect rect = screenRect();
    return Point{screen.x - rect.left, screen.y - rect.top};
}

WindowProc Window::subclass(WindowProc proc)
{
    // The caller gets the earlier procedure to pass messages on to. With none set it gets a
    // wrapper around the virtual defaultProc, so the result can always be called.
    WindowProc previous = cProc ? std::move(cProc) : WindowProc([](Window &window, uint32_t message, WPARAM w, LPARAM l) {
        return window.defaultProc(message, w, l);
    });
    cProc = std::move(proc);
    return previous;
}

LRESULT Window::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        cText = lParam ? reinterpret_cast<const char *>(lParam) : "";
        return 1;
    case WM_GETTEXT: {
        char *buffer = reinterpret_cast<char *>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // wParam is the buffer size including the terminator: "Hello" into 4 bytes stores "Hel"
        // and returns 3.
        const size_t length = std::min<size_t>(cText.size(), wParam - 1);
        std::memcpy(buffer, cText.data(), length);
        buffer[length] = '\0';
        return static_cast<LRESULT>(length);
    }
    case WM_CLOSE:
        destroyWindow(this);
        return 0;
    default:
        return 0;
    }
}

LRESULT Window::send(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    UiState &state = UiState::instance();
    state.checkThread();
    if (!cAlive)
        return 0;
    LRESULT result = 0;
    // enter/leave keeps this object in memory if the procedure destroys it. Exceptions are caught
    // here, so leave() is still reached and the sender gets 0.
    state.enter();
    try {
        result = cProc ? cProc(*this, message, wParam, lParam) : defaultProc(message, wParam, lParam);
    } catch (...) {
        com::logCurrentException(("the procedure of a \"" + cClassName + "\" window").c_str());
    }
    state.leave();
    return result;
}

void Window::notifyCommand(int32_t code)
{
    // The id goes in the low word and the code in the high word, each cut to 16 bits.
    if (cParent)
        cParent->send(WM_COMMAND, makeWParam(static_cast<uint32_t>(cId), static_cast<uint32_t>(code)),
                      reinterpret_cast<LPARAM>(this));
}

LRESULT Window::notify(int32_t code, NMHDR *header)
{
    // The local header lives only until the parent returns, so the parent must not keep its
    // address. Callers with more to pass hand in the header of a larger struct and read the answer
    // from it afterwards.
    NMHDR local;
    if (!header)
        header = &local;
    header->hwndFrom = this;
    header->idFrom = static_cast<uintptr_t>(cId);
    header->code = code;
    return cParent ? cParent->send(WM_NOTIFY, static_cast<WPARAM>(cId), reinterpret_cast<LPARAM>(header)) : 0;
}

void destroyWindow(Window *window)
{
    UiState &state = UiState::instance();
    state.checkThread();
    if (!window || !isWindow(window))
        return;
    // Called outside any procedure, this pair frees the window at once; inside one, freeing waits
    // for the outermost leave().
    state.enter();
    state.destroyTree(window);
    state.leave();
}

bool isWindow(const Window *window)
{
    return UiState::instance().isLive(window);
}

} // namespace kp::ui
