#ifndef KP_UI_WINDOW_H
#define KP_UI_WINDOW_H

#include "ui/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kp::ui {

// A window procedure. A subclass procedure receives the one it replaced and
// calls it for what it does not handle itself.
using WindowProc = std::function<LRESULT(Window &, uint32_t message, WPARAM, LPARAM)>;

// A window without pixels: identity, text, style, place, family, user data
// and a procedure. Controls derive from it and give their behaviour in
// defaultProc. A window is created as the child of its parent (which owns
// it) or as a top-level window (which the UI thread owns).
class Window
{
public:
    Window(std::string className, Window *parent, int id, std::string text, uint32_t style, Rect rect);
    virtual ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    // Creates a child of the given kind; the parent owns it.
    template <class Kind, class... Args>
    Kind *create(Args &&...args)
    {
        auto child = std::make_unique<Kind>(std::forward<Args>(args)...);
        Kind *raw = child.get();
        adopt(std::move(child));
        return raw;
    }

    const std::string &className() const { return cClassName; }
    int id() const { return cId; }
    Window *parent() const { return cParent; }
    // Living children in creation order (which is the tab order).
    std::vector<Window *> children() const;
    Window *child(int id) const;
    // The nearest dialog this window belongs to (itself when it is one).
    Window *topLevel();

    const std::string &text() const { return cText; }
    // Sends WM_SETTEXT, so a control sees the change.
    void setText(const std::string &text);

    uint32_t style() const { return cStyle; }
    void setStyle(uint32_t style) { cStyle = style; }
    bool hasStyle(uint32_t bits) const { return (cStyle & bits) == bits; }
    bool isVisible() const;
    bool isEnabled() const;
    // Visible and enabled here and in every ancestor.
    bool isReachable() const;
    void show(bool visible);
    void enable(bool enabled);

    // The rectangle in the parent's coordinates (the screen's for a top-level
    // window), in pixels.
    const Rect &rect() const { return cRect; }
    void setRect(const Rect &rect);
    Rect screenRect() const;
    Point toClient(Point screen) const;

    intptr_t userData() const { return cUserData; }
    void setUserData(intptr_t data) { cUserData = data; }
    // The colour of the window's text (black unless set); the terminal
    // shows grey text dimmed.
    uint32_t textColor() const { return cTextColor; }
    void setTextColor(uint32_t color) { cTextColor = color; }
    const std::string &hint() const { return cHint; }
    void setHint(const std::string &hint) { cHint = hint; }

    // Replaces the procedure; returns the one that was in use.
    WindowProc subclass(WindowProc proc);
    // The behaviour of the window's kind.
    virtual LRESULT defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam);
    // Runs the current procedure inside the boundary: an exception is
    // logged and the message answered 0.
    LRESULT send(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Tells the parent about something that happened to this control.
    void notifyCommand(int32_t code);
    LRESULT notify(int32_t code, NMHDR *header = nullptr);

    // Dialogs (and pages, which are dialogs inside a control) say so: the
    // keyboard interface walks into them.
    virtual bool isDialog() const { return false; }

    bool alive() const { return cAlive; }
    uint64_t serial() const { return cSerial; }

private:
    friend void destroyWindow(Window *window);
    friend class UiState;
    void adopt(std::unique_ptr<Window> child);

    std::string cClassName;
    Window *cParent;
    int cId;
    std::string cText;
    uint32_t cStyle;
    Rect cRect;
    intptr_t cUserData = 0;
    std::string cHint;
    uint32_t cTextColor = 0;
    WindowProc cProc;
    std::vector<std::unique_ptr<Window>> cChildren;
    bool cAlive = true;
    uint64_t cSerial;
};

// Sends WM_DESTROY to the window and its children and takes them out of
// the model; the objects are freed once no procedure runs any longer.
void destroyWindow(Window *window);
// True while a window of this pointer and serial lives.
bool isWindow(const Window *window);

} // namespace kp::ui

#endif
