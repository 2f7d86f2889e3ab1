#ifndef KY_CODFILE_H
#define KY_CODFILE_H

#include "NewTypes.h"

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

// The program image and the COD file written from it. Every generated
// word and byte enters here; the image lives in memory, page by page, and
// the COD file is laid out and written once, at the end.

using CodBlock = std::array<uint8_t, 512>;

// The COD file's name; nothing is created before writeCodFile().
void openCodFile(AsmState &st, const std::string &name);
void setCodSourceName(AsmState &st, const std::string &path);
void setCodProcessorName(AsmState &st, const std::string &name);

// Stores one program word or byte at the location counter and advances it.
void storeImageWord(AsmState &st, uint32_t word);
void storeImageByte(AsmState &st, uint8_t byte);

// A BCDIRECT message for the COD file's debug-message table.
void addDebugMessage(AsmState &st, char command, const std::string &text);

// Lays the COD file out: every directory, code block, memory map and
// table. False, with Error[102], when it would need more blocks than a
// COD file can address.
bool buildCodBlocks(AsmState &st, std::vector<CodBlock> &blocks);
// Writes the COD file under its name; false when it was not written.
bool writeCodFile(AsmState &st);
// Writes it under a temporary name, to be put in place with the run's other
// outputs; null when it was not written.
std::unique_ptr<OutputFile> prepareCodFile(AsmState &st);
void deleteCodFile(AsmState &st);

// The used runs of a page, as {first, last} byte offsets.
std::vector<std::pair<uint32_t, uint32_t>> usedRuns(const ImagePage &page);

#endif
