// The five pages inside the real builder: signals chosen in the signals
// dialog, rows typed into the grids, then the frame's Generate, Save and
// Load, the files compared byte for byte.

#include "BuilderFixture.h"

#include "CAdvPinRegPage.h"
#include "CClockStimulusPage.h"
#include "CPinRegActionsPage.h"
#include "CRegInjectionPage.h"
#include "CRegTracePage.h"
#include "ModuleVersion.h"

#include "ui/Controls.h"
#include "ui/Gestures.h"

#include <functional>

using namespace ky::stim;
using kytest::crlf;
using kp::com::S_OK;
namespace gesture = kp::ui::gesture;

namespace {

class PageCasesTest : public kytest::BuilderTest
{
protected:
    PageCasesTest()
    {
        SimulatorConfig &sim = cSim->config();
        sim.signals.clear();
        auto names = [](std::initializer_list<const char *> list, uint32_t bits) {
            std::vector<SimulatorConfig::Signal> signals;
            for (const char *name : list)
                signals.push_back({name, bits});
            return signals;
        };
        sim.signals[6] = names({"RB0", "RB1", "RB2", "RB4", "RC2"}, 1);
        sim.signals[7] = names({"RB0", "RB1", "RB4", "RA1", "RC2"}, 1);
        sim.signals[14] = names({"PORTA", "PORTB", "REGA", "REGC"}, 8);
        sim.signals[10] = names({"PORTA.RA", "PORTB.RB"}, 8);
        // Conditions of the Advanced page: SFRs, bit fields, pins.
        sim.signals[16] = names({"PORTB", "REGA"}, 8);
        sim.signals[12] = names({"PORTB.RB"}, 8);
        sim.signals[8] = names({"RB0", "RB1", "RB4"}, 1);
        // Registers of the Injection (0, 2, 4) and Trace (1, 3, 5) pages.
        sim.signals[0] = names({"REGA", "REGC"}, 8);
        sim.signals[2] = names({"REGA"}, 8);
        sim.signals[4] = names({"REGA", "REGC"}, 8);
        sim.signals[1] = names({"REGC", "REGA"}, 8);
        sim.signals[3] = names({"REGA"}, 8);
        sim.signals[5] = names({"REGC", "REGA"}, 8);
        sim.fieldTypes = {{"PORTA", {1, 8}},      {"PORTB", {1, 8}},     {"REGA", {1, 8}},
                          {"REGC", {1, 8}},       {"PORTA.RA", {101, 8}}, {"PORTB.RB", {101, 8}}};
    }
    ~PageCasesTest() override { kp::ui::setModalDriver(nullptr); }

    // The frame with its own five pages.
    void makeReal()
    {
        cDlg = WavequillDlg::create(MakeBuilderPages);
        activate();
        EXPECT_EQ(cDlg->AttachHost(static_cast<IHostServices *>(cIde.get())), S_OK);
        EXPECT_EQ(cDlg->UpdateDevice(), S_OK);
        initialize();
    }
    template <class Page>
    Page &real(size_t index)
    {
        return *dynamic_cast<Page *>(dlg().page(index));
    }
    void showTab(int index)
    {
        gesture::selectTab(*dynamic_cast<kp::ui::TabControl *>(dlg().dialog()->item(IDC_PAGE_TABS)), index);
    }
    // Adds the signals, one at a time, in the signals dialog.
    void chooseSignals(GridCtrl &grid, int titleCol, std::vector<std::string> names)
    {
        kytest::ModalScript script([names](kp::ui::Dialog &dialog) {
            auto &available = *dynamic_cast<kp::ui::ListBox *>(dialog.item(CAddRemoveSignalsDlg::IDC_AVAILABLE));
            for (const std::string &name : names) {
                const int at = available.findStringExact(name);
                ASSERT_GE(at, 0) << name;
                gesture::selectListItems(available, {at});
                dynamic_cast<kp::ui::Button *>(dialog.item(CAddRemoveSignalsDlg::IDC_ADD))->click();
            }
            dynamic_cast<kp::ui::Button *>(dialog.item(kp::ui::IDOK))->click();
        });
        kp::ui::setModalDriver(&script);
        grid.userMouseDown(0, titleCol);
        kp::ui::setModalDriver(nullptr);
    }
    static std::vector<std::string> cells(const GridCtrl &grid)
    {
        std::vector<std::string> all;
        for (int row = 0; row < grid.rows(); ++row)
            for (int col = 0; col < grid.cols(); ++col)
                all.push_back(grid.textMatrix(row, col));
        return all;
    }
    // The generated file's testbench processes.
    std::string generateToFile()
    {
        const std::string path = cDir.file("out.scl");
        cFiles.answer(path);
        click(IDC_GENERATE);
        return kytest::readFile(path);
    }

