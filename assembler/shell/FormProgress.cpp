/*
 * Builds the status dialog from a template, writes the progress of an assembly into its controls
 * and turns button clicks into a cancel flag or a callback. Most calls from the driver change a
 * control and then give the front end its turn through cPump, so the change can be seen before the
 * assembly goes on. Cancelling only sets cCancelled, which the assembly learns from
 * abortRequested. Whether Cancel is visible also tells the click and close handlers whether an
 * assembly still runs, so hiding it in showButtons changes what they do.
 */
#include "FormProgress.h"

#include "ShellCaptions.h"
#include "ToolBox.h"
#include "UtAssert.h"

#include "sys/Clock.h"
#include "ui/Ui.h"

using namespace kp::ui;

namespace {

constexpr uint32_t SS_CENTER = 0x0001;
constexpr uint32_t DS_CENTER = 0x0800;
constexpr uint32_t WS_SYSMENU = 0x00080000;

constexpr uint32_t kBlack = rgb(0, 0, 0);
constexpr uint32_t kLime = rgb(0, 255, 0);
constexpr uint32_t kRed = rgb(255, 0, 0);

// Places in character cells of 4 x 8 dialog units.
DialogItem cell(int id, ControlKind kind, const std::string &text, int column, int row, int columns,
                uint32_t style = 0)
{
    // A gauge at column 2, row 3 and 46 columns wide lands at x 8, y 24 with width 184, which ends
    // at column 48 of the form's 50.
    return DialogItem{id, kind, text, column * 4, row * 8, columns * 4, 8, style, "", ""};
}

} // namespace

DialogTemplate TFormProgress::formTemplate()
{
    DialogTemplate t;
    t.caption = statusCaption();
    t.cx = 50 * 4;
    t.cy = 12 * 8;
    t.style = WS_CAPTION | WS_SYSMENU | DS_CENTER;
    using K = ControlKind;
    // Fixed labels take id -1 because nothing looks them up; control() can reach only those with
    // an id of their own. Columns 22 and 34 line up under the Reported and Suppressed headings.
    t.items = {
        cell(kCurrentOperation, K::Static, "", 1, 0, 48, SS_CENTER),
        cell(kCurrentFile, K::Static, "", 1, 1, 48, SS_CENTER),
        cell(kProgressBar, K::Gauge, "", 2, 3, 46),
        cell(-1, K::Static, "Reported:", 22, 5, 11),
        cell(-1, K::Static, "Suppressed:", 34, 5, 12),
        cell(-1, K::Static, "Errors:", 2, 6, 18),
        cell(kNumErrors, K::Static, "", 22, 6, 10),
        cell(-1, K::Static, "Warnings:", 2, 7, 18),
        cell(kNumWarnings, K::Static, "", 22, 7, 10),
        cell(kNumWarnMask, K::Static, "", 34, 7, 10),
        cell(-1, K::Static, "Messages:", 2, 8, 18),
        cell(kNumMessages, K::Static, "", 22, 8, 10),
        cell(kNumMessMask, K::Static, "", 34, 8, 10),
        cell(-1, K::Static, "Lines Assembled:", 2, 9, 18),
        cell(kNumLines, K::Static, "", 22, 9, 10),
        cell(kOK, K::DefPushButton, "&OK", 6, 11, 10, WS_TABSTOP),
        cell(kHelp, K::PushButton, "&Help", 20, 11, 10, WS_TABSTOP),
        cell(kCancel, K::PushButton, "&Cancel", 34, 11, 12, WS_TABSTOP),
    };
    return t;
}

TFormProgress::TFormProgress()
{
    // The handler captures this, so the window must not outlive the form object; the destructor
    // sees to that.
    cForm = createTopLevel<Dialog>(formTemplate(), nullptr,
                                   [this](Dialog &dialog, uint32_t message, WPARAM wParam, LPARAM lParam) {
                                       return formProc(dialog, message, wParam, lParam);
                                   });
    cForm->show(false);
    // Needs cForm set, since control() and gauge() look their items up in it.
    FormCreate();
}

TFormProgress::~TFormProgress()
{
    // The window may already be gone by now, and must not be destroyed twice.
    if (isWindow(cForm))
        destroyWindow(cForm);
}

void TFormProgress::FormCreate()
{
    cForm->setText(statusCaption());
    gauge().setRange(0, 100);
    gauge().setColors(kLime, kBlack);
    control(kOK).show(false);
    control(kHelp).show(false);
}

void TFormProgress::showForm()
{
    // Centred on the screen, which in the terminal is where every window is.
    cForm->show(true);
    setFocus(&control(kCancel));
    repaint();
}

Window &TFormProgress::control(int id) const
{
    Window *window = cForm->item(id);
    KY_ASSERT(window != nullptr);
    return *window;
}

