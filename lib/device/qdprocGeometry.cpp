#include "qdproc.h"

#include "UtAssert.h"
#include "qdprocTable.h"

namespace {

// What follows from the family alone; every device of a family shares it.
struct FamilyGeometry {
    uint16_t romWidth;
    uint32_t locationsPerPage;
    unsigned bankShift; // locations per bank = 1 << bankShift
    uint32_t maxRomAddr;
    uint32_t maxRamAddr;
};

const FamilyGeometry &familyOf(const DeviceRecord &row)
{
    // Indexed by InstSet; entry 0 is no family.
    static const FamilyGeometry kFamilies[] = {
        {0, 0, 0, 0, 0},
        {14, 0x800, 7, 0x1FFF, 0x1FF},       // MIDRO
        {16, 0x2000, 8, 0xFFFF, 0xFFF},      // HIVEK
        {12, 0x200, 5, 0x7FF, 0x7F},         // TARNA
        {8, 0x200000, 8, 0x1FFFFF, 0xFFF},   // ENHAR: byte-addressed, one page spans it all
    };
    if (row.instSet < MIDRO || row.instSet > ENHAR)
        KY_ASSERT(0);
    return kFamilies[row.instSet];
}

const FamilyGeometry &familyOf(int id)
{
    return familyOf(qdprocRow(id));
}

} // namespace

uint16_t getRomWidth(int id)
{
    return familyOf(id).romWidth;
}

uint16_t getRamWidth(int id)
{
    qdprocRow(id); // an unknown id stops here like in every other query
    return 8;
}

uint32_t getLocationsPerPage(int id)
{
    return familyOf(id).locationsPerPage;
}

uint16_t getNumberOfPages(int id)
{
    return qdprocRow(id).pages;
}

uint32_t getProgramLocations(int id)
{
    return qdprocRow(id).programLocations;
}

uint32_t getMaxROMAddr(int id)
{
    return familyOf(id).maxRomAddr;
}

unsigned getLocationsPerBank(int id)
{
    return 1u << familyOf(id).bankShift;
}

uint16_t getNumberOfBanks(int id)
{
    return qdprocRow(id).banks;
}

unsigned getDataLocations(int id)
{
    return qdprocRow(id).dataLocations;
}

uint32_t getMaxRAMAddr(int id)
{
    return familyOf(id).maxRamAddr;
}

uint16_t getDataBankNumber(int id, uint32_t address)
{
    // Only the low 16 bits of the bank number are kept: a far address wraps.
    return static_cast<uint16_t>(address >> familyOf(id).bankShift);
}

unsigned getDataBankOffset(int id, uint32_t address)
{
    return address & ((1u << familyOf(id).bankShift) - 1);
}

int isGpr(int id, uint32_t address)
{
    const DeviceRecord &row = qdprocRow(id);
    if (row.instSet == ENHAR)
        return 1;
    // Only the offset counts; the bank and the device's data size are not looked at.
    unsigned offset = address & ((1u << familyOf(row).bankShift) - 1);
    return offset > row.gprThreshold ? 1 : 0;
}

int supports_extended_mode(int id)
{
    return qdprocRow(id).extendedMode;
}
