/*
 * Sends each diagnostic line to a replaceable sink, or to standard error when none is set.
 */
#include "sys/Log.h"

#include <cstdio>
#include <mutex>

namespace kp::sys {

namespace {

std::mutex gLogMutex;
std::function<void(const std::string &)> gSink;

} // namespace

void logMessage(const std::string &line)
{
    // Held while the sink runs, so a sink must not call logMessage or setLogSink: the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gSink) {
        gSink(line);
        return;
    }
    std::fprintf(stderr, "kyplat: %s\n", line.c_str());
    std::fflush(stderr);
}

void setLogSink(std::function<void(const std::string &)> sink)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gSink = std::move(sink);
}

} // namespace kp::sys
