// Laying out and writing an object file in the current layout.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sys/types.h>
#include <sys/uio.h>
#include <utility>
#include <vector>

#include "ByteCodec.h"
#include "Coff.h"
#include "OutputFile.h"
#include "RunClock.h"
#include "UtAssert.h"
#include "UtDebug.h"
#include "UtError.h"
#include "UtMisc.h"

// Where each part of the image starts and how long it is. Sections are
// taken in section-number order, as the image holds them, so the layout
// always describes exactly the bytes that are written.
struct CoffLayout
{
    uint64_t secHdrStart = FILHSZ + OPTHSZ, secHdrLength = 0;
    uint64_t rawDataStart = 0, rawDataLength = 0;
    uint64_t relocStart = 0, relocLength = 0;
    uint64_t lineStart = 0, lineLength = 0;
    uint64_t symbolStart = 0, symbolLength = 0;
    uint64_t stringStart = 0, stringLength = 0;

    uint64_t end() const { return stringStart + stringLength; }
};

namespace {

// The largest count a 16-bit field of the file headers holds.
constexpr size_t MAX_COUNT = 0xFFFF;

std::string h(uint64_t value)
{
    return hexPrint(uint32_t(value), 4);
}

void traceLayout(const CoffLayout &l)
{
    std::cout << "secHdrStart=" << h(l.secHdrStart) << ", secHdrLength=" << h(l.secHdrLength) << '\n'
              << "rawDataStart=" << h(l.rawDataStart) << ", rawDataLength=" << h(l.rawDataLength) << '\n'
              << "relocStart=" << h(l.relocStart) << ", relocLength=" << h(l.relocLength) << '\n'
              << "lineStart=" << h(l.lineStart) << ", lineLength=" << h(l.lineLength) << '\n'
              << "symbolStart=" << h(l.symbolStart) << ", symbolLength=" << h(l.symbolLength) << '\n'
              << "stringStart=" << h(l.stringStart) << ", stringLength=" << h(l.stringLength) << '\n';
}

// Records are encoded into one block; contents and strings go out from
// where they are held. A large image on a stream with a file of its own
// hands the system the block's runs and the held bytes together, many per
// call, so nothing is copied on the way; a small one, or any other stream,
// goes through stdio and its buffer as always. Each part of the image ends
// with flush(), so a failed write is still reported with the message of
// the part it belongs to.
class BlockWriter
{
public:
    // The stream stands where the image of `length` bytes starts, `at`,
    // with nothing buffered.
    BlockWriter(FILE *stream, int64_t at, uint64_t length)
        : cStream(stream), cFd(length >= BLOCK_SIZE ? fileno(stream) : -1), cAt(at)
    {
        // Reused by every write of the run and not cleared: its pages are
        // first touched where records are encoded.
        static const std::unique_ptr<unsigned char[]> block(new unsigned char[BLOCK_SIZE]);
        cBlock = block.get();
    }

    ~BlockWriter()
    {
        // Tells the stream where the file now stands, since it did not write.
        if (cFd >= 0)
            fseeko(cStream, off_t(cAt), SEEK_SET);
    }

    template <class Record>
    bool put(const Record &record, uint32_t size)
    {
        if (cUsed + size > BLOCK_SIZE && !flush())
            return false;
        encode(record, cBlock + cUsed);
        cUsed += size;
        return true;
    }

    bool flush()
    {
        bool written = true;
        if (cFd < 0) {
            written = std::fwrite(cBlock, 1, cUsed, cStream) == cUsed;
        } else {
            holdBlock();
            written = writeHeld();
        }
        cUsed = cHeld = 0;
        return written;
    }

    // Bytes held elsewhere: whatever is in the block goes first.
    bool direct(const void *bytes, size_t count)
    {
        if (cFd < 0)
            return flush() && (count == 0 || std::fwrite(bytes, 1, count, cStream) == count);
        holdBlock();
        hold(bytes, count);
        return flush();
    }

