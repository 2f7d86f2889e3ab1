/*
 * Turns the used bytes of the program image into a hex file: Intel-style records, S-records or a
 * readable dump. prepareHexFiles refuses an image whose addresses the format cannot carry, then
 * opens the file and hands it to writeAscii or writeRecords; the latter cuts each page into runs
 * with recordsOf and formats each run as one line. The INHX8S pair takes two passes over the same
 * image, low bytes first, then high. Format and base name live in AsmState and must be set before
 * files are prepared, named or deleted.
 */
#include "HexDump.h"

#include "CodFile.h"
#include "IoFault.h"
#include "Lister.h"
#include "Mapper.h"
#include "Report.h"
#include "ToolBox.h"
#include "UtAssert.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Counts dump rows only; the eight header lines come on top of it.
const uint32_t kAsciiLinesPerPage = 49;

// A run of used bytes within a page, no longer than a span.
struct Record
{
    uint32_t cAddress; // within the page
    uint32_t cCount;
};

// A record of the INHX8S pair carries only every second byte of its run, so a span of 32 still
// gives at most 16 data bytes per record.
uint32_t spanOf(uint8_t format)
{
    return format == kHexInhx8sLow || format == kHexInhx8sHigh || format == kHexAscii ? 32 : 16;
}

const char *extensionOf(uint8_t format)
{
    switch (format) {
    case kHexInhx8sLow:
        return ".HXL";
    case kHexInhx8sHigh:
        return ".HXH";
    case kHexAscii:
        return ".ASC";
    default:
        return ".HEX";
    }
}

// The map holds one bit per byte, lowest bit first: offset 10 is bit 2 of cUsed[1]. The offset is
// not masked, so it must lie within the page.
bool usedAt(const ImagePage &page, uint32_t offset)
{
    return (page.cUsed[offset >> 3] >> (offset & 7)) & 1;
}

// One record per used run of each span; records never cross a span.
void recordsOf(const ImagePage &page, uint32_t span, std::vector<Record> &records)
{
    // Clearing keeps the vector's storage, so the caller can pass the same one for page after
    // page.
    records.clear();
    // Spans are multiples of eight, so a span is whole octets of the map.
    uint32_t octets = span / 8;
    for (uint32_t start = 0; start < ImagePage::kSize; start += span) {
        const uint8_t *map = &page.cUsed[start >> 3];
        uint32_t full = 0;
        while (full < octets && map[full] == 0xFF)
            ++full;
        if (full == octets) {
            // The common case in a program: the whole span is used.
            records.push_back(Record{start, span});
            continue;
        }
        uint32_t offset = start;
        while (offset < start + span) {
            // Eight unused bytes at a time.
            if ((offset & 7) == 0 && page.cUsed[offset >> 3] == 0) {
                offset += 8;
                continue;
            }
            if (!usedAt(page, offset)) {
                ++offset;
                continue;
            }
            // The run also ends at the span's edge, and the next span starts a new record. With a
            // span of 16, used bytes 3 to 20 give {3, 13} and {16, 5}.
            Record record{offset, 0};
            while (offset < start + span && usedAt(page, offset)) {
                ++record.cCount;
                ++offset;
            }
            records.push_back(record);
        }
    }
}

// The two hex digits of every byte value.
struct HexPairs
{
    char cText[256][2];
    // Being constexpr, the table is filled at compile time and costs nothing at start-up.
    constexpr HexPairs() : cText()
    {
        const char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            cText[i][0] = digits[i >> 4];
            cText[i][1] = digits[i & 15];
        }
    }
};

constexpr HexPairs kHexPairs;

// Fills the digits from the right and returns the position after them, without a terminating null.
// Higher digits that do not fit are dropped: 0x100 in two digits gives "00", which the checksum in
// intelRecord relies on.
char *putHex(char *p, uint32_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        p[i] = kDigits[value & 0xFu];
    return p + digits;
}

// The record's text replaces line, a buffer reused for every record. Data
// comes from one span or a short header, at most 32 bytes.
void intelRecord(std::string &line, uint32_t count, uint32_t address, uint32_t type, const uint8_t *data,
                 size_t size)
{
    // The text buffer below has room for exactly 32 data bytes, so a longer span needs both
    // changed together.
    KY_ASSERT(size <= 32);
    char text[1 + 2 + 4 + 2 + 2 * 32 + 2];
    // count is passed apart from size because the word formats count words, not bytes. The address
    // enters the sum as its two low bytes, matching the four digits written.
    uint32_t sum = count + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
    char *p = text;
    *p++ = ':';
    p = putHex(p, count, 2);
    p = putHex(p, address, 4);
    p = putHex(p, type, 2);
    for (size_t i = 0; i < size; ++i, p += 2) {
        p[0] = kHexPairs.cText[data[i]][0];
        p[1] = kHexPairs.cText[data[i]][1];
        sum += data[i];
    }
    // The checksum brings the sum of all the record's bytes to zero modulo 256. For count 2,
    // address 0, type 4 and two zero bytes the sum is 6, so the line is ":020000040000FA". A sum
    // ending in 00 gives 0x100, written as "00".
    p = putHex(p, 0x100 - (sum & 0xFF), 2);
    line.assign(text, static_cast<size_t>(p - text));
}

