#ifndef KP_UI_SERVICES_H
#define KP_UI_SERVICES_H

#include "ui/Types.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kp::ui {

// ---- Message boxes ----

struct MessageBoxRequest
{
    Window *owner = nullptr;
    std::string text;
    std::string caption;
    uint32_t type = MB_OK; // buttons | icon | default button

    uint32_t buttons() const { return type & 0xFu; }
    uint32_t icon() const { return type & 0xF0u; }
};

// The answers a box of the request's buttons may give, in button order.
std::vector<int> messageBoxAnswers(uint32_t type);
// The answer of the request's default button.
int defaultMessageBoxAnswer(uint32_t type);

class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    // Answers IDOK, IDCANCEL, IDYES or IDNO.
    virtual int show(const MessageBoxRequest &request) = 0;
};

// Shows a box through the service in use: without one installed, the box
// goes to standard error and is answered with its default button, as no
// one can answer it.
int messageBox(Window *owner, const std::string &text, const std::string &caption, uint32_t type);
void setMessageBoxService(MessageBoxService *service);
MessageBoxService *messageBoxService();

// A stand-in for tests: records every box and answers from a queue of
// expectations; a box that was not expected (or does not match the next
// expectation) is reported through `onUnexpected` and answered IDCANCEL.
class ScriptedMessageBoxes : public MessageBoxService
{
public:
    explicit ScriptedMessageBoxes(std::function<void(const std::string &)> onUnexpected);
    // The next box must show this text (and, when given, caption and type).
    void expect(const std::string &text, int answer, std::optional<std::string> caption = std::nullopt,
                std::optional<uint32_t> type = std::nullopt);
    int show(const MessageBoxRequest &request) override;
    const std::vector<MessageBoxRequest> &shown() const { return cShown; }
    size_t pending() const { return cExpected.size(); }

private:
    struct Expectation
    {
        std::string text;
        int answer;
        std::optional<std::string> caption;
        std::optional<uint32_t> type;
    };
    std::function<void(const std::string &)> cOnUnexpected;
    std::deque<Expectation> cExpected;
    std::vector<MessageBoxRequest> cShown;
};

// ---- File dialogs ----

struct FileDialogRequest
{
    bool save = false;
    Window *owner = nullptr;
    std::string title;
    // (description, patterns separated by ";"), e.g. ("Assembly Source (*.asm)", "*.asm").
    std::vector<std::pair<std::string, std::string>> filters;
    int filterIndex = 1; // counted from 1
    std::string defaultExtension;
    std::string initialFolder;
    std::string initialName;
    bool mustExist = false;
    bool overwritePrompt = false;
    bool hideReadOnly = false;
};

class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> choose(const FileDialogRequest &request) = 0;
};

// Through the service in use; without one, every dialog is cancelled.
std::optional<std::string> chooseFile(const FileDialogRequest &request);
void setFileDialogService(FileDialogService *service);
FileDialogService *fileDialogService();

// A stand-in for tests: records every request, answers from a queue
// (nothing queued: cancelled).
class ScriptedFileDialogs : public FileDialogService
{
public:
    void answer(std::optional<std::string> path) { cAnswers.push_back(std::move(path)); }
    std::optional<std::string> choose(const FileDialogRequest &request) override;
    const std::vector<FileDialogRequest> &requests() const { return cRequests; }

private:
    std::deque<std::optional<std::string>> cAnswers;
    std::vector<FileDialogRequest> cRequests;
};

// ---- Owner drawing ----

// What an owner-drawn cell or button draws, recorded: the terminal front
// end renders it, tests read it.
class DrawContext
{
public:
    struct Operation
    {
        enum class Kind { ButtonFrame, CentredText } kind;
        Rect rect;
        bool pushed = false;
        std::string text;
    };

    void drawButtonFrame(const Rect &rect, bool pushed);
    void drawCentredText(const Rect &rect, const std::string &text);
    const std::vector<Operation> &operations() const { return cOperations; }
    void clear() { cOperations.clear(); }

private:
    std::vector<Operation> cOperations;
};

} // namespace kp::ui

#endif
