/*
 * Runs a modal two-list picker in which the user chooses and orders signals, then writes the
 * choice back into the caller's vector. DoModal routes the dialog's messages to DialogProc, which
 * has the lists filled on WM_INITDIALOG and passes commands on to Add, Remove, Move and OnOk.
 * While the dialog is open the list boxes hold the state, with width and kind packed into each
 * item's data. The control pointers are set in OnInitDialog, so the methods that use them check
 * for null first.
 */
#include "AddRemoveSignalsDlg.h"

#include "HelpLauncher.h"

#include "com/TaskMem.h"
#include "com/Text16.h"

#include <algorithm>

namespace ky::stim {

using namespace kp::com;

namespace {

constexpr uint32_t kHelpContext = 1303;
// Bounds the enumeration of each signal kind in FillAvailable, so an enumerator that keeps
// delivering signals cannot hold up the dialog forever.
constexpr size_t kMaxNames = 100000;

// Kind takes the low two bits, so it must stay within 0 to 3. A pin (kind 2) of width 8 gives 8 *
// 4 + 2 = 34, and OnOk gets back 34 % 4 = 2 and 34 / 4 = 8.
intptr_t itemData(uint32_t width, int kind)
{
    return static_cast<intptr_t>(width) * 4 + kind;
}

int findExact(const kp::ui::ListBox &list, const std::string &text)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.itemText(i) == text)
            return i;
    return -1;
}

} // namespace

CAddRemoveSignalsDlg::CAddRemoveSignalsDlg(std::vector<SignalEntry> &signals, IStimCtrl *stimCtrl)
    : cSignals(signals), cStimCtrl(stimCtrl)
{
}

kp::ui::DialogTemplate CAddRemoveSignalsDlg::Template()
{
    using kp::ui::ControlKind;
    kp::ui::DialogTemplate dialog;
    dialog.caption = "Add/Remove Pin/Registers";
    dialog.cx = 321;
    dialog.cy = 156;
    dialog.style = kp::ui::WS_CAPTION;
    // Both lists allow multiple selection; only the available list adds LBS_SORT, because the
    // order of the selected list is part of the result.
    const uint32_t list = kp::ui::WS_TABSTOP | kp::ui::WS_BORDER | kp::ui::LBS_NOTIFY | kp::ui::LBS_EXTENDEDSEL;
    dialog.items = {
        {-1, ControlKind::Static, "Available Signals", 7, 7, 120, 8, 0, "", ""},
        {IDC_FILTER, ControlKind::ComboBox, "", 7, 18, 120, 60, kp::ui::WS_TABSTOP | kp::ui::CBS_DROPDOWNLIST, "", ""},
        {IDC_AVAILABLE, ControlKind::ListBox, "", 7, 34, 120, 114, list | kp::ui::LBS_SORT, "", ""},
        {IDC_ADD, ControlKind::PushButton, "&Add        =>", 131, 40, 60, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_REMOVE, ControlKind::PushButton, "&Remove <=", 131, 58, 60, 14, kp::ui::WS_TABSTOP, "", ""},
        {-1, ControlKind::Static, "Selected Signal(s)", 194, 7, 120, 8, 0, "", ""},
        {IDC_SELECTED, ControlKind::ListBox, "", 194, 18, 120, 110, list, "", ""},
        {IDC_MOVE_UP, ControlKind::PushButton, "Move &Up", 194, 134, 58, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_MOVE_DOWN, ControlKind::PushButton, "Move &Down", 256, 134, 58, 14, kp::ui::WS_TABSTOP, "", ""},
        {kp::ui::IDOK, ControlKind::DefPushButton, "&OK", 131, 94, 60, 14, kp::ui::WS_TABSTOP, "", ""},
        {kp::ui::IDCANCEL, ControlKind::PushButton, "&Cancel", 131, 112, 60, 14, kp::ui::WS_TABSTOP, "", ""},
        {IDC_HELP_BUTTON, ControlKind::PushButton, "&Help", 131, 134, 60, 14, kp::ui::WS_TABSTOP, "", ""},
    };
    return dialog;
}

