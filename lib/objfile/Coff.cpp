#include "Coff.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ByteCodec.h"
#include "UtAssert.h"
#include "UtError.h"

Coff::Coff() = default;

Coff::Coff(const Coff &other)
{
    init(other);
}

Coff &Coff::operator=(const Coff &other)
{
    if (this != &other)
        init(other);
    return *this;
}

Coff::~Coff() = default;

void Coff::init(const Coff &other)
{
    cName = other.cName;
    cFileHdr = other.cFileHdr;
    cOptHdr = other.cOptHdr;
    cScnNum = other.cScnNum;
    cScnHdr = other.cScnHdr;
    cRawData = other.cRawData;
    cRelocInfo = other.cRelocInfo;
    cLineInfo = other.cLineInfo;
    cSymbolTbl = other.cSymbolTbl;
    cAuxKind = other.cAuxKind;
    cStringTbl = other.cStringTbl;
    // The other's index points into the other's maps.
    reindex();
}

namespace {

// A numbered section's name and its place in the index.
struct NamedPlace
{
    const std::string *name;
    size_t place;
};

// Finds, for each name in ascending order, its entry of one map by walking
// the map alongside: one comparison per step, where a search per name would
// take a dozen. The index holds pointers that let the owner change the
// entries; finding them changes nothing.
template <class Map>
void findEntries(const Map &map, const std::vector<NamedPlace> &names, std::vector<Coff::ScnRef> &index,
                 typename Map::mapped_type *Coff::ScnRef::*field)
{
    auto at = map.begin();
    for (const NamedPlace &named : names) {
        int order = 1;
        while (at != map.end() && (order = at->first.compare(*named.name)) < 0)
            ++at;
        if (at != map.end() && order == 0)
            index[named.place].*field = const_cast<typename Map::mapped_type *>(&at->second);
    }
}

} // namespace

std::vector<Coff::ScnRef> Coff::currentIndex() const
{
    std::vector<ScnRef> index;
    index.reserve(cScnNum.size());
    std::vector<NamedPlace> names;
    names.reserve(cScnNum.size());
    for (const auto &[number, name] : cScnNum) {
        ScnRef ref;
        ref.number = number;
        ref.name = &name;
        names.push_back({&name, index.size()});
        index.push_back(ref);
    }
    // Numbers often follow the names' order; then no sorting is needed.
    auto byName = [](const NamedPlace &a, const NamedPlace &b) { return *a.name < *b.name; };
    if (!std::is_sorted(names.begin(), names.end(), byName))
        std::stable_sort(names.begin(), names.end(), byName);
    findEntries(cScnHdr, names, index, &ScnRef::header);
    findEntries(cRawData, names, index, &ScnRef::contents);
    findEntries(cRelocInfo, names, index, &ScnRef::relocs);
    findEntries(cLineInfo, names, index, &ScnRef::lines);
    return index;
}

void Coff::indexSections()
{
    cIndexComplete = false;
    cScnIndex = currentIndex();
}

Coff::IndexShape Coff::shapeNow() const
{
    return {cScnNum.size(), cScnHdr.size(), cRawData.size(), cRelocInfo.size(), cLineInfo.size()};
}

bool Coff::indexIsComplete() const
{
    if (!cIndexComplete || cScnIndex.size() != cScnNum.size() || !(shapeNow() == cCompleteShape))
        return false;
    // The same sections, held in the same map nodes.
    auto ref = cScnIndex.begin();
    for (const auto &[number, name] : cScnNum) {
        if (ref->number != number || ref->name != &name)
            return false;
        ++ref;
    }
    return true;
}

const Coff::ScnRef *Coff::section(int number) const
{
    // Numbers run 1 to S without gaps in a well-formed model.
    if (number >= 1 && size_t(number) <= cScnIndex.size() && cScnIndex[size_t(number) - 1].number == number)
        return &cScnIndex[size_t(number) - 1];
    for (const ScnRef &ref : cScnIndex)
        if (ref.number == number)
            return &ref;
    return nullptr;
}

uint32_t Coff::addSymbol(const syment &entry)
{
    KY_ASSERT(cAuxKind.size() == cSymbolTbl.size());
    cSymbolTbl.push_back(entry);
    cAuxKind.push_back(AUX_NONE);
    return uint32_t(cSymbolTbl.size() - 1);
}

uint32_t Coff::addAux(const syment &entry)
{
    KY_ASSERT(cAuxKind.size() == cSymbolTbl.size());
    // The owner is the last symbol's own entry; the aux entries after it so
    // far tell which this one is.
    size_t owner = cSymbolTbl.size();
    while (owner > 0 && cAuxKind[owner - 1] != AUX_NONE)
        --owner;
    KY_ASSERT(owner > 0);
    syment &symbol = cSymbolTbl[--owner];
    const size_t number = cSymbolTbl.size() - owner;  // 1 for the first aux entry
    KY_ASSERT(number <= 255);
    if (symbol.n_numaux < number)
        symbol.n_numaux = uint8_t(number);
    const int kind = number == 1 ? hasAux(symbol) : AUX_FCN_CALLS;
    cSymbolTbl.push_back(entry);
    cAuxKind.push_back(kind);
    return uint32_t(cSymbolTbl.size() - 1);
}

