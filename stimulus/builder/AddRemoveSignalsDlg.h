#ifndef KY_BUILDER_ADDREMOVESIGNALSDLG_H
#define KY_BUILDER_ADDREMOVESIGNALSDLG_H

#include "StimInterfaces.h"

#include "com/ComPtr.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ky::stim {

// A signal of a page's signal columns.
struct SignalEntry
{
    enum Kind : int { Register = 0, Field = 1, Pin = 2 };

    std::string name;
    int kind = Register;
    uint32_t width = 0;

    bool operator==(const SignalEntry &) const = default;
};

// The modal dialog "Add/Remove Pin/Registers" (1210): the device's
// registers, fields and pins on the left, the chosen signals in column
// order on the right. Both lists carry width x 4 + kind as item data.
class CAddRemoveSignalsDlg
{
public:
    static constexpr int IDD = 1210;
    static constexpr int IDC_FILTER = 259;
    static constexpr int IDC_AVAILABLE = 258;
    static constexpr int IDC_SELECTED = 261;
    static constexpr int IDC_ADD = 260;
    static constexpr int IDC_REMOVE = 347;
    static constexpr int IDC_MOVE_UP = 262;
    static constexpr int IDC_MOVE_DOWN = 349;
    static constexpr int IDC_HELP_BUTTON = 257;
    static constexpr int kMaxMoved = 100;
    static constexpr int kAllSignals = 2;

    CAddRemoveSignalsDlg(std::vector<SignalEntry> &signals, IStimCtrl *stimCtrl);

    static kp::ui::DialogTemplate Template();
    // Runs the dialog; IDOK (the caller's list rewritten) or IDCANCEL.
    intptr_t DoModal(kp::ui::Window *owner);

private:
    intptr_t DialogProc(kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam);
    void OnInitDialog(kp::ui::Dialog &dialog);
    void FillAvailable();
    void Add();
    void Remove();
    void Move(int step);
    void OnOk(kp::ui::Dialog &dialog);

    std::vector<SignalEntry> &cSignals;
    kp::com::ComPtr<IStimCtrl> cStimCtrl;
    int cFilter = kAllSignals;
    kp::ui::ComboBox *cFilterList = nullptr;
    kp::ui::ListBox *cAvailable = nullptr;
    kp::ui::ListBox *cSelected = nullptr;
};

} // namespace ky::stim

#endif
