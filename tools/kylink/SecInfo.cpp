/*
 * Fills one section row, derives the memory side from a section's kind and dumps the row for
 * tracing. The constructor stores location and kind as given, so agreement between them is up to
 * the caller, who can pass locationOf(type).
 */
#include "SecInfo.h"

#include "MapFile.h"
#include "UtMisc.h"

SectionInfo::SectionInfo(const std::string &name, uint32_t address, uint32_t size, Location location,
                         Coff::ScnType type, bool isAbs, bool isShared, bool isAccess)
    : cName(name), cAddress(address), cSize(size), cLocation(location), cType(type), cAbs(isAbs),
      cShared(isShared), cAccess(isAccess)
{
}

SectionInfo::Location SectionInfo::locationOf(Coff::ScnType type)
{
    return type == Coff::data || type == Coff::bss || type == Coff::actrec ? data : program;
}

void SectionInfo::print(std::ostream &out) const
{
    const char *location = cLocation == program ? "progMem" : cLocation == data ? "dataMem" : "error!";
    // Only kinds from none to actrec reach MapFile::strType; a kind numbered past actrec prints as
    // "error!" until this bound is moved.
    const bool knownType = cType >= Coff::none && cType <= Coff::actrec;
    out << "SectionInfo:\n";
    out << "cName=" << cName << '\n';
    out << "cAddress=" << hexPrint(cAddress, 4) << '\n';
    out << "cSize=" << hexPrint(cSize, 4) << '\n';
    out << "cLocation=" << location << '\n';
    out << "cType=" << (knownType ? MapFile::strType(cType) : std::string("error!")) << '\n';
    out << "cAbs=" << (cAbs ? "absolute" : "relocated") << '\n';
    out << "cShared=" << (cShared ? "shared" : "not shared") << '\n';
    out << "cAccess=" << (cAccess ? "access" : "not access") << '\n';
}

// Compares the address alone, so rows at one address are equivalent and std::sort may leave them
// in either order.
bool sectioninfo_address_less(const SectionInfo &left, const SectionInfo &right)
{
    return left.cAddress < right.cAddress;
}
