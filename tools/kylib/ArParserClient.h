#ifndef KY_ARPARSERCLIENT_H
#define KY_ARPARSERCLIENT_H

#include <list>
#include <string>

// The receiver of the one command that the librarian's command line names.
class ArParserClient
{
public:
    // The values are fixed: developer dumps and traces print them.
    enum Command { create = 0, list = 1, remove = 2, replace = 3, extract = 4 };

    // True when the command was taken; false with the reason in `error`
    // (which may stay empty) when it was refused.
    virtual bool AddCommand(Command cmd, std::string archive, std::list<std::string> members, std::string &error) = 0;

protected:
    // Nobody owns a receiver through this interface, so it needs no virtual
    // destructor.
    ~ArParserClient() = default;
};

#endif
