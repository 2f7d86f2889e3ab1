// The first phases of a link: find and read the object and library files,
// and import the library members that define names still undefined.
#include "Linker.h"

#include "FileInfo.h"
#include "RunFiles.h"
#include "UtDebug.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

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
    const Coff::SymbolTbl &table = coff.cSymbolTbl;
    for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1)
        visit(table[i]);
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
    // Every input of the run (objects, libraries, linker scripts and the
    // scripts they include) has been opened by now and is judged by file,
    // not by name: a link, "./" or a second hard link is the same file.
    // A map that would land on the object is refused too, also through a
    // link to an object not yet there. What is not a regular file is left
    // to the opening of that output, which refuses it with its message and
    // never replaces it.
    const struct
    {
        const std::string &name;
        const char *kind;
    } outputs[] = {{cOutputFile, "output file"}, {cMapFile, "map file"}};
    for (const auto &output : outputs) {
        if (output.name.empty())
            continue;
        const RunFiles::Verdict verdict = RunFiles::planOutput(output.name);
        if (verdict.cProblem == RunFiles::Problem::isInput) {
            error = std::string(output.kind) + " '" + output.name + "' is also the input file '" + verdict.cOther +
                    "'.";
            return false;
        }
        if (verdict.cProblem == RunFiles::Problem::isOutput) {
            error = "output file '" + cOutputFile + "' and map file '" + cMapFile + "' are the same file.";
            return false;
        }
    }
    return true;
}

namespace {

// The external names of the inputs, kept up to date as members come in:
// each pass of the import then costs a lookup, not a walk of every input.
// Names are looked up as the inputs hold them, never copied for a lookup.
class NameSets
{
public:
    explicit NameSets(const std::vector<std::unique_ptr<Archive>> &archives)
    {
        // The first library in request order that defines each name; the
        // libraries outlive the import, and so do the names they index.
        size_t names = 0;
        for (const auto &archive : archives)
            names += archive->cSymbols.size();
        cNames.reserve(names);
        for (size_t library = 0; library < archives.size(); ++library)
            for (const auto &entry : archives[library]->cSymbols)
                cNames.try_emplace(entry.first, State{library, false});
    }

    void add(const Coff &coff)
    {
        forEachSymbol(coff, [&](const syment &entry) {
            if (Coff::isExtDefinition(entry))
                define(Coff::nameView(entry, coff.cStringTbl));
        });
        forEachSymbol(coff, [&](const syment &entry) {
            if (!Coff::isExtReference(entry))
                return;
            auto found = cNames.find(Coff::nameView(entry, coff.cStringTbl));
            // Names no library defines stay out: they can never pick a member.
            if (found == cNames.end() || found->second.cDefined || found->second.cLibrary == none)
                return;
            cSupplied.try_emplace(found->first, found->second.cLibrary);
        });
    }

    // A name an input defines; the view is the input's own.
    void define(std::string_view name)
    {
        auto [found, made] = cNames.try_emplace(name, State{none, true});
        if (!made) {
            if (found->second.cDefined)
                return;
            found->second.cDefined = true;
        }
        auto supplied = cSupplied.find(name);
        if (supplied != cSupplied.end())
            cSupplied.erase(supplied);
    }

    // A name just supplied is defined from now on, whatever its member says.
    void markSupplied(const std::string &name)
    {
        auto found = cNames.find(name);
        define(found != cNames.end() ? found->first : std::string_view(cOwnNames.emplace_back(name)));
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
    static constexpr size_t none = SIZE_MAX;
    struct State
    {
        size_t cLibrary;  // the first library that defines the name, or none
        bool cDefined;    // an input defines it
    };
    // The names view the inputs' own tables and symbols and the libraries'
    // indexes, which neither move nor change while members are imported.
    std::unordered_map<std::string_view, State, NameHash, std::equal_to<>> cNames;
    // Undefined names that some library defines, to the first such library.
    std::map<std::string_view, size_t> cSupplied;
    // A name defined only by being supplied, when its member lacks it.
    std::deque<std::string> cOwnNames;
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
        names.markSupplied(symbol);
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
        const Coff::SymbolTbl &table = coff->cSymbolTbl;
        const Coff::AuxKindTbl &kinds = coff->cAuxKind;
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
