// Archive: library files of object files.
#include "ArFile.h"

#include "Coff.h"
#include "FileImage.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "UtAssert.h"
#include "UtDebug.h"
#include "UtError.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

const char Archive::magic[9] = "!<arch>\n";

namespace {

const char *const makeLocation = "Archive::make()";
const char *const writeLocation = "Archive::write()";
const char *const symbolsLocation = "Archive::makeSymbols()";

void report(const char *location, const std::ostringstream &text)
{
    Error::report(Error::error, location, text.str(), false);
}

// Decimal text and the letter "l" in a NUL-padded field; the last byte
// always stays NUL, so at most width - 1 characters are kept.
void setNumber(char *field, size_t width, uint32_t value)
{
    std::string text = std::to_string(value) + "l";
    if (text.size() > width - 1)
        text.resize(width - 1);
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), text.size());
}

// The unsigned decimal number at the start of a field, leading blanks
// skipped; the field need not hold a NUL, so nothing beyond it is read.
uint32_t getNumber(const char *field, size_t width)
{
    size_t i = 0;
    while (i < width && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n' || field[i] == '\r'
                         || field[i] == '\v' || field[i] == '\f'))
        ++i;
    uint64_t value = 0;
    for (; i < width && field[i] >= '0' && field[i] <= '9'; ++i)
        value = std::min<uint64_t>(value * 10 + uint64_t(field[i] - '0'), 0xFFFFFFFFu);
    return static_cast<uint32_t>(value);
}

} // namespace

Archive::Archive() = default;

Archive::Archive(const Archive &other)
{
    init(other);
}

Archive &Archive::operator=(const Archive &other)
{
    if (this != &other)
        init(other);
    return *this;
}

Archive::~Archive()
{
    clear();
}

void Archive::clear()
{
    cSymbols.clear();
    cCoffs.clear();
}

void Archive::init(const Archive &other)
{
    if (this == &other)
        return;
    // The old members go first: an assigned library holds the other's
    // members only, not both sets.
    clear();
    cName = other.cName;
    for (const auto &coff : other.cCoffs)
        cCoffs.push_back(std::make_unique<Coff>(*coff));
    makeSymbols();
}

// --- Header fields -------------------------------------------------------------

std::string Archive::getName(const ar_hdr &header)
{
    size_t length = 0;
    while (length < sizeof header.ar_name && header.ar_name[length] != '/' && header.ar_name[length] != '\0')
        ++length;
    return std::string(header.ar_name, length);
}

void Archive::setName(ar_hdr &header, const std::string &name)
{
    size_t length = std::min<size_t>(name.size(), sizeof header.ar_name - 1);
    std::memset(header.ar_name, ' ', sizeof header.ar_name);
    std::memcpy(header.ar_name, name.data(), length);
    header.ar_name[length] = '/';
}

uint32_t Archive::getDate(const ar_hdr &header)
{
    return getNumber(header.ar_date, sizeof header.ar_date);
}

uint32_t Archive::getSize(const ar_hdr &header)
{
    return getNumber(header.ar_size, sizeof header.ar_size);
}

void Archive::setDate(ar_hdr &header, uint32_t date)
{
    setNumber(header.ar_date, sizeof header.ar_date, date);
}

void Archive::setSize(ar_hdr &header, uint32_t size)
{
    setNumber(header.ar_size, sizeof header.ar_size, size);
}

void Archive::setMagic(ar_hdr &header)
{
    header.ar_fmag[0] = '`';
    header.ar_fmag[1] = '\n';
}

void Archive::encodeHeader(const ar_hdr &header, unsigned char *bytes)
{
    std::memcpy(bytes, header.ar_name, 256);
    std::memcpy(bytes + 256, header.ar_date, 12);
    std::memcpy(bytes + 268, header.ar_size, 10);
    std::memcpy(bytes + 278, header.ar_fmag, 2);
}

