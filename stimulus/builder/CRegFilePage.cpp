/*
 * Runs a grid in which each row ties a register to a file, with a trigger, a format and optional
 * label and comment, and writes one SCL process per row. What differs between pages of this kind,
 * such as the columns, lists, call names and save order, comes from cTable. Rows come into being
 * one at a time: moving below the last prepared row calls PrepareRow, but only once that row has a
 * real file. The number stored with a row mirrors its trigger, 0 for demand and 1 for a PC value,
 * and decides whether the PC cell can be edited.
 */
#include "CRegFilePage.h"

#include "PageText.h"
#include "TextLine.h"

#include "ui/Services.h"
#include "ui/Ui.h"

namespace ky::stim {

using namespace kp::ui;
using namespace pagetext;

namespace {

constexpr const char *kFormats = "Hex\tASCII Hex|Raw\tRaw Image|SCL\tSCL format|Dec\tASCII Decimal";
constexpr const char *kDemand = "Demand";
constexpr const char *kPcTrigger = "PC = ";

std::string sclMode(const std::string &format)
{
    if (format == "Raw")
        return "binary_mode";
    if (format == "Hex")
        return "hex_mode";
    if (format == "SCL")
        return "formatted_mode";
    // Covers "Dec" and also any text that is not one of the three above.
    return "dec_mode";
}

} // namespace

CRegFilePage::CRegFilePage(const RegFilePageTable &table, CPageFrame &frame) : CBuilderPage(frame), cTable(table) {}

DialogTemplate CRegFilePage::Template() const
{
    DialogTemplate page;
    page.caption = cTable.caption;
    page.cx = 360;
    page.cy = 180;
    page.style = WS_CHILD;
    page.items.push_back(Item(cTable.gridId, ControlKind::Custom, "", 4, 4, 352, 172, WS_TABSTOP));
    return page;
}

// Connects the page to its grid and takes it apart again. If the grid is not found, SetupGrid does
// not run, cInitialized stays false and the operations that test it do nothing.
bool CRegFilePage::OnMessage(uint32_t message, WPARAM wParam, LPARAM, intptr_t &result)
{
    switch (message) {
    case WM_INITDIALOG:
        cGrid = gridItem(cTable.gridId);
        if (cGrid) {
            setFocus(cGrid);
            cGrid->advise(this);
            SetupGrid();
            cTip.Create(cWindow, cGrid);
            cTip.Enable();
            cTip.SetTipList(cTable.tipList);
        }
        return true;
    case WM_GETDLGCODE:
        result = DLGC_WANTALLKEYS;
        // result is filled in either way, but the message counts as handled only for pages whose
        // table asks for all keys.
        return cTable.wantsAllKeys;
    case WM_TIMER:
        if (cGrid)
            TipTimer(cTip, *cGrid, static_cast<uintptr_t>(wParam));
        return true;
    case WM_DESTROY:
        // The page itself is the event receiver, so the grid has to let go of it before the
        // pointer is cleared.
        if (cGrid)
            cGrid->advise(nullptr);
        cGrid = nullptr;
        cInitialized = false;
        return false;
    default:
        return false;
    }
}

void CRegFilePage::mouseDown(int button, int, int x, int y)
{
    RelayMouse(cTip, *cGrid, WM_LBUTTONDOWN, button, x, y);
}

void CRegFilePage::mouseMove(int button, int, int x, int y)
{
    if (cGrid->mouseCol() >= 0)
        RelayMouse(cTip, *cGrid, WM_MOUSEMOVE, button, x, y);
}

void CRegFilePage::SetupGrid()
{
    GridCtrl &g = *cGrid;
    CommonGridSettings(g);
    g.setSetting(204, {0});
    g.setSetting(324, {2});
    g.setCols(static_cast<int>(cTable.columns.size()));
    g.setFixedCols(0);
    g.setRows(cTable.rowsAfterClear);
    g.setFixedRows(1);
    for (size_t c = 0; c < cTable.columns.size(); ++c) {
        const int col = static_cast<int>(c);
        g.setColWidth(col, cTable.columns[c].width);
        g.setTextMatrix(0, col, cTable.columns[c].header);
    }
    g.setColList(kRegisterCol, cFrame.GetSignalList(cTable.registerList));
    g.setColList(kTriggerCol, std::string(kDemand) + "|" + kPcTrigger);
    g.setColList(kFileCol, "...");
    g.setColList(cTable.formatCol, kFormats);
    // A negative rewindCol means that the page has no such column; PrepareRow and GenerateScl make
    // the same test.
    if (cTable.rewindCol >= 0)
        g.setColList(cTable.rewindCol, "No|Yes");
    g.setSetting(235, {kPcCol, 7});
    // Set last, so other operations hold back until columns, headers and lists are in place.
    cInitialized = true;
}

// Returns one past the last row with text in the file column, counting the header, so 1 means no
// data rows. A freshly prepared row shows kBrowse there and therefore counts, although saving and
// generating skip it.
int CRegFilePage::GetRowCount() const
{
    for (int row = cGrid->rows() - 1; row > 0; --row)
        if (!cGrid->textMatrix(row, kFileCol).empty())
            return row + 1;
    return 1;
}

bool CRegFilePage::CanGenerate()
{
    return cInitialized && GetRowCount() > 1;
}

// Leaves at least one free row after the used ones. With 3 rows and a count of 2 the difference is
// 1, so a fourth row is added; PrepareRow can then write at the index GetRowCount returned.
void CRegFilePage::EnsureSpareRow()
{
    if (cGrid->rows() - GetRowCount() <= 1)
        cGrid->setRows(cGrid->rows() + 1);
}

// Fills the first free row with defaults. The trigger text, the row number 0 and the empty PC cell
// belong together and all say demand. The kBrowse text in the file cell is what makes the row
// count as used from now on.
void CRegFilePage::PrepareRow()
{
    const int row = GetRowCount();
    EnsureSpareRow();
    GridCtrl &g = *cGrid;
    g.setRowData(row, 0);
    g.setCell(GridCellProperty::Text, row, kLabelCol, row, kLabelCol, std::string(kOptional));
    g.setTextMatrix(row, kRegisterCol, cFrame.GetFirstSignal(cTable.registerList));
    g.setTextMatrix(row, kTriggerCol, kDemand);
    g.setTextMatrix(row, kPcCol, "");
    g.setCell(GridCellProperty::Text, row, kFileCol, row, kFileCol, std::string(kBrowse));
    if (cTable.rewindCol >= 0)
        g.setTextMatrix(row, cTable.rewindCol, "Yes");
    g.setTextMatrix(row, cTable.formatCol, "Hex");
    g.setCell(GridCellProperty::Text, row, cTable.commentsCol, row, cTable.commentsCol, std::string(kOptional));
    // beforeRowColChange looks at this row to decide whether another one may be prepared.
    cLastPrepared = row;
}

// Builds the trigger choices a register allows. An empty result means it is in neither list, and
// beforeEdit then leaves the column's choices as they were.
std::string CRegFilePage::triggersFor(const std::string &reg)
{
    const bool demand = cFrame.IsInNameList(reg, cTable.demandList);
    const bool pc = cFrame.IsInNameList(reg, cTable.pcList);
    if (demand && pc)
        return std::string(kDemand) + "|" + kPcTrigger;
    if (demand)
        return kDemand;
    if (pc)
        return kPcTrigger;
    return "";
}

void CRegFilePage::DeleteRow()
{
    if (!cInitialized)
        return;
    const int row = cGrid->row();
    // The header cannot be deleted, nor anything while no row has been prepared.
    if (row <= 0 || cLastPrepared <= 0)
        return;
    cGrid->removeItem(row);
    // One prepared row fewer; the rows below have moved up, so the last one now sits one index
    // lower.
    --cLastPrepared;
    // Tops the grid up so that deleting does not leave it with fewer rows than a cleared page has.
    if (cGrid->rows() < cTable.rowsAfterClear)
        cGrid->setRows(cGrid->rows() + 1);
}

void CRegFilePage::ClearPage()
{
    if (!cInitialized)
        return;
    // Row 1 is removed each time because the rows below move up into its place; a grid of 4 rows
    // takes three passes and only the header remains.
    for (int dataRows = cGrid->rows() - 1; dataRows > 0; --dataRows)
        cGrid->removeItem(1);
    // Pointing back at the header lets the next move into the grid prepare row 1, as long as the
    // header text of the file column is not kBrowse.
    cLastPrepared = 0;
    cGrid->setRows(cTable.rowsAfterClear);
}

void CRegFilePage::HideTips()
{
    cTip.Disable();
}

void CRegFilePage::RefreshLabelLists()
{
    if (!cInitialized)
        return;
    const int count = GetRowCount();
    for (int row = 1; row < count; ++row) {
        std::string pc = cGrid->textMatrix(row, kPcCol);
        if (pc.empty())
            pc = "0";
        // ClampPcValue works on the local copy, so the text has to be written back to the cell
        // afterwards.
        cFrame.ClampPcValue(pc);
        cGrid->setTextMatrix(row, kPcCol, pc);
    }
}

void CRegFilePage::CollectPcLabels(SharedLabels &labels)
{
    if (!cInitialized)
        return;
    const int count = GetRowCount();
    for (int row = 1; row < count; ++row) {
        const std::string &pc = cGrid->textMatrix(row, kPcCol);
        // Only names known as program labels are collected; plain PC numbers are left out.
        if (cFrame.IsProgramLabel(pc))
            labels.insert(pc);
    }
}

bool CRegFilePage::FindLabel(const std::string &label, int skipRow)
{
    return cInitialized && FindLabelIn(*cGrid, label, skipRow);
}

// ---- SCL ----

void CRegFilePage::GenerateScl(std::ostream &out, int level)
{
    if (!cInitialized)
        return;
    const std::string l = CPageFrame::Indent(level), l1 = CPageFrame::Indent(level + 1);
    const int count = GetRowCount();
    for (int row = 1; row < count; ++row) {
        auto cellOf = [&](int col) { return cGrid->textMatrix(row, col); };
        const std::string file = cellOf(kFileCol);
        // A row still showing the placeholder has no file yet, so there is nothing to generate.
        if (file == kBrowse)
            continue;
        std::string label = cellOf(kLabelCol);
        // The placeholder is only a prompt for the user and must not turn up as a process label.
        if (label == kOptional)
            label.clear();
        std::string comments = cellOf(cTable.commentsCol);
        if (comments == kOptional || comments.empty())
            comments = cTable.defaultComment;
        std::string pc = cellOf(kPcCol);
        if (pc.empty())
            pc = "0";
        // A program label goes into the call as it is, while anything else is taken as a
        // hexadecimal number: "1F" becomes "16#1F#", and an empty cell has already become "0" and
        // gives "16#0#".
        if (!cFrame.IsProgramLabel(pc))
            pc = "16#" + pc + "#";
        const std::string trigger = cellOf(kTriggerCol);
        const bool onPc = trigger.find(kPcTrigger) != std::string::npos;

        std::string call = onPc ? cTable.pcCall : cTable.demandCall;
        // The arguments go in a fixed order: file, mode, register, then the PC value for PC
        // triggers and last the rewind flag on pages that have one. A PC row for in.txt in Hex
        // format at 1F ends in hex_mode, the register, 16#1F# and true or false.
        call += "(" + quoted(file) + ", " + sclMode(cellOf(cTable.formatCol)) + ", " + cellOf(kRegisterCol);
        if (trigger.find(kDemand) == std::string::npos)
            call += ", " + pc;
        if (cTable.rewindCol >= 0)
            call += std::string(", ") + (cellOf(cTable.rewindCol) == "Yes" ? "true" : "false");
        call += ");";

        putLine(out, l + "// " + comments);
        // A label is written twice, before "process is" and after "end process"; without one both
        // places stay bare.
        putLine(out, l + (label.empty() ? "" : label + ": ") + "process is");
        putLine(out, l + "begin");
        putLine(out, l1 + call);
        putLine(out, l1 + "wait;");
        putLine(out, l + "end process" + (label.empty() ? "" : " " + label) + ";");
        putLine(out, "");
    }
}

// ---- Workbook ----

void CRegFilePage::SaveWorkbookSection(std::ostream &out)
{
    putLine(out, cTable.section);
    if (cInitialized) {
        const int count = GetRowCount();
        for (int row = 1; row < count; ++row) {
            if (cGrid->textMatrix(row, kFileCol) == kBrowse)
                continue;
            for (int col : cTable.saveOrder)
                putLine(out, cGrid->textMatrix(row, col));
            putLine(out, "--");
        }
    }
    putLine(out, "&");
}

void CRegFilePage::LoadWorkbookSection(std::istream &in, const std::string &format)
{
    // Sections from formats later than v1.20.50 are not read at all. The versions are compared as
    // text, so their numbers must keep the same count of digits.
    if (!cInitialized || format > "v1.20.50")
        return;
    if (!skipTo(in, cTable.section))
        return;
    // Done only once the heading has been found, so a workbook without this section leaves the
    // grid as it was.
    ClearPage();
    const bool oldLayout = format <= "v1.10.00";
    GridCtrl &g = *cGrid;
    int rowsRead = 0;
    std::string line;
    // Each pass takes one row, beginning with its label line, and "&" is looked for only at that
    // point. The lines in between carry no names, so the count read must match exactly what was
    // saved or all later rows shift.
    while (ReadTextLine(in, line)) {
        if (line == "&") {
            // The rows read count as prepared, so the next new row is placed after them.
            cLastPrepared = rowsRead;
            return;
        }
        EnsureSpareRow();
        const int row = rowsRead + 1;
        g.addItem(line, row);
        ++rowsRead;
        const std::vector<int> &order = oldLayout ? cTable.oldLoadOrder : cTable.saveOrder;
        // The new layout's order starts with the label, read above.
        for (size_t i = oldLayout ? 0 : 1; i < order.size(); ++i) {
            if (!ReadTextLine(in, line))
                return;
            g.setTextMatrix(row, order[i], line);
        }
        if (oldLayout) {
            if (!ReadTextLine(in, line))
                return;
            if (line == kDemand) {
                g.setTextMatrix(row, kTriggerCol, kDemand);
                g.setTextMatrix(row, kPcCol, "");
                g.setRowData(row, 0);
            } else {
                // The old layout keeps trigger and PC value in one line, and the value is what
                // follows the last blank: "PC = 1F" has it at index 4, which leaves "1F". A line
                // without a blank gives an empty PC cell.
                const size_t blank = line.rfind(' ');
                g.setTextMatrix(row, kTriggerCol, kPcTrigger);
                g.setTextMatrix(row, kPcCol, blank == std::string::npos ? "" : line.substr(blank + 1));
                g.setRowData(row, 1);
            }
            g.setTextMatrix(row, cTable.commentsCol, "");
        } else {
            // The row number is not saved, so it is derived from the trigger text again;
            // beforeEdit needs it to open or lock the PC cell.
            g.setRowData(row, g.textMatrix(row, kTriggerCol) == kDemand ? 0 : 1);
        }
        // The row's closing "--".
        if (!ReadTextLine(in, line))
            return;
    }
}

// ---- Grid events ----

void CRegFilePage::beforeRowColChange(int oldRow, int oldCol, int newRow, int, bool &cancel)
{
    const int used = GetRowCount();
    GridCtrl &g = *cGrid;
    // Puts the placeholder back when the user leaves a label or comment cell empty, the
    // counterpart of beforeEdit, which removes it. The old row is checked against the grid's size
    // because it may no longer exist.
    if ((oldCol == kLabelCol || oldCol == cTable.commentsCol) && oldRow > 0 && oldRow < g.rows() &&
        g.textMatrix(oldRow, oldCol).empty())
        g.setTextMatrix(oldRow, oldCol, kOptional);
    // Only one unfilled row is allowed at a time: as long as the last prepared row shows kBrowse,
    // no further one is made.
    if (newRow > cLastPrepared && g.textMatrix(cLastPrepared, kFileCol) != kBrowse)
        PrepareRow();
    // The count was taken on entry, so moves to rows that were not in use at that time are
    // refused.
    if (newRow >= used)
        cancel = true;
}

void CRegFilePage::beforeEdit(int row, int col, bool &cancel)
{
    GridCtrl &g = *cGrid;
    if (col == kLabelCol || col == cTable.commentsCol) {
        g.setEditList("");
        // The placeholder is removed so that the user types into an empty cell.
        if (g.textMatrix(row, col) == kOptional)
            g.setTextMatrix(row, col, "");
    } else if (col == kTriggerCol) {
        // The choice list belongs to the whole column while the allowed triggers depend on the
        // row's register, so it is set anew before each edit.
        const std::string allowed = triggersFor(g.textMatrix(row, kRegisterCol));
        if (!allowed.empty())
            g.setColList(kTriggerCol, allowed);
    } else if (col == kPcCol) {
        // 1 marks a PC trigger and offers the program labels to pick from; 0 marks demand, where a
        // PC value has no meaning and the edit is cancelled.
        const int32_t value = g.rowData(row);
        if (value == 1) {
            std::string labels = cFrame.GetProgramLabels();
            // The frame's list is framed in bars; the editor wants the names.
            while (!labels.empty() && labels.front() == '|')
                labels.erase(0, 1);
            while (!labels.empty() && labels.back() == '|')
                labels.pop_back();
            g.setEditList(labels);
        } else if (value == 0) {
            g.setEditList("");
            cancel = true;
        }
    } else if (col == kFileCol) {
        g.setEditList("");
    }
}

void CRegFilePage::startEdit(int row, int col, bool &)
{
    // Kept so that afterEdit can restore the file name if the new one is refused.
    cTextBeforeEdit = cGrid->textMatrix(row, col);
}

bool CRegFilePage::refuseQuotedName(const std::string &name)
{
    // A quote would end the file name inside the generated call.
    if (name.find('"') == std::string::npos)
        return false;
    messageBox("A file name may not contain a double quote character.", MB_OK | MB_ICONERROR);
    return true;
}

void CRegFilePage::afterEdit(int row, int col)
{
    GridCtrl &g = *cGrid;
    if (row <= 0)
        return;
    if (col == kPcCol) {
        std::string pc = g.textMatrix(row, col);
        // An empty PC cell may stay empty; GenerateScl uses 0 for it.
        if (!pc.empty()) {
            cFrame.ClampPcValue(pc);
            g.setTextMatrix(row, col, pc);
        }
    } else if (col == kLabelCol) {
        ValidateLabelCell(g, row, cTable.labelPage);
    } else if (col == kFileCol) {
        if (refuseQuotedName(g.textMatrix(row, col)))
            g.setTextMatrix(row, col, cTextBeforeEdit);
    }
}

void CRegFilePage::comboChoice(int row, int col, int)
{
    GridCtrl &g = *cGrid;
    if (col == kTriggerCol) {
        // The choice is read from the combo list, not from the cell. Going to demand also clears
        // the PC cell, which beforeEdit locks from then on.
        const std::string item = g.comboItem(g.comboIndex());
        if (item == kDemand) {
            g.setRowData(row, 0);
            g.setTextMatrix(row, kPcCol, "");
        } else {
            g.setRowData(row, 1);
        }
    } else if (col == kRegisterCol) {
        const std::string reg = g.textMatrix(row, kRegisterCol);
        const bool demand = cFrame.IsInNameList(reg, cTable.demandList);
        const bool pc = cFrame.IsInNameList(reg, cTable.pcList);
        const std::string trigger = g.textMatrix(row, kTriggerCol);
        // Changes the trigger only if the new register rules out the present one. A register that
        // allows both, or is in neither list, leaves the row alone. Text, row number and, for
        // demand, the PC cell have to change together.
        if (demand && !pc && trigger == kPcTrigger) {
            g.setTextMatrix(row, kTriggerCol, kDemand);
            g.setRowData(row, 0);
            g.setTextMatrix(row, kPcCol, "");
        } else if (pc && !demand && trigger == kDemand) {
            g.setTextMatrix(row, kTriggerCol, kPcTrigger);
            g.setRowData(row, 1);
        }
    }
}

void CRegFilePage::cellButtonClick(int row, int col)
{
    if (col == kFileCol && !cGrid->textMatrix(row, col).empty())
        browseFile(row);
}

std::string CRegFilePage::withoutProjectFolder(const std::string &path)
{
    std::string folder;
    // The path comes back unchanged when there is no project folder or the path does not begin
    // with it; the comparison is case-sensitive.
    if (!cFrame.GetProjectDirectory(folder) || folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return path;
    auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    // "/work/proj" must not strip itself off "/work/project2/in.txt".
    if (isSeparator(folder.back()))
        return path.substr(folder.size());
    // With the folder "/work/proj" and the path "/work/proj/in.txt", index 10 holds the separator
    // and "in.txt" is returned. A path equal to the folder fails the size test and is kept whole.
    if (path.size() > folder.size() && isSeparator(path[folder.size()]))
        return path.substr(folder.size() + 1);
    return path;
}

void CRegFilePage::browseFile(int row)
{
    const std::string current = cGrid->textMatrix(row, kFileCol);
    FileDialogRequest request;
    request.owner = cFrame.GetFrameWindow() ? cFrame.GetFrameWindow() : cWindow;
    request.filters = {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
    request.defaultExtension = "txt";
    request.hideReadOnly = true;
    request.mustExist = cTable.fileMustExist;
    cFrame.GetProjectDirectory(request.initialFolder);
    bool placeholder = false;
    // Texts such as prompts listed in the table are not file names and must not be offered as the
    // dialog's initial name.
    for (const std::string &name : cTable.noInitialName)
        placeholder = placeholder || current == name;
    if (!placeholder)
        request.initialName = current;
    const std::optional<std::string> chosen = kp::ui::chooseFile(request);
    // A cancelled dialog or a name with a quote leaves the cell as it was.
    if (!chosen || refuseQuotedName(*chosen))
        return;
    cGrid->setTextMatrix(row, kFileCol, withoutProjectFolder(*chosen));
}

} // namespace ky::stim
