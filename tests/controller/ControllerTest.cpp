// The stimulus controller on the stand-in IDE and simulator: the host
// protocol, attaching and detaching, device changes, closing, the grid's
// rules and the exact text of fired stimuli.

#include "ControllerFixture.h"

namespace {

using namespace kytest;

TEST_F(ControllerTest, DialogAndGridAreSetUp)
{
    EXPECT_EQ(item(IDC_ATTACH)->text(), "Attach ");
    EXPECT_TRUE(item(IDC_ATTACH)->isEnabled());
    EXPECT_FALSE(item(IDC_DETACH)->isEnabled());
    EXPECT_FALSE(item(IDC_IMPORT)->isEnabled());
    EXPECT_FALSE(cFrame->hasStyle(kp::ui::WS_THICKFRAME));
    EXPECT_EQ(grid().rows(), 10);
    EXPECT_EQ(grid().cols(), 6);
    EXPECT_EQ(grid().textMatrix(0, 2), "Action");
    EXPECT_EQ(grid().textMatrix(1, 5), "Opt Edit");
    EXPECT_EQ(grid().colList(1), "RB0|RB1|RC2|");
    EXPECT_EQ(cDlg->pinList(), "RB0|RB1|RC2|");
    EXPECT_EQ(cIde->titles().back(), "[Untitled]");
    EXPECT_EQ(cDlg->tip().TipList(), (std::vector<std::string>{"Fire Button", "EMPTY_TIP", "EMPTY_TIP", "decimal"}));
    EXPECT_EQ(CStimCtrlDlg::UnitIndex("ic"), 0);
    EXPECT_EQ(CStimCtrlDlg::UnitIndex("sec"), 4);
    EXPECT_EQ(CStimCtrlDlg::UnitIndex("cyc"), -1);
    char16_t *name = nullptr;
    ASSERT_EQ(cDlg->GetTypeName(&name), S_OK);
    EXPECT_EQ(kytest::takeText(name), "Stimulus Controller");
}

TEST_F(ControllerTest, FiringAPulseSendsExactlyThisText)
{
    row(1, "RB0", "Pulse High", "10", "cyc");
    fire(1);
    ASSERT_EQ(cSim->appended().size(), 1u);
    EXPECT_EQ(cSim->appended()[0], "testbench for\"kx100a\" is\n"
                                   "begin\n"
                                   "process is\n"
                                   "begin\n"
                                   "report \"Asynchronous Stimulus Pulse High RB0 fired.\";\n"
                                   "if RB0 == '0' then\n"
                                   "RB0 <= '1';\n"
                                   "wait for 10 ic;\n"
                                   "RB0 <= '0';\n"
                                   "end if;\n"
                                   "wait;\n"
                                   "end process;\n"
                                   "end testbench;\n");
}

TEST_F(ControllerTest, FiredBodiesAndGestures)
{
    row(1, "RC2", "Set High", "", "", "say \"hi\"");
    row(2, "RB1", "Toggle");
    row(3, "RB0", "Set Low");
    row(4, "RB0", "Pulse Low", "5", "ms");
    row(5, "RB0", "");
    fire(1);
    fire(2);
    // Pressed on row 3, released over row 4: nothing.
    grid().userMouseDown(3, 0);
    grid().userMouseUp(4, 0);
    // Pressed, released elsewhere: nothing; a row without action: nothing.
    grid().userMouseDown(3, 0);
    grid().userMouseUp(3, 2);
    fire(5);
    fire(4);
    ASSERT_EQ(cSim->appended().size(), 3u);
    EXPECT_EQ(cSim->appended()[0], wrap("report \"Asynchronous Stimulus RC2: say \"\"hi\"\" fired.\";\nRC2 <= '1';\nwait;\n"));
    EXPECT_EQ(cSim->appended()[1], wrap("report \"Asynchronous Stimulus Toggle RB1 fired.\";\nRB1 <= not RB1;\nwait;\n"));
    EXPECT_EQ(cSim->appended()[2], wrap("report \"Asynchronous Stimulus Pulse Low RB0 fired.\";\nif RB0 == '1' then\n"
                                        "RB0 <= '0';\nwait for 5 ms;\nRB0 <= '1';\nend if;\nwait;\n"));

    // The buttons: ">" on a complete row, pushed while held, empty without action.
    kp::ui::DrawContext context;
    EXPECT_TRUE(grid().drawCell(1, 0, context));
    ASSERT_EQ(context.operations().size(), 2u);
    EXPECT_EQ(context.operations()[1].text, ">");
    context.clear();
    grid().drawCell(5, 0, context);
    EXPECT_EQ(context.operations().size(), 1u);
    context.clear();
    grid().userMouseDown(2, 0);
    grid().drawCell(2, 0, context);
    EXPECT_TRUE(context.operations()[0].pushed);
    EXPECT_FALSE(grid().drawCell(2, 1, context));

    // A simulator that refuses the text.
    cSim->config().failing.insert("AppendSCL");
    cBoxes.expect("Failed to send asynchronous stimulus to simulator.", kp::ui::IDOK, "Stimulus Controller", kError);
    fire(2);
}

TEST_F(ControllerTest, OnlyWellFormedRowsAreSent)
{
    // A malformed pulse is checked before it is fired.
    row(1, "RB0", "Pulse High", "", "cyc");
    cBoxes.expect("Width cannot be null.", kp::ui::IDOK, "Stimulus Controller", kError);
    fire(1);
    row(1, "", "");
    // A typed pin that is not a plain name never reaches the text.
    row(2, "RB0\"; x", "Set High");
    fire(2);
    EXPECT_TRUE(cSim->appended().empty());
    EXPECT_TRUE(grid().userEdit(3, 1, "RB0; evil"));
    EXPECT_EQ(grid().textMatrix(3, 1), "");
    EXPECT_TRUE(grid().userEdit(3, 1, "PORTB.RB3"));
    EXPECT_EQ(grid().textMatrix(3, 1), "PORTB.RB3");
}

TEST_F(ControllerTest, LeavingAPulseLowRowIsValidated)
{
    struct Case
    {
        const char *width, *unit, *message;
        int column;
    } cases[] = {{"", "us", "Width cannot be null.", 3},
                 {"0", "us", "Width cannot be 0.", 3},
                 {"5", "", "Unit must be selected.", 4}};
    int target = 2;
    for (const Case &c : cases) {
        row(1, "RB0", "Pulse Low", c.width, c.unit);
        grid().select(1, 2);
        cBoxes.expect(c.message, kp::ui::IDOK, "Stimulus Controller", kError);
        // A second try for the same target row is let through, so each case aims elsewhere.
        EXPECT_FALSE(grid().userMove(target++, 1)) << c.message;
        EXPECT_EQ(grid().row(), 1);
        EXPECT_EQ(grid().col(), c.column);
    }
    // A width typed as 12a becomes "0".
    row(2, "RB1", "Pulse Low", "", "");
    grid().select(2, 2);
    EXPECT_TRUE(grid().userEdit(2, 3, "12a"));
    EXPECT_EQ(grid().textMatrix(2, 3), "0");
    EXPECT_EQ(grid().textMatrix(2, 4), "cyc");
    // Changing the action to Set Low empties width and units.
    EXPECT_TRUE(grid().userChoose(2, 2, 1));
    EXPECT_EQ(grid().textMatrix(2, 2), "Set Low");
    EXPECT_EQ(grid().textMatrix(2, 3), "");
    EXPECT_EQ(grid().textMatrix(2, 4), "");
}

TEST_F(ControllerTest, RowsGrowAndDeleteKeepsTheCount)
{
    row(1, "RB0", "Set High");
    row(2, "RB1", "Set High");
    EXPECT_TRUE(grid().userEdit(7, 5, "note"));
    EXPECT_EQ(grid().rows(), 20);
    grid().select(1, 1);
    click(IDC_DELETE_ASYNC_ROW);
    EXPECT_EQ(grid().rows(), 20);
    EXPECT_EQ(grid().textMatrix(1, 1), "RB1");
    // The header row is never removed.
    grid().select(0, 1);
    click(IDC_DELETE_ASYNC_ROW);
    EXPECT_EQ(grid().textMatrix(0, 1), "Pin");
}

TEST_F(ControllerTest, AttachAndDetach)
{
    const std::string path = cDir.file("s.scl");
    kytest::writeFile(path, "testbench for \"kx100a\" is\nend testbench;\n");
    cSim->config().failing.insert("AttachSCL");
    cBoxes.expect("Failed to attach SCL file.", kp::ui::IDOK, "Stimulus Controller", kError);
    EXPECT_FALSE(cDlg->AttachSclFile(path));
    EXPECT_EQ(cDlg->sclPath(), "");
    cSim->config().failing.clear();

    cFiles.answer(path);
    click(IDC_ATTACH);
    EXPECT_EQ(cDlg->sclPath(), path);
    EXPECT_EQ(item(IDC_SCL_PATH)->text(), path);
    EXPECT_EQ(kp::sys::currentFolder(), cDir.path());
    EXPECT_FALSE(item(IDC_ATTACH)->isEnabled());
    EXPECT_TRUE(item(IDC_DETACH)->isEnabled());
    EXPECT_TRUE(item(IDC_IMPORT)->isEnabled());
    EXPECT_TRUE(cDlg->requiresSave());
    EXPECT_EQ(cFiles.requests().back().initialFolder, cDir.path());

    click(IDC_DETACH);
    EXPECT_EQ(cDlg->sclPath(), "");
    EXPECT_TRUE(item(IDC_ATTACH)->isEnabled());
    EXPECT_FALSE(item(IDC_IMPORT)->isEnabled());

    // Property 67 = 4 disables Import/Merge.
    cDlg->AttachSclFile(path);
    cIde->config().properties[67] = 4;
    EXPECT_EQ(cDlg->UpdateDevice(), S_OK);
    EXPECT_FALSE(item(IDC_IMPORT)->isEnabled());
}

TEST_F(ControllerTest, DeviceChanges)
{
    cIde->config().deviceName = "KX100B";
    cBoxes.expect("Device has changed and Stimulus Controller will be reset.", kp::ui::IDOK, "Ordenmark",
                  kp::ui::MB_OK | kp::ui::MB_ICONINFORMATION);
    EXPECT_EQ(cDlg->UpdateDevice(), S_OK);
    EXPECT_EQ(cDlg->UpdateDevice(), S_OK); // the same name: nothing

    row(1, "RB0", "Set High");
    cIde->config().deviceName = "kx100b";
    cBoxes.expect("Device has changed and Stimulus Controller will be reset. Do you want to save the current scenario?",
                  kp::ui::IDNO, "Stimulus Controller", kp::ui::MB_YESNO | kp::ui::MB_ICONQUESTION);
    EXPECT_EQ(cDlg->UpdateDevice(), S_OK);
    EXPECT_EQ(grid().textMatrix(1, 1), "");

    cIde->config().failing.insert("GetDevice");
    EXPECT_EQ(cDlg->UpdateDevice(), makeHresult(0x85DD0068u));
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(info.put()), S_OK);
    EXPECT_EQ(kytest::descriptionOf(*info), "Stimulus Controller - NO device");
}

