#ifndef KY_MAPPER_H
#define KY_MAPPER_H

#include "NewTypes.h"

#include <cstdint>

// Which program addresses are used, which registers and program ranges are
// valid, and the memory usage map at the end of the listing.

// The usage bits of the page the image store works on.
void markRomUsed(AsmState &st, uint32_t byteAddress);
// The same on a page the caller has already found, the current one.
void markPageRomUsed(AsmState &st, ImagePage &page, uint32_t byteAddress);
bool isRomUsed(const AsmState &st, uint32_t byteAddress);
bool isRangeUsed(const AsmState &st, uint32_t byteAddress, uint32_t count);
bool isOctetUnused(const AsmState &st, uint32_t byteAddress);
bool isOctetUsed(const AsmState &st, uint32_t byteAddress);
void clearRomMap(AsmState &st);
// The same questions of any page.
bool isPageByteUsed(const ImagePage &page, uint32_t offset);

void resetRamMap(AsmState &st);
void markRamInvalid(AsmState &st, int32_t address);
void resetRomMap(AsmState &st);
void addBadRomRange(AsmState &st, int32_t first, int32_t last);
void checkRamAddress(AsmState &st, int32_t address);
void checkRomAddress(AsmState &st, int32_t address);

void listMemoryMap(AsmState &st);

#endif
