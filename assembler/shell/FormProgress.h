#ifndef KY_FORMPROGRESS_H
#define KY_FORMPROGRESS_H

#include "AsmPorts.h"

#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <cstdint>
#include <functional>
#include <string>

// The status window of an assembly: what is being done, the file, the
// gauge and the totals, with Cancel while the assembly runs and OK and Help
// once it is over. It is the driver's status sink and its abort poll.
class TFormProgress : public StatusSink, public AbortPoll
{
public:
    enum : int {
        kCurrentOperation = 201,
        kCurrentFile = 202,
        kProgressBar = 203,
        kNumErrors = 204,
        kNumWarnings = 205,
        kNumWarnMask = 206,
        kNumMessages = 207,
        kNumMessMask = 208,
        kNumLines = 209,
        kOK = kp::ui::IDOK,
        kCancel = kp::ui::IDCANCEL,
        kHelp = 210,
    };

    static kp::ui::DialogTemplate formTemplate();

    // Creates the window, hidden.
    TFormProgress();
    ~TFormProgress() override;
    TFormProgress(const TFormProgress &) = delete;
    TFormProgress &operator=(const TFormProgress &) = delete;

    kp::ui::Dialog &form() const { return *cForm; }
    // Shows the window in front with the focus on Cancel.
    void showForm();

    // What the form hands on: the front end's turn at its input and screen
    // (every 50 ms while the assembly polls, and after every visible
    // change), the way out of the program (OK and closing) and the help
    // dialog (Help).
    std::function<void()> cPump;
    std::function<void()> cOnExit;
    std::function<void()> cOnHelp;

    // StatusSink.
    void resetCounts() override;
    void setStatusText(const std::string &text) override;
    void setStatusColour(Colour colour) override;
    void setCurrentFile(const std::string &name) override;
    void setProgress(int32_t percent) override;
    void showTotals(int32_t errors, int32_t warnings, int32_t warningsSuppressed, int32_t messages,
                    int32_t messagesSuppressed, uint32_t lines) override;
    void showButtons() override;

    // AbortPoll: lets the front end run when its last turn is 50 ms old,
    // then tells whether Cancel was pressed.
    bool abortRequested() override;
    static constexpr int64_t kPumpIntervalMs = 50;
    // The clock is read once in this many polls: a poll comes with every
    // source line and must cost next to nothing.
    static constexpr int32_t kPollsPerClockRead = 64;
    bool cancelled() const { return cCancelled; }
    void clearCancel() { cCancelled = false; }

    // The buttons and closing the window.
    void OKClick();
    void HelpClick();
    void CancelClick();
    void FormClose();

    kp::ui::Window &control(int id) const;
    kp::ui::Gauge &gauge() const;

private:
    intptr_t formProc(kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam);
    void FormCreate();
    void repaint();

    kp::ui::Dialog *cForm = nullptr;
    bool cCancelled = false;
    // What the labels showed last, so that unchanged values cost nothing.
    std::string cLastFile;
    int32_t cLastPercent = -1;
    // The polls until the clock is read again, and when the front end last
    // had its turn from a poll (the first poll always gives it one).
    int32_t cPollsToClockRead = 0;
    int64_t cLastPumpMs = INT64_MIN / 2;
};

#endif
