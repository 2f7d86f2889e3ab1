// Each interface keeps the identifier and the slot of every method its
// peers call, read back from the compiled declarations.

#include "StimInterfaces.h"

#include "com/Slot.h"

#include <gtest/gtest.h>

namespace {

using namespace ky::stim;
using kp::com::guidToString;
using kp::com::slotOf;

// Pins the binary contract of the interfaces: the vtable slot of each listed method and the text
// form of each listed identifier. Both tests are tables that set a value taken from the compiled
// declarations beside a literal one. Peers call by slot and query by identifier, so a reordered
// method or a changed digit would still compile here and only go wrong at run time. A table row is
// therefore to be changed only when the peers change with it.
struct SlotCase
{
    // Used only as the label of a failed comparison; the slot itself comes from the member
    // pointer.
    const char *method;
    int actual;
    // A zero-based vtable index. QueryInterface, AddRef and Release of IUnknown take 0 to 2, so
    // the first method an interface adds is at 3.
    int expected;
};

// Slots follow from the order in which virtual methods are declared. A method inserted before
// IStimCtrl::AttachSCL, for example, would move it from 4 to 5 and shift the ones after it as
// well.
TEST(StimInterfaces, MethodsSitAtTheirSlots)
{
    // The expected slots of an interface need not be consecutive. IHostServices goes from 4 to 6
    // and then to 12, so its declaration has to keep the positions in between occupied even though
    // no row names them.
    const SlotCase cases[] = {
        {"IWavequillDlg::Initialize", slotOf(&IWavequillDlg::Initialize), 3},
        {"IWavequillDlg::Close", slotOf(&IWavequillDlg::Close), 4},
        {"IWavequillDlg::SetCloseCallback", slotOf(&IWavequillDlg::SetCloseCallback), 5},
        {"IWavequillDlg::SetWorkbookMode", slotOf(&IWavequillDlg::SetWorkbookMode), 6},
        {"IWavequillDlg::SetWorkbookModeParam", slotOf(&IWavequillDlg::SetWorkbookModeParam), 7},
        {"IStimCtrlDlg::Initialize", slotOf(&IStimCtrlDlg::Initialize), 3},
        {"IStimCtrlDlg::Close", slotOf(&IStimCtrlDlg::Close), 4},
        {"IStimCtrlDlg::SetCloseCallback", slotOf(&IStimCtrlDlg::SetCloseCallback), 5},
        {"IStimCtrlDlg::UpdateDevice", slotOf(&IStimCtrlDlg::UpdateDevice), 6},
        {"IStimCtrlDlg::SetScenarioMode", slotOf(&IStimCtrlDlg::SetScenarioMode), 7},
        {"IStimCtrlDlg::SetScenarioModeParam", slotOf(&IStimCtrlDlg::SetScenarioModeParam), 8},
        {"IStimCtrl::GetStimNames", slotOf(&IStimCtrl::GetStimNames), 3},
        {"IStimCtrl::AttachSCL", slotOf(&IStimCtrl::AttachSCL), 4},
        {"IStimCtrl::DetachSCL", slotOf(&IStimCtrl::DetachSCL), 5},
        {"IStimCtrl::AppendSCL", slotOf(&IStimCtrl::AppendSCL), 6},
        {"IStimCtrl::IsSCLReservedWord", slotOf(&IStimCtrl::IsSCLReservedWord), 7},
        {"IStimCtrl::IsPinOrSFR", slotOf(&IStimCtrl::IsPinOrSFR), 8},
        {"IStimCtrl::GetSFRFieldType", slotOf(&IStimCtrl::GetSFRFieldType), 9},
        {"IStimCtrl::GetSFRType", slotOf(&IStimCtrl::GetSFRType), 10},
        {"IEnumStimSignals::Next", slotOf(&IEnumStimSignals::Next), 3},
        {"IEnumStimSignals::Skip", slotOf(&IEnumStimSignals::Skip), 4},
        {"IEnumStimSignals::Reset", slotOf(&IEnumStimSignals::Reset), 5},
        {"IEnumStimSignals::Clone", slotOf(&IEnumStimSignals::Clone), 6},
        {"IStimSignal::Name", slotOf(&IStimSignal::Name), 3},
        {"IStimSignal::BitLen", slotOf(&IStimSignal::BitLen), 4},
        {"ICallback::DoCallback", slotOf(&ICallback::DoCallback), 3},
        {"IToolDocument::GetTypeName", slotOf(&IToolDocument::GetTypeName), 3},
        {"IToolDocument::AttachHost", slotOf(&IToolDocument::AttachHost), 4},
        {"IToolDocument::UpdateDevice", slotOf(&IToolDocument::UpdateDevice), 5},
        {"IToolDocument::DetachHost", slotOf(&IToolDocument::DetachHost), 6},
        {"IToolDocument::Reserved7", slotOf(&IToolDocument::Reserved7), 7},
        {"IToolWindow::Reserved3", slotOf(&IToolWindow::Reserved3), 3},
        {"IToolWindow::QueryClose", slotOf(&IToolWindow::QueryClose), 4},
        {"IToolWindow::GetPlacement", slotOf(&IToolWindow::GetPlacement), 5},
        {"IToolWindow::Reserved6", slotOf(&IToolWindow::Reserved6), 6},
        {"IToolWindow::RequestClose", slotOf(&IToolWindow::RequestClose), 7},
        {"IHostEventSink::OnHostEvent", slotOf(&IHostEventSink::OnHostEvent), 3},
        {"IHostServices::GetDevice", slotOf(&IHostServices::GetDevice), 3},
        {"IHostServices::GetSymbolSource", slotOf(&IHostServices::GetSymbolSource), 4},
        {"IHostServices::GetProject", slotOf(&IHostServices::GetProject), 6},
        {"IHostServices::SetToolWindowTitle", slotOf(&IHostServices::SetToolWindowTitle), 12},
        {"IHostDevice::GetName", slotOf(&IHostDevice::GetName), 4},
        {"IHostDevice::GetProperty", slotOf(&IHostDevice::GetProperty), 6},
        {"IHostProject::GetDirectory", slotOf(&IHostProject::GetDirectory), 7},
        {"ISymbolProvider::EnumSymbols", slotOf(&ISymbolProvider::EnumSymbols), 13},
        {"IEnumProgramSymbols::Next", slotOf(&IEnumProgramSymbols::Next), 3},
        {"IProgramSymbol::Name", slotOf(&IProgramSymbol::Name), 6},
        {"IHostEventSource::Advise", slotOf(&IHostEventSource::Advise), 3},
        {"IHostEventSource::Unadvise", slotOf(&IHostEventSource::Unadvise), 4},
        {"IToolWindowSite::RemoveToolWindow", slotOf(&IToolWindowSite::RemoveToolWindow), 4},
        {"IToolWindowSite::GetPlacement", slotOf(&IToolWindowSite::GetPlacement), 5},
        {"IFileNameSource::GetFileName", slotOf(&IFileNameSource::GetFileName), 3},
        {"IHostNotify::Notify", slotOf(&IHostNotify::Notify), 8},
    };
    // An expectation rather than an assertion, so one run lists every method that has moved and
    // not just the first.
    for (const SlotCase &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.method;
}

// Compares identifiers as text, which makes a mismatch readable. Some differ in a single digit:
// IStimCtrlDlg starts with 65463AB2 and IStimCtrl with 65463AB4, and the rest is the same.
TEST(StimInterfaces, IdentifiersAreThePeersOwn)
{
    // The last two rows are a type library and a class, not interfaces. IHostDevice and
    // IHostProject have slots above but no row here; a component gets them from GetDevice and
    // GetProject and not by querying for an identifier.
    const std::pair<kp::com::GUID, const char *> cases[] = {
        {IWavequillDlg::cIid, "{9A69B0E9-F31B-4712-B5AD-967BDF646452}"},
        {IStimCtrlDlg::cIid, "{65463AB2-0D56-11D7-B63C-0050DA647FA2}"},
        {IStimCtrl::cIid, "{65463AB4-0D56-11D7-B63C-0050DA647FA2}"},
        {IEnumStimSignals::cIid, "{27B4C7DD-460C-4510-8465-3FB319E094E1}"},
        {IStimSignal::cIid, "{9ADE3A00-1C81-4367-B14C-680AA015EE22}"},
        {ICallback::cIid, "{C58D2314-FFF9-4594-96FA-EA31C0F19AAD}"},
        {IToolDocument::cIid, "{CAEAA2BF-C591-4C36-8361-0DD891E79436}"},
        {IToolWindow::cIid, "{EF44DA65-EEB3-11D3-9D8F-006008368E4D}"},
        {IHostEventSink::cIid, "{F4ADAC3E-7D4A-45CA-A4DB-E11A0C576005}"},
        {IHostServices::cIid, "{DC17FA21-6909-11D7-8509-006008368E4D}"},
        {ISymbolProvider::cIid, "{8B9ED680-87F5-4721-A7AE-2C1646D79038}"},
        {IHostEventSource::cIid, "{16AD5CCD-CCA6-495B-94C7-590499417A35}"},
        {IToolWindowSite::cIid, "{09AF5DFE-C9A7-4BBE-A3E2-0856E786BE68}"},
        {IFileNameSource::cIid, "{7FD262B9-FD00-4BD5-A8B2-6C825EC9BBA6}"},
        {IHostNotify::cIid, "{7E43D328-B1B9-4FAB-BF01-DD5ED5A28E60}"},
        {LIBID_WAVEQUILLLib, "{982B7B03-0D51-11D7-B63C-0050DA647FA2}"},
        {CLSID_WavequillDlg, "{405B2D7A-6544-4D42-85DB-0D128009656F}"},
    };
    // The comparison is exact, so a new row needs the braces and upper-case digits that
    // guidToString produces.
    for (const auto &[guid, text] : cases)
        EXPECT_EQ(guidToString(guid), text);
    // The cast allows a comparison with the unsigned literal. The top bit of 0x85DD0068 is set,
    // which is what makes an HRESULT a failure code.
    EXPECT_EQ(static_cast<uint32_t>(E_NODEVICE), 0x85DD0068u);
}

} // namespace
