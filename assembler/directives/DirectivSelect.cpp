// BANKSEL, BANKISEL, PAGESEL and PAGESELW, and the selection words they
// share with the long calls of the small cores. In object mode a
// relocatable operand leaves placeholder words that the linker overwrites;
// their number is the number of words the linker writes for the device.

#include "DirectivData.h"

#include "CodeGen.h"
#include "EncoderKit.h"
#include "Lister.h"
#include "Mapper.h"
#include "Report.h"
#include "ToolBox.h"

namespace {

// BSF when the bit of value is set, else BCF, of the same register bit.
int32_t bitWord(int32_t value, int32_t bit, int32_t setWord, int32_t clearWord)
{
    return (value & bit) ? setWord : clearWord;
}

bool memoryDevice(const AsmState &st)
{
    return st.proc.cCoreType == 0 || st.proc.cCoreType == 5 || st.proc.cCoreType == 6;
}

// Each word is 0 and carries the relocation type.
void emitPlaceholders(AsmState &st, int32_t count, uint16_t type)
{
    for (int32_t i = 0; i < count; ++i)
        emitCoded(st, 0, true, type);
}

// Pages that PAGESEL has to tell apart, by integer division. Core type 2 with last address 0x1FFF
// has 8192 words and so 4 pages; with 0x3FF it gives 0, which dirPagesel treats like a single
// page.
int32_t pageselPages(const AsmState &st)
{
    int64_t words = int64_t(st.proc.cLastProgramAddress) + 1;
    switch (st.proc.cCoreType) {
    case 1:
        return static_cast<int32_t>(words / 512);
    case 2:
        return static_cast<int32_t>(words / 2048);
    case 3:
    case 4:
        return static_cast<int32_t>(words / 8192);
    case 7:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// Emits the bank selection for an address known now. The number of words per core must agree with
// the placeholders dirBanksel leaves for a relocatable operand.
void emitBankselCode(AsmState &st, int32_t address)
{
    checkRamAddress(st, address);
    // Used by core types 3, 4 and 7; types 1 and 2 test single address bits instead.
    int32_t bank = (address >> 8) & 0xF;
    switch (st.proc.cCoreType) {
    case 1:
        // Both bits are written every time, set or cleared, because the bank selected before is
        // not known. Address 0x30 gives 0x5A4 and then 0x4C4.
        emitCoded(st, bitWord(address, 0x20, 0x5A4, 0x4A4));
        emitCoded(st, bitWord(address, 0x40, 0x5C4, 0x4C4));
        break;
    case 2:
        emitCoded(st, bitWord(address, 0x80, 0x1683, 0x1283));
        // Address bit 8 matters from the third bank on. Address 0x120 gives 0x1283 and 0x1703;
        // with two banks the second word is left out.
        if (st.proc.cBanks >= 3)
            emitCoded(st, bitWord(address, 0x100, 0x1703, 0x1303));
        break;
    case 3:
        emitCoded(st, 0xB800 + bank);
        break;
    case 4:
        // Bits 4 to 7 of the address choose between the two bank instructions: 0x235 has 3 there
        // and gives 0xBA20, while 0x215 has 1 and gives 0xB802.
        emitCoded(st, ((address >> 4) & 0xF) > 1 ? 0xBA00 + bank * 16 : 0xB800 + bank);
        break;
    case 7:
        emitCoded(st, 0x0100 + bank);
        break;
    default:
        break;
    }
}

// The selection for indirect access, one word on each core handled here. Core type 2 needs address
// bit 8 alone, so 0x1A0 gives 0x1783.
void emitBankiselCode(AsmState &st, int32_t address)
{
    checkRamAddress(st, address);
    int32_t bank = (address >> 8) & 0xF;
    switch (st.proc.cCoreType) {
    case 2:
        emitCoded(st, bitWord(address, 0x100, 0x1783, 0x1383));
        break;
    case 3:
        emitCoded(st, 0xB800 + bank);
        break;
    case 4:
        emitCoded(st, ((address >> 4) & 0xF) < 2 ? 0xB800 + bank : 0xBA00 + bank * 16);
        break;
    default:
        break;
    }
}

// pages decides whether a second bit must be written; wMode matters for core type 2 alone, as
// types 3 and 4 go through W in either case.
void emitPageSelect(AsmState &st, int32_t address, int32_t pages, bool wMode)
{
    checkRange(st, address, 0, st.proc.cLastProgramAddress);
    int32_t high = (address >> 8) & 0xFF;
    switch (st.proc.cCoreType) {
    case 1:
        // Address bits 9 and 10 select the page: 0x600 gives 0x5A3 and, with more than two pages,
        // 0x5C3.
        emitCoded(st, bitWord(address, 0x200, 0x5A3, 0x4A3));
        if (pages > 2)
            emitCoded(st, bitWord(address, 0x400, 0x5C3, 0x4C3));
        break;
    case 2:
        if (wMode) {
            // Loads the whole high byte through W, so W is lost: 0x1234 gives 0x3012, then 0x008A.
            emitCoded(st, 0x3000 + high);
            emitCoded(st, 0x008A);
        } else {
            // Changes single bits and leaves W alone; address bits 11 and 12 select the page.
            emitCoded(st, bitWord(address, 0x800, 0x158A, 0x118A));
            if (pages > 2)
                emitCoded(st, bitWord(address, 0x1000, 0x160A, 0x120A));
        }
        break;
    case 3:
    case 4:
        emitCoded(st, 0xB000 + high);
        emitCoded(st, 0x0103);
        break;
    default:
        break;
    }
}

void dirBanksel(AsmState &st, const std::string &, const std::string &operand)
{
    setListLocation(st);
    // The memory devices have no banks to select.
    if (st.proc.cBanks <= 1 || memoryDevice(st)) {
        reportMessage(st, kMsgSelectionNotNeeded);
        return;
    }
    if (!st.opt.cObjectSwitch) {
        emitBankselCode(st, evalOperand(st, operand, kRtNone).cValue);
        return;
    }
    // The relocation type goes in with the evaluation. An operand that turns out constant still
    // gets its final code at once, as outside object mode.
    Operand address = evalOperand(st, operand, kRtBanksel);
    if (!address.cRelocatable)
        emitBankselCode(st, address.cValue);
    else if (st.proc.cCoreType == 7)
        emitCoded(st, 0x0100, true, kRtBanksel); // MOVLB 0
    else
        emitPlaceholders(st, st.proc.cCoreType == 1 || (st.proc.cCoreType == 2 && st.proc.cBanks > 2) ? 2 : 1, kRtBanksel);
}

void dirBankisel(AsmState &st, const std::string &, const std::string &operand)
{
    setListLocation(st);
    // Core type 2 needs the selection from the third bank on, where address bit 8 comes into use.
    if (st.proc.cCoreType == 1 || st.proc.cCoreType == 7 || (st.proc.cCoreType == 2 && st.proc.cBanks < 3) || memoryDevice(st)) {
        reportMessage(st, kMsgSelectionNotNeeded);
        return;
    }
    if (!st.opt.cObjectSwitch) {
        emitBankiselCode(st, evalOperand(st, operand, kRtNone).cValue);
        return;
    }
    Operand address = evalOperand(st, operand, kRtIbanksel);
    if (address.cRelocatable)
        emitPlaceholders(st, 1, kRtIbanksel);
    else
        emitBankiselCode(st, address.cValue);
}

void dirPagesel(AsmState &st, const std::string &, const std::string &operand)
{
    setListLocation(st);
    int32_t pages = pageselPages(st);
    if (pages <= 1) {
        reportMessage(st, kMsgSelectionNotNeeded);
        return;
    }
    bool highEnd = st.proc.cCoreType == 3 || st.proc.cCoreType == 4;
    // These cores load the page through W, so the source is told that W changes, and the
    // relocation type below is the W form.
    if (highEnd)
        reportMessage(st, kMsgWRegisterModified);
    if (!st.opt.cObjectSwitch) {
        emitPageSelect(st, evalOperand(st, operand, kRtNone).cValue, pages, false);
        return;
    }
    uint16_t type = highEnd ? kRtPageselWreg : kRtPageselBits;
    Operand address = evalOperand(st, operand, type);
    // Two words for the load through W or for two page bits, one for a single bit, as
    // emitPageSelect would write.
    if (address.cRelocatable)
        emitPlaceholders(st, highEnd || pages > 2 ? 2 : 1, type);
    else
        emitPageSelect(st, address.cValue, pages, false);
}

void dirPageselw(AsmState &st, const std::string &label, const std::string &operand)
{
    // Without program pages there is nothing to load through W either.
    if (st.proc.cCoreType != 1 && st.proc.cCoreType != 2 && st.proc.cCoreType != 3 && st.proc.cCoreType != 4) {
        dirPagesel(st, label, operand);
        return;
    }
    setListLocation(st);
    // For core types 2 to 4 this value has no effect: the W form there is two words whatever the
    // page count.
    int32_t pages = 2;
    uint16_t type = kRtPageselWreg;
    // Core type 1 has no W form in emitPageSelect, so it sets page bits instead, with the matching
    // relocation type and a message that W is kept.
    if (st.proc.cCoreType == 1) {
        pages = smallCorePages(st);
        type = kRtPageselBits;
        if (pages < 2) {
            reportMessage(st, kMsgSelectionNotNeeded);
            return;
        }
        reportMessage(st, kMsgWRegisterNotModified);
    }
    if (!st.opt.cObjectSwitch) {
        emitPageSelect(st, evalOperand(st, operand, kRtNone).cValue, pages, true);
        return;
    }
    Operand address = evalOperand(st, operand, type);
    // One word suffices just for core type 1 with two pages, where one bit selects the page.
    if (address.cRelocatable)
        emitPlaceholders(st, st.proc.cCoreType == 1 && pages == 2 ? 1 : 2, type);
    else
        emitPageSelect(st, address.cValue, pages, true);
}
