#include "NewTypes.h"

#include <ctime>

AsmState::AsmState(MessageSink &messages, StatusSink &status, AbortPoll &abort, AsmEnv &env)
    : cMessageSink(messages), cStatusSink(status), cAbortPoll(abort), cEnv(env)
{
    diag.cErrorEnabled.fill(true);
    diag.cWarningEnabled.fill(true);
    diag.cMessageEnabled.fill(true);
    image.cImage[0];

    cRunTime = env.now();
    std::time_t when = static_cast<std::time_t>(cRunTime);
    std::tm parts{};
    if (localtime_r(&when, &parts)) {
        cRunYear = parts.tm_year + 1900;
        cRunMonth = parts.tm_mon + 1;
        cRunDay = parts.tm_mday;
        cRunHour = parts.tm_hour;
        cRunMinute = parts.tm_min;
        cRunSecond = parts.tm_sec;
    }
}