    // Small runs of bytes join the block, since a write call or a run of
    // its own costs more than copying them; larger ones go out from where
    // they are.
    bool bytes(const void *bytes, size_t count)
    {
        if (cFd >= 0 && count >= HOLD_MIN) {
            holdBlock();
            hold(bytes, count);
            return cRuns.size() < MAX_RUNS || flush();
        }
        if (count >= BLOCK_SIZE / 4)
            return direct(bytes, count);
        if (cUsed + count > BLOCK_SIZE && !flush())
            return false;
        std::memcpy(cBlock + cUsed, bytes, count);
        cUsed += count;
        return true;
    }

private:
    static constexpr size_t BLOCK_SIZE = 256 * 1024;
    static constexpr size_t HOLD_MIN = 512;
    static constexpr size_t MAX_RUNS = 1024;  // runs per call the system takes at least

    void hold(const void *bytes, size_t count)
    {
        if (count > 0)
            cRuns.push_back({const_cast<void *>(bytes), count});
    }

    // The block's bytes since the last run taken from it.
    void holdBlock()
    {
        hold(cBlock + cHeld, cUsed - cHeld);
        cHeld = cUsed;
    }

    bool writeHeld()
    {
        size_t next = 0;
        while (next < cRuns.size()) {
            const int runs = int(std::min(cRuns.size() - next, MAX_RUNS));
            const ssize_t done = ::writev(cFd, cRuns.data() + next, runs);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                cRuns.clear();
                return false;
            }
            cAt += done;
            // Past the runs written whole; a run written in part goes on
            // from where the system stopped.
            for (size_t left = size_t(done); left > 0;) {
                iovec &run = cRuns[next];
                const size_t taken = std::min(left, run.iov_len);
                run.iov_base = static_cast<char *>(run.iov_base) + taken;
                run.iov_len -= taken;
                left -= taken;
                if (run.iov_len == 0)
                    ++next;
            }
        }
        cRuns.clear();
        return true;
    }

    FILE *cStream;
    int cFd;        // the stream's file, or -1 when stdio must write
    int64_t cAt;    // where the file stands after what was written
    unsigned char *cBlock;
    size_t cUsed = 0;
    size_t cHeld = 0;  // bytes of the block already among the runs
    std::vector<iovec> cRuns;
};

// The first section whose relocation or line-number list is too long for
// its 16-bit count, found while the layout is computed.
struct LongList
{
    const std::string *section = nullptr;
    const char *what = nullptr;
};

// Walks a current index of the sections; no name is looked up.
CoffLayout computeLayout(const Coff &coff, const std::vector<Coff::ScnRef> &index, LongList *tooLong = nullptr)
{
    CoffLayout l;
    l.secHdrLength = uint64_t(SCNHSZ) * index.size();
    for (const Coff::ScnRef &scn : index) {
        if (scn.contents && !(scn.header && isBssScn(*scn.header)))
            l.rawDataLength += scn.contents->size();
        if (scn.relocs) {
            l.relocLength += uint64_t(RELSZ) * scn.relocs->size();
            if (tooLong && !tooLong->section && scn.relocs->size() > MAX_COUNT)
                *tooLong = {scn.name, "relocation entries"};
        }
        if (scn.lines) {
            l.lineLength += uint64_t(LINESZ) * scn.lines->size();
            if (tooLong && !tooLong->section && scn.lines->size() > MAX_COUNT)
                *tooLong = {scn.name, "line numbers"};
        }
    }
    l.symbolLength = uint64_t(SYMESZ) * coff.cSymbolTbl.size();
    l.stringLength = coff.cStringTbl.length();
    l.rawDataStart = l.secHdrStart + l.secHdrLength;
    l.relocStart = l.rawDataStart + l.rawDataLength;
    l.lineStart = l.relocStart + l.relocLength;
    l.symbolStart = l.lineStart + l.lineLength;
    l.stringStart = l.symbolStart + l.symbolLength;
    return l;
}

} // namespace

bool Coff::checkCounts(const char *location, CoffLayout *layout) const
{
    // The file holds these counts in 16-bit fields: refuse rather than write
    // a truncated count that would misplace everything after it.
    if (cScnNum.size() > MAX_COUNT) {
        Error::report(Error::error, location, "Coff file '" + cName + "' has more than 65535 sections.", false);
        return false;
    }
    LongList tooLong;
    const CoffLayout l = computeLayout(*this, cScnIndex, &tooLong);
    if (tooLong.section) {
        Error::report(Error::error, location,
                      "Coff file '" + cName + "', section '" + *tooLong.section + "' has more than 65535 " +
                          tooLong.what + ".",
                      false);
        return false;
    }
    if (layout)
        *layout = l;
    // Positions in the file are 32-bit: an image that reaches 4 GiB cannot
    // point at its own later parts.
    if (l.end() > UINT32_MAX) {
        Error::report(Error::error, location, "Coff file '" + cName + "' is too large to be written (4 GiB or more).",
                      false);
        return false;
    }
    return true;
}

