/*
 * Gives the builder pages their common life cycle and helpers. Create builds a page's dialog from
 * the derived class's Template, adds the controls and then initializes it, while the dialog
 * procedure passes messages on to OnMessage. cAlive and cWindow tie the page object to its window:
 * either of the two may go first, and the destructor handles both cases. The label and tip helpers
 * work on a grid that the derived page passes in.
 */
#include "BuilderPage.h"

#include "ui/Metrics.h"
#include "ui/Services.h"
#include "ui/Ui.h"

namespace ky::stim {

using namespace kp::ui;

CBuilderPage::~CBuilderPage()
{
    // The page's own handlers are gone by now: the window goes without them.
    cAlive = false;
    if (cWindow && isWindow(cWindow))
        destroyWindow(cWindow);
}

bool CBuilderPage::Create(Window *parent)
{
    if (!parent)
        return false;
    // The grids are made here rather than through the process-wide table
    // of control kinds: a kind registered from this module would outlive
    // the module once the host unloads it.
    DialogTemplate page = Template();
    // The items are taken out so that the dialog starts without controls and the loop below can
    // make each one itself.
    const std::vector<DialogItem> items = std::move(page.items);
    page.items.clear();
    Dialog *dialog = parent->create<Dialog>(page, parent, [this](Dialog &self, uint32_t message, WPARAM wParam,
                                                                 LPARAM lParam) -> intptr_t {
        if (!cAlive)
            return 0;
        // Set on every message, so item() already works for messages that arrive before Create
        // stores the pointer.
        cWindow = &self;
        intptr_t result = 0;
        // A handled message whose result is 0 is answered 1, so that it still counts as handled.
        return OnMessage(message, wParam, lParam, result) ? (result ? result : 1) : 0;
    });
    for (const DialogItem &item : items) {
        if (item.kind == ControlKind::Custom && item.className == GridCtrl::kClassName) {
            // Turns position and size into corners: 6, 12 with a size of 348 by 72 becomes 6, 12,
            // 354, 84.
            const Rect units{item.x, item.y, item.x + item.cx, item.y + item.cy};
            dialog->create<GridCtrl>(dialog, item.id, WS_CHILD | WS_VISIBLE | item.style, mapDialogRect(units));
        } else if (!createControl(*dialog, item)) {
            destroyWindow(dialog);
            return false;
        }
    }
    cWindow = dialog;
    dialog->initialize();
    return isWindow(dialog);
}

void CBuilderPage::SetStimCtrl(IStimCtrl *stimCtrl)
{
    cStimCtrl = kp::com::ComPtr<IStimCtrl>(stimCtrl);
}

int CBuilderPage::messageBox(const std::string &text, uint32_t type) const
{
    return kp::ui::messageBox(cFrame.GetFrameWindow() ? cFrame.GetFrameWindow() : cWindow, text, CPageFrame::kCaption,
                              type);
}

bool CBuilderPage::ChooseSignals(std::vector<SignalEntry> &signals)
{
    CAddRemoveSignalsDlg dialog(signals, cStimCtrl.get());
    return dialog.DoModal(cFrame.GetFrameWindow() ? cFrame.GetFrameWindow() : cWindow) == IDOK;
}

bool CBuilderPage::FindLabelIn(const GridCtrl &grid, const std::string &label, int skipRow)
{
    // A match in skipRow does not end the search: with the label in rows 3 and 5 and skipRow 3, it
    // goes on from row 4 and finds row 5.
    for (int row = grid.findRow(label, 0, 0); row >= 0; row = grid.findRow(label, row + 1, 0))
        if (row != skipRow)
            return true;
    return false;
}

void CBuilderPage::ValidateLabelCell(GridCtrl &grid, int row, int askingPage)
{
    std::string label = grid.textMatrix(row, 0);
    // The row itself is skipped, since it already holds the label just typed.
    if (cFrame.IsLabelInUse(label, askingPage) || FindLabelIn(grid, label, row)) {
        messageBox("This label is already being used.", MB_OK | MB_ICONERROR);
        grid.setTextMatrix(row, 0, "");
    } else if (cFrame.ValidateLabel(label)) {
        grid.setTextMatrix(row, 0, label);
    } else {
        grid.setTextMatrix(row, 0, "");
    }
}

void CBuilderPage::RelayMouse(CGridTipWindow &tip, const GridCtrl &grid, uint32_t message, int button, int x, int y)
{
    tip.ShowTipForCell(message, static_cast<uint32_t>(button), x, y, grid.mouseRow(), grid.mouseCol());
}

void CBuilderPage::TipTimer(CGridTipWindow &tip, const GridCtrl &grid, uintptr_t timerId)
{
    // Set before OnTimer, so the tip handles this tick in the state that fits the mouse position.
    if (grid.mouseCol() >= 0)
        tip.Enable();
    else
        tip.Disable();
    tip.OnTimer(timerId);
}

DialogItem CBuilderPage::Item(int id, ControlKind kind, std::string text, int x, int y, int cx, int cy,
                              uint32_t style)
{
    DialogItem item;
    item.id = id;
    item.kind = kind;
    item.text = std::move(text);
    item.x = x, item.y = y, item.cx = cx, item.cy = cy;
    item.style = style;
    if (kind == ControlKind::Custom)
        item.className = GridCtrl::kClassName;
    return item;
}

void CBuilderPage::CommonGridSettings(GridCtrl &grid)
{
    grid.setSetting(145, {2});
    grid.setSetting(136, {3});
    grid.setSetting(134, {0});
    grid.setSetting(83, {280});
    grid.setSetting(177, {1});
    grid.setSetting(125, {0});
    grid.setSetting(283, {1, 0});
}

} // namespace ky::stim
