#ifndef KY_ENCODERKIT_H
#define KY_ENCODERKIT_H

#include "AsmInit.h"
#include "NewTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the instruction encoders of every core share: the relocation types
// they attach, operand evaluation, the register and program checks, and the
// bank and page selection words that both the long calls and the selection
// directives generate.

// Relocation types, as the linker numbers them.
enum : uint16_t {
    kRtNone = 0,
    kRtCall = 1,
    kRtGoto = 2,
    kRtHigh = 3,
    kRtLow = 4,
    kRtP = 5,
    kRtBanksel = 6,
    kRtAll = 8,
    kRtIbanksel = 9,
    kRtF = 10,
    kRtTris = 11,
    kRtMovlr = 12,
    kRtMovlb = 13,
    kRtCall2 = 14,
    kRtFf1 = 15,
    kRtFf2 = 16,
    kRtLfsr1 = 17,
    kRtLfsr2 = 18,
    kRtBra = 19,
    kRtCondbra = 20,
    kRtUpper = 21,
    kRtAccess = 22,
    kRtPageselWreg = 23,
    kRtPageselBits = 24,
    kRtScnendLfsr1 = 31,
    kRtTris4Bit = 33,
};

struct Operand
{
    int32_t cValue = 0;
    bool cRelocatable = false;
};

// Evaluates an operand text. With a relocation type other than kRtNone the
// value may be relocatable in object mode and the relocation gets that
// type; with kRtNone a relocatable value is Error[151].
Operand evalOperand(AsmState &st, const std::string &text, uint16_t relocType);
// A literal may be written with a leading "#".
std::string literalText(const std::string &text);
// Splits off the first comma-separated operand; rest keeps the others.
void nextOperand(std::string &text, std::string &first);

// The same on views into the operand text, which stays unchanged: they
// give exactly the texts the functions above give, without copies.
Operand evalOperand(AsmState &st, std::string_view text, uint16_t relocType);
// Trimmed in place, and once more after a "#": every literal comes here.
inline std::string_view literalView(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
        --last;
    if (first < last && text[first] == '#') {
        ++first;
        while (first < last && (text[first] == ' ' || text[first] == '\t'))
            ++first;
    }
    return text.substr(first, last - first);
}
std::string_view nextOperandView(std::string_view &text);
// evalOperand for an operand of an instruction, whose word count never
// depends on its value: pass 1 may skip it (see evaluateCodeOperand).
Operand codeOperand(AsmState &st, std::string_view text, uint16_t relocType);

// Emits one word; the list line marks the linker's digits of a relocatable
// word by the relocation type given.
void emitCoded(AsmState &st, int32_t word, bool relocatable = false, uint16_t relocType = kRtNone);

// The program address of the location counter.
int32_t programAddress(const AsmState &st);
// Register check: the RAM map, then the bank range up to mask.
void registerCheck(AsmState &st, int32_t &reg, int32_t mask);
// Program check: the ROM map, then the range up to the last program address.
void programCheck(AsmState &st, int32_t &address);
// Program pages of the small cores (512 words on core type 1, 2048 on 2).
int32_t smallCorePages(const AsmState &st);

// Bank and page selection words.
void emitBankselCode(AsmState &st, int32_t address);
void emitBankiselCode(AsmState &st, int32_t address);
void emitPageSelect(AsmState &st, int32_t address, int32_t pages, bool wMode);

// The byte-operand forms the small and high-end cores share; shift places
// the destination or bit number in the word.
// A register operand, checked against the RAM map and the bank when known.
Operand registerOperand(AsmState &st, const std::string &text);
// k: a literal byte, relocatable as a low byte.
void encodeByteLiteral(AsmState &st, uint32_t base, const std::string &operand);
// f.
void encodeRegister(AsmState &st, uint32_t base, const std::string &operand);
// f,d; a fixed destination (0 or 1) stands in for the written one.
void encodeRegisterDestination(AsmState &st, uint32_t base, const std::string &operand, int32_t shift,
                               int32_t fixed = -1);
// f,b.
void encodeRegisterBit(AsmState &st, uint32_t base, const std::string &operand, int32_t shift);

// The encoders of each core family.
void encodeSmallCore(AsmState &st, const OpcodeRow &row, const std::string &operand);
void encodeSmallPseudo(AsmState &st, const PseudoOpRow &row, const std::string &operand);
void encodeHighEnd(AsmState &st, const OpcodeRow &row, const std::string &operand);
void encodeEnhanced(AsmState &st, const OpcodeRow &row, const std::string &operand);

#endif