void Coff::completeIndex(bool headers)
{
    // Only what is missing is looked up; entries made in a map leave the
    // others where they are.
    for (ScnRef &scn : cScnIndex) {
        if (headers && !scn.header)
            scn.header = &cScnHdr.try_emplace(*scn.name).first->second;
        if (!scn.contents)
            scn.contents = &cRawData.try_emplace(*scn.name).first->second;
        if (!scn.relocs)
            scn.relocs = &cRelocInfo.try_emplace(*scn.name).first->second;
        if (!scn.lines)
            scn.lines = &cLineInfo.try_emplace(*scn.name).first->second;
    }
}

void Coff::indexForWrite()
{
    if (!indexIsComplete())
        reindex();
}

bool Coff::preWrite()
{
    // Counted before anything changes: a refused model stays as it was.
    CoffLayout l;
    reindex();
    if (!checkCounts("Coff::preWrite()", &l))
        return false;
    const bool trace = bool(Debug("Coff::preWrite"));
    if (trace)
        std::cout << '\n' << "Coff::preWrite" << '\n';

    // 1. Where every part starts.
    if (trace)
        traceLayout(l);

    // 2. The file header's counts, time stamp and symbol-table position.
    cFileHdr.f_nscns = uint16_t(cScnNum.size());
    cFileHdr.f_timdat = runClockSeconds();
    cFileHdr.f_nsyms = uint32_t(cSymbolTbl.size());
    cFileHdr.f_symptr = cSymbolTbl.empty() ? 0 : uint32_t(l.symbolStart);

    // 3. Each section's counts and positions, with running positions.
    uint64_t rawPos = l.rawDataStart, relocPos = l.relocStart, linePos = l.lineStart;
    // A numbered section without a header or lists gains empty ones; the
    // index stays complete for write() and size() until the model changes.
    completeIndex(true);
    for (const ScnRef &scn : cScnIndex) {
        if (trace)
            std::cout << "scnNum=" << scn.number << ", secName=" << *scn.name << '\n';
        scnhdr &header = *scn.header;
        const bool bssScn = isBssScn(header);
        const uint32_t byteCount = scn.contents->size();
        if (trace)
            std::cout << "raw data: size=" << h(byteCount) << ", ptr=" << h(rawPos) << '\n';
        header.s_size = byteCount;
        header.s_scnptr = byteCount == 0 || bssScn ? 0 : uint32_t(rawPos);
        if (!bssScn)
            rawPos += byteCount;

        const size_t relocCount = scn.relocs->size();
        if (trace)
            std::cout << "reloc: num=" << relocCount << ", ptr=" << h(relocPos) << '\n';
        header.s_nreloc = uint16_t(relocCount);
        header.s_relptr = relocCount > 0 ? uint32_t(relocPos) : 0;
        relocPos += uint64_t(RELSZ) * relocCount;

        const size_t lineCount = scn.lines->size();
        if (trace)
            std::cout << "line: num=" << lineCount << ", ptr=" << h(linePos) << '\n';
        header.s_nlnno = uint16_t(lineCount);
        header.s_lnnoptr = lineCount > 0 ? uint32_t(linePos) : 0;
        linePos += uint64_t(LINESZ) * lineCount;
    }

    // 4. The line pointers of the functions' aux entries; the index is
    // current.
    fixupIndexedAuxFcns();

    // 5. The magic number.
    cFileHdr.f_magic = COFF_MAGIC;
    cIndexComplete = true;
    cCompleteShape = shapeNow();
    if (trace)
        std::cout.flush();
    return true;
}

