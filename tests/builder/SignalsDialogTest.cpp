// The Add/Remove Pin/Registers dialog, run modally and driven by its
// buttons and lists.

#include "AddRemoveSignalsDlg.h"
#include "StandInSimulator.h"

#include "BuilderFixture.h"

#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ky::stim;
using namespace kp::com;

class SignalsDialogTest : public ::testing::Test
{
protected:
    SignalsDialogTest()
    {
        // The UI state outlives a single test, so it is reset both before and after each one.
        kp::ui::resetUi();
        cSim = StandInSimulator::create();
        SimulatorConfig &sim = cSim->config();
        // The keys sort signals by kind: 14 for registers, 10 for register fields, 7 for pins. A
        // field's name carries its register in front of the dot.
        sim.signals[14] = {{"PORTB", 8}, {"REGA", 8}};
        sim.signals[10] = {{"PORTB.RB", 8}};
        sim.signals[7] = {{"RB0", 1}, {"RB1", 1}};
        sim.fieldTypes = {{"PORTB", {1, 8}}, {"REGA", {1, 8}}, {"PORTB.RB", {101, 8}}};
    }
    ~SignalsDialogTest() override
    {
        kp::ui::setModalDriver(nullptr);
        kp::ui::resetUi();
    }

    intptr_t run(std::vector<SignalEntry> &signals, std::function<void(kp::ui::Dialog &)> body)
    {
        kytest::ModalScript script(body);
        kp::ui::setModalDriver(&script);
        CAddRemoveSignalsDlg dialog(signals, cSim.get());
        const intptr_t result = dialog.DoModal(nullptr);
        // The driver points at a local script, so it has to be cleared before this function
        // returns.
        kp::ui::setModalDriver(nullptr);
        return result;
    }
    static kp::ui::ListBox &list(kp::ui::Dialog &dialog, int id)
    {
        return *dynamic_cast<kp::ui::ListBox *>(dialog.item(id));
    }
    static void press(kp::ui::Dialog &dialog, int id)
    {
        dynamic_cast<kp::ui::Button *>(dialog.item(id))->click();
    }
    static std::vector<std::string> texts(const kp::ui::ListBox &box)
    {
        std::vector<std::string> out;
        for (const kp::ui::ListItem &item : box.items())
            out.push_back(item.text + "=" + std::to_string(item.data));
        return out;
    }

    ComPtr<StandInSimulator> cSim;
};

TEST_F(SignalsDialogTest, ListsCarryWidthAndKindAndOkReturnsTheOrder)
{
    // RB1 was chosen earlier with a stale width; a name gone from the
    // simulator stays with the caller's data.
    std::vector<SignalEntry> signals = {{"RB1", SignalEntry::Pin, 4}, {"OLD", SignalEntry::Field, 3}};
    const intptr_t result = run(signals, [](kp::ui::Dialog &dialog) {
        auto *filter = dynamic_cast<kp::ui::ComboBox *>(dialog.item(CAddRemoveSignalsDlg::IDC_FILTER));
        EXPECT_EQ(filter->curSel(), 2);
        // Each number is width times 4 plus a kind, 0 for a register, 1 for a field, 2 for a pin:
        // PORTB 8*4+0=32, PORTB.RB 8*4+1=33, RB0 1*4+2=6. RB1 is absent since it is already
        // chosen.
        EXPECT_EQ(texts(list(dialog, CAddRemoveSignalsDlg::IDC_AVAILABLE)),
                  (std::vector<std::string>{"PORTB=32", "PORTB.RB=33", "RB0=6", "REGA=32"}));
        // RB1 takes the simulator's width, 1*4+2=6 in place of its stale 4, while OLD keeps its
        // own 3, giving 3*4+1=13.
        EXPECT_EQ(texts(list(dialog, CAddRemoveSignalsDlg::IDC_SELECTED)),
                  (std::vector<std::string>{"RB1=6", "OLD=13"}));
        EXPECT_TRUE(list(dialog, CAddRemoveSignalsDlg::IDC_AVAILABLE).isSelected(0));
        // Add PORTB.RB and REGA, then move REGA up to the top.
        kp::ui::ListBox &available = list(dialog, CAddRemoveSignalsDlg::IDC_AVAILABLE);
        // Index -1 addresses all rows. Row 0 is selected when the dialog opens and would be added
        // too if it were not cleared.
        available.setSel(false, -1);
        available.setSel(true, 3);
        available.setSel(true, 1);
        press(dialog, CAddRemoveSignalsDlg::IDC_ADD);
        kp::ui::ListBox &selected = list(dialog, CAddRemoveSignalsDlg::IDC_SELECTED);
        // The additions follow the list's order, not the order in which they were selected.
        EXPECT_EQ(texts(selected), (std::vector<std::string>{"RB1=6", "OLD=13", "PORTB.RB=33", "REGA=32"}));
        selected.setSel(false, -1);
        selected.setSel(true, 3);
        // REGA is at index 3, so three presses bring it to the top.
        press(dialog, CAddRemoveSignalsDlg::IDC_MOVE_UP);
        press(dialog, CAddRemoveSignalsDlg::IDC_MOVE_UP);
        press(dialog, CAddRemoveSignalsDlg::IDC_MOVE_UP);
        press(dialog, CAddRemoveSignalsDlg::IDC_MOVE_UP); // already first: stays
        press(dialog, kp::ui::IDOK);
    });
    EXPECT_EQ(result, kp::ui::IDOK);
    EXPECT_EQ(signals, (std::vector<SignalEntry>{{"REGA", SignalEntry::Register, 8},
                                                 {"RB1", SignalEntry::Pin, 1},
                                                 {"OLD", SignalEntry::Field, 3},
                                                 {"PORTB.RB", SignalEntry::Field, 8}}));
}

