// The Pin / Register Actions page: timed rows of signal values typed into
// its grid, generated as processes, saved and loaded as its section.

#include "PageFixture.h"

#include "CPinRegActionsPage.h"

#include "ui/Controls.h"
#include "ui/Gestures.h"

using namespace ky::stim;
using kytest::lines;
namespace gesture = kp::ui::gesture;

namespace {

// The order is unit, repeat interval, signal names up to "--", then for each row its time and
// values up to "--"; "&" closes the section.
const std::string kSection = lines({"## PINREGACTIONS", "cyc", "5", "RB0", "PORTA", "--", "10", "1", "1F", "--", "30",
                                    "0", "X", "--", "&"});

class PinRegActionsPageTest : public kytest::PageTest
{
protected:
    // The cast is unchecked, so make<CPinRegActionsPage>() has to come first.
    CPinRegActionsPage &page() { return static_cast<CPinRegActionsPage &>(*cPage); }
    kp::ui::Window &item(int id) { return *page().GetWindow()->child(id); }
    void setRepeat(const std::string &interval)
    {
        // The tests call this once on a page whose repeat is off; later changes of the interval go
        // to the edit alone, so that the check box keeps its state. Losing the focus is what makes
        // the page validate the text.
        gesture::click(item(CPinRegActionsPage::kRepeatCheckId));
        gesture::setTextThenLoseFocus(item(CPinRegActionsPage::kRepeatEditId), interval);
    }
};

TEST_F(PinRegActionsPageTest, RowsTypedGenerateAndSave)
{
    auto &p = make<CPinRegActionsPage>();
    GridCtrl &g = *p.grid();
    EXPECT_EQ(g.rows(), 14);
    EXPECT_FALSE(p.CanGenerate());
    // The signal columns, as the workbook names them.
    load(lines({"## PINREGACTIONS", "cyc", "No Repeat", "RB0", "PORTA", "--", "&"}));
    // Row 0 holds the signal names and row 1 their number base, so data starts at row 2. Column 0
    // is the time and the column after the last signal is the one for adding more.
    EXPECT_EQ(g.textMatrix(1, 1), "(bin)");
    EXPECT_EQ(g.textMatrix(1, 2), "(hex)");
    EXPECT_EQ(g.textMatrix(0, 3), "Click here to Add Signals");
    EXPECT_EQ(p.tipList(), "decimal|binary|hex|");
    for (auto [row, col, text] : {std::tuple{2, 0, "10"}, {2, 1, "1"}, {2, 2, "1F"}, {3, 0, "30"}, {3, 1, "0"},
                                  {3, 2, "x"}})
        ASSERT_TRUE(g.userEdit(row, col, text));
    EXPECT_EQ(g.textMatrix(3, 2), "X");
    // Column 3 is the add column here, which takes no typed value.
    EXPECT_FALSE(g.userEdit(2, 3, "1"));
    setRepeat("5");
    EXPECT_TRUE(p.repeat());
    EXPECT_TRUE(p.CanGenerate());

    // Each row becomes a process of its own that waits out the rest of a shared period, the
    // largest time plus the interval: 30 + 5 = 35. The row at 10 therefore ends with a wait of 35
    // - 10 = 25 and the row at 30 with one of 5. PORTA is written through its bit field, and its X
    // in the second row gives no assignment.
    EXPECT_EQ(generate(), lines({"    process is",
                                 "    begin",
                                 "        wait for 10 ic;",
                                 "        report \"Stimulus actions after 10 ic\";",
                                 "        RB0 <= '1';",
                                 "        PORTA.RA <= B\"00011111\";",
                                 "        wait for 25 ic;",
                                 "    end process;",
                                 "",
                                 "    process is",
                                 "    begin",
                                 "        wait for 30 ic;",
                                 "        report \"Stimulus actions after 30 ic\";",
                                 "        RB0 <= '0';",
                                 "        wait for 5 ic;",
                                 "    end process;",
                                 ""}));
    EXPECT_EQ(save(), kSection);
    // Saving clears the modified flag that the edits would otherwise leave set.
    EXPECT_FALSE(p.modified());
}

TEST_F(PinRegActionsPageTest, SectionLoadsBackAndOldFormatsKeepTheRepeatOption)
{
    auto &p = make<CPinRegActionsPage>();
    load(kSection);
    EXPECT_TRUE(p.repeat());
    EXPECT_EQ(save(), kSection);

    // Up to v1.20.00 there is no repeat line: the option stays as it was.
    auto &fresh = make<CPinRegActionsPage>();
    std::string old = kSection;
    // The first "5" followed by a line end is the interval line, so this removes just that line
    // and its line end.
    old.erase(old.find("5\n"), 2);
    // The format string decides whether a repeat line is expected; without one, RB0 is read as the
    // first signal name. Saving then writes "No Repeat", so the section comes out in the newer
    // layout.
    load(old, "v1.20.00");
    EXPECT_FALSE(fresh.repeat());
    EXPECT_EQ(save(), lines({"## PINREGACTIONS", "cyc", "No Repeat", "RB0", "PORTA", "--", "10", "1", "1F", "--",
                             "30", "0", "X", "--", "&"}));
    // Without a repeat there is no period to fill, so each process ends in a bare wait and runs
    // once.
    EXPECT_EQ(generate().find("wait for 25"), std::string::npos);
    EXPECT_NE(generate().find("        wait;\n"), std::string::npos);
}

TEST_F(PinRegActionsPageTest, LoadingCorrectsWhatTheEditWouldNot)
{
    auto &p = make<CPinRegActionsPage>();
    // A row with more values than signal columns is left out; a repeat of
    // 0 becomes 1.
    load(lines({"## PINREGACTIONS", "ms", "0", "RB0", "--", "7", "1", "1", "1", "--", "8", "0", "--", "&"}));
    EXPECT_EQ(p.unit(), "ms");
    EXPECT_EQ(p.GetWindow()->child(CPinRegActionsPage::kRepeatEditId)->text(), "1");
    // One time column and one signal column put the add column at index 2, which makes three
    // columns in all.
    EXPECT_EQ(p.addColumn(), 2);
    EXPECT_EQ(p.grid()->cols(), 3);
    EXPECT_EQ(save(), lines({"## PINREGACTIONS", "ms", "1", "RB0", "--", "8", "0", "--", "&"}));
    // A cut section still ends with the add column in place.
    load(lines({"## PINREGACTIONS", "cyc", "No Repeat", "RB0", "RB1"}));
    // The earlier signal column is replaced, not added to: time, RB0 and RB1 take columns 0 to 2.
    EXPECT_EQ(p.addColumn(), 3);
    EXPECT_EQ(p.grid()->textMatrix(0, 3), "Click here to Add Signals");
}

TEST_F(PinRegActionsPageTest, TimesAndRepeatAreValidated)
{
    auto &p = make<CPinRegActionsPage>();
    GridCtrl &g = *p.grid();
    struct Case
    {
        // Digits are kept as typed, so "007" stays although NormalizeDecimal would shorten it.
        // Other text is cut to its leading number, or becomes "0" if it has none.
        const char *typed, *shown;
    } decimals[] = {{"12x", "12"}, {"abc", "0"}, {"007", "007"}, {"", "0"}, {"42", "42"}};
    for (const Case &c : decimals) {
        ASSERT_TRUE(g.userEdit(2, 0, c.typed));
        EXPECT_EQ(g.textMatrix(2, 0), c.shown) << c.typed;
    }
    setRepeat("0");
    // An interval of 0 is raised to 1, as it is on loading.
    EXPECT_EQ(item(CPinRegActionsPage::kRepeatEditId).text(), "1");
    gesture::setTextThenLoseFocus(item(CPinRegActionsPage::kRepeatEditId), "3x");
    EXPECT_EQ(item(CPinRegActionsPage::kRepeatEditId).text(), "3");

    // Choosing h:m:s rewrites the times and the interval under it.
    ASSERT_TRUE(g.userEdit(2, 0, "90"));
    gesture::setTextThenLoseFocus(item(CPinRegActionsPage::kRepeatEditId), "3600");
    // The last argument picks the unit by its place in the list, where 1 is h:m:s. The figures are
    // taken as seconds: 90 turns into 1:30 and 3600 into 1:00:00.
    ASSERT_TRUE(p.unitGrid()->userChoose(0, 1, 1));
    EXPECT_EQ(p.unit(), "h:m:s");
    EXPECT_EQ(g.textMatrix(2, 0), "1:30");
    EXPECT_EQ(item(CPinRegActionsPage::kRepeatEditId).text(), "1:00:00");
    ASSERT_TRUE(g.userEdit(3, 0, "1:75"));
    // Seconds of 60 or more are refused, and the cell falls back to "0" instead of keeping its
    // text.
    EXPECT_EQ(g.textMatrix(3, 0), "0");
    // The rows are not in time order here, which shows that the period rests on the largest time
    // and not on the last row: 90 + 3600 = 3690. The row at 0 waits all of it and the row at 90
    // waits 3600. With no signal columns a row still yields its waits and report.
    EXPECT_EQ(generate(), lines({"    process is", "    begin", "        wait for 90 sec;",
                                 "        report \"Stimulus actions after 90 sec\";", "        wait for 3600 sec;",
                                 "    end process;", "", "    process is", "    begin", "        wait for 0 sec;",
                                 "        report \"Stimulus actions after 0 sec\";", "        wait for 3690 sec;",
                                 "    end process;", ""}));
    // Delete Row acts on data rows only and keeps the row count.
    g.select(2, 0);
    const int rows = g.rows();
    p.DeleteRow();
    // The deleted row held 1:30, so the "0" found here is the row below moved up.
    EXPECT_EQ(g.textMatrix(2, 0), "0");
    EXPECT_EQ(g.rows(), rows);
    p.ClearPage();
    EXPECT_EQ(p.unit(), "cyc");
    EXPECT_FALSE(p.CanGenerate());
    // Clearing resets the unit and the rows but leaves the repeat option on.
    EXPECT_TRUE(p.repeat());
}

} // namespace
