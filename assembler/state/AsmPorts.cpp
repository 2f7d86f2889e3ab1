#include "AsmPorts.h"

#include "OutputFile.h"
#include "RunClock.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <filesystem>

uint32_t SystemEnv::now()
{
    return runClockSeconds();
}

std::optional<std::string> SystemEnv::variable(const std::string &name)
{
    const char *value = std::getenv(name.c_str());
    // A variable that is set but empty still gives a string; only an unset one gives nullopt.
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string SystemEnv::currentDirectory()
{
    std::error_code failure;
    // The error_code overload does not throw, so a working folder that has been deleted gives "."
    // instead.
    std::filesystem::path here = std::filesystem::current_path(failure);
    return failure ? std::string(".") : here.string();
}

namespace {

// The type the language lets a signal handler write and ordinary code read.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int signal)
{
    if (gInterrupted) {
        OutputFile::removeTemporaries();
        // The default action must be back before the raise, or the signal would lead here again.
        // SIGINT is blocked while its handler runs, so the raised one takes effect on return.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gInterrupted = 1;
}

} // namespace

void ConsoleMessageSink::showError(const std::string &text)
{
    if (!cQuiet)
        std::cerr << text << '\n' << std::flush;
}

void ConsoleMessageSink::showWarning(const std::string &text)
{
    if (!cQuiet)
        std::cerr << text << '\n' << std::flush;
}

void ConsoleStatusSink::resetCounts()
{
    cStatus.clear();
    cTotals.clear();
}

void ConsoleStatusSink::showTotals(int32_t errors, int32_t warnings, int32_t warningsSuppressed, int32_t messages,
                                   int32_t messagesSuppressed, uint32_t lines)
{
    // Replaces earlier totals, and ends in a newline because summary() adds none after it.
    cTotals = "Errors: " + std::to_string(errors) + "\nWarnings: " + std::to_string(warnings) + " reported, "
        + std::to_string(warningsSuppressed) + " suppressed\nMessages: " + std::to_string(messages) + " reported, "
        + std::to_string(messagesSuppressed) + " suppressed\nLines Assembled: " + std::to_string(lines) + "\n";
}

std::string ConsoleStatusSink::summary() const
{
    std::string text;
    if (!cStatus.empty())
        text = cStatus + "\n";
    return text + cTotals;
}

void SignalAbortPoll::install()
{
    // Over the temporary files' own handler: the first SIGINT asks the
    // assembly to stop, and the stop removes them.
    OutputFile::installSignalHandlers();
    struct sigaction old{};
    // A process started with SIGINT ignored, as shells do for some background jobs, keeps ignoring
    // it.
    if (sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool SignalAbortPoll::abortRequested()
{
    return gInterrupted != 0;
}

void RecordingStatusSink::resetCounts()
{
    cCalls.push_back("reset");
}

void RecordingStatusSink::setStatusText(const std::string &text)
{
    cCalls.push_back("status " + text);
}

void RecordingStatusSink::setStatusColour(Colour colour)
{
    cCalls.push_back(colour == Colour::Success ? "colour success" : "colour failure");
}

void RecordingStatusSink::setCurrentFile(const std::string &name)
{
    cCalls.push_back("file " + name);
}

void RecordingStatusSink::setProgress(int32_t percent)
{
    cCalls.push_back("progress " + std::to_string(percent));
}

void RecordingStatusSink::showTotals(int32_t errors, int32_t warnings, int32_t warningsSuppressed, int32_t messages,
                                     int32_t messagesSuppressed, uint32_t lines)
{
    cCalls.push_back("totals " + std::to_string(errors) + " " + std::to_string(warnings) + " "
                     + std::to_string(warningsSuppressed) + " " + std::to_string(messages) + " "
                     + std::to_string(messagesSuppressed) + " " + std::to_string(lines));
}

void RecordingStatusSink::showButtons()
{
    cCalls.push_back("buttons");
}

bool ScriptedAbortPoll::abortRequested()
{
    ++cPolls;
    // The count goes up before the test: with cAbortAt 3, polls 1 and 2 answer false, the third
    // and later ones true.
    return cAbortAt != 0 && cPolls >= cAbortAt;
}

std::optional<std::string> FixedEnv::variable(const std::string &name)
{
    // With duplicate names the first entry wins.
    for (const auto &entry : cVariables)
        if (entry.first == name)
            return entry.second;
    return std::nullopt;
}