uint64_t Coff::size() const
{
    const bool trace = bool(Debug("Coff::size"));
    // Without preWrite's index, counted on one made for the purpose.
    const CoffLayout l = indexIsComplete() ? computeLayout(*this, cScnIndex) : computeLayout(*this, currentIndex());
    if (trace) {
        std::cout << '\n' << "Coff::size" << '\n';
        traceLayout(l);
        std::cout << "fileLength=" << h(l.end()) << '\n';
        std::cout.flush();
    }
    return l.end();
}

namespace {

// Points the aux_fcn entry of function `symbol` at line entry `pos` of the
// section that `header` heads.
void setLinePointer(Coff::SymbolTbl &table, size_t symbol, const scnhdr &header, uint32_t pos)
{
    // x_lnnoptr takes bytes 8 to 11 of the entry, where a syment holds
    // n_value: set in place rather than by converting the whole entry
    // there and back for each of a large table's line entries.
    table[symbol + 1].n_value = header.s_lnnoptr + LINESZ * pos;
}

} // namespace

void Coff::fixupAuxFcns()
{
    reindex();
    fixupIndexedAuxFcns();
}

void Coff::fixupIndexedAuxFcns()
{
    if (Debug("Coff::fixupAuxFcns")) {
        fixupAuxFcnsTraced();
        return;
    }
    // The functions the walk over the table finds, whose aux entry lies in
    // the table.
    const size_t count = cSymbolTbl.size();
    std::vector<bool> isFunction(count);
    for (size_t i = 0; i < count; i += size_t(1) + cSymbolTbl[i].n_numaux)
        isFunction[i] = cSymbolTbl[i].n_numaux != 0 && hasAux(cSymbolTbl[i]) == AUX_FCN && i + 1 < count;
    // Each line entry that names such a function of its own section sets
    // the function's pointer; taken in list order, the last one wins.
    for (const ScnRef &scn : cScnIndex) {
        if (!scn.header || !scn.lines)
            continue;
        const Coff::LineList &lines = *scn.lines;
        for (uint32_t pos = 0; pos < lines.size(); ++pos) {
            const coff_lineno &line = lines[pos];
            if (!hasFcnIndex(line) || line.l_fcnndx >= count || !isFunction[line.l_fcnndx])
                continue;
            if (section(cSymbolTbl[line.l_fcnndx].n_scnum) == &scn)
                setLinePointer(cSymbolTbl, line.l_fcnndx, *scn.header, pos);
        }
    }
}

// The same result, reached function by function so that the trace lists
// every change in that order.
void Coff::fixupAuxFcnsTraced()
{
    // Per section (by its place in cScnIndex), its line entries that name a
    // function, ordered by that function's index and then by position, so
    // each function finds its entries without walking the whole list again.
    // Built when a function of the section first asks.
    using Entries = std::vector<std::pair<uint32_t, uint32_t>>;
    std::vector<Entries> byFunction(cScnIndex.size());
    std::vector<bool> built(cScnIndex.size());
    auto entriesOf = [&](const ScnRef &scn) -> const Entries & {
        const size_t place = size_t(&scn - cScnIndex.data());
        Entries &entries = byFunction[place];
        if (!built[place] && scn.lines) {
            built[place] = true;
            const Coff::LineList &lines = *scn.lines;
            for (uint32_t pos = 0; pos < lines.size(); ++pos)
                if (hasFcnIndex(lines[pos]))
                    entries.emplace_back(lines[pos].l_fcnndx, pos);
            auto byIndex = [](const auto &a, const auto &b) { return a.first < b.first; };
            std::stable_sort(entries.begin(), entries.end(), byIndex);
        }
        return entries;
    };

    const size_t count = cSymbolTbl.size();
    for (size_t i = 0; i < count; i += size_t(1) + cSymbolTbl[i].n_numaux) {
        const syment &symbol = cSymbolTbl[i];
        // A function whose aux entry lies past the table has nothing to set.
        if (hasAux(symbol) != AUX_FCN || i + 1 >= count)
            continue;
        const ScnRef *scn = section(symbol.n_scnum);
        if (!scn || !scn->header)
            continue;
        const Entries &entries = entriesOf(*scn);
        auto range = std::equal_range(entries.begin(), entries.end(), std::make_pair(uint32_t(i), uint32_t(0)),
                                      [](const auto &a, const auto &b) { return a.first < b.first; });
        // Every match sets the pointer, so the last entry in list order wins.
        for (auto match = range.first; match != range.second; ++match) {
            const uint32_t from = asAux<aux_fcn>(cSymbolTbl[i + 1]).x_lnnoptr;
            setLinePointer(cSymbolTbl, i, *scn->header, match->second);
            std::cout << "Coff::fixupAuxFcns() - symbol '" << getName(symbol, cStringTbl) << "' in section '"
                      << *scn->name << "'  from " << h(from) << " to "
                      << h(asAux<aux_fcn>(cSymbolTbl[i + 1]).x_lnnoptr) << '\n';
        }
    }
    std::cout.flush();
}

