/*
 * Points the platform at a private folder and collects its log lines while the helper objects
 * live, and turns task memory strings into std::string. The constructors change process-wide state
 * that the destructors undo: the environment variable returns to its former value or absence, and
 * the log sink is cleared.
 */
#include "PlatformFixture.h"

#include "com/TaskMem.h"
#include "com/Text16.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kytest {

PlatformRoot::PlatformRoot()
{
    if (const char *old = std::getenv("KY_PLATFORM_ROOT")) {
        cOld = old;
        cHadOld = true;
    }
    setenv("KY_PLATFORM_ROOT", cDir.path().c_str(), 1);
}

PlatformRoot::~PlatformRoot()
{
    if (cHadOld)
        setenv("KY_PLATFORM_ROOT", cOld.c_str(), 1);
    else
        unsetenv("KY_PLATFORM_ROOT");
}

std::string PlatformRoot::registryText() const
{
    return fileExists(cDir.file("registry.txt")) ? readFile(cDir.file("registry.txt")) : std::string();
}

LogCapture::LogCapture()
{
    // The sink holds a pointer to this object, so the destructor must take it out again; the lock
    // covers lines logged from other threads.
    kp::sys::setLogSink([this](const std::string &line) {
        std::lock_guard<std::mutex> lock(cMutex);
        cLines.push_back(line);
    });
}

LogCapture::~LogCapture()
{
    kp::sys::setLogSink(nullptr);
}

std::vector<std::string> LogCapture::lines()
{
    std::lock_guard<std::mutex> lock(cMutex);
    return cLines;
}

// Takes ownership of text, which must not be used after the call.
std::string takeText(char16_t *text)
{
    std::string result = kp::com::toUtf8(text);
    kp::com::CoTaskMemFree(text);
    return result;
}

std::string descriptionOf(kp::com::IErrorInfo &info)
{
    char16_t *description = nullptr;
    EXPECT_EQ(info.GetDescription(&description), kp::com::S_OK);
    return description ? takeText(description) : std::string();
}

} // namespace kytest
