#include "Linker.h"

#include "MapFile.h"
#include "OutputFile.h"
#include "RunClock.h"
#include "RunFiles.h"
#include "TextFile.h"
#include "UtAssert.h"
#include "UtDebug.h"
#include "UtError.h"
#include "UtMisc.h"

#include <cstdio>
#include <memory>
#include <string>

Linker::Linker()
{
    // A Linker is one run: the files of an earlier run in this process are
    // no inputs or outputs of this one.
    RunFiles::reset();
    // The output model starts laid out, so a dump before the link shows a
    // consistent header.
    const bool laidOut = cOutput.preWrite();
    KY_ASSERT(laidOut);
}

Linker::~Linker() = default;

std::string Linker::inputKey(size_t input) const
{
    KY_ASSERT(input < cCoff.size());
    return std::to_string(input) + ":" + cCoff[input]->cName;
}

// --- The link request --------------------------------------------------------------

bool Linker::AddMinHeapSize(uint32_t minHeapSize, std::string &error)
{
    if (cMinHeapSizeSet) {
        error = "multiple min heap sizes declared: '" + std::to_string(cMinHeapSize) + "', '" +
                std::to_string(minHeapSize) + "'";
        return false;
    }
    cMinHeapSize = minHeapSize;
    cMinHeapSizeSet = true;
    return true;
}

bool Linker::AddMapFile(const std::string &fileName, std::string &error)
{
    if (!cMapFile.empty()) {
        error = "multiple map files declared: '" + cMapFile + "', '" + fileName + "'";
        return false;
    }
    cMapFile = fileName;
    return true;
}

bool Linker::AddOutputFile(const std::string &fileName, std::string &error)
{
    if (!cOutputFile.empty()) {
        error = "multiple output files declared: '" + cOutputFile + "', '" + fileName + "'";
        return false;
    }
    cOutputFile = fileName;
    return true;
}

namespace {

bool contains(const std::vector<std::string> &list, const std::string &name)
{
    for (const std::string &entry : list)
        if (entry == name)
            return true;
    return false;
}

bool hasMemory(const std::list<Memory> &list, const std::string &name)
{
    for (const Memory &memory : list)
        if (memory.getName() == name)
            return true;
    return false;
}

} // namespace

bool Linker::AddObjectFile(const std::string &fileName, std::string &error)
{
    if (contains(cObjectFile, fileName)) {
        // The misspelling is the message users and scripts know.
        error = "mutliple inclusion of object file '" + fileName + "' ";
        return false;
    }
    cObjectFile.push_back(fileName);
    return true;
}

bool Linker::AddLibraryFile(const std::string &fileName, std::string &error)
{
    if (contains(cLibraryFile, fileName)) {
        error = "mutliple inclusion of library file '" + fileName + "' ";
        return false;
    }
    cLibraryFile.push_back(fileName);
    return true;
}

bool Linker::verifyUnique(const Memory &memory, bool isShareBank, std::string &error) const
{
    const std::string name = memory.getName();
    if (hasMemory(cCodePage, name) || hasMemory(cDataBanks, name) || hasMemory(cAccessBanks, name) ||
        (!isShareBank && hasMemory(cShareBanks, name))) {
        error = "duplicate definition of memory '" + name + "' ";
        return false;
    }
    return true;
}

namespace {

bool overlapsAny(const std::list<Memory> &list, const Memory &memory, std::string &error)
{
    for (const Memory &earlier : list)
        if (memory.overlap(earlier)) {
            error = "memory '" + memory.getName() + "' overlaps memory '" + earlier.getName() + "' ";
            return true;
        }
    return false;
}

} // namespace

bool Linker::verifyCodeNonoverlap(const Memory &memory, std::string &error) const
{
    return !overlapsAny(cCodePage, memory, error);
}

bool Linker::verifyDataNonoverlap(const Memory &memory, std::string &error) const
{
    // Program and data memory are separate address spaces.
    return !overlapsAny(cDataBanks, memory, error) && !overlapsAny(cShareBanks, memory, error) &&
           !overlapsAny(cAccessBanks, memory, error);
}