// The string grows with the data instead of using a fixed buffer, because the S0 record carries
// the source name, which no span limits.
void s1Record(std::string &line, const char *kind, uint32_t address, const uint8_t *data, size_t size)
{
    // An S-record's count covers the two address bytes and the checksum as well as the data, hence
    // the 3.
    uint32_t count = static_cast<uint32_t>(size) + 3;
    uint32_t sum = count + ((address >> 8) & 0xFF) + (address & 0xFF);
    char text[16];
    std::snprintf(text, sizeof text, "%s%02X%04X", kind, count & 0xFF, address & 0xFFFF);
    line = text;
    for (size_t i = 0; i < size; ++i) {
        appendHexDigits(line, data[i], 2);
        sum += data[i];
    }
    // The checksum is the ones' complement of the low byte of the sum, unlike the two's complement
    // in intelRecord. With no data and address 0 the sum is 3 and the checksum FC.
    appendHexDigits(line, 0xFF - (sum & 0xFF), 2);
}

// The eight header lines of an ASCII page.
void asciiHeader(const AsmState &st, TextOut &out, uint32_t pageNumber)
{
    // The date is cut below into pieces of two, three and two characters. It needs at least five,
    // since substr throws when its start lies past the end.
    std::string date = dateText(st);
    int32_t hour = st.opt.cRunHour;
    // Noon keeps "a.m.": the dump has always read that way.
    const char *half = hour > 12 ? " p.m." : " a.m.";
    if (hour > 12)
        hour -= 12;
    char time[32];
    // Hour 15 and minute 5 give "3:05 p.m."; the hour after midnight stays 0.
    std::snprintf(time, sizeof time, "%d:%02d%s", hour, st.opt.cRunMinute, half);
    std::string version = std::string(kVersionText).substr(0, 19);
    out.writeLine("");
    out.writeLine("Source File : " + st.cod.cCodSource);
    out.writeLine("Date        : " + date.substr(0, 2) + "-" + date.substr(2, 3) + "-" + date.substr(5, 2));
    out.writeLine(std::string("Time        : ") + time);
    out.writeLine("Version     : " + version);
    out.writeLine("Notice      : ");
    out.writeLine("Page Number : " + std::to_string(pageNumber));
    out.writeLine("");
}

// Prints rows of 32 bytes, leaving out rows without a used byte. Unused bytes inside a printed row
// appear with whatever value the page holds. An empty image still gets one header and the closing
// blank line.
void writeAscii(const AsmState &st, TextOut &out)
{
    uint32_t pageNumber = 1;
    uint32_t lines = 0;
    asciiHeader(st, out, pageNumber);
    for (const auto &entry : st.image.cImage) {
        const ImagePage &page = entry.second;
        for (uint32_t start = 0; start < ImagePage::kSize; start += 32) {
            bool any = false;
            for (uint32_t i = 0; i < 32 && !any; ++i)
                any = isPageByteUsed(page, start + i);
            if (!any)
                continue;
            // Tested just before a row is written, so an image of exactly 49 rows does not end
            // with a header and nothing under it.
            if (lines == kAsciiLinesPerPage) {
                out.writeLine("\f");
                asciiHeader(st, out, ++pageNumber);
                lines = 0;
            }
            std::string line = hexWord(entry.first) + " " + hexWord(start) + "  ";
            for (uint32_t i = 0; i < 32; ++i)
                line += hexByte(page.cBytes[start + i]) + (i == 15 ? "  " : i == 31 ? "   " : " ");
            for (uint32_t i = 0; i < 32; ++i) {
                // The top bit is dropped before the character is chosen, so 0xC1 shows as "A".
                // Clearing it also keeps c from being negative where char is signed; control codes
                // become blanks.
                char c = static_cast<char>(page.cBytes[start + i] & 0x7F);
                line += c < 32 ? ' ' : c;
            }
            out.writeLine(line);
            ++lines;
        }
    }
    out.writeLine("");
}

