/*
 * Carries out the directives that end the source, choose the processor and the radix, and give
 * symbols a value. A processor or radix fixed beforehand in the options wins over the directive,
 * which then at most draws a warning. Otherwise the chosen processor is passed on to the parts
 * that write output and define symbols, and the radix is stored for later number parsing. EQU and
 * SET take one common path and differ only in the symbol kind.
 */
#include "Directiv.h"

#include "AsmInit.h"
#include "CodFile.h"
#include "Lister.h"
#include "ObjFile.h"
#include "Parse.h"
#include "Report.h"
#include "SymTab.h"
#include "ToolBox.h"

namespace {

// EQU and SET: the label gets the value; the list shows it.
void assignLabel(AsmState &st, const std::string &label, const std::string &operand, uint8_t kind)
{
    // Without a label the operand is not evaluated, so the line gets this one report and none
    // about its expression.
    if (label.empty()) {
        reportError(st, kErrMissingSymbol);
        return;
    }
    int32_t value = evaluate(st, operand, false);
    defineSymbol(st, label, kind, value);
    showListValue(st, static_cast<uint32_t>(value), 8);
}

} // namespace

// Returns 1 when the processor was taken; dirProcessor reads 0 as an unknown name and a negative
// result as a second, conflicting choice. In those two cases nothing is passed on.
int32_t useProcessor(AsmState &st, const std::string &name)
{
    ProcessorChoice chosen;
    int32_t result = selectProcessor(st, name, &chosen);
    if (result != 1)
        return result;
    // Only a processor that is taken names the COD file's processor.
    setCodProcessorName(st, chosen.cKey);
    defineSymbol(st, "__" + chosen.cKey, kKindVariable, 1);
    setObjectProcessor(st, chosen.cId, chosen.cRomWidth, 8, chosen.cKey.back() == 'X');
    return result;
}

void dirEnd(AsmState &st, const std::string &, const std::string &)
{
    // Set before the checks, so the source ends here even with blocks left open. An open CBLOCK or
    // WHILE is an error, an open IF just a warning, and one END can draw all three.
    st.src.cEndSeen = true;
    if (st.sym.cInsideCblock)
        reportError(st, kErrExpected, "ENDC");
    if (st.macro.cWhileDepth > 0)
        reportError(st, kErrExpected, "ENDW");
    if (st.cond.cIfDepth > 0)
        reportWarning(st, kWarnExpected, "ENDIF");
}

void dirProcessor(AsmState &st, const std::string &, const std::string &operand)
{
    std::string name = trimBlanks(operand);
    if (st.opt.cProcessorGiven) {
        std::string key = upperCase(name);
        // The prefix is dropped only when something follows it: "ZIV18X" is compared as "18X",
        // while a bare "ZIV" stays as it is.
        if (key.size() > 3 && key.compare(0, 3, "ZIV") == 0)
            key = key.substr(3);
        // The first defined name stands for the processor given in the options. Finding the key
        // anywhere in it is enough to avoid the warning, and the processor is left unchanged
        // either way.
        if (upperCase(st.opt.cDefines.cNames[0]).find(key) == std::string::npos)
            reportWarning(st, kWarnProcessorSuperseded);
        return;
    }
    int32_t result = useProcessor(st, name);
    if (result == 0)
        reportError(st, kErrUnknownProcessor, name);
    else if (result < 0)
        reportError(st, kErrProcessorRedefined);
}

void dirRadix(AsmState &st, const std::string &, const std::string &operand)
{
    if (st.opt.cRadixGiven) {
        reportWarning(st, kWarnRadixSuperseded);
        return;
    }
    std::string word = trimBlanks(operand);
    if (!setRadixByName(st, word)) {
        reportWarning(st, kWarnExpectedRadix);
        // An unknown name does not keep the radix in force so far but sets it to hexadecimal.
        st.src.cRadix = kRadixHex;
    }
}

void dirEqu(AsmState &st, const std::string &label, const std::string &operand)
{
    assignLabel(st, label, operand, kKindConstant);
}

void dirSet(AsmState &st, const std::string &label, const std::string &operand)
{
    assignLabel(st, label, operand, kKindVariable);
}
