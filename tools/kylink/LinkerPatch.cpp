// Instruction patching: every relocation entry of every input is applied to
// the contents of its section once all symbols have their final values. The
// field rules of the MIDRO, HIVEK and TARNA families live here, with the
// check that keeps TARNA calls in the lower half of a page.
#include "Linker.h"

#include "UtAssert.h"
#include "TraceSwitch.h"
#include "UtDebug.h"
#include "UtMisc.h"
#include "qdproc.h"
#include "reloctype.h"

#include <iostream>

namespace {

// patchSections walks the inputs, their sections and their relocation entries, checks that each
// entry starts inside the section's contents, and passes it to doPatch, which picks a family by
// cInstSet. MIDRO, HIVEK and TARNA share applyRule, driven by one constant table per family that
// turns a relocation type into a bit field or into composed instruction words; ENHAR goes its own
// way and is the one that takes the load address. Range errors must be found by fieldInside before
// patch runs, because patch asserts its limits instead of reporting them. Failures travel back as
// text in error, and patchSections puts the file and section in front.
constexpr uint16_t lastRelocType = RELOCT_TRIS_4BIT;

// Indexed directly by the relocation number, so the order must follow the numeric values of the
// constants. A new type at the end needs lastRelocType raised and a name here; an entry left out
// at the end would be a null pointer.
const char *const relocTypeNames[lastRelocType + 1] = {
    "RELOCT_NONE",         "RELOCT_CALL",         "RELOCT_GOTO",         "RELOCT_HIGH",
    "RELOCT_LOW",          "RELOCT_P",            "RELOCT_BANKSEL",      "RELOCT_PAGESEL",
    "RELOCT_ALL",          "RELOCT_IBANKSEL",     "RELOCT_F",            "RELOCT_TRIS",
    "RELOCT_MOVLR",        "RELOCT_MOVLB",        "RELOCT_CALL2",        "RELOCT_FF1",
    "RELOCT_FF2",          "RELOCT_LFSR1",        "RELOCT_LFSR2",        "RELOCT_BRA",
    "RELOCT_CONDBRA",      "RELOCT_UPPER",        "RELOCT_ACCESS",       "RELOCT_PAGESEL_WREG",
    "RELOCT_PAGESEL_BITS", "RELOCT_SCNSZ_LOW",    "RELOCT_SCNSZ_HIGH",   "RELOCT_SCNSZ_UPPER",
    "RELOCT_SCNEND_LOW",   "RELOCT_SCNEND_HIGH",  "RELOCT_SCNEND_UPPER", "RELOCT_SCNEND_LFSR1",
    "RELOCT_SCNEND_LFSR2", "RELOCT_TRIS_4BIT",
};

// How one family handles one relocation type.
enum class Rule : uint8_t {
    refused,  // "unsupported relocation type."
    field,    // the plain field rule (src, dst, width) with the value
    tris4,    // the field rule, the value limited to 5..9
    select,   // composed bank or page selection words
    bankField // the field rule with the bank number of the value (HIVEK)
};

// The field takes width bits of the value from bit src up and puts them at bit dst, counted from
// the low bit of the byte at the entry's r_vaddr. The defaults matter: a type that a family's
// table does not set stays refused.
struct FamilyRule
{
    Rule rule = Rule::refused;
    uint16_t src = 0;
    uint16_t dst = 0;
    uint16_t width = 0;
};

struct FamilyRules
{
    // One string serves as the argument of traceOn and as the text that starts each trace line, so
    // changing it also renames the switch.
    const char *trace;  // the family's trace switch and line prefix
    FamilyRule types[lastRelocType + 1];
};

constexpr FamilyRule field(uint16_t src, uint16_t dst, uint16_t width)
{
    return FamilyRule{Rule::field, src, dst, width};
}
constexpr FamilyRule selectWords{Rule::select, 0, 0, 0};

FamilyRules midroRules()
{
    FamilyRules rules{"Linker::doPatchMIDRO", {}};
    rules.types[RELOCT_CALL] = field(0, 0, 11);
    rules.types[RELOCT_GOTO] = field(0, 0, 11);
    // Source bit 8 selects the high byte: a value of 0x1234 stores 0x12 in the byte at r_vaddr,
    // while the RELOCT_LOW rule stores 0x34.
    rules.types[RELOCT_HIGH] = field(8, 0, 8);
    rules.types[RELOCT_LOW] = field(0, 0, 8);
    rules.types[RELOCT_BANKSEL] = selectWords;
    rules.types[RELOCT_PAGESEL] = selectWords;
    rules.types[RELOCT_ALL] = field(0, 0, 16);
    rules.types[RELOCT_IBANKSEL] = selectWords;
    rules.types[RELOCT_F] = field(0, 0, 7);
    rules.types[RELOCT_PAGESEL_WREG] = selectWords;
    rules.types[RELOCT_PAGESEL_BITS] = selectWords;
    return rules;
}

FamilyRules hivekRules()
{
    FamilyRules rules{"Linker::doPatchHIVEK", {}};
    rules.types[RELOCT_CALL] = field(0, 0, 13);
    rules.types[RELOCT_GOTO] = field(0, 0, 13);
    rules.types[RELOCT_HIGH] = field(8, 0, 8);
    rules.types[RELOCT_LOW] = field(0, 0, 8);
    // Destination bit 8 is the low bit of the byte after r_vaddr, so the low five bits of the
    // value land in the upper byte of the instruction word.
    rules.types[RELOCT_P] = field(0, 8, 5);
    rules.types[RELOCT_BANKSEL] = selectWords;
    rules.types[RELOCT_PAGESEL] = selectWords;
    rules.types[RELOCT_ALL] = field(0, 0, 16);
    rules.types[RELOCT_IBANKSEL] = selectWords;
    rules.types[RELOCT_F] = field(0, 0, 8);
    // The bank number goes into the upper half of the byte, and RELOCT_MOVLB uses the lower half:
    // bank 3 sets bits 4 and 5 here, but bits 0 and 1 there.
    rules.types[RELOCT_MOVLR] = FamilyRule{Rule::bankField, 0, 4, 4};
    rules.types[RELOCT_MOVLB] = FamilyRule{Rule::bankField, 0, 0, 4};
    rules.types[RELOCT_PAGESEL_WREG] = selectWords;
    return rules;
}

FamilyRules tarnaRules()
{
    FamilyRules rules{"Linker::doPatchTARNA", {}};
    // A call has one address bit fewer than a goto. Bit 8 of the target is dropped without an
    // error here, which is why verifyRelocations must refuse such calls.
    rules.types[RELOCT_CALL] = field(0, 0, 8);
    rules.types[RELOCT_GOTO] = field(0, 0, 9);
    rules.types[RELOCT_HIGH] = field(8, 0, 8);
    rules.types[RELOCT_LOW] = field(0, 0, 8);
    rules.types[RELOCT_BANKSEL] = selectWords;
    rules.types[RELOCT_PAGESEL] = selectWords;
    rules.types[RELOCT_ALL] = field(0, 0, 16);
    rules.types[RELOCT_IBANKSEL] = selectWords;
    rules.types[RELOCT_F] = field(0, 0, 5);
    rules.types[RELOCT_TRIS] = field(0, 0, 3);
    rules.types[RELOCT_PAGESEL_BITS] = selectWords;
    rules.types[RELOCT_TRIS_4BIT] = FamilyRule{Rule::tris4, 0, 0, 4};
    return rules;
}

const FamilyRules midro = midroRules();
const FamilyRules hivek = hivekRules();
const FamilyRules tarna = tarnaRules();

// The relocation value: the symbol's final value plus the signed addend.
uint32_t relocValue(const reloc &entry, const Coff::SymbolTbl &symbols)
{
    KY_ASSERT(entry.r_symndx < symbols.size());
    // The addend is sign-extended and added modulo 2^32, so an addend of -2 on a symbol at 0x100
    // gives 0xFE. A sum below zero wraps to a very large value.
    return symbols[entry.r_symndx].n_value + uint32_t(int32_t(entry.r_offset));
}

void traceField(const char *family, const reloc &entry, const FamilyRule &rule, uint32_t value)
{
    std::cout << family << "() -  " << Linker::relocTypeName(entry.r_type) << ", srcBegin=" << rule.src
              << ", dstBegin=" << rule.dst << ", width=" << rule.width << ", rawOffset=" << entry.r_vaddr
              << ", value=" << hexPrint(value & 0xFFFF, 2) << "\n\n";
}

// Why a selection rule wrote no word.
const char *noWordReason(const Linker &linker, uint16_t type)
{
    if (type == RELOCT_BANKSEL)
        return "for a device with only one bank!";
    if (type == RELOCT_IBANKSEL && linker.cInstSet == MIDRO)
        return "for a device with one or two banks!";
    return "for a device with only one page!";
}

bool applyRule(Linker &linker, const FamilyRules &rules, Data &d, const reloc &entry,
               const Coff::SymbolTbl &symbols, std::string &error)
{
    // The bound is tested first because r_type comes from the object file and indexes the table in
    // the second test.
    if (entry.r_type > lastRelocType || rules.types[entry.r_type].rule == Rule::refused) {
        error = "unsupported relocation type.";
        return false;
    }
    const FamilyRule &rule = rules.types[entry.r_type];
    const uint32_t value = relocValue(entry, symbols);
    const bool trace = traceOn(rules.trace);
    switch (rule.rule) {
    case Rule::tris4:
        // The value is unsigned, so a sum that wrapped below zero is refused by the upper limit.
        // Accepted values fit the four-bit field, 9 being binary 1001, and go on to the plain
        // field rule.
        if (value < 5 || value > 9) {
            error = "TRIS argument is out of range (" + hexPrint(value, 4) + " not between " + hexPrint(5, 1) +
                    " and " + hexPrint(9, 1) + ")";
            return false;
        }
        [[fallthrough]];
    case Rule::field:
    case Rule::bankField: {
        // For bankField the number of the bank replaces the address before the bits are cut out;
        // the range check and the patch are then the same as for a plain field.
        const uint32_t fieldValue =
            rule.rule == Rule::bankField ? getDataBankNumber(linker.cDevice, value) : value;
        if (!Linker::fieldInside(d, entry, entry.r_vaddr, rule.dst, rule.width, error))
            return false;
        if (trace)
            traceField(rules.trace, entry, rule, fieldValue);
        Linker::patch(d, entry.r_vaddr, fieldValue, rule.src, rule.dst, rule.width);
        return true;
    }
    case Rule::select: {
        uint16_t words[2] = {0, 0};
        // A count of 0 means that the device needs no selection, and the entry then succeeds with
        // the contents unchanged. Otherwise the last word decides the range check: two words at
        // r_vaddr 10 end with the word at 12, so the contents must hold at least 14 bytes.
        const int count = linker.selectionWords(entry.r_type, value, words);
        // Both words are checked before either is written.
        if (count > 0 && !Linker::fieldInside(d, entry, uint64_t(entry.r_vaddr) + 2 * (count - 1), 0, 16, error))
            return false;
        if (trace) {
            std::cout << rules.trace << "() -  " << Linker::relocTypeName(entry.r_type);
            if (linker.cInstSet == HIVEK && (entry.r_type == RELOCT_BANKSEL || entry.r_type == RELOCT_IBANKSEL))
                std::cout << ", isgpr=" << isGpr(linker.cDevice, value);
            std::cout << ", rawOffset=" << entry.r_vaddr << ", value=" << hexPrint(value, 4);
            if (count == 0)
                std::cout << ", nothing written " << noWordReason(linker, entry.r_type);
            for (int i = 0; i < count; ++i)
                std::cout << ", opcode" << i + 1 << "=" << hexPrint(words[i], 2);
            std::cout << "\n\n";
        }
        // Selection words replace all 16 bits of each instruction, unlike the field rules, which
        // keep the bits around the field. The low byte is stored first.
        for (int i = 0; i < count; ++i)
            Linker::patch(d, uint64_t(entry.r_vaddr) + 2 * i, words[i], 0, 0, 16);
        return true;
    }
    case Rule::refused:
        break;
    }
    // Not reached by a refused type, since the test at the top has already returned for it.
    KY_ASSERT(false);
    return false;
}

} // namespace