void writeRecords(const AsmState &st, TextOut &out, uint8_t format)
{
    std::string line;
    // The file opens with an extended address record for page 0, even when the image is empty.
    // That is why the page loop below writes none for page 0.
    if (format == kHexInhx32) {
        const uint8_t zero[2] = {0, 0};
        intelRecord(line, 2, 0, 4, zero, 2);
        out.writeLine(line);
    }
    if (format == kHexS1) {
        // The S0 header carries the source name as its data, at address 0.
        std::vector<uint8_t> source(st.cod.cCodSource.begin(), st.cod.cCodSource.end());
        s1Record(line, "S0", 0, source.data(), source.size());
        out.writeLine(line);
    }
    std::vector<Record> records;
    // A record holds at most one span, 32 bytes.
    uint8_t data[32];
    for (const auto &entry : st.image.cImage) {
        uint32_t pageNumber = entry.first;
        recordsOf(entry.second, spanOf(format), records);
        // Later records hold only 16 address bits, so the page number must come before the page's
        // data, high byte first. A page without used bytes gets no address record.
        if (format == kHexInhx32 && pageNumber != 0 && !records.empty()) {
            const uint8_t high[2] = {static_cast<uint8_t>(pageNumber >> 8), static_cast<uint8_t>(pageNumber)};
            intelRecord(line, 2, 0, 4, high, 2);
            out.writeLine(line);
        }
        for (const Record &record : records) {
            const uint8_t *d = &entry.second.cBytes[record.cAddress];
            size_t n = record.cCount;
            KY_ASSERT(n <= sizeof data);
            // A page is 65536 bytes or 32768 words. Byte offset 0x10 in page 1 becomes word
            // address 0x8008.
            uint32_t wordAddress = pageNumber * 32768 + record.cAddress / 2;
            size_t k = 0;
            switch (format) {
            case kHexInhx32:
            case kHexInhx8m:
                // These formats give the byte offset within the page. INHX32 adds the page by its
                // address records; INHX8M has passed fitsFormat, so its data lies in page 0.
                intelRecord(line, static_cast<uint32_t>(n), record.cAddress, 0, d, n);
                break;
            case kHexInhx8sLow:
            case kHexInhx8sHigh:
                // The low file takes bytes 0, 2, 4 and so on of the run, the high file bytes 1, 3,
                // 5. A full run of 32 at byte offset 0x40 gives 16 bytes, count 0x10, at word
                // address 0x0020 in both files.
                for (size_t i = format == kHexInhx8sLow ? 0 : 1;
                     i + (format == kHexInhx8sLow ? 1 : 0) < n && k < sizeof data; i += 2)
                    data[k++] = d[i];
                intelRecord(line, static_cast<uint32_t>(n / 2), wordAddress, 0, data, k);
                break;
            case kHexInhx16:
                // INHX16 puts the high byte of each word first: stored bytes 34 12 are written as
                // 12 34, with a count of 1.
                for (size_t i = 0; i + 1 < n && k + 1 < sizeof data; i += 2) {
                    data[k++] = d[i + 1];
                    data[k++] = d[i];
                }
                intelRecord(line, static_cast<uint32_t>(n / 2), wordAddress, 0, data, k);
                break;
            case kHexS1:
                s1Record(line, "S1", record.cAddress, d, n);
                break;
            default:
                // This continues the record loop, not the switch, so a format without a case does
                // not write the previous line again.
                continue;
            }
            out.writeLine(line);
        }
    }
    // Both end lines are constant, checksum included: the S9 line sums to 3, giving FC, and the
    // Intel end record to 1, giving FF.
    out.writeLine(format == kHexS1 ? "S9030000FC" : ":00000001FF");
}

// The first byte address a format cannot carry.
uint64_t limitOf(uint8_t format)
{
    switch (format) {
    case kHexInhx8m:
    case kHexS1:
        // Sixteen address bits counting bytes reach 64K bytes.
        return 0x10000;
    case kHexInhx8sLow:
    case kHexInhx8sHigh:
    case kHexInhx16:
        // The address counts words here, so the same sixteen bits reach twice as many bytes.
        return 0x20000;
    default:
        return UINT64_MAX;
    }
}

// Pages wholly below the limit pass without a scan. Beyond it only used runs matter, so an empty
// page there does no harm. With INHX16, page 1 ends exactly at 0x20000 and passes, while one used
// byte in page 2 fails. The arithmetic is 64-bit so that the end of a high page cannot wrap to
// zero.
bool fitsFormat(const AsmState &st, uint8_t format)
{
    uint64_t limit = limitOf(format);
    for (const auto &entry : st.image.cImage) {
        if (static_cast<uint64_t>(entry.first) * ImagePage::kSize + ImagePage::kSize <= limit)
            continue;
        for (const auto &run : usedRuns(entry.second))
            if (static_cast<uint64_t>(entry.first) * ImagePage::kSize + run.second >= limit)
                return false;
    }
    return true;
}

} // namespace