Gauge &TFormProgress::gauge() const
{
    // The lookup is by id alone, so the cast checks that the template really made this item a
    // gauge.
    auto *bar = dynamic_cast<Gauge *>(&control(kProgressBar));
    KY_ASSERT(bar != nullptr);
    return *bar;
}

void TFormProgress::repaint()
{
    // Calling an empty std::function throws, so a form without a pump simply skips the turn.
    if (cPump)
        cPump();
}

void TFormProgress::resetCounts()
{
    for (int id : {kCurrentOperation, kCurrentFile, kNumErrors, kNumWarnings, kNumWarnMask, kNumMessages,
                   kNumMessMask, kNumLines})
        control(id).setText("");
    gauge().setPosition(0);
}

void TFormProgress::setStatusText(const std::string &text)
{
    control(kCurrentOperation).setText(text);
    repaint();
}

void TFormProgress::setStatusColour(Colour colour)
{
    gauge().setColors(colour == Colour::Success ? kLime : kRed, kBlack);
}

void TFormProgress::setCurrentFile(const std::string &name)
{
    // The comparison is made on the upper-cased name, so a name differing only in case counts as
    // unchanged and costs no redraw.
    const std::string shown = upperCase(name);
    if (shown == cLastFile)
        return;
    control(kCurrentFile).setText(shown);
    cLastFile = shown;
    repaint();
}

void TFormProgress::setProgress(int32_t percent)
{
    // cLastPercent starts at -1, so a first report of 0 still gets through.
    if (percent == cLastPercent)
        return;
    gauge().setPosition(percent);
    cLastPercent = percent;
    repaint();
}

void TFormProgress::showTotals(int32_t errors, int32_t warnings, int32_t warningsSuppressed, int32_t messages,
                               int32_t messagesSuppressed, uint32_t lines)
{
    control(kNumErrors).setText(std::to_string(errors));
    control(kNumWarnings).setText(std::to_string(warnings));
    control(kNumWarnMask).setText(std::to_string(warningsSuppressed));
    control(kNumMessages).setText(std::to_string(messages));
    control(kNumMessMask).setText(std::to_string(messagesSuppressed));
    control(kNumLines).setText(std::to_string(lines));
    // One turn for all six labels, not one for each.
    repaint();
}

void TFormProgress::showButtons()
{
    // From here on CancelClick does nothing and FormClose acts as OK.
    control(kCancel).show(false);
    control(kHelp).show(true);
    control(kOK).show(true);
    setFocus(&control(kOK));
}

bool TFormProgress::abortRequested()
{
    // The front end's turn (a look at the terminal and a redraw) costs far
    // more than a source line: given once per line it made an assembly
    // from the window several times slower than from the command line.
    if (cPollsToClockRead > 0) {
        --cPollsToClockRead;
        return cCancelled;
    }
    // This poll reads the clock and the next 63 only count down, which makes one read in 64.
    cPollsToClockRead = kPollsPerClockRead - 1;
    const int64_t now = kp::sys::clock().monotonicMs();
    if (now - cLastPumpMs >= kPumpIntervalMs) {
        // Stamped before the pump, so the 50 ms run from the start of a turn. A turn given by
        // repaint() does not move the stamp.
        cLastPumpMs = now;
        if (cPump)
            cPump();
    }
    // Read after the pump, so a Cancel handled during that turn is answered by this same poll.
    return cCancelled;
}

void TFormProgress::OKClick()
{
    if (cOnExit)
        cOnExit();
}

void TFormProgress::HelpClick()
{
    if (cOnHelp)
        cOnHelp();
}

void TFormProgress::CancelClick()
{
    // Escape reaches a hidden Cancel too; once the assembly is over there
    // is nothing left to cancel.
    if (control(kCancel).isVisible())
        cCancelled = true;
}

void TFormProgress::FormClose()
{
    // While the assembly runs, closing cancels it: the assembly ends at the
    // next line and cleans up its files, and OK ends the program then.
    if (control(kCancel).isVisible())
        CancelClick();
    else
        OKClick();
}

intptr_t TFormProgress::formProc(Dialog &, uint32_t message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return 0;
    case WM_CLOSE:
        FormClose();
        return 1;
    case WM_COMMAND:
        break;
    default:
        return 0;
    }
    // The high word of wParam holds the notification and the low word the control's id.
    // Notifications other than a click are taken and ignored.
    if (static_cast<int32_t>(hiWord(wParam)) != BN_CLICKED)
        return 1;
    switch (loWord(wParam)) {
    case kOK:
        // A click can be reported for a hidden button; while the assembly runs, it must not end
        // the program.
        if (control(kOK).isVisible())
            OKClick();
        break;
    case kHelp:
        if (control(kHelp).isVisible())
            HelpClick();
        break;
    case kCancel:
        CancelClick();
        break;
    default:
        break;
    }
    return 1;
}
