#ifndef KY_ASMINIT_H
#define KY_ASMINIT_H

#include "NewTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The assembler's vocabulary: directives, the instructions of each core
// type, the special mnemonics of the two small cores, and the processors.

// Operand rules of directives and instruction rows.
enum : uint16_t {
    kOperandRequired = 0,
    kOperandNone = 1,
    kOperandOptional = 2,
    kOperandRequiredExtended = 256,
    kOperandNoneExtended = 257,
};

// The handler of a directive row (rows that share one name it once).
enum class DirHandler : uint8_t {
    Define, Else, Endif, If, Ifdef, Ifndef, Include, Undefine, Endw, Local, Set, While, AccessOvr, Bankisel,
    Banksel, Bcdirect, Cblock, Code, CodePack, Config, Constant, Da, Data, Db, De, Dt, End, Endc, Endm, Equ,
    Error, Errorlevel, Exitm, Expand, Extern, Fill, Global, Idata, IdataAcs, List, Macro, Messg, Noexpand,
    Nolist, Org, Page, Pagesel, Pageselw, Processor, Radix, Res, Space, Subtitle, Title, Udata, UdataAcs,
    UdataOvr, UdataShr, Variable, Badram, Badrom, Fuses, Idlocs, Maxram, Maxrom,
};

struct DirectiveRow
{
    const char *cName;
    uint16_t cOperand;
    uint8_t cLabelAllowed;
    DirHandler cHandler;
    uint8_t cOutput; // places words in program memory
};

// The operand form of an instruction row; its encoder is chosen by it.
enum class OpForm : uint8_t {
    None,      // -
    K,         // literal or address
    F,         // register
    FD,        // register, destination
    FB,        // register, bit
    FA,        // register, access bit
    FDA,       // register, destination, access bit
    FBA,       // register, bit, access bit
    FP,        // register, peripheral register (MOVFP)
    PF,        // peripheral register, register (MOVPF)
    TIF,       // table flags t, i and a register (TABLRD, TABLWT)
    TF,        // table flag t and a register (TLRD, TLWT)
    KBank,     // bank number shifted by 4 (MOVLR)
    N,         // short relative branch
    NLong,     // long relative branch (BRA, RCALL)
    KS,        // address, fast-return flag (CALL)
    KLong,     // two-word address (GOTO on core 7)
    S,         // optional fast-return flag
    FK,        // FSR, literal (ADDFSR, SUBFSR, LFSR)
    FF,        // source register, destination register (MOVFF)
    ZF,        // [offset], register (MOVSF)
    ZZ,        // [offset], [offset] (MOVSS)
    FSection,  // FSR, section name (SCNEND_LFSR, SCNSTART_LFSR)
    Table,     // table mode (TBLRD, TBLWT)
};

struct OpcodeRow
{
    const char *cName;
    uint32_t cBase;
    OpForm cForm;
    uint16_t cOperand;
};

// The handler of a special mnemonic.
enum class PseudoForm : uint8_t {
    SkipFD,    // skip on a status bit, then a register instruction
    Goto,      // GOTO k
    SkipGoto,  // skip on a status bit, then GOTO k
    Word,      // one fixed word
    Lcall,     // page select, then CALL
    Lgoto,     // page select, then GOTO
    MovfW,     // MOVF f,0
    Negf,      // COMF f,1 then INCF f,d
    Return,    // RETLW 0 with Warning[227]
    Setlat,    // 000C + k
    Tstf,      // MOVF f,1
};

struct PseudoOpRow
{
    const char *cName;
    int32_t cPrefix; // -1: none
    uint16_t cBase;
    PseudoForm cForm;
    uint8_t cOperand; // 1: an operand is required
};

struct ProcessorRow
{
    const char *cName;
    uint8_t cListed;
    uint32_t cId;
    uint8_t cCoreType;
    uint32_t cLastProgramAddress;
    uint32_t cBankMask;
    uint8_t cBanks;
    uint32_t cLastEeprom;
    uint8_t cAccessSplit;
    uint8_t cExtendedSupport;
    uint8_t cConfig2;
    uint8_t cLfsrNote;
};

extern const int32_t kDirectiveCount;
extern const DirectiveRow kDirectives[];
extern const int32_t kProcessorCount;
extern const ProcessorRow kProcessorTable[];

// The instruction and special-mnemonic tables of a core type (null and 0
// for the memory devices and before a processor is selected).
const OpcodeRow *instructionTable(uint8_t coreType, int32_t &count);
const PseudoOpRow *pseudoOpTable(uint8_t coreType, int32_t &count);

