// CWavequillDlg: the workbook file (Save, Load, the header check, the save
// question) and the host storage stream that holds the workbook's path.

#include "WavequillDlg.h"

#include "ByteCodec.h"
#include "ModuleVersion.h"
#include "TextFile.h"
#include "TextLine.h"

#include "com/Text16.h"
#include "ui/Services.h"

#include <fstream>
#include <sstream>

namespace ky::stim {

using namespace kp::com;

namespace {

constexpr const char *kFileHeader = "## Wavequill Setup File: Do not edit!!";
constexpr const char *kOldestFormat = "v1.00.01";
constexpr const char *kOldFormats = "v1.10.00";
constexpr size_t kStreamHeaderBytes = 12;
constexpr uint32_t kLowestTag = 60001;
constexpr uint32_t kHighestTag = 69999;

// The next line that is not empty; empty at the end of the data.
std::string nextFilledLine(std::istream &in)
{
    std::string line;
    while (ReadTextLine(in, line))
        if (!line.empty())
            return line;
    return std::string();
}

// Everything up to the line "## CONFIG", then up to a line "&".
void skipOldConfiguration(std::istream &in)
{
    std::string line;
    while (ReadTextLine(in, line) && line != "## CONFIG") {
    }
    while (ReadTextLine(in, line) && line != "&") {
    }
}

} // namespace

void CWavequillDlg::AdoptWorkbookPath(const std::string &path)
{
    cWorkbookPath = path;
    const std::string scl = WithExtension(path, ".scl");
    if (!scl.empty())
        cDefaultSclPath = scl;
}

bool CWavequillDlg::SaveWorkbook(const std::string &path)
{
    AdoptWorkbookPath(path);
    std::ostringstream out;
    out << kFileHeader << "\n"
        << "## VERSION: " << ModuleFileVersionText("Wavequill.dll") << "\n"
        << "## FORMAT:  " << kWorkbookFormat << "\n"
        << "## DEVICE:  " << cDeviceName << "\n"
        << "\n";
    for (const auto &each : cPages)
        each->SaveWorkbookSection(out);
    TextFile file(path);
    if (!file.isOpen() || !file.write(out.str()) || !file.commit()) {
        file.discard();
        MessageBox("Error saving Ordenmark Workbook.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    NotifyHost();
    RefreshSymbolList();
    return true;
}

bool CWavequillDlg::LoadWorkbook(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MessageBox("Error loading Ordenmark Workbook.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    // A refused file leaves both paths alone, so a later Save cannot
    // overwrite it.
    if (!CheckWorkbookHeader(in))
        return false;
    AdoptWorkbookPath(path);
    if (cFormatVersion <= kOldFormats) {
        // The old layout: a configuration block first; no Pin / Register
        // Actions section.
        skipOldConfiguration(in);
        for (size_t i = 1; i < cPages.size(); ++i)
            cPages[i]->LoadWorkbookSection(in, cFormatVersion);
    } else {
        for (const auto &each : cPages)
            each->LoadWorkbookSection(in, cFormatVersion);
    }
    return true;
}

bool CWavequillDlg::CheckWorkbookHeader(std::istream &in)
{
    if (nextFilledLine(in) != kFileHeader) {
        MessageBox("This file does not seem to be an Ordenmark Workbook File.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    nextFilledLine(in); // the version of the module that wrote it
    const std::string format = nextFilledLine(in);
    const std::string version = format.size() > 12 ? format.substr(12) : std::string();
    // A format newer than ours would be read as if it were ours.
    if (version < kOldestFormat || version > kWorkbookFormat) {
        MessageBox("Incompatible Ordenmark Workbook File format.", kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    if (nextFilledLine(in) != "## DEVICE:  " + cDeviceName) {
        MessageBox("The device in Ordenmark Workbook File does not match the current device selected.",
                   kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    cFormatVersion = version;
    return true;
}

// ---- IPersistStorage ----

HRESULT CWavequillDlg::GetClassID(kp::com::CLSID *classId)
{
    if (!classId)
        return E_POINTER;
    *classId = CLSID_WavequillDlg;
    return S_OK;
}

HRESULT CWavequillDlg::IsDirty()
{
    return cDirty ? S_OK : S_FALSE;
}

HRESULT CWavequillDlg::InitNew(kp::stg::IStorage *storage)
{
    if (cStorageInitialised)
        return CO_E_ALREADYINITIALIZED;
    cStorageInitialised = true;
    cStorage = ComPtr<kp::stg::IStorage>(storage);
    cDirty = true;
    return S_OK;
}

bool CWavequillDlg::ReadStoragePath(kp::stg::IStream &stream, std::string &path)
{
    path.clear();
    uint8_t header[kStreamHeaderBytes];
    uint32_t read = 0;
    if (failed(stream.Read(header, sizeof header, &read)) || read != sizeof header)
        return false;
    const uint32_t tag = getLe32(header + 4);
    const uint32_t length = tag >= kLowestTag && tag <= kHighestTag ? getLe32(header + 8) : 0;
    if (length > kPathCapacity)
        return false;
    std::string bytes(length, '\0');
    if (length > 0 && (failed(stream.Read(bytes.data(), length, &read)) || read != length))
        return false;
    path = bytes;
    return true;
}

HRESULT CWavequillDlg::Load(kp::stg::IStorage *storage)
{
    if (!storage)
        return E_POINTER;
    if (cStorageInitialised)
        return CO_E_ALREADYINITIALIZED;
    KP_COM_TRY
    cStorageInitialised = true;
    cStorage = ComPtr<kp::stg::IStorage>(storage);
    ComPtr<kp::stg::IStream> stream;
    if (failed(storage->OpenStream(kStreamName, kp::stg::STGM_READ | kp::stg::STGM_SHARE_EXCLUSIVE, stream.put())) ||
        !stream)
        return S_OK;
    std::string path;
    const bool readable = ReadStoragePath(*stream, path);
    if (cPages.empty()) {
        // Initialize loads it once the pages exist.
        cPendingLoad = true;
        cPendingPath = readable ? path : std::string();
        return readable ? S_OK : E_FAIL;
    }
    if (readable && !path.empty() && LoadWorkbook(path)) {
        SetTitle(path);
        return S_OK;
    }
    SetTitle("[Untitled]");
    return E_FAIL;
    KP_COM_CATCH
}

HRESULT CWavequillDlg::Save(kp::stg::IStorage *storage, int32_t)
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
    if (cWorkbookPath.empty() && cPromptOnClose && PromptSave(false) != kAnswerCancel)
        cPromptOnClose = false;
    const std::string &path = cWorkbookPath;
    uint8_t header[kStreamHeaderBytes] = {};
    putLe32(header + 4, kStreamTag);
    putLe32(header + 8, static_cast<uint32_t>(path.size()));
    uint32_t written = 0;
    hr = stream->Write(header, sizeof header, &written);
    if (succeeded(hr) && written != sizeof header)
        hr = STG_E_WRITEFAULT;
    if (succeeded(hr) && !path.empty()) {
        hr = stream->Write(path.data(), static_cast<uint32_t>(path.size()), &written);
        if (succeeded(hr) && written != path.size())
            hr = STG_E_WRITEFAULT;
    }
    if (failed(hr))
        return hr;
    cDirty = false;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CWavequillDlg::SaveCompleted(kp::stg::IStorage *storage)
{
    if (storage)
        cStorage = ComPtr<kp::stg::IStorage>(storage);
    return S_OK;
}

HRESULT CWavequillDlg::HandsOffStorage()
{
    cStorage = nullptr;
    return S_OK;
}

} // namespace ky::stim
