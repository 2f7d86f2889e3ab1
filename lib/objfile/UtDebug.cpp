#include "UtDebug.h"

std::map<std::string, int> Debug::cSwitch;

Debug::Debug(const std::string &name) : cName(name)
{
    cSwitch.try_emplace(cName, 0);
}

Debug::Debug(const std::string &name, int level) : cName(name)
{
    cSwitch[cName] = level;
}

Debug::operator bool() const
{
    // A switch dropped by cleanup() comes back registered and off.
    return cSwitch.try_emplace(cName, 0).first->second != 0;
}

void Debug::cleanup()
{
    cSwitch.clear();
}
