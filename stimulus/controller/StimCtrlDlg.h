#ifndef KY_CONTROLLER_STIMCTRLDLG_H
#define KY_CONTROLLER_STIMCTRLDLG_H

#include "GridCtrl.h"
#include "GridTipWindow.h"
#include "SclSink.h"
#include "StimInterfaces.h"

#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "com/Control.h"
#include "stg/Storage.h"
#include "ui/Dialog.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace ky::stim {

constexpr kp::com::GUID LIBID_CADENCERLib = kp::com::makeGuid("{3E01E3D0-0D51-11D7-B63C-0050DA647FA2}");
constexpr kp::com::CLSID CLSID_StimCtrlDlg = kp::com::makeGuid("{65463AB3-0D56-11D7-B63C-0050DA647FA2}");

// The controller's dialog and control ids.
constexpr int IDD_STIMCTRL = 105;
constexpr int IDC_SCL_PATH = 251;
constexpr int IDC_ATTACH = 213;
constexpr int IDC_DETACH = 208;
constexpr int IDC_IMPORT = 211;
constexpr int IDC_ASYNC_GRID = 262;
constexpr int IDC_DELETE_ASYNC_ROW = 263;
constexpr int IDC_SAVE_SCENARIO = 220;
constexpr int IDC_LOAD_SCENARIO = 218;
constexpr int IDC_EXIT = 253;
constexpr int IDC_HELP_CTRL = 254;

// The stimulus controller: the tool window that attaches an SCL file to
// the simulator and fires single pin stimuli from a grid. Sources by
// phase: StimCtrlDlg.cpp (host protocol), StimCtrlWindow.cpp (dialog 105,
// attach, detach, device flow, closing), StimCtrlGrid.cpp (the grid and
// firing), StimCtrlScenario.cpp (the scenario file, the storage stream and
// the save prompt).
class CStimCtrlDlg : public IStimCtrlDlg,
                     public IToolDocument,
                     public IToolWindow,
                     public kp::com::IPersistStorage,
                     public kp::com::IViewObjectEx,
                     public kp::com::IOleInPlaceObject,
                     public kp::com::IControlActivation,
                     public kp::com::ISupportErrorInfo,
                     public GridEvents
{
public:
    static constexpr const char *kCaption = "Stimulus Controller";
    static constexpr uintptr_t kFocusTimer = 1222;
    static constexpr int kStartRows = 10;
    // AskSaveScenario's answers, as the message box gives them.
    static constexpr int kAnswerYes = 6;
    static constexpr int kAnswerNo = 7;
    static constexpr int kAnswerCancel = 2;
    static constexpr const char16_t *kStreamName = u"Cadencer";
    static constexpr uint32_t kStreamTag = 62000;
    // A scenario is a few lines per grid row; a stream claiming more is refused.
    static constexpr uint32_t kMaxStreamText = 16u << 20;

    CStimCtrlDlg();
    virtual ~CStimCtrlDlg();
    CStimCtrlDlg(const CStimCtrlDlg &) = delete;
    CStimCtrlDlg &operator=(const CStimCtrlDlg &) = delete;

    static kp::ui::DialogTemplate DialogTemplate();

    // ---- IStimCtrlDlg ----
    HRESULT Initialize(IUnknown *pHost, IStimCtrl *pStimCtrl) override;
    HRESULT Close() override;
    HRESULT SetCloseCallback(ICallback *pCallback) override;
    HRESULT UpdateDevice() override;
    HRESULT SetScenarioMode(uint32_t uMode) override;
    HRESULT SetScenarioModeParam(uint32_t uMode, IUnknown *pParam) override;

    // ---- IToolDocument (UpdateDevice is shared with IStimCtrlDlg's slot) ----
    HRESULT GetTypeName(char16_t **typeName) override;
    HRESULT AttachHost(IUnknown *host) override;
    HRESULT DetachHost() override;
    HRESULT Reserved7() override { return kp::com::S_OK; }

    // ---- IToolWindow ----
    HRESULT Reserved3(intptr_t) override { return kp::com::S_OK; }
    HRESULT QueryClose() override;
    HRESULT GetPlacement(kp::ui::WINDOWPLACEMENT *placement) override;
    HRESULT Reserved6(int32_t *value) override;
    HRESULT RequestClose() override;

    // ---- IPersistStorage ----
    // (The window's own "something to save" test is HasContent: the
    // storage interface holds the name IsDirty.)
    HRESULT GetClassID(kp::com::CLSID *classId) override;
    HRESULT IsDirty() override;
    HRESULT InitNew(kp::stg::IStorage *storage) override;
    HRESULT Load(kp::stg::IStorage *storage) override;
    HRESULT Save(kp::stg::IStorage *storage, int32_t sameAsLoad) override;
    HRESULT SaveCompleted(kp::stg::IStorage *storage) override;
    HRESULT HandsOffStorage() override;

    // ---- View, in-place, activation, error info ----
    HRESULT GetRect(uint32_t aspect, kp::com::RECT *rect) override;
    HRESULT SetObjectRects(const kp::com::RECT *position, const kp::com::RECT *clip) override;
    HRESULT Activate(kp::ui::Window *frame, const kp::com::RECT *position, kp::ui::Window **window) override;
    HRESULT Deactivate() override;
    HRESULT InterfaceSupportsErrorInfo(const kp::com::IID &iid) override;

    // ---- Grid events ----
    void beforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel) override;
    void beforeDrag(int kind, int index, int fromPosition, int toPosition, bool &cancel) override;
    void beforeEdit(int row, int col, bool &cancel) override;
    void afterEdit(int row, int col) override;
    void drawCell(kp::ui::DrawContext &context, int row, int col, const kp::ui::Rect &rect, bool &done) override;
    void mouseDown(int button, int shift, int x, int y) override;
    void mouseMove(int button, int shift, int x, int y) override;
    void mouseUp(int button, int shift, int x, int y) override;

    // ---- Operations ----
    bool AttachSclFile(const std::string &path);
    bool DetachSclFile();
    // An attached SCL file or a pin in row 1.
    bool HasContent();
    void ResetScenario();
    void SetTitle(const std::string &text);
    bool GetDefaultFolder(std::string &folder);
    void OnDeviceChanged();
    void OnExit();
    void SetupGrid();
    void LoadPinList();
    bool ValidateRow(int row, int &failedColumn);
    void EnsureSpareRows(int row);
    static int UnitIndex(const std::string &unit);
    void DeleteRow();
    // The body of a row's stimulus, then FireRow.
    void BuildRowScl(int row);
    static std::string RowBody(const std::string &pin, const std::string &action, const std::string &width,
                               const std::string &unit, const std::string &comment);
    bool FireRow(const std::string &body);
    // Scenario text and the save prompt.
    std::string ScenarioText();
    bool SaveScenario(const std::string &path);
    bool LoadScenario(const std::string &path);
    bool CheckScenarioHeader(std::istream &in);
    void ReadSclFileSection(std::istream &in);
    void ReadAsynchSection(std::istream &in);
    void OnLoadScenario();
    void OnSaveScenario();
    int AskSaveScenario(bool withCancel);
    // Attach and Import/Merge: old stimulus files converted to SCL
    // processes, other SCL files merged into the attached one.
    enum class SinkOp { Append, Close, Discard };
    void OnAttach();
    void OnImportMerge();
    bool ConvertStimulusFile(const std::string &path);
    bool MergeSclFile(const std::string &path, size_t extensionAt);
    bool ConvertStiFile(const std::string &path, size_t extensionAt);
    bool ConvertSstiFile(const std::string &path, size_t extensionAt);
    bool ConvertPstiFile(const std::string &path, size_t extensionAt);
    bool ConvertFstiFile(const std::string &path, size_t extensionAt);
    // The output sink: `input` and `extension` name the new file or the
    // merged line when the first chunk opens it.
    bool WriteSclChunk(const std::string &input, const std::string &extension, const std::string &chunk, SinkOp op);
    bool OpenNewSclFile(const std::string &target, const std::string &input, const std::string &chunk);
    std::string WriteSclHeaderComment(const std::string &target, const std::string &input);
    static bool CopySclUpToEnd(std::string &buffer, const std::string &path);
    // The path with its file name lower-cased; the folders keep their case.
    static std::string LowerFileName(const std::string &path);
    // The file name's last extension, lower-cased, with its dot ("" for none).
    static std::string LastExtension(const std::string &path);

    // ---- State, for tests ----
    kp::ui::Dialog *dialog() const { return cDialog; }
    GridCtrl *grid() const { return cGrid; }
    const std::string &sclPath() const { return cSclPath; }
    const std::string &scenarioPath() const { return cScenarioPath; }
    const std::string &deviceName() const { return cDeviceName; }
    const std::string &pinList() const { return cPinList; }
    bool requiresSave() const { return cRequiresSave; }
    bool sinkOpen() const { return cSink.isOpen(); }
    CGridTipWindow &tip() { return cTip; }

