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
#include <cstdint>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

// The map's text as it is made, handed on in pieces: a large map never
// sits in memory whole, and its rows are built in place.
class MapText
{
public:
    explicit MapText(const MapFile::Sink &sink) : cSink(sink) { cText.reserve(pieceSize + 512); }
    MapText(const MapText &) = delete;
    MapText &operator=(const MapText &) = delete;

    MapText &operator<<(std::string_view text)
    {
        cText.append(text);
        return *this;
    }
    MapText &operator<<(char c)
    {
        cText.push_back(c);
        return *this;
    }
    void blanks(size_t count) { cText.append(count, ' '); }
    // A column of at least `width` characters, right-aligned; never cut.
    void right(std::string_view text, size_t width)
    {
        if (text.size() < width)
            blanks(width - text.size());
        cText.append(text);
    }
    void left(std::string_view text, size_t width)
    {
        cText.append(text);
        if (text.size() < width)
            blanks(width - text.size());
    }
    // Ends a row; hands the text on once a piece is full.
    void endRow()
    {
        cText.push_back('\n');
        if (cText.size() >= pieceSize)
            flush();
    }
    void flush()
    {
        if (!cText.empty())
            cSink(cText);
        cText.clear();
    }

private:
    static constexpr size_t pieceSize = 64 * 1024;
    const MapFile::Sink &cSink;
    std::string cText;
};

// "0x" and six hex digits of the low 24 bits, as hexPrint(value, 3) has it.
struct Hex3
{
    explicit Hex3(uint32_t value)
    {
        static const char digits[] = "0123456789abcdef";
        text[0] = '0';
        text[1] = 'x';
        for (int i = 0; i < 6; ++i)
            text[2 + i] = digits[(value >> (4 * (5 - i))) & 0xF];
    }
    operator std::string_view() const { return std::string_view(text, sizeof text); }
    char text[8];
};

// A row of five columns: the first four right-aligned, the last as the
// table wants it (sizes right-aligned in 10, file names left in 25).
void tableRow(MapText &out, std::string_view a, std::string_view b, std::string_view c, std::string_view d,
              std::string_view e, bool lastLeft)
{
    out.right(a, 25);
    out << ' ';
    out.right(b, 10);
    out << ' ';
    out.right(c, 10);
    out << ' ';
    out.right(d, 10);
    out << ' ';
    if (lastLeft)
        out.left(e, 25);
    else
        out.right(e, 10);
    out.endRow();
}

void sectionRow(MapText &out, std::string_view a, std::string_view b, std::string_view c, std::string_view d,
                std::string_view e)
{
    tableRow(out, a, b, c, d, e, false);
}

void runRow(MapText &out, std::string_view start, std::string_view end)
{
    out.blanks(26);
    out.right(start, 10);
    out.blanks(2);
    out.right(end, 10);
    out.blanks(6);
    out.endRow();
}

void symbolRow(MapText &out, std::string_view a, std::string_view b, std::string_view c, std::string_view d,
               std::string_view e)
{
    tableRow(out, a, b, c, d, e, true);
}

const std::string_view hyphens = "---------";

