#ifndef KY_ASMPORTS_H
#define KY_ASMPORTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What an assembly needs of the world around it: somewhere to show message
// boxes and progress, a way to learn that the user gave up, a clock and the
// environment. The command line and the window shell each implement them;
// tests use the recording versions below, so a process can run any number of
// assemblies side by side.

// The error and warning boxes.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void showError(const std::string &text) = 0;
    virtual void showWarning(const std::string &text) = 0;
};

// The status window's operations.
class StatusSink
{
public:
    enum class Colour { Success, Failure };

    virtual ~StatusSink() = default;
    virtual void resetCounts() = 0;
    virtual void setStatusText(const std::string &text) = 0;
    virtual void setStatusColour(Colour colour) = 0;
    virtual void setCurrentFile(const std::string &name) = 0;
    virtual void setProgress(int32_t percent) = 0;
    virtual void showTotals(int32_t errors, int32_t warnings, int32_t warningsSuppressed, int32_t messages,
                            int32_t messagesSuppressed, uint32_t lines) = 0;
    virtual void showButtons() = 0;
};

// Asked once per source line; true ends the assembly as a user abort.
class AbortPoll
{
public:
    virtual ~AbortPoll() = default;
    virtual bool abortRequested() = 0;
};

// The clock and the process environment.
class AsmEnv
{
public:
    virtual ~AsmEnv() = default;
    // Seconds since 1970.
    virtual uint32_t now() = 0;
    virtual std::optional<std::string> variable(const std::string &name) = 0;
    virtual std::string currentDirectory() = 0;
};

// The run's clock (fixed by SOURCE_DATE_EPOCH), environment and working
// folder of this process.
class SystemEnv : public AsmEnv
{
public:
    uint32_t now() override;
    std::optional<std::string> variable(const std::string &name) override;
    std::string currentDirectory() override;
};

// ---- Console versions, for the command line ----

// The boxes' texts on standard error, one line each; nothing when quiet.
class ConsoleMessageSink : public MessageSink
{
public:
    explicit ConsoleMessageSink(bool quiet) : cQuiet(quiet) {}
    void showError(const std::string &text) override;
    void showWarning(const std::string &text) override;

private:
    bool cQuiet;
};

// Keeps the last status text and the totals for the summary the program
// prints at its end.
class ConsoleStatusSink : public StatusSink
{
public:
    void resetCounts() override;
    void setStatusText(const std::string &text) override { cStatus = text; }
    void setStatusColour(Colour) override {}
    void setCurrentFile(const std::string &) override {}
    void setProgress(int32_t) override {}
    void showTotals(int32_t errors, int32_t warnings, int32_t warningsSuppressed, int32_t messages,
                    int32_t messagesSuppressed, uint32_t lines) override;
    void showButtons() override {}

    // The final status and, when they were shown, the totals; one line each.
    std::string summary() const;

private:
    std::string cStatus;
    std::string cTotals;
};

// Answers true once SIGINT has arrived. install() puts the handler in
// place; a second SIGINT ends the process as the default would, after
// removing the temporary output files.
class SignalAbortPoll : public AbortPoll
{
public:
    static void install();
    bool abortRequested() override;
};

// ---- Recording versions, for tests ----

class RecordingMessageSink : public MessageSink
{
public:
    void showError(const std::string &text) override { cErrors.push_back(text); }
    void showWarning(const std::string &text) override { cWarnings.push_back(text); }

    std::vector<std::string> cErrors;
    std::vector<std::string> cWarnings;
};

// Every call as one line of text, such as "file PROG.ASM" or "progress 50".
class RecordingStatusSink : public StatusSink
{
public:
    void resetCounts() override;
    void setStatusText(const std::string &text) override;
    void setStatusColour(Colour colour) override;
    void setCurrentFile(const std::string &name) override;
    void setProgress(int32_t percent) override;
    void showTotals(int32_t errors, int32_t warnings, int32_t warningsSuppressed, int32_t messages,
                    int32_t messagesSuppressed, uint32_t lines) override;
    void showButtons() override;

    std::vector<std::string> cCalls;
};

// Answers true from the given poll on (counted from 1); 0 never aborts.
class ScriptedAbortPoll : public AbortPoll
{
public:
    explicit ScriptedAbortPoll(uint32_t abortAt = 0) : cAbortAt(abortAt) {}
    bool abortRequested() override;

    uint32_t cAbortAt;
    uint32_t cPolls = 0;
};

// A fixed time, variables and folder.
class FixedEnv : public AsmEnv
{
public:
    uint32_t now() override { return cNow; }
    std::optional<std::string> variable(const std::string &name) override;
    std::string currentDirectory() override { return cDirectory; }

    uint32_t cNow = 0;
    std::vector<std::pair<std::string, std::string>> cVariables;
    std::string cDirectory = "/";
};

#endif
