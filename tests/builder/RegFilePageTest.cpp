// The Register Injection and Register Trace pages, driven by the user's
// gestures on their grid: rows prepared on entry, triggers narrowed by the
// register, files chosen, then generated, saved and loaded.

#include "PageFixture.h"

#include "CRegInjectionPage.h"
#include "CRegTracePage.h"

using namespace ky::stim;
using kytest::lines;

namespace {

// Checks the two register-file pages the way a user meets them: a test makes a page, enters a row,
// edits or picks cells, then compares cell text, generated code or the saved section. The fixture
// fills the frame's lists and labels before a page exists, because tests pick entries by index.
// Rows have to be filled in order, since the next row opens only after the current one has a file.
// Load tests save again afterwards, so a lost or moved field shows up as a changed line.
class RegFilePageTest : public kytest::PageTest
{
protected:
    RegFilePageTest()
    {
        // Injection: demand registers (id 0), PC registers (id 2), choices
        // (id 4); trace: 1, 3, 5.
        cFrame->setList(0, {"REGA", "REGC"});
        // REGC is in list 0 but not here, PORTB is here but not in list 0.
        // RegisterNarrowsTheTrigger lives on that difference: each of the two leaves one trigger,
        // while REGA leaves both.
        cFrame->setList(1, {"REGA", "PORTB"});
        cFrame->setList(2, {"REGA", "REGC", "PORTB"});
        // Trace lists begin with REGC, unlike the injection ones, so a new trace row would show
        // REGA if the page read the wrong ids.
        cFrame->setList(3, {"REGC", "REGA"});
        cFrame->setList(4, {"REGA"});
        cFrame->setList(5, {"REGC", "REGA"});
        cFrame->setLabels({"main"});
        cFrame->cProject = "/work/proj";
    }

