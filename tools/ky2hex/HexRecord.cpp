/*
 * Formats Intel HEX records as text in a memory buffer and hands that buffer to the output file in
 * large pieces. The data, address and end records share one formatter, which drains the buffer
 * when space runs short. A failed write sets a flag that turns later records into no-ops, so
 * callers may test it late. The end record has to be added before the commit, which flushes each
 * file before renaming.
 */
#include "HexRecord.h"

#include <vector>

#include "UtAssert.h"

namespace {

const char hexDigits[] = "0123456789ABCDEF";

char *putByte(char *out, unsigned value)
{
    out[0] = hexDigits[(value >> 4) & 0xF];
    out[1] = hexDigits[value & 0xF];
    return out + 2;
}

} // namespace

HexRecordFile::HexRecordFile(const std::string &name) : cOut(name), cBuffer(new char[bufferSize]) {}

void HexRecordFile::dataRecord(uint32_t address, const unsigned char *bytes, unsigned count)
{
    record(0x00, address, bytes, count);
}

void HexRecordFile::extendedLinearAddressRecord(uint32_t upperBits)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(upperBits >> 8), static_cast<unsigned char>(upperBits)};
    record(0x04, 0, bytes, 2);
}

void HexRecordFile::endRecord()
{
    record(0x01, 0, nullptr, 0);
}

void HexRecordFile::record(unsigned type, uint32_t address, const unsigned char *bytes, unsigned count)
{
    KY_ASSERT(count <= 16);
    if (cFailed)
        return;
    // Room for the longest record is secured here, so the writes below need no bounds checks.
    if (bufferSize - cUsed < maxRecordSize)
        drain();
    char *out = cBuffer.get() + cUsed;
    const unsigned addressHigh = (address >> 8) & 0xFF;
    const unsigned addressLow = address & 0xFF;
    unsigned sum = count + addressHigh + addressLow + type;
    *out++ = ':';
    out = putByte(out, count);
    out = putByte(out, addressHigh);
    out = putByte(out, addressLow);
    out = putByte(out, type);
    for (unsigned k = 0; k < count; ++k) {
        out = putByte(out, bytes[k]);
        sum += bytes[k];
    }
    // Makes the record's bytes sum to 0 modulo 256: the end record sums to 1 and gets FF. The
    // outer mask turns 0x100 into 00.
    out = putByte(out, (0x100 - (sum & 0xFF)) & 0xFF);
    *out++ = '\r';
    *out++ = '\n';
    cUsed = static_cast<size_t>(out - cBuffer.get());
}

void HexRecordFile::drain()
{
    if (cUsed && !cOut.write(cBuffer.get(), cUsed))
        cFailed = true;
    cUsed = 0;
}

bool HexRecordFile::flush()
{
    drain();
    if (!cFailed && (!cOut.isOpen() || std::fflush(cOut.file()) != 0 || std::ferror(cOut.file())))
        cFailed = true;
    return !cFailed;
}

bool HexRecordFile::commitAll(HexRecordFile *const *files, size_t count, size_t &failed)
{
    std::vector<OutputFile *> outputs;
    for (size_t i = 0; i < count; ++i) {
        if (!files[i]->flush()) {
            failed = i;
            for (size_t k = 0; k < count; ++k)
                files[k]->discard();
            return false;
        }
        outputs.push_back(&files[i]->cOut);
    }
    return OutputFile::commitAll(outputs.data(), outputs.size(), &failed);
}
