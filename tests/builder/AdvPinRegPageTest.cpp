// The Advanced Pin / Register page: conditions and triggers entered in its
// two grids, generated as labelled processes, saved and loaded in the
// current and the old section form.

#include "PageFixture.h"

#include "CAdvPinRegPage.h"

using namespace ky::stim;
using kytest::lines;
using Page = CAdvPinRegPage;

namespace {

// Works the page as a user would, by choosing, typing and clicking in its two grids, and compares
// the generated processes and the saved section as whole texts. A condition row says what to wait
// for; a trigger row names a condition and holds the values to assign, and each enabled trigger
// with a condition gives one process. The frame's lists are filled before a test creates the page
// with make. Conditions have to be entered before triggers, because a trigger picks its condition
// from the names that exist by then.
class AdvPinRegPageTest : public kytest::PageTest
{
protected:
    AdvPinRegPageTest()
    {
        // Tests choose from these lists by index, so the order matters: in the program counter
        // test, 0 gives PORTB and 2 gives PC.
        cFrame->setList(6, {"PORTB", "REGA", "PC"});
        cFrame->setList(7, {"PORTB.RB"});
        cFrame->setList(8, {"RB0", "RB1", "RB4"});
        cFrame->setLabels({"main"});
    }
    // Usable only after make<Page>() has created the page.
    Page &page() { return static_cast<Page &>(*cPage); }
    // The condition of the case on condition row `row`.
    void pinCondition(int row)
    {
        GridCtrl &c = *page().conditionGrid();
        // Choosing the kind also fills in the first pin and the operator, so only the remaining
        // cells are typed below.
        ASSERT_TRUE(c.userChoose(row, Page::kKind, 2));
        EXPECT_EQ(c.textMatrix(row, Page::kSignal), "RB0");
        EXPECT_EQ(c.textMatrix(row, Page::kOperator), "=");
        ASSERT_TRUE(c.userEdit(row, Page::kValue, "1"));
        ASSERT_TRUE(c.userEdit(row, Page::kWait, "5"));
        ASSERT_TRUE(c.userChoose(row, Page::kWaitUnit, 2));
        // The quotes are there on purpose: the generated comment line keeps them as they are,
        // while the report string has to double them.
        ASSERT_TRUE(c.userEdit(row, Page::kComments, "go \"now\""));
    }
    // Fills a trigger row for the first condition in the list, whichever row is given. Enable is
    // toggled by the mouse press, so a second call on the same row would switch the trigger off.
    void contTrigger(int row, const char *delay)
    {
        GridCtrl &t = *page().triggerGrid();
        ASSERT_TRUE(t.userChoose(row, Page::kCondition, 0));
        t.userMouseDown(row, Page::kEnable);
        ASSERT_TRUE(t.userChoose(row, Page::kType, 0));
        EXPECT_EQ(t.textMatrix(row, Page::kDelayUnit), "cyc");
        ASSERT_TRUE(t.userEdit(row, Page::kDelay, delay));
    }
};

TEST_F(AdvPinRegPageTest, ConditionAndTriggerGenerateAndSave)
{
    auto &p = make<Page>();
    EXPECT_FALSE(p.CanGenerate());
    load(lines({"## ADVPINREGACTIONS", "PORTB", "--", "&", "--", "&"}));
    // PORTB from the loaded section took column 5, the first one after the fixed cells, so the
    // added column is 6. It gets no signal here and leaves no trace in the saved section.
    EXPECT_EQ(p.addColumn(), 6);
    pinCondition(1);
    EXPECT_EQ(p.conditionGrid()->textMatrix(1, Page::kName), "COND1");
    EXPECT_EQ(p.conditionNames(), "COND1");
    contTrigger(1, "10");
    ASSERT_TRUE(p.triggerGrid()->userEdit(1, 5, "0F"));
    EXPECT_TRUE(p.CanGenerate());
    // The order is fixed: wait for the condition, the condition's own delay, the report, the
    // assignments, then the trigger's delay. The hex value 0F is written as eight binary digits,
    // and the unit cyc comes out as ic.
    const std::string process = lines({"    // go \"now\"", "    COND1: process is", "    begin",
                                       "        wait until RB0 == '1';", "        wait for 5 ms;",
                                       "        report \"go \"\"now\"\"\";", "        PORTB.RB <= B\"00001111\";",
                                       "        wait for 10 ic;", "    end process COND1;", ""});
    EXPECT_EQ(generate(), process);

    // A second trigger on the same condition is labelled apart.
    contTrigger(2, "0");
    // With a delay of 0 and an empty value cell, the second process has neither an assignment nor
    // a closing wait.
    const std::string twice = generate();
    EXPECT_NE(twice.find("    COND1_2: process is"), std::string::npos);
    EXPECT_EQ(twice.substr(twice.find("    COND1_2")), lines({"    COND1_2: process is", "    begin",
                                                             "        wait until RB0 == '1';",
                                                             "        wait for 5 ms;",
                                                             "        report \"go \"\"now\"\"\";",
                                                             "    end process COND1_2;", ""}));
    // Clearing the Enable box drops the trigger.
    p.triggerGrid()->userMouseDown(2, Page::kEnable);
    EXPECT_EQ(generate(), process);

    const std::string section = save();
    // Triggers come first, then "&", then the conditions. The trigger that was switched off is
    // saved as well, so clearing Enable loses none of its cells.
    EXPECT_EQ(section, lines({"## ADVPINREGACTIONS", "PORTB", "--", "1", "COND1", "Cont", "10", "cyc", "0F", "--", "2",
                              "COND1", "Cont", "0", "cyc", "", "--", "&", "--", "COND1", "Pin", "RB0", "=", "1", "5",
                              "ms", "go \"now\"", "--", "&"}));
    auto &fresh = make<Page>();
    load(section);
    EXPECT_EQ(save(), section);
    EXPECT_EQ(generate(), process);
    // The counter goes on after the names read.
    ASSERT_TRUE(fresh.conditionGrid()->userEdit(2, Page::kWait, "3"));
    EXPECT_EQ(fresh.conditionGrid()->textMatrix(2, Page::kName), "COND2");
    EXPECT_EQ(fresh.conditionGrid()->textMatrix(2, Page::kKind), "Any");
    EXPECT_EQ(fresh.conditionNames(), "COND1|COND2");

    // Rows with more cells than the grids have columns are left out whole.
    load(lines({"## ADVPINREGACTIONS", "PORTB", "--", "1", "COND1", "Cont", "1", "cyc", "0F", "extra", "--", "1",
                "COND7", "1x", "", "", "1", "--", "&", "--", "COND1", "Pin", "RB0", "=", "1", "5", "ms", "c", "9",
                "--", "COND7", "Any", "", "", "", "", "", "", "--", "&"}));
    // The first trigger has 7 cells for 6 columns and the first condition 9 for 8, so both are
    // dropped; the rows after them are still read and move up.
    EXPECT_EQ(save(), lines({"## ADVPINREGACTIONS", "PORTB", "--", "1", "COND7", "1x", "", "", "1", "--", "&", "--",
                             "COND7", "Any", "", "", "", "", "", "", "--", "&"}));
    EXPECT_EQ(fresh.conditionNames(), "COND7");
}

TEST_F(AdvPinRegPageTest, ProcessesThatWouldNotWaitEndWithWait)
{
    auto &p = make<Page>();
    GridCtrl &c = *p.conditionGrid();
    ASSERT_TRUE(c.userChoose(1, Page::kKind, 3));
    EXPECT_EQ(c.textMatrix(1, Page::kName), "COND1");
    // "Any" takes no signal, operator or value.
    EXPECT_FALSE(c.userEdit(1, Page::kValue, "1"));
    EXPECT_FALSE(c.userEdit(1, Page::kSignal, "RB0"));
    contTrigger(1, "0");
    // The condition waits for nothing and the delay is 0. A process without any wait would start
    // over for ever without time moving on, so a plain wait is added.
    EXPECT_EQ(generate(), lines({"    COND1: process is", "    begin", "        wait;", "    end process COND1;", ""}));
    // A one-time trigger waits for ever; its delay cannot be edited.
    GridCtrl &t = *p.triggerGrid();
    ASSERT_TRUE(t.userChoose(1, Page::kType, 1));
    EXPECT_EQ(t.textMatrix(1, Page::kDelay), "");
    EXPECT_FALSE(t.userEdit(1, Page::kDelay, "5"));
    // A wait of 5 ms alone is the only line before the assignments.
    ASSERT_TRUE(c.userEdit(1, Page::kWait, "5"));
    ASSERT_TRUE(c.userChoose(1, Page::kWaitUnit, 2));
    // The closing wait stays although the process already waits 5 ms; without it the process would
    // start again and the trigger would fire more than once.
    EXPECT_EQ(generate(), lines({"    COND1: process is", "    begin", "        wait for 5 ms;", "        wait;",
                                 "    end process COND1;", ""}));
    // Deleting the condition empties the triggers that named it.
    c.select(1, Page::kWait);
    // DeleteRow takes no row number and goes by the grid's selection, so the row has to be
    // selected first.
    c.userMove(1, Page::kComments);
    p.DeleteRow();
    EXPECT_EQ(t.textMatrix(1, Page::kCondition), "");
    EXPECT_EQ(p.conditionNames(), "");
    // The trigger row itself is still there, but without a condition it generates nothing.
    EXPECT_EQ(generate(), "");
}

TEST_F(AdvPinRegPageTest, ProgramCounterConditions)
{
    auto &p = make<Page>();
    GridCtrl &c = *p.conditionGrid();
    ASSERT_TRUE(c.userChoose(1, Page::kKind, 0));
    EXPECT_EQ(c.textMatrix(1, Page::kSignal), "PORTB");
    ASSERT_TRUE(c.userChoose(1, Page::kSignal, 2));
    EXPECT_EQ(c.textMatrix(1, Page::kSignal), "PC");
    // The program counter can only be compared for equality, so the operator cell refuses the
    // edit.
    EXPECT_FALSE(c.userEdit(1, Page::kOperator, "<"));
    ASSERT_TRUE(c.userChoose(1, Page::kValue, 0));
    EXPECT_EQ(c.textMatrix(1, Page::kValue), "main");
    contTrigger(1, "4");
    EXPECT_NE(generate().find("        wait until PC == main;\n"), std::string::npos);
    SharedLabels labels;
    p.CollectPcLabels(labels);
    EXPECT_EQ(labels, SharedLabels{"main"});
    // Once the label is gone from the frame, the refresh puts 0 in its place, so the condition
    // does not keep a name that no longer exists.
    cFrame->setLabels({});
    p.RefreshLabelLists();
    EXPECT_EQ(c.textMatrix(1, Page::kValue), "0");
}

TEST_F(AdvPinRegPageTest, OldStimulusSectionLoads)
{
    auto &p = make<Page>();
    // The old form has one block of assignments per time, 10 and 20, and a single condition for
    // both. Loading turns each time into a trigger with its own copy of the condition, and the
    // time becomes that condition's wait. The line "noise" is no assignment and is passed over.
    load(lines({"## STIMULUS", "RB0", "x", "--", "PORTB", "y", "--", "&", "10", "RB0 <= '1'", "PORTB <= \"0F\"",
                "noise", "--", "20", "RB0 <= 0", "--", "&", "--", "BLK", "RB0 == 1", "5 cycles", "cmt", "0", "&"}),
         "v1.10.00");
    GridCtrl &t = *p.triggerGrid();
    GridCtrl &c = *p.conditionGrid();
    EXPECT_EQ(t.textMatrix(0, 5), "RB0");
    EXPECT_EQ(t.textMatrix(0, 6), "PORTB");
    EXPECT_EQ(t.textMatrix(1, 6), "0F");
    EXPECT_EQ(t.textMatrix(2, 5), "0");
    EXPECT_EQ(p.conditionNames(), "BLK|BLK_2");
    EXPECT_EQ(t.textMatrix(1, Page::kCondition), "BLK");
    EXPECT_EQ(t.textMatrix(1, Page::kType), "Cont");
    // Both processes must repeat at the same pace. One pass lasts until the last time plus the
    // repeat delay, 20 + 5 = 25 cycles, so the trigger at 10 waits 25 - 10 = 15 more and the one
    // at 20 waits 5.
    EXPECT_EQ(t.textMatrix(1, Page::kDelay), "15");
    EXPECT_EQ(t.textMatrix(2, Page::kDelay), "5");
    EXPECT_EQ(c.textMatrix(2, Page::kName), "BLK_2");
    EXPECT_EQ(c.textMatrix(2, Page::kKind), "Pin");
    EXPECT_EQ(c.textMatrix(2, Page::kWait), "20");
    EXPECT_EQ(c.textMatrix(2, Page::kWaitUnit), "cyc");
    const std::string generated = generate();
    EXPECT_NE(generated.find("    // cmt\n    BLK: process is\n    begin\n        wait until RB0 == '1';\n"
                             "        wait for 10 ic;\n        report \"cmt\";\n        RB0 <= '1';\n"
                             "        PORTB.RB <= B\"00001111\";\n        wait for 15 ic;\n"),
              std::string::npos);
    // Cut anywhere, the section keeps what was read.
    for (size_t lineCount : {3u, 9u, 16u, 20u}) {
        // A small but complete section to cut from: 3 lines leave the header, RB0 and x, and 9
        // lines end before the block with the condition.
        std::string text = "## STIMULUS\nRB0\nx\n--\n&\n10\nRB0 <= 1\n--\n&\n--\nB\nRB0 == 1\nNo\nc\n9\n&\n";
        size_t at = 0;
        for (size_t n = 0; n < lineCount; ++n)
            at = text.find('\n', at) + 1;
        load(text.substr(0, at), "v1.00.01");
    }
}

} // namespace