// An activation record is named after its function's file; the name
// column shows what follows the last folder separator.
std::string_view shownName(const SectionInfo &info)
{
    const std::string_view name = info.cName;
    if (info.cLocation != SectionInfo::data || info.cType != Coff::actrec)
        return name;
    size_t cut = name.rfind('\\');
    if (cut == std::string_view::npos)
        cut = name.rfind('/');
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

void traceList(const char *, const std::vector<SectionInfo> &list)
{
    for (const SectionInfo &info : list) {
        info.print(std::cout);
        std::cout << '\n';
    }
}

// One row of a symbol table: the name views the output's tables, the file
// is a place in the list of file names (or none).
struct SymbolRow
{
    std::string_view cName;
    uint32_t cAddress;
    SectionInfo::Location cLocation;
    SymbolInfo::StorageClass cStorageClass;
    SymbolInfo::Kind cKind;
    uint32_t cFile;
};
constexpr uint32_t noFile = UINT32_MAX;

void traceList(const std::vector<SymbolRow> &list, const std::vector<std::string> &files)
{
    for (const SymbolRow &row : list) {
        SymbolInfo(std::string(row.cName), row.cAddress, row.cLocation, row.cStorageClass, row.cKind,
                   row.cFile == noFile ? std::string() : files[row.cFile])
            .print(std::cout);
        std::cout << '\n';
    }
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

void MapFile::format(const Coff &output, uint64_t progMemSize, uint32_t now, const Sink &sink)
{
    const bool trace = bool(Debug("MapFile::write"));
    const int device = convertDvsProcType(uint16_t(output.cOptHdr.proc_type));
    const uint32_t bytesPerLocation = (uint32_t(getRomWidth(device)) + 7) / 8;

    // Sections, program memory and data memory apart, by address. The
    // section-kind rule of a symbol's section number comes from the same
    // walk: a number that names no section counts as kind none, so program.
    std::vector<SectionInfo> programScns, dataScns;
    std::vector<SectionInfo::Location> locationOf;
    for (const auto &[number, name] : output.cScnNum) {
        auto found = output.cScnHdr.find(name);
        const scnhdr header = found == output.cScnHdr.end() ? scnhdr() : found->second;
        const Coff::ScnType type = Coff::getScnType(header);
        const SectionInfo::Location location = SectionInfo::locationOf(type);
        (location == SectionInfo::program ? programScns : dataScns)
            .emplace_back(name, header.s_paddr, header.s_size, location, type, Coff::isAbs(header),
                          Coff::isShared(header), Coff::isAccess(header));
        // A symbol's section number is a signed 16-bit field.
        if (number > 0 && number <= INT16_MAX && found != output.cScnHdr.end()) {
            if (locationOf.size() <= size_t(number))
                locationOf.resize(size_t(number) + 1, SectionInfo::program);
            locationOf[size_t(number)] = location;
        }
    }
    std::stable_sort(programScns.begin(), programScns.end(), sectioninfo_address_less);
    std::stable_sort(dataScns.begin(), dataScns.end(), sectioninfo_address_less);
    if (trace) {
        traceList("program", programScns);
        traceList("data", dataScns);
    }

    MapText text(sink);
    text << Version::linker();
    text.endRow();
    text << "Linker Map File - Created " << dateText(now);
    text.endRow();
    text.endRow();
    text.blanks(33);
    text << "Section Info";
    text.endRow();
    sectionRow(text, "Section", "Type", "Address", "Location", "Size(Bytes)");
    sectionRow(text, hyphens, hyphens, hyphens, hyphens, hyphens);
    for (const auto *list : {&programScns, &dataScns})
        for (const SectionInfo &info : *list)
            sectionRow(text, shownName(info), strType(info.cType), Hex3(info.cAddress), strLocation(info.cLocation),
                       Hex3(info.cSize));

    text.endRow();
    text.endRow();
    text.endRow();
    text.blanks(30);
    text << "Program Memory Usage ";
    text.endRow();
    runRow(text, "Start", "End");
    runRow(text, hyphens, hyphens);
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
            runRow(text, Hex3(uint32_t(runStart)), Hex3(uint32_t(runEnd)));
        open = true;
        runStart = info.cAddress;
        runEnd = info.cAddress + count - 1;
    }
    if (open)
        runRow(text, Hex3(uint32_t(runStart)), Hex3(uint32_t(runEnd)));
    const uint64_t utilization = progMemSize != 0 && used < progMemSize ? used * 100 / progMemSize : 100;
    text.blanks(12);
    text << std::to_string(used) << " out of " << std::to_string(progMemSize)
         << " program addresses used, program memory utilization is " << std::to_string(utilization) << "%";
    text.endRow();

    // Symbols: each one's file is the innermost ".file" around it.
    std::vector<SymbolRow> programSyms, dataSyms;
    std::vector<std::string> files;  // every file opened, in order
    std::vector<uint32_t> around;    // the files open around the entry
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
            around.push_back(uint32_t(files.size()));
            files.push_back(std::move(file));
        }
        if (name == ".eof" && !around.empty())
            around.pop_back();
        if (entry.n_scnum <= 0 || (entry.n_sclass != C_EXT && entry.n_sclass != C_STAT && entry.n_sclass != C_LABEL))
            continue;
        const SectionInfo::Location location =
            size_t(entry.n_scnum) < locationOf.size() ? locationOf[size_t(entry.n_scnum)] : SectionInfo::program;
        (location == SectionInfo::program ? programSyms : dataSyms)
            .push_back(SymbolRow{name, entry.n_value, location,
                                 entry.n_sclass == C_EXT ? SymbolInfo::ext : SymbolInfo::stat,
                                 isFcn(entry) ? SymbolInfo::function : SymbolInfo::variable,
                                 around.empty() ? noFile : around.back()});
    }

    const auto symbolTable = [&](const char *title) {
        text.endRow();
        text.endRow();
        text.endRow();
        text.blanks(30);
        text << title;
        text.endRow();
        symbolRow(text, "Name", "Address", "Location", "Storage", "File");
        symbolRow(text, hyphens, hyphens, hyphens, hyphens, hyphens);
        for (const auto *list : {&programSyms, &dataSyms}) {
            if (trace)
                traceList(*list, files);
            for (const SymbolRow &row : *list)
                symbolRow(text, row.cName, Hex3(row.cAddress), strLocation(row.cLocation),
                          strStorageClass(row.cStorageClass),
                          row.cFile == noFile ? std::string_view() : std::string_view(files[row.cFile]));
        }
    };
    // Byte order, case-sensitive, the shorter name first on a common prefix.
    const auto byName = [](const SymbolRow &a, const SymbolRow &b) { return a.cName < b.cName; };
    const auto byAddress = [](const SymbolRow &a, const SymbolRow &b) { return a.cAddress < b.cAddress; };
    std::stable_sort(programSyms.begin(), programSyms.end(), byName);
    std::stable_sort(dataSyms.begin(), dataSyms.end(), byName);
    symbolTable("Symbols - Sorted by Name");
    // Stable, so symbols at one address stay in name order.
    std::stable_sort(programSyms.begin(), programSyms.end(), byAddress);
    std::stable_sort(dataSyms.begin(), dataSyms.end(), byAddress);
    symbolTable("Symbols - Sorted by Address");
    text.endRow();
    text.endRow();
    text.flush();
}

std::string MapFile::format(const Coff &output, uint64_t progMemSize, uint32_t now)
{
    std::string text;
    format(output, progMemSize, now, [&text](const std::string &piece) { text += piece; });
    return text;
}

bool MapFile::write(const std::string &name, const Coff &output, uint64_t progMemSize)
{
    // Replaced whole or not at all: a failed write leaves the partial map.
    TextFile file(name);
    bool written = file.isOpen();
    if (written)
        format(output, progMemSize, runClockSeconds(), [&](const std::string &piece) {
            written = written && file.write(piece);
        });
    if (!written || !file.commit()) {
        Error::report(Error::error, "MapFile::write()", "Could not open map file '" + name + "' for writing.", false);
        return false;
    }
    return true;
}
