#ifndef KY_HEXDUMP_H
#define KY_HEXDUMP_H

#include "NewTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The hex output of an absolute assembly, read from the program image.

uint8_t getHexFormat(const AsmState &st);
void setHexFormat(AsmState &st, uint8_t format);
// Exact, upper-case names; false when unknown.
bool setHexFormatByName(AsmState &st, const std::string &name);
void setHexBaseName(AsmState &st, const std::string &base);

// The file (or the INHX8S pair) the current format writes.
std::vector<std::string> hexFileNames(const AsmState &st);
// Removes an older hex output of the current format.
void deleteHexFile(const AsmState &st);
// Writes the hex file (or the INHX8S pair). True when written or when the
// format is none; false after the failure box.
bool writeHexFile(AsmState &st);
// Why the hex output was not written: the format cannot hold the image
// (Error[133], after the box), a file could not be created (its name), or
// a write failed (its name and the run-time error code).
struct HexFailure
{
    bool cFormat = false;
    std::string cName;
    int cIoCode = 0;
};
// Writes the hex file (or the pair) under temporary names into `files`, to
// be put in place with the run's other outputs. False when it failed.
bool prepareHexFiles(AsmState &st, std::vector<std::unique_ptr<TextOut>> &files, HexFailure &failure);

#endif
