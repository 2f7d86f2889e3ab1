/*
 * Declares the tab that holds signal values over time and writes them out as SCL processes. The
 * two nested event classes receive what happens in the action grid and the unit grid and pass it
 * to the private methods of the page, which share the grid pointers, the unit and the position of
 * the add column.
 */
#ifndef KY_BUILDER_CPINREGACTIONSPAGE_H
#define KY_BUILDER_CPINREGACTIONSPAGE_H

#include "BuilderPage.h"

#include <string>

namespace ky::stim {

// The Pin / Register Actions tab: one column per signal, one row per point
// in time, each cell the value the signal takes then; each timed row
// becomes one process, optionally repeating.
class CPinRegActionsPage : public CBuilderPage
{
public:
    static constexpr int kGridId = 524;
    static constexpr int kUnitGridId = 545;
    static constexpr int kRepeatCheckId = 547;
    static constexpr int kRepeatEditId = 243;
    // Also serves as a marker: selectSignals leaves out a column with this title when it lists the
    // signals in use.
    static constexpr const char *kAddTitle = "Click here to Add Signals";

    explicit CPinRegActionsPage(CPageFrame &frame) : CBuilderPage(frame) {}

    void SetStimCtrl(IStimCtrl *stimCtrl) override;
    bool CanGenerate() override;
    void DeleteRow() override;
    void ClearPage() override;
    void HideTips() override;
    void SaveWorkbookSection(std::ostream &out) override;
    void LoadWorkbookSection(std::istream &in, const std::string &format) override;
    void GenerateScl(std::ostream &out, int level) override;

    // Both grid pointers are null until the dialog is set up and again after it is destroyed.
    GridCtrl *grid() const { return cGrid; }
    GridCtrl *unitGrid() const { return cUnitGrid; }
    bool initialized() const { return cInitialized; }
    // Set by edits, row deletion and signal choice; cleared when the section is saved.
    bool modified() const { return cModified; }
    bool repeat() const { return cRepeat; }
    const std::string &unit() const { return cUnit; }
    int addColumn() const { return cAddCol; }
    const std::string &tipList() const { return cTipList; }
    CGridTipWindow &tip() { return cTip; }

    // Counts the two heading rows as well and needs a live grid.
    int GetUsedRowCount() const;

private:
    class ActionEvents : public GridEvents
    {
    public:
        explicit ActionEvents(CPinRegActionsPage &page) : cPage(page) {}
        void beforeEdit(int row, int col, bool &cancel) override;
        void startEdit(int row, int col, bool &cancel) override;
        void afterEdit(int row, int col) override;
        void cellButtonClick(int row, int col) override;
        void mouseDown(int button, int shift, int x, int y) override;
        void mouseMove(int button, int shift, int x, int y) override;

    private:
        CPinRegActionsPage &cPage;
    };
    class UnitEvents : public GridEvents
    {
    public:
        explicit UnitEvents(CPinRegActionsPage &page) : cPage(page) {}
        void afterEdit(int row, int col) override;
        void comboChoice(int row, int col, int unused) override;

    private:
        CPinRegActionsPage &cPage;
    };

    kp::ui::DialogTemplate Template() const override;
    bool OnMessage(uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam, intptr_t &result) override;

    void initDialog();
    void resetGrids();
    void EnsureRows(int rows);
    std::string AddSignalColumn(const std::string &name);
    void makeAddColumn(int col);
    void rebuildTipList();
    void validateCell(int row, int col);
    void validateRepeat();
    std::string validatedRepeat(const std::string &text);
    void takeUnit();
    void selectSignals();
    void setRepeat(bool on);

    GridCtrl *cGrid = nullptr;
    CGridTipWindow cTip;
    GridCtrl *cUnitGrid = nullptr;
    // Each holds a reference to this page, and the grids are given their addresses, so the page
    // must stay where it is while the grids are advised.
    ActionEvents cActionEvents{*this};
    UnitEvents cUnitEvents{*this};
    bool cInitialized = false;
    bool cModified = false;
    bool cRepeat = false;
    // A copy of the text in the unit grid's cell; validation reads this, while GenerateScl reads
    // the cell.
    std::string cUnit;
    // Signals occupy columns 1 to cAddCol - 1.
    int cAddCol = 1;
    // One entry per column, each ended by a bar, starting with the time column.
    std::string cTipList;
};

} // namespace ky::stim

#endif
