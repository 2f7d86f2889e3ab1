// Instruction codec, type names and mnemonics. The tables and the other
// phases of the codec are listed in qdinstTables.h.

#include "qdinst.h"

#include "UtAssert.h"
#include "UtMisc.h"
#include "qdinstTables.h"

#include <cstddef>

namespace qdinstImpl {

// ===== Type names ============================================================

constexpr const char *kInstNames[INST_LAST + 1] = {
    nullptr,
    "ADDFSR", "ADDLW", "ADDULNK", "ADDWF", "ADDWFC", "ANDLW", "ANDWF", "BC", "BCF", "BN",
    "BNC", "BNN", "BNOV", "BNZ", "BOV", "BRA", "BSF", "BTFSC", "BTFSS", "BTG",
    "BZ", "CALL", "CALLW", "CLRF", "CLRW", "CLRWDT", "COMF", "CPFSEQ", "CPFSGT", "CPFSLT",
    "DAW", "DCFSNZ", "DECF", "DECFSZ", "GOTO", "HALT", "INCF", "INCFSZ", "INFSNZ", "IORLW",
    "IORWF", "LCALL", "LFSR", "LOG", "MOVF", "MOVFF", "MOVFP", "MOVLB", "MOVLR", "MOVLW",
    "MOVPF", "MOVSF", "MOVSS", "MOVWF", "MULLW", "MULWF", "NEGF", "NEGW", "NOP", "OPTION",
    "PAUSE", "POP", "PUSH", "PUSHL", "RCALL", "RESET", "RETFIE", "RETLW", "RETURN", "RLCF",
    "RLF", "RLNCF", "RRCF", "RRF", "RRNCF", "SETF", "SLEEP", "STOP", "SUBFSR", "SUBFWB",
    "SUBLW", "SUBULNK", "SUBWF", "SUBWFB", "SWAPF", "TABLRD", "TABLWT", "TBLRD", "TBLRDPOSTDEC", "TBLRDPOSTINC",
    "TBLRDPREINC", "TBLWT", "TBLWTPOSTDEC", "TBLWTPOSTINC", "TBLWTPREINC", "TLRD", "TLWT", "TRAP", "TRET", "TRIS",
    "TSTFSZ", "WORD2", "XORLW", "XORWF", "BANKSEL", "PAGESEL",
};

namespace {

// ===== Generic work on a family's tables =====================================

int mnemonicLookup(const Family &family, const char *mnemonic, InstType *type, bool extendedMode)
{
    // A null mnemonic counts as no match, and *type keeps its old value.
    if (mnemonic == nullptr)
        return 0;
    for (const Pattern &p : family.patterns) {
        // Without extendedMode the extended-set patterns are passed over, so CALLW is unknown then
        // although its pattern is in the ENHAR table.
        if (p.extended && !extendedMode)
            continue;
        const char *name = kInstNames[p.type];
        std::size_t i = 0;
        // The stored names are upper case, so only the caller's characters are folded. The test on
        // name[i] ends the walk at the name's terminator.
        while (name[i] != '\0' && asciiUpper(mnemonic[i]) == name[i])
            ++i;
        // Both strings must end together. For the mnemonic MOVFF the entry MOVF ends at i = 4
        // while the mnemonic still has an F there, so the scan goes on.
        if (name[i] == '\0' && mnemonic[i] == '\0') {
            *type = p.type;
            return 1;
        }
    }
    // BANKSEL and PAGESEL end here too: they have names, but no family has a pattern for them.
    return 0;
}

// ===== Workers ===============================================================

int mnemonic2type_MIDRO(const char *mnemonic, InstType *type) { return mnemonicLookup(kMidro, mnemonic, type, false); }
int mnemonic2type_HIVEK(const char *mnemonic, InstType *type) { return mnemonicLookup(kHivek, mnemonic, type, false); }
int mnemonic2type_TARNA(const char *mnemonic, InstType *type) { return mnemonicLookup(kTarna, mnemonic, type, false); }
int mnemonic2type_ENHAR(const char *mnemonic, InstType *type, int extendedMode)
{
    // Any nonzero flag admits the extended set. The other three workers have no such choice and
    // pass false.
    return mnemonicLookup(kEnhar, mnemonic, type, extendedMode != 0);
}

} // namespace

} // namespace qdinstImpl

using namespace qdinstImpl;

// ===== Public operations =====================================================
// Each dispatches on the family code; any other code is a caller's error.

const char *getInstName(unsigned int type)
{
    // Slot 0 holds a null pointer, so type 0 is refused along with types past the table. A
    // negative argument arrives as a large unsigned number and fails the same test.
    if (type == 0 || type > static_cast<unsigned int>(INST_LAST))
        KY_ASSERT(0);
    return kInstNames[type];
}

// extendedMode reaches the ENHAR worker alone; for the other families its value has no effect.
int mnemonic2type(const char *mnemonic, InstType *type, InstSet set, int extendedMode)
{
    switch (set) {
    case MIDRO: return mnemonic2type_MIDRO(mnemonic, type);
    case HIVEK: return mnemonic2type_HIVEK(mnemonic, type);
    case TARNA: return mnemonic2type_TARNA(mnemonic, type);
    case ENHAR: return mnemonic2type_ENHAR(mnemonic, type, extendedMode);
    default: KY_ASSERT(0);
    }
    return 0;
}
