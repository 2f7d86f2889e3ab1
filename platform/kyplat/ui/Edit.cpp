/*
 * Keeps the text, caret and selection of an edit control in step as keys, the mouse and scrolling
 * change them. Positions are byte offsets into the text; cCaret is the moving end of the selection
 * and cAnchor the other, and setting the two equal drops it. Typing and deleting work on a copy of
 * the text and store it through edit, which places the caret and then notifies with EN_CHANGE. The
 * Left, Right, Backspace and Delete keys take a "\r\n" line end as one.
 */
#include "ui/Controls.h"
#include "ui/Ui.h"

#include <algorithm>

namespace kp::ui {

namespace {

// Where the line holding `position` starts.
size_t lineStartOf(const std::string &text, size_t position)
{
    // Searching from position - 1 keeps a newline at position itself with the line it ends: in
    // "ab\ncd" position 2 gives 0 and position 3 gives 3. Position 0 has nothing before it and
    // must not reach that subtraction.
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
    // For "ab\r\n" this gives 2, before both characters. The test against start keeps an empty
    // line from looking at the character before it.
    return newline > start && text[newline - 1] == '\r' ? newline - 1 : newline;
}

} // namespace

Edit::Edit(Window *parent, int id, std::string text, uint32_t style, Rect rect, std::string className)
    : Window(std::move(className), parent, id, std::move(text), style, rect)
{
}

void Edit::edit(const std::string &text, size_t caret)
{
    // Goes past Edit's own WM_SETTEXT handling, which would reset the caret and the first line to
    // 0 and send EN_CHANGE before the caret is in place.
    Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    cCaret = cAnchor = std::min(caret, text.size());
    notifyCommand(EN_CHANGE);
}

void Edit::setSelection(size_t from, size_t to)
{
    cAnchor = std::min(from, text().size());
    cCaret = std::min(to, text().size());
}

// Leaves selected text in place and sends no EN_CHANGE, unlike typing.
void Edit::insertAtCaret(const std::string &inserted)
{
    std::string text = this->text();
    const size_t at = std::min(cCaret, text.size());
    text.insert(at, inserted);
    Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    cCaret = cAnchor = at + inserted.size();
}

void Edit::scrollBy(int lines)
{
    const std::string &text = this->text();
    const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    const size_t visible = static_cast<size_t>(std::max(1, rect().height() / 13));
    const size_t last = count > visible ? count - visible : 0;
    if (lines < 0)
        cFirstLine = cFirstLine > static_cast<size_t>(-lines) ? cFirstLine - static_cast<size_t>(-lines) : 0;
    else
        cFirstLine = std::min(last, cFirstLine + static_cast<size_t>(lines));
    // The caret follows onto the lines shown, keeping its column as far as it reaches.
    size_t line = 0, start = 0;
    for (size_t at = 0; at < cCaret && at < text.size(); ++at)
        if (text[at] == '\n')
            ++line, start = at + 1;
    const size_t column = cCaret - start;
    const size_t target = std::clamp(line, cFirstLine, cFirstLine + visible - 1);
    // While the caret's line is still shown, caret and selection stay untouched; otherwise the
    // selection is dropped.
    if (target == line)
        return;
    size_t at = 0;
    for (size_t l = 0; l < target; ++l) {
        const size_t newline = text.find('\n', at);
        if (newline == std::string::npos)
            break;
        at = newline + 1;
    }
    cCaret = cAnchor = std::min(at + column, lineEndOf(text, at));
}

LRESULT Edit::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const LRESULT result = Window::defaultProc(message, wParam, lParam);
        cCaret = cAnchor = 0;
        cFirstLine = 0;
        notifyCommand(EN_CHANGE);
        return result;
    }
    case WM_GETDLGCODE:
        // A text that cannot be edited leaves Tab, Enter and Escape to the dialog.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
               (multiLine() && !readOnly() ? DLGC_WANTALLKEYS : 0u);
    case WM_SETFOCUS:
        // A one-line text comes selected, as in a dialog: typing replaces it.
        if (!multiLine())
            setSelection(0, text().size());
        notifyCommand(EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        cAnchor = cCaret;
        notifyCommand(EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        // The focus is taken first: handling WM_SETFOCUS selects a one-line text, and the later
        // assignment to cAnchor drops that selection again.
        setFocus(this);
        setFocusMovedByKeyboard(false);
        cAnchor = cCaret;
        return 0;
    case WM_MOUSEWHEEL:
        if (multiLine())
            scrollBy(static_cast<int16_t>(hiWord(wParam)) > 0 ? -3 : 3);
        return 0;
    case WM_CHAR: {
        if (readOnly())
            return 0;
        std::string text = this->text();
        if (hasSelection() && (wParam == VK_BACK || wParam == '\r' || (wParam >= 0x20 && wParam != 0x7F && wParam < 0x100))) {
            // What is typed takes the selection's place.
            const size_t from = selectionStart();
            text.erase(from, selectionEnd() - from);
            // For Backspace the erasure is the whole edit. A typed character goes on to the
            // insertion below, so both changes are stored together: in "abcd" with "bc" selected,
            // x turns "ad" into "axd" with the caret at 2 and one EN_CHANGE.
            cCaret = cAnchor = from;
            if (wParam == VK_BACK || (wParam == '\r' && !multiLine())) {
                edit(text, from);
                return 0;
            }
        }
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
            if (!readOnly() && hasSelection()) {
                std::string changed = text;
                changed.erase(selectionStart(), selectionEnd() - selectionStart());
                edit(changed, selectionStart());
            } else if (!readOnly() && cCaret < text.size()) {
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
                // The column is taken anew at each step, so a page move through a short line keeps
                // the shorter column from there on.
                const size_t column = cCaret - start;
                size_t target;
                if (up) {
                    if (start == 0)
                        break;
                    // start - 1 is the newline ending the line above, which lineStartOf counts as
                    // part of that line.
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
            // Left from 3 in "a\r\nb" goes to 1, not between the two characters.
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
        // A move of the caret ends the selection.
        if (wParam == VK_HOME || wParam == VK_END || (wParam >= VK_PRIOR && wParam <= VK_DOWN))
            cAnchor = cCaret;
        return 0;
    }
    default:
        return Window::defaultProc(message, wParam, lParam);
    }
}

} // namespace kp::ui
