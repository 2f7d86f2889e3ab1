// CStimCtrlDlg: the scenario text as a file and in the host's storage,
// the Save and Load Scenario commands and the save prompt.

#include "StimCtrlDlg.h"

#include "ByteCodec.h"
#include "ModuleVersion.h"
#include "TextFile.h"
#include "TextLine.h"

#include "com/Text16.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <fstream>
#include <sstream>

namespace ky::stim {

using namespace kp::com;

namespace {

constexpr const char *kFileHeader = "## Stimulus Control File: Do not edit!!";
constexpr const char *kFormatLine = "## FORMAT:  v1.00.00";
constexpr size_t kStreamHeaderBytes = 12;
constexpr uint32_t kLowestTag = 60001;
constexpr uint32_t kHighestTag = 69999;

} // namespace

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
    std::string path = cScenarioPath;
    if (path.empty() && !ChooseScenarioToSave(path))
        return;
    // A failed save has still made the path the scenario's: the caption shows it.
    SaveScenario(path);
    SetTitle(cScenarioPath);
    if (cDialog)
        if (kp::ui::Window *button = cDialog->item(IDC_SAVE_SCENARIO))
            kp::ui::setFocus(button);
}

int CStimCtrlDlg::AskSaveScenario(bool withCancel)
{
    if (!HasContent())
        return kAnswerYes;
    const int answer = MessageBox("Do you want to save the current scenario?",
                                  (withCancel ? kp::ui::MB_YESNOCANCEL : kp::ui::MB_YESNO) | kp::ui::MB_ICONQUESTION);
    if (answer == kp::ui::IDNO || answer == kp::ui::IDCANCEL)
        return answer;
    std::string path = cScenarioPath;
    if (path.empty() && !ChooseScenarioToSave(path))
        return kAnswerCancel;
    const bool saved = SaveScenario(path);
    SetTitle(cScenarioPath);
    // A save that fails must not let the caller empty the window.
    return saved ? kAnswerYes : kAnswerCancel;
}

} // namespace ky::stim

