// One source line through the instruction encoders and the data, space,
// symbol-list, selection and configuration directives, in both passes, in
// absolute or object mode, on a processor of every core type.
#include "fuzz/AsmFuzzRig.h"
#include "AsmInit.h"
#include "CodeGen.h"
#include "Directiv.h"
#include "DirectivData.h"
#include "Encoders.h"
#include "Macro.h"
#include "ObjFile.h"
#include "Parse.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The second input byte modulo the ten entries picks the processor, so 13 picks index 3, "5D1176".
// Reordering or adding names changes what existing inputs exercise.
const char *const kProcessors[] = {"2R1026K", "3R1092", "3D1039LV", "5D1176", "5V1016B",
                                   "5V1048",  "ENHAR",  "6N1020",   "EEPROM8", "EEPROM16"};

// Splits the line at its first blank and tries the opcode as an instruction, then a pseudo-op,
// then a directive; the first match wins and an unknown word does nothing. A line starting with a
// blank has an empty opcode.
void runLine(AsmState &st, const std::string &line)
{
    std::string::size_type blank = line.find(' ');
    std::string opcode = line.substr(0, blank);
    std::string operand = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // An open block takes the line whole, before any table lookup.
    if (st.sym.cInsideCblock) {
        cblockLine(st, line);
        return;
    }
    int32_t count = 0;
    const OpcodeRow *table = instructionTable(st.proc.cCoreType, count);
    int32_t pseudoCount = 0;
    const PseudoOpRow *pseudo = pseudoOpTable(st.proc.cCoreType, pseudoCount);
    uint16_t rule = 0;
    // FILL and RES may run to 2 MB, which takes seconds per input: keep the
    // fuzzer on the parsing by skipping long runs.
    std::string word = upperCase(opcode);
    if (word == "FILL" || word == "RES") {
        // The count follows the last comma: "FILL 1,2000" gives 2000, above 0x400 (1024), and is
        // skipped.
        std::string::size_type comma = operand.rfind(',');
        std::string countText = word == "RES" || comma == std::string::npos ? operand : operand.substr(comma + 1);
        bool pass1 = st.cPass1;
        st.cPass1 = true; // silent
        int32_t runLength = evaluate(st, countText, false);
        // The real pass must be back before a handler runs.
        st.cPass1 = pass1;
        if (runLength > 0x400)
            return;
    }
    int32_t row = findInstruction(st, table, opcode, count);
    if (row) {
        runInstructionHandler(st, row, operand);
    } else if ((row = findPseudoOp(pseudo, opcode, pseudoCount)) != 0) {
        // Rows count from one, as zero means not found; a negative prefix means no extra word.
        if (pseudo[row - 1].cPrefix >= 0)
            emitWord(st, pseudo[row - 1].cPrefix);
        runPseudoOpHandler(st, row, operand);
    } else if ((row = findDirective(opcode, rule)) != 0) {
        runDirective(st, row, "", operand);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 1024)
        return 0;
    AsmFuzzRig rig;
    AsmState &st = rig.cState;
    uint8_t mode = data[0];
    useProcessor(st, kProcessors[data[1] % (sizeof kProcessors / sizeof kProcessors[0])]);
    st.proc.cExtendedOn = (mode & 0x01) != 0;
    st.opt.cObjectSwitch = (mode & 0x02) != 0;
    if (st.opt.cObjectSwitch)
        openObjectSpools(st, "fuzz.O");
    std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    // Both passes share one state, so location, maxima and the block flag are reset here. A block
    // left open in the first pass would otherwise swallow the second pass's lines.
    for (bool first : {true, false}) {
        st.cPass1 = first;
        resetSectionBookkeeping(st);
        st.image.cLocation = 0;
        st.image.cMaxRam = -1;
        st.image.cMaxRom = -1;
        st.sym.cInsideCblock = false;
        // Bit 0x04 counts only together with 0x02: mode 0x06 starts in a section, 0x04 alone does
        // not.
        if (st.opt.cObjectSwitch && (mode & 0x04))
            switchSection(st, "code", 0, 0x20, 0);
        defineSymbol(st, "EXT", kKindExtern, 0);
        defineAddressLabel(st, "lbl");
        // Lines separated by newlines, each "OPCODE operand".
        std::string::size_type start = 0;
        // With <=, empty text still runs one empty line, as does the end after a final newline.
        while (start <= text.size()) {
            std::string::size_type end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            st.list.cCodeText.clear();
            runLine(st, text.substr(start, end - start));
            start = end + 1;
        }
    }
    return 0;
}
