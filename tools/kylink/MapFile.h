#ifndef KY_MAPFILE_H
#define KY_MAPFILE_H

#include "Coff.h"
#include "SecInfo.h"
#include "SymInfo.h"

#include <cstdint>
#include <functional>
#include <string>

// The map file of a successful link: the output object's sections, the
// runs of program memory they occupy, and its symbols by name and by
// address. No objects; every list lives for one call.
class MapFile
{
public:
    // Writes the map of the finished output object; `progMemSize` is the
    // number of program locations the CODEPAGEs declare. False, after
    // reporting, when the file cannot be written; an older file of that
    // name then stays as it was.
    static bool write(const std::string &name, const Coff &output, uint64_t progMemSize);
    // The map's text, "\n" line ends, created at `now` (seconds since 1970).
    static std::string format(const Coff &output, uint64_t progMemSize, uint32_t now);
    // The same text handed to `sink` in pieces, in order: a large map need
    // not be held whole.
    using Sink = std::function<void(const std::string &piece)>;
    static void format(const Coff &output, uint64_t progMemSize, uint32_t now, const Sink &sink);

    static std::string strType(Coff::ScnType type);
    static std::string strLocation(SectionInfo::Location location);
    static std::string strStorageClass(SymbolInfo::StorageClass storageClass);
    static std::string strKind(SymbolInfo::Kind kind);
};

#endif
