// The main window: its controls, its start in window mode and the handlers
// of its buttons and boxes.
#include "FormMain.h"

#include "AsmInit.h"
#include "ShellCaptions.h"
#include "ToolBox.h"
#include "UtAssert.h"

#include "ui/Metrics.h"
#include "ui/Services.h"
#include "ui/Ui.h"

using namespace kp::ui;

namespace {

constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;

constexpr uint32_t kGrey = rgb(128, 128, 128);
constexpr uint32_t kBlack = rgb(0, 0, 0);

// Places in character cells of 4 x 8 dialog units, one row high.
DialogItem cell(int id, ControlKind kind, const std::string &text, int column, int row, int columns,
                uint32_t style = 0, const std::string &hint = std::string())
{
    // The Browse button, for example, has column 69, row 1 and 14 columns, which gives x 276, y 8,
    // width 56 and height 8 in dialog units.
    return DialogItem{id, kind, text, column * 4, row * 8, columns * 4, 8, style, hint, ""};
}

void append(std::vector<DialogItem> &items, const std::vector<DialogItem> &more)
{
    items.insert(items.end(), more.begin(), more.end());
}

template <class Kind>
Kind *controlOf(Dialog &dialog, int id)
{
    // A wrong id and a control of another kind both end as a null pointer here, so a template that
    // no longer matches attachControls is caught at start and not at first use.
    auto *control = dynamic_cast<Kind *>(dialog.item(id));
    KY_ASSERT(control != nullptr);
    return control;
}

} // namespace