bool Linker::AddCodePage(const Memory &memory, std::string &error)
{
    if (!verifyUnique(memory, false, error) || !verifyCodeNonoverlap(memory, error))
        return false;
    cCodePage.push_back(memory);
    return true;
}

bool Linker::AddDataBank(const Memory &memory, std::string &error)
{
    if (!verifyUnique(memory, false, error) || !verifyDataNonoverlap(memory, error))
        return false;
    cDataBanks.push_back(memory);
    return true;
}

bool Linker::AddAccessBank(const Memory &memory, std::string &error)
{
    if (!verifyUnique(memory, false, error) || !verifyDataNonoverlap(memory, error))
        return false;
    cAccessBanks.push_back(memory);
    return true;
}

bool Linker::AddShareBank(const Memory &memory, std::string &error)
{
    if (!verifyUnique(memory, true, error) || !verifyDataNonoverlap(memory, error))
        return false;
    // A repeated name is a mirror of one shared region, so it must be as long.
    for (const Memory &mirror : cShareBanks)
        if (mirror.getName() == memory.getName() && mirror.size() != memory.size()) {
            error = "inconsistent length definitions of SHAREBANK '" + memory.getName() + "' ";
            return false;
        }
    cShareBanks.push_back(memory);
    return true;
}

bool Linker::AddSectionDesc(const SectionDesc &section, std::string &error)
{
    for (const SectionDesc &earlier : cSectionDescs)
        if (earlier == section) {
            error = "duplicate definitions of SECTION '" + section.getName() + "' ";
            return false;
        }
    const std::string rom = section.getLoadMemory();
    if (!rom.empty() && !hasMemory(cCodePage, rom)) {
        error = "undefined CODEPAGE '" + rom + "' for SECTION '" + section.getName() + "' ";
        return false;
    }
    const std::string ram = section.getRunMemory();
    if (!ram.empty() && !hasMemory(cDataBanks, ram) && !hasMemory(cShareBanks, ram) &&
        !hasMemory(cAccessBanks, ram)) {
        error = "undefined DATABANK/SHAREBANK '" + ram + "' for SECTION '" + section.getName() + "' ";
        return false;
    }
    cSectionDescs.push_back(section);
    return true;
}

bool Linker::AddStackDesc(const StackDesc &stack, std::string &error)
{
    if (cStackDescSet) {
        error = "multiple STACK definitions ";
        return false;
    }
    const std::string ram = stack.getRunMemory();
    if (!ram.empty() && !hasMemory(cDataBanks, ram) && !hasMemory(cShareBanks, ram) &&
        !hasMemory(cAccessBanks, ram)) {
        error = "undefined DATABANK/SHAREBANK '" + ram + "' for STACK. ";
        return false;
    }
    cStackDesc = stack;
    cStackDescSet = true;
    return true;
}

bool Linker::AddLibPath(const std::string &directory, std::string &)
{
    cLibPath.push_back(directory);
    return true;
}

bool Linker::AddStrip(bool strip, std::string &)
{
    cStrip = strip;
    return true;
}

// --- The driver ----------------------------------------------------------------------

bool Linker::run(std::string &error)
{
    if (cOutputFile.empty())
        cOutputFile = "a.out";

    // Find and read the object files.
    if (!buildCoffs(error))
        return false;
    // Find and read the library files.
    if (!buildLibs(error))
        return false;
    // Refuse outputs that would overwrite each other or an input.
    if (!verifyOutputNames(error))
        return false;
    // Import the library members that define names still undefined.
    if (!importLibraryMembers(error))
        return false;
    // From here on the set of inputs is fixed and no input file is read.
    keepInputImages();
    // Symbol tables that every phase can step through by the aux counts.
    if (!verifySymbolTables(error))
        return false;

    // Fix the target device, its family and word widths; all inputs agree.
    if (!verifyProcessor(error))
        return false;
    // Configuration settings come from one source and one object per address.
    if (!verifyConfigurationSettings(error))
        return false;

    // Merge same-name sections into one set of attributes per name.
    if (!buildSectionAttribs(error))
        return false;
    // Check the SECTION directives against the kinds of their sections.
    if (!verifySectionDesc(error))
        return false;
    // One string table for the whole link.
    mergeStringTbls();
    // Collect the external definitions and the linker's own symbols.
    if (!buildExtSymDef(error)) {
        writeErrorMapFile();
        return false;
    }
    // Bind every external reference to its definition.
    if (!buildExtRefDef(error)) {
        writeErrorMapFile();
        return false;
    }
    // Functions with activation records: the calls, who may be active together, no recursion.
    if (actRecScnExists() && (!buildCallGraph(error) || !buildInterferenceGraph(error)))
        return false;
    // The owner of every activation record; a record nobody owns is refused.
    if (!buildScnActivationRecordMap(error))
        return false;
    // Place every section; the partial map shows the outcome either way.
    if (!mapSections(error)) {
        writeErrorMapFile();
        return false;
    }
    // The partial map of a placement that succeeded is made now and put in
    // place only if the link fails from here on: a successful link replaces
    // it by the complete map, and an interrupted one leaves the old files.
    holdErrorMapFile();
    if (!finishLink(error)) {
        commitErrorMapFile();
        return false;
    }
    // The complete map has replaced it.
    cErrorMap.reset();
    return true;
}

