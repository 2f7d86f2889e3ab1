// The Clock Stimulus page: a clock row filled through the grid and the
// Begin and End option groups, generated, saved and loaded.

#include "PageFixture.h"

#include "CClockStimulusPage.h"

#include "ui/Controls.h"
#include "ui/Gestures.h"

using namespace ky::stim;
using kytest::lines;
namespace gesture = kp::ui::gesture;
using Page = CClockStimulusPage;

namespace {

// Drives the clock page as a user would and checks the results in three places: the grid's cells,
// the generated SCL process and the saved "## CLOCK" section. Typed cells, list choices and the
// Begin and End groups all end up as grid text such as "PC = main", which generating and saving
// turn into code and file lines. Each test makes the page first, because page(), item() and
// fillClock() reach it through cPage.
class ClockStimulusPageTest : public kytest::PageTest
{
protected:
    // Set before a page exists, so the page finds both labels when it is made. "cycle_ic" ends
    // like the cycle unit "ic", which lets the load test show that unit conversion leaves labels
    // alone.
    ClockStimulusPageTest() { cFrame->setLabels({"main", "cycle_ic"}); }
    Page &page() { return static_cast<Page &>(*cPage); }
    // The id must belong to a control on the page, as the pointer is dereferenced without a check.
    kp::ui::Window &item(int id) { return *page().GetWindow()->child(id); }
    kp::ui::ComboBox &combo(int id) { return static_cast<kp::ui::ComboBox &>(item(id)); }
    // Asking to edit a Begin or End cell hands it to its option group.
    void enterCondition(int row, int col) { EXPECT_FALSE(page().grid()->userEdit(row, col, "")); }
    // pin and initial are list positions (pin 2 is RB4, initial 1 is High), while the cycle counts
    // are typed text. A failed ASSERT leaves only this helper, so the calling test would run on
    // with a half-filled row.
    void fillClock(int row, const char *label, int pin, int initial, const char *low, const char *high)
    {
        GridCtrl &g = *page().grid();
        ASSERT_TRUE(g.userChoose(row, Page::kPin, pin));
        ASSERT_TRUE(g.userChoose(row, Page::kInitial, initial));
        ASSERT_TRUE(g.userEdit(row, Page::kLowCycles, low));
        ASSERT_TRUE(g.userEdit(row, Page::kHighCycles, high));
        // An empty label is not typed at all; the cell stays blank and the generated process has
        // no name.
        if (*label) {
            ASSERT_TRUE(g.userEdit(row, Page::kLabel, label));
        }
    }
};

TEST_F(ClockStimulusPageTest, ClockFromGridAndOptionGroups)
{
    auto &p = make<Page>(cSimulator.get());
    GridCtrl &g = *p.grid();
    // The closing separator leaves an empty entry after the five pins.
    EXPECT_EQ(g.colList(Page::kPin), "RB0|RB1|RB4|RA1|RC2|");
    EXPECT_FALSE(p.CanGenerate());
    fillClock(1, "CLK1", 2, 1, "100", "50");
    EXPECT_EQ(g.textMatrix(1, Page::kInitial), "High");

    enterCondition(1, Page::kBegin);
    // Entering the cell is enough to write the default condition, so a row can be completed
    // without choosing anything in the group.
    EXPECT_EQ(g.textMatrix(1, Page::kBegin), "At Start");
    EXPECT_TRUE(item(Page::kBeginPc).isEnabled());
    gesture::click(item(Page::kBeginPc));
    EXPECT_TRUE(combo(Page::kBeginPcCombo).isEnabled());
    EXPECT_FALSE(item(Page::kBeginCycleEdit).isEnabled());
    gesture::chooseComboItem(combo(Page::kBeginPcCombo), 0);
    EXPECT_EQ(g.textMatrix(1, Page::kBegin), "PC = main");

    enterCondition(1, Page::kEnd);
    EXPECT_EQ(g.textMatrix(1, Page::kEnd), "Never");
    gesture::click(item(Page::kEndCycle));
    gesture::setTextThenLoseFocus(item(Page::kEndCycleEdit), "5000");
    EXPECT_EQ(g.textMatrix(1, Page::kEnd), "5000 cyc");
    ASSERT_TRUE(g.userEdit(1, Page::kComments, "fast \"x\""));
    EXPECT_TRUE(p.CanGenerate());

    // Initial High puts the 50-cycle phase first. Each wait is cut short at the End: a high phase
    // entered at 4980 has 20 cycles left, fewer than 50, so it waits 20 and the exit fires at
    // 5000. After the loop the pin gets the opposite of its initial level, here '0'. Quotes are
    // doubled in the report string but not in the comment line.
    EXPECT_EQ(generate(), lines({"    // fast \"x\"",
                                 "    CLK1: process is",
                                 "    begin",
                                 "        report \"fast \"\"x\"\"\";",
                                 "        wait until PC == main;",
                                 "        loop",
                                 "            RB4 <= '1';",
                                 "            if 5000 ic - now() < 50 ic then",
                                 "                wait for 5000 ic - now();",
                                 "            else",
                                 "                wait for 50 ic;",
                                 "            end if;",
                                 "            exit when now() >= 5000 ic;",
                                 "            RB4 <= '0';",
                                 "            if 5000 ic - now() < 100 ic then",
                                 "                wait for 5000 ic - now();",
                                 "            else",
                                 "                wait for 100 ic;",
                                 "            end if;",
                                 "            exit when now() >= 5000 ic;",
                                 "        end loop;",
                                 "        RB4 <= '0';",
                                 "        wait;",
                                 "    end process CLK1;",
                                 ""}));
    SharedLabels labels;
    p.CollectPcLabels(labels);
    // Only the Begin condition names a label; the End is a cycle count and adds none.
    EXPECT_EQ(labels, SharedLabels{"main"});
    // The file holds the high cycles before the low ones, the reverse of fillClock's arguments,
    // and keeps quotes as typed. "--" closes a row and "&" the section.
    EXPECT_EQ(save(), lines({"## CLOCK", "CLK1", "RB4", "PC = main", "5000 cyc", "High", "50", "100", "fast \"x\"",
                             "--", "&"}));
}

TEST_F(ClockStimulusPageTest, ConditionsOfEveryKind)
{
    auto &p = make<Page>(cSimulator.get());
    GridCtrl &g = *p.grid();
    fillClock(1, "", 0, 0, "3", "4");
    enterCondition(1, Page::kBegin);
    gesture::click(item(Page::kBeginPin));
    gesture::chooseComboItem(combo(Page::kBeginPinCombo), 1);
    gesture::chooseComboItem(combo(Page::kBeginLevelCombo), 1);
    EXPECT_EQ(g.textMatrix(1, Page::kBegin), "RB1 is High");
    enterCondition(1, Page::kEnd);
    gesture::click(item(Page::kEndPc));
    gesture::setTextThenLoseFocus(combo(Page::kEndPcCombo), "1f0");
    EXPECT_EQ(g.textMatrix(1, Page::kEnd), "PC = 1F0");
    // "Set Low" (entered, never chosen) counts as Low.
    EXPECT_EQ(g.textMatrix(1, Page::kInitial), "Low");
    ASSERT_TRUE(g.userEdit(1, Page::kInitial, "Set Low"));
    // With a PC End, each phase waits for the address with its cycle count as the limit, 3 for low
    // and 4 for high, then tests the address again to tell a hit from a timeout. An address that
    // is no label is written as 16#1F0#.
    EXPECT_EQ(generate(), lines({"    process is", "    begin", "        wait until RB1 == '1';", "        loop",
                                 "            RB0 <= '0';", "            wait until PC == 16#1F0# for 3 ic;",
                                 "            exit when PC == 16#1F0#;", "            RB0 <= '1';",
                                 "            wait until PC == 16#1F0# for 4 ic;", "            exit when PC == 16#1F0#;",
                                 "        end loop;", "        RB0 <= '1';", "    end process;", ""}));
    // A PC value that is no label falls back to the condition's default.
    p.RefreshLabelLists();
    EXPECT_EQ(g.textMatrix(1, Page::kEnd), "Never");
    EXPECT_NE(generate().find("            wait for 3 ic;\n"), std::string::npos);

    // A cycle text that is no plain decimal becomes 0 cycles.
    enterCondition(1, Page::kBegin);
    EXPECT_TRUE(item(Page::kBeginPin).isEnabled());
    gesture::click(item(Page::kBeginCycle));
    gesture::setTextThenLoseFocus(item(Page::kBeginCycleEdit), "12a");
    EXPECT_EQ(g.textMatrix(1, Page::kBegin), "0 cyc");
    gesture::setTextThenLoseFocus(item(Page::kBeginCycleEdit), "250");
    EXPECT_EQ(g.textMatrix(1, Page::kBegin), "250 cyc");
    EXPECT_NE(generate().find("        wait for 250 ic;\n        loop\n"), std::string::npos);
    // The grid's own cycle column follows the same rule: the edit is accepted, but "7q" is stored
    // as "0", not as 7.
    ASSERT_TRUE(g.userEdit(1, Page::kLowCycles, "7q"));
    EXPECT_EQ(g.textMatrix(1, Page::kLowCycles), "0");
}

TEST_F(ClockStimulusPageTest, RowsCannotBeLeftIncompleteOrSkipped)
{
    auto &p = make<Page>(cSimulator.get());
    GridCtrl &g = *p.grid();
    ASSERT_TRUE(g.userChoose(1, Page::kPin, 0));
    // Row 1 lacks its Initial: leaving it selects the first empty cell.
    EXPECT_FALSE(g.userMove(2, Page::kPin));
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.col(), Page::kInitial);
    // A row without a pin cannot be started below an empty one.
    fillClock(1, "", 0, 0, "1", "1");
    enterCondition(1, Page::kBegin);
    enterCondition(1, Page::kEnd);
    // Row 1 is complete now, so it may be left, even past the empty row 2. The check comes on
    // leaving row 3 and sends the selection back to the skipped row's pin cell.
    ASSERT_TRUE(g.userMove(3, Page::kPin));
    EXPECT_FALSE(g.userMove(4, Page::kPin));
    EXPECT_EQ(g.row(), 2);
    EXPECT_EQ(g.col(), Page::kPin);
    // A row without Begin or End is saved, not generated.
    fillClock(2, "", 1, 0, "5", "6");
    // Missing conditions are kept as blank lines, so a row always has eight fields before its
    // "--". "At Start" is stored as "Always".
    EXPECT_EQ(save(), lines({"## CLOCK", "", "RB0", "Always", "Never", "Low", "1", "1", "", "--", "", "RB1", "", "",
                             "Low", "6", "5", "", "--", "&"}));
    EXPECT_EQ(generate().find("RB1"), std::string::npos);
    // DeleteRow takes the grid's selected row, so row 1 is selected first; the RB1 row then moves
    // up into its place.
    g.select(1, 0);
    p.DeleteRow();
    EXPECT_EQ(g.textMatrix(1, Page::kPin), "RB1");
    EXPECT_EQ(g.rows(), 8);
}

