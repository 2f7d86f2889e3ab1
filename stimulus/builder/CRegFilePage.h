#ifndef KY_BUILDER_CREGFILEPAGE_H
#define KY_BUILDER_CREGFILEPAGE_H

#include "BuilderPage.h"

#include <string>
#include <vector>

namespace ky::stim {

// How the Register Injection and Register Trace pages differ; everything
// else about them is one page.
struct RegFilePageTable
{
    struct Column
    {
        const char *header;
        int width; // twips
    };

    const char *caption;
    int gridId;
    const char *section;
    std::vector<Column> columns;
    int rowsAfterClear;
    // Signal lists of the frame: the Register column's choices, the
    // registers that allow "Demand" and those that allow "PC = ".
    int registerList;
    int demandList;
    int pcList;
    int formatCol;
    int rewindCol; // -1: none
    int commentsCol;
    const char *defaultComment;
    const char *demandCall;
    const char *pcCall;
    const char *tipList;
    // The open-file dialog insists on an existing file.
    bool fileMustExist;
    // Initial file-dialog names that are placeholders, not files.
    std::vector<std::string> noInitialName;
    // The page keeps Tab and the arrows for its grid.
    bool wantsAllKeys;
    // Who asks IsLabelInUse.
    int labelPage;
    // Workbook rows: the columns in the order they are written.
    std::vector<int> saveOrder;
    // Formats up to v1.10.00: the columns after the label, before the
    // trigger line.
    std::vector<int> oldLoadOrder;
};

// A page whose rows tie a register to a file: each row with a file becomes
// one process that reads (injection) or writes (trace) the register on
// demand or when the program counter reaches a value.
class CRegFilePage : public CBuilderPage, private GridEvents
{
public:
    static constexpr const char *kOptional = "(optional)";
    static constexpr const char *kBrowse = "Browse for Filename";

    CRegFilePage(const RegFilePageTable &table, CPageFrame &frame);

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
    int lastPreparedRow() const { return cLastPrepared; }
    const RegFilePageTable &table() const { return cTable; }

    int GetRowCount() const;

private:
    static constexpr int kLabelCol = 0;
    static constexpr int kRegisterCol = 1;
    static constexpr int kTriggerCol = 2;
    static constexpr int kPcCol = 3;
    static constexpr int kFileCol = 4;

    kp::ui::DialogTemplate Template() const override;
    bool OnMessage(uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam, intptr_t &result) override;

    void SetupGrid();
    void EnsureSpareRow();
    void PrepareRow();
    // The triggers a register allows: "Demand|PC = ", "Demand", "PC = ", or
    // empty when it is in neither list.
    std::string triggersFor(const std::string &reg);
    bool refuseQuotedName(const std::string &name);
    void browseFile(int row);
    std::string withoutProjectFolder(const std::string &path);

    // GridEvents
    void beforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel) override;
    void beforeEdit(int row, int col, bool &cancel) override;
    void startEdit(int row, int col, bool &cancel) override;
    void afterEdit(int row, int col) override;
    void cellButtonClick(int row, int col) override;
    void comboChoice(int row, int col, int unused) override;
    void mouseDown(int button, int shift, int x, int y) override;
    void mouseMove(int button, int shift, int x, int y) override;

    const RegFilePageTable &cTable;
    GridCtrl *cGrid = nullptr;
    CGridTipWindow cTip;
    bool cInitialized = false;
    int cLastPrepared = 0;
    // The text a cell held when its edit started, to put back a refused one.
    std::string cTextBeforeEdit;
};

} // namespace ky::stim

#endif
