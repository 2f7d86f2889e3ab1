// The first phases of a link: find and read the object and library files,
// and import the library members that define names still undefined.
#include "Linker.h"

#include "FileInfo.h"
#include "UtDebug.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <system_error>

namespace {

// Looks `entry` up: a name with a folder part as written, any other name in
// each of `dirs` in order. The first candidate that exists replaces it.
bool findFile(std::string &entry, const std::vector<std::string> &dirs)
{
    if (FileInfo(entry).hasPath())
        return FileInfo(entry).fileExists();
    for (const std::string &dir : dirs) {
        const std::string candidate = (dir.empty() || dir.back() == '/') ? dir + entry : dir + "/" + entry;
        if (FileInfo(candidate).fileExists()) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

// Every name of a list is searched before any file of it is read.
bool findFiles(std::vector<std::string> &list, const std::vector<std::string> &dirs, std::string &error)
{
    for (std::string &entry : list)
        if (!findFile(entry, dirs)) {
            error = "could not find file '" + entry + "'.";
            return false;
        }
    return true;
}

// Calls visit(entry) for every symbol's own entry of the table, its aux
// entries skipped; an aux count running past the table ends the walk.
template <class Visit>
void forEachSymbol(const Coff &coff, Visit &&visit)
{
    const std::vector<syment> &table = coff.cSymbolTbl;
    for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1)
        visit(table[i]);
}

std::filesystem::path identity(const std::string &name)
{
    std::error_code failed;
    std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(name, failed), failed);
    return failed ? std::filesystem::path(name).lexically_normal() : path;
}

} // namespace

bool Linker::buildCoffs(std::string &error)
{
    if (cObjectFile.empty()) {
        error = "no input object files specified.";
        return false;
    }
    std::vector<std::string> dirs{"."};
    dirs.insert(dirs.end(), cLibPath.begin(), cLibPath.end());
    if (!findFiles(cObjectFile, dirs, error))
        return false;
    for (const std::string &name : cObjectFile) {
        std::unique_ptr<Coff> coff = Coff::read(name);
        // Both failures have been reported by the reader or the check.
        if (!coff || !coff->verify())
            return false;
        cCoff.push_back(std::move(coff));
    }
    return true;
}

bool Linker::buildLibs(std::string &error)
{
    // Libraries are not looked for in the current folder unless the search
    // path names it.
    if (!findFiles(cLibraryFile, cLibPath, error))
        return false;
    for (const std::string &name : cLibraryFile) {
        std::unique_ptr<Archive> library = Archive::read(name);
        if (!library)
            return false;
        cArchives.push_back(std::move(library));
    }
    return true;
}

bool Linker::verifyOutputNames(std::string &error)
{
    const std::filesystem::path output = identity(cOutputFile);
    if (!cMapFile.empty() && identity(cMapFile) == output) {
        error = "output file '" + cOutputFile + "' and map file '" + cMapFile + "' are the same file.";
        return false;
    }
    std::vector<std::string> inputs = cObjectFile;
    inputs.insert(inputs.end(), cLibraryFile.begin(), cLibraryFile.end());
    for (const std::string &input : inputs) {
        const std::filesystem::path path = identity(input);
        if (path == output) {
            error = "output file '" + cOutputFile + "' is also the input file '" + input + "'.";
            return false;
        }
        if (!cMapFile.empty() && path == identity(cMapFile)) {
            error = "map file '" + cMapFile + "' is also the input file '" + input + "'.";
            return false;
        }
    }
    return true;
}

namespace {

// The external names of the inputs, kept up to date as members come in:
// each pass of the import then costs a lookup, not a walk of every input.
class NameSets
{
public:
    explicit NameSets(const std::vector<std::unique_ptr<Archive>> &archives) : cArchives(archives) {}

    void add(const Coff &coff)
    {
        forEachSymbol(coff, [&](const syment &entry) {
            if (Coff::isExtDefinition(entry)) {
                const std::string name = Coff::getName(entry, coff.cStringTbl);
                cDefined.insert(name);
                cSupplied.erase(name);
            }
        });
        forEachSymbol(coff, [&](const syment &entry) {
            if (!Coff::isExtReference(entry))
                return;
            const std::string name = Coff::getName(entry, coff.cStringTbl);
            if (cDefined.count(name) || cSupplied.count(name))
                return;
            // The first library in request order that defines the name.
            for (size_t library = 0; library < cArchives.size(); ++library)
                if (cArchives[library]->hasExtDefinition(name)) {
                    cSupplied.emplace(name, library);
                    break;
                }
        });
    }

    // A name just supplied is defined from now on, whatever its member says.
    void define(const std::string &name)
    {
        cDefined.insert(name);
        cSupplied.erase(name);
    }

    // The smallest undefined name that a library defines, and that library;
    // false when there is none.
    bool next(std::string &name, size_t &library) const
    {
        if (cSupplied.empty())
            return false;
        name = cSupplied.begin()->first;
        library = cSupplied.begin()->second;
        return true;
    }

private:
    const std::vector<std::unique_ptr<Archive>> &cArchives;
    std::set<std::string> cDefined;
    // Undefined names that some library defines, to the first such library.
    // Names no library defines stay out: they can never pick a member.
    std::map<std::string, size_t> cSupplied;
};

} // namespace

bool Linker::importLibraryMembers(std::string &)
{
    NameSets names(cArchives);
    for (const auto &coff : cCoff)
        names.add(*coff);

    std::string symbol;
    size_t library = 0;
    while (names.next(symbol, library)) {
        std::unique_ptr<Coff> member(cArchives[library]->getCoff(symbol));
        // A member is an input like any object file: later phases index
        // into it, so it is checked the same way. The check has reported.
        if (!member || !member->verify())
            return false;
        if (Debug("Linker::importLibraryMembers"))
            std::cout << "Linker::importLibraryMembers() - imported library '" << cArchives[library]->cName
                      << "', member '" << member->cName << "' for symbol '" << symbol << "'.\n";
        names.add(*member);
        names.define(symbol);
        cCoff.push_back(std::move(member));
    }
    return true;
}

void Linker::keepInputImages()
{
    for (const auto &coff : cCoff)
        for (const auto &[name, contents] : coff->cRawData)
            if (contents.size() > 0) {
                cInputImages.push_back(contents);
                break;
            }
}

bool Linker::verifySymbolTables(std::string &error)
{
    for (const auto &coff : cCoff) {
        const std::vector<syment> &table = coff->cSymbolTbl;
        const std::vector<int> &kinds = coff->cAuxKind;
        bool agree = kinds.size() == table.size();
        size_t next = 0;  // the entry the walk by aux counts reaches next
        for (size_t i = 0; agree && i < table.size(); ++i) {
            const bool symbol = kinds[i] == AUX_NONE;
            agree = symbol == (i == next);
            if (symbol)
                next = i + size_t(table[i].n_numaux) + 1;
        }
        if (!agree) {
            error = "file '" + coff->cName + "' has a symbol table whose aux entries do not match their symbols.";
            return false;
        }
    }
    return true;
}
