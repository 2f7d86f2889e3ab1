// Decoding, validity, encoding and the operand fields, checked over every
// 16-bit word of each family against the opcode tables below. The tables are
// written in the bits notation of the instruction-set reference: 0 and 1 are
// opcode bits, a, b and c the bits of operands one, two and three, x bits that
// nothing reads. Masks, values and operand fields are all derived from them.

#include "qdinst.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// One row of an opcode table. The bits text is the source from which parse derives everything the
// tests use. The mask and value columns are a second statement of the same pattern, and
// ReferenceTableIsConsistent compares the two, so a slip in either shows up.
struct RefPattern {
    const char *bits;
    uint16_t mask;
    uint16_t value;
    const char *name;
};

// TARNA instructions fill 12 bits of the word. The patterns overlap on purpose: TRIS covers 0x000
// to 0x00F, while NOP, OPTION, SLEEP and CLRWDT each claim one word inside that range. The decoder
// settles this by the number of opcode bits, 12 against 8, so row order does not affect decoding.
const RefPattern kTarnaTable[] = {
    {"0000 0000 aaaa", 0x0FF0, 0x0000, "TRIS"},
    {"0000 0000 0000", 0x0FFF, 0x0000, "NOP"},
    {"0000 0000 0010", 0x0FFF, 0x0002, "OPTION"},
    {"0000 0000 0011", 0x0FFF, 0x0003, "SLEEP"},
    {"0000 0000 0100", 0x0FFF, 0x0004, "CLRWDT"},
    {"0000 001a aaaa", 0x0FE0, 0x0020, "MOVWF"},
    {"0000 0100 0000", 0x0FFF, 0x0040, "CLRW"},
    {"0000 011a aaaa", 0x0FE0, 0x0060, "CLRF"},
    {"0000 10ba aaaa", 0x0FC0, 0x0080, "SUBWF"},
    {"0000 11ba aaaa", 0x0FC0, 0x00C0, "DECF"},
    {"0001 00ba aaaa", 0x0FC0, 0x0100, "IORWF"},
    {"0001 01ba aaaa", 0x0FC0, 0x0140, "ANDWF"},
    {"0001 10ba aaaa", 0x0FC0, 0x0180, "XORWF"},
    {"0001 11ba aaaa", 0x0FC0, 0x01C0, "ADDWF"},
    {"0010 00ba aaaa", 0x0FC0, 0x0200, "MOVF"},
    {"0010 01ba aaaa", 0x0FC0, 0x0240, "COMF"},
    {"0010 10ba aaaa", 0x0FC0, 0x0280, "INCF"},
    {"0010 11ba aaaa", 0x0FC0, 0x02C0, "DECFSZ"},
    {"0011 00ba aaaa", 0x0FC0, 0x0300, "RRF"},
    {"0011 01ba aaaa", 0x0FC0, 0x0340, "RLF"},
    {"0011 10ba aaaa", 0x0FC0, 0x0380, "SWAPF"},
    {"0011 11ba aaaa", 0x0FC0, 0x03C0, "INCFSZ"},
    {"0100 bbba aaaa", 0x0F00, 0x0400, "BCF"},
    {"0101 bbba aaaa", 0x0F00, 0x0500, "BSF"},
    {"0110 bbba aaaa", 0x0F00, 0x0600, "BTFSC"},
    {"0111 bbba aaaa", 0x0F00, 0x0700, "BTFSS"},
    {"1000 aaaa aaaa", 0x0F00, 0x0800, "RETLW"},
    {"1001 aaaa aaaa", 0x0F00, 0x0900, "CALL"},
    {"101a aaaa aaaa", 0x0E00, 0x0A00, "GOTO"},
    {"1100 aaaa aaaa", 0x0F00, 0x0C00, "MOVLW"},
    {"1101 aaaa aaaa", 0x0F00, 0x0D00, "IORLW"},
    {"1110 aaaa aaaa", 0x0F00, 0x0E00, "ANDLW"},
    {"1111 aaaa aaaa", 0x0F00, 0x0F00, "XORLW"},
};

// MIDRO instructions fill 14 bits. NOP has two x bits, so it covers 0x0000, 0x0020, 0x0040 and
// 0x0060. The last also fits TRIS, but NOP fixes 12 bits and TRIS only 11, so NOP wins there.
const RefPattern kMidroTable[] = {
    {"00 0000 0xx0 0000", 0x3F9F, 0x0000, "NOP"},
    {"00 0000 0000 1000", 0x3FFF, 0x0008, "RETURN"},
    {"00 0000 0000 1001", 0x3FFF, 0x0009, "RETFIE"},
    {"00 0000 0110 0aaa", 0x3FF8, 0x0060, "TRIS"},
    {"00 0000 0110 0010", 0x3FFF, 0x0062, "OPTION"},
    {"00 0000 0110 0011", 0x3FFF, 0x0063, "SLEEP"},
    {"00 0000 0110 0100", 0x3FFF, 0x0064, "CLRWDT"},
    {"00 0000 1aaa aaaa", 0x3F80, 0x0080, "MOVWF"},
    {"00 0001 0xxx xxxx", 0x3F80, 0x0100, "CLRW"},
    {"00 0001 1aaa aaaa", 0x3F80, 0x0180, "CLRF"},
    {"00 0010 baaa aaaa", 0x3F00, 0x0200, "SUBWF"},
    {"00 0011 baaa aaaa", 0x3F00, 0x0300, "DECF"},
    {"00 0100 baaa aaaa", 0x3F00, 0x0400, "IORWF"},
    {"00 0101 baaa aaaa", 0x3F00, 0x0500, "ANDWF"},
    {"00 0110 baaa aaaa", 0x3F00, 0x0600, "XORWF"},
    {"00 0111 baaa aaaa", 0x3F00, 0x0700, "ADDWF"},
    {"00 1000 baaa aaaa", 0x3F00, 0x0800, "MOVF"},
    {"00 1001 baaa aaaa", 0x3F00, 0x0900, "COMF"},
    {"00 1010 baaa aaaa", 0x3F00, 0x0A00, "INCF"},
    {"00 1011 baaa aaaa", 0x3F00, 0x0B00, "DECFSZ"},
    {"00 1100 baaa aaaa", 0x3F00, 0x0C00, "RRF"},
    {"00 1101 baaa aaaa", 0x3F00, 0x0D00, "RLF"},
    {"00 1110 baaa aaaa", 0x3F00, 0x0E00, "SWAPF"},
    {"00 1111 baaa aaaa", 0x3F00, 0x0F00, "INCFSZ"},
    {"01 00bb baaa aaaa", 0x3C00, 0x1000, "BCF"},
    {"01 01bb baaa aaaa", 0x3C00, 0x1400, "BSF"},
    {"01 10bb baaa aaaa", 0x3C00, 0x1800, "BTFSC"},
    {"01 11bb baaa aaaa", 0x3C00, 0x1C00, "BTFSS"},
    {"10 0aaa aaaa aaaa", 0x3800, 0x2000, "CALL"},
    {"10 1aaa aaaa aaaa", 0x3800, 0x2800, "GOTO"},
    {"11 00xx aaaa aaaa", 0x3C00, 0x3000, "MOVLW"},
    {"11 01xx aaaa aaaa", 0x3C00, 0x3400, "RETLW"},
    {"11 1000 aaaa aaaa", 0x3F00, 0x3800, "IORLW"},
    {"11 1001 aaaa aaaa", 0x3F00, 0x3900, "ANDLW"},
    {"11 1010 aaaa aaaa", 0x3F00, 0x3A00, "XORLW"},
    {"11 110x aaaa aaaa", 0x3E00, 0x3C00, "SUBLW"},
    {"11 111x aaaa aaaa", 0x3E00, 0x3E00, "ADDLW"},
};

