// The assembler's expression evaluator on any operand text, in absolute
// and object mode, with a few symbols of every kind defined. The quick
// route evaluate takes for common operands must leave exactly what the
// general parser alone leaves: value, reports, references, relocations.
#include "fuzz/AsmFuzzRig.h"
#include "AsmInit.h"
#include "Directiv.h"
#include "ObjFile.h"
#include "Parse.h"
#include "SymTab.h"
#include "UtAssert.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Evaluates one expression text twice, each time on a freshly built state, once through evaluate
// and once through evaluateGeneral, and requires equal traces. The run sets its state from the
// mode byte, goes through both passes and appends a snapshot after each evaluation. Four snapshots
// are joined into one string, so a difference in a single one fails the input.
std::string outcome(AsmState &st, int32_t value)
{
    std::string text = std::to_string(value) + ' ' + std::to_string(st.sym.cRelocatable) + ' '
        + std::to_string(st.obj.cRelocType) + ' ' + std::to_string(st.diag.cErrors) + ' ' + std::to_string(st.diag.cWarnings) + ' '
        + std::to_string(st.diag.cWarningsSuppressed) + ' ' + std::to_string(st.diag.cMessages) + ' '
        + std::to_string(st.diag.cMessagesSuppressed) + '\n';
    text.append(st.obj.cObjRelocs.begin(), st.obj.cObjRelocs.end());
    // Sorted names give both runs the same symbol order, however the table itself keeps them.
    for (const std::string &name : sortedSymbolNames(st)) {
        const Symbol &symbol = st.sym.cSymbols.at(name);
        text += '\n' + name + ' ' + std::to_string(symbol.cKind) + ' ' + std::to_string(symbol.cValue);
        for (const SymbolRef &ref : symbol.refs())
            text += ' ' + std::to_string(ref.cLine) + ref.cMark;
    }
    return text;
}

std::string run(uint8_t mode, const std::string &text, bool quick)
{
    AsmFuzzRig rig;
    AsmState &st = rig.cState;
    // The whole byte enters the remainder, so the flag bits move the radix too: 0x18 gives radix 0
    // with the object switch on.
    st.src.cRadix = mode % 3;
    st.opt.cObjectSwitch = (mode & 0x10) != 0;
    st.sym.cXrefName = "fuzz.XRF"; // never written: references are only recorded
    useProcessor(st, mode & 0x20 ? "ENHAR" : "3D1039LV");
    st.proc.cExtendedOn = (mode & 0x40) != 0;
    if (st.opt.cObjectSwitch)
        openObjectSpools(st, "fuzz.O");
    std::string result;
    // The second pass works on the state the first one left, so the symbols are defined again over
    // their earlier entries.
    for (bool first : {true, false}) {
        st.cPass1 = first;
        st.src.cCurrentLine = first ? 1 : 2;
        resetSectionBookkeeping(st);
        st.image.cLocation = 0x10;
        if (mode & 0x80)
            switchSection(st, "code", 0, 0x20, 0);
        defineAddressLabel(st, "lbl");
        defineSymbol(st, "K", kKindConstant, 7);
        defineSymbol(st, "V", kKindVariable, -1);
        defineSymbol(st, "E", kKindExtern, 0);
        defineSymbol(st, "M", kKindMacroC, 0);
        // Set before each pair of evaluations, so the snapshot shows whether one of them changed
        // it.
        st.obj.cRelocType = 8;
        // The second evaluation asks for relocation whatever the mode, and starts from what the
        // first one left.
        for (bool relocation : {(mode & 0x08) != 0, true}) {
            int32_t value = quick ? evaluate(st, text, relocation) : evaluateGeneral(st, text, relocation);
            result += outcome(st, value);
        }
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    KY_ASSERT(run(data[0], text, true) == run(data[0], text, false));
    return 0;
}
