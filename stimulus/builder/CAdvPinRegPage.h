/*
 * Models the tab as two grids that hold the data themselves. A trigger row names a condition, and
 * condition rows are matched to it by that name, so one trigger can draw on several rows. User
 * edits arrive through the two nested event classes, which work on the page they refer to. Loading
 * a workbook section refills both grids, and SCL generation and saving read straight from them.
 * The grid pointers start out null, so generation, loading and the label methods return at once
 * until cInitialized is set, while saving then writes an empty section.
 */
#ifndef KY_BUILDER_CADVPINREGPAGE_H
#define KY_BUILDER_CADVPINREGPAGE_H

#include "BuilderPage.h"

#include <map>
#include <string>

namespace ky::stim {

// The Advanced Pin / Register tab: named conditions on signals and the
// triggers that drive signals each time their condition holds; every
// enabled trigger becomes one labelled process.
class CAdvPinRegPage : public CBuilderPage
{
public:
    static constexpr int kTriggerGridId = 540;
    static constexpr int kConditionGridId = 542;
    // Columns 0 to 4 are the fixed TriggerColumn ones; signal columns run from here up to, but not
    // including, cAddCol.
    static constexpr int kFirstSignalCol = 5;
    static constexpr const char *kAddTitle = "Click here to Add Signals";

    enum TriggerColumn { kEnable, kCondition, kType, kDelay, kDelayUnit };
    // These values are grid column indices and also the order of a condition's eight lines in the
    // workbook, so reordering them changes the file format.
    enum ConditionColumn { kName, kKind, kSignal, kOperator, kValue, kWait, kWaitUnit, kComments };

    explicit CAdvPinRegPage(CPageFrame &frame) : CBuilderPage(frame) {}

    bool CanGenerate() override;
    void DeleteRow() override;
    void ClearPage() override;
    void HideTips() override;
    void SaveWorkbookSection(std::ostream &out) override;
    void LoadWorkbookSection(std::istream &in, const std::string &format) override;
    void GenerateScl(std::ostream &out, int level) override;
    void CollectPcLabels(SharedLabels &labels) override;
    void RefreshLabelLists() override;

    GridCtrl *triggerGrid() const { return cTriggers; }
    GridCtrl *conditionGrid() const { return cConditions; }
    bool initialized() const { return cInitialized; }
    const std::string &conditionNames() const { return cConditionNames; }
    int addColumn() const { return cAddCol; }
    CGridTipWindow &triggerTip() { return cTriggerTip; }
    CGridTipWindow &conditionTip() { return cConditionTip; }

    // Both counts include heading row 0: they are one past the last used row, so loops run from 1
    // while row < count.
    int UsedTriggerRows() const;
    int UsedConditionRows() const;

private:
    // Holds just a reference to the page; the listener is a member of that page, so it can't
    // outlive it.
    class TriggerEvents : public GridEvents
    {
    public:
        explicit TriggerEvents(CAdvPinRegPage &page) : cPage(page) {}
        void beforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel) override;
        void beforeEdit(int row, int col, bool &cancel) override;
        void startEdit(int row, int col, bool &cancel) override;
        void afterEdit(int row, int col) override;
        void comboChoice(int row, int col, int unused) override;
        void cellButtonClick(int row, int col) override;
        void mouseDown(int button, int shift, int x, int y) override;
        void mouseMove(int button, int shift, int x, int y) override;

    private:
        CAdvPinRegPage &cPage;
    };
    class ConditionEvents : public GridEvents
    {
    public:
        explicit ConditionEvents(CAdvPinRegPage &page) : cPage(page) {}
        void beforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel) override;
        void beforeEdit(int row, int col, bool &cancel) override;
        void startEdit(int row, int col, bool &cancel) override;
        void afterEdit(int row, int col) override;
        void comboChoice(int row, int col, int unused) override;
        void mouseDown(int button, int shift, int x, int y) override;
        void mouseMove(int button, int shift, int x, int y) override;

    private:
        CAdvPinRegPage &cPage;
    };

    kp::ui::DialogTemplate Template() const override;
    bool OnMessage(uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam, intptr_t &result) override;

    void initDialog();
    void resetGrids();
    void setTriggerRowCount(int rows);
    void EnsureTriggerRows(int row);
    void CompleteConditionRow(int row, int col);
    std::string NextConditionName();
    void addConditionName(const std::string &name);
    void makeAddColumn(int col);
    void addSignalColumn(const std::string &name);
    void rebuildTipList();
    std::string signalKindTip(const std::string &name);
    void selectSignals();
    void validateDelay(int row);
    void validateWait(int row);
    void toggleEnable(int row);
    // The signal list of a condition kind ("SFR", "Bit", "Pin"), or -1.
    static int listOfKind(const std::string &kind);
    // A value formatted for its signal, as conditions and assignments write it.
    std::string formattedValue(std::string &name, const std::string &value);
    void loadOldSection(std::istream &in);
    void raiseNameCounter(const std::string &name);

    GridCtrl *cTriggers = nullptr;
    GridCtrl *cConditions = nullptr;
    TriggerEvents cTriggerEvents{*this};
    ConditionEvents cConditionEvents{*this};
    CGridTipWindow cTriggerTip;
    CGridTipWindow cConditionTip;
    bool cInitialized = false;
    bool cModified = false;
    GridCtrl *cActive = nullptr;
    // Condition names in the grid's list format; loading hands it to the trigger grid as the
    // choices of its Condition column.
    std::string cConditionNames;
    int cNameCounter = 1;
    // Last used row of the trigger grid after a load, 0 when it has none; cHighestCondition is the
    // same for conditions.
    int cHighestTrigger = 0;
    int cHighestCondition = 0;
    // Index of the column that takes the next signal. It equals kFirstSignalCol while there are no
    // signals, and 7 with two of them.
    int cAddCol = kFirstSignalCol;
    std::string cTipList;
    // How often each condition has named a process in the current GenerateScl run, which keeps
    // process labels distinct.
    std::map<std::string, int> cProcessLabels;
};

} // namespace ky::stim

#endif
