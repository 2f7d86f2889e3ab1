// __CONFIG (and __FUSES) and __IDLOCS: configuration words and ID
// locations at their fixed addresses outside program memory.

#include "Config.h"

#include "CodeGen.h"
#include "Lister.h"
#include "ObjFile.h"
#include "Parse.h"
#include "Report.h"
#include "ToolBox.h"

namespace {

const uint32_t kAbsoluteCode = kSectionAbsolute | kSectionCode;
// Start of the core type 7 table. Its low four bits are zero, so address & 0xF gives the byte's
// offset directly: 0x300005 is offset 5.
const uint32_t kConfigBase = 0x300000;
const uint32_t kIdBase = 0x200000;

// On these core types the directive's address counts words while the location counter counts
// bytes, so emitAtFixedAddress doubles it: 0x2007 becomes 0x400E.
bool wordCore(const AsmState &st)
{
    return st.proc.cCoreType >= 1 && st.proc.cCoreType <= 4;
}

// These devices take configuration and ID words in line, at the current location, so the location
// counter is neither moved before the words nor put back after them.
bool memoryDevice(const AsmState &st)
{
    return st.proc.cCoreType == 5 || st.proc.cCoreType == 6;
}

// Splits "address, value"; false after Error[128] when one is missing.
bool twoOperands(AsmState &st, const std::string &operand, int32_t &address, int32_t &value)
{
    // Both parts are checked before either is evaluated, so on false the caller's address and
    // value are left as they were.
    std::string first;
    std::string rest;
    splitFirstOperand(operand, first, rest, kMaxField);
    if (first.empty() || trimBlanks(rest).empty()) {
        reportError(st, kErrMissingArguments);
        return false;
    }
    address = evaluate(st, first, false);
    value = evaluate(st, rest, false);
    return true;
}

// Emits words at a word address (or the location itself on the memory
// devices) in a section of their own in object mode, and puts the location
// counter back where it was.
void emitAtFixedAddress(AsmState &st, const std::string &section, int32_t address, const std::vector<int32_t> &words)
{
    uint32_t saved = st.image.cLocation;
    if (st.opt.cObjectSwitch) {
        // The size of the section open so far must be recorded before the switch makes another one
        // current.
        updateSectionSize(st);
        switchSection(st, section, static_cast<uint32_t>(address), kAbsoluteCode, 0);
    }
    // Doubling in 64 bits keeps a large address from overflowing int32_t before the cast.
    if (!memoryDevice(st))
        st.image.cLocation = static_cast<uint32_t>(wordCore(st) ? int64_t(address) * 2 : int64_t(address));
    setListLocation(st);
    // Raised only around the emitWord calls, so that words from other lines are not taken for
    // configuration words. It has to come down again before returning.
    st.config.cConfigWord = true;
    for (int32_t word : words)
        emitWord(st, word);
    st.config.cConfigWord = false;
    if (st.opt.cObjectSwitch) {
        updateSectionSize(st);
        leaveNoSection(st);
    }
    // On the memory devices the words take their place in the data.
    if (!memoryDevice(st))
        st.image.cLocation = saved;
}

// One byte of the core type 7 table: pending in pass 1, emitted with its
// pair in pass 2 once both bytes of the pair are known.
void tableByte(AsmState &st, ConfigByteTable &table, const std::string &section, uint32_t base, int32_t offset,
               uint8_t byte, ErrorId orderError)
{
    // Callers pass an offset from 0 to 15, already checked against the table's address range; it
    // is used as an index without a further test.
    size_t index = static_cast<size_t>(offset);
    uint32_t saved = st.image.cLocation;
    bool object = st.opt.cObjectSwitch;
    int32_t pass = st.cPass1 ? 1 : 2;
    // True for the first byte of a pass, so the section is opened once in pass 1 and once more in
    // pass 2. It starts at the even offset of that first byte: offset 5 opens it at 4.
    if (object && table.cOpenedInPass != pass) {
        updateSectionSize(st);
        table.cFirstPair = offset & ~1;
        switchSection(st, section, base + static_cast<uint32_t>(table.cFirstPair), kAbsoluteCode, 0);
        table.cOpenedInPass = pass;
    }
    table.cBytes[index] = byte;
    if (st.cPass1) {
        // A byte given twice in pass 1 counts once. Otherwise pass 2, which takes a byte off the
        // count once, could not bring the count down to zero and the section would not be closed.
        if (!table.cPending[index]) {
            table.cPending[index] = true;
            ++table.cPendingCount;
        }
        return;
    }
    if (table.cPending[index]) {
        table.cPending[index] = false;
        --table.cPendingCount;
    }
    int32_t pair = offset & ~1;
    size_t even = static_cast<size_t>(pair);
    bool pairPending = table.cPending[even] || table.cPending[even + 1];
    // The pair waits while pass 1 saw a byte of it that pass 2 has not reached yet. With offsets 2
    // and 3 given, byte 2 returns here and byte 3 emits both. A byte without a partner does not
    // wait.
    if (table.cPendingCount > 0 && pairPending)
        return;
    st.config.cConfigWord = true;
    // Below its section's start a pair cannot be placed either.
    bool outOfOrder = object && (pair <= table.cLastPair || pair < table.cFirstPair);
    // In object mode pairs must ascend, since the section is filled from its start upwards. A pair
    // that was already placed fails the same test. Absolute mode has no such order, because the
    // location is set for each pair.
    if (outOfOrder) {
        reportError(st, orderError);
    } else if (object) {
        // The words between the last pair and this one stay erased.
        int32_t from = table.cLastPair >= 0 ? table.cLastPair + 2 : table.cFirstPair;
        // With the last pair at 2 and this one at 8, the loop fills 4 and 6. Before any pair is
        // placed it starts at the section's first pair.
        for (int32_t gap = from; gap < pair; gap += 2) {
            st.image.cLocation = base + static_cast<uint32_t>(gap);
            emitWord(st, 0xFFFF);
        }
    }
    if (!outOfOrder) {
        st.image.cLocation = base + static_cast<uint32_t>(pair);
        setListLocation(st);
        // The even offset is the low byte: 0x12 at offset 0 and 0x34 at offset 1 give the word
        // 0x3412.
        emitWord(st, table.cBytes[even + 1] << 8 | table.cBytes[even]);
        table.cLastPair = pair;
    }
    st.config.cConfigWord = false;
    // The section stays open across directives until the last byte noted in pass 1 has arrived, as
    // later pairs still belong in it.
    if (object && table.cPendingCount == 0 && st.obj.cCurrentSection >= 0) {
        updateSectionSize(st);
        leaveNoSection(st);
    }
    st.image.cLocation = saved;
}

} // namespace

