#include "Hexfile.h"

#include "HexRecord.h"
#include "UtAssert.h"
#include "UtError.h"
#include "UtMisc.h"

#include <algorithm>

namespace {

const uint32_t recordSpan = 16;        // records never cross a multiple of this
const uint32_t shortFormatLimit = 0x10000;

void reportOpenFailure(const std::string &name)
{
    Error::report(Error::error, "Hex::write()", "Could not open hex file '" + name + "' for writing.", false);
}

void reportWriteFailure(const std::string &name)
{
    Error::report(Error::error, "Hex::write()", "Could not write hex file '" + name + "'.", false);
}

void reportLimit()
{
    Error::report(Error::error, "Hex::doLinearAddressRecord()",
                  "Selected hex format does not support byte addresses above 64kb; use INHX32 format!", false);
}

// A range must end inside the 32-bit address space, or the address walk
// would wrap and write bytes at the bottom of memory.
bool fitsAddressSpace(const HexRange &range)
{
    return uint64_t(range.cStart) + range.cData.size() <= uint64_t(1) << 32;
}

} // namespace

void HexRange::print(std::ostream &out) const
{
    out << "HexRange: cStart=" << hexPrint(cStart, 2) << ", cData=" << '\n';
    cData.print(out);
    out << '\n';
}

bool hexrange_less(const HexRange &a, const HexRange &b)
{
    return a.cStart < b.cStart;
}

void Hex::sortRanges()
{
    std::sort(cRanges.begin(), cRanges.end(), hexrange_less);
}

void Hex::print(std::ostream &out) const
{
    out << "Hex: cFileBaseName=" << cFileBaseName << ", cRanges:" << '\n';
    for (const HexRange &range : cRanges)
        range.print(out);
}

std::vector<std::string> Hex::fileNames(HexFormat format) const
{
    if (format == INHX8S)
        return {cFileBaseName + ".hxl", cFileBaseName + ".hxh"};
    return {cFileBaseName + ".hex"};
}

bool Hex::write(HexFormat format)
{
    KY_ASSERT(format == INHX8M || format == INHX8S || format == INHX32);
    if (format == INHX8S)
        return writeSplit();
    return writeByteAddressed(format);
}

// The limit of INHX8M and INHX8S is reported here rather than as a fatal
// error inside the walk, so the unfinished files are dropped before the
// program ends and an older file of the same name survives.
bool Hex::writeByteAddressed(HexFormat format)
{
    HexRecordFile file(fileNames(format)[0]);
    if (!file.isOpen()) {
        reportOpenFailure(file.name());
        return false;
    }
    sortRanges();
    bool firstRecord = true;
    for (const HexRange &range : cRanges) {
        KY_ASSERT(fitsAddressSpace(range));
        const unsigned char *bytes = range.cData.bytes();
        const uint32_t size = range.cData.size();
        uint32_t address = range.cStart;
        for (uint32_t i = 0; i < size;) {
            if (!doLinearAddressRecord(file, address, format, firstRecord)) {
                reportLimit();
                return false;
            }
            firstRecord = false;
            const uint32_t count = std::min(recordSpan - address % recordSpan, size - i);
            file.dataRecord(address, bytes + i, count);
            if (file.failed()) {
                reportWriteFailure(file.name());
                return false;
            }
            i += count;
            address += count;
        }
    }
    file.endRecord();
    return commitAll({&file});
}

// Each word's low byte goes to ".hxl" and its high byte to ".hxh", under the
// same word address in both files.
bool Hex::writeSplit()
{
    const std::vector<std::string> names = fileNames(INHX8S);
    HexRecordFile low(names[0]);
    if (!low.isOpen()) {
        reportOpenFailure(low.name());
        return false;
    }
    HexRecordFile high(names[1]);
    if (!high.isOpen()) {
        reportOpenFailure(high.name());
        return false;
    }
    sortRanges();
    bool firstRecord = true;
    for (const HexRange &range : cRanges) {
        KY_ASSERT(fitsAddressSpace(range));
        const unsigned char *bytes = range.cData.bytes();
        const uint64_t size = range.cData.size();
        uint32_t word = range.cStart >> 1;
        for (uint64_t i = 0; i < size;) {
            if (!doLinearAddressRecord(low, word, INHX8S, firstRecord)
                || !doLinearAddressRecord(high, word, INHX8S, firstRecord)) {
                reportLimit();
                return false;
            }
            firstRecord = false;
            // A lone last byte becomes a whole word with a high byte of 0, so
            // an image of odd length still ends.
            const uint64_t wordsLeft = (size - i + 1) / 2;
            const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(recordSpan - word % recordSpan, wordsLeft));
            unsigned char lowBytes[recordSpan];
            unsigned char highBytes[recordSpan];
            for (uint32_t k = 0; k < count; ++k) {
                lowBytes[k] = bytes[i + 2 * k];
                highBytes[k] = i + 2 * k + 1 < size ? bytes[i + 2 * k + 1] : 0;
            }
            low.dataRecord(word, lowBytes, count);
            high.dataRecord(word, highBytes, count);
            if (low.failed() || high.failed()) {
                reportWriteFailure(low.failed() ? low.name() : high.name());
                return false;
            }
            i += 2 * count;
            word += count;
        }
    }
    low.endRecord();
    high.endRecord();
    return commitAll({&low, &high});
}

bool Hex::doLinearAddressRecord(HexRecordFile &file, uint32_t address, HexFormat format, bool firstRecord)
{
    if (firstRecord)
        cPrevAddr = address;
    if ((format == INHX8M || format == INHX8S) && address >= shortFormatLimit)
        return false;
    if (format == INHX32 && (firstRecord || (address >> 16) != (cPrevAddr >> 16))) {
        cPrevAddr = address;
        file.extendedLinearAddressRecord(address >> 16);
    }
    return true;
}

// The files of a pair are replaced together: a failed run never leaves a
// new ".hxl" beside an old ".hxh".
bool Hex::commitAll(std::vector<HexRecordFile *> files)
{
    size_t failed = 0;
    if (!HexRecordFile::commitAll(files.data(), files.size(), failed)) {
        reportWriteFailure(files[failed < files.size() ? failed : 0]->name());
        return false;
    }
    return true;
}