// No two patterns in this table share a word. A letter names the operand and not its place: in
// MOVPF operand one is the upper five-bit field and operand two the low byte, while in MOVFP the
// two places are exchanged.
const RefPattern kHivekTable[] = {
    {"0000 0000 0000 0000", 0xFFFF, 0x0000, "NOP"},
    {"0000 0000 0000 0001", 0xFFFF, 0x0001, "STOP"},
    {"0000 0000 0000 0010", 0xFFFF, 0x0002, "RETURN"},
    {"0000 0000 0000 0011", 0xFFFF, 0x0003, "SLEEP"},
    {"0000 0000 0000 0100", 0xFFFF, 0x0004, "CLRWDT"},
    {"0000 0000 0000 0101", 0xFFFF, 0x0005, "RETFIE"},
    {"0000 0000 0000 1000", 0xFFFF, 0x0008, "LOG"},
    {"0000 0000 0000 1110", 0xFFFF, 0x000E, "PAUSE"},
    {"0000 0001 aaaa aaaa", 0xFF00, 0x0100, "MOVWF"},
    {"0000 001b aaaa aaaa", 0xFE00, 0x0200, "SUBWFB"},
    {"0000 010b aaaa aaaa", 0xFE00, 0x0400, "SUBWF"},
    {"0000 011b aaaa aaaa", 0xFE00, 0x0600, "DECF"},
    {"0000 100b aaaa aaaa", 0xFE00, 0x0800, "IORWF"},
    {"0000 101b aaaa aaaa", 0xFE00, 0x0A00, "ANDWF"},
    {"0000 110b aaaa aaaa", 0xFE00, 0x0C00, "XORWF"},
    {"0000 111b aaaa aaaa", 0xFE00, 0x0E00, "ADDWF"},
    {"0001 000b aaaa aaaa", 0xFE00, 0x1000, "ADDWFC"},
    {"0001 001b aaaa aaaa", 0xFE00, 0x1200, "COMF"},
    {"0001 010b aaaa aaaa", 0xFE00, 0x1400, "INCF"},
    {"0001 011b aaaa aaaa", 0xFE00, 0x1600, "DECFSZ"},
    {"0001 100b aaaa aaaa", 0xFE00, 0x1800, "RRCF"},
    {"0001 101b aaaa aaaa", 0xFE00, 0x1A00, "RLCF"},
    {"0001 110b aaaa aaaa", 0xFE00, 0x1C00, "SWAPF"},
    {"0001 111b aaaa aaaa", 0xFE00, 0x1E00, "INCFSZ"},
    {"0010 000b aaaa aaaa", 0xFE00, 0x2000, "RRNCF"},
    {"0010 001b aaaa aaaa", 0xFE00, 0x2200, "RLNCF"},
    {"0010 010b aaaa aaaa", 0xFE00, 0x2400, "INFSNZ"},
    {"0010 011b aaaa aaaa", 0xFE00, 0x2600, "DCFSNZ"},
    {"0010 100b aaaa aaaa", 0xFE00, 0x2800, "CLRF"},
    {"0010 101b aaaa aaaa", 0xFE00, 0x2A00, "SETF"},
    {"0010 110b aaaa aaaa", 0xFE00, 0x2C00, "NEGW"},
    {"0010 111b aaaa aaaa", 0xFE00, 0x2E00, "DAW"},
    {"0011 0000 aaaa aaaa", 0xFF00, 0x3000, "CPFSLT"},
    {"0011 0001 aaaa aaaa", 0xFF00, 0x3100, "CPFSEQ"},
    {"0011 0010 aaaa aaaa", 0xFF00, 0x3200, "CPFSGT"},
    {"0011 0011 aaaa aaaa", 0xFF00, 0x3300, "TSTFSZ"},
    {"0011 0100 aaaa aaaa", 0xFF00, 0x3400, "MULWF"},
    {"0011 1bbb aaaa aaaa", 0xF800, 0x3800, "BTG"},
    {"010a aaaa bbbb bbbb", 0xE000, 0x4000, "MOVPF"},
    {"011b bbbb aaaa aaaa", 0xE000, 0x6000, "MOVFP"},
    {"1000 0bbb aaaa aaaa", 0xF800, 0x8000, "BSF"},
    {"1000 1bbb aaaa aaaa", 0xF800, 0x8800, "BCF"},
    {"1001 0bbb aaaa aaaa", 0xF800, 0x9000, "BTFSS"},
    {"1001 1bbb aaaa aaaa", 0xF800, 0x9800, "BTFSC"},
    {"1010 00ax bbbb bbbb", 0xFC00, 0xA000, "TLRD"},
    {"1010 01ax bbbb bbbb", 0xFC00, 0xA400, "TLWT"},
    {"1010 10ab cccc cccc", 0xFC00, 0xA800, "TABLRD"},
    {"1010 11ab cccc cccc", 0xFC00, 0xAC00, "TABLWT"},
    {"1011 0000 aaaa aaaa", 0xFF00, 0xB000, "MOVLW"},
    {"1011 0001 aaaa aaaa", 0xFF00, 0xB100, "ADDLW"},
    {"1011 0010 aaaa aaaa", 0xFF00, 0xB200, "SUBLW"},
    {"1011 0011 aaaa aaaa", 0xFF00, 0xB300, "IORLW"},
    {"1011 0100 aaaa aaaa", 0xFF00, 0xB400, "XORLW"},
    {"1011 0101 aaaa aaaa", 0xFF00, 0xB500, "ANDLW"},
    {"1011 0110 aaaa aaaa", 0xFF00, 0xB600, "RETLW"},
    {"1011 0111 aaaa aaaa", 0xFF00, 0xB700, "LCALL"},
    {"1011 1000 xxxx aaaa", 0xFF00, 0xB800, "MOVLB"},
    {"1011 101x aaaa xxxx", 0xFE00, 0xBA00, "MOVLR"},
    {"1011 1100 aaaa aaaa", 0xFF00, 0xBC00, "MULLW"},
    {"110a aaaa aaaa aaaa", 0xE000, 0xC000, "GOTO"},
    {"111a aaaa aaaa aaaa", 0xE000, 0xE000, "CALL"},
};

