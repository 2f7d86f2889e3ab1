#ifndef KY_TEST_TESTPARTS_H
#define KY_TEST_TESTPARTS_H

// The processors the assembler's tests use, named by what they stand for;
// each is a row of lib/device/devices.tsv.
namespace testparts {
inline const char *const P12 = "2R1026K";   // TARNA, 0x200 words, 1 bank
inline const char *const P12L = "3R1092";   // TARNA, 0x800 words
inline const char *const P14 = "3D1039LV";  // MIDRO, 0x400 words, 2 banks, one-operand __CONFIG
inline const char *const P14L = "5D1176";   // MIDRO, 0x2000 words, 4 banks
inline const char *const P16 = "5V1016B";   // HIVEK, core type 3
inline const char *const P16M = "5V1048";   // HIVEK with multiply and MOVLR, core type 4
} // namespace testparts

#endif
