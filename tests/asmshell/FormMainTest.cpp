// The main window on the widget model: its start from the settings file,
// the option text it builds, the processor box, and the settings written
// back.

#include "ShellFixture.h"

#include "AsmInit.h"
#include "FormMain.h"

#include "ui/Gestures.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <memory>

namespace {

using namespace kp::ui;
using shelltest::ShellTest;

// Drives the main window through the widget model and checks what comes out: control states, the
// option text, recorded messages and the settings file. start() writes the given settings to cIni,
// builds the form on that file, runs FormCreate and pumps until idle, so a test begins with a
// settled window. Tests then set controls directly or by gesture and look at BuildOptionString,
// cMessages or the file. The window stays tied to cIni, so rewriting the file and calling
// ReadSettings loads new values into the same form.
class FormMainTest : public ShellTest
{
protected:
    // A main window started in window mode on the given settings file.
    TFormMain &start(const std::string &settings)
    {
        // The file has to be in place before the form starts, since the controls take their first
        // values from it.
        kytest::writeFile(cIni, settings);
        cForm = std::make_unique<TFormMain>(cMessages, cIni);
        cForm->FormCreate();
        pumpUntilIdle();
        // The reference is good until the next start() or cForm.reset(), which destroys the form
        // behind it.
        return *cForm;
    }
    // Types into the processor box and moves the focus on.
    void typeProcessor(const std::string &text)
    {
        // Typed keys go to the control with the focus, so the box needs it first.
        setFocus(cForm->cProcessor);
        // Without this the typed name would be added to the text already there, such as "Default".
        cForm->cProcessor->setText("");
        gesture::type(text);
        // The typed name is judged once the focus has left the box; the pump then lets any queued
        // work finish before the caller looks at the result.
        setFocus(cForm->cSourceFile);
        pumpUntilIdle();
    }