TEST_F(SignalsDialogTest, FilterRemoveAndCancel)
{
    std::vector<SignalEntry> signals = {{"RB0", SignalEntry::Pin, 1}, {"REGA", SignalEntry::Register, 8}};
    const std::vector<SignalEntry> before = signals;
    const intptr_t result = run(signals, [](kp::ui::Dialog &dialog) {
        auto *filter = dynamic_cast<kp::ui::ComboBox *>(dialog.item(CAddRemoveSignalsDlg::IDC_FILTER));
        filter->userSelect(0); // SFR and Bitfield
        // Lets queued messages run, so the list is refilled under the new filter before it is
        // read.
        kp::ui::pumpUntilIdle();
        EXPECT_EQ(texts(list(dialog, CAddRemoveSignalsDlg::IDC_AVAILABLE)),
                  (std::vector<std::string>{"PORTB=32", "PORTB.RB=33"}));
        // Removing a pin and a register under this filter: only the register comes back.
        kp::ui::ListBox &selected = list(dialog, CAddRemoveSignalsDlg::IDC_SELECTED);
        selected.setSel(true, 0);
        selected.setSel(true, 1);
        press(dialog, CAddRemoveSignalsDlg::IDC_REMOVE);
        EXPECT_EQ(selected.count(), 0);
        EXPECT_EQ(texts(list(dialog, CAddRemoveSignalsDlg::IDC_AVAILABLE)),
                  (std::vector<std::string>{"PORTB=32", "PORTB.RB=33", "REGA=32"}));
        press(dialog, kp::ui::IDCANCEL);
    });
    EXPECT_EQ(result, kp::ui::IDCANCEL);
    // Cancel discards the removals although the lists had already changed.
    EXPECT_EQ(signals, before);
}

TEST_F(SignalsDialogTest, AtMostAHundredMoveAndOnlyTheFirstSelectedMoves)
{
    std::vector<SimulatorConfig::Signal> pins;
    // Four-digit numbers keep the text order equal to the numeric one, P1000 to P1129.
    for (int i = 0; i < 130; ++i)
        pins.push_back({"P" + std::to_string(1000 + i), 1});
    cSim->config().signals[7] = pins;
    std::vector<SignalEntry> signals;
    run(signals, [](kp::ui::Dialog &dialog) {
        kp::ui::ListBox &available = list(dialog, CAddRemoveSignalsDlg::IDC_AVAILABLE);
        for (int i = 0; i < available.count(); ++i)
            available.setSel(true, i);
        press(dialog, CAddRemoveSignalsDlg::IDC_ADD);
        kp::ui::ListBox &selected = list(dialog, CAddRemoveSignalsDlg::IDC_SELECTED);
        EXPECT_EQ(selected.count(), 100);
        // 133 is the 130 pins plus PORTB, PORTB.RB and REGA. "P1" sorts before "PO", so the first
        // hundred are all pins.
        EXPECT_EQ(available.count(), 133 - 100);
        // The moved ones keep the available list's order.
        EXPECT_EQ(selected.itemText(0), "P1000");
        EXPECT_EQ(selected.itemText(99), "P1099");
        selected.setSel(false, -1);
        selected.setSel(true, 5);
        selected.setSel(true, 7);
        press(dialog, CAddRemoveSignalsDlg::IDC_MOVE_DOWN);
        // P1005 changes places with P1006, which lands at index 5; P1007 is selected too but
        // stays.
        EXPECT_EQ(selected.itemText(6), "P1005");
        EXPECT_EQ(selected.itemText(7), "P1007");
        press(dialog, kp::ui::IDOK);
    });
    // Stops here if the vector is short, since the lines below index into it.
    ASSERT_EQ(signals.size(), 100u);
    EXPECT_EQ(signals[5].name, "P1006");
    EXPECT_EQ(signals[6].name, "P1005");
}

} // namespace
