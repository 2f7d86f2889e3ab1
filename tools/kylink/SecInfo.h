#ifndef KY_SECINFO_H
#define KY_SECINFO_H

#include "Coff.h"

#include <cstdint>
#include <ostream>
#include <string>

// One row of the map file's section table.
class SectionInfo
{
public:
    enum Location { program = 0, data = 1 };

    SectionInfo() = default;
    SectionInfo(const std::string &name, uint32_t address, uint32_t size, Location location, Coff::ScnType type,
                bool isAbs, bool isShared, bool isAccess);

    // Data for initialised data, uninitialised data and activation records;
    // program for every other kind.
    static Location locationOf(Coff::ScnType type);

    // The developer trace form of the record.
    void print(std::ostream &out) const;

    std::string cName;
    uint32_t cAddress = 0;
    uint32_t cSize = 0;
    Location cLocation = program;
    Coff::ScnType cType = Coff::none;
    bool cAbs = false;
    bool cShared = false;
    bool cAccess = false;
};

bool sectioninfo_address_less(const SectionInfo &left, const SectionInfo &right);

#endif
