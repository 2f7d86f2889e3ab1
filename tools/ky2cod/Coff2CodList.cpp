// The absolute listing: every line of the source files an object names,
// with the words each line produced, in pages with a banner. Writing it is
// also what gives the COD model its line records.

#include "Coff2Cod.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Coff.h"
#include "DateText.h"
#include "InputFile.h"
#include "RunClock.h"
#include "RunFiles.h"
#include "TextFile.h"
#include "UtError.h"
#include "Version.h"
#include "qdinst.h"
#include "qdproc.h"

namespace {

const char *const COLUMN_HEADER = "Address  Value    Disassembly              Source"
                                  "                                                                           File";

// The dashes and gaps start the columns at 0, 9, 18, 43 and 124. writeRow reaches the same
// positions with its own widths, so a change to one must be made in both and in COLUMN_HEADER.
std::string rule()
{
    return std::string(7, '-') + "  " + std::string(7, '-') + "  " + std::string(23, '-') + "  " +
        std::string(79, '-') + "  " + std::string(5, '-');
}

std::string padded(const std::string &text, size_t width)
{
    // Text wider than its column is kept whole and pushes the later columns of that row to the
    // right.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The digits are a minimum: 0x1a with 4 gives "001a", while a value that needs more is printed in
// full.
std::string hexText(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// Fills aux only when it returns true. The index must lie inside the table; only the entry after
// it is checked here.
bool fileAux(const Coff &coff, uint32_t index, aux_file &aux)
{
    if (coff.cSymbolTbl[index].n_numaux == 0 || size_t(index) + 1 >= coff.cSymbolTbl.size())
        return false;
    aux = asAux<aux_file>(coff.cSymbolTbl[index + 1]);
    return true;
}

// A banner line stands for no source line: file 0, line 1, address 0.
const LineInfo BANNER_RECORD(0, 0x02, 1, 0);

} // namespace

// Entries are added in rising table order, which the binary search in steeringFrom depends on.
void Coff2Cod::findSteering(Coff &coff)
{
    cSteering.clear();
    for (uint32_t i = 0; i < coff.cSymbolTbl.size(); ++i) {
        // Auxiliary entries hold other data in the same slots, so their bytes must not be read as
        // a symbol name.
        if (coff.cAuxKind[i] != AUX_NONE)
            continue;
        const std::string name = Coff::getName(coff.cSymbolTbl[i], coff.cStringTbl);
        if (name == ".file")
            cSteering.push_back({i, STEER_FILE});
        else if (name == ".eof")
            cSteering.push_back({i, STEER_EOF});
        else if (name == ".list")
            cSteering.push_back({i, STEER_LIST});
        else if (name == ".nolist")
            cSteering.push_back({i, STEER_NOLIST});
    }
}

// Finds the first steering entry at or after index. With entries at 0, 5 and 9, index 5 gives 5,
// index 6 gives 9 and index 10 gives the end.
std::vector<Coff2Cod::Steering>::const_iterator Coff2Cod::steeringFrom(uint32_t index) const
{
    return std::lower_bound(cSteering.begin(), cSteering.end(), index,
                            [](const Steering &entry, uint32_t at) { return entry.index < at; });
}

// A failed write is only remembered. The walk goes on, and createListFile reports the failure once
// at the end.
void Coff2Cod::writeLine(const std::string &line)
{
    if (!cListFile->writeLine(line))
        cListFailed = true;
}

void Coff2Cod::writeRow(const std::string &address, const std::string &value, const std::string &disassembly,
                        const std::string &source, const std::string &file)
{
    writeLine(padded(address, 6) + "   " + padded(value, 6) + "   " + padded(disassembly, 24) + " " +
              padded(source, 80) + " " + file);
}

void Coff2Cod::addLineInfo(uint32_t directory, const LineInfo &record)
{
    cLineInfos[directory].push_back(record);
}

// Needs the line map, directories and source numbers of the earlier steps. The loop here takes the
// outermost files; doNextFile calls itself for the files they include.
bool Coff2Cod::createListFile(Coff &coff)
{
    cListName = listFileName(coff.cName);
    std::error_code ignored;
    // A folder of that name leaves cListFile null, so it ends in the same report as a file that
    // would not open.
    if (!std::filesystem::is_directory(cListName, ignored))
        cListFile = std::make_unique<TextFile>(cListName);
    if (!cListFile || !cListFile->isOpen()) {
        Error::report(Error::error, "Coff2Cod::createListFile()",
                      "Could not open list file '" + cListName + "' for writing.", false);
        cListFile.reset();
        return false;
    }
    const int device = convertDvsProcType(static_cast<uint16_t>(coff.cOptHdr.proc_type & 0xFFFF));
    cTarget.instSet = getInstSet(device);
    // Bits are rounded up to whole bytes: a width of 12, 14 or 16 gives 2.
    cTarget.bpw = (uint32_t(getRomWidth(device)) + 7) / 8;
    cTarget.extended = (coff.cFileHdr.f_flags & F_EXTENDED) ? 1 : 0;
    cListFailed = false;
    cListRefused = false;
    cDepth = 0;
    findSteering(coff);

    uint32_t index = 0;
    lstBanner(true);
    // The index is shared by the whole walk and doNextFile moves it past the entry it was given,
    // read or not, so the loop must end.
    while (getNextFileIndex(coff, index)) {
        // A ".nolist" still in force at the end of one outermost file must not hide the next one.
        // Included files do inherit the current state.
        cListOn = true;
        doNextFile(coff, index);
    }

    // The reason has already been reported by doNextFile, so the file is released without a commit
    // and without a second error.
    if (cListRefused) {
        cListFile.reset();
        return false;
    }
    // After a failed write commit() is not even called.
    const bool written = !cListFailed && cListFile->commit();
    cListFile.reset();
    if (!written) {
        Error::report(Error::error, "Coff2Cod::createListFile()", "Could not write list file '" + cListName + "'.",
                      false);
        return false;
    }
    return true;
}

// Lists the next file from index on, with its includes. False means that the file was not read and
// index stands on its aux entry, where skipFile expects it. True leaves index behind the file's
// ".eof", or at the table's end if none is left.
bool Coff2Cod::doNextFile(Coff &coff, uint32_t &index)
{
    if (!getNextFileIndex(coff, index))
        return true;
    const uint32_t fileIndex = index;
    auto numbered = cFileIndex.find(int32_t(fileIndex));
    const int32_t number = numbered == cFileIndex.end() ? 0 : numbered->second;
    aux_file aux;
    // The result needs no check, since getNextFileIndex accepts an entry only if its aux could be
    // read.
    fileAux(coff, fileIndex, aux);
    const std::string name = Coff::getName(aux, coff.cStringTbl);

    if (cDepth >= MAX_INCLUDE_DEPTH) {
        index += 1;
        Error::report(Error::warning, "Coff2Cod::doNextFile()",
                      "Source file '" + name + "' is included too deeply.\nThis file will not be present in the list file.",
                      false);
        return false;
    }
    // A source that is an output of this run would be replaced by it: the
    // run is refused before either output is put in place.
    const std::string output = RunFiles::plannedOutputFor(name);
    if (!output.empty()) {
        Error::report(Error::error, "Coff2Cod::doNextFile()",
                      "Output file '" + output + "' would overwrite the input file '" + name + "'.", false);
        // The flag stays set for the rest of the walk, so no further source is opened and
        // createListFile fails at its end.
        cListRefused = true;
    }
    // Only a regular file is read, and never by waiting on a FIFO: anything
    // else is a source that cannot be opened.
    std::unique_ptr<FILE, InputFileCloser> source(cListRefused ? nullptr : openInputFile(name));
    if (!source) {
        index += 1;
        Error::report(Error::warning, "Coff2Cod::doNextFile()",
                      "Could not open source file '" + name + "'.\nThis file will not be present in the list file.",
                      false);
        return false;
    }
    // Steps over the ".file" entry and its aux, so that the scans below start among this file's
    // own entries and don't find the file itself again.
    index += 2;
    ++cDepth;

    uint32_t line = 0;
    // Starting at 1 makes the first code word count down to 0, which is the state in which codeRow
    // disassembles.
    uint8_t wordsLeft = 1;
    std::string text;
    // A line counts as one however long it is, so lines keep meeting their
    // code; both line ends are accepted.
    while (readInputLine(source.get(), text)) {
        ++line;
        updateListOn(coff, index, line);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (cListOn) {
            const std::list<LstLine> *words = nullptr;
            auto file = cLine.find(fileIndex);
            if (file != cLine.end()) {
                auto found = file->second.find(line);
                if (found != file->second.end())
                    words = &found->second;
            }
            if (!words || words->empty()) {
                // A line without code has no address to choose a directory by, so its record goes
                // to the first one with address 0.
                addLineInfo(0, LineInfo(static_cast<int8_t>(number), 0x90, static_cast<int16_t>(line), 0));
                writeRow("", "", "", text, name);
                doBanner();
            } else {
                bool firstRow = true;
                for (const LstLine &word : *words) {
                    codeRow(coff, word, firstRow, text, name, number, line, wordsLeft);
                    firstRow = false;
                }
            }
        }
        // An include that cannot be read is passed over up to its own end,
        // so the rest of this file still meets its own entries.
        if (hasInclude(coff, index, line) && !doNextFile(coff, index))
            skipFile(coff, index);
    }
    source.reset();
    --cDepth;
    // Includes entered or skipped above have moved index past their own ".eof", so the search for
    // this file's end starts behind them.
    getEofIndex(coff, index);
    return true;
}

void Coff2Cod::codeRow(Coff &coff, const LstLine &word, bool firstRow, const std::string &text,
                       const std::string &file, int32_t number, uint32_t line, uint8_t &wordsLeft)
{
    const uint32_t address = word.cLineno.l_paddr;
    const uint32_t bpw = cTarget.bpw;

    // A directory covers 64K bytes, while addresses count words. With 2 bytes per word, 0x7fff
    // becomes byte 0xfffe in directory 0 and 0x8000 becomes 0x10000 in directory 1. The 64-bit
    // product can't wrap, and a page that was never created falls back to directory 0.
    uint64_t directory = (uint64_t(address) * bpw) >> 16;
    if (directory >= cDirectories.size())
        directory = 0;
    addLineInfo(uint32_t(directory), LineInfo(static_cast<int8_t>(number), firstRow ? 0x80 : 0x00,
                                              static_cast<int16_t>(line), static_cast<int16_t>(address)));

    uint32_t scnAddress = 0;
    auto header = coff.cScnHdr.find(word.cScnName);
    if (header != coff.cScnHdr.end())
        scnAddress = header->second.s_paddr;
    const Data *contents = nullptr;
    auto data = coff.cRawData.find(word.cScnName);
    if (data != coff.cRawData.end())
        contents = &data->second;

    std::string value, disassembly;
    // Only words inside the section's contents are read; a line address
    // outside them (a damaged object) lists no value.
    if (contents && address >= scnAddress && (uint64_t(address) - scnAddress) * bpw < contents->size()) {
        // For a section at 0x100 with 2 bytes per word, address 0x102 gives offset 4. Bytes 0x12
        // and 0x34 there make the word 0x3412, low byte first.
        const uint64_t offset = (uint64_t(address) - scnAddress) * bpw;
        // Bytes past the end read as 0, so a section of odd length can still show its last word.
        auto byteAt = [contents](uint64_t at) -> uint32_t { return at < contents->size() ? contents->bytes()[at] : 0; };
        const uint32_t value16 = byteAt(offset) | (byteAt(offset + 1) << 8);
        const uint32_t word2 = offset + 2 < contents->size() ? byteAt(offset + 2) | (byteAt(offset + 3) << 8) : 0;
        value = hexText(value16, 4);
        if (wordsLeft != 0)
            --wordsLeft;
        // disasm can set wordsLeft to the length of the instruction. If it is 2, the next word
        // only counts down to 1 and shows its value alone, and the one after is decoded. An
        // invalid opcode leaves 0, so decoding resumes at the very next word.
        if (wordsLeft == 0) {
            disassembly = "??? Illegal Opcode";
            if (isOpcodeValid(static_cast<uint16_t>(value16), cTarget.instSet, cTarget.extended))
                disassembly = disasm(address, value16, word2, &wordsLeft, cTarget.instSet, cTarget.extended);
        }
    }
    writeRow(hexText(address, 6), value, disassembly, firstRow ? text : std::string(),
             firstRow ? file : std::string());
    doBanner();
}

void Coff2Cod::skipFile(Coff &coff, uint32_t &index)
{
    // The index stands on the aux entry of the file that was not read.
    uint32_t depth = 1;
    // Nested files raise the depth, so their ends are not taken for this one: ".file", ".eof",
    // ".eof" takes it from 1 to 2, 1 and 0.
    for (auto entry = steeringFrom(index + 1); entry != cSteering.end(); ++entry) {
        if (entry->kind == STEER_FILE) {
            ++depth;
        } else if (entry->kind == STEER_EOF && --depth == 0) {
            index = entry->index + 1;
            return;
        }
    }
    // Without a matching ".eof" the rest of the table counts as part of the skipped file.
    index = uint32_t(coff.cSymbolTbl.size());
}

// Leaves index on the ".file" entry itself, so calling again gives the same answer; createListFile
// and doNextFile both ask. Entries without a readable aux or with the low flag bit set are passed
// over.
bool Coff2Cod::getNextFileIndex(Coff &coff, uint32_t &index)
{
    for (auto entry = steeringFrom(index); entry != cSteering.end(); ++entry) {
        aux_file aux;
        if (entry->kind == STEER_FILE && fileAux(coff, entry->index, aux) && !(aux.x_flags & 1)) {
            index = entry->index;
            return true;
        }
    }
    // Moving to the table's end, and never backwards, makes every later scan come up empty too.
    index = std::max(index, uint32_t(coff.cSymbolTbl.size()));
    return false;
}

bool Coff2Cod::getEofIndex(Coff &coff, uint32_t &index)
{
    for (auto entry = steeringFrom(index); entry != cSteering.end(); ++entry)
        if (entry->kind == STEER_EOF) {
            index = entry->index + 1;
            return true;
        }
    index = std::max(index, uint32_t(coff.cSymbolTbl.size()));
    return false;
}

void Coff2Cod::updateListOn(Coff &coff, uint32_t index, uint32_t line)
{
    for (auto entry = steeringFrom(index); entry != cSteering.end(); ++entry) {
        // Switches beyond the next file boundary belong to other lines. Those after an include
        // come into reach once index has moved past it.
        if (entry->kind == STEER_FILE || entry->kind == STEER_EOF)
            return;
        if (coff.cSymbolTbl[entry->index].n_value == line) {
            cListOn = entry->kind == STEER_LIST;
            return;
        }
    }
}

// Looks no further than the next ".file" and does not move index, so doNextFile then finds the
// same entry.
bool Coff2Cod::hasInclude(Coff &coff, uint32_t index, uint32_t line)
{
    for (auto entry = steeringFrom(index); entry != cSteering.end(); ++entry) {
        if (entry->kind == STEER_EOF)
            return false;
        if (entry->kind == STEER_FILE) {
            aux_file aux;
            if (!fileAux(coff, entry->index, aux) || (aux.x_flags & 1))
                return false;
            // An include line of 0 names no line. Such a file is taken at the current line, but
            // only if its entry stands exactly at index with nothing before it.
            return aux.x_incline == line || (aux.x_incline == 0 && entry->index == index);
        }
    }
    return false;
}

// Each call adds eight records, all to the first directory, whatever page the surrounding code is
// in.
void Coff2Cod::lstBanner(bool first)
{
    if (first) {
        // Every banner of the run shows the time of the first.
        cBannerTime = runClockSeconds();
    } else {
        writeLine("\f");
    }
    addLineInfo(0, BANNER_RECORD);
    writeLine(Version::coff2cod());
    addLineInfo(0, BANNER_RECORD);
    writeLine(Version::notice());
    addLineInfo(0, BANNER_RECORD);
    // The date text ends in its own line end, so an empty line follows it.
    writeLine("Listing File Generated: " + dateText(static_cast<uint32_t>(cBannerTime)));
    writeLine("");
    addLineInfo(0, BANNER_RECORD);
    addLineInfo(0, BANNER_RECORD);
    writeLine("");
    addLineInfo(0, BANNER_RECORD);
    writeLine(COLUMN_HEADER);
    addLineInfo(0, BANNER_RECORD);
    writeLine(rule());
    addLineInfo(0, BANNER_RECORD);
}

void Coff2Cod::doBanner()
{
    // Only rows are counted, not banner lines. A page length of 60 puts a new banner after rows
    // 60, 120 and so on; 0 turns paging off and must be tested before the division.
    ++cLineCount;
    if (cPageLength != 0 && cLineCount % cPageLength == 0)
        lstBanner(false);
}
