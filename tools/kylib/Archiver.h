#ifndef KY_ARCHIVER_H
#define KY_ARCHIVER_H

#include "ArParserClient.h"

#include <list>
#include <memory>
#include <ostream>
#include <string>

class Coff;

// Keeps the one command of a librarian run and carries it out on the
// library file.
class Archiver final : public ArParserClient
{
public:
    Archiver() = default;

    // Takes the first command; refuses any later one with an empty reason.
    bool AddCommand(Command cmd, std::string archive, std::list<std::string> members, std::string &error) override;

    // Runs the stored command; false when there is none or it failed.
    bool run();

    // Developer dump of the stored command.
    void print(std::ostream &out) const;

private:
    bool cmdCreate();
    bool cmdList();
    bool cmdDelete();
    bool cmdReplace();
    bool cmdExtract();

    // Reads the object file named on the command line and names it as the
    // member it becomes; null after the reader has reported why.
    static std::unique_ptr<Coff> readObject(const std::string &typed);
    void reportNotMember(const std::string &typed, const char *location) const;
    bool extractMember(Coff &member) const;
    // False, after reporting, when the library to be written is one of the
    // object files the command read.
    bool overwritesNoMember() const;
    // True, after reporting, when writing the member would replace the
    // library file itself.
    bool overwritesLibrary(const Coff &member) const;

    Command cCmd = create;
    std::string cArchive;
    std::list<std::string> cMembers;
    bool cHasCmd = false;
};

#endif
