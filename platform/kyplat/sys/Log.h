#ifndef KP_SYS_LOG_H
#define KP_SYS_LOG_H

#include <functional>
#include <string>

namespace kp::sys {

// Diagnostics of the platform itself (an exception stopped at a boundary, a
// registry file refused): one line each, to standard error unless a sink
// is set. A test sets a sink to see them; an empty sink restores stderr.
void logMessage(const std::string &line);
void setLogSink(std::function<void(const std::string &)> sink);

} // namespace kp::sys

#endif