// Row number from 1, or 0 when absent.
int32_t findDirective(const std::string &word, uint16_t &operandRule);
int32_t findInstruction(const AsmState &st, const OpcodeRow *table, const std::string &word, int32_t count);
int32_t findPseudoOp(const PseudoOpRow *table, const std::string &word, int32_t count);

// A legal symbol name (TextKit's check); strict also refuses the
// instructions, special mnemonics and directives of the current tables.
bool isLegalSymbolName(const AsmState &st, const std::string &name, bool strict);

// The rows one word has in every table, found with one look-up.
struct WordRows
{
    // Instruction rows of core types 1, 2, 3, 4 and 7, then special-mnemonic
    // rows of core types 1 and 2, then the directive row; 0 where the word
    // has none.
    int16_t cRows[8] = {};
    // The operand rule of each of those rows, so that the line splitter
    // need not look at the table itself (a special mnemonic's is 1 when it
    // requires an operand).
    uint16_t cRules[8] = {};
};
// Letters compared without case; null when no table has the word.
const WordRows *findWord(std::string_view word);

// A word as the vocabulary keys it: its characters upper-cased in 16 bytes,
// NULs after them. No vocabulary word is longer or holds a NUL.
const size_t kLongestWord = 16;
struct WordKey
{
    uint64_t cLow = 0;
    uint64_t cHigh = 0;
};
// The ASCII letters of eight bytes at once upper-cased, the other bytes
// (those from 128 up too) left as they are.
constexpr uint64_t upperCaseBytes(uint64_t bytes)
{
    const uint64_t high = 0x8080808080808080ull;
    uint64_t low = bytes & ~high;
    uint64_t fromA = low + 0x1F1F1F1F1F1F1F1Full; // bit 7 set from 'a' (0x61) up
    uint64_t pastZ = low + 0x0505050505050505ull; // bit 7 set past 'z' (0x7A)
    return bytes ^ ((fromA & ~pastZ & ~bytes & high) >> 2);
}
// The vocabulary's open-addressing hash table, laid out at compile time
// and kept at most half full; an empty slot has a zero key.
struct VocabularySlot
{
    WordKey cKey;
    WordRows cRows;
};
const uint32_t kVocabularyBits = 10;
const uint32_t kVocabularySize = 1u << kVocabularyBits;
extern const std::array<VocabularySlot, kVocabularySize> kVocabulary;
constexpr uint32_t vocabularySlot(const WordKey &key)
{
    uint64_t mixed = (key.cLow ^ (key.cHigh * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
    return static_cast<uint32_t>(mixed >> (64 - kVocabularyBits));
}
// The rows of the word with that key (its bytes copied, NUL-padded and
// upper-cased by the caller); null when no table has it.
inline const WordRows *findWordKey(const WordKey &key)
{
    for (uint32_t slot = vocabularySlot(key);; slot = (slot + 1) & (kVocabularySize - 1)) {
        const VocabularySlot &entry = kVocabulary[slot];
        if (entry.cKey.cLow == key.cLow && entry.cKey.cHigh == key.cHigh)
            return key.cLow != 0 ? &entry.cRows : nullptr;
        if (entry.cKey.cLow == 0)
            return nullptr;
    }
}

// The slots of WordRows::cRows for a core type's tables (-1: it has none)
// and for the directives.
inline int32_t instructionSlot(uint8_t coreType)
{
    static constexpr int8_t slots[8] = {-1, 0, 1, 2, 3, -1, -1, 4};
    return coreType < 8 ? slots[coreType] : -1;
}
inline int32_t pseudoOpSlot(uint8_t coreType)
{
    return coreType == 1 ? 5 : coreType == 2 ? 6 : -1;
}
const int32_t kDirectiveSlot = 7;

void selectCoreTables(AsmState &st, uint8_t coreType);
// What the caller of selectProcessor tells the COD writer, the symbol
// table (__<name>) and the object writer of the processor taken.
struct ProcessorChoice
{
    std::string cKey;       // the table's name: upper case, family prefix dropped
    uint32_t cId = 0;       // the processor's number
    uint32_t cRomWidth = 0; // bits in a program word
};
// Takes the processor's core, memory and table fields. 1 selected (chosen,
// when given, says which), 0 unknown name, -1 another core type is already
// selected.
int32_t selectProcessor(AsmState &st, const std::string &name, ProcessorChoice *chosen = nullptr);

#endif
