#ifndef KY_TEST_ASMOUTPUTCHECK_H
#define KY_TEST_ASMOUTPUTCHECK_H

// Every file kyasmwin writes in the end-to-end tests is read back by other
// readers: an object file by the object reader (with a clean verify) and by
// kycoff, a hex file by srecord. The check runs after every kyasmwin run of
// the test binary (see AsmOutputCheck.cpp); these are its two halves.

#include <string>

namespace kytest {

// Empty when the object file reads back, verifies and passes kycoff;
// otherwise what went wrong.
std::string objectFileComplaint(const std::string &path);

enum class HexKind { Intel, Intel16, Motorola };

// Empty when srecord reads the hex file in the given format without a word.
std::string hexFileComplaint(const std::string &path, HexKind kind);

// How many object and hex files the check has passed so far in this
// process; the tests use it to see that the check is in place.
int checkedAsmOutputs();

} // namespace kytest

#endif
