#ifndef KY_VIEWER_LEAFGLASS_H
#define KY_VIEWER_LEAFGLASS_H

#include "TextPaneFactory.h"
#include "ViewerDialog.h"

#include "ui/Window.h"

#include <memory>
#include <optional>
#include <string>

// Every message box of the viewer carries this caption.
inline constexpr const char *kLeafglassCaption = "Leafglass";

// The viewer's start-up and its end: the hidden owner window whose
// destruction ends the program, the text-pane factory and dialog 107.
class Leafglass
{
public:
    Leafglass(TextPaneFactory &panes, std::optional<std::string> scanRoot);
    ~Leafglass();
    Leafglass(const Leafglass &) = delete;
    Leafglass &operator=(const Leafglass &) = delete;

    // Creates the owner window, loads the factory and creates the dialog.
    // Null when the program is to end: a message box has said why, and the
    // owner window is gone or about to go.
    kp::ui::Dialog *start();
    // The owner window has been destroyed: the program's loop ends.
    bool ended() const { return cEnded; }
    // The status the program ends with.
    int exitCode() const { return cExitCode; }

private:
    bool CreateOwnerWindow();
    kp::ui::LRESULT OwnerWndProc(kp::ui::Window &window, uint32_t message, kp::ui::WPARAM wParam,
                                 kp::ui::LPARAM lParam);

    TextPaneFactory &cPanes;
    std::optional<std::string> cScanRoot;
    kp::ui::Window *cOwner = nullptr;
    std::unique_ptr<ViewerDialog> cViewer;
    kp::ui::Dialog *cDialog = nullptr;
    bool cEnded = false;
    int cExitCode = 0;
};

// The program: the dialog in the terminal front end until it is closed.
// The command line is not read; the result is the exit status, always 0.
int runLeafglass();

#endif