void Archive::decodeHeader(const unsigned char *bytes, ar_hdr &header)
{
    std::memcpy(header.ar_name, bytes, 256);
    std::memcpy(header.ar_date, bytes + 256, 12);
    std::memcpy(header.ar_size, bytes + 268, 10);
    std::memcpy(header.ar_fmag, bytes + 278, 2);
}

// --- Member names ----------------------------------------------------------------

std::string Archive::memberName(const std::string &name)
{
    std::string::size_type sep = name.find_last_of("/\\");
    return sep == std::string::npos ? name : name.substr(sep + 1);
}

bool Archive::isValidMemberName(const std::string &name)
{
    return !name.empty() && name != "." && name != "..";
}

// --- Reading ---------------------------------------------------------------------

Archive *Archive::make(const std::string &name)
{
    return read(name).release();
}

std::unique_ptr<Archive> Archive::read(const std::string &name)
{
    // Only a regular file opens: a folder, a FIFO or a device holds no library.
    FILE *file = openInputFile(name);
    if (!file) {
        std::ostringstream text;
        text << "Could not open library file '" << name << "' for reading.";
        report(makeLocation, text);
        return nullptr;
    }

    auto library = std::make_unique<Archive>();
    library->cName = name;
    // Every failure below reports, drops what was read and closes.
    auto fail = [&](const std::ostringstream &text) -> std::unique_ptr<Archive> {
        report(makeLocation, text);
        std::fclose(file);
        return nullptr;
    };

    // The library is read once; every member is a span of its image, and
    // the members' contents share it.
    const std::shared_ptr<const FileImage> image = FileImage::read(file, 0);
    const unsigned char *bytes = image->data();
    // Each part counts as read only when its bytes are still there after
    // use: a mapped file may be cut short by another process meanwhile.
    const bool isLibrary = image->readable(0, magicSize) && std::memcmp(bytes, magic, magicSize) == 0;
    if (!image->readable(0, magicSize)) {
        std::ostringstream text;
        text << "Could not read archive magic string in library file '" << name << "'.";
        return fail(text);
    }
    if (!isLibrary) {
        std::ostringstream text;
        text << "File '" << name << "' is not a valid library file.";
        return fail(text);
    }

    // The format has no index: members follow each other, each image exactly
    // as long as Coff::size computes; ar_size is not consulted.
    uint64_t position = magicSize;
    for (;;) {
        // The end of the file, or a short tail after the last member, ends
        // the library.
        if (!image->readable(position, headerSize))
            break;
        ar_hdr header;
        decodeHeader(bytes + position, header);
        if (!image->readable(position, headerSize))
            break;
        position += headerSize;
        // Member positions are signed 32-bit offsets in the file: a member
        // beyond them cannot be read, and leaving it out would lose it.
        if (position > INT32_MAX) {
            std::ostringstream text;
            text << "Library file '" << name << "' has a missing member object file.";
            return fail(text);
        }
        std::string member = memberName(getName(header));
        if (!isValidMemberName(member)) {
            std::ostringstream text;
            text << "Library file '" << name << "' has a member with the invalid name '" << member << "'.";
            return fail(text);
        }
        std::unique_ptr<Coff> coff = Coff::read(image, position, member);
        if (!coff) {
            std::ostringstream text;
            text << "Could not build member '" << member << "' in library file '" << name << "'. ";
            return fail(text);
        }
        position += coff->size();
        // The definitions are taken in one pass at the end, which reports
        // the duplicates.
        library->cCoffs.push_back(std::move(coff));
    }

    std::fclose(file);
    // Duplicate definitions are reported and counted; the library still reads.
    library->makeSymbols();
    return library;
}

// --- Writing ---------------------------------------------------------------------

