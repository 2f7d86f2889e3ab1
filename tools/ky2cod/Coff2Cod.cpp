// The COD model of a linked object file: directories, code blocks and
// memory map by page, source names and the two symbol tables.

#include "Coff2Cod.h"

#include "RunFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Coff.h"
#include "FileInfo.h"
#include "TextFile.h"
#include "UtError.h"
#include "UtMisc.h"
#include "Version.h"
#include "qdproc.h"
#include "scnaddr.h"

namespace {

// The object's name with the folder kept and the extension replaced.
std::string besideObject(const std::string &coffName, const char *extension)
{
    const FileInfo info(coffName);
    std::string name;
    if (info.hasPath()) {
        name = info.path();
        // The root folder keeps its single slash.
        if (name != "/")
            name += '/';
    }
    return name + info.basename() + extension;
}

int deviceOf(const Coff &coff)
{
    return convertDvsProcType(static_cast<uint16_t>(coff.cOptHdr.proc_type & 0xFFFF));
}

uint32_t bytesPerWord(const Coff &coff)
{
    return (uint32_t(getRomWidth(deviceOf(coff))) + 7) / 8;
}

// The aux_file entry of the ".file" symbol at `index`, if it has one.
bool fileAux(const Coff &coff, uint32_t index, aux_file &aux)
{
    if (coff.cSymbolTbl[index].n_numaux == 0 || size_t(index) + 1 >= coff.cSymbolTbl.size())
        return false;
    aux = asAux<aux_file>(coff.cSymbolTbl[index + 1]);
    return true;
}

} // namespace

Coff2Cod::Coff2Cod() = default;
Coff2Cod::~Coff2Cod() = default;

std::string Coff2Cod::codFileName(const std::string &coffName)
{
    return besideObject(coffName, ".cod");
}

std::string Coff2Cod::listFileName(const std::string &coffName)
{
    return besideObject(coffName, ".lst");
}

Cod *Coff2Cod::transform(Coff &coff, int32_t pageLength, bool noListing)
{
    cPageLength = pageLength;
    cLineCount = 0;

    // A processor the device database does not know is the file's fault, so
    // it is refused here rather than stopping the program in a lookup.
    const uint16_t procType = static_cast<uint16_t>(coff.cOptHdr.proc_type & 0xFFFF);
    if (!isDvsProcTypeSupported(procType)) {
        Error::report(Error::error, "Coff2Cod::transform()",
                      "Coff file '" + coff.cName + "' names an unknown processor type " + hexPrint(procType, 2) + ".",
                      false);
        return nullptr;
    }
    // Outputs lie beside the object under its base name. Each is judged by
    // file, not by name: one that is the object (through a link or a second
    // name) would be overwritten by its own conversion, and what is not a
    // regular file is never replaced.
    const std::string outputs[] = {codFileName(coff.cName), noListing ? std::string() : listFileName(coff.cName)};
    for (const std::string &output : outputs) {
        if (output.empty())
            continue;
        const RunFiles::Verdict verdict = RunFiles::planOutput(output);
        if (verdict.cProblem == RunFiles::Problem::isInput || verdict.cProblem == RunFiles::Problem::isOutput) {
            Error::report(Error::error, "Coff2Cod::transform()",
                          "Output file '" + output + "' would overwrite the " +
                              (verdict.cProblem == RunFiles::Problem::isInput ? "input" : "output") + " file '" +
                              verdict.cOther + "'.",
                          false);
            return nullptr;
        }
        if (!verdict) {
            Error::report(Error::error, "Coff2Cod::transform()",
                          (&output == &outputs[0] ? "Could not open Cod file '" : "Could not open list file '") +
                              output + "' for writing.",
                          false);
            return nullptr;
        }
    }

    buildLineMap(coff);
    createDirectory(coff);
    if (!createRawDataAndMemoryMap(coff))
        return nullptr;
    if (!createSourceFileInfo(coff))
        return nullptr;
    createSymbolTables(coff);
    if (!noListing && !createListFile(coff))
        return nullptr;
    return this;
}

void Coff2Cod::buildLineMap(Coff &coff)
{
    // Code sections only: ROM data has no source lines to list.
    for (const auto &[name, header] : coff.cScnHdr) {
        if (Coff::getScnType(header) != Coff::text)
            continue;
        auto lines = coff.cLineInfo.find(name);
        if (lines == coff.cLineInfo.end())
            continue;
        for (const coff_lineno &entry : lines->second)
            cLine[entry.l_srcndx][entry.l_lnno].push_back(LstLine(name, entry));
    }
}

void Coff2Cod::createDirectory(Coff &coff)
{
    cDirectories.push_back(Directory());
    Directory &first = cDirectories.front();
    Directory::setText(first.Source, first.SourceLen, Directory::SOURCE_SIZE, codFileName(coff.cName));
    Directory::setText(first.Version, first.VersionLen, Directory::VERSION_SIZE, Version::coff2cod_short());
    Directory::setText(first.Notice, first.NoticeLen, Directory::NOTICE_SIZE, Version::notice());
    Directory::setText(first.Processor, first.ProcessorLen, Directory::PROCESSOR_SIZE,
                       getDvsProcName(deviceOf(coff)));
    first.IsExtended = (coff.cFileHdr.f_flags & F_EXTENDED) ? 1 : 0;
}

