#include "MapFile.h"

#include "DateText.h"
#include "RunClock.h"
#include "TextFile.h"
#include "UtAssert.h"
#include "UtDebug.h"
#include "UtError.h"
#include "UtMisc.h"
#include "Version.h"
#include "qdproc.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

// A column of at least `width` characters, right-aligned; never cut.
std::string right(const std::string &text, size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string left(const std::string &text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string sectionRow(const std::string &a, const std::string &b, const std::string &c, const std::string &d,
                       const std::string &e)
{
    return right(a, 25) + ' ' + right(b, 10) + ' ' + right(c, 10) + ' ' + right(d, 10) + ' ' + right(e, 10) + '\n';
}

std::string runRow(const std::string &start, const std::string &end)
{
    return std::string(26, ' ') + right(start, 10) + "  " + right(end, 10) + "      \n";
}

std::string symbolRow(const std::string &a, const std::string &b, const std::string &c, const std::string &d,
                      const std::string &e)
{
    return right(a, 25) + ' ' + right(b, 10) + ' ' + right(c, 10) + ' ' + right(d, 10) + ' ' + left(e, 25) + '\n';
}

const std::string hyphens = "---------";

// An activation record is named after its function's file; the name
// column shows what follows the last folder separator.
std::string shownName(const SectionInfo &info)
{
    if (info.cLocation != SectionInfo::data || info.cType != Coff::actrec)
        return info.cName;
    size_t cut = info.cName.rfind('\\');
    if (cut == std::string::npos)
        cut = info.cName.rfind('/');
    return cut == std::string::npos ? info.cName : info.cName.substr(cut + 1);
}

void traceList(const char *, const std::vector<SectionInfo> &list)
{
    for (const SectionInfo &info : list) {
        info.print(std::cout);
        std::cout << '\n';
    }
}

void traceList(const char *, const std::vector<SymbolInfo> &list)
{
    for (const SymbolInfo &info : list) {
        info.print(std::cout);
        std::cout << '\n';
    }
}

// The section-kind rule of the map for a symbol's section number; a number
// that names no section counts as kind none, so program.
SectionInfo::Location symbolLocation(const Coff &output, int16_t number)
{
    auto name = output.cScnNum.find(number);
    if (name == output.cScnNum.end())
        return SectionInfo::program;
    auto header = output.cScnHdr.find(name->second);
    if (header == output.cScnHdr.end())
        return SectionInfo::program;
    return SectionInfo::locationOf(Coff::getScnType(header->second));
}

} // namespace

std::string MapFile::strType(Coff::ScnType type)
{
    switch (type) {
    case Coff::none: return "unknown";
    case Coff::text: return "code";
    case Coff::data: return "idata";
    case Coff::bss: return "udata";
    case Coff::romdata: return "romdata";
    case Coff::actrec: return "actrec";
    }
    return std::string();
}

std::string MapFile::strLocation(SectionInfo::Location location)
{
    KY_ASSERT(location == SectionInfo::program || location == SectionInfo::data);
    return location == SectionInfo::program ? "program" : "data";
}

std::string MapFile::strStorageClass(SymbolInfo::StorageClass storageClass)
{
    switch (storageClass) {
    case SymbolInfo::ext: return "extern";
    case SymbolInfo::stat: return "static";
    }
    return std::string();
}

std::string MapFile::strKind(SymbolInfo::Kind kind)
{
    switch (kind) {
    case SymbolInfo::function: return "function";
    case SymbolInfo::variable: return "variable";
    }
    return std::string();
}

std::string MapFile::format(const Coff &output, uint64_t progMemSize, uint32_t now)
{
    const bool trace = bool(Debug("MapFile::write"));
    const int device = convertDvsProcType(uint16_t(output.cOptHdr.proc_type));
    const uint32_t bytesPerLocation = (uint32_t(getRomWidth(device)) + 7) / 8;

    // Sections, program memory and data memory apart, by address.
    std::vector<SectionInfo> programScns, dataScns;
    for (const auto &[number, name] : output.cScnNum) {
        auto found = output.cScnHdr.find(name);
        const scnhdr header = found == output.cScnHdr.end() ? scnhdr() : found->second;
        const Coff::ScnType type = Coff::getScnType(header);
        const SectionInfo::Location location = SectionInfo::locationOf(type);
        (location == SectionInfo::program ? programScns : dataScns)
            .emplace_back(name, header.s_paddr, header.s_size, location, type, Coff::isAbs(header),
                          Coff::isShared(header), Coff::isAccess(header));
    }
    std::stable_sort(programScns.begin(), programScns.end(), sectioninfo_address_less);
    std::stable_sort(dataScns.begin(), dataScns.end(), sectioninfo_address_less);
    if (trace) {
        traceList("program", programScns);
        traceList("data", dataScns);
    }

    std::string text = Version::linker();
    text += "\nLinker Map File - Created " + dateText(now) + "\n";
    text += "\n" + std::string(33, ' ') + "Section Info\n";
    text += sectionRow("Section", "Type", "Address", "Location", "Size(Bytes)");
    text += sectionRow(hyphens, hyphens, hyphens, hyphens, hyphens);
    for (const auto *list : {&programScns, &dataScns})
        for (const SectionInfo &info : *list)
            text += sectionRow(shownName(info), strType(info.cType), hexPrint(info.cAddress, 3),
                               strLocation(info.cLocation), hexPrint(info.cSize, 3));

    text += "\n\n\n" + std::string(30, ' ') + "Program Memory Usage \n";
    text += runRow("Start", "End");
    text += runRow(hyphens, hyphens);
    // Runs of adjacent program sections; empty sections neither open,
    // extend nor close a run, and overlapping ones start a new run.
    uint64_t used = 0;
    bool open = false;
    uint64_t runStart = 0, runEnd = 0;
    for (const SectionInfo &info : programScns) {
        const uint64_t count = (uint64_t(info.cSize) + bytesPerLocation - 1) / bytesPerLocation;
        used += count;
        if (count == 0)
            continue;
        if (open && info.cAddress == runEnd + 1) {
            runEnd += count;
            continue;
        }
        if (open)
            text += runRow(hexPrint(uint32_t(runStart), 3), hexPrint(uint32_t(runEnd), 3));
        open = true;
        runStart = info.cAddress;
        runEnd = info.cAddress + count - 1;
    }
    if (open)
        text += runRow(hexPrint(uint32_t(runStart), 3), hexPrint(uint32_t(runEnd), 3));
    const uint64_t utilization = progMemSize != 0 && used < progMemSize ? used * 100 / progMemSize : 100;
    text += std::string(12, ' ') + std::to_string(used) + " out of " + std::to_string(progMemSize) +
            " program addresses used, program memory utilization is " + std::to_string(utilization) + "%\n";

    // Symbols: each one's file is the innermost ".file" around it.
    std::vector<SymbolInfo> programSyms, dataSyms;
    std::vector<std::string> files;
    // The entries are walked by the kinds the object gives them, which is
    // one step per symbol and its aux entries in every well-formed table.
    const Coff::SymbolTbl &table = output.cSymbolTbl;
    const auto kindOf = [&](size_t i) { return i < output.cAuxKind.size() ? output.cAuxKind[i] : int(AUX_NONE); };
    for (size_t i = 0; i < table.size(); ++i) {
        if (kindOf(i) != AUX_NONE)
            continue;
        const syment &entry = table[i];
        const std::string_view name = Coff::nameView(entry, output.cStringTbl);
        if (name == ".file" && entry.n_numaux > 0) {
            // A ".file" without its aux entry still opens a file, unnamed.
            std::string file;
            if (i + 1 < table.size() && kindOf(i + 1) == AUX_FILE) {
                const uint32_t offset = asAux<aux_file>(table[i + 1]).x_offset;
                if (output.cStringTbl.contains(offset))
                    file = output.cStringTbl.at(offset);
            }
            files.push_back(file);
        }
        if (name == ".eof" && !files.empty())
            files.pop_back();
        if (entry.n_scnum <= 0 || (entry.n_sclass != C_EXT && entry.n_sclass != C_STAT && entry.n_sclass != C_LABEL))
            continue;
        const SectionInfo::Location location = symbolLocation(output, entry.n_scnum);
        (location == SectionInfo::program ? programSyms : dataSyms)
            .emplace_back(std::string(name), entry.n_value, location,
                          entry.n_sclass == C_EXT ? SymbolInfo::ext : SymbolInfo::stat,
                          isFcn(entry) ? SymbolInfo::function : SymbolInfo::variable,
                          files.empty() ? std::string() : files.back());
    }

    const auto symbolTable = [&](const char *title) {
        text += "\n\n\n" + std::string(30, ' ') + title + "\n";
        text += symbolRow("Name", "Address", "Location", "Storage", "File");
        text += symbolRow(hyphens, hyphens, hyphens, hyphens, hyphens);
        for (const auto *list : {&programSyms, &dataSyms}) {
            if (trace)
                traceList("symbols", *list);
            for (const SymbolInfo &info : *list)
                text += symbolRow(info.cName, hexPrint(info.cAddress, 3), strLocation(info.cLocation),
                                  strStorageClass(info.cStorageClass), info.cFile);
        }
    };
    std::stable_sort(programSyms.begin(), programSyms.end(), symbolinfo_name_less);
    std::stable_sort(dataSyms.begin(), dataSyms.end(), symbolinfo_name_less);
    symbolTable("Symbols - Sorted by Name");
    // Stable, so symbols at one address stay in name order.
    std::stable_sort(programSyms.begin(), programSyms.end(), symbolinfo_address_less);
    std::stable_sort(dataSyms.begin(), dataSyms.end(), symbolinfo_address_less);
    symbolTable("Symbols - Sorted by Address");
    text += "\n\n";
    return text;
}

bool MapFile::write(const std::string &name, const Coff &output, uint64_t progMemSize)
{
    const std::string text = format(output, progMemSize, runClockSeconds());
    // Replaced whole or not at all: a failed write leaves the partial map.
    TextFile file(name);
    if (!file.isOpen() || !file.write(text) || !file.commit()) {
        Error::report(Error::error, "MapFile::write()", "Could not open map file '" + name + "' for writing.", false);
        return false;
    }
    return true;
}
