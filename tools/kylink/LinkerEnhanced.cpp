// The ENHAR relocation rules. Program memory is byte-addressed, so calls and
// gotos take word addresses and refuse odd targets; relative branches carry a
// signed word offset with a limited reach; the access bit depends on the
// ACCESSBANK memories of the script; and some types take the size or the
// last address of a whole section.
#include "Linker.h"

#include "UtAssert.h"
#include "TraceSwitch.h"
#include "UtDebug.h"
#include "UtMisc.h"
#include "reloctype.h"

#include <iostream>
#include <string>
#include <string_view>

namespace {

// Registers that a MOVFF or MOVSF must not write: the return stack top and
// the program counter low byte.
const char *forbiddenDestination(uint32_t value)
{
    switch (value) {
    case 0xFFF:
        return "TOSU";
    case 0xFFE:
        return "TOSH";
    case 0xFFD:
        return "TOSL";
    case 0xFF9:
        return "PCL";
    default:
        return nullptr;
    }
}

} // namespace

bool Linker::doPatchENHAR(uint64_t load, Data &d, const reloc &entry, const Coff::SymbolTbl &symbols,
                          const Coff::StringTbl &strings, std::string &error)
{
    KY_ASSERT(entry.r_symndx < symbols.size());
    const syment &symbol = symbols[entry.r_symndx];
    // Only a message or a section lookup reads the name: no copy of it per entry.
    std::string_view name = Coff::nameView(symbol, strings);
    const bool isScn = !name.empty() && name[0] == '.';
    if (isScn)
        name.remove_prefix(1);
    const uint32_t addend = uint32_t(int32_t(entry.r_offset));
    const uint32_t v = symbol.n_value + addend;

    uint32_t value = v;
    uint16_t src = 0;
    uint16_t dst = 0;
    uint16_t width = 0;
    auto rule = [&](uint16_t s, uint16_t t, uint16_t w) {
        src = s;
        dst = t;
        width = w;
    };

    switch (entry.r_type) {
    case RELOCT_CALL:
    case RELOCT_GOTO:
        if (v & 1) {
            error = "Symbol '" + std::string(name) + "' is not word-aligned.\n"
                    "It can not be used as the target of a call or goto instruction.";
            return false;
        }
        rule(1, 0, 8);
        break;
    case RELOCT_CALL2:
        rule(9, 0, 12);
        break;
    case RELOCT_HIGH:
    case RELOCT_BANKSEL:
    case RELOCT_IBANKSEL:
    case RELOCT_MOVLB:
        rule(8, 0, 8);
        break;
    case RELOCT_LOW:
    case RELOCT_F:
    case RELOCT_LFSR2:
        rule(0, 0, 8);
        break;
    case RELOCT_ALL:
        rule(0, 0, 16);
        break;
    case RELOCT_FF2:
        if (const char *reg = forbiddenDestination(v)) {
            error = std::string(reg) + " cannot be used as the destination of a MOVFF or MOVSF instruction.";
            return false;
        }
        rule(0, 0, 12);
        break;
    case RELOCT_FF1:
        rule(0, 0, 12);
        break;
    case RELOCT_LFSR1:
        rule(8, 0, 4);
        break;
    case RELOCT_UPPER:
        rule(16, 0, 8);
        break;
    case RELOCT_BRA:
    case RELOCT_CONDBRA: {
        const bool bra = entry.r_type == RELOCT_BRA;
        const uint32_t reach = bra ? 2046 : 254;
        const uint32_t span = bra ? 4094 : 510;
        const int32_t wrap = bra ? 4096 : 512;
        // The branch is taken from the patched word's own byte address.
        const uint32_t distance = v - uint32_t(load + entry.r_vaddr);
        if (distance + reach > span) {
            error = "Symbol '" + std::string(name) + "' out of range of relative branch instruction.";
            return false;
        }
        // Inside the reach the signed arithmetic below cannot overflow.
        int32_t offset = int32_t(distance) - 2;
        if (offset <= 0)
            offset += wrap;
        if (offset & 1) {
            error = "Symbol '" + std::string(name) + "' is not word-aligned.\n"
                    "It cannot be used as the target of a call or goto instruction.";
            return false;
        }
        value = uint32_t(offset);
        rule(1, 0, bra ? 11 : 8);
        break;
    }
    case RELOCT_ACCESS:
        value = 1;
        for (const Memory &bank : cAccessBanks)
            if (bank.getPhysicalStart() <= v && v <= bank.getPhysicalEnd()) {
                value = 0;
                break;
            }
        rule(0, 8, 1);
        break;
    case RELOCT_SCNSZ_LOW:
    case RELOCT_SCNSZ_HIGH:
    case RELOCT_SCNSZ_UPPER:
    case RELOCT_SCNEND_LOW:
    case RELOCT_SCNEND_HIGH:
    case RELOCT_SCNEND_UPPER:
    case RELOCT_SCNEND_LFSR1:
    case RELOCT_SCNEND_LFSR2: {
        // The tool chain's assembler writes these only against section
        // references; another object is malformed, not a reason to stop.
        const ScnRecord *scn = isScn ? cScn.find(name) : nullptr;
        if (!scn || !scn->cHasSize) {
            error = "Symbol '" + std::string(name) + "' does not name a section; it has no section size or end.";
            return false;
        }
        const bool sizeType = entry.r_type <= RELOCT_SCNSZ_UPPER;
        // The reference's value is the section's start, so this is the
        // section's last byte plus the addend.
        value = sizeType ? scn->cSize + addend : scn->cSize + symbol.n_value + addend - 1;
        switch (entry.r_type) {
        case RELOCT_SCNSZ_LOW:
        case RELOCT_SCNEND_LOW:
        case RELOCT_SCNEND_LFSR2:
            rule(0, 0, 8);
            break;
        case RELOCT_SCNSZ_HIGH:
        case RELOCT_SCNEND_HIGH:
            rule(8, 0, 8);
            break;
        case RELOCT_SCNSZ_UPPER:
        case RELOCT_SCNEND_UPPER:
            rule(16, 0, 8);
            break;
        default:
            rule(8, 0, 4);
            break;
        }
        break;
    }
    default:
        error = "unsupported relocation type.";
        return false;
    }

    if (!fieldInside(d, entry, entry.r_vaddr, dst, width, error))
        return false;
    if (traceOn("Linker::doPatchENHAR"))
        std::cout << "Linker::doPatchENHAR() -  " << relocTypeName(entry.r_type) << ", srcBegin=" << src
                  << ", dstBegin=" << dst << ", width=" << width << ", rawOffset=" << entry.r_vaddr
                  << ", value=" << hexPrint(value & 0xFFFF, 2) << "\n\n";
    patch(d, entry.r_vaddr, value, src, dst, width);
    return true;
}