namespace ky::stim {

bool CStimCtrlDlg::LoadScenario(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        MessageBox("Error loading Stimulus Scenario file.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    // The bytes actually read, however large the file claims to be.
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::istringstream in(bytes.str());
    if (!CheckScenarioHeader(in))
        return false;
    cScenarioPath = path;
    ReadSclFileSection(in);
    ReadAsynchSection(in);
    return true;
}

bool CStimCtrlDlg::CheckScenarioHeader(std::istream &in)
{
    std::string line;
    ReadTextLine(in, line);
    if (line != kFileHeader) {
        MessageBox("This file does not seem to be an Stimulus Scenario File.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    ReadTextLine(in, line); // the version of the module that wrote it
    ReadTextLine(in, line);
    if (line != kFormatLine) {
        MessageBox("Incompatible Stimulus Scenario File format.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    ReadTextLine(in, line);
    if (line != "## DEVICE:  " + cDeviceName) {
        MessageBox("The device in Stimulus Scenario File does not match the current device selected.",
                   kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    return true;
}

void CStimCtrlDlg::ReadSclFileSection(std::istream &in)
{
    std::string line;
    while (ReadTextLine(in, line))
        if (line == "## SCLFILE")
            break;
    if (line != "## SCLFILE" || !ReadTextLine(in, line))
        return;
    if (!line.empty()) {
        cSclPath = line;
        // Without the simulator yet, Initialize attaches it.
        if (cStimCtrl)
            AttachSclFile(line);
    }
    ReadTextLine(in, line);
}

void CStimCtrlDlg::ReadAsynchSection(std::istream &in)
{
    std::string line;
    while (ReadTextLine(in, line))
        if (line == "## ASYNCH")
            break;
    if (line != "## ASYNCH" || !cGrid || !ReadTextLine(in, line))
        return;
    int row = 1;
    for (;;) {
        if (line == "&") {
            cGrid->setSetting(260, {1});
            return;
        }
        if (line == "--") {
            if (!ReadTextLine(in, line))
                return;
            continue;
        }
        // A row group: its first line is not examined.
        std::string pin, action, widthUnit, comment, unitIndex;
        if (!ReadTextLine(in, pin) || !ReadTextLine(in, action) || !ReadTextLine(in, widthUnit) ||
            !ReadTextLine(in, comment))
            return;
        if (row >= cGrid->rows())
            return;
        const size_t blank = widthUnit.find(' ');
        cGrid->setTextMatrix(row, 1, pin);
        cGrid->setTextMatrix(row, 2, action);
        cGrid->setTextMatrix(row, 3, blank == std::string::npos ? std::string() : widthUnit.substr(0, blank));
        cGrid->setTextMatrix(row, 4, blank == std::string::npos ? widthUnit : widthUnit.substr(blank + 1));
        cGrid->setTextMatrix(row, 5, comment);
        if (!ReadTextLine(in, unitIndex) || !ReadTextLine(in, line))
            return;
        ++row;
        // The grid's row limit ends a scenario that claims more rows.
        if (row + 4 > GridCtrl::kMaxRows)
            return;
        EnsureSpareRows(row);
    }
}

void CStimCtrlDlg::OnLoadScenario()
{
    if (HasContent() && MessageBox("Loading will overwrite existing scenario in this window. OK to proceed?",
                                   kp::ui::MB_OKCANCEL | kp::ui::MB_ICONQUESTION) != kp::ui::IDOK)
        return;
    ResetScenario();
    kp::ui::FileDialogRequest request;
    request.owner = cDialog;
    request.filters = {{"Stimulus Scenario Files (*.stc)", "*.stc"}, {"All Files (*.*)", "*.*"}};
    request.defaultExtension = "stc";
    request.hideReadOnly = true;
    GetDefaultFolder(request.initialFolder);
    const std::optional<std::string> chosen = kp::ui::chooseFile(request);
    if (chosen && !chosen->empty() && LoadScenario(*chosen))
        SetTitle(*chosen);
}

// ---- IPersistStorage ----

HRESULT CStimCtrlDlg::GetClassID(kp::com::CLSID *classId)
{
    if (!classId)
        return E_POINTER;
    *classId = CLSID_StimCtrlDlg;
    return S_OK;
}

HRESULT CStimCtrlDlg::IsDirty()
{
    cHostPersistence = true;
    return cRequiresSave ? S_OK : S_FALSE;
}

HRESULT CStimCtrlDlg::InitNew(kp::stg::IStorage *storage)
{
    if (cStorageHeld)
        return CO_E_ALREADYINITIALIZED;
    cStorage = ComPtr<kp::stg::IStorage>(storage);
    cStorageHeld = true;
    cRequiresSave = true;
    cSelfClose = false;
    cHostPersistence = false;
    return S_OK;
}

HRESULT CStimCtrlDlg::Load(kp::stg::IStorage *storage)
{
    if (!storage)
        return E_POINTER;
    // Refused before anything of the window is reset.
    if (cStorageHeld)
        return CO_E_ALREADYINITIALIZED;
    KP_COM_TRY
    cStorage = ComPtr<kp::stg::IStorage>(storage);
    cStorageHeld = true;
    ComPtr<kp::stg::IStream> stream;
    if (failed(storage->OpenStream(kStreamName, kp::stg::STGM_READ | kp::stg::STGM_SHARE_EXCLUSIVE, stream.put())) ||
        !stream) {
        ResetScenario();
        cSelfClose = false;
        cHostPersistence = false;
        return S_OK;
    }
    unsigned char header[kStreamHeaderBytes];
    uint32_t read = 0;
    if (failed(stream->Read(header, sizeof header, &read)) || read != sizeof header)
        return E_FAIL;
    const uint32_t tag = getLe32(header + 4);
    uint32_t length = tag >= kLowestTag && tag <= kHighestTag ? getLe32(header + 8) : 0;
    kp::stg::STATSTG stat;
    if (succeeded(stream->Stat(&stat, kp::stg::STATFLAG_NONAME)) && length > stat.size - std::min<uint64_t>(stat.size, sizeof header))
        return E_FAIL;
    if (length > kMaxStreamText)
        return E_FAIL;
    std::string text(length, '\0');
    if (length > 0 && (failed(stream->Read(text.data(), length, &read)) || read != length))
        return E_FAIL;
    ResetScenario();
    cSelfClose = false;
    cHostPersistence = false;
    std::istringstream in(text);
    if (!CheckScenarioHeader(in))
        return E_FAIL;
    ReadSclFileSection(in);
    ReadAsynchSection(in);
    cRequiresSave = false;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CStimCtrlDlg::Save(kp::stg::IStorage *storage, int32_t)
{
    if (!storage)
        return E_POINTER;
    KP_COM_TRY
    ComPtr<kp::stg::IStream> stream;
    HRESULT hr = storage->CreateStream(
        kStreamName, kp::stg::STGM_WRITE | kp::stg::STGM_CREATE | kp::stg::STGM_SHARE_EXCLUSIVE, stream.put());
    if (failed(hr))
        return hr;
    if (!stream)
        return E_FAIL;
    const std::string text = ScenarioText();
    unsigned char header[kStreamHeaderBytes] = {};
    putLe32(header + 4, kStreamTag);
    putLe32(header + 8, static_cast<uint32_t>(text.size()));
    uint32_t written = 0;
    hr = stream->Write(header, sizeof header, &written);
    if (succeeded(hr) && written != sizeof header)
        hr = STG_E_WRITEFAULT;
    if (succeeded(hr)) {
        hr = stream->Write(text.data(), static_cast<uint32_t>(text.size()), &written);
        if (succeeded(hr) && written != text.size())
            hr = STG_E_WRITEFAULT;
    }
    if (failed(hr))
        return hr;
    cRequiresSave = false;
    cHostPersistence = true;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CStimCtrlDlg::SaveCompleted(kp::stg::IStorage *storage)
{
    if (!storage)
        return S_OK;
    HandsOffStorage();
    return Load(storage);
}

HRESULT CStimCtrlDlg::HandsOffStorage()
{
    cStorage = nullptr;
    cStorageHeld = false;
    return S_OK;
}

} // namespace ky::stim
