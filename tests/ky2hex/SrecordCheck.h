#ifndef KY_TEST_SRECORDCHECK_H
#define KY_TEST_SRECORDCHECK_H

// Reads Intel HEX files back with an independent reader, the Debian package
// srecord, so the tests do not judge the writer by a parser of our own.

#include "support/RunProgram.h"

#include "SearchPath.h"
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kytest {

// Address -> byte, as a reader of the file sees it.
using ByteImage = std::map<uint64_t, unsigned char>;

struct SrecordRead
{
    bool ok = false;        // both tools accepted the input without a word
    std::string complaint;  // what they said otherwise
    ByteImage image;
};

// srec_cat's hex dump: "AAAAAAAA: " and then one three-column slot per byte
// of the 16-byte row, blank where the input holds no byte.
inline bool parseHexDump(const std::string &dump, ByteImage &image)
{
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            continue;
        const std::string::size_type colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        const uint64_t row = std::stoull(line.substr(0, colon), nullptr, 16);
        for (unsigned k = 0; k < 16; ++k) {
            const std::string::size_type at = colon + 2 + 3 * k;
            if (at + 2 > line.size() || line[at] == ' ')
                continue;
            image[row + k] = static_cast<unsigned char>(std::stoul(line.substr(at, 2), nullptr, 16));
        }
    }
    return true;
}

inline bool onlyNoDataComplaints(const std::string &complaint)
{
    if (complaint.empty())
        return false;
    std::istringstream lines(complaint);
    for (std::string line; std::getline(lines, line);) {
        const std::string tail = ": file contains no data";
        if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            return false;
    }
    return true;
}

inline SrecordRead srecordRun(const std::vector<std::string> &infoArgs, const std::vector<std::string> &catArgs)
{
    SrecordRead result;
    const std::string info = findOnPath("srec_info");
    const std::string cat = findOnPath("srec_cat");
    if (info.empty() || cat.empty()) {
        result.complaint = "srecord is not installed (srec_info, srec_cat)";
        return result;
    }
    const RunResult checked = runProgram(info, infoArgs);
    const RunResult dumped = runProgram(cat, catArgs);
    result.complaint = checked.err + dumped.err;
    // srecord calls a file that holds only the end record an error; for the
    // tests it is an empty image, which the comparison then judges.
    if (onlyNoDataComplaints(result.complaint)) {
        result.ok = true;
        return result;
    }
    if (checked.status != 0 || dumped.status != 0 || !result.complaint.empty())
        return result;
    if (!parseHexDump(dumped.out, result.image)) {
        result.complaint = "unexpected hex dump:\n" + dumped.out;
        return result;
    }
    result.ok = true;
    return result;
}

// One INHX8M or INHX32 file.
inline SrecordRead srecordRead(const std::string &hexFile)
{
    return srecordRun({hexFile, "-intel"}, {hexFile, "-intel", "-o", "-", "-hex_dump"});
}

// An INHX8S pair, joined back into byte addresses: word W of the low file is
// byte 2W, of the high file byte 2W + 1.
inline SrecordRead srecordReadPair(const std::string &lowFile, const std::string &highFile)
{
    return srecordRun({lowFile, "-intel", highFile, "-intel"},
                      {lowFile, "-intel", "-unsplit", "2", "0", highFile, "-intel", "-unsplit", "2", "1", "-o", "-",
                       "-hex_dump"});
}

} // namespace kytest

#endif