// Accepts numbers beyond the table, so a trace can name an entry that applyRule is about to
// refuse.
const char *Linker::relocTypeName(uint16_t type)
{
    return type <= lastRelocType ? relocTypeNames[type] : "RELOCT_UNKNOWN";
}

// Changes no contents and stops at the first bad call. It needs final symbol values, since it
// judges the same sum of symbol and addend that patching will store. The other families pass at
// once.
bool Linker::verifyRelocations(std::string &error)
{
    if (cInstSet != TARNA)
        return true;
    // A TARNA call reaches only the lower half of its page.
    const uint32_t page = getLocationsPerPage(cDevice);
    const uint32_t half = page >> 1;
    for (const auto &coff : cCoff)
        for (const Coff::ScnRef &ref : coff->cScnIndex) {
            if (!ref.relocs)
                continue;
            for (const reloc &entry : *ref.relocs) {
                // With a page of 512 locations, half is 256: a target of 0x2FF has remainder 255
                // and passes, while 0x300 has remainder 256 and is reported. The addend counts in
                // this test, though the message names the symbol alone.
                if (entry.r_type != RELOCT_CALL || relocValue(entry, coff->cSymbolTbl) % page < half)
                    continue;
                error = "file '" + coff->cName + "', section '" + *ref.name + "', performs a call to \n symbol '" +
                        Coff::getName(coff->cSymbolTbl[entry.r_symndx], coff->cStringTbl) +
                        "' which is not in the lower half of a page.";
                return false;
            }
        }
    return true;
}

