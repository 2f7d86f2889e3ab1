#ifndef KY_DISASM_H
#define KY_DISASM_H

// The disassembly listing of one object: every code section as one line per
// program address, with the label that sits there and the instruction text,
// operands shown by symbol name wherever a relocation entry applies.
//
// The constructor decodes everything; print() only writes. The source is
// split by phase: Disasm.cpp (the walk over each section and the listing)
// and DisasmSymbolic.cpp (instructions that carry relocation entries).

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Coff.h"

class Disasm
{
public:
    // Ends the program through a fatal error report when the object names a
    // device the database does not know, or when more than two relocation
    // entries apply to one instruction.
    explicit Disasm(const Coff &coff);

    // Reads the object only for each section's s_paddr.
    void print(std::ostream &out, const Coff &coff) const;

    // The listing of `coff` written as it is decoded, a section at a time:
    // the same text and the same reports as a Disasm built and printed, in
    // memory that does not grow with the sections' contents. A first pass
    // makes every report (a fatal one before anything is listed), the
    // second writes.
    static void list(std::ostream &out, const Coff &coff);

    // The symbol name of the entry's r_symndx with its r_offset, if any.
    static std::string makeOperand(const Coff &coff, const reloc &entry);

    // Section name to program address to the text shown there; every
    // address of every code section has an entry.
    std::map<std::string, std::map<int32_t, std::string>> cCode;
    // Section name to program address to label; only labelled addresses.
    std::map<std::string, std::map<int32_t, std::string>> cLabels;

private:
    struct Checking
    {
    };
    // Derives the object's values and reports as the constructor does, but
    // keeps no listing.
    Disasm(const Coff &coff, Checking);
    void setUp(const Coff &coff);

    // Called for every address of a section, in ascending order, with its
    // key, its label (null when none) and its text.
    using Emit = std::function<void(int32_t key, const std::string *label, const std::string &text)>;
    void walkSection(const Coff &coff, int number, const std::string &name, const scnhdr &header,
                     const Emit &emit);

    using RelocList = std::vector<reloc>;
    using RelocMap = std::map<uint64_t, RelocList>;

    // The instruction text and the words it occupies.
    struct Decoded
    {
        std::string text;
        uint8_t words = 1;
    };

    void disassembleSection(const Coff &coff, int number, const std::string &name, const scnhdr &header);
    RelocMap makeRelocMap(const Coff::RelocList &entries, uint32_t paddr) const;
    // Program address to the index of the first label symbol of section
    // `number` there.
    static std::map<uint32_t, uint32_t> findLabels(const Coff &coff, int number);

    Decoded decode(const Coff &coff, uint64_t address, uint16_t word, bool haveNext, uint16_t next,
                   const RelocMap &relocs) const;
    Decoded symbolic(const Coff &coff, uint64_t address, int type, uint16_t word, uint16_t next,
                     const RelocList &first, const RelocList &second) const;

    // Derived once from the object's headers.
    int cDevice = 0;
    int cFamily = 0;
    int cExtended = 0;
    uint32_t cBytesPerLocation = 2;
    uint32_t cAddressStep = 1;

    // Set while a listing is written after the checking pass has made
    // every report.
    bool cSilent = false;

    // The section being decoded, for messages.
    std::string cSection;
    uint32_t cSectionAddr = 0;
};

#endif
