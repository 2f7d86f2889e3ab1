// The assembler numbers the relocations it writes on its own, sharing no
// header with the linker that reads them; this table holds every one of its
// codes to the object library's at compile time.

#include "EncoderKit.h"
#include "reloctype.h"

#include <iterator>

namespace {

struct CodePair
{
    uint16_t cAssembler;
    RelocType cLibrary;
};

constexpr CodePair kPairs[] = {
    {kRtCall, RELOCT_CALL},
    {kRtGoto, RELOCT_GOTO},
    {kRtHigh, RELOCT_HIGH},
    {kRtLow, RELOCT_LOW},
    {kRtP, RELOCT_P},
    {kRtBanksel, RELOCT_BANKSEL},
    {kRtAll, RELOCT_ALL},
    {kRtIbanksel, RELOCT_IBANKSEL},
    {kRtF, RELOCT_F},
    {kRtTris, RELOCT_TRIS},
    {kRtMovlr, RELOCT_MOVLR},
    {kRtMovlb, RELOCT_MOVLB},
    {kRtCall2, RELOCT_CALL2},
    {kRtFf1, RELOCT_FF1},
    {kRtFf2, RELOCT_FF2},
    {kRtLfsr1, RELOCT_LFSR1},
    {kRtLfsr2, RELOCT_LFSR2},
    {kRtBra, RELOCT_BRA},
    {kRtCondbra, RELOCT_CONDBRA},
    {kRtUpper, RELOCT_UPPER},
    {kRtAccess, RELOCT_ACCESS},
    {kRtPageselWreg, RELOCT_PAGESEL_WREG},
    {kRtPageselBits, RELOCT_PAGESEL_BITS},
    {kRtScnendLfsr1, RELOCT_SCNEND_LFSR1},
    {kRtTris4Bit, RELOCT_TRIS_4BIT},
};

// The row of the first code that differs, or -1.
constexpr int firstDifference()
{
    for (int row = 0; row < static_cast<int>(std::size(kPairs)); ++row)
        if (kPairs[row].cAssembler != static_cast<uint16_t>(kPairs[row].cLibrary))
            return row;
    return -1;
}

static_assert(firstDifference() == -1, "a relocation code of the assembler differs from the object library's");

} // namespace
