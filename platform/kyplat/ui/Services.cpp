/*
 * Passes message boxes and file dialogs to whichever service is installed, and records owner
 * drawing as a list of operations. Requests are made on the UI thread and handed to the service
 * through a global pointer; without a service a fallback answers. The scripted services use up
 * their queued answers in order and keep every request for later inspection.
 */
#include "ui/Services.h"

#include "ui/Ui.h"

#include <cstdio>

namespace kp::ui {

namespace {

// Neither service is owned here: whoever installs one must keep it alive until it is replaced or
// reset to nullptr.
MessageBoxService *gMessageBoxes = nullptr;
FileDialogService *gFileDialogs = nullptr;

const char *iconWord(uint32_t icon)
{
    switch (icon) {
    case MB_ICONERROR:
        return "Error";
    case MB_ICONQUESTION:
        return "Question";
    case MB_ICONWARNING:
        return "Warning";
    case MB_ICONINFORMATION:
        return "Information";
    default:
        return "";
    }
}

} // namespace

std::vector<int> messageBoxAnswers(uint32_t type)
{
    switch (type & 0xFu) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    default:
        return {IDOK};
    }
}

int defaultMessageBoxAnswer(uint32_t type)
{
    const std::vector<int> answers = messageBoxAnswers(type);
    // A default button the box doesn't have falls back to the first: MB_YESNO with MB_DEFBUTTON3
    // gives index 2 of two answers, hence IDYES.
    const size_t index = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    return answers[index < answers.size() ? index : 0];
}

int messageBox(Window *owner, const std::string &text, const std::string &caption, uint32_t type)
{
    checkUiThread();
    const MessageBoxRequest request{owner, text, caption, type};
    if (gMessageBoxes)
        return gMessageBoxes->show(request);
    const char *icon = iconWord(request.icon());
    // The dash appears only with an icon: caption "Save", a warning icon and text "Full" print
    // "Save - Warning: Full".
    std::fprintf(stderr, "%s%s%s: %s\n", caption.c_str(), *icon ? " - " : "", icon, text.c_str());
    std::fflush(stderr);
    return defaultMessageBoxAnswer(type);
}

void setMessageBoxService(MessageBoxService *service)
{
    gMessageBoxes = service;
}

MessageBoxService *messageBoxService()
{
    return gMessageBoxes;
}

ScriptedMessageBoxes::ScriptedMessageBoxes(std::function<void(const std::string &)> onUnexpected)
    : cOnUnexpected(std::move(onUnexpected))
{
}

void ScriptedMessageBoxes::expect(const std::string &text, int answer, std::optional<std::string> caption,
                                  std::optional<uint32_t> type)
{
    cExpected.push_back(Expectation{text, answer, std::move(caption), type});
}

int ScriptedMessageBoxes::show(const MessageBoxRequest &request)
{
    // Recorded before matching, so shown() includes unexpected boxes too.
    cShown.push_back(request);
    const std::string described = "message box \"" + request.text + "\" captioned \"" + request.caption + "\"";
    if (cExpected.empty()) {
        cOnUnexpected("unexpected " + described);
        return IDCANCEL;
    }
    // Copied, because pop_front destroys the element. A mismatch also uses up its expectation, so
    // the next box is compared with the following one.
    const Expectation next = cExpected.front();
    cExpected.pop_front();
    if (next.text != request.text || (next.caption && *next.caption != request.caption) ||
        (next.type && *next.type != request.type)) {
        cOnUnexpected("expected message box \"" + next.text + "\" but got " + described);
        return IDCANCEL;
    }
    return next.answer;
}

std::optional<std::string> chooseFile(const FileDialogRequest &request)
{
    checkUiThread();
    return gFileDialogs ? gFileDialogs->choose(request) : std::nullopt;
}

void setFileDialogService(FileDialogService *service)
{
    gFileDialogs = service;
}

FileDialogService *fileDialogService()
{
    return gFileDialogs;
}

std::optional<std::string> ScriptedFileDialogs::choose(const FileDialogRequest &request)
{
    cRequests.push_back(request);
    if (cAnswers.empty())
        return std::nullopt;
    // A queued empty answer cancels this dialog, which lets a test cancel one and still answer the
    // next.
    std::optional<std::string> answer = cAnswers.front();
    cAnswers.pop_front();
    return answer;
}

void DrawContext::drawButtonFrame(const Rect &rect, bool pushed)
{
    // Operations stay in the order drawn until clear() is called.
    cOperations.push_back(Operation{Operation::Kind::ButtonFrame, rect, pushed, std::string()});
}

void DrawContext::drawCentredText(const Rect &rect, const std::string &text)
{
    cOperations.push_back(Operation{Operation::Kind::CentredText, rect, false, text});
}

} // namespace kp::ui