// Two pairs overlap here: ADDULNK lies within ADDFSR and SUBULNK within SUBFSR, each taking the
// quarter of the words where bits 7 and 6 are both 1. WORD2 is a type of its own, so the second
// word of a two-word instruction decodes by itself.
const RefPattern kEnharTable[] = {
    {"0000 0000 0000 0000", 0xFFFF, 0x0000, "NOP"},
    {"0000 0000 0000 0001", 0xFFFF, 0x0001, "HALT"},
    {"0000 0000 0000 0011", 0xFFFF, 0x0003, "SLEEP"},
    {"0000 0000 0000 0100", 0xFFFF, 0x0004, "CLRWDT"},
    {"0000 0000 0000 0101", 0xFFFF, 0x0005, "PUSH"},
    {"0000 0000 0000 0110", 0xFFFF, 0x0006, "POP"},
    {"0000 0000 0000 0111", 0xFFFF, 0x0007, "DAW"},
    {"0000 0000 0000 1000", 0xFFFF, 0x0008, "TBLRD"},
    {"0000 0000 0000 1001", 0xFFFF, 0x0009, "TBLRDPOSTINC"},
    {"0000 0000 0000 1010", 0xFFFF, 0x000A, "TBLRDPOSTDEC"},
    {"0000 0000 0000 1011", 0xFFFF, 0x000B, "TBLRDPREINC"},
    {"0000 0000 0000 1100", 0xFFFF, 0x000C, "TBLWT"},
    {"0000 0000 0000 1101", 0xFFFF, 0x000D, "TBLWTPOSTINC"},
    {"0000 0000 0000 1110", 0xFFFF, 0x000E, "TBLWTPOSTDEC"},
    {"0000 0000 0000 1111", 0xFFFF, 0x000F, "TBLWTPREINC"},
    {"0000 0000 0001 000a", 0xFFFE, 0x0010, "RETFIE"},
    {"0000 0000 0001 001a", 0xFFFE, 0x0012, "RETURN"},
    {"0000 0000 0001 0100", 0xFFFF, 0x0014, "CALLW"},
    {"0000 0000 0010 0000", 0xFFFF, 0x0020, "STOP"},
    {"0000 0000 0010 0001", 0xFFFF, 0x0021, "LOG"},
    {"0000 0000 0010 0010", 0xFFFF, 0x0022, "PAUSE"},
    {"0000 0000 1110 0000", 0xFFFF, 0x00E0, "TRAP"},
    {"0000 0000 1110 0001", 0xFFFF, 0x00E1, "TRET"},
    {"0000 0000 1111 1111", 0xFFFF, 0x00FF, "RESET"},
    {"0000 0001 aaaa aaaa", 0xFF00, 0x0100, "MOVLB"},
    {"0000 001b aaaa aaaa", 0xFE00, 0x0200, "MULWF"},
    {"0000 01bc aaaa aaaa", 0xFC00, 0x0400, "DECF"},
    {"0000 1000 aaaa aaaa", 0xFF00, 0x0800, "SUBLW"},
    {"0000 1001 aaaa aaaa", 0xFF00, 0x0900, "IORLW"},
    {"0000 1010 aaaa aaaa", 0xFF00, 0x0A00, "XORLW"},
    {"0000 1011 aaaa aaaa", 0xFF00, 0x0B00, "ANDLW"},
    {"0000 1100 aaaa aaaa", 0xFF00, 0x0C00, "RETLW"},
    {"0000 1101 aaaa aaaa", 0xFF00, 0x0D00, "MULLW"},
    {"0000 1110 aaaa aaaa", 0xFF00, 0x0E00, "MOVLW"},
    {"0000 1111 aaaa aaaa", 0xFF00, 0x0F00, "ADDLW"},
    {"0001 00bc aaaa aaaa", 0xFC00, 0x1000, "IORWF"},
    {"0001 01bc aaaa aaaa", 0xFC00, 0x1400, "ANDWF"},
    {"0001 10bc aaaa aaaa", 0xFC00, 0x1800, "XORWF"},
    {"0001 11bc aaaa aaaa", 0xFC00, 0x1C00, "COMF"},
    {"0010 00bc aaaa aaaa", 0xFC00, 0x2000, "ADDWFC"},
    {"0010 01bc aaaa aaaa", 0xFC00, 0x2400, "ADDWF"},
    {"0010 10bc aaaa aaaa", 0xFC00, 0x2800, "INCF"},
    {"0010 11bc aaaa aaaa", 0xFC00, 0x2C00, "DECFSZ"},
    {"0011 00bc aaaa aaaa", 0xFC00, 0x3000, "RRCF"},
    {"0011 01bc aaaa aaaa", 0xFC00, 0x3400, "RLCF"},
    {"0011 10bc aaaa aaaa", 0xFC00, 0x3800, "SWAPF"},
    {"0011 11bc aaaa aaaa", 0xFC00, 0x3C00, "INCFSZ"},
    {"0100 00bc aaaa aaaa", 0xFC00, 0x4000, "RRNCF"},
    {"0100 01bc aaaa aaaa", 0xFC00, 0x4400, "RLNCF"},
    {"0100 10bc aaaa aaaa", 0xFC00, 0x4800, "INFSNZ"},
    {"0100 11bc aaaa aaaa", 0xFC00, 0x4C00, "DCFSNZ"},
    {"0101 00bc aaaa aaaa", 0xFC00, 0x5000, "MOVF"},
    {"0101 01bc aaaa aaaa", 0xFC00, 0x5400, "SUBFWB"},
    {"0101 10bc aaaa aaaa", 0xFC00, 0x5800, "SUBWFB"},
    {"0101 11bc aaaa aaaa", 0xFC00, 0x5C00, "SUBWF"},
    {"0110 000b aaaa aaaa", 0xFE00, 0x6000, "CPFSLT"},
    {"0110 001b aaaa aaaa", 0xFE00, 0x6200, "CPFSEQ"},
    {"0110 010b aaaa aaaa", 0xFE00, 0x6400, "CPFSGT"},
    {"0110 011b aaaa aaaa", 0xFE00, 0x6600, "TSTFSZ"},
    {"0110 100b aaaa aaaa", 0xFE00, 0x6800, "SETF"},
    {"0110 101b aaaa aaaa", 0xFE00, 0x6A00, "CLRF"},
    {"0110 110b aaaa aaaa", 0xFE00, 0x6C00, "NEGF"},
    {"0110 111b aaaa aaaa", 0xFE00, 0x6E00, "MOVWF"},
    {"0111 bbbc aaaa aaaa", 0xF000, 0x7000, "BTG"},
    {"1000 bbbc aaaa aaaa", 0xF000, 0x8000, "BSF"},
    {"1001 bbbc aaaa aaaa", 0xF000, 0x9000, "BCF"},
    {"1010 bbbc aaaa aaaa", 0xF000, 0xA000, "BTFSS"},
    {"1011 bbbc aaaa aaaa", 0xF000, 0xB000, "BTFSC"},
    {"1100 aaaa aaaa aaaa", 0xF000, 0xC000, "MOVFF"},
    {"1101 0aaa aaaa aaaa", 0xF800, 0xD000, "BRA"},
    {"1101 1aaa aaaa aaaa", 0xF800, 0xD800, "RCALL"},
    {"1110 0000 aaaa aaaa", 0xFF00, 0xE000, "BZ"},
    {"1110 0001 aaaa aaaa", 0xFF00, 0xE100, "BNZ"},
    {"1110 0010 aaaa aaaa", 0xFF00, 0xE200, "BC"},
    {"1110 0011 aaaa aaaa", 0xFF00, 0xE300, "BNC"},
    {"1110 0100 aaaa aaaa", 0xFF00, 0xE400, "BOV"},
    {"1110 0101 aaaa aaaa", 0xFF00, 0xE500, "BNOV"},
    {"1110 0110 aaaa aaaa", 0xFF00, 0xE600, "BN"},
    {"1110 0111 aaaa aaaa", 0xFF00, 0xE700, "BNN"},
    {"1110 1000 aabb bbbb", 0xFF00, 0xE800, "ADDFSR"},
    {"1110 1000 11aa aaaa", 0xFFC0, 0xE8C0, "ADDULNK"},
    {"1110 1001 aabb bbbb", 0xFF00, 0xE900, "SUBFSR"},
    {"1110 1001 11aa aaaa", 0xFFC0, 0xE9C0, "SUBULNK"},
    {"1110 1010 aaaa aaaa", 0xFF00, 0xEA00, "PUSHL"},
    {"1110 1011 0aaa aaaa", 0xFF80, 0xEB00, "MOVSF"},
    {"1110 1011 1aaa aaaa", 0xFF80, 0xEB80, "MOVSS"},
    {"1110 110b aaaa aaaa", 0xFE00, 0xEC00, "CALL"},
    {"1110 1110 00aa bbbb", 0xFFC0, 0xEE00, "LFSR"},
    {"1110 1111 aaaa aaaa", 0xFF00, 0xEF00, "GOTO"},
    {"1111 aaaa aaaa aaaa", 0xF000, 0xF000, "WORD2"},
};