bool Archive::write()
{
    // Every member is checked and laid out before the file is touched. A
    // member keeps its time stamp, but its positions are made to agree with
    // Coff::size, by which the reader steps to the next member.
    for (const auto &coff : cCoffs) {
        std::string member = memberName(coff->cName);
        if (!isValidMemberName(member)) {
            std::ostringstream text;
            text << "Member name '" << coff->cName << "' is not valid in library file '" << cName << "'.";
            report(writeLocation, text);
            return false;
        }
        // Coff::write always writes the current layout, so an image still
        // marked as the older one would not read back.
        if (coff->cFileHdr.f_opthdr != OPTHSZ) {
            std::ostringstream text;
            text << "Member '" << member << "' is in the older object layout and cannot be stored in library file '"
                 << cName << "'.";
            report(writeLocation, text);
            return false;
        }
        uint32_t timestamp = coff->cFileHdr.f_timdat;
        if (!coff->preWrite())
            return false;
        coff->cFileHdr.f_timdat = timestamp;
    }
    // Every member must start and end where a signed 32-bit position reaches,
    // or the reader could not find it again.
    uint64_t end = magicSize;
    for (const auto &coff : cCoffs) {
        end += headerSize + coff->size();
        if (end > uint64_t(INT32_MAX)) {
            std::ostringstream text;
            text << "Library file '" << cName << "' is too large for member '" << memberName(coff->cName) << "'.";
            report(writeLocation, text);
            return false;
        }
    }

    // A name that no file can take (none, or a folder's) is refused as its
    // opening would be, not by the rename after every member was written.
    std::error_code ignored;
    std::unique_ptr<OutputFile> out;
    if (!cName.empty() && !std::filesystem::is_directory(cName, ignored))
        out = std::make_unique<OutputFile>(cName);
    if (!out || !out->isOpen()) {
        std::ostringstream text;
        text << "Could not open library file '" << cName << "' for writing.";
        report(writeLocation, text);
        return false;
    }
    if (!out->write(magic, magicSize)) {
        std::ostringstream text;
        text << "Could not write archive magic string in library file '" << cName << "'. ";
        report(writeLocation, text);
        return false;
    }

    for (const auto &coff : cCoffs) {
        std::string member = memberName(coff->cName);
        const uint32_t length = uint32_t(coff->size());
        ar_hdr header;
        setName(header, member);
        setDate(header, coff->cFileHdr.f_timdat);
        setSize(header, length);
        setMagic(header);
        unsigned char bytes[headerSize];
        encodeHeader(header, bytes);
        if (!out->write(bytes, headerSize)) {
            std::ostringstream text;
            text << "Could not write member header for '" << member << "' in library file '" << cName << "'. ";
            report(writeLocation, text);
            return false;
        }
        // Within bounds by the check above, unless the stream lost its place.
        const off_t base = ftello(out->file());
        if (base < 0 || base > INT32_MAX) {
            std::ostringstream text;
            text << "Could not write member header for '" << member << "' in library file '" << cName << "'. ";
            report(writeLocation, text);
            return false;
        }
        if (!coff->write(out->file(), int32_t(base)))
            return false;
        // The reader finds the next header by Coff::size; an image of any
        // other length would make the library unreadable.
        off_t end = ftello(out->file());
        if (end != base + off_t(length)) {
            std::ostringstream text;
            text << "Member '" << member << "' could not be written at its computed size in library file '" << cName
                 << "'.";
            report(writeLocation, text);
            return false;
        }
    }

    if (!out->commit()) {
        std::ostringstream text;
        text << "Could not write library file '" << cName << "'.";
        report(writeLocation, text);
        return false;
    }
    return true;
}

// --- External definitions ------------------------------------------------------