intptr_t CAddRemoveSignalsDlg::DoModal(kp::ui::Window *owner)
{
    return kp::ui::runModal(Template(), owner,
                            [this](kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam,
                                   kp::ui::LPARAM lParam) { return DialogProc(dialog, message, wParam, lParam); });
}

intptr_t CAddRemoveSignalsDlg::DialogProc(kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam,
                                          kp::ui::LPARAM)
{
    switch (message) {
    case kp::ui::WM_INITDIALOG:
        OnInitDialog(dialog);
        return 1;
    case kp::ui::WM_HELP:
        LaunchHelp(kHelpContext);
        return 1;
    case kp::ui::WM_COMMAND: {
        const int id = static_cast<int>(kp::ui::loWord(wParam));
        const int32_t code = static_cast<int32_t>(kp::ui::hiWord(wParam));
        switch (id) {
        case IDC_ADD:
            Add();
            return 1;
        case IDC_REMOVE:
            Remove();
            return 1;
        case IDC_AVAILABLE:
            if (code == kp::ui::LBN_DBLCLK)
                Add();
            return 1;
        case IDC_SELECTED:
            if (code == kp::ui::LBN_DBLCLK)
                Remove();
            return 1;
        case IDC_MOVE_UP:
            Move(-1);
            return 1;
        case IDC_MOVE_DOWN:
            Move(1);
            return 1;
        case IDC_FILTER:
            if (code == kp::ui::CBN_SELCHANGE && cFilterList) {
                cFilter = cFilterList->curSel();
                FillAvailable();
            }
            return 1;
        case kp::ui::IDOK:
            OnOk(dialog);
            return 1;
        case kp::ui::IDCANCEL:
            dialog.EndDialog(kp::ui::IDCANCEL);
            return 1;
        case IDC_HELP_BUTTON:
            LaunchHelp(kHelpContext);
            return 1;
        default:
            return 0;
        }
    }
    default:
        return 0;
    }
}

void CAddRemoveSignalsDlg::OnInitDialog(kp::ui::Dialog &dialog)
{
    cFilterList = dynamic_cast<kp::ui::ComboBox *>(dialog.item(IDC_FILTER));
    cAvailable = dynamic_cast<kp::ui::ListBox *>(dialog.item(IDC_AVAILABLE));
    cSelected = dynamic_cast<kp::ui::ListBox *>(dialog.item(IDC_SELECTED));
    if (!cFilterList || !cAvailable || !cSelected)
        return;
    // The order of the strings matters: the combo index is used directly as cFilter, 0 for
    // registers and fields, 1 for pins and 2 (kAllSignals) for all three kinds.
    for (const char *filter : {"SFR and Bitfield", "Pin Only", "All Signals"})
        cFilterList->addString(filter);
    cFilterList->setCurSel(cFilter);
    // The selected list is filled before FillAvailable runs, because that method looks names up in
    // it to leave them out of the available list.
    for (const SignalEntry &signal : cSignals)
        cSelected->addString(signal.name, itemData(signal.width, signal.kind));
    FillAvailable();
    if (cAvailable->count() > 0)
        cAvailable->setSel(true, 0);
}

// Empties the available list and refills it by asking the simulator for one name list per signal
// kind the filter admits. Without a simulator interface the list stays empty.
void CAddRemoveSignalsDlg::FillAvailable()
{
    if (!cAvailable || !cSelected)
        return;
    cAvailable->resetContent();
    struct Source
    {
        uint32_t idType;
        int kind;
    };
    std::vector<Source> sources;
    if (cFilter == 0 || cFilter == kAllSignals)
        sources.insert(sources.end(), {{14, SignalEntry::Register}, {10, SignalEntry::Field}});
    if (cFilter == 1 || cFilter == kAllSignals)
        sources.push_back({7, SignalEntry::Pin});
    if (!cStimCtrl)
        return;
    for (const Source &source : sources) {
        ComPtr<IEnumStimSignals> signals;
        // A kind the simulator cannot list is skipped, so the other kinds still appear.
        if (failed(cStimCtrl->GetStimNames(source.idType, signals.put())) || !signals)
            continue;
        signals->Reset();
        for (size_t count = 0; count < kMaxNames; ++count) {
            ComPtr<IStimSignal> signal;
            uint32_t fetched = 0;
            if (failed(signals->Next(1, signal.put(), &fetched)) || fetched == 0 || !signal)
                break;
            char16_t *wide = signal->Name();
            const std::string name = toUtf8(wide);
            if (wide)
                CoTaskMemFree(wide);
            const intptr_t data = itemData(signal->BitLen(), source.kind);
            // A chosen signal takes the simulator's width, and is not offered twice.
            const int chosen = findExact(*cSelected, name);
            if (chosen >= 0)
                cSelected->setItemData(chosen, data);
            else
                cAvailable->addString(name, data);
        }
    }
}