bool Coff::writeImage(FILE *stream, int32_t base, uint64_t imageLength)
{
    auto fail = [this](const char *text) {
        Error::report(Error::error, "Coff::write()", "Coff file '" + cName + text, false);
        return false;
    };
    // The position is not checked: a failed seek shows in the writes.
    std::fseek(stream, base, SEEK_SET);
    BlockWriter out(stream, base, imageLength);

    if (!out.put(cFileHdr, FILHSZ) || !out.flush())
        return fail("' could not write file header.");
    if (!out.put(cOptHdr, OPTHSZ) || !out.flush())
        return fail("' could not write optional file header.");
    // A numbered section without contents or lists gains empty ones.
    if (!indexIsComplete())
        completeIndex(false);
    const scnhdr none;
    for (const ScnRef &scn : cScnIndex)
        if (!out.put(scn.header ? *scn.header : none, SCNHSZ))
            return fail("' could not write section header.");
    if (!out.flush())
        return fail("' could not write section header.");
    for (const ScnRef &scn : cScnIndex) {
        const Data &contents = *scn.contents;
        if ((scn.header && isBssScn(*scn.header)) || contents.size() == 0)
            continue;
        if (!out.bytes(contents.bytes(), contents.size()))
            return fail("' could not write raw data.");
    }
    if (!out.flush())
        return fail("' could not write raw data.");
    for (const ScnRef &scn : cScnIndex)
        for (const reloc &entry : *scn.relocs)
            if (!out.put(entry, RELSZ))
                return fail("' could not write reloc.");
    if (!out.flush())
        return fail("' could not write reloc.");
    for (const ScnRef &scn : cScnIndex)
        for (const coff_lineno &entry : *scn.lines)
            if (!out.put(entry, LINESZ))
                return fail("' could not write lineinfo.");
    if (!out.flush())
        return fail("' could not write lineinfo.");
    for (const syment &entry : cSymbolTbl)
        if (!out.put(entry, SYMESZ))
            return fail("' could not write symbol.");
    if (!out.flush())
        return fail("' could not write symbol.");
    unsigned char length[4];
    putLe32(length, cStringTbl.length());
    if (!out.direct(length, 4))
        return fail("' could not write string table length.");
    const std::string_view strings = cStringTbl.body();
    if (!out.direct(strings.data(), strings.size()))
        return fail("' could not write string.");
    return true;
}

bool Coff::write(FILE *stream, int32_t base)
{
    indexForWrite();
    CoffLayout l;
    if (!checkCounts("Coff::write()", &l))
        return false;
    return writeImage(stream, base, l.end());
}

bool Coff::write()
{
    indexForWrite();
    CoffLayout l;
    if (!checkCounts("Coff::write()", &l))
        return false;
    // Written under a temporary name and renamed on success, so a failed
    // write leaves no partial file and an older file of that name intact.
    // A name that no file can take (none, or a folder's) is refused as its
    // opening would be, not after the whole image has been written.
    auto cannotOpen = [this] {
        Error::report(Error::error, "Coff::write()", "Could not open Coff file '" + cName + "' for writing.", false);
        return false;
    };
    std::error_code ignored;
    if (cName.empty() || std::filesystem::is_directory(cName, ignored))
        return cannotOpen();
    OutputFile out(cName);
    if (!out.isOpen())
        return cannotOpen();
    if (!writeImage(out.file(), 0, l.end())) {
        out.discard();
        return false;
    }
    if (!out.commit()) {
        // Buffered bytes that cannot reach the disk show only when the file
        // is flushed, closed or renamed.
        Error::report(Error::error, "Coff::write()", "Coff file '" + cName + "' could not be written.", false);
        return false;
    }
    return true;
}