TEST_F(ControllerTest, Titles)
{
    struct Case
    {
        const char *text, *title;
    } cases[] = {{"d:\\projects\\sim\\scenarios\\test.stc", "d:\\...\\test.stc"},
                 {"c:\\a\\b.stc", "c:\\a\\b.stc"},
                 {"/u/proj/sim/x.stc", "/.../x.stc"}};
    for (const Case &c : cases) {
        cDlg->SetTitle(c.text);
        EXPECT_EQ(cIde->titles().back(), c.title);
    }
}

TEST_F(ControllerTest, QueryCloseOffersYesAndNoOnly)
{
    row(1, "RB0", "Set High");
    cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDYES, "Stimulus Controller",
                  kp::ui::MB_YESNO | kp::ui::MB_ICONQUESTION);
    cFiles.answer(std::nullopt);
    EXPECT_EQ(cDlg->QueryClose(), E_FAIL);
    EXPECT_EQ(grid().textMatrix(1, 1), "RB0");
    // Saved as a scenario file, then closed.
    const std::string path = cDir.file("a.stc");
    cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDYES);
    cFiles.answer(path);
    EXPECT_EQ(cDlg->QueryClose(), S_OK);
    EXPECT_EQ(kytest::readFile(path), "## Stimulus Control File: Do not edit!!\r\n## VERSION: " +
                                          ModuleFileVersionText("Cadencer.dll") + "\r\n## FORMAT:  v1.00.00\r\n## DEVICE:  KX100A\r\n\r\n## SCLFILE\r\n\r\n\r\n"
                                          "## ASYNCH\r\nPin\r\nRB0\r\nSet High\r\n\r\n\r\n-1\r\n--\r\n&\r\n");
    EXPECT_EQ(grid().textMatrix(1, 1), "");
}

TEST_F(ControllerTest, ExitThenNoClosesAndCallsBackOnce)
{
    row(1, "RB0", "Set High");
    cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDCANCEL, "Stimulus Controller",
                  kp::ui::MB_YESNOCANCEL | kp::ui::MB_ICONQUESTION);
    click(IDC_EXIT);
    EXPECT_EQ(cIde->removeRequests(), 0);
    cIde->onRemove([this](IToolWindow *) { release(); });
    cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDNO);
    click(IDC_EXIT);
    EXPECT_EQ(cIde->removeRequests(), 1);
    EXPECT_FALSE(cDlg);
    EXPECT_EQ(cCallbacks, 1);
}

TEST_F(ControllerTest, ModeSevenResetsToTenRows)
{
    row(1, "RB0", "Set High");
    EXPECT_TRUE(grid().userEdit(7, 5, "x"));
    EXPECT_EQ(grid().rows(), 20);
    cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDNO);
    EXPECT_EQ(cDlg->SetScenarioModeParam(7, nullptr), S_OK);
    EXPECT_EQ(grid().rows(), 10);
    EXPECT_EQ(grid().textMatrix(7, 5), "");
    EXPECT_EQ(cDlg->SetScenarioMode(1), E_NOTIMPL);
}

} // namespace