    const std::string cVersion = ModuleFileVersionText("Wavequill.dll");
};

const std::vector<std::string> kPinRegSection = {"## PINREGACTIONS", "cyc", "5",  "RB0", "PORTA", "--", "10",
                                                 "1",                "1F",  "--", "30",  "0",     "X",  "--", "&"};

TEST_F(PageCasesTest, PinRegisterActionsGenerateSaveAndLoad)
{
    makeReal();
    auto &page = real<CPinRegActionsPage>(0);
    GridCtrl &g = *page.grid();
    chooseSignals(g, 1, {"RB0", "PORTA"});
    ASSERT_EQ(page.addColumn(), 3);
    EXPECT_EQ(g.textMatrix(0, 1), "RB0");
    EXPECT_EQ(g.textMatrix(1, 2), "(hex)");
    for (auto [row, col, text] : {std::tuple{2, 0, "10"}, {2, 1, "1"}, {2, 2, "1F"}, {3, 0, "30"}, {3, 1, "0"},
                                  {3, 2, "X"}})
        ASSERT_TRUE(g.userEdit(row, col, text));
    gesture::click(*page.GetWindow()->child(CPinRegActionsPage::kRepeatCheckId));
    gesture::setTextThenLoseFocus(*page.GetWindow()->child(CPinRegActionsPage::kRepeatEditId), "5");

    const std::string scl = cDir.file("out.scl");
    EXPECT_EQ(generateToFile(),
              crlf({"// ", "// " + scl, "// Generated by Ordenmark ver. " + cVersion, "// 3/7/2025 09:05:03", "// ",
                    "", "", "configuration for \"kx100a\" is", "end configuration;", "", "",
                    "testbench for \"kx100a\" is", "begin", "    process is", "    begin", "        wait for 10 ic;",
                    "        report \"Stimulus actions after 10 ic\";", "        RB0 <= '1';",
                    "        PORTA.RA <= B\"00011111\";", "        wait for 25 ic;", "    end process;", "",
                    "    process is", "    begin", "        wait for 30 ic;",
                    "        report \"Stimulus actions after 30 ic\";", "        RB0 <= '0';", "        wait for 5 ic;",
                    "    end process;", "", "end testbench;", ""}));
    EXPECT_EQ(cIde->notifications(), 1);
    const std::string workbook = cDir.file("out.wqk");
    EXPECT_EQ(dlg().workbookPath(), workbook);

    click(IDC_SAVE_WORKBOOK);
    std::vector<std::string> expected = {"## Wavequill Setup File: Do not edit!!", "## VERSION: " + cVersion,
                                         "## FORMAT:  v1.20.50", "## DEVICE:  KX100A", ""};
    expected.insert(expected.end(), kPinRegSection.begin(), kPinRegSection.end());
    expected.insert(expected.end(), {"## ADVPINREGACTIONS", "--", "&", "--", "&", "## CLOCK", "&", "## STIMULUSFILE",
                                     "&", "## RESPONSEFILE", "&"});
    EXPECT_EQ(kytest::readFile(workbook), crlf(expected));

    const std::vector<std::string> before = cells(g), units = cells(*page.unitGrid());
    cBoxes.expect("Loading will overwrite existing workbook. OK to proceed?", kp::ui::IDOK, "Ordenmark");
    cFiles.answer(workbook);
    click(IDC_LOAD_WORKBOOK);
    EXPECT_EQ(cells(g), before);
    EXPECT_EQ(cells(*page.unitGrid()), units);
    EXPECT_TRUE(page.repeat());

    // An older copy without the repeat line, in a fresh builder.
    std::vector<std::string> old = expected;
    old[2] = "## FORMAT:  v1.20.00";
    old.erase(old.begin() + 7);
    const std::string oldPath = cDir.file("old.wqk");
    kytest::writeFile(oldPath, crlf(old));
    release();
    makeReal();
    ASSERT_TRUE(dlg().LoadWorkbook(oldPath));
    auto &fresh = real<CPinRegActionsPage>(0);
    EXPECT_FALSE(fresh.repeat());
    EXPECT_EQ(cells(*fresh.grid()), before);
}

TEST_F(PageCasesTest, ClockWithProgramLabelAndCycleEnd)
{
    makeReal();
    showTab(2);
    auto &page = real<CClockStimulusPage>(2);
    GridCtrl &g = *page.grid();
    kp::ui::Window &window = *page.GetWindow();
    ASSERT_TRUE(g.userChoose(1, CClockStimulusPage::kPin, 2));
    ASSERT_TRUE(g.userChoose(1, CClockStimulusPage::kInitial, 1));
    ASSERT_TRUE(g.userEdit(1, CClockStimulusPage::kLowCycles, "100"));
    ASSERT_TRUE(g.userEdit(1, CClockStimulusPage::kHighCycles, "50"));
    ASSERT_TRUE(g.userEdit(1, CClockStimulusPage::kLabel, "CLK1"));
    EXPECT_FALSE(g.userEdit(1, CClockStimulusPage::kBegin, ""));
    gesture::click(*window.child(CClockStimulusPage::kBeginPc));
    auto &pc = *dynamic_cast<kp::ui::ComboBox *>(window.child(CClockStimulusPage::kBeginPcCombo));
    gesture::chooseComboItem(pc, pc.findStringExact("main"));
    EXPECT_FALSE(g.userEdit(1, CClockStimulusPage::kEnd, ""));
    gesture::click(*window.child(CClockStimulusPage::kEndCycle));
    gesture::setTextThenLoseFocus(*window.child(CClockStimulusPage::kEndCycleEdit), "5000");
    ASSERT_TRUE(g.userEdit(1, CClockStimulusPage::kComments, "fast \"x\""));
    // A second clock starting at once, saved as "Always".
    ASSERT_TRUE(g.userChoose(2, CClockStimulusPage::kPin, 0));
    ASSERT_TRUE(g.userChoose(2, CClockStimulusPage::kInitial, 0));
    ASSERT_TRUE(g.userEdit(2, CClockStimulusPage::kLowCycles, "1"));
    ASSERT_TRUE(g.userEdit(2, CClockStimulusPage::kHighCycles, "2"));
    EXPECT_FALSE(g.userEdit(2, CClockStimulusPage::kBegin, ""));
    EXPECT_FALSE(g.userEdit(2, CClockStimulusPage::kEnd, ""));

    const std::string scl = generateToFile();
    const std::string clock = crlf({"    // fast \"x\"", "    CLK1: process is", "    begin",
                                    "        report \"fast \"\"x\"\"\";", "        wait until PC == main;",
                                    "        loop", "            RB4 <= '1';",
                                    "            if 5000 ic - now() < 50 ic then",
                                    "                wait for 5000 ic - now();", "            else",
                                    "                wait for 50 ic;", "            end if;",
                                    "            exit when now() >= 5000 ic;", "            RB4 <= '0';"});
    EXPECT_NE(scl.find(crlf({"configuration for \"kx100a\" is", "    shared label main;", "end configuration;"})),
              std::string::npos);
    EXPECT_NE(scl.find(clock), std::string::npos) << scl;
    EXPECT_NE(scl.find(crlf({"        end loop;", "        RB4 <= '0';", "        wait;", "    end process CLK1;"})),
              std::string::npos);
    EXPECT_NE(scl.find(crlf({"    process is", "    begin", "        loop", "            RB0 <= '0';",
                             "            wait for 1 ic;"})),
              std::string::npos);

    click(IDC_SAVE_WORKBOOK);
    const std::string workbook = kytest::readFile(cDir.file("out.wqk"));
    EXPECT_NE(workbook.find(crlf({"## CLOCK", "CLK1", "RB4", "PC = main", "5000 cyc", "High", "50", "100",
                                  "fast \"x\"", "--", "", "RB0", "Always", "Never", "Low", "2", "1", "", "--", "&"})),
              std::string::npos);
}

TEST_F(PageCasesTest, AdvancedConditionTrigger)
{
    makeReal();
    showTab(1);
    auto &page = real<CAdvPinRegPage>(1);
    GridCtrl &t = *page.triggerGrid();
    GridCtrl &c = *page.conditionGrid();
    chooseSignals(t, CAdvPinRegPage::kFirstSignalCol, {"PORTB"});
    ASSERT_TRUE(c.userChoose(1, CAdvPinRegPage::kKind, 2));
    ASSERT_TRUE(c.userEdit(1, CAdvPinRegPage::kValue, "1"));
    ASSERT_TRUE(c.userEdit(1, CAdvPinRegPage::kWait, "5"));
    ASSERT_TRUE(c.userChoose(1, CAdvPinRegPage::kWaitUnit, 2));
    ASSERT_TRUE(c.userEdit(1, CAdvPinRegPage::kComments, "go \"now\""));
    for (int row : {1, 2}) {
        ASSERT_TRUE(t.userChoose(row, CAdvPinRegPage::kCondition, 0));
        t.userMouseDown(row, CAdvPinRegPage::kEnable);
        ASSERT_TRUE(t.userChoose(row, CAdvPinRegPage::kType, 0));
        ASSERT_TRUE(t.userEdit(row, CAdvPinRegPage::kDelay, "10"));
        ASSERT_TRUE(t.userEdit(row, CAdvPinRegPage::kFirstSignalCol, "0F"));
    }
    const std::string scl = generateToFile();
    EXPECT_NE(scl.find(crlf({"    // go \"now\"", "    COND1: process is", "    begin",
                             "        wait until RB0 == '1';", "        wait for 5 ms;",
                             "        report \"go \"\"now\"\"\";", "        PORTB.RB <= B\"00001111\";",
                             "        wait for 10 ic;", "    end process COND1;", ""})),
              std::string::npos)
        << scl;
    EXPECT_NE(scl.find("    COND1_2: process is\r\n"), std::string::npos);
}

TEST_F(PageCasesTest, InjectionAndTraceRows)
{
    makeReal();
    showTab(3);
    auto &injection = real<CRegInjectionPage>(3);
    GridCtrl &i = *injection.grid();
    i.userMove(1, 0);
    ASSERT_TRUE(i.userMove(1, 0));
    ASSERT_TRUE(i.userChoose(1, 2, 1));
    ASSERT_TRUE(i.userEdit(1, 3, "1FF"));
    cFiles.answer(cDir.file("data/in.txt"));
    ASSERT_TRUE(i.userPressButton(1, 4));
    EXPECT_EQ(i.textMatrix(1, 4), "data/in.txt");
    // The next row is prepared and left: it is neither generated nor saved.
    i.userMove(2, 0);
    ASSERT_TRUE(i.userMove(2, 0));

    showTab(4);
    auto &trace = real<CRegTracePage>(4);
    GridCtrl &r = *trace.grid();
    r.userMove(1, 0);
    ASSERT_TRUE(r.userMove(1, 0));
    ASSERT_TRUE(r.userEdit(1, 0, "TR1"));
    ASSERT_TRUE(r.userChoose(1, 5, 3));
    cFiles.answer(cDir.file("out.txt"));
    ASSERT_TRUE(r.userPressButton(1, 4));
    r.userMove(2, 0);
    ASSERT_TRUE(r.userMove(2, 0));

    const std::string scl = generateToFile();
    EXPECT_NE(scl.find("        triggerin(\"data/in.txt\", hex_mode, REGA, 16#1FF#, true);\r\n"), std::string::npos)
        << scl;
    EXPECT_NE(scl.find(crlf({"    // Register Trace", "    TR1: process is", "    begin",
                             "        accessout(\"out.txt\", dec_mode, REGC);", "        wait;",
                             "    end process TR1;", ""})),
              std::string::npos);
    EXPECT_EQ(scl.find("Browse"), std::string::npos);
    click(IDC_SAVE_WORKBOOK);
    const std::string workbook = kytest::readFile(cDir.file("out.wqk"));
    EXPECT_NE(workbook.find(crlf({"## STIMULUSFILE", "(optional)", "REGA", "PC = ", "1FF", "data/in.txt", "Hex",
                                  "Yes", "(optional)", "--", "&", "## RESPONSEFILE", "TR1", "REGC", "Demand", "",
                                  "out.txt", "Dec", "(optional)", "--", "&"})),
              std::string::npos)
        << workbook;
}

TEST_F(PageCasesTest, LabelsKeysAndTipsAcrossPages)
{
    makeReal();
    showTab(2);
    auto &clock = real<CClockStimulusPage>(2);
    GridCtrl &g = *clock.grid();
    ASSERT_TRUE(g.userChoose(1, CClockStimulusPage::kPin, 0));
    ASSERT_TRUE(g.userEdit(1, CClockStimulusPage::kLabel, "COND1"));
    EXPECT_EQ(g.textMatrix(1, CClockStimulusPage::kLabel), "COND1");

    // A label of the Clock page is taken for the Injection page ...
    showTab(3);
    auto &injection = real<CRegInjectionPage>(3);
    GridCtrl &i = *injection.grid();
    i.userMove(1, 0);
    ASSERT_TRUE(i.userMove(1, 0));
    cBoxes.expect("This label is already being used.", kp::ui::IDOK, "Ordenmark",
                  kp::ui::MB_OK | kp::ui::MB_ICONERROR);
    ASSERT_TRUE(i.userEdit(1, 0, "COND1"));
    EXPECT_EQ(i.textMatrix(1, 0), "");
    cBoxes.expect("A label may not end with an underline character.", kp::ui::IDOK);
    ASSERT_TRUE(i.userEdit(1, 0, "a_"));
    ASSERT_TRUE(i.userEdit(1, 0, "in$1"));
    EXPECT_EQ(i.textMatrix(1, 0), "in");

    // ... and the Advanced page's names pass it by.
    showTab(1);
    auto &advanced = real<CAdvPinRegPage>(1);
    ASSERT_TRUE(advanced.conditionGrid()->userEdit(1, CAdvPinRegPage::kWait, "2"));
    EXPECT_EQ(advanced.conditionGrid()->textMatrix(1, CAdvPinRegPage::kName), "COND2");

    // Leaving a tab hides its tips; every page but the trace page keeps
    // Tab and the arrows for its grid.
    EXPECT_FALSE(injection.grid() == nullptr);
    EXPECT_FALSE(real<CPinRegActionsPage>(0).tip().IsEnabled());
    const kp::ui::LRESULT wanted[] = {kp::ui::DLGC_WANTALLKEYS, kp::ui::DLGC_WANTALLKEYS, kp::ui::DLGC_WANTALLKEYS,
                                      kp::ui::DLGC_WANTALLKEYS, 0};
    for (size_t page = 0; page < 5; ++page)
        EXPECT_EQ(dlg().page(page)->GetWindow()->send(kp::ui::WM_GETDLGCODE), wanted[page]) << page;
    EXPECT_EQ(real<CRegTracePage>(4).table().tipList, std::string("EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|hex|"));
    EXPECT_EQ(clock.tip().TipList(),
              (std::vector<std::string>{"EMPTY_TIP", "EMPTY_TIP", "EMPTY_TIP", "decimal", "decimal"}));
}

} // namespace