bool Archive::makeSymbols()
{
    bool result = true;
    cSymbols.clear();
    for (const auto &member : cCoffs) {
        Coff *coff = member.get();
        for (size_t i = 0; i < coff->cSymbolTbl.size(); ++i) {
            if (i < coff->cAuxKind.size() && coff->cAuxKind[i] != AUX_NONE)
                continue;
            const syment &entry = coff->cSymbolTbl[i];
            if (!Coff::isExtDefinition(entry))
                continue;
            std::string symbol = Coff::getName(entry, coff->cStringTbl);
            if (!cSymbols.emplace(symbol, coff).second) {
                std::ostringstream text;
                text << "Symbol '" << symbol << "' has multiple external definitions.";
                report(symbolsLocation, text);
                result = false;
            }
        }
    }

    if (Debug("Archive::makeSymbols")) {
        std::cout << "  Symbols: " << std::endl;
        for (const auto &[symbol, coff] : cSymbols)
            std::cout << "    " << std::setw(15) << ("'" + symbol + "'") << " -> " << coff->cName << std::endl;
        std::cout << std::endl;
    }
    return result;
}

bool Archive::hasExtDefinition(const std::string &symbol) const
{
    return cSymbols.count(symbol) != 0;
}

const Coff *Archive::definer(const std::string &symbol) const
{
    auto found = cSymbols.find(symbol);
    return found == cSymbols.end() ? nullptr : found->second;
}

Coff *Archive::getCoff(const std::string &symbol) const
{
    const Coff *member = definer(symbol);
    return member ? new Coff(*member) : nullptr;
}

// --- Member bookkeeping ----------------------------------------------------------

void Archive::indexSymbolsOf(Coff *coff)
{
    for (size_t i = 0; i < coff->cSymbolTbl.size(); ++i) {
        const syment &entry = coff->cSymbolTbl[i];
        if ((i < coff->cAuxKind.size() && coff->cAuxKind[i] != AUX_NONE) || !Coff::isExtDefinition(entry))
            continue;
        // An unresolvable name would end the program here; makeSymbols
        // reports it when the library is checked.
        if (Coff::needsString(entry) && !coff->cStringTbl.contains(nameOffset(entry)))
            continue;
        cSymbols.try_emplace(std::string(Coff::nameView(entry, coff->cStringTbl)), coff);
    }
}

void Archive::reindexSymbols()
{
    cSymbols.clear();
    for (const auto &coff : cCoffs)
        indexSymbolsOf(coff.get());
}

Coff *Archive::findMember(const std::string &name) const
{
    std::string wanted = memberName(name);
    for (const auto &coff : cCoffs)
        if (memberName(coff->cName) == wanted)
            return coff.get();
    return nullptr;
}

void Archive::addMember(std::unique_ptr<Coff> coff)
{
    KY_ASSERT(coff != nullptr);
    indexSymbolsOf(coff.get());
    cCoffs.push_back(std::move(coff));
}

bool Archive::replaceMember(const std::string &name, std::unique_ptr<Coff> &&coff)
{
    KY_ASSERT(coff != nullptr);
    std::string wanted = memberName(name);
    for (auto &member : cCoffs) {
        if (memberName(member->cName) == wanted) {
            member = std::move(coff);
            reindexSymbols();
            return true;
        }
    }
    return false;
}

bool Archive::removeMember(const std::string &name)
{
    std::string wanted = memberName(name);
    for (auto member = cCoffs.begin(); member != cCoffs.end(); ++member) {
        if (memberName((*member)->cName) == wanted) {
            cCoffs.erase(member);
            reindexSymbols();
            return true;
        }
    }
    return false;
}

// --- Developer dump ----------------------------------------------------------------

void Archive::print(std::ostream &out) const
{
    out << "Archive: " << std::endl;
    out << "  Symbols: " << std::endl;
    for (const auto &[symbol, coff] : cSymbols)
        out << "    '" << symbol << "' -> " << coff->cName << std::endl;
    out << std::endl;
    out << "  Members: " << std::endl;
    size_t position = 0;
    for (const auto &coff : cCoffs) {
        out << "    Member[" << position++ << "] = ";
        coff->print(out);
        out << std::endl;
    }
}