DialogTemplate TFormMain::formTemplate()
{
    DialogTemplate t;
    t.caption = productCaption();
    // The client area in dialog units; the exact pixels are set on creation.
    t.cx = kWidth * 4 / kDialogBaseUnitX;
    t.cy = kHeight * 8 / kDialogBaseUnitY;
    t.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    using K = ControlKind;
    std::vector<DialogItem> &items = t.items;
    // Tab order is creation order: the source first, the buttons last. The
    // buttons stand clear of the processor list's nine rows when it opens.
    items.push_back(cell(-1, K::Static, "Source File Name:", 1, 0, 20));
    items.push_back(cell(kSourceFile, K::Edit, "", 1, 1, 66, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                         "Enter your source file name."));
    items.push_back(cell(kBrowse, K::PushButton, "&Browse...", 69, 1, 14, WS_TABSTOP, "Look for a source file name."));
    items.push_back(cell(kLogo, K::Picture, "KYASM", 87, 1, 11));
    // The order of the names is a contract. The item index selects the option text in
    // BuildOptionString (1, Hexadecimal, gives " /rHex") and is the number stored in the settings
    // file, so reordering breaks the first and changes the meaning of saved files. Index 0 is
    // Default in all four groups and adds no option. The number of names must equal the count
    // given to attach in attachControls.
    append(items, RadioGroup::items(kDefaultRadix, "Radix:", {"Default", "Hexadecimal", "Decimal", "Octal"}, 4,
                                    3 * 8, 21 * 4, 8, "Override source file radix."));
    append(items, RadioGroup::items(kWarningLevel, "Warning Level:",
                                    {"Default", "All Messages", "Warnings and Errors", "Errors Only"}, 23 * 4, 3 * 8,
                                    27 * 4, 8, "Override source file warning level."));
    append(items, RadioGroup::items(kHexOutput, "Hex Output", {"Default", "INHX8M", "INHX8S", "INHX32"}, 51 * 4,
                                    3 * 8, 16 * 4, 8, "Override source file hex format."));
    append(items, RadioGroup::items(kMacroExpansion, "Macro Expansion:", {"Default", "On", "Off"}, 68 * 4, 3 * 8,
                                    20 * 4, 8, "Override source file macro expansion."));
    // The frame covers rows 10 to 15, and the four boxes below sit inside it on rows 11 to 14. It
    // is only a frame: each box is a separate item with its own id.
    items.push_back(
        DialogItem{kGeneratedFiles, K::GroupBox, "Generated Files:", 4, 10 * 8, 30 * 4, 6 * 8, 0, "", ""});
    items.push_back(cell(kErrorFile, K::CheckBox, "Error File", 3, 11, 27, WS_TABSTOP, "Generate error file."));
    items.push_back(cell(kListFile, K::CheckBox, "List File", 3, 12, 27, WS_TABSTOP, "Generate list file."));
    items.push_back(cell(kCrossReferenceFile, K::CheckBox, "Cross Reference File", 3, 13, 27, WS_TABSTOP,
                         "Generate cross reference file."));
    items.push_back(cell(kObjectFile, K::CheckBox, "Object File", 3, 14, 27, WS_TABSTOP,
                         "Generate object file (for KYLINK)."));
    items.push_back(cell(kCaseSensitive, K::CheckBox, "Case Sensitive", 34, 11, 20, WS_TABSTOP,
                         "Enable/disable case sensitivity on symbols."));
    items.push_back(cell(kEnhancedMode, K::CheckBox, "Extended Mode", 34, 12, 20, WS_TABSTOP,
                         "Enable enhanced mode for applicable processors."));
    items.push_back(cell(-1, K::Static, "Processor:", 57, 10, 14));
    items.push_back(
        cell(kProcessor, K::ComboBox, "", 57, 11, 18, WS_TABSTOP | CBS_DROPDOWN, "Override source file processor."));
    items.push_back(cell(-1, K::Static, "Tab Size:", 57, 13, 14));
    items.push_back(cell(kTabSize, K::SpinBox, "", 57, 14, 8, WS_TABSTOP | WS_BORDER, "Set list file tab size."));
    items.push_back(cell(-1, K::Static, "Extra Options:", 1, 17, 20));
    items.push_back(cell(kExtraOptions, K::Edit, "", 1, 18, 66, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                         "Additional assembly options."));
    items.push_back(cell(kSaveSettings, K::CheckBox, "Save Settings on Exit", 1, 20, 36, WS_TABSTOP,
                         "Save current settings to Kyrandel.INI after Assemble or Exit."));
    items.push_back(cell(kAssemble, K::DefPushButton, "&Assemble", 50, 24, 14, WS_TABSTOP,
                         "Assemble source file and exit."));
    // kExit is IDCANCEL, so Escape arrives as the same command as a click on this button and takes
    // the same way out.
    items.push_back(cell(kExit, K::PushButton, "&Exit", 66, 24, 12, WS_TABSTOP, "Exit KYASM without assembling."));
    items.push_back(cell(kHelp, K::PushButton, "&Help", 80, 24, 12, WS_TABSTOP, "Display help window."));
    items.push_back(cell(kHelpMessage, K::StatusPanel, "", 0, 29, 100));
    return t;
}

TFormMain::TFormMain(MessageSink &messages, std::string iniFile) : cMessages(messages), cIniFile(std::move(iniFile))
{
    // The procedure captures this, so the object must stay at its address for as long as the
    // window lives; copying is deleted for that reason too.
    cForm = createTopLevel<Dialog>(formTemplate(), nullptr,
                                   [this](Dialog &dialog, uint32_t message, WPARAM wParam, LPARAM lParam) {
                                       return formProc(dialog, message, wParam, lParam);
                                   });
    cForm->setRect(Rect{0, 0, kWidth, kHeight});
    // From here on the control pointers and groups are usable. The lines below would go through
    // null pointers if they came earlier.
    attachControls();
    // These starting values equal the defaults ReadSettings uses for missing keys, so the window
    // looks the same with no settings file. Change both places together.
    cDefaultRadix.setItemIndex(0);
    cWarningLevel.setItemIndex(0);
    cHexOutput.setItemIndex(0);
    cMacroExpansion.setItemIndex(0);
    cCaseSensitive->setChecked(true);
    cErrorFile->setChecked(true);
    cListFile->setChecked(true);
    // This box has no key in the settings file, so it is checked at every start, whatever was
    // chosen last time.
    cSaveSettings->setChecked(true);
    // "Default" must stay the first entry: ProcessorExit falls back to index 0, and
    // BuildOptionString compares with this exact word to leave out the processor option.
    cProcessor->addString("Default");
    cProcessor->setCurSel(0);
    // The range is set before the value, so that 8 is judged against 1 to 20.
    cTabSize->setRange(1, 20);
    cTabSize->setValue(8);
    cForm->initialize();
    setFocus(cForm->item(kAssemble));
}

