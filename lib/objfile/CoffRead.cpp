// Reading an object file into a new Coff: the current layout as it is, the
// older layout converted to the current records on the way.

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/types.h>
#include <vector>

#include "ByteCodec.h"
#include "Coff.h"
#include "FileImage.h"
#include "UtAssert.h"
#include "UtError.h"

namespace {

// Zero-filled contents (a section with a size but no file position) are
// not backed by the file, so the file length cannot bound them. This bounds
// them all together: no memory of the supported families comes near it,
// while corrupt sizes of up to 4 GiB each must not turn into allocations.
constexpr uint64_t MAX_ZERO_FILLED = 16u * 1024 * 1024;

// Decodes parts of one object image held in memory. Every position is
// checked against the bytes the image holds in 64-bit arithmetic before
// anything is allocated or read, so a corrupt size or pointer can neither
// overflow nor make the reader allocate more than the file holds.
class ImageReader
{
public:
    ImageReader(std::shared_ptr<const FileImage> image, uint64_t base, const std::string &name)
        : cImage(std::move(image)), cBase(base), cName(name)
    {
        cLength = cBase <= cImage->size() ? cImage->size() - cBase : 0;
    }

    // True when `count` bytes at image position `pos` lie inside the image
    // and could be read.
    bool fits(uint64_t pos, uint64_t count) const
    {
        return pos <= cLength && count <= cLength - pos && cImage->readable(cBase + pos, count);
    }

    // The bytes at `pos`; only after fits() said yes.
    const unsigned char *at(uint64_t pos) const { return cImage->data() + cBase + pos; }

    // The bytes the image holds from the object's start.
    uint64_t length() const { return cLength; }

    // A view of `count` bytes at `pos` that keeps the image alive.
    Data share(uint64_t pos, uint32_t count) const { return Data(count, at(pos), cImage); }
    // What keeps views of the image alive.
    std::shared_ptr<const void> keeper() const { return cImage; }

    // A part about to be decoded in one sweep, and one that has been: the
    // model holds its own copy of it from then on.
    void prefetch(uint64_t pos, uint64_t count) const { cImage->prefetch(cBase + pos, count); }
    void release(uint64_t pos, uint64_t count) const { cImage->release(cBase + pos, count); }

    // The parts of an image never overlap, so all the section parts taken
    // together fit in what the image holds. Headers that point many sections
    // at the same bytes must not multiply the memory a small file costs.
    bool take(uint64_t count)
    {
        if (count > cLength - cTaken)
            return false;
        cTaken += count;
        return true;
    }

    // A record is decoded only where it fits, and counts as read only when
    // its bytes are still there afterwards (a mapped file may be cut short
    // by another process meanwhile).
    template <class Record>
    bool readRecord(uint64_t pos, uint32_t size, Record &record) const
    {
        if (!fits(pos, size))
            return false;
        decode(at(pos), record);
        return fits(pos, size);
    }

    // Reports "Coff file '<name>" and the text, as the reader's failures do.
    void fail(const char *text) const
    {
        Error::report(Error::error, "Coff::make()", "Coff file '" + cName + text, false);
    }

private:
    std::shared_ptr<const FileImage> cImage;
    uint64_t cBase;
    std::string cName;
    uint64_t cLength = 0;
    uint64_t cTaken = 0;
};

class CoffReader
{
public:
    CoffReader(std::shared_ptr<const FileImage> image, uint64_t base, const std::string &name)
        : cIn(std::move(image), base, name), cCoff(new Coff)
    {
        cCoff->cName = name;
    }

    std::unique_ptr<Coff> read()
    {
        if (readHeaders() && readStringTable() && sizeTables() && readSymbolTable() && readSections())
            return std::move(cCoff);
        return nullptr;
    }

private:
    bool readHeaders();
    bool endOfLocatedParts(uint64_t &end);
    bool sizeTables();
    bool readStringTable();
    bool readSymbolTable();
    void convertOldAuxFile(syment &entry);
    bool readSections();
    bool readContents(Coff::ScnRef &scn, const scnhdr &header);
    bool readLineNumbers(Coff::ScnRef &scn, const scnhdr &header);
    bool readRelocations(Coff::ScnRef &scn, const scnhdr &header);

    uint64_t scnhdrPos(uint32_t j) const { return FILHSZ + uint64_t(cCoff->cFileHdr.f_opthdr) + uint64_t(SCNHSZ) * j; }