namespace {

bool isLongName(const char (&field)[SYMNMLEN])
{
    return getLe32(reinterpret_cast<const unsigned char *>(field)) == 0;
}

std::string_view inlineName(const char (&field)[SYMNMLEN])
{
    size_t length = 0;
    while (length < SYMNMLEN && field[length] != '\0')
        ++length;
    return std::string_view(field, length);
}

// Looks a long name up by exact offset; an offset inside a string finds
// nothing. A miss ends the program: the name cannot be recovered.
std::string_view lookUp(const Coff::StringTbl &strings, uint32_t offset, const char *message)
{
    if (!strings.contains(offset))
        Error::report(Error::error, "Coff::getName()", message, true);
    return strings.at(offset);
}

void storeName(char (&field)[SYMNMLEN], const Coff::StringTbl &strings, const std::string &name, const char *kind)
{
    // A name counts up to its first zero character. An empty one would read
    // back as the long form with offset 0, which no string has: storing one
    // is a fault of the caller.
    const std::string_view text = std::string_view(name).substr(0, name.find('\0'));
    KY_ASSERT(!text.empty());
    std::memset(field, 0, SYMNMLEN);
    if (text.size() <= SYMNMLEN) {
        std::memcpy(field, text.data(), text.size());
        return;
    }
    uint32_t offset = 0;
    if (strings.findText(text, offset)) {
        putLe32(reinterpret_cast<unsigned char *>(field) + 4, offset);
        return;
    }
    Error::report(Error::error, "Coff::setName()",
                  std::string("Could not find ") + kind + " name '" + name + "' in string table.", true);
}

} // namespace

bool Coff::needsString(const scnhdr &header)
{
    return isLongName(header._s_name);
}

bool Coff::needsString(const syment &entry)
{
    return isLongName(entry._n_name);
}

std::string_view Coff::nameView(const scnhdr &header, const StringTbl &strings)
{
    if (!needsString(header))
        return inlineName(header._s_name);
    return lookUp(strings, nameOffset(header), "Unable to find section name in string table.");
}

std::string_view Coff::nameView(const syment &entry, const StringTbl &strings)
{
    if (!needsString(entry))
        return inlineName(entry._n_name);
    return lookUp(strings, nameOffset(entry), "Unable to find symbol name in string table.");
}

std::string Coff::getName(const scnhdr &header, const StringTbl &strings)
{
    return std::string(nameView(header, strings));
}

std::string Coff::getName(const syment &entry, const StringTbl &strings)
{
    return std::string(nameView(entry, strings));
}

std::string Coff::getName(const aux_file &entry, const StringTbl &strings)
{
    return std::string(lookUp(strings, entry.x_offset, "Unable to find aux_file name in string table."));
}

void Coff::setName(scnhdr &header, const StringTbl &strings, const std::string &name)
{
    storeName(header._s_name, strings, name, "section");
}

void Coff::setName(syment &entry, const StringTbl &strings, const std::string &name)
{
    storeName(entry._n_name, strings, name, "symbol");
}

Coff::ScnType Coff::getScnType(const scnhdr &header)
{
    // Several kind bits: the first in this order decides.
    if (isTextScn(header))
        return text;
    if (isDataScn(header))
        return data;
    if (isBssScn(header))
        return bss;
    if (isRomDataScn(header))
        return romdata;
    if (isActRecScn(header))
        return actrec;
    return none;
}

bool Coff::isAbs(const scnhdr &header)
{
    return (header.s_flags & STYP_ABS) != 0;
}

bool Coff::isShared(const scnhdr &header)
{
    return (header.s_flags & STYP_SHARED) != 0;
}

bool Coff::isOverlay(const scnhdr &header)
{
    return (header.s_flags & STYP_OVERLAY) != 0;
}

bool Coff::isAccess(const scnhdr &header)
{
    return (header.s_flags & STYP_ACCESS) != 0;
}

void Coff::setScnFlags(scnhdr &header, ScnType type, bool absolute, bool shared, bool access)
{
    // Replaces the flags: an overlay bit set earlier is dropped on purpose.
    uint32_t flags = absolute ? STYP_ABS : 0;
    if (shared)
        flags |= STYP_SHARED;
    if (access)
        flags |= STYP_ACCESS;
    switch (type) {
    case text: flags |= STYP_TEXT; break;
    case data: flags |= STYP_DATA; break;
    case bss: flags |= STYP_BSS; break;
    case romdata: flags |= STYP_ROMDATA; break;
    case actrec: flags |= STYP_ACTREC; break;
    default: break;
    }
    header.s_flags = flags;
}

bool Coff::isExtDefinition(const syment &entry)
{
    return entry.n_sclass == C_EXT && entry.n_scnum > 0;
}

bool Coff::isExtReference(const syment &entry)
{
    return entry.n_sclass == C_EXT && entry.n_scnum == 0;
}
