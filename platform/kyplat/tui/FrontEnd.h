#ifndef KP_TUI_FRONTEND_H
#define KP_TUI_FRONTEND_H

#include "tui/Input.h"
#include "tui/Renderer.h"
#include "tui/Screen.h"
#include "tui/Terminal.h"
#include "ui/Dialog.h"
#include "ui/Services.h"

#include <memory>
#include <optional>
#include <string>

namespace kp::tui {

// Shows the dialogs of the widget model in a text terminal and lets a
// person use them: keys and mouse become messages that pass through the
// queue, its hooks and the dialog keyboard interface; message boxes and
// file dialogs become terminal dialogs; modal runs wait for input or the
// next timer.
class FrontEnd : public ui::ModalDriver, public ui::MessageBoxService, public ui::FileDialogService
{
public:
    FrontEnd();
    ~FrontEnd() override;
    FrontEnd(const FrontEnd &) = delete;
    FrontEnd &operator=(const FrontEnd &) = delete;

    // Takes the terminal and shows `dialog` (created and initialised)
    // until it is destroyed or ended. Without a terminal on standard input
    // and output it says so on standard error and returns false.
    bool run(ui::Dialog &dialog);
    // Takes the terminal for work that pumps by itself (pump()); false
    // without a terminal.
    bool open();
    void close();
    // For long work: reads pending input without waiting, dispatches it
    // and redraws at most every 50 ms.
    void pump();

    bool idle(ui::Window &modal) override;
    int show(const ui::MessageBoxRequest &request) override;
    std::optional<std::string> choose(const ui::FileDialogRequest &request) override;

private:
    // Waits for input (or the next timer) and dispatches it; with a modal
    // window, only until that window ends.
    void waitAndDispatch(int timeoutMs, ui::Window *modal = nullptr);
    void dispatch(const InputEvent &event);
    void redraw(bool force);
    void updateHintPanel(ui::Window *source);

    std::unique_ptr<Terminal> cTerminal;
    Screen cScreen;
    Renderer cRenderer;
    InputDecoder cInput;
    int64_t cLastDraw = -1000;
    int64_t cLastClick = -1000;
    ui::Point cLastClickAt;
    ui::ModalDriver *cOldDriver = nullptr;
    ui::MessageBoxService *cOldBoxes = nullptr;
    ui::FileDialogService *cOldFiles = nullptr;
};

} // namespace kp::tui

#endif