    // Declared before cForm and so destroyed after it: the form is handed this sink when it is
    // built.
    RecordingMessageSink cMessages;
    // Null until start() fills it; a test that wants to load from disk again resets it first.
    std::unique_ptr<TFormMain> cForm;
};

TEST_F(FormMainTest, EmptySettingsGiveTheDefaultWindowCentred)
{
    TFormMain &form = start("");
    EXPECT_EQ(form.form().text(), "KYASM v4.00 - Tessovar Technology, Inc.");
    EXPECT_EQ(form.cSourceFile->text(), "");
    // Item 0 is "Default" in these four groups. It stands for no override, and BuildOptionString
    // adds nothing for it.
    for (RadioGroup *group : {&form.cDefaultRadix, &form.cWarningLevel, &form.cHexOutput, &form.cMacroExpansion}) {
        EXPECT_EQ(group->itemIndex(), 0);
        EXPECT_EQ(group->button(0).text(), "Default");
    }
    EXPECT_TRUE(form.cErrorFile->checked());
    EXPECT_TRUE(form.cListFile->checked());
    EXPECT_FALSE(form.cCrossReferenceFile->checked());
    EXPECT_FALSE(form.cObjectFile->checked());
    EXPECT_FALSE(form.cEnhancedMode->checked());
    EXPECT_TRUE(form.cCaseSensitive->checked());
    EXPECT_TRUE(form.cSaveSettings->checked());
    EXPECT_EQ(form.cProcessor->text(), "Default");
    EXPECT_EQ(form.cProcessor->curSel(), 0);
    EXPECT_EQ(form.cTabSize->value(), 8);
    // The range matters when settings are loaded too: a stored value outside it ends up at the
    // limit.
    EXPECT_EQ(form.cTabSize->minimum(), 1);
    EXPECT_EQ(form.cTabSize->maximum(), 20);
    EXPECT_EQ(form.cExtraOptions->text(), "");
    // The rectangle is left, top, right, bottom: 600 wide and 400 high, with its middle at (512,
    // 384), the centre of a 1024 by 768 screen.
    EXPECT_EQ(form.form().rect(), (Rect{212, 184, 812, 584}));
    EXPECT_EQ(getFocus(), form.form().item(TFormMain::kAssemble));
    // Black goes with the object file box being off; turning that on makes this text grey.
    EXPECT_EQ(form.cHexOutput.frame().textColor(), rgb(0, 0, 0));

    // "Default", then every listed processor in table order.
    std::vector<std::string> expected = {"Default"};
    // Entries that are not listed are skipped, so a position in the box is not an index into
    // kProcessorTable. Position 1 is the first listed entry, wherever it stands in the table.
    for (int32_t i = 0; i < kProcessorCount; ++i)
        if (kProcessorTable[i].cListed)
            expected.push_back(kProcessorTable[i].cName);
    std::vector<std::string> items;
    for (const ListItem &item : form.cProcessor->items())
        items.push_back(item.text);
    EXPECT_EQ(items, expected);
    // With no listed processor both lists would hold just "Default" and still compare equal, so
    // the table has to supply at least one name.
    EXPECT_GT(items.size(), 1u);
}

TEST_F(FormMainTest, ControlsCarryTheirTextsAndHints)
{
    TFormMain &form = start("");
    // The text is what text() returns, which for an input control is its content: "Default" for
    // the processor box and "8" for the tab size, but a caption for buttons and groups.
    const struct
    {
        int id;
        const char *text;
        const char *hint;
    } controls[] = {
        {TFormMain::kSourceFile, "", "Enter your source file name."},
        {TFormMain::kBrowse, "&Browse...", "Look for a source file name."},
        {TFormMain::kDefaultRadix, "Radix:", "Override source file radix."},
        {TFormMain::kWarningLevel, "Warning Level:", "Override source file warning level."},
        {TFormMain::kHexOutput, "Hex Output", "Override source file hex format."},
        {TFormMain::kMacroExpansion, "Macro Expansion:", "Override source file macro expansion."},
        {TFormMain::kCaseSensitive, "Case Sensitive", "Enable/disable case sensitivity on symbols."},
        {TFormMain::kGeneratedFiles, "Generated Files:", ""},
        {TFormMain::kErrorFile, "Error File", "Generate error file."},
        {TFormMain::kListFile, "List File", "Generate list file."},
        {TFormMain::kCrossReferenceFile, "Cross Reference File", "Generate cross reference file."},
        {TFormMain::kObjectFile, "Object File", "Generate object file (for KYLINK)."},
        {TFormMain::kEnhancedMode, "Extended Mode", "Enable enhanced mode for applicable processors."},
        {TFormMain::kProcessor, "Default", "Override source file processor."},
        {TFormMain::kTabSize, "8", "Set list file tab size."},
        {TFormMain::kExtraOptions, "", "Additional assembly options."},
        {TFormMain::kSaveSettings, "Save Settings on Exit",
         "Save current settings to Kyrandel.INI after Assemble or Exit."},
        {TFormMain::kExit, "&Exit", "Exit KYASM without assembling."},
        {TFormMain::kHelp, "&Help", "Display help window."},
        {TFormMain::kAssemble, "&Assemble", "Assemble source file and exit."},
    };
    for (const auto &control : controls) {
        Window *window = form.form().item(control.id);
        // ASSERT ends the test here on an unknown id, because the next lines dereference the
        // pointer.
        ASSERT_NE(window, nullptr) << control.text;
        EXPECT_EQ(window->text(), control.text);
        // The text is added to the message to tell which row failed, as the loop runs the same
        // check for all of them.
        EXPECT_EQ(window->hint(), control.hint) << control.text;
    }
    // A group's items show the group's hint too, wherever the mouse is.
    EXPECT_EQ(form.cWarningLevel.button(2).text(), "Warnings and Errors");
    EXPECT_EQ(form.cWarningLevel.button(2).hint(), "Override source file warning level.");
    EXPECT_EQ(form.cMacroExpansion.count(), 3);
    EXPECT_EQ(form.cHexOutput.button(3).text(), "INHX32");
    EXPECT_EQ(form.form().item(TFormMain::kHelpMessage)->className(), "StatusPanel");
}

TEST_F(FormMainTest, DefaultSettingsGiveTheDefaultOptionText)
{
    TFormMain &form = start("");
    form.cSourceFile->setText("A.ASM");
    // The six on/off switches are written out even at their defaults, as + or -, while groups and
    // a processor left at "Default" add nothing. The pieces before the extra options end in a
    // space, which is why an empty extra text leaves a trailing one.
    EXPECT_EQ(form.BuildOptionString(), "A.ASM /c+ /y- /e+ /l+ /x- /o- /t8 ");
}

TEST_F(FormMainTest, EachChoiceAddsItsOptionInOrder)
{
    const struct
    {
        // A function rather than a single value, so that one case can change several controls, as
        // the last one does.
        std::function<void(TFormMain &)> set;
        const char *options;
    } cases[] = {
        {[](TFormMain &f) { f.cDefaultRadix.setItemIndex(1); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /rHex /t8 "},
        {[](TFormMain &f) { f.cDefaultRadix.setItemIndex(2); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /rDec /t8 "},
        {[](TFormMain &f) { f.cDefaultRadix.setItemIndex(3); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /rOct /t8 "},
        {[](TFormMain &f) { f.cWarningLevel.setItemIndex(1); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /w0 /t8 "},
        {[](TFormMain &f) { f.cWarningLevel.setItemIndex(2); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /w1 /t8 "},
        {[](TFormMain &f) { f.cWarningLevel.setItemIndex(3); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /w2 /t8 "},
        {[](TFormMain &f) { f.cHexOutput.setItemIndex(1); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /aINHX8M /t8 "},
        {[](TFormMain &f) { f.cHexOutput.setItemIndex(2); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /aINHX8S /t8 "},
        {[](TFormMain &f) { f.cHexOutput.setItemIndex(3); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /aINHX32 /t8 "},
        {[](TFormMain &f) { f.cMacroExpansion.setItemIndex(1); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /m+ /t8 "},
        {[](TFormMain &f) { f.cMacroExpansion.setItemIndex(2); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /m- /t8 "},
        {[](TFormMain &f) { f.cCaseSensitive->setChecked(false); }, "A.ASM /c- /y- /e+ /l+ /x- /o- /t8 "},
        {[](TFormMain &f) { f.cEnhancedMode->setChecked(true); }, "A.ASM /c+ /y+ /e+ /l+ /x- /o- /t8 "},
        {[](TFormMain &f) { f.cErrorFile->setChecked(false); }, "A.ASM /c+ /y- /e- /l+ /x- /o- /t8 "},
        {[](TFormMain &f) { f.cListFile->setChecked(false); }, "A.ASM /c+ /y- /e+ /l- /x- /o- /t8 "},
        {[](TFormMain &f) { f.cCrossReferenceFile->setChecked(true); }, "A.ASM /c+ /y- /e+ /l+ /x+ /o- /t8 "},
        {[](TFormMain &f) { f.cObjectFile->setChecked(true); }, "A.ASM /c+ /y- /e+ /l+ /x- /o+ /t8 "},
        {[](TFormMain &f) { f.cTabSize->setValue(20); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /t20 "},
        {[](TFormMain &f) { f.cExtraOptions->setText("/q /dX=1"); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /t8 /q /dX=1"},
        {[](TFormMain &f) { f.cProcessor->setText("2R1044"); }, "A.ASM /c+ /y- /e+ /l+ /x- /o- /p2R1044 /t8 "},
        // Everything at once keeps the order: switches, radix, warnings,
        // hex, macros, processor, tabs, extra options.
        {[](TFormMain &f) {
             // The groups are set in the reverse of their order in the text. The order of the
             // options therefore comes from BuildOptionString and not from the order of the
             // changes.
             f.cMacroExpansion.setItemIndex(2);
             f.cHexOutput.setItemIndex(3);
             f.cWarningLevel.setItemIndex(2);
             f.cDefaultRadix.setItemIndex(3);
             f.cProcessor->setText("2R1044");
             f.cCaseSensitive->setChecked(false);
             f.cEnhancedMode->setChecked(true);
             f.cErrorFile->setChecked(false);
             f.cListFile->setChecked(false);
             f.cCrossReferenceFile->setChecked(true);
             f.cObjectFile->setChecked(true);
             f.cTabSize->setValue(4);
             f.cExtraOptions->setText("/q");
         },
         "A.ASM /c- /y+ /e- /l- /x+ /o+ /rOct /w1 /aINHX32 /m- /p2R1044 /t4 /q"},
    };
    TFormMain &form = start("");
    for (const auto &c : cases) {
        // Reading the empty file again puts the controls back to their defaults, so that no case
        // sees the changes of the one before. Without it the /rOct of the third case would still
        // stand in the fourth.
        form.ReadSettings();
        // Set after the reload, because the source name is itself a setting and would be replaced
        // by it.
        form.cSourceFile->setText("A.ASM");
        c.set(form);
        EXPECT_EQ(form.BuildOptionString(), c.options);
    }
}

TEST_F(FormMainTest, LongTextsAreNotCut)
{
    TFormMain &form = start("");
    // 300 characters, more than a buffer of 256 would hold.
    const std::string source(300, 'S');
    form.cSourceFile->setText(source);
    form.cExtraOptions->setText("/d" + std::string(300, 'X'));
    const std::string options = form.BuildOptionString();
    EXPECT_EQ(options.substr(0, 300), source);
    // The extra options come last with no space after them, so the final 302 characters are "/d"
    // plus the 300 X. Were the text shorter than that, the unsigned subtraction would wrap and
    // substr would throw.
    EXPECT_EQ(options.substr(options.size() - 302), "/d" + std::string(300, 'X'));
}

TEST_F(FormMainTest, SettingsAreReadByTheirRules)
{
    TFormMain &form = start("[KYASMWIN]\r\n"
                            "ErrorFile=on\r\n"      // only "ON" is on
                            "ListFile=OFF\r\n"
                            "XrefFile=ON\r\n"
                            "Radix=x\r\n"           // no number: the default
                            "WarningLevel=2\r\n"
                            "HexOutput=9\r\n"       // no item of the group: the default
                            "MacroExpansion=-1\r\n" // no item either
                            "TabSize=50\r\n"        // the spin box keeps its range
                            "Processor=2R1044\r\n"
                            "Top=10\r\n"
                            "Left=20\r\n");
    // The default for this box is on, so a value other than "ON" does not fall back to the
    // default: it counts as off. Just a missing key gives the default.
    EXPECT_FALSE(form.cErrorFile->checked());
    EXPECT_FALSE(form.cListFile->checked());
    EXPECT_TRUE(form.cCrossReferenceFile->checked());
    EXPECT_EQ(form.cDefaultRadix.itemIndex(), 0);
    EXPECT_EQ(form.cWarningLevel.itemIndex(), 2);
    EXPECT_EQ(form.cHexOutput.itemIndex(), 0);
    EXPECT_EQ(form.cMacroExpansion.itemIndex(), 0);
    // 50 is brought down to the maximum of 20, not put back to the default of 8.
    EXPECT_EQ(form.cTabSize->value(), 20);
    EXPECT_EQ(form.cProcessor->text(), "2R1044");
    // The stored name is selected in the list as well as shown, so the selection and the text
    // agree from the start.
    EXPECT_EQ(form.cProcessor->itemText(form.cProcessor->curSel()), "2R1044");
    // Left and top come from the file and the size stays 600 by 400: 20 + 600 = 620 and 10 + 400 =
    // 410.
    EXPECT_EQ(form.form().rect(), (Rect{20, 10, 620, 410}));
}

TEST_F(FormMainTest, ObjectFileGreysTheHexOutputTextOnly)
{
    TFormMain &form = start("");
    gesture::click(*form.cObjectFile);
    EXPECT_TRUE(form.cObjectFile->checked());
    // Both the group's frame and its buttons have to change colour, as each has a text of its own.
    EXPECT_EQ(form.cHexOutput.frame().textColor(), rgb(128, 128, 128));
    EXPECT_EQ(form.cHexOutput.button(1).textColor(), rgb(128, 128, 128));
    // Still usable.
    EXPECT_TRUE(form.cHexOutput.button(2).isReachable());
    // The grey is a colour and not a disabled state: a click still selects the item.
    gesture::click(form.cHexOutput.button(2));
    EXPECT_EQ(form.cHexOutput.itemIndex(), 2);
    gesture::click(*form.cObjectFile);
    EXPECT_EQ(form.cHexOutput.frame().textColor(), rgb(0, 0, 0));

    // A loaded setting greys it as well.
    kytest::writeFile(cIni, "[KYASMWIN]\r\nObjectFile=ON\r\n");
    // Here the box changes by loading and not by a click, so the grey must follow its state
    // whichever way that was set.
    form.ReadSettings();
    EXPECT_EQ(form.cHexOutput.button(0).textColor(), rgb(128, 128, 128));
}

TEST_F(FormMainTest, TheProcessorBoxTakesListedNamesOnly)
{
    TFormMain &form = start("");
    // Position 0 is "Default", so 3 is the third listed processor. Taking the name from the box
    // keeps the test free of any particular table content.
    const std::string listed = form.cProcessor->itemText(3);
    std::string lower = listed;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A name without letters would be the same in lower case and would prove nothing about case.
    ASSERT_NE(lower, listed);

    typeProcessor(lower);
    EXPECT_EQ(form.cProcessor->curSel(), 3);
    // The match ignores case, and the box then shows the name as the list spells it, so the option
    // text gets that spelling too.
    EXPECT_EQ(form.cProcessor->text(), listed);

    // "Default" is matched like any other entry, without regard to case and without a message.
    typeProcessor("default");
    EXPECT_EQ(form.cProcessor->curSel(), 0);
    EXPECT_EQ(form.cProcessor->text(), "Default");
    EXPECT_TRUE(cMessages.cErrors.empty());

    typeProcessor("nosuchpart");
    ASSERT_EQ(cMessages.cErrors, (std::vector<std::string>{"Illegal processor.  Select a processor from the list."}));
    // A refused name does not stay in the box, nor does the earlier choice come back: the
    // selection goes to "Default".
    EXPECT_EQ(form.cProcessor->curSel(), 0);
    EXPECT_EQ(form.cProcessor->text(), "Default");

    // An entry chosen from the list is left alone.
    gesture::chooseComboItem(*form.cProcessor, 5);
    // Leaving the box runs the same check as after typing; a chosen entry has to pass it unchanged
    // and without a second message.
    setFocus(form.cSourceFile);
    pumpUntilIdle();
    EXPECT_EQ(form.cProcessor->curSel(), 5);
    EXPECT_EQ(cMessages.cErrors.size(), 1u);
}

TEST_F(FormMainTest, AssembleWantsASourceName)
{
    TFormMain &form = start("");
    std::vector<std::pair<std::string, std::string>> runs;
    // Takes the place of the assembly run and notes what it was given. It captures a local by
    // reference, so it may be called only while this test body runs.
    form.cRunInStatusWindow = [&](const std::string &options, const std::string &source) {
        runs.emplace_back(options, source);
    };
    gesture::click(*form.form().item(TFormMain::kAssemble));
    EXPECT_EQ(cMessages.cErrors, (std::vector<std::string>{"Must select file a name."}));
    // The missing name is reported before anything starts, and the window stays open for another
    // try.
    EXPECT_TRUE(runs.empty());

    form.cSourceFile->setText("B.ASM");
    // Enter in the source box presses the default button, Assemble.
    setFocus(form.cSourceFile);
    gesture::keyDown(VK_RETURN);
    // ASSERT, because runs[0] is read next.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, "B.ASM /c+ /y- /e+ /l+ /x- /o- /t8 ");
    // The source name is handed over on its own as well as at the head of the option text, so the
    // receiver need not parse it out.
    EXPECT_EQ(runs[0].second, "B.ASM");
    // One start assembles one file.
    gesture::click(*form.form().item(TFormMain::kAssemble));
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(FormMainTest, BrowseOffersAssemblySourcesFirst)
{
    TFormMain &form = start("");
    form.cSourceFile->setText("OLD.ASM");
    // Answers are used in the order they are queued: the first dialog is cancelled, the second
    // returns a name.
    cFiles.answer(std::nullopt);
    cFiles.answer("/work/src/NEW.ASM");
    gesture::click(*form.form().item(TFormMain::kBrowse));
    // Cancelling keeps the name that was there before.
    EXPECT_EQ(form.cSourceFile->text(), "OLD.ASM");
    gesture::click(*form.form().item(TFormMain::kBrowse));
    EXPECT_EQ(form.cSourceFile->text(), "/work/src/NEW.ASM");
    ASSERT_EQ(cFiles.requests().size(), 2u);
    const FileDialogRequest &request = cFiles.requests()[0];
    EXPECT_FALSE(request.save);
    // The dialog starts from the pattern, not from the OLD.ASM in the source box.
    EXPECT_EQ(request.initialName, "*.asm");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.filters, (std::vector<std::pair<std::string, std::string>>{
                                   {"Assembly Source (*.asm)", "*.asm"}, {"All Files (*.*)", "*.*"}}));
}

TEST_F(FormMainTest, WriteThenReadRestoresEveryControlAndKeepsOtherSections)
{
    // A foreign section and an unknown key in the form's own section are there to show that
    // writing leaves both in place.
    TFormMain &form = start("[Other]\r\nKeep=this\r\n[KYASMWIN]\r\nUnknown=stays\r\n");
    form.cSourceFile->setText("/src/PROG.ASM");
    // The values set from here on differ from the defaults, so a setting lost on the way would
    // come back as its default and fail the checks below.
    form.cDefaultRadix.setItemIndex(2);
    form.cWarningLevel.setItemIndex(3);
    form.cHexOutput.setItemIndex(1);
    form.cErrorFile->setChecked(false);
    form.cListFile->setChecked(false);
    form.cCrossReferenceFile->setChecked(true);
    form.cObjectFile->setChecked(true);
    form.cCaseSensitive->setChecked(false);
    form.cEnhancedMode->setChecked(true);
    form.cMacroExpansion.setItemIndex(2);
    form.cProcessor->setText("2R1044");
    form.cTabSize->setValue(3);
    form.cExtraOptions->setText("/dA=1 /q");
    // Only Top and Left are stored, so the rectangle keeps the usual size: 630 - 30 = 600 and 440
    // - 40 = 400. Another size would not come back after the reload.
    form.form().setRect(Rect{30, 40, 630, 440});
    form.WriteSettings();

    const std::string written = kytest::readFile(cIni);
    // Compared byte for byte: new keys follow the existing ones in their section in a fixed order,
    // and lines end in CR LF.
    EXPECT_EQ(written, "[Other]\r\nKeep=this\r\n[KYASMWIN]\r\nUnknown=stays\r\n"
                       "SourceFile=/src/PROG.ASM\r\nRadix=2\r\nWarningLevel=3\r\nHexOutput=1\r\n"
                       "ErrorFile=OFF\r\nListFile=OFF\r\nXrefFile=ON\r\nObjectFile=ON\r\nCaseSensitive=OFF\r\n"
                       "EnhancedMode=ON\r\nMacroExpansion=2\r\nProcessor=2R1044\r\nTabSize=3\r\n"
                       "ExtraOptions=/dA=1 /q\r\nTop=40\r\nLeft=30\r\n");

    // Ends the first window before a second one starts on the same file. The reference form must
    // not be used after this.
    cForm.reset();
    TFormMain again(cMessages, cIni);
    again.FormCreate();
    EXPECT_EQ(again.cSourceFile->text(), "/src/PROG.ASM");
    EXPECT_EQ(again.cDefaultRadix.itemIndex(), 2);
    EXPECT_EQ(again.cWarningLevel.itemIndex(), 3);
    EXPECT_EQ(again.cHexOutput.itemIndex(), 1);
    EXPECT_FALSE(again.cErrorFile->checked());
    EXPECT_FALSE(again.cListFile->checked());
    EXPECT_TRUE(again.cCrossReferenceFile->checked());
    EXPECT_TRUE(again.cObjectFile->checked());
    // The grey text is not stored; it follows from ObjectFile=ON.
    EXPECT_EQ(again.cHexOutput.frame().textColor(), rgb(128, 128, 128));
    EXPECT_FALSE(again.cCaseSensitive->checked());
    EXPECT_TRUE(again.cEnhancedMode->checked());
    EXPECT_EQ(again.cMacroExpansion.itemIndex(), 2);
    EXPECT_EQ(again.cProcessor->text(), "2R1044");
    EXPECT_EQ(again.cTabSize->value(), 3);
    EXPECT_EQ(again.cExtraOptions->text(), "/dA=1 /q");
    EXPECT_EQ(again.form().rect(), (Rect{30, 40, 630, 440}));
    // Item numbers turn into options again: radix 2 gives /rDec and hex 1 gives /aINHX8M. Warning
    // item 3 gives /w2, one less than its position, because item 0 is "Default".
    EXPECT_EQ(again.BuildOptionString(),
              "/src/PROG.ASM /c- /y+ /e- /l- /x+ /o+ /rDec /w2 /aINHX8M /m- /p2R1044 /t3 /dA=1 /q");
}

TEST_F(FormMainTest, AValueCannotAddLinesToTheSettingsFile)
{
    TFormMain &form = start("");
    // Written as it stands, this value would end its own line and open a new section with a key in
    // it.
    form.cSourceFile->setText("A.ASM\r\n[Evil]\r\nX=1");
    form.WriteSettings();
    const std::string written = kytest::readFile(cIni);
    // Including the line end in the search proves that the value stops at its first line break.
    EXPECT_NE(written.find("SourceFile=A.ASM\r\n"), std::string::npos);
    EXPECT_EQ(written.find("Evil"), std::string::npos);
}

TEST_F(FormMainTest, ExitSavesOnlyWhenAskedTo)
{
    TFormMain &form = start("");
    form.cSaveSettings->setChecked(false);
    form.cSourceFile->setText("X.ASM");
    gesture::click(*form.form().item(TFormMain::kExit));
    EXPECT_TRUE(form.ended());
    EXPECT_EQ(form.exitCode(), 0);
    // The file is still the empty one that start() wrote, so nothing was saved.
    EXPECT_EQ(kytest::readFile(cIni), "");

    // The Save Settings box is not itself stored, so this window starts with it checked although
    // the first one had it off.
    TFormMain second(cMessages, cIni);
    second.FormCreate();
    second.cSourceFile->setText("Y.ASM");
    // Escape is the Exit button's key.
    setFocus(second.cSourceFile);
    gesture::keyDown(VK_ESCAPE);
    EXPECT_TRUE(second.ended());
    // With the box left checked, leaving by the same way out writes the file.
    EXPECT_NE(kytest::readFile(cIni).find("SourceFile=Y.ASM\r\n"), std::string::npos);

    // Closing the window takes the same way out.
    TFormMain third(cMessages, cIni);
    third.FormCreate();
    // A sent message is handled before the call returns, so the result can be checked at once
    // without pumping.
    sendMessage(&third.form(), WM_CLOSE);
    EXPECT_TRUE(third.ended());
}

TEST_F(FormMainTest, SettingsFileLiesBesideTheProgramWhenItsFolderIsWritable)
{
    // The canonical path is absolute and free of symbolic links; the expected names below are
    // built from this one string.
    const std::string folder = std::filesystem::canonical(cTemp.path()).string();
    // The last part of the program path is replaced by the settings file name.
    EXPECT_EQ(IniFileName(folder + "/kyasmwin"), folder + "/Kyrandel.INI");
    // A bare name lies in the current folder.
    if (::access(".", W_OK) == 0) {
        // Checked only when the current folder can be written, since otherwise another place is
        // chosen. The result has no "./" in front.
        EXPECT_EQ(IniFileName("kyasmwin"), "Kyrandel.INI");
    }

    // A folder that cannot be written (here: one that does not exist).
    const char *old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the later setenv and unsetenv calls may invalidate the pointer
    // getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    EXPECT_EQ(IniFileName(folder + "/missing/kyasmwin"), folder + "/config/kyrandel/Kyrandel.INI");
    // Without this variable the place is .config under the home folder.
    unsetenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    // The expected path can be formed only from an absolute HOME, so the check is skipped when
    // there is none.
    if (home && home[0] == '/') {
        EXPECT_EQ(IniFileName(folder + "/missing/kyasmwin"), std::string(home) + "/.config/kyrandel/Kyrandel.INI");
    }
    // Here old is used only as a flag, since its text may be gone. If the variable was not set
    // before, it stays unset, so later tests find the environment as it was.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);

    // The settings folder is made when the settings are written.
    TFormMain form(cMessages, folder + "/config/kyrandel/Kyrandel.INI");
    // The form is started on a file that does not exist, which must not keep it from starting.
    form.FormCreate();
    form.WriteSettings();
    // The file can exist only if both the config folder and the one below it are there.
    EXPECT_TRUE(kytest::fileExists(folder + "/config/kyrandel/Kyrandel.INI"));
}

} // namespace
