// Disasm: instructions that carry relocation entries, shown with symbol
// names in place of the operand values the linker will patch.
#include "Disasm.h"

#include "UtError.h"
#include "UtMisc.h"
#include "qdinst.h"
#include "reloctype.h"

#include <cstdio>
#include <sstream>

namespace {

const char *const location = "Disasm::Disasm()";

std::string number(uint16_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%hx", value);
    return text;
}

std::string padded(const char *mnemonic)
{
    char text[64];
    std::snprintf(text, sizeof text, "%-10s", mnemonic);
    return text;
}

} // namespace

std::string Disasm::makeOperand(const Coff &coff, const reloc &entry)
{
    std::string text = Coff::getName(coff.cSymbolTbl[entry.r_symndx], coff.cStringTbl);
    // In 32 bits, so that the magnitude of -32768 is not lost.
    const int32_t offset = entry.r_offset;
    if (offset != 0) {
        text += offset > 0 ? '+' : '-';
        text += std::to_string(offset > 0 ? offset : -offset);
    }
    return text;
}

Disasm::Decoded Disasm::symbolic(const Coff &coff, uint64_t address, int type, uint16_t word, uint16_t next,
                                 const RelocList &first, const RelocList &second) const
{
    if (first.size() > 2) {
        std::ostringstream message;
        message << "Illegal number of relocation entries at address " << hexPrint(uint32_t(address), 3)
                << " in section '" << cSection << "'.";
        Error::report(Error::error, location, message, true);
    }

    // Names are looked up only for the operands a row shows.
    auto op1 = [&] { return first.empty() ? std::string() : makeOperand(coff, first[0]); };
    auto op2 = [&] { return first.size() < 2 ? std::string() : makeOperand(coff, first[1]); };
    auto op3 = [&] { return makeOperand(coff, second[0]); };
    const bool firstIsP = !first.empty() && first[0].r_type == RELOCT_P;

    if (!first.empty()) {
        const char *pseudo = nullptr;
        switch (first[0].r_type) {
        case RELOCT_BANKSEL: pseudo = "BANKSEL"; break;
        case RELOCT_IBANKSEL: pseudo = "BANKISEL"; break;
        case RELOCT_PAGESEL: pseudo = "PAGESEL"; break;
        default: break;
        }
        if (pseudo)
            return {padded(pseudo) + op1(), 1};
    }

    const uint16_t one = getOperandOne(word, cFamily);
    const uint16_t two = getOperandTwo(word, cFamily);
    const std::string mnemonic = padded(getInstName(type));

    if ((type == INST_MOVFP || type == INST_MOVPF) && !first.empty()) {
        // Which entry stands for the p field decides the operand order.
        const bool single = first.size() == 1;
        std::string text;
        if (type == INST_MOVFP) {
            if (single)
                text = firstIsP ? number(one) + "," + op1() : op1() + "," + number(two);
            else
                text = firstIsP ? op2() + "," + op1() : op1() + "," + op2();
        } else {
            if (single)
                text = firstIsP ? op1() + "," + number(two) : number(one) + "," + op1();
            else
                text = firstIsP ? op1() + "," + op2() : op2() + "," + op1();
        }
        return {mnemonic + text, 1};
    }

    // Only MOVFF and MOVSF get here with a checked second word to read.
    auto target = [&] { return second.empty() ? number(getOperandOne(next, cFamily)) : op3(); };
    if (type == INST_MOVFF)
        return {mnemonic + (first.empty() ? number(one) : op1()) + "," + target(), 2};

    if (type == INST_MOVSF) {
        // The tool chain never relocates the stack offset of a MOVSF; such an
        // entry is reported and the instruction is listed without it.
        if (!first.empty() && !cSilent) {
            std::ostringstream message;
            message << "Coff file '" << coff.cName << "', section '" << cSection
                    << "' has a relocation entry on the first word of MOVSF at offset "
                    << hexPrint(uint32_t(uint64_t(cBytesPerLocation) * (address - cSectionAddr)), 4) << ".";
            Error::report(Error::error, location, message, false);
        }
        return {mnemonic + "[" + number(one) + "]," + target(), 2};
    }

    std::string text = mnemonic + op1();
    if (hasOperandTwo(type, cFamily)) {
        text += ',';
        text += number(two);
    }
    if (hasOperandThree(type, cFamily)) {
        text += ',';
        text += number(getOperandThree(word, cFamily));
    }
    return {text, uint8_t(hasWord2(type, cFamily) ? 2 : 1)};
}