bool Linker::patchSections(std::string &error)
{
    const bool trace = bool(Debug("Linker::patchSections"));
    for (size_t input = 0; input < cCoff.size(); ++input) {
        Coff &coff = *cCoff[input];
        // cInputScn is one flat array for all inputs, and cInputScnFirst gives the position where
        // this input starts. From there the records run in step with cScnIndex.
        const InputScn *placed = cInputScn.data() + cInputScnFirst.at(input);
        for (const Coff::ScnRef &ref : coff.cScnIndex) {
            // The step to the next record must come before any continue; otherwise a section
            // without relocations would shift every later section of the file to the wrong load
            // address.
            const uint64_t load = (placed++)->cLoad;
            if (!ref.relocs || ref.relocs->empty())
                continue;
            const std::string &scnName = *ref.name;
            KY_ASSERT(ref.header);
            // Uninitialised data is held as zeros of its size but has no
            // contents in the file or the output: a patch there would be lost.
            const bool contents = Coff::getScnType(*ref.header) != Coff::bss;
            // Zero stands for uninitialised data, absent contents and empty contents alike, and a
            // nonzero size guarantees that ref.contents can be dereferenced below.
            const uint32_t size = contents && ref.contents ? ref.contents->size() : 0;
            for (const reloc &entry : *ref.relocs) {
                if (trace) {
                    std::cout << "Linker::patchSections() -  file '" << coff.cName << "', section '" << scnName
                              << "',    reloc=";
                    ::print(entry, std::cout);
                }
                // A malformed object may point outside the contents; that is
                // its fault, not ours, and nothing may be written there.
                bool applied;
                if (size == 0) {
                    error = "relocation at offset " + hexPrint(entry.r_vaddr, 4) +
                            " in a section without contents.";
                    // A failure ends the whole run, but entries applied before it stay applied, so
                    // the contents are then partly patched.
                    applied = false;
                } else if (entry.r_vaddr >= size) {
                    // This tests just the first byte. In 16 bytes of contents, an entry at 16
                    // stops here, while a 16-bit field at 15 gets through and is refused by
                    // fieldInside.
                    error = "relocation at offset " + hexPrint(entry.r_vaddr, 4) +
                            " lies outside the section's contents.";
                    applied = false;
                } else {
                    applied = doPatch(load, *ref.contents, entry, coff.cSymbolTbl, coff.cStringTbl, error);
                }
                if (!applied) {
                    error = "file '" + coff.cName + "', section '" + scnName + "', " + error;
                    return false;
                }
            }
        }
    }
    return true;
}

