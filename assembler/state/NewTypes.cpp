/*
 * Builds the start state of an assembly: all reports enabled, image page 0 present, the run's time
 * read once.
 */
#include "NewTypes.h"

#include <ctime>

AsmState::AsmState(MessageSink &messages, StatusSink &status, AbortPoll &abort, AsmEnv &env)
    : cMessageSink(messages), cStatusSink(status), cAbortPoll(abort), cEnv(env)
{
    diag.cErrorEnabled.fill(true);
    diag.cWarningEnabled.fill(true);
    diag.cMessageEnabled.fill(true);
    // Indexing the map creates the page.
    image.cImage[0];

    opt.cRunTime = env.now();
    std::time_t when = static_cast<std::time_t>(opt.cRunTime);
    std::tm parts{};
    // If the conversion fails, the 1970 defaults stay. tm_year counts from 1900 and tm_mon from 0.
    if (localtime_r(&when, &parts)) {
        opt.cRunYear = parts.tm_year + 1900;
        opt.cRunMonth = parts.tm_mon + 1;
        opt.cRunDay = parts.tm_mday;
        opt.cRunHour = parts.tm_hour;
        opt.cRunMinute = parts.tm_min;
        opt.cRunSecond = parts.tm_sec;
    }
}
