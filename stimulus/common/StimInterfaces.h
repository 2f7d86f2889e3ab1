#ifndef KY_STIMULUS_STIMINTERFACES_H
#define KY_STIMULUS_STIMINTERFACES_H

// Every interface that crosses between a stimulus component and the IDE
// that hosts it. Methods take vtable slots in declaration order, IUnknown
// holding 0 to 2; a slot the components never call is declared as a
// reserved placeholder, so each method keeps the slot number its callers
// rely on. The four interfaces without an identifier are reached only
// through pointers other methods return; they answer no QueryInterface.

#include "com/Unknown.h"
#include "ui/Types.h"

#include <cstdint>

namespace ky::stim {

using kp::com::HRESULT;
using kp::com::IUnknown;
using kp::com::makeGuid;

// Type library and class of the script builder.
constexpr kp::com::GUID LIBID_WAVEQUILLLib = makeGuid("{982B7B03-0D51-11D7-B63C-0050DA647FA2}");
constexpr kp::com::CLSID CLSID_WavequillDlg = makeGuid("{405B2D7A-6544-4D42-85DB-0D128009656F}");

// The failure of UpdateDevice when the host has no device.
constexpr HRESULT E_NODEVICE = kp::com::makeHresult(0x85DD0068u);

struct IStimSignal : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{9ADE3A00-1C81-4367-B14C-680AA015EE22}");

    // A task-memory string the caller frees; not an HRESULT.
    virtual char16_t *Name() = 0;
    virtual uint32_t BitLen() = 0;

protected:
    ~IStimSignal() = default;
};

struct IEnumStimSignals : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{27B4C7DD-460C-4510-8465-3FB319E094E1}");

    virtual HRESULT Next(uint32_t celt, IStimSignal **rgelt, uint32_t *pceltFetched) = 0;
    virtual HRESULT Skip(uint32_t celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumStimSignals **ppenum) = 0;

protected:
    ~IEnumStimSignals() = default;
};

// The simulator's side, which the IDE hands to each component.
struct IStimCtrl : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{65463AB4-0D56-11D7-B63C-0050DA647FA2}");

    virtual HRESULT GetStimNames(uint32_t idType, IEnumStimSignals **pEnumStrings) = 0;
    virtual HRESULT AttachSCL(char16_t *lpszSCLFile) = 0;
    virtual HRESULT DetachSCL() = 0;
    virtual HRESULT AppendSCL(char16_t *lpszSCLBuffer) = 0;
    virtual HRESULT IsSCLReservedWord(char16_t *lpszToken, int32_t *bIsReserved) = 0;
    virtual HRESULT IsPinOrSFR(char16_t *lpszToken, int32_t *bIsPinOrSFR) = 0;
    virtual HRESULT GetSFRFieldType(char16_t *lpszSFRField, uint32_t *uType, uint32_t *uFieldWidth) = 0;
    virtual HRESULT GetSFRType(char16_t *lpszSFR, uint32_t *uSFRType) = 0;

protected:
    ~IStimCtrl() = default;
};

struct ICallback : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{C58D2314-FFF9-4594-96FA-EA31C0F19AAD}");

    virtual HRESULT DoCallback(IUnknown *pParam) = 0;

protected:
    ~ICallback() = default;
};

struct IWavequillDlg : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{9A69B0E9-F31B-4712-B5AD-967BDF646452}");

    virtual HRESULT Initialize(IUnknown *pHost, IStimCtrl *pStimCtrl) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT SetCloseCallback(ICallback *pCallback) = 0;
    virtual HRESULT SetWorkbookMode(uint32_t uMode) = 0;
    virtual HRESULT SetWorkbookModeParam(uint32_t uMode, IUnknown *pParam) = 0;

protected:
    ~IWavequillDlg() = default;
};

// The controller's dialog interface; the host reaches both components'
// Initialize, Close and SetCloseCallback at the same slots.
struct IStimCtrlDlg : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{65463AB2-0D56-11D7-B63C-0050DA647FA2}");

    virtual HRESULT Initialize(IUnknown *pHost, IStimCtrl *pStimCtrl) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT SetCloseCallback(ICallback *pCallback) = 0;
    virtual HRESULT UpdateDevice() = 0;
    virtual HRESULT SetScenarioMode(uint32_t uMode) = 0;
    virtual HRESULT SetScenarioModeParam(uint32_t uMode, IUnknown *pParam) = 0;

protected:
    ~IStimCtrlDlg() = default;
};

// ---- Host-defined interfaces the components implement ----

