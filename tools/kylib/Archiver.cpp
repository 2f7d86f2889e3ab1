#include "Archiver.h"

#include "ArFile.h"
#include "Coff.h"
#include "DateText.h"
#include "RunFiles.h"
#include "UtAssert.h"
#include "UtDebug.h"
#include "UtError.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

bool Archiver::AddCommand(Command cmd, std::string archive, std::list<std::string> members, std::string & /*error*/)
{
    if (cHasCmd)
        return false;
    cCmd = cmd;
    cArchive = std::move(archive);
    cMembers = std::move(members);
    cHasCmd = true;
    return true;
}

bool Archiver::run()
{
    if (!cHasCmd)
        return false;
    switch (cCmd) {
    case create:
        return cmdCreate();
    case list:
        return cmdList();
    case remove:
        return cmdDelete();
    case replace:
        return cmdReplace();
    case extract:
        return cmdExtract();
    }
    return false;
}

void Archiver::print(std::ostream &out) const
{
    static const char *const names[] = {"cmdCreate", "cmdList", "cmdDelete", "cmdReplace", "cmdExtract"};
    const int cmd = static_cast<int>(cCmd);
    out << "Archiver:\n";
    out << "  cCmd=" << (cmd >= 0 && cmd <= 4 ? names[cmd] : "undefined") << '\n';
    out << "  cArchive=" << cArchive << '\n';
    out << "  cMembers=\n";
    for (const std::string &member : cMembers)
        out << "    " << member << '\n';
    out << "  cHasCmd=" << (cHasCmd ? 1 : 0) << '\n';
}

std::unique_ptr<Coff> Archiver::readObject(const std::string &typed)
{
    std::unique_ptr<Coff> coff = Coff::read(typed);
    if (!coff)
        return nullptr;
    // The file is read where it was named, but a member is known by its
    // base name alone: the library header ends a name at "/".
    coff->cName = Archive::memberName(typed);
    // The parser lets only object file names of three characters or more
    // through, so the base name is always one a member can carry.
    KY_ASSERT(Archive::isValidMemberName(coff->cName));
    return coff;
}

void Archiver::reportNotMember(const std::string &typed, const char *location) const
{
    Error::report(Error::error, location, "'" + typed + "' is not a member of library '" + cArchive + "'.", false);
}

bool Archiver::cmdCreate()
{
    // The old library, if any, is never read: it is replaced as a whole.
    Archive archive;
    archive.cName = cArchive;
    for (const std::string &typed : cMembers) {
        std::unique_ptr<Coff> coff = readObject(typed);
        if (!coff)
            return false;
        archive.addMember(std::move(coff));
    }
    if (Debug("Archiver::cmdCreate"))
        archive.print(std::cout);
    return overwritesNoMember() && archive.makeSymbols() && archive.write();
}

bool Archiver::cmdList()
{
    std::unique_ptr<Archive> archive = Archive::read(cArchive);
    if (!archive)
        return false;
    if (Error::isQuiet())
        return true;
    for (const auto &member : archive->cCoffs) {
        // Padded as "%-25s" and "%-6d" would pad: a longer field pushes the
        // rest of the line instead of being cut.
        std::string quoted = "'" + member->cName + "'";
        std::string size = std::to_string(member->size());
        quoted.resize(std::max<size_t>(quoted.size(), 25), ' ');
        size.resize(std::max<size_t>(size.size(), 6), ' ');
        std::cout << "Member: " << quoted << "  Size: " << size << " Date: " << dateText(member->cFileHdr.f_timdat)
                  << " \n";
    }
    std::cout.flush();
    return true;
}

bool Archiver::cmdDelete()
{
    std::unique_ptr<Archive> archive = Archive::read(cArchive);
    if (!archive)
        return false;
    // Every name is looked for, so one run reports all that are missing.
    bool allFound = true;
    for (const std::string &typed : cMembers) {
        if (!archive->removeMember(Archive::memberName(typed))) {
            reportNotMember(typed, "Archiver::cmdDelete");
            allFound = false;
        }
    }
    if (!allFound)
        return false;
    return archive->makeSymbols() && archive->write();
}

bool Archiver::cmdReplace()
{
    std::unique_ptr<Archive> archive = Archive::read(cArchive);
    if (!archive)
        return false;
    for (const std::string &typed : cMembers) {
        std::unique_ptr<Coff> coff = readObject(typed);
        if (!coff)
            return false;
        const std::string name = coff->cName;
        // A replaced member keeps its place in the library; a new one goes last.
        if (!archive->replaceMember(name, std::move(coff)))
            archive->addMember(std::move(coff));
    }
    return overwritesNoMember() && archive->makeSymbols() && archive->write();
}

bool Archiver::cmdExtract()
{
    std::unique_ptr<Archive> archive = Archive::read(cArchive);
    if (!archive)
        return false;

    std::vector<Coff *> chosen;
    if (cMembers.empty()) {
        for (const auto &member : archive->cCoffs)
            chosen.push_back(member.get());
    } else {
        bool allFound = true;
        for (const std::string &typed : cMembers) {
            Coff *member = archive->findMember(Archive::memberName(typed));
            if (!member) {
                reportNotMember(typed, "Archiver::cmdExtract");
                allFound = false;
            } else {
                chosen.push_back(member);
            }
        }
        if (!allFound)
            return false;
    }

    // Checked before anything is written: a member named like the library
    // would replace the very file it comes from.
    bool clash = false;
    for (const Coff *member : chosen)
        clash = overwritesLibrary(*member) || clash;
    if (clash)
        return false;

    for (Coff *member : chosen) {
        if (!extractMember(*member))
            return false;
    }
    return true;
}

bool Archiver::overwritesNoMember() const
{
    // Judged by file, so a link or a second name of an object read as a
    // member is caught too; the library an update reads is rewritten on
    // purpose.
    const RunFiles::Verdict verdict = RunFiles::planOutput(cArchive);
    if (verdict.cProblem != RunFiles::Problem::isInput || verdict.cOther == cArchive)
        return true;
    Error::report(Error::error, "Archiver::write",
                  "Library file '" + cArchive + "' would overwrite the object file '" + verdict.cOther + "'.", false);
    return false;
}

bool Archiver::overwritesLibrary(const Coff &member) const
{
    const std::string target = Archive::memberName(member.cName);
    struct stat written {}, library {};
    const bool same = target == cArchive
                      || (stat(target.c_str(), &written) == 0 && stat(cArchive.c_str(), &library) == 0
                          && written.st_dev == library.st_dev && written.st_ino == library.st_ino);
    if (same)
        Error::report(Error::error, "Archiver::cmdExtract",
                      "Member '" + member.cName + "' would overwrite library file '" + cArchive + "'.", false);
    return same;
}

bool Archiver::extractMember(Coff &member) const
{
    if (!Error::isQuiet()) {
        std::cout << "Extracting member '" << member.cName << "'.\n";
        std::cout.flush();
    }
    // A member is written only into the current folder, under its base name.
    // The library reader refuses names that cannot stand there as a file of
    // their own ("", "." and ".."), so none can leave the folder.
    const std::string target = Archive::memberName(member.cName);
    KY_ASSERT(Archive::isValidMemberName(target));
    member.cName = target;
    return member.write();
}
