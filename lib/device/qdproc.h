#ifndef KY_QDPROC_H
#define KY_QDPROC_H

// The device database: every target device the tools accept, known by id,
// name or processor-type code, with its family and memory geometry.
// Stateless; any thread may call any query at any time.
//
// A device id outside the table, or a code no device has given to
// convertDvsProcType, is the caller's programming error and stops the program.
// Only the two lookups fed from outside, isDvsProcTypeSupported and
// convertDvsProcName, answer a miss with 0.

#include "qdinst.h"

#include <cstdint>

// One row of the device table.
struct DeviceRecord {
    int id;
    const char *name; // 5 to 8 characters, owned by the table
    uint16_t procType;
    InstSet instSet;
    uint32_t programLocations; // in getRomWidth-bit locations
    uint16_t pages;
    unsigned dataLocations; // in 8-bit locations
    uint16_t banks;
    unsigned gprThreshold; // not used on ENHAR devices
    int extendedMode;
};

// Identity.
int getInstSet(int id);
const char *getDvsProcName(int id);
uint16_t getDvsProcType(int id);
int convertDvsProcType(uint16_t procType);
int isDvsProcTypeSupported(uint16_t procType);
// Case-insensitive (ASCII letters only), whole text. Returns 1 and stores the
// id on a match; returns 0 and leaves id as it was otherwise.
int convertDvsProcName(const char *name, int &id);

// Memory geometry.
uint16_t getRomWidth(int id);
uint16_t getRamWidth(int id);
uint32_t getLocationsPerPage(int id);
uint16_t getNumberOfPages(int id);
uint32_t getProgramLocations(int id);
uint32_t getMaxROMAddr(int id);
unsigned getLocationsPerBank(int id);
uint16_t getNumberOfBanks(int id);
unsigned getDataLocations(int id);
uint32_t getMaxRAMAddr(int id);
// The address is not checked against the device's data memory.
uint16_t getDataBankNumber(int id, uint32_t address);
unsigned getDataBankOffset(int id, uint32_t address);
int isGpr(int id, uint32_t address);
int supports_extended_mode(int id);

#endif