void dirFuses(AsmState &st, const std::string &, const std::string &operand)
{
    // Set in pass 2, where dirConfig tests it. It comes before the checks below, so a line that is
    // itself rejected still counts as a use of this directive.
    if (!st.cPass1)
        st.config.cConfigRun.cFusesUsed = true;
    if (st.proc.cCoreType == 0) {
        reportError(st, kErrProcessorUndefined);
        return;
    }
    // dirConfig sets this mark in pass 1, so in pass 2 it is in place from the first line,
    // wherever CONFIG stands in the source.
    if (st.config.cConfigRun.cUsed) {
        reportError(st, kErrConfigMixed);
        return;
    }
    // The configuration word at 0xFE00 lies at byte address 0x1FC00, which does not fit in 16
    // bits, so absolute mode takes only the hex formats listed here. Object mode skips the test.
    if ((st.proc.cCoreType == 3 || st.proc.cCoreType == 4) && !st.opt.cObjectSwitch) {
        uint8_t format = st.image.cHexFormat;
        if (format != kHexInhx32 && format != kHexInhx8sLow && format != kHexInhx8sHigh && format != kHexInhx16
            && format != kHexAscii) {
            reportError(st, kErrInhx32Required);
            return;
        }
    }
    if (st.proc.cCoreType == 7) {
        int32_t address = 0;
        int32_t value = 0;
        if (!twoOperands(st, operand, address, value))
            return;
        // Only the sixteen bytes of the table: a higher address would land
        // on one of them.
        if (address < int32_t(kConfigBase) || address > int32_t(kConfigBase) + 0xF) {
            reportError(st, kErrArgumentOutOfRange, "not a valid config register address");
            return;
        }
        tableByte(st, st.config.cConfigBytes, ".config", kConfigBase, address & 0xF, static_cast<uint8_t>(value),
                  kErrConfigNotAscending);
        st.list.cLineFlags |= kLineNoCodeBit;
        return;
    }
    int32_t address = 0;
    int32_t value = 0;
    std::string section = ".config";
    // With two configuration words the operand must name its address, and the words get separate
    // section names because they are placed by separate directives.
    if (st.proc.cCoreType == 2 && st.proc.cConfig2) {
        if (!twoOperands(st, operand, address, value))
            return;
        if (address != 0x2007 && address != 0x2008) {
            reportError(st, kErrArgumentOutOfRange, "not a valid config register address");
            return;
        }
        section = address == 0x2007 ? ".config1" : ".config2";
    } else {
        value = evaluate(st, operand, false);
        switch (st.proc.cCoreType) {
        case 1:
            address = 0xFFF;
            break;
        case 2:
            address = 0x2007;
            break;
        case 3:
        case 4:
            address = 0xFE00;
            break;
        // The memory devices come here and keep the current location. Core types 0 and 7 have
        // returned above.
        default:
            address = static_cast<int32_t>(st.image.cLocation);
            break;
        }
    }
    emitAtFixedAddress(st, section, address, {value});
    st.list.cLineFlags |= kLineNoCodeBit;
}