bool Linker::finishLink(std::string &error)
{
    // Record where each input's contribution lies in its section.
    if (!loadSections(error))
        return false;
    // One record for each section of the inputs and of the output: from
    // here on sections are found by number.
    if (!indexSections(error))
        return false;
    // Fill the initialisation table.
    if (!buildInitTable(error))
        return false;

    // Symbol values and line addresses become addresses of the target.
    if (!relocateSymbols(error))
        return false;
    if (!relocateLineInfo(error))
        return false;
    // External and section references take their definitions' values.
    if (!resolveExternals(error))
        return false;
    // TARNA calls stay in the lower half of a page; checked before patching.
    if (!verifyRelocations(error))
        return false;
    // Apply every relocation entry to the section contents.
    if (!patchSections(error))
        return false;

    // From here on the inputs are only read: the output object is built.
    // Section numbers first: the symbols, names and fill sections use them;
    // more sections than a symbol can number are refused at once.
    if (!buildOutputScnNum(error))
        return false;
    // Every input's symbols, renumbered; each input's base is recorded.
    if (!buildOutputSymbolTbl(error))
        return false;
    // Contents of every section, the images and the table.
    if (!buildOutputRawData(error))
        return false;
    // Line numbers of code sections, with the symbol bases added.
    if (!buildOutputLineInfo(error))
        return false;
    // Long image names into the string table before the headers name them.
    if (!addInitScnNames(error))
        return false;
    if (!buildOutputScnHdrs(error))
        return false;
    if (!buildOutputHdrs(error))
        return false;
    // Fill sections for the free locations of CODEPAGEs with a FILL value;
    // an image they would take past its limit is refused before they are made.
    if (!verifyOutputHoles(error))
        return false;
    buildOutputHoles();
    // Counts the file's 16-bit fields cannot hold are refused before
    // anything is written.
    if (!verifyOutputCounts(error))
        return false;
    // Lay the output out; it reports for itself if it cannot.
    if (!cOutput.preWrite())
        return false;
    if (!cOutput.verify()) {
        error = "Internal Coff output file is corrupt.";
        return false;
    }
    // The object and the complete map go into place together, or neither.
    return writeOutputs();
}

bool Linker::writeOutputs()
{
    OutputFile object(cOutputFile);
    if (!object.isOpen()) {
        Error::report(Error::error, "Coff::write()", "Could not open Coff file '" + cOutputFile + "' for writing.",
                      false);
        return false;
    }
    // The writer reports what it could not write.
    if (!cOutput.write(object.file(), 0))
        return false;
    const auto mapFailed = [this] {
        Error::report(Error::error, "MapFile::write()", "Could not open map file '" + cMapFile + "' for writing.",
                      false);
        return false;
    };
    std::unique_ptr<TextFile> map;
    if (!cMapFile.empty()) {
        map = std::make_unique<TextFile>(cMapFile);
        // Written as it is made: the map of a large link is many times the
        // size of the object.
        bool written = map->isOpen();
        if (written)
            MapFile::format(cOutput, calcProgMemSize(), runClockSeconds(),
                            [&](const std::string &piece) { written = written && map->write(piece); });
        if (!written)
            return mapFailed();
    }
    OutputFile *files[] = {&object, map ? &map->output() : nullptr};
    size_t failed = 0;
    if (OutputFile::commitAll(files, map ? 2 : 1, &failed))
        return true;
    if (failed == 0)
        Error::report(Error::error, "Coff::write()", "Coff file '" + cOutputFile + "' could not be written.", false);
    else
        mapFailed();
    return false;
}