TEST_F(ClockStimulusPageTest, SectionLoadsWithConversions)
{
    auto &p = make<Page>(cSimulator.get());
    std::string section = "## CLOCK\n";
    for (int row = 1; row <= 12; ++row)
        section += lines({"", "RB0", "Always", "12 ic", "Low", "1", "2", "", "--"});
    section += lines({"L2", "RC2", "PC = cycle_ic", "RB4 is Low", "High", "3", "4", "c", "--", "&"});
    load(section);
    GridCtrl &g = *p.grid();
    EXPECT_GE(g.rows(), 15);
    // The count includes the heading row: 13 loaded rows give 14, and a page without rows gives 1.
    EXPECT_EQ(p.GetUsedRowCount(), 14);
    EXPECT_EQ(g.textMatrix(1, Page::kBegin), "At Start");
    EXPECT_EQ(g.textMatrix(1, Page::kEnd), "12 cyc");
    EXPECT_EQ(g.textMatrix(13, Page::kBegin), "PC = cycle_ic");
    // The last row's conditions are the ones the groups show.
    EXPECT_TRUE(static_cast<kp::ui::Button &>(item(Page::kEndPin)).checked());
    EXPECT_EQ(combo(Page::kEndPinCombo).text(), "RB4");
    const std::string generated = generate();
    EXPECT_NE(generated.find("    L2: process is\n    begin\n        report \"c\";\n        wait until PC == cycle_ic;"),
              std::string::npos);
    EXPECT_NE(generated.find("            wait until RB4 == '0' for 3 ic;"), std::string::npos);
    std::string saved = save();
    EXPECT_EQ(saved.substr(0, 40), "## CLOCK\n\nRB0\nAlways\n12 cyc\nLow\n1\n2\n\n--\n");
    load(saved);
    // The first save already turned "12 ic" into "12 cyc", so a second load and save must change
    // nothing more.
    EXPECT_EQ(save(), saved);
    // A section that ends early keeps what was read.
    load(lines({"## CLOCK", "X", "RB2", "Always"}));
    // RB2 is not in the pin list, yet loading keeps it.
    EXPECT_EQ(g.textMatrix(1, Page::kPin), "RB2");
    load(lines({"## STIMULUS", "&"}));
    EXPECT_EQ(p.GetUsedRowCount(), 1);
}

} // namespace
