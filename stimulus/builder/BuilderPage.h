#ifndef KY_BUILDER_BUILDERPAGE_H
#define KY_BUILDER_BUILDERPAGE_H

#include "AddRemoveSignalsDlg.h"
#include "GridCtrl.h"
#include "GridTipWindow.h"
#include "PageFrame.h"
#include "StimPage.h"

#include "com/ComPtr.h"
#include "ui/Dialog.h"

#include <string>
#include <vector>

namespace ky::stim {

// What the five pages share: the page's dialog in the tab control, its
// simulator interface, and the label and tip handling of their grids.
class CBuilderPage : public CStimPage
{
public:
    ~CBuilderPage() override;

    bool Create(kp::ui::Window *parent) override;
    kp::ui::Window *GetWindow() const override { return cWindow; }
    void SetStimCtrl(IStimCtrl *stimCtrl) override;

    // A template item; grids get the grid's class name.
    static kp::ui::DialogItem Item(int id, kp::ui::ControlKind kind, std::string text, int x, int y, int cx, int cy,
                                   uint32_t style = 0);

protected:
    explicit CBuilderPage(CPageFrame &frame) : cFrame(frame) {}

    // The page's dialog template and procedure (true: handled, with the
    // answer in `result`).
    virtual kp::ui::DialogTemplate Template() const = 0;
    virtual bool OnMessage(uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam, intptr_t &result) = 0;

    kp::ui::Window *item(int id) const { return cWindow ? cWindow->item(id) : nullptr; }
    GridCtrl *gridItem(int id) const { return dynamic_cast<GridCtrl *>(item(id)); }
    int messageBox(const std::string &text, uint32_t type) const;
    // The Add/Remove signals dialog over the page's signal columns; true
    // on OK, with the chosen signals in their order.
    bool ChooseSignals(std::vector<SignalEntry> &signals);

    // After a label was typed into column 0 of `row`: a label in use here
    // or on another page is refused with a message, a bad one by the
    // label rules; an accepted one is written back as they leave it.
    void ValidateLabelCell(GridCtrl &grid, int row, int askingPage);
    // True when column 0 of a row other than `skipRow` holds the label.
    static bool FindLabelIn(const GridCtrl &grid, const std::string &label, int skipRow);

    // The tip of a grid follows the mouse; WM_TIMER enables it only while
    // the mouse is over a column.
    void RelayMouse(CGridTipWindow &tip, const GridCtrl &grid, uint32_t message, int button, int x, int y);
    void TipTimer(CGridTipWindow &tip, const GridCtrl &grid, uintptr_t timerId);

    // The settings every grid of the builder starts with.
    static void CommonGridSettings(GridCtrl &grid);

    CPageFrame &cFrame;
    kp::com::ComPtr<IStimCtrl> cStimCtrl;
    kp::ui::Dialog *cWindow = nullptr;

private:
    bool cAlive = true;
};

} // namespace ky::stim

#endif