uint8_t getHexFormat(const AsmState &st)
{
    return st.image.cHexFormat;
}

void setHexFormat(AsmState &st, uint8_t format)
{
    st.image.cHexFormat = format;
}

// INHX8S selects the low half; prepareHexFiles moves on to the high half itself. An unknown name
// leaves the current format as it was.
bool setHexFormatByName(AsmState &st, const std::string &name)
{
    static const struct
    {
        const char *cName;
        uint8_t cFormat;
    } names[] = {{"INTEL", kHexInhx8m}, {"INHX8M", kHexInhx8m}, {"INHX8S", kHexInhx8sLow}, {"INHX16", kHexInhx16},
                 {"INHX32", kHexInhx32}, {"ASCII", kHexAscii},   {"S1", kHexS1}};
    for (const auto &entry : names)
        if (name == entry.cName) {
            st.image.cHexFormat = entry.cFormat;
            return true;
        }
    return false;
}

void setHexBaseName(AsmState &st, const std::string &base)
{
    st.opt.cHexBaseName = base;
}

bool prepareHexFiles(AsmState &st, std::vector<std::unique_ptr<TextOut>> &files, HexFailure &failure)
{
    uint8_t format = st.image.cHexFormat;
    if (format == kHexNone)
        return true;
    // Checked before a file is opened, so an image that does not fit leaves the list of files
    // untouched.
    if (!fitsFormat(st, format)) {
        showError(st, errorText(33));
        failure.cFormat = true;
        return false;
    }
    std::string name = st.opt.cHexBaseName;
    if (hasNoExtension(name))
        name += extensionOf(format);
    // Runs once, or twice for the INHX8S pair. A file is added to the list before it is known to
    // be good, so after a failure the caller still owns what was opened.
    for (;;) {
        files.push_back(std::make_unique<TextOut>(name));
        TextOut &out = *files.back();
        if (!out.isOpen()) {
            reportFileFailure(st, name, "hex file");
            failure.cName = name;
            return false;
        }
        try {
            if (format == kHexAscii)
                writeAscii(st, out);
            else
                writeRecords(st, out, format);
            // Flushing inside the try lets an IoFault raised here be reported under this file's
            // name rather than surface later.
            out.flush();
        } catch (const IoFault &fault) {
            failure.cName = name;
            failure.cIoCode = fault.code();
            return false;
        }
        // The second pass needs a name ending in HXL, in either case, because the high file's name
        // is made by changing that last letter.
        if (format != kHexInhx8sLow || name.size() < 3 || upperCase(name.substr(name.size() - 3)) != "HXL")
            return true;
        // The low-byte file is done; the same walk gives the high bytes.
        format = kHexInhx8sHigh;
        // The state keeps the high format after the pair is done; hexFileNames treats both halves
        // alike for this reason.
        st.image.cHexFormat = format;
        // Keeps the letter case: "a.hxl" becomes "a.hxh", and "A.HXL" becomes "A.HXH".
        name.back() = name.back() == 'l' ? 'h' : 'H';
    }
}

// A failed write is thrown again with its run-time code, while an unsuitable format or a file that
// did not open returns false.
bool writeHexFile(AsmState &st)
{
    std::vector<std::unique_ptr<TextOut>> files;
    HexFailure failure;
    if (!prepareHexFiles(st, files, failure)) {
        if (failure.cIoCode != 0)
            throw IoFault(failure.cIoCode);
        return false;
    }
    // Closing waits until all files are written, so when the high half of a pair fails, the low
    // half is not closed here either.
    for (const std::unique_ptr<TextOut> &file : files)
        file->close();
    return true;
}

// Gives no name when the format is none or the base name is empty. A base name with its own
// extension is returned unchanged.
std::vector<std::string> hexFileNames(const AsmState &st)
{
    std::vector<std::string> names;
    uint8_t format = st.image.cHexFormat;
    if (format == kHexNone || st.opt.cHexBaseName.empty())
        return names;
    std::string name = st.opt.cHexBaseName;
    if (!hasNoExtension(name)) {
        names.push_back(name);
        return names;
    }
    // Either half stands for the pair, since the format moves from low to high during writing.
    if (format == kHexInhx8sLow || format == kHexInhx8sHigh) {
        names.push_back(name + ".HXL");
        names.push_back(name + ".HXH");
    } else {
        names.push_back(name + extensionOf(format));
    }
    return names;
}

// Works from the current format and base name, so both must be set first.
void deleteHexFile(const AsmState &st)
{
    for (const std::string &name : hexFileNames(st))
        removeOldOutput(name);
}
