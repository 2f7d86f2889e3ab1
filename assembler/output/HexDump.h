#ifndef KY_HEXDUMP_H
#define KY_HEXDUMP_H

#include "NewTypes.h"

#include <cstdint>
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

#endif
