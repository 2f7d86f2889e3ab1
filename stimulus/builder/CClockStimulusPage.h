/*
 * Joins a grid of clocks to two like groups of dialog controls, with the grid cells as the store
 * for each row's data. The private GridEvents overrides follow the selection and record the row
 * and column in hand, which the Commit methods then use as their target. Saving, loading and SCL
 * generation work on the same cell text, so a change to the wording of a condition affects them
 * all.
 */
#ifndef KY_BUILDER_CCLOCKSTIMULUSPAGE_H
#define KY_BUILDER_CCLOCKSTIMULUSPAGE_H

#include "BuilderPage.h"

#include "ui/Controls.h"

#include <string>

namespace ky::stim {

// The Clock Stimulus tab: each row is a clock on a pin with its levels,
// half periods and the conditions that start and stop it; the Begin and
// End option groups edit the conditions of the row in hand.
class CClockStimulusPage : public CBuilderPage, private GridEvents
{
public:
    static constexpr int kGridId = 507;
    // Begin group: options, then value controls.
    static constexpr int kBeginAtStart = 481, kBeginPc = 482, kBeginCycle = 483, kBeginPin = 484;
    static constexpr int kBeginPcCombo = 515, kBeginCycleEdit = 255, kBeginPinCombo = 485, kBeginLevelCombo = 532;
    // End group.
    static constexpr int kEndNever = 488, kEndPc = 489, kEndCycle = 490, kEndPin = 491;
    static constexpr int kEndPcCombo = 523, kEndCycleEdit = 256, kEndPinCombo = 492, kEndLevelCombo = 534;

    // The values are grid column indexes and also index the table of headings, so their order
    // fixes the layout.
    enum Column { kLabel, kPin, kInitial, kLowCycles, kHighCycles, kBegin, kEnd, kComments };

    CClockStimulusPage(CPageFrame &frame, IStimCtrl *stimCtrl);

    bool CanGenerate() override;
    void DeleteRow() override;
    void ClearPage() override;
    void HideTips() override;
    void SaveWorkbookSection(std::ostream &out) override;
    void LoadWorkbookSection(std::istream &in, const std::string &format) override;
    void GenerateScl(std::ostream &out, int level) override;
    void CollectPcLabels(SharedLabels &labels) override;
    void RefreshLabelLists() override;
    bool FindLabel(const std::string &label, int skipRow) override;

    GridCtrl *grid() const { return cGrid; }
    bool initialized() const { return cInitialized; }
    int conditionRow() const { return cCondRow; }
    int conditionColumn() const { return cCondCol; }
    CGridTipWindow &tip() { return cTip; }

    int GetUsedRowCount() const;

private:
    // The controls of one option group.
    struct Group
    {
        // Ordered as no condition, PC, cycle, pin.
        int options[4];
        int pcCombo, cycleEdit, pinCombo, levelCombo;
    };
    static const Group kBeginGroup;
    static const Group kEndGroup;

    kp::ui::DialogTemplate Template() const override;
    bool OnMessage(uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam, intptr_t &result) override;
    void OnCommand(int id, int32_t code);

    void SetupGrid();
    void InitGroup(const Group &group, const char *noneText);
    void EnableGroup(const Group &group, int mode);
    // Every column other than kBegin yields the End group, so callers should pass only kBegin or
    // kEnd.
    const Group &groupOf(int col) const { return col == kBegin ? kBeginGroup : kEndGroup; }
    void selectOption(const Group &group, int index);
    void ShowCondition(int col, const std::string &text);
    void OnOption(int col, int index);
    void CommitPcCondition();
    void CommitCycleCondition();
    void CommitPinCondition();
    void writeCondition(const std::string &text);
    // The first of columns 2 to 6 that is empty, or -1.
    int IsRowComplete(int row) const;
    void EnsureSpareRows(int row);
    // Rows outside the grid and the heading count as having no pin, so callers may pass row - 1 or
    // a mouse row unchecked. cGrid must be set.
    bool hasPin(int row) const { return row > 0 && row < cGrid->rows() && !cGrid->textMatrix(row, kPin).empty(); }
    // Null when the control is absent or is not a combo box; callers test for it.
    kp::ui::ComboBox *combo(int id) const { return dynamic_cast<kp::ui::ComboBox *>(item(id)); }
    std::string pinNames();
    void fillPcCombo(kp::ui::ComboBox &combo);

    // GridEvents
    void beforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel) override;
    void beforeEdit(int row, int col, bool &cancel) override;
    void startEdit(int row, int col, bool &cancel) override;
    void afterEdit(int row, int col) override;
    void mouseDown(int button, int shift, int x, int y) override;
    void mouseMove(int button, int shift, int x, int y) override;

    // Set on WM_INITDIALOG and null again after WM_DESTROY.
    GridCtrl *cGrid = nullptr;
    CGridTipWindow cTip;
    bool cInitialized = false;
    // With cCondCol, the cell that writeCondition() fills; 0 means no row yet.
    int cCondRow = 0;
    int cCondCol = kBegin;
    // The column beforeEdit() last handled, kept to avoid starting the same edit twice.
    int cLastEnteredCol = 0;
    // The row beforeRowColChange() last sent the selection to; a move to it is not redirected
    // again.
    int cForcedRow = 0;
};

} // namespace ky::stim

#endif