bool Linker::doPatch(uint64_t load, Data &d, const reloc &entry, const Coff::SymbolTbl &symbols,
                     const Coff::StringTbl &strings, std::string &error)
{
    // The load address and the string table matter to ENHAR alone; the other families work from
    // the entry and the symbols.
    switch (cInstSet) {
    case MIDRO:
        return doPatchMIDRO(d, entry, symbols, error);
    case HIVEK:
        return doPatchHIVEK(d, entry, symbols, error);
    case TARNA:
        return doPatchTARNA(d, entry, symbols, error);
    case ENHAR:
        return doPatchENHAR(load, d, entry, symbols, strings, error);
    default:
        KY_ASSERT(false);
        return false;
    }
}

bool Linker::doPatchMIDRO(Data &d, const reloc &entry, const Coff::SymbolTbl &symbols, std::string &error)
{
    return applyRule(*this, midro, d, entry, symbols, error);
}

bool Linker::doPatchHIVEK(Data &d, const reloc &entry, const Coff::SymbolTbl &symbols, std::string &error)
{
    return applyRule(*this, hivek, d, entry, symbols, error);
}

bool Linker::doPatchTARNA(Data &d, const reloc &entry, const Coff::SymbolTbl &symbols, std::string &error)
{
    return applyRule(*this, tarna, d, entry, symbols, error);
}