// Moves the selected available items to the end of the selected list, at most kMaxMoved (100) in
// one go; further ones stay where they are.
void CAddRemoveSignalsDlg::Add()
{
    if (!cAvailable || !cSelected)
        return;
    std::vector<int> picked = cAvailable->selectedItems();
    std::sort(picked.begin(), picked.end());
    if (picked.size() > static_cast<size_t>(kMaxMoved))
        picked.resize(static_cast<size_t>(kMaxMoved));
    for (const int index : picked)
        cSelected->addString(cAvailable->itemText(index), cAvailable->itemData(index));
    // Deleting from the highest index down keeps the remaining indices valid: with 2 and 5 picked,
    // removing 2 first would shift 5 to 4.
    for (auto index = picked.rbegin(); index != picked.rend(); ++index)
        cAvailable->deleteString(*index);
}

// An item goes back to the available list only when the current filter would show it. Others just
// leave the selected list, and a later FillAvailable offers them again if the simulator lists
// them.
void CAddRemoveSignalsDlg::Remove()
{
    if (!cAvailable || !cSelected)
        return;
    std::vector<int> picked = cSelected->selectedItems();
    std::sort(picked.begin(), picked.end());
    if (picked.size() > static_cast<size_t>(kMaxMoved))
        picked.resize(static_cast<size_t>(kMaxMoved));
    struct Back
    {
        std::string name;
        intptr_t data;
    };
    std::vector<Back> back;
    for (const int index : picked) {
        const std::string name = cSelected->itemText(index);
        std::u16string wide = toUtf16(name);
        uint32_t type = 0, width = 0;
        // A name the simulator does not report as a register or field counts as a pin, as does
        // every name when there is no interface.
        const bool registerOrField = cStimCtrl && succeeded(cStimCtrl->GetSFRFieldType(wide.data(), &type, &width));
        if (cFilter == kAllSignals || (cFilter == 0 && registerOrField) || (cFilter == 1 && !registerOrField))
            back.push_back({name, cSelected->itemData(index)});
    }
    for (auto index = picked.rbegin(); index != picked.rend(); ++index)
        cSelected->deleteString(*index);
    for (const Back &item : back)
        cAvailable->addString(item.name, item.data);
}

// Moves the topmost selected item one row by deleting and reinserting it; other selected items are
// not moved. A step past either end of the list does nothing.
void CAddRemoveSignalsDlg::Move(int step)
{
    if (!cSelected)
        return;
    std::vector<int> picked = cSelected->selectedItems();
    if (picked.empty())
        return;
    const int from = *std::min_element(picked.begin(), picked.end());
    const int to = from + step;
    if (to < 0 || to >= cSelected->count())
        return;
    const std::string text = cSelected->itemText(from);
    const intptr_t data = cSelected->itemData(from);
    cSelected->deleteString(from);
    // The target index also holds after the deletion: moving item 1 of A, B, C down leaves A, C,
    // and the insert at 2 gives A, C, B.
    cSelected->insertString(to, text, data);
    cSelected->setSel(true, to);
}

// Replaces the caller's vector with the selected list in its shown order, unpacking kind and width
// from the item data. Cancelling does not come through here, so it leaves the vector as it was.
void CAddRemoveSignalsDlg::OnOk(kp::ui::Dialog &dialog)
{
    if (cSelected) {
        cSignals.clear();
        for (int i = 0; i < cSelected->count(); ++i) {
            const intptr_t data = cSelected->itemData(i);
            cSignals.push_back({cSelected->itemText(i), static_cast<int>(data % 4), static_cast<uint32_t>(data / 4)});
        }
    }
    dialog.EndDialog(kp::ui::IDOK);
}

} // namespace ky::stim