    // Enters row `row` as a user does: the first attempt prepares it.
    void enter(CRegFilePage &page, int row)
    {
        GridCtrl &g = *page.grid();
        // The result is not looked at, as this attempt may be refused while it prepares the row.
        g.userMove(row, 0);
        ASSERT_TRUE(g.userMove(row, 0));
        EXPECT_EQ(g.row(), row);
    }
    void chooseFile(CRegFilePage &page, int row, const std::string &path)
    {
        cFiles.answer(path);
        ASSERT_TRUE(page.grid()->userPressButton(row, 4));
    }
};

TEST_F(RegFilePageTest, InjectionRowGeneratesSavesAndLoads)
{
    auto &page = make<CRegInjectionPage>();
    GridCtrl &g = *page.grid();
    EXPECT_FALSE(page.CanGenerate());
    enter(page, 1);
    EXPECT_EQ(g.textMatrix(1, 0), "(optional)");
    EXPECT_EQ(g.textMatrix(1, 1), "REGA");
    EXPECT_EQ(g.textMatrix(1, 4), "Browse for Filename");
    ASSERT_TRUE(g.userChoose(1, 2, 1));
    EXPECT_EQ(g.textMatrix(1, 2), "PC = ");
    EXPECT_EQ(g.rowData(1), 1);
    ASSERT_TRUE(g.userEdit(1, 3, "1ff"));
    EXPECT_EQ(g.textMatrix(1, 3), "1FF");
    chooseFile(page, 1, "/work/proj/data/in.txt");
    EXPECT_EQ(g.textMatrix(1, 4), "data/in.txt");
    ASSERT_EQ(cFiles.requests().size(), 1u);
    EXPECT_TRUE(cFiles.requests()[0].mustExist);
    EXPECT_EQ(cFiles.requests()[0].initialFolder, "/work/proj");
    EXPECT_EQ(cFiles.requests()[0].initialName, "");
    // A second row stays a placeholder: counted, but neither saved nor generated.
    enter(page, 2);
    // The count is one above the last prepared row, so two entered rows give 3 and a cleared page
    // gives 1.
    EXPECT_EQ(page.GetRowCount(), 3);
    EXPECT_TRUE(page.CanGenerate());

    EXPECT_EQ(generate(), lines({"    // Register Injection", "    process is", "    begin",
                                 "        triggerin(\"data/in.txt\", hex_mode, REGA, 16#1FF#, true);",
                                 "        wait;", "    end process;", ""}));
    const std::string section = save();
    // A row is saved cell by cell, placeholders included, and closed by "--"; "&" closes the
    // section. Row 2, still without a file, writes nothing.
    EXPECT_EQ(section, lines({"## STIMULUSFILE", "(optional)", "REGA", "PC = ", "1FF", "data/in.txt", "Hex", "Yes",
                              "(optional)", "--", "&"}));

    load("## PINREGACTIONS\n&\n" + section);
    EXPECT_EQ(page.lastPreparedRow(), 1);
    EXPECT_EQ(g.rows(), 14);
    EXPECT_EQ(g.rowData(1), 1);
    EXPECT_EQ(save(), section);
}

TEST_F(RegFilePageTest, TraceRowWithLabelOnDemand)
{
    auto &page = make<CRegTracePage>();
    GridCtrl &g = *page.grid();
    enter(page, 1);
    ASSERT_TRUE(g.userEdit(1, 0, "TR1"));
    EXPECT_EQ(g.textMatrix(1, 1), "REGC");
    ASSERT_TRUE(g.userChoose(1, 5, 3));
    EXPECT_EQ(g.textMatrix(1, 5), "Dec");
    // A trace file need not exist; a name outside the project keeps its folder.
    chooseFile(page, 1, "/work/project2/out.txt");
    EXPECT_FALSE(cFiles.requests()[0].mustExist);
    // The folder must match as a whole: "/work/project2" begins with the letters of "/work/proj",
    // and cutting by prefix alone would leave "ect2/out.txt".
    EXPECT_EQ(g.textMatrix(1, 4), "/work/project2/out.txt");
    chooseFile(page, 1, "/work/proj/out.txt");
    EXPECT_EQ(cFiles.requests()[1].initialName, "/work/project2/out.txt");
    EXPECT_EQ(g.textMatrix(1, 4), "out.txt");
    ASSERT_TRUE(g.userEdit(1, 6, "watch \"it\""));
    // The quotes stay as typed, since the text lands in a comment line. The label is written
    // twice, before "process" and after "end process".
    EXPECT_EQ(generate(), lines({"    // watch \"it\"", "    TR1: process is", "    begin",
                                 "        accessout(\"out.txt\", dec_mode, REGC);", "        wait;",
                                 "    end process TR1;", ""}));
    // Twelve characters are eight blanks plus "// w": level 2 indents by eight where the plain
    // call gives four.
    EXPECT_EQ(generate(2).substr(0, 12), "        // w");
}

TEST_F(RegFilePageTest, RegisterNarrowsTheTrigger)
{
    auto &page = make<CRegInjectionPage>();
    GridCtrl &g = *page.grid();
    enter(page, 1);
    // REGC allows "Demand" only, PORTB "PC = " only.
    ASSERT_TRUE(g.userChoose(1, 2, 1));
    ASSERT_TRUE(g.userEdit(1, 3, "20"));
    ASSERT_TRUE(g.userChoose(1, 1, 1));
    EXPECT_EQ(g.textMatrix(1, 2), "Demand");
    EXPECT_EQ(g.textMatrix(1, 3), "");
    EXPECT_EQ(g.rowData(1), 0);
    // Demand rows take no PC value.
    EXPECT_FALSE(g.userEdit(1, 3, "5"));
    // Switching to PORTB turns the trigger and the row data over without the user touching column
    // 2.
    ASSERT_TRUE(g.userChoose(1, 1, 2));
    EXPECT_EQ(g.textMatrix(1, 2), "PC = ");
    EXPECT_EQ(g.rowData(1), 1);
    g.userMove(1, 2);
    g.userChoose(1, 2, 0);
    // With one trigger allowed the list has a single entry, so index 0 is "PC = " here and not
    // "Demand".
    EXPECT_EQ(g.colList(2), "PC = ");
    // An empty PC value on a PC row is 16#0#; a label stays a label.
    chooseFile(page, 1, "/work/proj/a.txt");
    EXPECT_NE(generate().find("triggerin(\"a.txt\", hex_mode, PORTB, 16#0#, true);"), std::string::npos);
    ASSERT_TRUE(g.userChoose(1, 3, 0));
    EXPECT_EQ(g.textMatrix(1, 3), "main");
    EXPECT_NE(generate().find("PORTB, main, true);"), std::string::npos);
    SharedLabels labels;
    page.CollectPcLabels(labels);
    EXPECT_EQ(labels, SharedLabels{"main"});
    cFrame->setLabels({});
    page.RefreshLabelLists();
    // The cell named a label that no longer exists, so the refresh puts address zero in its place.
    EXPECT_EQ(g.textMatrix(1, 3), "000");
}

TEST_F(RegFilePageTest, LabelsAndFileNamesAreChecked)
{
    auto &page = make<CRegInjectionPage>();
    GridCtrl &g = *page.grid();
    enter(page, 1);
    // A double quote would end the name inside the generated call.
    cBoxes.expect("A file name may not contain a double quote character.", kp::ui::IDOK, "Ordenmark");
    chooseFile(page, 1, "/work/proj/a\"b.txt");
    EXPECT_EQ(g.textMatrix(1, 4), "Browse for Filename");
    cBoxes.expect("A file name may not contain a double quote character.", kp::ui::IDOK);
    // The grid accepts the edit and the page then undoes it, so the call returns true although the
    // name is refused.
    ASSERT_TRUE(g.userEdit(1, 4, "x\".txt"));
    EXPECT_EQ(g.textMatrix(1, 4), "Browse for Filename");
    // Until the row has a file the next row cannot be entered.
    EXPECT_FALSE(g.userMove(2, 0));
    ASSERT_TRUE(g.userEdit(1, 4, "typed.txt"));
    EXPECT_EQ(g.textMatrix(1, 4), "typed.txt");
    // A cancelled dialog changes nothing.
    cFiles.answer(std::nullopt);
    g.userPressButton(1, 4);
    EXPECT_EQ(g.textMatrix(1, 4), "typed.txt");
    EXPECT_EQ(cFiles.requests().back().initialName, "typed.txt");

    ASSERT_TRUE(g.userEdit(1, 0, "IN1"));
    enter(page, 2);
    cBoxes.expect("This label is already being used.", kp::ui::IDOK, "Ordenmark",
                  kp::ui::MB_OK | kp::ui::MB_ICONERROR);
    // The page finds this duplicate among its own rows, whereas CLK1 below is known only to the
    // frame.
    ASSERT_TRUE(g.userEdit(2, 0, "IN1"));
    EXPECT_EQ(g.textMatrix(2, 0), "");
    cFrame->cUsedLabels = {"CLK1"};
    cBoxes.expect("This label is already being used.", kp::ui::IDOK);
    ASSERT_TRUE(g.userEdit(2, 0, "CLK1"));
    cBoxes.expect("A label must start with an alphabetic character.", kp::ui::IDOK);
    ASSERT_TRUE(g.userEdit(2, 0, "_a"));
    EXPECT_EQ(g.textMatrix(2, 0), "");
    // Leaving an empty optional cell shows its placeholder again.
    g.userMove(2, 1);
    EXPECT_EQ(g.textMatrix(2, 0), "(optional)");
}

TEST_F(RegFilePageTest, DeleteAndClear)
{
    auto &page = make<CRegTracePage>();
    GridCtrl &g = *page.grid();
    for (int row = 1; row <= 3; ++row) {
        enter(page, row);
        chooseFile(page, row, "/work/proj/t" + std::to_string(row) + ".txt");
    }
    g.select(2, 1);
    page.DeleteRow();
    EXPECT_EQ(g.textMatrix(2, 4), "t3.txt");
    EXPECT_EQ(page.lastPreparedRow(), 2);
    EXPECT_EQ(g.rows(), 14);
    page.ClearPage();
    EXPECT_EQ(page.lastPreparedRow(), 0);
    EXPECT_EQ(g.rows(), 14);
    EXPECT_EQ(page.GetRowCount(), 1);
    EXPECT_EQ(save(), lines({"## RESPONSEFILE", "&"}));
}

TEST_F(RegFilePageTest, OldLayoutsLoad)
{
    auto &injection = make<CRegInjectionPage>();
    // In this layout trigger and value are one field at the end of the row, and there is no
    // comment. Loading splits "PC = 1FF" into "PC = " and "1FF"; saving writes both in front of
    // the file name and adds an empty comment.
    load(lines({"## STIMULUSFILE", "L1", "REGA", "in.txt", "Dec", "No", "PC = 1FF", "--", "", "REGC", "b.txt", "Raw",
                "Yes", "Demand", "--", "&"}),
         "v1.10.00");
    GridCtrl &g = *injection.grid();
    EXPECT_EQ(g.textMatrix(1, 2), "PC = ");
    EXPECT_EQ(g.textMatrix(1, 3), "1FF");
    EXPECT_EQ(g.rowData(1), 1);
    EXPECT_EQ(g.textMatrix(2, 2), "Demand");
    EXPECT_EQ(g.rowData(2), 0);
    EXPECT_EQ(injection.lastPreparedRow(), 2);
    EXPECT_EQ(save(), lines({"## STIMULUSFILE", "L1", "REGA", "PC = ", "1FF", "in.txt", "Dec", "No", "", "--", "",
                             "REGC", "Demand", "", "b.txt", "Raw", "Yes", "", "--", "&"}));

    // load and save work on the page made last, so from here on they address the trace page.
    auto &trace = make<CRegTracePage>();
    load(lines({"## RESPONSEFILE", "T", "REGC", "o.txt", "SCL", "PC = main", "--", "&"}), "v1.00.01");
    EXPECT_EQ(save(), lines({"## RESPONSEFILE", "T", "REGC", "PC = ", "main", "o.txt", "SCL", "", "--", "&"}));
    EXPECT_NE(generate().find("triggerout(\"o.txt\", formatted_mode, REGC, main);"), std::string::npos);
    // A newer format, a missing section or a cut file leave the page or
    // stop where the data ends.
    const std::string before = save();
    // Reading this empty section would clear the page, so the unchanged save shows that it was
    // refused.
    load(lines({"## RESPONSEFILE", "&"}), "v1.20.51");
    load(lines({"## CLOCK", "&"}));
    EXPECT_EQ(save(), before);
    load("## RESPONSEFILE\nX\nREGA\n");
    // The row breaks off after its second field and is not kept, and the row loaded earlier is
    // gone as well.
    EXPECT_EQ(trace.GetRowCount(), 1);
}

} // namespace