private:
    intptr_t DialogProc(kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam);
    void OnInitDialog();
    void OnDestroy();
    void DoCallbackOnce();
    int MessageBox(const std::string &text, uint32_t type, const char *caption = kCaption);
    void EnableButtons(bool attached);
    void StartEdit(int column, bool always);
    bool ChooseScenarioToSave(std::string &path);
    const std::string &Cell(int row, int col) const;
    bool RowHasPin(int row) const;
    bool RowCanFire(int row) const;
    // In the pin list, or a plain name of letters, digits, "_" and ".".
    bool IsKnownPin(const std::string &pin) const;
    // Static: the hook is shared and outlives any one window's object.
    static void KeyboardHookProc(int code, kp::ui::WPARAM removed, kp::ui::Message &message);

    kp::ui::Dialog *cDialog = nullptr;
    GridCtrl *cGrid = nullptr;
    CGridTipWindow cTip;
    kp::com::ComPtr<IHostServices> cHost;
    kp::com::ComPtr<IHostDevice> cDevice;
    kp::com::ComPtr<ICallback> cCallback;
    kp::com::ComPtr<IStimCtrl> cStimCtrl;
    int32_t cProperty67 = 4;
    std::string cTitle = kCaption;
    std::string cSclPath;
    std::string cScenarioPath;
    std::string cDeviceName;
    std::string cPinList;
    std::string cFirstPin;
    bool cRequiresSave = false;
    bool cSelfClose = false;
    bool cHostPersistence = false;
    bool cHooked = false;
    kp::com::ComPtr<kp::stg::IStorage> cStorage;
    bool cStorageHeld = false;
    // Grid state.
    int cEditColumn = -1;
    int cNavigatedRow = -1;
    int cDownColumn = -1;
    int cDownRow = -1;
    bool cPressed = false;
    int cTipColumn = -1;
    // The receiving file of the conversion under way.
    SclSink cSink;
};

// Ascending order of the cycles of a pin/register file.
void SortCycles(std::vector<int64_t> &cycles);

using StimCtrlDlg = kp::com::ComObject<CStimCtrlDlg, IStimCtrlDlg, IToolDocument, IToolWindow,
                                       kp::com::IPersistStorage, kp::com::IViewObjectEx,
                                       kp::com::IOleInPlaceObject, kp::com::IControlActivation,
                                       kp::com::ISupportErrorInfo>;

} // namespace ky::stim

#endif
