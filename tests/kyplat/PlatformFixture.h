#ifndef KY_TEST_PLATFORMFIXTURE_H
#define KY_TEST_PLATFORMFIXTURE_H

#include "support/RunProgram.h"

#include "com/Unknown.h"

#include <mutex>
#include <string>
#include <vector>

namespace kytest {

// Points the platform at a fresh private folder (KY_PLATFORM_ROOT) for the
// life of the object, and back at the previous one afterwards.
class PlatformRoot
{
public:
    PlatformRoot();
    ~PlatformRoot();
    PlatformRoot(const PlatformRoot &) = delete;
    PlatformRoot &operator=(const PlatformRoot &) = delete;

    const std::string &path() const { return cDir.path(); }
    std::string registryText() const;

private:
    TempDir cDir;
    std::string cOld;
    bool cHadOld = false;
};

// Collects the platform's log lines instead of printing them.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines();

private:
    std::mutex cMutex;
    std::vector<std::string> cLines;
};

// The text of a string the platform handed out to the caller, whose block
// it frees.
std::string takeText(char16_t *text);

// The description the error information holds; a test failure where it
// gives none.
std::string descriptionOf(kp::com::IErrorInfo &info);

} // namespace kytest

#endif
