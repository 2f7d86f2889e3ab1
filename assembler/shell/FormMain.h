#ifndef KY_FORMMAIN_H
#define KY_FORMMAIN_H

#include "AsmPorts.h"
#include "RadioGroup.h"

#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <cstdint>
#include <functional>
#include <string>

// The settings file: Kyrandel.INI beside the program when the program's
// folder is writable, else in the user's configuration folder.
std::string IniFileName(const std::string &programPath);
// The same for this process's own program file.
std::string IniFileName();

// The assembler's main window: the source file, the options that override
// the source's, the settings kept between runs, and Assemble, Exit and Help.
class TFormMain
{
public:
    enum : int {
        kSourceFile = 101,
        kBrowse = 102,
        kDefaultRadix = 110, // the group; its items follow
        kWarningLevel = 120,
        kHexOutput = 130,
        kMacroExpansion = 140,
        kCaseSensitive = 150,
        kGeneratedFiles = 151,
        kErrorFile = 152,
        kListFile = 153,
        kCrossReferenceFile = 154,
        kObjectFile = 155,
        kEnhancedMode = 156,
        kProcessor = 160,
        kTabSize = 161,
        kExtraOptions = 162,
        kSaveSettings = 163,
        kAssemble = 170,
        kExit = kp::ui::IDCANCEL,
        kHelp = 171,
        kHelpMessage = 172,
        kLogo = 173,
    };
    // The screen the window is centred on when it has no saved place.
    static constexpr int32_t kScreenWidth = 1024;
    static constexpr int32_t kScreenHeight = 768;
    // The client area, in pixels.
    static constexpr int32_t kWidth = 600;
    static constexpr int32_t kHeight = 400;

    static kp::ui::DialogTemplate formTemplate();

    // Creates the window with its controls in their initial state.
    TFormMain(MessageSink &messages, std::string iniFile);
    ~TFormMain();
    TFormMain(const TFormMain &) = delete;
    TFormMain &operator=(const TFormMain &) = delete;

    kp::ui::Dialog &form() const { return *cForm; }

    // What the window hands on: an assembly (Assemble) and the help dialog
    // on a page (Help).
    std::function<void(const std::string &options, const std::string &source)> cRunInStatusWindow;
    std::function<void(int page)> cShowHelp;

    // Window mode: caption, processor list, settings.
    void FormCreate();
    void ReadSettings();
    void WriteSettings();
    std::string BuildOptionString() const;

    // The one way out: saves the settings when asked to, then ends the
    // window with the exit code.
    void ExitProgram();
    // The end that is no way out the user chose: nothing is saved.
    void EndAtOnce();
    void setExitCode(int32_t code) { cExitCode = code; }
    int32_t exitCode() const { return cExitCode; }
    bool ended() const { return cEnded; }

    // Handlers.
    void AssembleClick();
    void BrowseClick();
    void ExitClick();
    void ExitClose();
    void HelpClick();
    void ObjectFileClick();
    void ProcessorExit();

    // The controls.
    kp::ui::Edit *cSourceFile = nullptr;
    RadioGroup cDefaultRadix;
    RadioGroup cWarningLevel;
    RadioGroup cHexOutput;
    RadioGroup cMacroExpansion;
    kp::ui::Button *cCaseSensitive = nullptr;
    kp::ui::Button *cErrorFile = nullptr;
    kp::ui::Button *cListFile = nullptr;
    kp::ui::Button *cCrossReferenceFile = nullptr;
    kp::ui::Button *cObjectFile = nullptr;
    kp::ui::Button *cEnhancedMode = nullptr;
    kp::ui::ComboBox *cProcessor = nullptr;
    kp::ui::SpinBox *cTabSize = nullptr;
    kp::ui::Edit *cExtraOptions = nullptr;
    kp::ui::Button *cSaveSettings = nullptr;
    kp::ui::StatusPanel *cHelpMessage = nullptr;

private:
    intptr_t formProc(kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam);
    void attachControls();
    void centre();

    MessageSink &cMessages;
    std::string cIniFile;
    kp::ui::Dialog *cForm = nullptr;
    int32_t cExitCode = 0;
    bool cEnded = false;
    bool cAssembling = false;
};

#endif
