/*
 * Shows a grid's column tips by means of two timers on the owner window. ShowTipForCell notes the
 * column under the mouse and starts the show timer again at each change of position; when that
 * fires, OnTimer picks the text, places the tip and starts the period timer, which adds up the
 * time shown until the limit. Hide ends either stage by stopping both timers. Create has to come
 * first, as the timers need its owner and OnTimer its grid and control.
 */
#include "GridTipWindow.h"

#include "ui/Ui.h"

namespace ky::stim {

namespace {

// The tooltip control answers its own text request from the tip window.
class TipControl : public kp::ui::ToolTip
{
public:
    TipControl(kp::ui::Window *parent, const std::string *text)
        : kp::ui::ToolTip(parent, 0, "", 0, kp::ui::Rect{0, 0, 0, 16}), cText(text)
    {
    }
    kp::ui::LRESULT defaultProc(uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam) override
    {
        if (message == kp::ui::WM_NOTIFY && lParam) {
            auto *info = reinterpret_cast<kp::ui::NMTTDISPINFO *>(lParam);
            if (info->hdr.code == kp::ui::TTN_NEEDTEXT) {
                info->text = *cText;
                return 1;
            }
        }
        return kp::ui::ToolTip::defaultProc(message, wParam, lParam);
    }

private:
    // Points at the tip window's own cTipText, so a text request gets whatever is there at that
    // moment. The string has to outlive the control, which is why the tip window's destructor
    // destroys the control.
    const std::string *cText;
};

// Releases are not listed, so ShowTipForCell treats them like a move.
bool isButtonMessage(uint32_t message)
{
    switch (message) {
    case kp::ui::WM_LBUTTONDOWN:
    case kp::ui::WM_LBUTTONDBLCLK:
    case kp::ui::WM_RBUTTONDOWN:
    case kp::ui::WM_MBUTTONDOWN:
    case 0x0206: // right double click
    case 0x0209: // middle double click
        return true;
    default:
        return false;
    }
}

} // namespace

CGridTipWindow::~CGridTipWindow()
{
    if (cOwner && kp::ui::isWindow(cOwner))
        KillTimers();
    if (cTip && kp::ui::isWindow(cTip))
        kp::ui::destroyWindow(cTip);
}

bool CGridTipWindow::Create(kp::ui::Window *owner, kp::ui::Window *grid)
{
    if (!owner || !grid)
        return false;
    cOwner = owner;
    cGrid = grid;
    cTip = owner->create<TipControl>(owner, &cTipText);
    return cTip != nullptr;
}

void CGridTipWindow::SetTimerIds(uintptr_t base)
{
    // Must run while the old ids are still stored; afterwards nothing could stop those timers.
    KillTimers();
    cShowTimer = base + 1112;
    cPeriodTimer = base + 1113;
}

void CGridTipWindow::SetTipList(const std::string &text)
{
    cTips.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        const size_t end = bar == std::string::npos ? text.size() : bar;
        // Skipping an empty piece shifts the later tips one column left: "a||b" puts b at column
        // 1. "a|EMPTY_TIP|b" keeps it at column 2.
        if (end > start)
            cTips.push_back(text.substr(start, end - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
}

void CGridTipWindow::SetColumnTip(const std::string &text, int column)
{
    if (column < 0)
        return;
    // Setting column 3 in a list of one adds three placeholders, at 1, 2 and 3, and the last is
    // then overwritten.
    while (cTips.size() <= static_cast<size_t>(column))
        cTips.push_back(kEmptyTip);
    cTips[static_cast<size_t>(column)] = text.substr(0, text.find('|'));
}

void CGridTipWindow::ShowTipForCell(uint32_t message, uint32_t flags, int32_t x, int32_t y, int row, int column)
{
    static_cast<void>(flags);
    if (!cEnabled)
        return;
    cRow = row;
    cColumn = column;
    if (isButtonMessage(message)) {
        Hide();
        return;
    }
    // A mouse message without movement must not hide the tip or restart the wait. It also means
    // that after a button press the tip stays away until the mouse really moves.
    if (x == cLastX && y == cLastY)
        return;
    cLastX = x;
    cLastY = y;
    Hide();
    if (cOwner && kp::ui::isWindow(cOwner))
        kp::ui::setTimer(cOwner, cShowTimer, kShowDelayMs);
}

void CGridTipWindow::OnTimer(uintptr_t timerId)
{
    if (timerId != cShowTimer && timerId != cPeriodTimer)
        return;
    if (!cTip || !cGrid || !kp::ui::isWindow(cGrid) || !kp::ui::isWindow(cTip)) {
        KillTimers();
        return;
    }
    const kp::ui::Point cursor = kp::ui::cursorPos();
    const kp::ui::Rect grid = cGrid->screenRect();
    // The mouse has left the grid: nothing to explain any longer.
    if (!grid.contains(cursor)) {
        Hide();
        return;
    }
    if (!cEnabled) {
        Hide();
        return;
    }
    if (!cToolAdded) {
        cTip->addTool(cTip, cGrid);
        cToolAdded = true;
    }
    if (timerId == cShowTimer) {
        // Timers repeat until killed, and this one is meant to fire once per wait.
        kp::ui::killTimer(cOwner, cShowTimer);
        if (cShown)
            Hide();
        cTipText.clear();
        if (cColumn >= 0 && static_cast<size_t>(cColumn) < cTips.size() && cTips[static_cast<size_t>(cColumn)] != kEmptyTip)
            cTipText = cTips[static_cast<size_t>(cColumn)];
        if (cTipText.empty())
            return;
        // The width is estimated at 6 pixels a character plus 8, so a text of 15 gets 98. A tip
        // that would pass the grid's right edge is moved left, but not beyond the left edge.
        const int32_t width = static_cast<int32_t>(cTipText.size()) * 6 + 8;
        int32_t x = cursor.x;
        if (x + width > grid.right)
            x = std::max(grid.left, grid.right - width);
        cTip->setRect(kp::ui::Rect{0, 0, width, 16});
        cTip->trackPosition(kp::ui::Point{x, cursor.y + kOffsetY});
        cTip->trackActivate(true);
        cShown = true;
        cShownMs = 0;
        kp::ui::setTimer(cOwner, cPeriodTimer, kPeriodMs);
        return;
    }
    // Time is counted in ticks of 500 ms, so the tenth tick reaches 5000 and hides the tip.
    cShownMs += kPeriodMs;
    if (cShownMs >= kMaxShowMs)
        Hide();
}

void CGridTipWindow::Hide()
{
    KillTimers();
    // Asks the control itself, which may already be gone, before touching it.
    if (IsVisible()) {
        cTipText.clear();
        cTip->trackActivate(false);
    }
    cShown = false;
}

void CGridTipWindow::Disable()
{
    cEnabled = false;
    Hide();
}

bool CGridTipWindow::IsVisible() const
{
    return cTip && kp::ui::isWindow(cTip) && cTip->shown();
}

void CGridTipWindow::KillTimers()
{
    if (cOwner && kp::ui::isWindow(cOwner)) {
        kp::ui::killTimer(cOwner, cShowTimer);
        kp::ui::killTimer(cOwner, cPeriodTimer);
    }
}

} // namespace ky::stim