struct IToolDocument : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{CAEAA2BF-C591-4C36-8361-0DD891E79436}");

    virtual HRESULT GetTypeName(char16_t **typeName) = 0;
    virtual HRESULT AttachHost(IUnknown *host) = 0;
    virtual HRESULT UpdateDevice() = 0;
    virtual HRESULT DetachHost() = 0;
    // Called by the host; does nothing.
    virtual HRESULT Reserved7() = 0;

protected:
    ~IToolDocument() = default;
};

struct IToolWindow : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{EF44DA65-EEB3-11D3-9D8F-006008368E4D}");

    // Called by the host; does nothing.
    virtual HRESULT Reserved3(intptr_t argument) = 0;
    virtual HRESULT QueryClose() = 0;
    virtual HRESULT GetPlacement(kp::ui::WINDOWPLACEMENT *placement) = 0;
    // Stores 1.
    virtual HRESULT Reserved6(int32_t *value) = 0;
    virtual HRESULT RequestClose() = 0;

protected:
    ~IToolWindow() = default;
};

struct IHostEventSink : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{F4ADAC3E-7D4A-45CA-A4DB-E11A0C576005}");

    // Event 4 and 6: the program's symbols changed.
    virtual HRESULT OnHostEvent(intptr_t unused1, int32_t eventId, intptr_t unused2) = 0;

protected:
    ~IHostEventSink() = default;
};

// ---- Host interfaces the components call ----

struct IProgramSymbol : IUnknown
{
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    // A task-memory string the caller frees; not an HRESULT.
    virtual char16_t *Name() = 0;

protected:
    ~IProgramSymbol() = default;
};

struct IEnumProgramSymbols : IUnknown
{
    // Anything but S_OK ends the enumeration.
    virtual HRESULT Next(uint32_t celt, IProgramSymbol **symbol, uint32_t *fetched) = 0;

protected:
    ~IEnumProgramSymbols() = default;
};

struct ISymbolProvider : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{8B9ED680-87F5-4721-A7AE-2C1646D79038}");

    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT EnumSymbols(int32_t kind, int32_t flags, IEnumProgramSymbols **symbols) = 0;

protected:
    ~ISymbolProvider() = default;
};

struct IHostDevice : IUnknown
{
    virtual HRESULT Reserved3() = 0;
    // A task-memory string the caller frees.
    virtual HRESULT GetName(char16_t **name) = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT GetProperty(int32_t id, int32_t *value) = 0;

protected:
    ~IHostDevice() = default;
};

struct IHostProject : IUnknown
{
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    // A task-memory string the caller frees; only S_OK counts as success.
    virtual HRESULT GetDirectory(char16_t **directory) = 0;

protected:
    ~IHostProject() = default;
};

struct IHostServices : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{DC17FA21-6909-11D7-8509-006008368E4D}");

    // Fails when no device is selected.
    virtual HRESULT GetDevice(IHostDevice **device) = 0;
    virtual HRESULT GetSymbolSource(IUnknown **source) = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT GetProject(IHostProject **project) = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT SetToolWindowTitle(IToolWindow *window, char16_t *title) = 0;

protected:
    ~IHostServices() = default;
};

struct IHostEventSource : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{16AD5CCD-CCA6-495B-94C7-590499417A35}");

    virtual HRESULT Advise(IHostEventSink *sink, int32_t reserved) = 0;
    virtual HRESULT Unadvise(IHostEventSink *sink, int32_t reserved) = 0;

protected:
    ~IHostEventSource() = default;
};

struct IToolWindowSite : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{09AF5DFE-C9A7-4BBE-A3E2-0856E786BE68}");

    virtual HRESULT Reserved3() = 0;
    virtual HRESULT RemoveToolWindow(IToolWindow *window) = 0;
    virtual HRESULT GetPlacement(IToolWindow *window, kp::ui::WINDOWPLACEMENT *placement, int32_t reserved) = 0;

protected:
    ~IToolWindowSite() = default;
};

struct IFileNameSource : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{7FD262B9-FD00-4BD5-A8B2-6C825EC9BBA6}");

    // A task-memory string the caller frees.
    virtual HRESULT GetFileName(char16_t **fileName) = 0;

protected:
    ~IFileNameSource() = default;
};

struct IHostNotify : IUnknown
{
    static constexpr kp::com::IID cIid = makeGuid("{7E43D328-B1B9-4FAB-BF01-DD5ED5A28E60}");

    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Notify(int32_t what) = 0;

protected:
    ~IHostNotify() = default;
};

} // namespace ky::stim

#endif