    // Where the relocations and line numbers lie: the writer keeps them
    // together, so the span is handed back in one go once decoded.
    struct Span
    {
        uint64_t from = UINT64_MAX, to = 0;
        void add(uint64_t pos, uint64_t count)
        {
            from = std::min(from, pos);
            to = std::max(to, pos + count);
        }
    };

    ImageReader cIn;
    std::unique_ptr<Coff> cCoff;
    std::shared_ptr<TableArena> cArena;  // the decoded tables' block; null when they need none
    Span cLists;
    // Where the sections' contents and their lists lie, as the headers say.
    Span cContents, cListParts;
    bool cOlder = false;
    uint64_t cZeroFilled = 0;  // bytes of zero-filled contents so far
};

bool CoffReader::readHeaders()
{
    filehdr &header = cCoff->cFileHdr;
    if (!cIn.readRecord(0, FILHSZ, header)) {
        cIn.fail("' could not read file header.");
        return false;
    }
    if (header.f_magic != COFF_MAGIC) {
        cIn.fail("' does not appear to be a valid COFF file.");
        return false;
    }
    if (header.f_opthdr != OPTHSZ) {
        // Still readable: counted as an error all the same, as it always was.
        cOlder = true;
        cIn.fail("' missing optional file header.");
        return true;
    }
    if (!cIn.readRecord(FILHSZ, OPTHSZ, cCoff->cOptHdr)) {
        cIn.fail("' could not read optional file header.");
        return false;
    }
    return true;
}

// Where the string table of a file without symbols starts: right after the
// last part that the headers locate, where the writer puts it. False when a
// section header cannot be read: without it the table cannot be found.
bool CoffReader::endOfLocatedParts(uint64_t &end)
{
    const uint64_t relSize = cOlder ? GNU_RELSZ : RELSZ;
    const uint64_t lineSize = cOlder ? GNU_LINESZ : LINESZ;
    end = scnhdrPos(cCoff->cFileHdr.f_nscns);
    for (uint32_t j = 0; j < cCoff->cFileHdr.f_nscns; ++j) {
        scnhdr h;
        if (!cIn.readRecord(scnhdrPos(j), SCNHSZ, h))
            return false;
        if (h.s_scnptr && h.s_size)
            end = std::max(end, uint64_t(h.s_scnptr) + h.s_size);
        if (h.s_relptr && h.s_nreloc)
            end = std::max(end, h.s_relptr + relSize * h.s_nreloc);
        if (h.s_lnnoptr && h.s_nlnno)
            end = std::max(end, h.s_lnnoptr + lineSize * h.s_nlnno);
    }
    return true;
}

// Takes one block for every table the reader decodes, sized from the
// headers' counts. Only records that lie inside the image are counted, and
// the sections' lists together at most once over (as take() will insist),
// so a corrupt count can make the block no larger than the file's records
// decoded; the reader's own checks then report the fault. Always true.
bool CoffReader::sizeTables()
{
    const filehdr &header = cCoff->cFileHdr;
    // Each table is aligned on its own: a little slack for each.
    constexpr uint64_t slack = 8;
    uint64_t bytes = 0;
    if (header.f_nsyms && cIn.fits(header.f_symptr, uint64_t(SYMESZ) * header.f_nsyms))
        bytes += uint64_t(header.f_nsyms) * (sizeof(syment) + sizeof(int)) + 2 * slack;
    const uint64_t relSize = cOlder ? GNU_RELSZ : RELSZ;
    const uint64_t lineSize = cOlder ? GNU_LINESZ : LINESZ;
    uint64_t listed = 0;  // bytes of the image the lists counted so far cover
    auto count = [&](uint32_t pos, uint64_t entries, uint64_t entrySize, uint64_t decodedSize) {
        const uint64_t size = entries * entrySize;
        if (entries == 0 || !cIn.fits(pos, size) || size > cIn.length() - listed)
            return;
        listed += size;
        bytes += entries * decodedSize + slack;
    };
    for (uint32_t j = 0; j < header.f_nscns; ++j) {
        scnhdr h;
        if (!cIn.readRecord(scnhdrPos(j), SCNHSZ, h))
            break;
        // The lists of a section without contents are not read.
        if (h.s_size == 0)
            continue;
        count(h.s_relptr, h.s_nreloc, relSize, sizeof(reloc));
        count(h.s_lnnoptr, h.s_nlnno, lineSize, sizeof(coff_lineno));
        if (h.s_scnptr && cIn.fits(h.s_scnptr, h.s_size))
            cContents.add(h.s_scnptr, h.s_size);
        if (h.s_nreloc && cIn.fits(h.s_relptr, relSize * h.s_nreloc))
            cListParts.add(h.s_relptr, relSize * h.s_nreloc);
        if (h.s_nlnno && cIn.fits(h.s_lnnoptr, lineSize * h.s_nlnno))
            cListParts.add(h.s_lnnoptr, lineSize * h.s_nlnno);
    }
    if (bytes > 0)
        cArena = std::make_shared<TableArena>(size_t(bytes));
    return true;
}

bool CoffReader::readStringTable()
{
    const filehdr &header = cCoff->cFileHdr;
    uint64_t pos = header.f_symptr + uint64_t(SYMESZ) * header.f_nsyms;
    if (header.f_symptr == 0 && header.f_nsyms == 0 && !endOfLocatedParts(pos)) {
        cIn.fail("' could not read section header.");
        return false;
    }
    if (!cIn.fits(pos, 4)) {
        cIn.fail("' could not read string table length.");
        return false;
    }
    uint32_t length = getLe32(cIn.at(pos));
    if (!cIn.fits(pos, 4)) {
        cIn.fail("' could not read string table length.");
        return false;
    }
    if (length <= 4)
        return true;
    uint64_t bodySize = length - 4;
    if (!cIn.fits(pos + 4, bodySize)) {
        cIn.fail("' could not read string table.");
        return false;
    }
    // An empty string ends the table; whatever follows it is not read. A
    // last string without its zero byte is kept, ending at the body's end.
    // The table stays in the image until it changes.
    cIn.prefetch(pos + 4, bodySize);
    cCoff->cStringTbl.assignBody(reinterpret_cast<const char *>(cIn.at(pos + 4)), bodySize, cIn.keeper());
    if (!cIn.fits(pos + 4, bodySize)) {
        cIn.fail("' could not read string table.");
        return false;
    }
    return true;
}

// An older-layout aux_file holds the file name itself; the current layout
// keeps it in the string table. Bytes 8 to 17 stay as they were.
void CoffReader::convertOldAuxFile(syment &entry)
{
    unsigned char image[AUXESZ];
    encode(entry, image);
    size_t length = 0;
    while (length < AUXESZ && image[length] != '\0')
        ++length;
    // An empty name gets no string: an empty string would end the table
    // for whoever reads the written file, losing every string after it.
    uint32_t offset = 0;
    if (length > 0)
        offset = cCoff->addString(std::string_view(reinterpret_cast<const char *>(image), length));
    putLe32(image, offset);
    putLe32(image + 4, 0);
    decode(image, entry);
}

bool CoffReader::readSymbolTable()
{
    const filehdr &header = cCoff->cFileHdr;
    const uint64_t tableSize = uint64_t(SYMESZ) * header.f_nsyms;
    if (!cIn.fits(header.f_symptr, tableSize)) {
        cIn.fail("' could not read symbol table.");
        return false;
    }
    cIn.prefetch(header.f_symptr, tableSize);
    const unsigned char *table = cIn.at(header.f_symptr);
    Coff::SymbolTbl &symbols = cCoff->cSymbolTbl;
    Coff::AuxKindTbl &kinds = cCoff->cAuxKind;
    symbols = Coff::SymbolTbl(TableAlloc<syment>(cArena));
    kinds = Coff::AuxKindTbl(TableAlloc<int>(cArena));
    symbols.reserve(header.f_nsyms);
    kinds.reserve(header.f_nsyms);
    const uint32_t count = header.f_nsyms;
    for (uint32_t i = 0; i < count; ++i) {
        syment entry;
        decode(table + uint64_t(SYMESZ) * i, entry);
        symbols.push_back(entry);
        kinds.push_back(AUX_NONE);
        // Most entries have no aux entries: no call for them.
        int kind = entry.n_numaux == 0 ? int(AUX_NONE) : hasAux(entry);
        // Converted as soon as it lies inside the table, its name entering
        // the string table even when the entries that follow do not fit.
        syment oldFile;
        const bool converted = cOlder && kind == AUX_FILE && uint64_t(i) + 1 < count;
        if (converted) {
            decode(table + uint64_t(SYMESZ) * (i + 1), oldFile);
            convertOldAuxFile(oldFile);
        }
        if (kind == AUX_NONE)
            continue;
        // A symbol whose aux entries run past the table keeps none of them,
        // and the walk ends with it.
        uint64_t numAux = entry.n_numaux;
        if (i + numAux >= count)
            break;
        for (uint32_t a = 1; a <= numAux; ++a) {
            syment aux = oldFile;
            if (a > 1 || !converted)
                decode(table + uint64_t(SYMESZ) * (i + a), aux);
            symbols.push_back(aux);
            kinds.push_back(a == 1 ? kind : AUX_FCN_CALLS);
        }
        i += uint32_t(numAux);
    }
    if (!cIn.fits(header.f_symptr, tableSize)) {
        cIn.fail("' could not read symbol table.");
        return false;
    }
    cIn.release(header.f_symptr, tableSize);
    return true;
}

namespace {

// Enters a section's entry in one of the model's maps. Sections usually
// come in the order of their names, so the end is tried first: one
// comparison instead of a search.
template <class Map, class... Args>
typename Map::mapped_type *enter(Map &map, const std::string &name, Args &&...args)
{
    return &map.try_emplace(map.end(), name, std::forward<Args>(args)...)->second;
}

} // namespace

bool CoffReader::readSections()
{
    // The pages of a mapped file are set up in one go rather than one fault
    // at a time: the lists' now, the contents' once the lists are decoded
    // and handed back, so both are not held at once.
    if (cListParts.from < cListParts.to)
        cIn.prefetch(cListParts.from, cListParts.to - cListParts.from);
    // The index is made along with the maps, pointing at what was entered.
    std::vector<Coff::ScnRef> &index = cCoff->cScnIndex;
    index.reserve(cCoff->cFileHdr.f_nscns);
    for (uint32_t j = 0; j < cCoff->cFileHdr.f_nscns; ++j) {
        scnhdr header;
        if (!cIn.readRecord(scnhdrPos(j), SCNHSZ, header)) {
            cIn.fail("' could not read section header.");
            return false;
        }
        // A long name that the string table lacks ends the program here.
        std::string name = Coff::getName(header, cCoff->cStringTbl);
        // Every part of a section is kept by its name: a second section of
        // that name would share the first one's lists, and everything that
        // walks the sections by number would see them again for each.
        const size_t known = cCoff->cScnHdr.size();
        Coff::ScnRef scn;
        scn.header = enter(cCoff->cScnHdr, name, header);
        if (cCoff->cScnHdr.size() == known) {
            cIn.fail(("' has more than one section named '" + name + "'.").c_str());
            return false;
        }
        // Numbers come in ascending order: each goes at the end.
        scn.number = int(j + 1);
        scn.name = &cCoff->cScnNum.emplace_hint(cCoff->cScnNum.end(), scn.number, std::move(name))->second;
        index.push_back(scn);
        if (header.s_size == 0)
            continue;
        if (!readContents(index.back(), header) || !readLineNumbers(index.back(), header) ||
            !readRelocations(index.back(), header))
            return false;
    }
    if (cLists.from < cLists.to)
        cIn.release(cLists.from, cLists.to - cLists.from);
    // Whoever reads the contents next (a writer, a linker) finds them there.
    if (cContents.from < cContents.to)
        cIn.prefetch(cContents.from, cContents.to - cContents.from);
    return true;
}

bool CoffReader::readContents(Coff::ScnRef &scn, const scnhdr &header)
{
    bool inFile = header.s_scnptr != 0;
    bool bounded = inFile ? cIn.fits(header.s_scnptr, header.s_size) && cIn.take(header.s_size)
                          : header.s_size <= MAX_ZERO_FILLED - cZeroFilled;
    if (!bounded) {
        cIn.fail("' could not read raw data.");
        return false;
    }
    if (!inFile)
        cZeroFilled += header.s_size;
    // Contents in the file share the image; zero-filled ones cost nothing
    // until written.
    scn.contents = enter(cCoff->cRawData, *scn.name,
                         inFile ? cIn.share(header.s_scnptr, header.s_size) : Data(header.s_size));
    return true;
}

bool CoffReader::readLineNumbers(Coff::ScnRef &scn, const scnhdr &header)
{
    const uint32_t count = header.s_nlnno;
    if (count == 0)
        return true;
    const uint32_t entrySize = cOlder ? GNU_LINESZ : LINESZ;
    const uint64_t blockSize = uint64_t(entrySize) * count;
    if (!cIn.fits(header.s_lnnoptr, blockSize) || !cIn.take(blockSize)) {
        cIn.fail("' could not read line numbers.");
        return false;
    }
    const unsigned char *block = cIn.at(header.s_lnnoptr);
    auto list = [&] { return scn.lines = enter(cCoff->cLineInfo, *scn.name, TableAlloc<coff_lineno>(cArena)); };
    if (!cOlder) {
        Coff::LineList &lines = *list();
        lines.reserve(count);
        for (uint32_t k = 0; k < count; ++k) {
            coff_lineno line;
            decode(block + uint64_t(LINESZ) * k, line);
            lines.push_back(line);
        }
    } else {
        // A list only where there is a line: the older layout's entries
        // that name a function are no lines of their own.
        Coff::LineList *lines = nullptr;
        uint32_t function = 0;  // the function of the lines that follow
        for (uint32_t k = 0; k < count; ++k) {
            gnu_lineno old;
            decode(block + uint64_t(GNU_LINESZ) * k, old);
            if (old.l_lnno == 0) {
                function = old.l_symndx;
                continue;
            }
            coff_lineno line;
            line.l_srcndx = 0;
            line.l_lnno = old.l_lnno;
            line.l_paddr = old.l_paddr;
            line.l_flags = LINENO_HASFCN;
            line.l_fcnndx = function;
            if (!lines) {
                lines = list();
                lines->reserve(count);
            }
            lines->push_back(line);
        }
    }
    if (!cIn.fits(header.s_lnnoptr, blockSize)) {
        cIn.fail("' could not read line numbers.");
        return false;
    }
    cLists.add(header.s_lnnoptr, blockSize);
    return true;
}

bool CoffReader::readRelocations(Coff::ScnRef &scn, const scnhdr &header)
{
    const uint32_t count = header.s_nreloc;
    if (count == 0)
        return true;
    const uint32_t entrySize = cOlder ? GNU_RELSZ : RELSZ;
    const uint64_t blockSize = uint64_t(entrySize) * count;
    if (!cIn.fits(header.s_relptr, blockSize) || !cIn.take(blockSize)) {
        cIn.fail("' could not read relocation info.");
        return false;
    }
    const unsigned char *block = cIn.at(header.s_relptr);
    Coff::RelocList &relocs = *(scn.relocs = enter(cCoff->cRelocInfo, *scn.name, TableAlloc<reloc>(cArena)));
    relocs.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        const unsigned char *image = block + uint64_t(entrySize) * k;
        reloc entry;
        if (cOlder) {
            // The older entry's own type field is not used.
            gnu_reloc old;
            decode(image, old);
            entry.r_vaddr = old.r_vaddr;
            entry.r_symndx = old.r_symndx;
            entry.r_offset = 0;
            entry.r_type = RELOCT_LOW;
        } else {
            decode(image, entry);
        }
        relocs.push_back(entry);
    }
    if (!cIn.fits(header.s_relptr, blockSize)) {
        cIn.fail("' could not read relocation info.");
        return false;
    }
    cLists.add(header.s_relptr, blockSize);
    return true;
}

} // namespace

std::unique_ptr<Coff> Coff::read(std::shared_ptr<const FileImage> image, uint64_t base, const std::string &name)
{
    return CoffReader(std::move(image), base, name).read();
}

std::unique_ptr<Coff> Coff::read(FILE *stream, int32_t base, const std::string &name)
{
    // A negative base lies before the stream: nothing there can be read.
    auto image = base < 0 ? std::make_shared<const FileImage>() : FileImage::read(stream, uint64_t(base));
    return read(std::move(image), 0, name);
}

std::unique_ptr<Coff> Coff::read(const std::string &name)
{
    // Only a regular file opens: a folder, a FIFO or a device holds no object.
    std::shared_ptr<const FileImage> image = FileImage::load(name);
    if (!image) {
        Error::report(Error::error, "Coff::make()", "Could not open Coff file '" + name + "' for reading.", false);
        return nullptr;
    }
    return read(std::move(image), 0, name);
}

Coff *Coff::make(FILE *stream, int32_t base, const std::string &name)
{
    return read(stream, base, name).release();
}

Coff *Coff::make(const std::string &name)
{
    return read(name).release();
}
