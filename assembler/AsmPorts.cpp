/*
 * Ties the assembler to its surroundings. One set of classes asks the host for the clock, the
 * environment and the directory; the others write each status call down as a line of text, count
 * abort polls or answer variables from a fixed list.
 */
#include "AsmPorts.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

uint32_t SystemEnv::now()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

std::optional<std::string> SystemEnv::variable(const std::string &name)
{
    const char *value = std::getenv(name.c_str());
    // Null means the variable is unset; one set to nothing gives an empty string instead.
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string SystemEnv::currentDirectory()
{
    std::error_code failure;
    std::filesystem::path here = std::filesystem::current_path(failure);
    // An unreadable directory gives "." rather than an exception.
    return failure ? std::string(".") : here.string();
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
    // Counting from zero polls, cAbortAt = 3 answers false twice, then true on the third and later
    // polls; 0 never aborts.
    return cAbortAt != 0 && cPolls >= cAbortAt;
}

std::optional<std::string> FixedEnv::variable(const std::string &name)
{
    for (const auto &entry : cVariables)
        if (entry.first == name)
            return entry.second;
    return std::nullopt;
}
