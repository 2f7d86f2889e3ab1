#ifndef KY_BUILDER_WAVEQUILLDLG_H
#define KY_BUILDER_WAVEQUILLDLG_H

#include "BuilderPages.h"
#include "PageFrame.h"
#include "PageTabCtrl.h"
#include "StimInterfaces.h"
#include "StimPage.h"

#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "com/Control.h"
#include "stg/Storage.h"
#include "ui/Dialog.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ky::stim {

// The builder's dialog and control ids.
constexpr int IDD_WAVEQUILL = 1211;
constexpr int IDC_PAGE_TABS = 356;
constexpr int IDC_DELETE_ROW = 543;
constexpr int IDC_GENERATE = 466;
constexpr int IDC_SAVE_WORKBOOK = 468;
constexpr int IDC_LOAD_WORKBOOK = 469;
constexpr int IDC_HELP_BUTTON = 216;

// The script builder: the tool window of five grid pages, its protocol with
// the host, workbooks, SCL generation and the services its pages call.
// Sources by phase: WavequillDlg.cpp (host protocol), WavequillWindow.cpp
// (dialog, commands, device change), WavequillServices.cpp (name lists,
// value and label services), WavequillGenerate.cpp (SCL file),
// WavequillWorkbook.cpp (workbook file and storage).
class CWavequillDlg : public IWavequillDlg,
                      public IToolDocument,
                      public IToolWindow,
                      public IHostEventSink,
                      public kp::com::IPersistStorage,
                      public kp::com::IViewObjectEx,
                      public kp::com::IOleInPlaceObject,
                      public kp::com::IControlActivation,
                      public kp::com::ISupportErrorInfo,
                      public CPageFrame
{
public:
    static constexpr const char *kWorkbookFormat = "v1.20.50";
    static constexpr const char16_t *kStreamName = u"WavqilStream";
    static constexpr uint32_t kStreamTag = 65000;
    static constexpr size_t kPathCapacity = 260;
    // PromptSave's answers: saved (or nothing to save), cancelled, No.
    static constexpr int kAnswerSaved = 1;
    static constexpr int kAnswerCancel = 2;
    static constexpr int kAnswerNo = 7;

    // Dialog 1211.
    static kp::ui::DialogTemplate DialogTemplate();
    // The path up to its file name's last "." followed by `extension`;
    // empty when the file name has no ".".
    static std::string WithExtension(const std::string &path, const std::string &extension);

    explicit CWavequillDlg(PageFactory factory = MakeBuilderPages);
    virtual ~CWavequillDlg();
    CWavequillDlg(const CWavequillDlg &) = delete;
    CWavequillDlg &operator=(const CWavequillDlg &) = delete;

    // ---- IWavequillDlg ----
    HRESULT Initialize(IUnknown *pHost, IStimCtrl *pStimCtrl) override;
    HRESULT Close() override;
    HRESULT SetCloseCallback(ICallback *pCallback) override;
    HRESULT SetWorkbookMode(uint32_t uMode) override;
    HRESULT SetWorkbookModeParam(uint32_t uMode, IUnknown *pParam) override;

    // ---- IToolDocument ----
    HRESULT GetTypeName(char16_t **typeName) override;
    HRESULT AttachHost(IUnknown *host) override;
    HRESULT UpdateDevice() override;
    HRESULT DetachHost() override;
    HRESULT Reserved7() override;

    // ---- IToolWindow ----
    HRESULT Reserved3(intptr_t argument) override;
    HRESULT QueryClose() override;
    HRESULT GetPlacement(kp::ui::WINDOWPLACEMENT *placement) override;
    HRESULT Reserved6(int32_t *value) override;
    HRESULT RequestClose() override;

    // ---- IHostEventSink ----
    HRESULT OnHostEvent(intptr_t unused1, int32_t eventId, intptr_t unused2) override;

    // ---- IPersistStorage ----
    HRESULT GetClassID(kp::com::CLSID *classId) override;
    HRESULT IsDirty() override;
    HRESULT InitNew(kp::stg::IStorage *storage) override;
    HRESULT Load(kp::stg::IStorage *storage) override;
    HRESULT Save(kp::stg::IStorage *storage, int32_t sameAsLoad) override;
    HRESULT SaveCompleted(kp::stg::IStorage *storage) override;
    HRESULT HandsOffStorage() override;

    // ---- IViewObjectEx, IOleInPlaceObject, IControlActivation ----
    HRESULT GetRect(uint32_t aspect, kp::com::RECT *rect) override;
    HRESULT SetObjectRects(const kp::com::RECT *position, const kp::com::RECT *clip) override;
    HRESULT Activate(kp::ui::Window *frame, const kp::com::RECT *position, kp::ui::Window **window) override;
    HRESULT Deactivate() override;

    // ---- ISupportErrorInfo ----
    HRESULT InterfaceSupportsErrorInfo(const kp::com::IID &iid) override;

    // ---- CPageFrame ----
    const std::string &GetSignalList(int index) const override;
    const std::string &GetFirstSignal(int index) const override;
    bool IsInNameList(const std::string &name, int index) const override;
    const std::string &GetProgramLabels() const override;
    bool IsProgramLabel(const std::string &text) const override;
    bool GetSignalType(const std::string &name, uint32_t &type, uint32_t &width) override;
    bool ValidateSignalValue(const std::string &name, std::string &value) override;
    void ClampPcValue(std::string &value) override;
    bool IsLabelInUse(const std::string &label, int askingPage) override;
    bool ValidateLabel(std::string &label) override;
    bool GetProjectDirectory(std::string &folder) override;
    kp::ui::Window *GetFrameWindow() const override { return cDialog; }

    // ---- Commands and workbook operations ----
    void ExitCommand();
    void SaveCommand();
    void LoadCommand();
    void GenerateCommand();
    bool GenerateSclFile(const std::string &path);
    // The whole SCL text for a file at `path`, lines ending in "\n".
    std::string GenerateSclText(const std::string &path);
    bool SaveWorkbook(const std::string &path);
    bool LoadWorkbook(const std::string &path);
    bool CheckWorkbookHeader(std::istream &in);
    // 1 saved or nothing to save, 2 cancelled, 7 No.
    int PromptSave(bool withCancel);
    void ClearAllPages();
    void SetTitle(const std::string &path);
    bool AnyPageHasContent();

    // ---- State, for the host's tests ----
    kp::ui::Dialog *dialog() const { return cDialog; }
    CPageTabCtrl &tabs() { return cTabs; }
    size_t pageCount() const;
    CStimPage *page(size_t index) const;
    const std::string &workbookPath() const { return cWorkbookPath; }
    const std::string &defaultSclPath() const { return cDefaultSclPath; }
    const std::string &deviceName() const { return cDeviceName; }
    const std::string &formatVersion() const { return cFormatVersion; }
    bool promptOnClose() const { return cPromptOnClose; }

private:
    // Window and commands.
    intptr_t DialogProc(kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam);
    void FinishInitialize();
    void OnInitDialog();
    void OnHelp();
    void OnDestroy();
    void DoCallbackOnce();
    void CreatePages();
    void DestroyPages();
    void DeviceChanged();
    void NotifyHost();
    int MessageBox(const std::string &text, uint32_t type);
    // The workbook save dialog; nothing when cancelled.
    bool ChooseWorkbookToSave(const std::string &initialName, bool withFolder, std::string &path);

    // Name lists.
    void LoadSignalLists();
    void RefreshSymbolList();

    // Paths.
    void AdoptWorkbookPath(const std::string &path);
    // The path a storage stream holds; false when it is cut short or
    // longer than a path can be.
    bool ReadStoragePath(kp::stg::IStream &stream, std::string &path);

    PageFactory cFactory;
    PageList cPages;
    CPageTabCtrl cTabs;
    bool cPagesWanted = false;

    kp::ui::Dialog *cDialog = nullptr;
    bool cPromptOnClose = true;
    std::string cDeviceName;
    kp::com::ComPtr<IStimCtrl> cStimCtrl;
    kp::com::ComPtr<IHostServices> cHost;
    kp::com::ComPtr<ICallback> cCallback;
    kp::com::ComPtr<IHostEventSource> cEventSource;
    kp::com::ComPtr<kp::stg::IStorage> cStorage;
    bool cStorageInitialised = false;
    bool cDirty = false;

    std::string cFormatVersion;
    bool cPendingLoad = false;
    std::string cPendingPath;
    SharedLabels cSharedLabels;

    int32_t cRegisterWidthCode = 0;
    uint32_t cLowestPc = 0;
    uint32_t cHighestPc = 0;
    int cPcDigits = 0;

    std::string cWorkbookPath;
    std::string cDefaultSclPath;
};

using WavequillDlg = kp::com::ComObject<CWavequillDlg, IWavequillDlg, IToolDocument, IToolWindow, IHostEventSink,
                                        kp::com::IPersistStorage, kp::com::IViewObjectEx, kp::com::IOleInPlaceObject,
                                        kp::com::IControlActivation, kp::com::ISupportErrorInfo>;

} // namespace ky::stim

#endif
