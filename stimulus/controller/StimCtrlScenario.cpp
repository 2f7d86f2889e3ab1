// CStimCtrlDlg: the scenario text as a file, the Save Scenario command and
// the save prompt.

#include "StimCtrlDlg.h"

#include "ModuleVersion.h"
#include "TextFile.h"

#include "ui/Services.h"
#include "ui/Ui.h"

namespace ky::stim {

std::string CStimCtrlDlg::ScenarioText()
{
    std::string text = "## Stimulus Control File: Do not edit!!\n";
    text += "## VERSION: " + ModuleFileVersionText("Cadencer.dll") + "\n";
    text += "## FORMAT:  v1.00.00\n";
    text += "## DEVICE:  " + cDeviceName + "\n\n";
    text += "## SCLFILE\n" + cSclPath + "\n\n";
    text += "## ASYNCH\n";
    for (int row = 1; RowHasPin(row); ++row) {
        const std::string &action = Cell(row, 2);
        const std::string &width = Cell(row, 3);
        const bool pulse = action == "Pulse High" || action == "Pulse Low";
        text += "Pin\n" + Cell(row, 1) + "\n" + action + "\n";
        text += (width.empty() ? std::string() : width + " " + Cell(row, 4)) + "\n";
        text += Cell(row, 5) + "\n";
        text += std::to_string(pulse ? UnitIndex(Cell(row, 4)) : -1) + "\n--\n";
    }
    return text + "&\n";
}

bool CStimCtrlDlg::SaveScenario(const std::string &path)
{
    cScenarioPath = path;
    const std::string text = ScenarioText();
    TextFile file(path);
    if (!file.isOpen() || !file.write(text) || !file.commit()) {
        file.discard();
        MessageBox("Error saving Stimulus Scenario file.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    return true;
}

bool CStimCtrlDlg::ChooseScenarioToSave(std::string &path)
{
    kp::ui::FileDialogRequest request;
    request.save = true;
    request.owner = cDialog;
    request.filters = {{"Stimulus Scenario Files (*.stc)", "*.stc"}, {"All Files (*.*)", "*.*"}};
    request.defaultExtension = "stc";
    request.initialName = path;
    request.overwritePrompt = true;
    request.hideReadOnly = true;
    GetDefaultFolder(request.initialFolder);
    const std::optional<std::string> chosen = kp::ui::chooseFile(request);
    if (!chosen || chosen->empty())
        return false;
    path = *chosen;
    return true;
}

void CStimCtrlDlg::OnSaveScenario()
{
    if (!cScenarioPath.empty()) {
        if (SaveScenario(cScenarioPath))
            SetTitle(cScenarioPath);
    } else {
        std::string path;
        if (!ChooseScenarioToSave(path))
            return;
        if (SaveScenario(path))
            SetTitle(path);
    }
    if (cDialog)
        if (kp::ui::Window *button = cDialog->item(IDC_SAVE_SCENARIO))
            kp::ui::setFocus(button);
}

int CStimCtrlDlg::AskSaveScenario(bool withCancel)
{
    if (!IsDirty())
        return kAnswerYes;
    const int answer = MessageBox("Do you want to save the current scenario?",
                                  (withCancel ? kp::ui::MB_YESNOCANCEL : kp::ui::MB_YESNO) | kp::ui::MB_ICONQUESTION);
    if (answer == kp::ui::IDNO || answer == kp::ui::IDCANCEL)
        return answer;
    std::string path = cScenarioPath;
    if (path.empty() && !ChooseScenarioToSave(path))
        return kAnswerCancel;
    // A save that fails must not let the caller empty the window.
    return SaveScenario(path) ? kAnswerYes : kAnswerCancel;
}

} // namespace ky::stim
