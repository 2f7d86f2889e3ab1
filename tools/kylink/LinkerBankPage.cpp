// Bank and page selection: in the MIDRO, HIVEK and TARNA families these
// relocation types fill no operand field. The linker composes whole words
// that select the data bank or program page of the value, as many as the
// target device needs, and the patcher writes them over the words the object
// holds.
#include "Linker.h"

#include "UtAssert.h"
#include "qdproc.h"
#include "reloctype.h"

namespace {

uint16_t compose(InstType type, uint16_t operandOne, InstSet set)
{
    uint16_t word = 0;
    setInstType(&word, type, set);
    setOperandOne(&word, operandOne, set);
    return word;
}

// BSF f,b when bit k of the value is set, BCF f,b when it is clear.
uint16_t setOrClear(uint32_t value, unsigned k, uint16_t file, uint16_t bit, InstSet set)
{
    uint16_t word = compose(((value >> k) & 1) ? INST_BSF : INST_BCF, file, set);
    setOperandTwo(&word, bit, set);
    return word;
}

} // namespace

int Linker::selectionWords(uint16_t type, uint32_t value, uint16_t words[2]) const
{
    const InstSet set = cInstSet;
    const bool banksel = type == RELOCT_BANKSEL || type == RELOCT_IBANKSEL;
    if (set == HIVEK && banksel) {
        // General-purpose registers are banked by MOVLR, special-function
        // registers by MOVLB.
        const uint16_t bank = getDataBankNumber(cDevice, value);
        words[0] = compose(isGpr(cDevice, value) ? INST_MOVLR : INST_MOVLB, bank, set);
        return 1;
    }
    if ((set == HIVEK || set == MIDRO) && (type == RELOCT_PAGESEL || type == RELOCT_PAGESEL_WREG)) {
        // The page goes through W into the high byte of the program counter.
        words[0] = compose(INST_MOVLW, uint16_t((value >> 8) & 0xFF), set);
        words[1] = compose(INST_MOVWF, set == HIVEK ? 3 : 0x0A, set);
        return 2;
    }
    if (set == TARNA && banksel) {
        words[0] = setOrClear(value, 5, 4, 5, set);
        words[1] = setOrClear(value, 6, 4, 6, set);
        return 2;
    }
    if (set == TARNA && (type == RELOCT_PAGESEL || type == RELOCT_PAGESEL_BITS)) {
        const uint16_t pages = getNumberOfPages(cDevice);
        if (pages <= 1)
            return 0;
        words[0] = setOrClear(value, 9, 3, 5, set);
        if (pages <= 2)
            return 1;
        words[1] = setOrClear(value, 10, 3, 6, set);
        return 2;
    }
    if (set == MIDRO && type == RELOCT_BANKSEL) {
        const uint16_t banks = getNumberOfBanks(cDevice);
        if (banks <= 1)
            return 0;
        words[0] = setOrClear(value, 7, 3, 5, set);
        if (banks <= 2)
            return 1;
        words[1] = setOrClear(value, 8, 3, 6, set);
        return 2;
    }
    if (set == MIDRO && type == RELOCT_IBANKSEL) {
        if (getNumberOfBanks(cDevice) <= 2)
            return 0;
        words[0] = setOrClear(value, 8, 3, 7, set);
        return 1;
    }
    if (set == MIDRO && type == RELOCT_PAGESEL_BITS) {
        const uint16_t pages = getNumberOfPages(cDevice);
        if (pages <= 1)
            return 0;
        words[0] = setOrClear(value, 11, 10, 3, set);
        if (pages <= 2)
            return 1;
        words[1] = setOrClear(value, 12, 10, 4, set);
        return 2;
    }
    // The family tables send only the types above here.
    KY_ASSERT(false);
    return 0;
}
