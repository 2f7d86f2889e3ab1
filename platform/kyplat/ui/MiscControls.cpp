/*
 * Gives the smaller controls their behaviour: a spin box stepping a number kept as edit text, a
 * tooltip asking its owner for text, a gauge's percentage and a container showing one page at a
 * time. The tooltip fetches its text on activation and on each update while shown.
 */
#include "ui/Controls.h"
#include "ui/Ui.h"

#include <cstdlib>

namespace kp::ui {

LRESULT Static::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE)
        return DLGC_STATIC;
    return Window::defaultProc(message, wParam, lParam);
}

LRESULT SpinBox::defaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // The arrows are consumed even when read-only, so they don't reach Edit.
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
        if (!readOnly()) {
            const int32_t stepped = value() + (wParam == VK_UP ? 1 : -1);
            setValue(stepped);
        }
        return 0;
    }
    return Edit::defaultProc(message, wParam, lParam);
}

int32_t SpinBox::value() const
{
    const std::string &digits = text();
    char *end = nullptr;
    const long number = std::strtol(digits.c_str(), &end, 10);
    // Text that isn't wholly a number counts as the minimum: "12x" gives cMin, not 12.
    if (digits.empty() || *end != '\0')
        return cMin;
    // Clamped while still a long, so a number too large for int32_t becomes cMax instead of being
    // cut.
    return static_cast<int32_t>(std::clamp<long>(number, cMin, cMax));
}

void SpinBox::setValue(int32_t number)
{
    const std::string text = std::to_string(std::clamp(number, cMin, cMax));
    edit(text, text.size());
}

ToolTip::ToolTip(Window *parent, int id, std::string text, uint32_t style, Rect rect)
    : Window("tooltips_class32", parent, id, std::move(text), style & ~WS_VISIBLE, rect)
{
}

void ToolTip::addTool(Window *owner, Window *tool)
{
    cOwner = owner;
    cTool = tool;
}

void ToolTip::fetchText()
{
    if (!cOwner || !isWindow(cOwner))
        return;
    NMTTDISPINFO info;
    info.hdr.hwndFrom = this;
    info.hdr.idFrom = reinterpret_cast<uintptr_t>(cTool);
    info.hdr.code = TTN_NEEDTEXT;
    // The owner fills info.text during this call, so the text is read only afterwards.
    cOwner->send(WM_NOTIFY, static_cast<WPARAM>(id()), reinterpret_cast<LPARAM>(&info));
    Window::defaultProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(info.text.c_str()));
}

void ToolTip::trackActivate(bool active)
{
    cShown = active;
    if (active)
        fetchText();
    show(active);
}

void ToolTip::trackPosition(Point screen)
{
    cPosition = screen;
    const Rect old = rect();
    setRect(Rect{screen.x, screen.y, screen.x + old.width(), screen.y + old.height()});
}

void ToolTip::update()
{
    if (cShown)
        fetchText();
}

int32_t Gauge::percent() const
{
    if (cMax <= cMin)
        return 0;
    // Multiplied in 64 bits to avoid overflow; the division drops the fraction, so 3 in a range of
    // 0 to 8 gives 37.
    return static_cast<int32_t>((static_cast<int64_t>(cPosition - cMin) * 100) / (cMax - cMin));
}

void PageContainer::setActivePage(int index)
{
    // Pages are the child windows, numbered in the order children() returns them.
    const std::vector<Window *> pages = children();
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return;
    cActive = index;
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i]->show(static_cast<int>(i) == index);
}

} // namespace kp::ui
