#ifndef KY_OBJFILE_H
#define KY_OBJFILE_H

#include "NewTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The relocatable object file of object mode: sections, symbols,
// relocations and line numbers are collected in memory while the passes
// run and merged into one file image at the end.

// Symbol kinds the writer tells apart.
enum : uint8_t { kSymAddress = 46, kSymConstant = 47, kSymExtern = 140, kSymGlobal = 141, kSymSection = 142 };

// Section flags.
enum : uint32_t {
    kSectionCode = 0x0020,
    kSectionData = 0x0040,
    kSectionUdata = 0x0080,
    kSectionRomData = 0x0100,
    kSectionAbsolute = 0x1000,
    kSectionShared = 0x2000,
    kSectionOverlay = 0x4000,
    kSectionAccess = 0x8000,
};

// The section the location counter is in; null when there is none.
inline const ObjSection *currentSection(const AsmState &st)
{
    if (st.obj.cCurrentSection < 0 || static_cast<size_t>(st.obj.cCurrentSection) >= st.obj.cSections.size())
        return nullptr;
    return &st.obj.cSections[static_cast<size_t>(st.obj.cCurrentSection)];
}

inline ObjSection *currentSection(AsmState &st)
{
    return const_cast<ObjSection *>(currentSection(static_cast<const AsmState &>(st)));
}

// Seconds the time stamp is moved by, from the TZ variable's value.
int32_t timeZoneOffset(const std::optional<std::string> &tz);
// The object file's time stamp: local time as seconds since 1970 plus the
// offset of the run's TZ variable.
uint32_t objectTimeStamp(AsmState &st);

// Starts the object file: headers and, for the main file, its ".file".
void openObjectSpools(AsmState &st, const std::string &name);
// At every pass start: no current section.
void resetSectionBookkeeping(AsmState &st);
void setObjectProcessor(AsmState &st, uint32_t procType, uint32_t romWidth, uint32_t ramWidth, bool endsInX);
void switchSection(AsmState &st, const std::string &name, uint32_t start, uint32_t flags, uint8_t access);
void updateSectionSize(AsmState &st);
// No section is current until the next section directive.
void leaveNoSection(AsmState &st);
void objWriteByte(AsmState &st, uint8_t byte);
void objWriteTwoBytes(AsmState &st, uint8_t first, uint8_t second);
// The new entry's index, or 0 after Error[150].
uint32_t addObjectSymbol(AsmState &st, const std::string &name, uint8_t kind, uint32_t value);
void makeSymbolGlobal(AsmState &st, uint32_t index);
bool addRelocation(AsmState &st, uint32_t symbolIndex, int32_t offset);
void addLineNumber(AsmState &st);
void addFileSymbol(AsmState &st, const std::string &fileName);
void addEofSymbol(AsmState &st);
void addListSymbol(AsmState &st);
void addNolistSymbol(AsmState &st);

// Merges everything into the object file's bytes.
std::vector<uint8_t> finishObjectFile(AsmState &st);
// Writes them under the object file's name; false when that failed.
bool writeObjectFile(AsmState &st, const std::vector<uint8_t> &image);
// Both at once, the spools written as they stand.
bool finishAndWriteObjectFile(AsmState &st);
// The same under a temporary name, to be put in place with the run's other
// outputs; null when it could not be created.
std::unique_ptr<OutputFile> prepareObjectFile(AsmState &st);
void deleteObjectFile(AsmState &st);

#endif
