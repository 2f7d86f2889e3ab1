#ifndef KY_UTDEBUG_H
#define KY_UTDEBUG_H

#include <map>
#include <string>

// Named developer trace switches. Code builds a handle on the spot and tests
// it; a switch is on when its level is not 0.
class Debug
{
public:
    explicit Debug(const std::string &name);
    Debug(const std::string &name, int level);

    explicit operator bool() const;

    static void cleanup();

private:
    std::string cName;
    static std::map<std::string, int> cSwitch;
};

#endif