bool Coff2Cod::createRawDataAndMemoryMap(Coff &coff)
{
    const uint32_t bpw = bytesPerWord(coff);
    cRawData.emplace_back();
    cMemoryMaps.emplace_back();
    cLineInfos.emplace_back();

    std::vector<ScnAddr> sections;
    for (const auto &[name, header] : coff.cScnHdr) {
        const Coff::ScnType kind = Coff::getScnType(header);
        auto contents = coff.cRawData.find(name);
        if ((kind == Coff::text || kind == Coff::romdata) && contents != coff.cRawData.end() &&
            contents->second.size() != 0)
            sections.push_back(ScnAddr(name, header.s_paddr));
    }
    if (sections.empty()) {
        Error::report(Error::error, "Coff2Cod::createRawDataAndMemoryMap()",
                      "Coff file '" + coff.cName + "' must contain at least one 'code' or 'romdata' section.", false);
        return false;
    }
    std::stable_sort(sections.begin(), sections.end(), scnaddr_less);

    for (const ScnAddr &section : sections) {
        const Data &contents = coff.cRawData.at(section.cName);
        const uint64_t first = uint64_t(section.cAddress) * bpw;
        const uint64_t last = first + contents.size() - 1;
        // Byte addresses are 32-bit in the format; wrapping would file the
        // code at the wrong place.
        if (last > 0xFFFFFFFFu) {
            Error::report(Error::error, "Coff2Cod::createRawDataAndMemoryMap()",
                          "Coff file '" + coff.cName + "' section '" + section.cName +
                              "' lies beyond the program memory a COD file can hold.",
                          false);
            return false;
        }
        const uint32_t firstPage = uint32_t(first >> 16), lastPage = uint32_t(last >> 16);
        while (cDirectories.size() <= lastPage) {
            Directory directory;
            directory.HighAddr = static_cast<int16_t>(cDirectories.size());
            cDirectories.push_back(directory);
            cRawData.emplace_back();
            cMemoryMaps.emplace_back();
            cLineInfos.emplace_back();
        }
        uint32_t taken = 0;  // bytes of the contents copied so far
        for (uint32_t page = firstPage; page <= lastPage; ++page) {
            const uint32_t start = page == firstPage ? uint32_t(first & 0xFFFF) : 0;
            const uint32_t end = page == lastPage ? uint32_t(last & 0xFFFF) : 0xFFFF;
            // A section of odd length still fills its last word.
            cMemoryMaps[page].push_back(
                MemoryMap(static_cast<int16_t>(start), static_cast<int16_t>(end + ((end + 1) % bpw))));
            for (uint32_t b = start >> 9; b <= end >> 9; ++b) {
                const uint32_t from = b == start >> 9 ? start % COD_BLOCK_SIZE : 0;
                const uint32_t to = b == end >> 9 ? end % COD_BLOCK_SIZE : COD_BLOCK_SIZE - 1;
                Block &block = cRawData[page][int32_t(b)];  // created zero-filled on first use
                std::copy(contents.bytes() + taken, contents.bytes() + taken + (to - from + 1), block.bytes() + from);
                taken += to - from + 1;
            }
        }
    }
    return true;
}

bool Coff2Cod::createSourceFileInfo(Coff &coff)
{
    for (size_t i = 0; i < coff.cSymbolTbl.size(); i += 1 + size_t(coff.cSymbolTbl[i].n_numaux)) {
        aux_file aux;
        if (coff.cSymbolTbl[i].n_sclass != C_FILE || !fileAux(coff, uint32_t(i), aux) || (aux.x_flags & 1))
            continue;
        const std::string name = Coff::getName(aux, coff.cStringTbl);
        if (name.size() >= SourceName::MAX_LENGTH) {
            Error::report(Error::error, "Coff2Cod::createSourceFileInfo()",
                          "Source file '" + name + "' name exceeds file format maximum of " +
                              std::to_string(SourceName::MAX_LENGTH - 1) + " characters.",
                          false);
            return false;
        }
        cFileIndex[int32_t(i)] = int32_t(cSourceNames.size());
        cSourceNames.push_back(SourceName(name));
    }
    return true;
}

void Coff2Cod::createSymbolTables(Coff &coff)
{
    for (size_t i = 0; i < coff.cSymbolTbl.size(); i += 1 + size_t(coff.cSymbolTbl[i].n_numaux)) {
        const syment &entry = coff.cSymbolTbl[i];
        if ((entry.n_sclass != C_EXT && entry.n_sclass != C_STAT && entry.n_sclass != C_LABEL) || entry.n_scnum < 1)
            continue;
        Coff::ScnType kind = Coff::none;
        auto number = coff.cScnNum.find(entry.n_scnum);
        if (number != coff.cScnNum.end()) {
            auto header = coff.cScnHdr.find(number->second);
            if (header != coff.cScnHdr.end())
                kind = Coff::getScnType(header->second);
        }
        const SymbolTypes type = kind == Coff::text || kind == Coff::romdata ? COD_ADDRESS : COD_CONSTANT;
        const std::string name = Coff::getName(entry, coff.cStringTbl);
        // A name the tables cannot state (only a damaged file has one)
        // would read back as an empty slot or the end of a block.
        if (name.empty())
            continue;
        cSymbols.push_back(Symbol(name.substr(0, Symbol::MAX_LENGTH), type, static_cast<int16_t>(entry.n_value)));
        LongSymbol symbol;
        symbol.Name = name.substr(0, LongSymbol::MAX_LENGTH);
        symbol.NameLen = static_cast<int8_t>(symbol.Name.size());
        symbol.Type = type;
        symbol.Value = static_cast<int32_t>(entry.n_value);
        cLongSymbols.push_back(symbol);
    }
}