uint64_t Linker::calcProgMemSize() const
{
    uint64_t locations = 0;
    for (const Memory &page : cCodePage)
        locations += page.size();
    return locations;
}

int Linker::bytesPerLocation(MemType type) const
{
    KY_ASSERT(type == rom || type == ram);
    const uint16_t width = type == rom ? cRomWidthBits : cRamWidthBits;
    KY_ASSERT(width != 0);
    return (width + 7) / 8;
}

// --- Developer dump -------------------------------------------------------------------

namespace {

void printMemories(std::ostream &out, const char *label, const std::list<Memory> &list)
{
    int row = 0;
    for (const Memory &memory : list) {
        out << label << row++ << "]=\n   ";
        memory.print(out);
    }
    out << '\n';
}

} // namespace

void Linker::print(std::ostream &out)
{
    out << "Linker:\n";
    out << "  cMinHeapSize=" << hexPrint(cMinHeapSize, 4) << '\n';
    out << "  cStackDesc=";
    cStackDesc.print(out);
    out << "  cMapFile=" << cMapFile << '\n';
    out << "  cOutputFile=" << cOutputFile << '\n';
    out << '\n';

    for (size_t i = 0; i < cObjectFile.size(); ++i)
        out << "  cObjectFile[" << i << "]=" << cObjectFile[i] << '\n';
    out << '\n';
    for (size_t i = 0; i < cLibraryFile.size(); ++i)
        out << "  cLibraryFile[" << i << "]=" << cLibraryFile[i] << '\n';
    out << '\n';

    printMemories(out, "  cCodePage[", cCodePage);
    printMemories(out, "  cDataBanks[", cDataBanks);
    printMemories(out, "  cShareBanks[", cShareBanks);
    printMemories(out, "  cAccessBanks[", cAccessBanks);
    int row = 0;
    for (const SectionDesc &section : cSectionDescs) {
        out << "  cSectionDesc[" << row++ << "]=\n   ";
        section.print(out);
    }
    out << '\n';

    for (size_t i = 0; i < cLibPath.size(); ++i)
        out << "  cLibPath[" << i << "]=" << cLibPath[i] << '\n';
    out << '\n';
    out << "  cStrip=" << (cStrip ? 1 : 0) << '\n';

    if (Debug("Linker::print")) {
        for (const auto &coff : cCoff) {
            out << "  cCoff[" << coff->cName << "]=";
            coff->print(out);
            out << '\n';
        }
        out << '\n';
        out << "  cOutput=";
        cOutput.print(out);
        out << '\n';
    }

    out << "------- Linker Internals: \n";
    // A section's facts under the names of the tables they once were.
    for (const ScnRecord *scn : cScn.ordered()) {
        if (!scn->cHasSize)
            continue;
        const std::string &name = scn->cName;
        const bool abs = scn->cHasFlags && scn->cAbs;
        out << "cScnSize[" << name << "]=" << scn->cSize << '\n';
        out << "cScnType[" << name << "]=" << int(scn->type()) << '\n';
        out << "cScnAbs[" << name << "]=" << (abs ? 1 : 0) << '\n';
        out << "cScnShare[" << name << "]=" << (scn->cHasFlags && scn->cShare ? 1 : 0) << '\n';
        out << "cScnAccess[" << name << "]=" << (scn->cHasFlags && scn->cAccess ? 1 : 0) << '\n';
        if (abs) {
            out << "cScnAbsStart[" << name << "]=" << hexPrint(scn->cAbsStart, 4) << '\n';
            out << "cScnAbsSize[" << name << "]=" << hexPrint(scn->cAbsSize, 4) << '\n';
        }
        if (scn->isPlaced())
            out << "cScnMem[" << name << "]=" << scn->cMem->getName() << '\n';
        out << '\n';
    }
}