// Core type 7 takes an address and one byte per directive, through the same pair logic as its
// configuration bytes. The other core types accepted here take one value and spread its four hex
// digits over four words.
void dirIdlocs(AsmState &st, const std::string &, const std::string &operand)
{
    if (st.proc.cCoreType == 0) {
        reportError(st, kErrProcessorUndefined);
        return;
    }
    if (st.proc.cCoreType == 3 || st.proc.cCoreType == 4) {
        reportError(st, kErrIllegalDirective, "Not valid for this processor");
        return;
    }
    int32_t address = 0;
    int32_t value = 0;
    if (st.proc.cCoreType == 7) {
        if (!twoOperands(st, operand, address, value))
            return;
        if (address < int32_t(kIdBase) || address > int32_t(kIdBase) + 7) {
            reportError(st, kErrArgumentOutOfRange, "not a valid ID location");
            return;
        }
    } else {
        value = evaluate(st, operand, false);
    }
    int32_t limit = st.proc.cCoreType == 7 ? 0xFF : 0xFFFF;
    if (value < 0 || value > limit) {
        // An oversized or negative value is cut and reported but still placed: 0x12345 becomes
        // 0x2345 and -1 becomes 0xFFFF, or 0xFF on core type 7.
        value &= limit;
        reportMessage(st, kMsgIdValueTruncated, hexWord(static_cast<uint32_t>(value)));
    }
    if (st.proc.cCoreType == 7) {
        tableByte(st, st.config.cIdBytes, ".idlocs", kIdBase, address & 0xF, static_cast<uint8_t>(value),
                  kErrIdlocsNotAscending);
    } else {
        // The ID words follow the last program word: 0x1FF puts them at 0x200. An accepted
        // __MAXROM changes cLastProgramAddress and so moves them too.
        if (st.proc.cCoreType == 1)
            address = st.proc.cLastProgramAddress + 1;
        else if (st.proc.cCoreType == 2)
            address = 0x2000;
        else
            address = static_cast<int32_t>(st.image.cLocation);
        // The highest digit goes to the lowest address: 0x1234 on core type 2 puts 1, 2, 3 and 4
        // at 0x2000 to 0x2003.
        emitAtFixedAddress(st, ".idlocs", address,
                           {(value >> 12) & 0xF, (value >> 8) & 0xF, (value >> 4) & 0xF, value & 0xF});
    }
    st.list.cLineFlags |= kLineNoCodeBit;
}
