#include "Encoders.h"

#include "Lister.h"

// Only the rule for a missing processor lives here for now: the encoders
// of every core replace this file.

void runInstructionHandler(AsmState &st, int32_t row, const std::string &operand)
{
    (void)row;
    (void)operand;
    if (st.cCoreType == 0)
        reportError(st, 31);
}

void runPseudoOpHandler(AsmState &st, int32_t row, const std::string &operand)
{
    (void)row;
    (void)operand;
    if (st.cCoreType == 0)
        reportError(st, 31);
}
