// __MAXRAM, __MAXROM, __BADRAM and __BADROM: the usable data and program
// memory that the address checks hold registers and words against.

#include "Config.h"

#include "DirectivData.h"
#include "Mapper.h"
#include "Parse.h"
#include "Report.h"
#include "ToolBox.h"

namespace {

// Both limits are exclusive: the highest values accepted are 4095 for RAM and 0x1FFFFF for ROM.
const int32_t kRamLimit = 4096;
const int32_t kRomLimit = 0x200000;

void listValue(AsmState &st, int32_t value)
{
    st.list.cCodeText = "  " + hexLong(static_cast<uint32_t>(value));
}

// The ranges of __BADRAM (ram) or __BADROM.
void badRanges(AsmState &st, const std::string &operand, bool ram)
{
    bool trailingComma = false;
    std::vector<std::string> items = splitListItems(operand, trailingComma);
    // Negative as long as no maximum has been set; the checks below use that to demand __MAXRAM or
    // __MAXROM first.
    int32_t maximum = ram ? st.image.cMaxRam : st.image.cMaxRom;
    for (const std::string &item : items) {
        if (item.empty()) {
            reportError(st, kErrMissingArguments);
            continue;
        }
        // The dash between two addresses, not a leading minus sign.
        std::string::size_type dash = item.find('-', 1);
        // The search for the dash starts at the second character, so "-5" stays one number and is
        // turned down below as negative, while "0x10-0x1F" splits at index 4. Without a dash
        // substr takes the whole item.
        int32_t first = evaluate(st, item.substr(0, dash), false);
        // A single address is a range of one. The same holds when the text after the dash is
        // missing: the error is reported and the first address goes through the checks alone.
        int32_t last = first;
        if (dash != std::string::npos) {
            std::string second = trimBlanks(item.substr(dash + 1));
            if (second.empty())
                reportError(st, kErrMissingArguments);
            else
                last = evaluate(st, second, false);
        }
        // The chain gives at most one range error per item, and a rejected item does not stop
        // those after it. The missing maximum is tested first because the comparison with it means
        // nothing until it is set.
        if (maximum < 0) {
            reportError(st, kErrArgumentOutOfRange,
                        ram ? "__MAXRAM must be used first" : "__MAXROM must be used first");
        } else if (first < 0 || last < 0) {
            reportError(st, kErrArgumentOutOfRange, "address less than 0");
        } else if (first > maximum || last > maximum) {
            reportError(st, kErrArgumentOutOfRange, ram ? "greater than maximum RAM" : "greater than maximum ROM");
        } else if (first > last) {
            reportError(st, kErrArgumentOutOfRange, "first address greater than last");
        } else if (ram) {
            // RAM is marked address by address, both ends included, while a ROM range is recorded
            // as a whole. The checks above keep this loop within 0 to cMaxRam.
            for (int32_t address = first; address <= last; ++address)
                markRamInvalid(st, address);
        } else {
            addBadRomRange(st, first, last);
        }
    }
    if (trailingComma)
        reportError(st, kErrMissingArguments);
}

} // namespace

// Both bounds are checked before anything is stored, so a rejected value leaves the former maximum
// and its map as they were.
void dirMaxram(AsmState &st, const std::string &, const std::string &operand)
{
    int32_t value = evaluate(st, operand, false);
    if (value < static_cast<int32_t>(st.proc.cBankMask)) {
        reportError(st, kErrArgumentOutOfRange,
                    "must be greater than or equal to " + intToText(static_cast<int32_t>(st.proc.cBankMask)));
        return;
    }
    if (value >= kRamLimit) {
        reportError(st, kErrArgumentOutOfRange, "must be less than " + intToText(kRamLimit));
        return;
    }
    if (st.image.cMaxRam >= 0)
        reportMessage(st, kMsgRamMapSuperseded);
    st.image.cMaxRam = value;
    // The map is reset after the new maximum is stored, so __BADRAM ranges belong after __MAXRAM
    // in the source.
    resetRamMap(st);
    listValue(st, value);
}

// Returns false after reporting a value out of bounds, with nothing changed; dirMaxrom then lists
// no value.
bool setMaximumRom(AsmState &st, int32_t value)
{
    // An accepted value becomes the new last program address and thereby the next lower bound:
    // after 0x3FFF is taken, 0x1FFF is refused.
    if (value < st.proc.cLastProgramAddress) {
        reportError(st, kErrArgumentOutOfRange,
                    "must be greater than or equal to " + intToText(st.proc.cLastProgramAddress));
        return false;
    }
    if (value >= kRomLimit) {
        reportError(st, kErrArgumentOutOfRange, "must be less than " + intToText(kRomLimit));
        return false;
    }
    if (st.image.cMaxRom >= 0)
        reportMessage(st, kMsgRomMapSuperseded);
    st.image.cMaxRom = value;
    st.proc.cLastProgramAddress = value;
    resetRomMap(st);
    return true;
}

void dirMaxrom(AsmState &st, const std::string &, const std::string &operand)
{
    // The value is evaluated even when setMaximumRom then refuses it, so errors in the operand
    // come before the range error.
    int32_t value = evaluate(st, operand, false);
    if (setMaximumRom(st, value))
        listValue(st, value);
}

void dirBadram(AsmState &st, const std::string &, const std::string &operand)
{
    badRanges(st, operand, true);
}

void dirBadrom(AsmState &st, const std::string &, const std::string &operand)
{
    badRanges(st, operand, false);
}
