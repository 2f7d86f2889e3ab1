#ifndef KY_HEXFILE_H
#define KY_HEXFILE_H

#include "Data.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class HexRecordFile;

// One contiguous run of the program image.
class HexRange
{
public:
    HexRange() = default;
    HexRange(uint32_t start, Data data) : cStart(start), cData(std::move(data)) {}

    // Developer dump; not used in a normal run.
    void print(std::ostream &out) const;

    uint32_t cStart = 0; // byte address of the first byte
    Data cData;          // the bytes in address order
};

bool hexrange_less(const HexRange &a, const HexRange &b);

// A program image and the name of the Intel HEX file(s) it becomes.
class Hex
{
public:
    enum HexFormat { INHX8M = 0, INHX8S = 1, INHX32 = 2 };

    // Writes cFileBaseName + ".hex" (INHX8M, INHX32) or the pair ".hxl" and
    // ".hxh" (INHX8S), sorting cRanges first. False after reporting when a
    // file could not be opened or written, or an address lies beyond what
    // INHX8M and INHX8S can express; no file of those names has then been
    // created or changed.
    bool write(HexFormat format);

    // The file names write() produces for the format, in writing order.
    std::vector<std::string> fileNames(HexFormat format) const;

    // Ascending by start address; ranges that start alike keep no defined order.
    void sortRanges();

    // Developer dump; not used in a normal run.
    void print(std::ostream &out) const;

    std::string cFileBaseName; // folder and base name, no extension
    std::vector<HexRange> cRanges;

private:
    bool writeByteAddressed(HexFormat format);
    bool writeSplit();
    // Called before every data record: false when the address lies beyond the
    // 64 K limit of INHX8M and INHX8S (nothing written then); in INHX32 it
    // announces the upper address bits at a file's first record and at every
    // new 64 KB page.
    bool doLinearAddressRecord(HexRecordFile &file, uint32_t address, HexFormat format, bool firstRecord);
    static bool commitAll(std::vector<HexRecordFile *> files);

    uint32_t cPrevAddr = 0; // address whose upper bits were last announced
};

#endif
