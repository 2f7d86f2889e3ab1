#ifndef KY_SOURCEFILES_H
#define KY_SOURCEFILES_H

#include "NewTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The source files opened in the run, in the order first opened: they name
// the file in a report and measure the progress gauge.

// Returns the index of the new record.
size_t addSourceFile(AsmState &st, uint16_t number, const std::string &path);
// The record of exactly that path, or null.
SourceFileRecord *findSourceFile(AsmState &st, const std::string &path);
std::string sourceFileName(const AsmState &st, uint16_t number);
uint32_t countSourceLines(const AsmState &st);
void clearLineCounts(AsmState &st);
void freeSourceFiles(AsmState &st);

#endif
