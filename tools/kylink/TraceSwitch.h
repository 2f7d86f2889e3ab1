#ifndef KY_TRACESWITCH_H
#define KY_TRACESWITCH_H

// The state of a trace switch that is asked for once per section or per
// relocation entry: the switch is named once, not for every entry, and its
// state is still read each time, so a switch turned on meanwhile counts.
// `name` must be a string that lives as long as the program (a literal).

#include "UtDebug.h"

#include <unordered_map>

inline bool traceOn(const char *name)
{
    static std::unordered_map<const char *, Debug> switches;
    auto found = switches.find(name);
    if (found == switches.end())
        found = switches.try_emplace(name, name).first;
    return bool(found->second);
}

#endif