bool Linker::fieldInside(const Data &d, const reloc &entry, uint64_t rawOffset, uint16_t dstBegin, uint16_t width,
                         std::string &error)
{
    // Counted in bits and in 64-bit arithmetic. A 16-bit field at offset 15 ends at bit 136,
    // beyond the 128 bits of a 16-byte section; in 32 bits, an offset of 0x20000000 times 8 would
    // wrap to 0 and pass.
    if (8 * rawOffset + dstBegin + width <= 8 * uint64_t(d.size()))
        return true;
    error = "relocation at offset " + hexPrint(entry.r_vaddr, 4) + " lies outside the section's contents.";
    return false;
}

// Overwrites the field and keeps the bits around it, so the opcode survives. Whatever the field
// held is lost, not added, so an addend has to be in value already. Example: bytes 00 20 with
// value 0x923, srcBegin 0, dstBegin 0 and width 11 become 23 21, since the low eleven bits of the
// value are 0x123.
void Linker::patch(Data &d, uint64_t rawOffset, uint32_t value, uint16_t srcBegin, uint16_t dstBegin,
                   uint16_t width)
{
    const uint64_t dsize = d.size();
    KY_ASSERT(width <= 16);
    KY_ASSERT(srcBegin < 32);
    KY_ASSERT(dstBegin < 16);
    // Keeps the shift of the 32-bit value in the loop below 32, beyond which the result would be
    // undefined.
    KY_ASSERT((srcBegin + width) < 32);
    // An offset equal to the size is allowed for a field of width 0; a wider one fails the
    // assertion on its last bit.
    KY_ASSERT(rawOffset <= dsize);
    if (width == 0)
        return;
    // Every bit lies inside d: checked for the last one, and the contents
    // are made writable once for the field.
    const uint64_t first = 8 * rawOffset + dstBegin;
    KY_ASSERT(first + width - 1 < 8 * dsize);
    unsigned char *bytes = d.bytes();
    for (uint16_t i = 0; i < width; ++i) {
        const uint64_t bitPos = first + i;
        const unsigned char mask = static_cast<unsigned char>(1u << (bitPos % 8));
        unsigned char &byte = bytes[bitPos / 8];
        // Zero bits are written as well as ones, because the field may hold earlier contents.
        byte = (value >> (srcBegin + i)) & 1 ? static_cast<unsigned char>(byte | mask)
                                             : static_cast<unsigned char>(byte & ~mask);
    }
}

// Sets or clears the bit as on says; it does not invert it. Bits are numbered as in patch, from
// the low bit of byte 0: position 11 is mask 0x08 in byte 1. The caller must keep bitPos inside
// the contents, as this is asserted and not reported.
void Linker::bitToggle(Data &d, uint64_t bitPos, bool on)
{
    KY_ASSERT(bitPos < 8 * uint64_t(d.size()));
    unsigned char &byte = d.bytes()[bitPos / 8];
    const unsigned char mask = static_cast<unsigned char>(1u << (bitPos % 8));
    byte = on ? static_cast<unsigned char>(byte | mask) : static_cast<unsigned char>(byte & ~mask);
}