TFormMain::~TFormMain()
{
    // The window may already be gone when the object dies, hence the test. If it still exists it
    // has to go now, because its procedure calls into this object.
    if (isWindow(cForm))
        destroyWindow(cForm);
}

// Looks up each control once and keeps plain pointers, which this class does not delete. They are
// good only while the window exists. The counts given to attach repeat the number of items in
// formTemplate: four, four, four and three.
void TFormMain::attachControls()
{
    cSourceFile = controlOf<Edit>(*cForm, kSourceFile);
    cDefaultRadix.attach(*cForm, kDefaultRadix, 4);
    cWarningLevel.attach(*cForm, kWarningLevel, 4);
    cHexOutput.attach(*cForm, kHexOutput, 4);
    cMacroExpansion.attach(*cForm, kMacroExpansion, 3);
    cCaseSensitive = controlOf<Button>(*cForm, kCaseSensitive);
    cErrorFile = controlOf<Button>(*cForm, kErrorFile);
    cListFile = controlOf<Button>(*cForm, kListFile);
    cCrossReferenceFile = controlOf<Button>(*cForm, kCrossReferenceFile);
    cObjectFile = controlOf<Button>(*cForm, kObjectFile);
    cEnhancedMode = controlOf<Button>(*cForm, kEnhancedMode);
    cProcessor = controlOf<ComboBox>(*cForm, kProcessor);
    cTabSize = controlOf<SpinBox>(*cForm, kTabSize);
    cExtraOptions = controlOf<Edit>(*cForm, kExtraOptions);
    cSaveSettings = controlOf<Button>(*cForm, kSaveSettings);
    cHelpMessage = controlOf<StatusPanel>(*cForm, kHelpMessage);
}

void TFormMain::FormCreate()
{
    // The hint of the control under the mouse, or of the one the keyboard
    // moved to, reaches HelpMessage through the front end, which shows every
    // window's hint in the status panel of that window.
    cForm->setText(productCaption());
    // Listed processors follow "Default", so the list must hold nothing else yet, and a second
    // call would add them twice. The settings are read after the loop because ReadSettings looks
    // for the saved processor among these entries.
    for (int32_t i = 0; i < kProcessorCount; ++i)
        if (kProcessorTable[i].cListed)
            cProcessor->addString(kProcessorTable[i].cName);
    ReadSettings();
}

void TFormMain::centre()
{
    // On the assumed 1024 x 768 screen this gives left (1024 - 600) / 2 = 212 and top (768 - 400)
    // / 2 = 184.
    const int32_t left = (kScreenWidth - kWidth) / 2;
    const int32_t top = (kScreenHeight - kHeight) / 2;
    cForm->setRect(Rect{left, top, left + kWidth, top + kHeight});
}

// ReadSettings calls this too after it sets the box, so that the colour also follows a restored
// choice.
void TFormMain::ObjectFileClick()
{
    // The hex format does not apply to an object file, but the choice stays
    // open: only its text turns grey.
    cHexOutput.setTextColor(cObjectFile->checked() ? kGrey : kBlack);
}

