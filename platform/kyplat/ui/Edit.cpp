#include "ui/Controls.h"
#include "ui/Ui.h"

namespace kp::ui {

namespace {

// Where the line holding `position` starts.
size_t lineStartOf(const std::string &text, size_t position)
{
    if (position == 0)
        return 0;
    const size_t newline = text.rfind('\n', position - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

// Where the line starting at `start` ends, before its line end.
size_t lineEndOf(const std::string &text, size_t start)
{
    const size_t newline = text.find('\n', start);
    if (newline == std::string::npos)
        return text.size();
    return newline > start && text[newline - 1] == '\r' ? newline - 1 : newline;
}

} // namespace

Edit::Edit(Window *parent, int id, std::string text, uint32_t style, Rect rect, std::string className)
    : Window(std::move(className), parent, id, std::move(text), style, rect)
{
}

void Edit::edit(const std::string &text, size_t caret)
{
    Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    cCaret = std::min(caret, text.size());
    notifyCommand(EN_CHANGE);
}

void Edit::insertAtCaret(const std::string &inserted)
{
    std::string text = this->text();
    const size_t at = std::min(cCaret, text.size());
    text.insert(at, inserted);
    Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    cCaret = at + inserted.size();
}

LRESULT Edit::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const LRESULT result = Window::defaultProc(message, wParam, lParam);
        cCaret = 0;
        cFirstLine = 0;
        notifyCommand(EN_CHANGE);
        return result;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multiLine() ? DLGC_WANTALLKEYS : 0u);
    case WM_SETFOCUS:
        notifyCommand(EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyCommand(EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        setFocus(this);
        setFocusMovedByKeyboard(false);
        return 0;
    case WM_CHAR: {
        if (readOnly())
            return 0;
        std::string text = this->text();
        const size_t at = std::min(cCaret, text.size());
        if (wParam == VK_BACK) {
            if (at == 0)
                return 0;
            // A line end of two characters goes as one.
            const size_t width = at >= 2 && text.compare(at - 2, 2, "\r\n") == 0 ? 2 : 1;
            text.erase(at - width, width);
            edit(text, at - width);
        } else if (wParam == '\r') {
            if (multiLine()) {
                text.insert(at, "\r\n");
                edit(text, at + 2);
            }
        } else if (wParam >= 0x20 && wParam != 0x7F && wParam < 0x100) {
            text.insert(at, 1, static_cast<char>(wParam));
            edit(text, at + 1);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const std::string &text = this->text();
        switch (wParam) {
        case VK_DELETE:
            if (!readOnly() && cCaret < text.size()) {
                std::string changed = text;
                const size_t width = changed.compare(cCaret, 2, "\r\n") == 0 ? 2 : 1;
                changed.erase(cCaret, width);
                edit(changed, cCaret);
            }
            break;
        case VK_HOME:
            cCaret = multiLine() ? lineStartOf(text, cCaret) : 0;
            break;
        case VK_END:
            cCaret = multiLine() ? lineEndOf(text, lineStartOf(text, cCaret)) : text.size();
            break;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            if (!multiLine())
                break;
            // The same column of the line above or below, as far as it reaches.
            const bool up = wParam == VK_UP || wParam == VK_PRIOR;
            const int steps = wParam == VK_UP || wParam == VK_DOWN ? 1 : std::max(1, rect().height() / 13);
            for (int i = 0; i < steps; ++i) {
                const size_t start = lineStartOf(text, cCaret);
                const size_t column = cCaret - start;
                size_t target;
                if (up) {
                    if (start == 0)
                        break;
                    target = lineStartOf(text, start - 1);
                } else {
                    const size_t newline = text.find('\n', start);
                    if (newline == std::string::npos)
                        break;
                    target = newline + 1;
                }
                cCaret = std::min(target + column, lineEndOf(text, target));
            }
            break;
        }
        case VK_LEFT:
            if (cCaret > 0)
                cCaret -= cCaret >= 2 && text.compare(cCaret - 2, 2, "\r\n") == 0 ? 2 : 1;
            break;
        case VK_RIGHT:
            if (cCaret < text.size())
                cCaret += text.compare(cCaret, 2, "\r\n") == 0 ? 2 : 1;
            break;
        default:
            break;
        }
        return 0;
    }
    default:
        return Window::defaultProc(message, wParam, lParam);
    }
}

} // namespace kp::ui
