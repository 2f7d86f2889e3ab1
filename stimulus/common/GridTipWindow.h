#ifndef KY_STIMULUS_GRIDTIPWINDOW_H
#define KY_STIMULUS_GRIDTIPWINDOW_H

#include "ui/Controls.h"
#include "ui/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ky::stim {

// The tooltip that explains a grid's columns: shown a second after the
// mouse settles over a column that has a tip, 20 pixels below the cursor,
// for at most five seconds, and gone at any button press. Its timers run on
// the owner window (the page), which hands WM_TIMER to OnTimer.
class CGridTipWindow
{
public:
    static constexpr const char *kEmptyTip = "EMPTY_TIP";
    static constexpr uint32_t kShowDelayMs = 1000;
    static constexpr uint32_t kPeriodMs = 500;
    static constexpr uint32_t kMaxShowMs = 5000;
    static constexpr int32_t kOffsetY = 20;

    CGridTipWindow() = default;
    ~CGridTipWindow();
    CGridTipWindow(const CGridTipWindow &) = delete;
    CGridTipWindow &operator=(const CGridTipWindow &) = delete;

    // Creates the tooltip control for the grid; `owner` receives the timers.
    bool Create(kp::ui::Window *owner, kp::ui::Window *grid);
    // Timer ids base + 1112 (show) and base + 1113 (period) in place of
    // 1111 and 1112, for an owner with two tips.
    void SetTimerIds(uintptr_t base);

    // The column tips, split at "|" (empty pieces skipped).
    void SetTipList(const std::string &text);
    // Pads the list with empty tips up to `column` and sets that entry to
    // the text's first "|"-separated piece.
    void SetColumnTip(const std::string &text, int column);
    const std::vector<std::string> &TipList() const { return cTips; }

    // Relays a mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN ...) at (x, y)
    // over the given cell.
    void ShowTipForCell(uint32_t message, uint32_t flags, int32_t x, int32_t y, int row, int column);
    // The owner's WM_TIMER; other ids are ignored.
    void OnTimer(uintptr_t timerId);
    void Hide();
    void Enable() { cEnabled = true; }
    void Disable();

    bool IsEnabled() const { return cEnabled; }
    bool IsVisible() const;
    const std::string &TipText() const { return cTipText; }
    kp::ui::ToolTip *Control() const { return cTip; }
    uintptr_t ShowTimerId() const { return cShowTimer; }
    uintptr_t PeriodTimerId() const { return cPeriodTimer; }

private:
    void KillTimers();

    kp::ui::Window *cOwner = nullptr;
    kp::ui::Window *cGrid = nullptr;
    kp::ui::ToolTip *cTip = nullptr;
    bool cEnabled = true;
    bool cShown = false;
    bool cToolAdded = false;
    uint32_t cShownMs = 0;
    uintptr_t cShowTimer = 1111;
    uintptr_t cPeriodTimer = 1112;
    std::vector<std::string> cTips;
    int cRow = -1;
    int cColumn = -1;
    int32_t cLastX = -1;
    int32_t cLastY = -1;
    std::string cTipText;
};

} // namespace ky::stim

#endif
