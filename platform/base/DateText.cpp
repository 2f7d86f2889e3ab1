/*
 * Breaks a time stamp into local calendar fields and prints them through its own tables of English
 * names.
 */
#include "DateText.h"

#include <cstdio>
#include <ctime>

std::string dateText(uint32_t seconds)
{
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // A failed conversion gives a placeholder with the usual 24-character layout.
    if (!localtime_r(&when, &parts))
        return "??? ??? ?? ??:??:?? ????";
    char text[64];
    // tm_year counts from 1900, so 70 prints as 1970.
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", days[parts.tm_wday % 7], months[parts.tm_mon % 12],
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
    return text;
}