// Checks the processor when the box loses the focus. Text equal to the selected entry is accepted
// as it is; other text is matched with "Default" in any letter case, then in capitals with the
// rest of the list. Without a match the user gets an error and the box returns to Default.
void TFormMain::ProcessorExit()
{
    const int selected = cProcessor->curSel();
    if (selected >= 0 && cProcessor->itemText(selected) == cProcessor->text())
        return;
    const std::string typed = cProcessor->text();
    if (upperCase(typed) == upperCase(cProcessor->itemText(0))) {
        cProcessor->setCurSel(0);
        return;
    }
    const std::string upper = upperCase(typed);
    cProcessor->setText(upper);
    // Starts at 1 because entry 0 was compared above. The comparison is exact and the typed text
    // is in capitals by now, so "abc" finds an entry "ABC"; a processor name with small letters in
    // the table could be picked from the list but not typed.
    for (int i = 1; i < cProcessor->count(); ++i)
        if (cProcessor->itemText(i) == upper) {
            cProcessor->setCurSel(i);
            return;
        }
    cMessages.showError("Illegal processor.  Select a processor from the list.");
    cProcessor->setCurSel(0);
}

void TFormMain::BrowseClick()
{
    FileDialogRequest request;
    request.owner = cForm;
    request.filters = {{"Assembly Source (*.asm)", "*.asm"}, {"All Files (*.*)", "*.*"}};
    request.filterIndex = 1;
    request.initialName = "*.asm";
    // A cancelled dialog gives no value, and the name already in the box stays.
    if (const std::optional<std::string> chosen = chooseFile(request))
        cSourceFile->setText(*chosen);
}

void TFormMain::AssembleClick()
{
    // One start of the program assembles one file.
    if (cAssembling || cEnded)
        return;
    // This test comes before cAssembling is set, so after the error the user can enter a name and
    // press Assemble again.
    if (cSourceFile->text().empty()) {
        cMessages.showError("Must select file a name.");
        return;
    }
    // Set before the callback runs, so a second click during the assembly returns at the top.
    // Nothing in this class clears it again.
    cAssembling = true;
    const std::string options = BuildOptionString();
    if (cRunInStatusWindow)
        cRunInStatusWindow(options, cSourceFile->text());
}

void TFormMain::ExitClick()
{
    ExitProgram();
}

void TFormMain::ExitClose()
{
    ExitProgram();
}

void TFormMain::HelpClick()
{
    if (cShowHelp)
        cShowHelp(0);
}

void TFormMain::ExitProgram()
{
    // The button, Escape and WM_CLOSE all lead here, and the first one wins: a later call neither
    // saves again nor ends the dialog twice.
    if (cEnded)
        return;
    // Saving comes before EndDialog because WriteSettings reads the controls and the window's
    // place. The exit code must have been set by now as well.
    if (cSaveSettings->checked())
        WriteSettings();
    cEnded = true;
    cForm->EndDialog(cExitCode);
}

void TFormMain::EndAtOnce()
{
    // Also turns a later ExitProgram or AssembleClick into a no-op, so the settings stay unsaved.
    cEnded = true;
    cForm->EndDialog(cExitCode);
}

intptr_t TFormMain::formProc(Dialog &, uint32_t message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return 0;
    // Closing by the caption goes through ExitProgram like the Exit button, so the settings are
    // saved here too.
    case WM_CLOSE:
        ExitClose();
        return 1;
    case WM_COMMAND:
        break;
    default:
        return 0;
    }
    const int id = static_cast<int>(loWord(wParam));
    const int32_t code = static_cast<int32_t>(hiWord(wParam));
    // Has to stand before the BN_CLICKED test, which would drop this notification with the other
    // codes.
    if (id == kProcessor && code == CBN_KILLFOCUS) {
        ProcessorExit();
        return 1;
    }
    // Edits, lists and buttons report focus and text changes through the same message; without
    // this test such a code from a button would run its handler.
    if (code != BN_CLICKED)
        return 1;
    switch (id) {
    case kAssemble:
        AssembleClick();
        break;
    case kBrowse:
        BrowseClick();
        break;
    case kExit:
        ExitClick();
        break;
    case kHelp:
        HelpClick();
        break;
    case kObjectFile:
        ObjectFileClick();
        break;
    default:
        break;
    }
    return 1;
}
