#ifndef KY_SYMINFO_H
#define KY_SYMINFO_H

#include "SecInfo.h"

#include <cstdint>
#include <ostream>
#include <string>

// One row of the map file's symbol tables.
class SymbolInfo
{
public:
    // External (storage class 2), or static (3, static, and 6, label).
    enum StorageClass { ext = 0, stat = 1 };
    enum Kind { function = 0, variable = 1 };

    SymbolInfo() = default;
    SymbolInfo(const std::string &name, uint32_t address, SectionInfo::Location location, StorageClass storageClass,
               Kind kind, const std::string &file);

    // The developer trace form of the record.
    void print(std::ostream &out) const;

    std::string cName;
    uint32_t cAddress = 0;
    SectionInfo::Location cLocation = SectionInfo::program;
    StorageClass cStorageClass = ext;
    Kind cKind = variable;
    std::string cFile;
};

bool symbolinfo_address_less(const SymbolInfo &left, const SymbolInfo &right);
// Byte order, case-sensitive, the shorter name first on a common prefix.
bool symbolinfo_name_less(const SymbolInfo &left, const SymbolInfo &right);

#endif