// Words that match no pattern, bits above a MIDRO or TARNA instruction
// disregarded: inclusive ranges.
using Range = std::pair<unsigned, unsigned>;
// These ranges are written out independently of the patterns, so that each can check the other.
// Here they hold 16 + 31 = 47 words, the figure families() multiplies by 16.
const std::vector<Range> kTarnaInvalid = {{0x010, 0x01F}, {0x041, 0x05F}};
// The sizes add up to 7 + 22 + 31 + 31 + 24 + 256 = 371 words. The gaps at 0x0020, 0x0040 and
// 0x0060 to 0x0067 are words that NOP, TRIS and the control instructions claim.
const std::vector<Range> kMidroInvalid = {{0x0001, 0x0007}, {0x000A, 0x001F}, {0x0021, 0x003F},
                                          {0x0041, 0x005F}, {0x0068, 0x007F}, {0x3B00, 0x3BFF}};
// The sizes add up to 2 + 5 + 241 + 768 + 256 + 768 = 2040 words, the count families() gives for
// HIVEK.
const std::vector<Range> kHivekInvalid = {{0x0006, 0x0007}, {0x0009, 0x000D}, {0x000F, 0x00FF},
                                          {0x3500, 0x37FF}, {0xB900, 0xB9FF}, {0xBD00, 0xBFFF}};
// The sizes add up to 1 + 11 + 189 + 29 + 192 = 422 words. The last range starts right after LFSR,
// whose six fixed low-byte and high-byte neighbours end at 0xEE3F.
const std::vector<Range> kEnharInvalid = {{0x0002, 0x0002}, {0x0015, 0x001F}, {0x0023, 0x00DF},
                                          {0x00E2, 0x00FE}, {0xEE40, 0xEEFF}};

// ENHAR types that must count as invalid when the extended-mode flag is 0. parse consults this
// list for ENHAR only.
const char *const kExtendedSet[] = {"ADDFSR", "ADDULNK", "CALLW", "MOVSF", "MOVSS", "PUSHL", "SUBFSR", "SUBULNK"};
// ENHAR types for which hasWord2 must return 1. WORD2 is left out, since a second word is not
// itself followed by another.
const char *const kTwoWordTypes[] = {"CALL", "GOTO", "LFSR", "MOVFF", "MOVSF", "MOVSS"};
// Types whose operand two has no field in the first word, so their patterns show no b.
// hasOperandTwo must still report it, while getOperandTwo on the first word gives 0.
const char *const kOperandTwoInWord2[] = {"MOVFF", "MOVSF", "MOVSS"};

// Turns a table name into the library's number by searching getInstName, which ties the tables to
// the library's own naming. A name that is not found records a failure and yields 0, the number
// the decode examples use for an invalid word.
InstType typeByName(const std::string &name)
{
    // The search covers the numbers 1 to 106. A type numbered above that would not be found, so
    // the bound has to grow with the list of types.
    for (unsigned t = 1; t <= 106; ++t)
        if (name == getInstName(t))
            return static_cast<InstType>(t);
    ADD_FAILURE() << "no type named " << name;
    return 0;
}

// Taking the list by reference to an array lets the compiler deduce its length, so entries can be
// added to a list without keeping a count. The comparison goes through std::string and so compares
// text, not pointers.
template <std::size_t N>
bool isOneOf(const std::string &name, const char *const (&list)[N])
{
    for (const char *entry : list)
        if (name == entry)
            return true;
    return false;
}

// The place of one operand in the first word. The mask is held unshifted, as it applies to the
// operand value: for BSF in MIDRO operand two has shift 7 and mask 7, so bitsInWord gives 0x0380,
// and read on 0x1683 gives 5. An absent field reads as 0.
struct RefField {
    bool present = false; // a bit field in the first word
    int shift = 0;
    uint16_t mask = 0;

    uint16_t bitsInWord() const { return static_cast<uint16_t>(mask << shift); }
    uint16_t read(uint16_t word) const { return present ? static_cast<uint16_t>((word >> shift) & mask) : 0; }
};

// A table row after parsing: what the tests expect of one type in one family. field[0] to field[2]
// belong to the letters a, b and c. The three flags stay false outside ENHAR.
struct RefType {
    std::string name;
    InstType type = 0;
    uint16_t mask = 0;
    uint16_t value = 0;
    RefField field[3];
    bool extended = false;
    bool word2 = false;
    bool operandTwoInWord2 = false;
};

// A family with its expected totals. instBits marks the bits that take part in decoding; the ones
// above it are ignored by the decoder but must survive encoding. The invalid pointer does not own
// its ranges, which therefore have to outlive the family.
struct RefFamily {
    const char *name;
    InstSet set;
    uint16_t instBits;
    std::size_t invalidWords; // per 2^16 words
    const std::vector<Range> *invalid;
    std::vector<RefType> types;
};

// Reads the pattern from its right end, so that the running bit number matches the bit position in
// the word. BCF in MIDRO, 01 00bb baaa aaaa, gives mask 0x3C00, value 0x1000, operand one at bits
// 0 to 6 and operand two at bits 7 to 9.
RefType parse(const RefPattern &row, InstSet set)
{
    RefType ref;
    ref.name = row.name;
    ref.type = typeByName(row.name);
    int bit = 0;
    // The lowest and highest bit seen for each letter, with -1 meaning that the letter has not
    // occurred.
    int low[3] = {-1, -1, -1};
    int high[3] = {-1, -1, -1};
    for (int i = static_cast<int>(std::strlen(row.bits)) - 1; i >= 0; --i) {
        const char c = row.bits[i];
        // Spaces are skipped before the bit number is raised, so the grouping of digits has no
        // effect on positions and a field may run across a space.
        if (c == ' ')
            continue;
        if (c == '0' || c == '1') {
            ref.mask |= static_cast<uint16_t>(1u << bit);
            if (c == '1')
                ref.value |= static_cast<uint16_t>(1u << bit);
        } else if (c >= 'a' && c <= 'c') {
            const int k = c - 'a';
            if (low[k] < 0)
                low[k] = bit;
            // A field is described by one shift and one mask, which works only if its bits are
            // adjacent. Each further bit must therefore lie directly above the last one seen for
            // that letter.
            EXPECT_TRUE(high[k] < 0 || high[k] == bit - 1) << row.bits << ": field " << c << " not contiguous";
            high[k] = bit;
        } else {
            // An x bit joins neither the mask nor a field. Decoding ignores it, and encoding and
            // insertion have to leave it as it was.
            EXPECT_EQ(c, 'x') << row.bits;
        }
        ++bit;
    }
    for (int k = 0; k < 3; ++k) {
        if (low[k] < 0)
            continue;
        ref.field[k].present = true;
        ref.field[k].shift = low[k];
        // The width is high - low + 1, so bits 7 to 9 give (1 << 3) - 1 = 7.
        ref.field[k].mask = static_cast<uint16_t>((1u << (high[k] - low[k] + 1)) - 1);
    }
    // The lists hold bare names, and other families reuse some of them. HIVEK has a CALL and a
    // GOTO as well, and without this condition they would be expected to take a second word.
    if (set == ENHAR) {
        ref.extended = isOneOf(ref.name, kExtendedSet);
        ref.word2 = isOneOf(ref.name, kTwoWordTypes);
        ref.operandTwoInWord2 = isOneOf(ref.name, kOperandTwoInWord2);
    }
    return ref;
}

