/*
 * Turns an exception already caught at a module boundary into a log line and, for boundaryFailure,
 * a result code.
 */
#include "com/Boundary.h"

#include "sys/Log.h"

#include <exception>
#include <new>
#include <string>

namespace kp::com {

namespace {

// Classifies the exception in flight; false for one that is not bad_alloc.
bool describeCurrent(std::string &what)
{
    try {
        // Rethrows the current exception to learn its type, so this must run inside a catch block;
        // with none in flight the process would terminate.
        throw;
    } catch (const std::bad_alloc &) {
        what = "out of memory";
        return true;
    } catch (const std::exception &e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    return false;
}

} // namespace

HRESULT boundaryFailure(const char *where) noexcept
{
    try {
        std::string what;
        const bool outOfMemory = describeCurrent(what);
        sys::logMessage(std::string("exception caught in ") + where + ": " + what);
        return outOfMemory ? E_OUTOFMEMORY : E_FAIL;
    } catch (...) {
        // Building or logging the message can itself throw, and an exception leaving a noexcept
        // function would end the process.
        return E_OUTOFMEMORY;
    }
}

void logCurrentException(const char *where) noexcept
{
    try {
        std::string what;
        describeCurrent(what);
        sys::logMessage(std::string("exception caught in ") + where + ": " + what);
    } catch (...) {
    }
}

} // namespace kp::com
