/*
 * Fills one symbol row, dumps it for tracing and supplies two orderings, by address and by name.
 */
#include "SymInfo.h"

#include "UtMisc.h"

SymbolInfo::SymbolInfo(const std::string &name, uint32_t address, SectionInfo::Location location,
                       StorageClass storageClass, Kind kind, const std::string &file)
    : cName(name), cAddress(address), cLocation(location), cStorageClass(storageClass), cKind(kind), cFile(file)
{
}

void SymbolInfo::print(std::ostream &out) const
{
    // Taking an int lets three different enums share this helper. The texts must follow the
    // enumerators' values: a cKind of 1 gives "variable", while 2 gives "error!".
    const auto pick = [](int value, const char *zero, const char *one) {
        return value == 0 ? zero : value == 1 ? one : "error!";
    };
    out << "SymbolInfo: \n";
    out << "cName=" << cName << '\n';
    out << "cAddress=" << hexPrint(cAddress, 4) << '\n';
    out << "cLocation=" << pick(cLocation, "progMem", "dataMem") << '\n';
    out << "cStorageClass=" << pick(cStorageClass, "ext", "stat") << '\n';
    out << "cKind=" << pick(cKind, "function", "variable") << '\n';
    out << "cFile=" << cFile << '\n';
}

bool symbolinfo_address_less(const SymbolInfo &left, const SymbolInfo &right)
{
    return left.cAddress < right.cAddress;
}

// Symbols of one name from different files are equivalent here, since neither cFile nor cAddress
// breaks the tie.
bool symbolinfo_name_less(const SymbolInfo &left, const SymbolInfo &right)
{
    // std::string compares its characters as unsigned bytes.
    return left.cName < right.cName;
}