// Parses the rows in table order and keeps that order, because ReferenceTableIsConsistent matches
// types and rows by index.
template <std::size_t N>
RefFamily makeFamily(const char *name, InstSet set, uint16_t instBits, std::size_t invalidWords,
                     const std::vector<Range> &invalid, const RefPattern (&table)[N])
{
    RefFamily family{name, set, instBits, invalidWords, &invalid, {}};
    for (const RefPattern &row : table)
        family.types.push_back(parse(row, set));
    return family;
}

// Built once, on the first call, and not changed afterwards. The tests rely on that: refDecode
// returns pointers into these vectors, and callers compare the addresses to tell which row
// matched.
const std::vector<RefFamily> &families()
{
    // The position in this list is the test parameter, so the order must agree with the sizes and
    // tables arrays in ReferenceTableIsConsistent. The counts are for all 65,536 words: TARNA
    // ignores four upper bits, so each invalid instruction occurs 16 times, and MIDRO ignores two,
    // so each occurs 4 times.
    static const std::vector<RefFamily> all = {
        makeFamily("TARNA", TARNA, 0x0FFF, 47 * 16, kTarnaInvalid, kTarnaTable),
        makeFamily("MIDRO", MIDRO, 0x3FFF, 371 * 4, kMidroInvalid, kMidroTable),
        makeFamily("HIVEK", HIVEK, 0xFFFF, 2040, kHivekInvalid, kHivekTable),
        makeFamily("ENHAR", ENHAR, 0xFFFF, 422, kEnharInvalid, kEnharTable),
    };
    return all;
}

// The reference decoder: the matching pattern with the most opcode bits.
const RefType *refDecode(const RefFamily &family, uint16_t word)
{
    // Drops the bits above the instruction, so 0xC063 in MIDRO is looked up as 0x0063 and decodes
    // as SLEEP.
    word &= family.instBits;
    const RefType *best = nullptr;
    for (const RefType &ref : family.types) {
        if ((word & ref.mask) != ref.value)
            continue;
        // Two matching patterns with equally many opcode bits would make the answer depend on row
        // order, so a tie is reported as a fault in the table. For 0xE8C5 in ENHAR, ADDFSR matches
        // with 8 bits and ADDULNK with 10, and ADDULNK is returned. With no match the result is
        // null.
        if (best != nullptr) {
            EXPECT_NE(std::popcount(ref.mask), std::popcount(best->mask)) << "tie at " << word;
        }
        if (best == nullptr || std::popcount(ref.mask) > std::popcount(best->mask))
            best = &ref;
    }
    return best;
}

// Both ends of a range belong to it. The caller must already have removed the bits above the
// instruction.
bool inRanges(const std::vector<Range> &ranges, unsigned word)
{
    for (const Range &r : ranges)
        if (word >= r.first && word <= r.second)
            return true;
    return false;
}

// Gathers mismatches so that a broken table reports a few words, not 65,536.
class Mismatches {
public:
    // Counts each mismatch but keeps the text of the first ten only. The count is raised after the
    // comparison, so the values 0 to 9 are the ones that store a line.
    void add(const std::string &what)
    {
        if (cCount++ < 10)
            cFirst += what + "\n";
    }
    ::testing::AssertionResult none() const
    {
        // Returning an assertion result lets a test make one EXPECT_TRUE after its loop and still
        // print the total together with the stored lines.
        if (cCount == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << cCount << " mismatches, first:\n" << cFirst;
    }

private:
    std::size_t cCount = 0;
    std::string cFirst;
};

// Pads to four digits, the width of a word. The buffer also holds a full 32-bit value, which needs
// ten characters and the terminator.
std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The parameter is an index into families(), so each TEST_P below runs once for each family.
class QdinstCodec : public ::testing::TestWithParam<std::size_t> {
protected:
    const RefFamily &family() const { return families()[GetParam()]; }
};

// Checks the tables before the other tests lean on them: masks and values worked out from the bits
// text must equal the written columns.
TEST_P(QdinstCodec, ReferenceTableIsConsistent)
{
    const RefFamily &f = family();
    // The expected row counts are literals because the loop below runs over whatever rows exist. A
    // row that was dropped by accident would show only here.
    const std::size_t sizes[] = {33, 37, 61, 90};
    EXPECT_EQ(f.types.size(), sizes[GetParam()]);
    const RefPattern *tables[] = {kTarnaTable, kMidroTable, kHivekTable, kEnharTable};
    for (std::size_t i = 0; i < f.types.size(); ++i) {
        EXPECT_EQ(f.types[i].mask, tables[GetParam()][i].mask) << f.types[i].name;
        EXPECT_EQ(f.types[i].value, tables[GetParam()][i].value) << f.types[i].name;
    }
}

TEST_P(QdinstCodec, EveryWordDecodesAndValidatesByThePatterns)
{
    const RefFamily &f = family();
    Mismatches bad;
    std::size_t invalid = 0;
    std::size_t invalidWithoutExtended = 0;
    // The counter is wider than 16 bits on purpose. A uint16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (unsigned w = 0; w <= 0xFFFF; ++w) {
        const uint16_t word = static_cast<uint16_t>(w);
        const RefType *ref = refDecode(f, word);
        const int valid = ref != nullptr ? 1 : 0;
        const int validWithoutExtended = ref != nullptr && !ref->extended ? 1 : 0;
        invalid += 1 - valid;
        invalidWithoutExtended += 1 - validWithoutExtended;
        // A word must either match a pattern or lie in a listed range, but not both. Equality of
        // the two conditions therefore means disagreement: both true is a listed word that
        // decodes, both false a word that neither side accounts for.
        if (inRanges(*f.invalid, w & f.instBits) == (ref != nullptr))
            bad.add(hex(w) + ": the table of invalid words disagrees with the patterns");
        // Any nonzero flag has to act like 1, hence the trials with 7 and -1. The comparison is
        // with an int, so the result must be exactly 0 or 1 and not merely true.
        if (isOpcodeValid(word, f.set, 1) != valid || isOpcodeValid(word, f.set, 7) != valid ||
            isOpcodeValid(word, f.set, -1) != valid)
            bad.add(hex(w) + ": validity with the extended-mode flag set");
        if (isOpcodeValid(word, f.set, 0) != (f.set == ENHAR ? validWithoutExtended : valid))
            bad.add(hex(w) + ": validity with the extended-mode flag clear");
        // Only words with a matching pattern are compared here. What getInstType returns for an
        // invalid word is not pinned down by this test.
        if (ref != nullptr && getInstType(word, f.set) != ref->type)
            bad.add(hex(w) + ": decodes as " + getInstName(getInstType(word, f.set)) + ", not " + ref->name);
    }
    EXPECT_TRUE(bad.none());
    // The total is checked apart from the ranges, against a number written in families(). With the
    // flag clear ENHAR loses four full pages of 256 words and the single CALLW, 1025 in all, which
    // makes 422 + 1025 = 1447.
    EXPECT_EQ(invalid, f.invalidWords);
    // Only the byte-addressed family has an extended set: 0xE800-0xEBFF and 0x0014.
    EXPECT_EQ(invalidWithoutExtended, f.invalidWords + (f.set == ENHAR ? 1025u : 0u));
}

