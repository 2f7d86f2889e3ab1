#ifndef KY_HEXRECORD_H
#define KY_HEXRECORD_H

#include "OutputFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// One Intel HEX file being written: formats its records (upper-case hex,
// checksum, CR LF line end) and collects them in a large buffer, so a
// program image of megabytes costs a few hundred writes, not one per record.
// The file appears under its name only when commit() succeeds.
class HexRecordFile
{
public:
    explicit HexRecordFile(const std::string &name);
    HexRecordFile(const HexRecordFile &) = delete;
    HexRecordFile &operator=(const HexRecordFile &) = delete;

    bool isOpen() const { return cOut.isOpen(); }
    const std::string &name() const { return cOut.target(); }
    // True once any write has failed; later records are dropped.
    bool failed() const { return cFailed; }

    // A type 00 record of 0 to 16 bytes; only the low 16 bits of the address
    // fit the record.
    void dataRecord(uint32_t address, const unsigned char *bytes, unsigned count);
    // A type 04 record announcing the upper 16 address bits.
    void extendedLinearAddressRecord(uint32_t upperBits);
    void endRecord();

    // Hands everything buffered to the file and flushes it; false when a
    // write has failed. Called for both files of a pair before either is
    // committed, so a full disk rarely leaves one half of a pair renamed.
    bool flush();
    // Flushes, closes and renames the files into place as one; false on any
    // failure, after which no file of those names has been touched. `failed`
    // is then the index of the file that failed.
    static bool commitAll(HexRecordFile *const *files, size_t count, size_t &failed);
    void discard() { cOut.discard(); }

private:
    static const size_t bufferSize = 1 << 16;
    static const size_t maxRecordSize = 1 + 2 + 4 + 2 + 2 * 16 + 2 + 2;

    void record(unsigned type, uint32_t address, const unsigned char *bytes, unsigned count);
    void drain();

    OutputFile cOut;
    std::unique_ptr<char[]> cBuffer;
    size_t cUsed = 0;
    bool cFailed = false;
};

#endif