// Reads each decodable word through the three separate getters and through getOperand, which must
// agree with each other and with the pattern. An operand the type lacks has to read as 0, whatever
// the word's bits are.
TEST_P(QdinstCodec, OperandFieldsOfEveryWord)
{
    const RefFamily &f = family();
    Mismatches bad;
    for (unsigned w = 0; w <= 0xFFFF; ++w) {
        const uint16_t word = static_cast<uint16_t>(w);
        const RefType *ref = refDecode(f, word);
        if (ref == nullptr)
            continue;
        const uint16_t got[3] = {getOperandOne(word, f.set), getOperandTwo(word, f.set),
                                 getOperandThree(word, f.set)};
        for (int k = 0; k < 3; ++k) {
            if (got[k] != ref->field[k].read(word))
                bad.add(hex(w) + " " + ref->name + ": operand " + std::to_string(k + 1) + " is " + hex(got[k]));
            // getOperand numbers the operands from 0, so index 0 is operand one.
            if (getOperand(word, f.set, k) != got[k])
                bad.add(hex(w) + ": getOperand " + std::to_string(k));
        }
    }
    EXPECT_TRUE(bad.none());
}

TEST_P(QdinstCodec, OperandPresenceAndSecondWordPerType)
{
    const RefFamily &f = family();
    for (const RefType &ref : f.types) {
        SCOPED_TRACE(ref.name);
        // Presence is a property of the type and not of a word. That is why operand two of MOVFF
        // counts as present although the first word holds no bits of it.
        const int expected[3] = {ref.field[0].present, ref.field[1].present || ref.operandTwoInWord2,
                                 ref.field[2].present};
        EXPECT_EQ(hasOperandOne(ref.type, f.set), expected[0]);
        EXPECT_EQ(hasOperandTwo(ref.type, f.set), expected[1]);
        EXPECT_EQ(hasOperandThree(ref.type, f.set), expected[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(hasOperand(ref.type, f.set, k), expected[k]);
        EXPECT_EQ(hasWord2(ref.type, f.set), ref.word2 ? 1 : 0);
    }
}

// Encoding must replace exactly the bits in the type's mask and keep the rest: operands, x bits
// and the bits above the instruction.
TEST_P(QdinstCodec, SetInstTypeWritesOnlyTheOpcodeBits)
{
    const RefFamily &f = family();
    // A fixed seed gives the same sequence on each run, so a failure can be repeated. The standard
    // defines the output of mt19937, so it does not vary between libraries either.
    std::mt19937 random(12345);
    for (const RefType &ref : f.types) {
        SCOPED_TRACE(ref.name);
        // All clear and all set show opcode bits that are not cleared or not set, and the two
        // alternating words mix both cases. The random words are added to these.
        std::vector<uint16_t> olds = {0x0000, 0xFFFF, 0x5555, 0xAAAA};
        for (int i = 0; i < 32; ++i)
            olds.push_back(static_cast<uint16_t>(random()));
        for (uint16_t old : olds) {
            uint16_t word = old;
            setInstType(&word, ref.type, f.set);
            // The assertion is fatal because the decoding checks below make sense only for a
            // correctly written word.
            ASSERT_EQ(word, static_cast<uint16_t>((old & ~ref.mask) | ref.value)) << hex(old);
            // A narrower overlapping pattern may claim the result; the
            // decoder then names that one.
            const RefType *decoded = refDecode(f, word);
            ASSERT_NE(decoded, nullptr);
            EXPECT_EQ(getInstType(word, f.set), decoded->type);
            // Writing TRIS over a word ending in 3 gives SLEEP in TARNA, for example. Such a
            // change of type is accepted only if the pattern that took over fixes more bits than
            // the one written.
            if (decoded != &ref) {
                EXPECT_GT(std::popcount(decoded->mask), std::popcount(ref.mask));
            }
        }
    }
}

TEST_P(QdinstCodec, InsertionWritesOnlyTheOperandField)
{
    const RefFamily &f = family();
    std::mt19937 random(54321);
    // The three setters share one signature, so a table of pointers lets the loop pick the setter
    // that belongs to field k.
    void (*const insert[3])(uint16_t *, uint16_t, InstSet) = {setOperandOne, setOperandTwo, setOperandThree};
    for (const RefType &ref : f.types) {
        SCOPED_TRACE(ref.name);
        int tried = 0;
        for (int i = 0; i < 64; ++i) {
            // Any operand, x and high bits around the opcode.
            const uint16_t old = static_cast<uint16_t>((random() & ~ref.mask) | ref.value);
            // Insertion looks at the type the word decodes to, so a word owned by a narrower
            // pattern would be written by that pattern's fields and not by those expected here.
            if (refDecode(f, old) != &ref)
                continue; // a narrower pattern owns this word
            ++tried;
            for (int k = 0; k < 3; ++k) {
                // 0 shows that old field bits are cleared, and 0xFFFF that excess value bits are
                // cut off before they reach the opcode or a neighbouring operand.
                for (uint16_t value : {uint16_t{0}, uint16_t{0xFFFF}, static_cast<uint16_t>(random())}) {
                    uint16_t word = old;
                    insert[k](&word, value, f.set);
                    const RefField &field = ref.field[k];
                    // The field's old bits are replaced by the low bits of the value. If the type
                    // lacks this operand, the call must leave the word untouched.
                    const uint16_t expected =
                        field.present ? static_cast<uint16_t>((old & ~field.bitsInWord()) |
                                                              ((value & field.mask) << field.shift))
                                      : old;
                    ASSERT_EQ(word, expected) << "operand " << k + 1 << " value " << hex(value) << " into "
                                              << hex(old);
                }
            }
        }
        // Guards against a pass without any check, which would happen if each of the 64 samples
        // had been skipped as belonging to a narrower pattern.
        EXPECT_GT(tried, 0);
    }
}

// Follows the order a caller has to keep: type first, then operands, because the setters find
// their fields from the opcode already in the word.
TEST_P(QdinstCodec, BuiltEncodingsGiveBackTheirOperands)
{
    const RefFamily &f = family();
    std::mt19937 random(777);
    for (const RefType &ref : f.types) {
        SCOPED_TRACE(ref.name);
        for (int i = 0; i < 16; ++i) {
            uint16_t word = 0;
            setInstType(&word, ref.type, f.set);
            if (getInstType(word, f.set) != ref.type)
                continue; // e.g. a TRIS built on 0 is a NOP until its operand is in
            const uint16_t values[3] = {static_cast<uint16_t>(random()), static_cast<uint16_t>(random()),
                                        static_cast<uint16_t>(random())};
            setOperandOne(&word, values[0], f.set);
            // The first operand can turn the word into another type. ADDFSR with operand one equal
            // to 3 becomes 0xE8C0, which is ADDULNK, and the remaining operands would then go to
            // different fields.
            if (getInstType(word, f.set) != ref.type)
                continue;
            setOperandTwo(&word, values[1], f.set);
            setOperandThree(&word, values[2], f.set);
            // Once the type has survived operand one, operands two and three must not be able to
            // change it.
            ASSERT_EQ(getInstType(word, f.set), ref.type) << hex(word);
            EXPECT_EQ(word & ~f.instBits, 0) << "bits above the instruction stay clear";
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(getOperand(word, f.set, k), ref.field[k].present ? values[k] & ref.field[k].mask : 0);
        }
    }
}

// The values are positions in families(), so a new family needs a further number here as well as
// an entry in that list.
INSTANTIATE_TEST_SUITE_P(AllFamilies, QdinstCodec, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<std::size_t> &info) {
                             // The family name becomes the suffix of the test name, which
                             // GoogleTest requires to be unique and free of spaces. Calling
                             // families() here means the tables are parsed when the tests are
                             // registered, before a test body runs.
                             return std::string(families()[info.param].name);
                         });

// The families that have no extended set ignore the flag altogether.
TEST(QdinstCodecExamples, ExtendedFlagMattersOnlyForTheExtendedSet)
{
    // The flag affects validity only. getInstType takes no flag and names CALLW for the same word
    // that isOpcodeValid rejects with 0.
    EXPECT_EQ(isOpcodeValid(0x0014, ENHAR, 0), 0);
    EXPECT_EQ(isOpcodeValid(0x0014, ENHAR, 1), 1);
    EXPECT_EQ(getInstType(0x0014, ENHAR), INST_CALLW);
    // 0xEE3F is the last LFSR word and 0xEE40 the first one past it. The 0xE8BF and 0xE8C0 checks
    // below sit in the same way on the border between ADDFSR and ADDULNK.
    EXPECT_EQ(isOpcodeValid(0xEE3F, ENHAR, 0), 1);
    EXPECT_EQ(isOpcodeValid(0xEE40, ENHAR, 1), 0);
    EXPECT_EQ(isOpcodeValid(0xF123, ENHAR, 0), 1);
    EXPECT_EQ(getInstType(0xE8BF, ENHAR), INST_ADDFSR);
    EXPECT_EQ(getInstType(0xE8C0, ENHAR), INST_ADDULNK);
}

struct DecodeCase {
    InstSet set;
    uint16_t word;
    InstType type; // 0: invalid
};

TEST(QdinstCodecExamples, Decoding)
{
    // The words sit mostly at borders and overlaps: 0x0060 is NOP and 0x0061 is TRIS, 0x0067 is
    // the last TRIS and 0x0068 is invalid. 0xC063 in MIDRO and 0xF040 in TARNA have bits set above
    // the instruction, which must not matter.
    const DecodeCase cases[] = {
        {MIDRO, 0x0060, INST_NOP},    {MIDRO, 0x0061, INST_TRIS},   {MIDRO, 0x0062, INST_OPTION},
        {MIDRO, 0x0063, INST_SLEEP},  {MIDRO, 0x0064, INST_CLRWDT}, {MIDRO, 0x0067, INST_TRIS},
        {MIDRO, 0x0068, 0},           {MIDRO, 0x0020, INST_NOP},    {MIDRO, 0x0040, INST_NOP},
        {MIDRO, 0xC063, INST_SLEEP},  {MIDRO, 0xFFFF, INST_ADDLW},  {MIDRO, 0x3AFF, INST_XORLW},
        {MIDRO, 0x3B00, 0},           {TARNA, 0x001, INST_TRIS},    {TARNA, 0x003, INST_SLEEP},
        {TARNA, 0x004, INST_CLRWDT},  {TARNA, 0x00F, INST_TRIS},    {TARNA, 0x010, 0},
        {TARNA, 0x040, INST_CLRW},    {TARNA, 0x041, 0},            {TARNA, 0xF040, INST_CLRW},
        {HIVEK, 0x0005, INST_RETFIE}, {HIVEK, 0x0006, 0},           {HIVEK, 0x0008, INST_LOG},
        {HIVEK, 0x000E, INST_PAUSE},  {HIVEK, 0x000F, 0},           {HIVEK, 0xFFFF, INST_CALL},
        {ENHAR, 0x0013, INST_RETURN}, {ENHAR, 0x00FE, 0},           {ENHAR, 0x00FF, INST_RESET},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(hex(c.word));
        EXPECT_EQ(isOpcodeValid(c.word, c.set, 0), c.type != 0);
        // An invalid word is checked for validity only, with no demand on the type returned for
        // it.
        if (c.type != 0) {
            EXPECT_EQ(getInstType(c.word, c.set), c.type);
        }
    }
}

struct EncodeCase {
    InstSet set;
    InstType type;
    uint16_t before;
    uint16_t after;
};

TEST(QdinstCodecExamples, Encoding)
{
    // The old contents show what is kept. ADDLW on 0x01FF gives 0x3FFF because its mask 0x3E00
    // leaves bit 8, an x bit, alone. NOP on 0xFFFF gives 0xC060, keeping its two x bits and the
    // two bits above the instruction.
    const EncodeCase cases[] = {
        {MIDRO, INST_ADDLW, 0x0000, 0x3E00},  {MIDRO, INST_ADDLW, 0x01FF, 0x3FFF},
        {MIDRO, INST_ADDLW, 0xC0AB, 0xFEAB},  {MIDRO, INST_NOP, 0xFFFF, 0xC060},
        {MIDRO, INST_BSF, 0x1283, 0x1683},    {TARNA, INST_XORLW, 0x0123, 0x0F23},
        {TARNA, INST_TRIS, 0x0006, 0x0006},   {TARNA, INST_TRIS, 0x0003, 0x0003},
        {HIVEK, INST_CALL, 0x1234, 0xF234},   {HIVEK, INST_MOVLR, 0x0123, 0xBB23},
        {HIVEK, INST_MOVLB, 0x00FF, 0xB8FF},  {ENHAR, INST_RETURN, 0x0001, 0x0013},
        {ENHAR, INST_ADDFSR, 0x00C5, 0xE8C5}, {ENHAR, INST_WORD2, 0x0123, 0xF123},
        {ENHAR, INST_PUSHL, 0x0042, 0xEA42},  {MIDRO, INST_RETLW, 0x0000, 0x3400},
    };
    for (const EncodeCase &c : cases) {
        uint16_t word = c.before;
        setInstType(&word, c.type, c.set);
        EXPECT_EQ(word, c.after) << getInstName(c.type) << " on " << hex(c.before);
    }
    // Two of the cases above produce a word of another type: TRIS written on 0x0003 reads back as
    // SLEEP, and ADDFSR on 0x00C5 as ADDULNK. The encoder writes the opcode bits without regard to
    // such an overlap.
    EXPECT_EQ(getInstType(0x0003, TARNA), INST_SLEEP);
    EXPECT_EQ(getInstType(0xE8C5, ENHAR), INST_ADDULNK);
}

// The operand number counts from 1 here, unlike the index of getOperand, so the test subtracts 1
// before choosing the setter.
struct InsertCase {
    InstSet set;
    uint16_t before;
    int operand; // 1 to 3
    uint16_t value;
    uint16_t after;
};

TEST(QdinstCodecExamples, Insertion)
{
    // Excess bits are dropped: 10 put into the three-bit operand two of 0x1683 becomes 10 & 7 = 2,
    // which is 0x0100 in place, giving 0x1503. MOVFF at 0xC123 is unchanged by operand two, since
    // that operand is not in this word.
    const InsertCase cases[] = {
        {MIDRO, 0x1683, 1, 0x01FF, 0x16FF}, {MIDRO, 0x1683, 2, 10, 0x1503},
        {MIDRO, 0x0783, 2, 2, 0x0703},      {MIDRO, 0x3400, 1, 0xFF80, 0x3480},
        {MIDRO, 0x0008, 1, 0xFFFF, 0x0008}, {MIDRO, 0x0000, 1, 0xFFFF, 0x0000},
        {ENHAR, 0x0000, 2, 0xFFFF, 0x0000}, {ENHAR, 0xD000, 1, 0xFFFF, 0xD7FF},
        {ENHAR, 0xC123, 2, 0x0456, 0xC123}, {ENHAR, 0xF000, 1, 0x1ABC, 0xFABC},
        {ENHAR, 0xEE00, 1, 7, 0xEE30},      {ENHAR, 0xEE00, 2, 0x1F, 0xEE0F},
        {ENHAR, 0x2400, 3, 3, 0x2500},      {HIVEK, 0x4000, 1, 0xFF, 0x5F00},
        {HIVEK, 0xB800, 1, 0x2345, 0xB805}, {HIVEK, 0xA800, 3, 0x1AB, 0xA8AB},
        {TARNA, 0x0A00, 1, 0x3FF, 0x0BFF},  {ENHAR, 0xE805, 1, 3, 0xE8C5},
        {MIDRO, 0x0065, 1, 0, 0x0060},      {MIDRO, 0xC683, 1, 0x0000, 0xC680},
    };
    void (*const insert[3])(uint16_t *, uint16_t, InstSet) = {setOperandOne, setOperandTwo, setOperandThree};
    for (const InsertCase &c : cases) {
        uint16_t word = c.before;
        insert[c.operand - 1](&word, c.value, c.set);
        EXPECT_EQ(word, c.after) << "operand " << c.operand << " value " << hex(c.value) << " into "
                                 << hex(c.before);
    }
    // Inserting an operand can change the type too. Operand one set to 3 in 0xE805 makes it
    // ADDULNK, and operand one set to 0 in 0x0065 makes that TRIS a NOP.
    EXPECT_EQ(getInstType(0xE8C5, ENHAR), INST_ADDULNK);
    EXPECT_EQ(getInstType(0x0060, MIDRO), INST_NOP);
}

// The linker's road: a word of 0, the type, then the operands.
TEST(QdinstCodecExamples, ComposedWords)
{
    uint16_t word = 0;
    setInstType(&word, INST_RETLW, MIDRO);
    setOperandOne(&word, 0xFFAB, MIDRO);
    EXPECT_EQ(word, 0x34AB);

    // Starting again from 0 is necessary, since the setters keep each bit they do not own and the
    // previous instruction would show through.
    word = 0;
    setInstType(&word, INST_BSF, TARNA);
    setOperandOne(&word, 0x03, TARNA);
    // Operand two of BSF starts at bit 5 in TARNA: 5 << 5 is 0xA0, which with 0x0500 and 0x03
    // gives 0x05A3.
    setOperandTwo(&word, 5, TARNA);
    EXPECT_EQ(word, 0x05A3);

    word = 0;
    setInstType(&word, INST_MOVLR, HIVEK);
    // Operand one of MOVLR is the upper half of the low byte, so 7 lands as 0x70. The x bits
    // around it stay 0 because the word began as 0.
    setOperandOne(&word, 0x7, HIVEK);
    EXPECT_EQ(word, 0xBA70);

    word = 0;
    setInstType(&word, INST_LFSR, ENHAR);
    setOperandOne(&word, 2, ENHAR);
    setOperandTwo(&word, 0xA, ENHAR);
    // Each call changes only the word it is given, so the second word is built separately, with
    // the type WORD2 and its 12-bit operand.
    uint16_t second = 0;
    setInstType(&second, INST_WORD2, ENHAR);
    setOperandOne(&second, 0xBC, ENHAR);
    EXPECT_EQ(word, 0xEE2A);
    EXPECT_EQ(second, 0xF0BC);
}

// The operands are listed as one, two, three, with 0 for any the type does not have in this word.
struct ExtractCase {
    InstSet set;
    uint16_t word;
    uint16_t operand[3];
};

TEST(QdinstCodecExamples, Extraction)
{
    // 0x5A34 and 0x7A34 differ only in the opcode, yet give the operands 0x1A and 0x34 in opposite
    // order, as MOVPF and MOVFP require. 0xA9F0 is a TABLRD, whose operands one and two are single
    // bits above the byte of operand three.
    const ExtractCase cases[] = {
        {MIDRO, 0x1683, {0x03, 5, 0}},  {TARNA, 0x05A3, {0x03, 5, 0}},    {TARNA, 0x0BFF, {0x1FF, 0, 0}},
        {MIDRO, 0x0008, {0, 0, 0}},     {ENHAR, 0x0013, {1, 0, 0}},       {MIDRO, 0x2FFF, {0x7FF, 0, 0}},
        {HIVEK, 0xC123, {0x123, 0, 0}}, {HIVEK, 0x5A34, {0x1A, 0x34, 0}}, {HIVEK, 0x7A34, {0x34, 0x1A, 0}},
        {HIVEK, 0xA9F0, {0, 1, 0xF0}},  {HIVEK, 0xA0F0, {0, 0xF0, 0}},    {ENHAR, 0x2712, {0x12, 1, 1}},
        {ENHAR, 0x6B25, {0x25, 1, 0}},  {ENHAR, 0xD7FF, {0x7FF, 0, 0}},   {ENHAR, 0xEE2A, {2, 0xA, 0}},
        {ENHAR, 0xF0BC, {0x0BC, 0, 0}}, {ENHAR, 0xC123, {0x123, 0, 0}},   {ENHAR, 0xE8C5, {0x05, 0, 0}},
    };
    for (const ExtractCase &c : cases)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(getOperand(c.word, c.set, k), c.operand[k]) << hex(c.word) << " operand " << k + 1;
    // Presence and value part ways for MOVFF: operand two exists, although the 0xC123 case above
    // reads it as 0 from the first word.
    EXPECT_EQ(hasOperandTwo(INST_MOVFF, ENHAR), 1);
    EXPECT_EQ(hasWord2(INST_MOVFF, ENHAR), 1);
    EXPECT_EQ(hasOperandTwo(INST_ADDULNK, ENHAR), 0);
    EXPECT_EQ(hasWord2(INST_WORD2, ENHAR), 0);
    EXPECT_EQ(hasOperandThree(INST_TLRD, HIVEK), 0);
    for (InstSet set : {MIDRO, HIVEK, TARNA, ENHAR})
        for (int k = 0; k < 3; ++k) {
            // The word 0 is NOP in each of the four families and has no operands, even in TARNA,
            // where the pattern of TRIS fits it as well.
            EXPECT_EQ(getOperand(0x0000, set, k), 0);
            EXPECT_EQ(hasOperand(INST_NOP, set, k), 0);
        }
}

} // namespace
