#include "Lex.h"

#include "AsmInit.h"
#include "CodeGen.h"
#include "Directiv.h"
#include "Encoders.h"
#include "LexInline.h"
#include "Lister.h"
#include "Macro.h"
#include "Parse.h"
#include "Report.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

// The split of a line into label, opcode and operand, and its dispatch.

using namespace lexImpl;

namespace {

// What a line's next token is.
enum class TokenKind { End, Illegal, Assignment, Word };

// The kind of the token at pos (after the blanks) and, for all but a word,
// its length.
TokenKind tokenAt(std::string_view line, std::string::size_type pos, std::string::size_type &size)
{
    if (pos >= line.size())
        return TokenKind::End;
    // The assignment operators: "<<=", ">>=", "++", "--" and a character
    // of "+-*/%&|^" followed by "=".
    char c = line[pos];
    if (isSymbolStart(c))
        return TokenKind::Word;
    char next = pos + 1 < line.size() ? line[pos + 1] : '\0';
    size = 0;
    if ((c == '<' || c == '>') && next == c && pos + 2 < line.size() && line[pos + 2] == '=')
        size = 3;
    else if ((c == '+' || c == '-') && next == c)
        size = 2;
    else if (next == '=' && std::strchr("+-*/%&|^", c) != nullptr && c != '\0')
        size = 2;
    else if (c == '=')
        size = 1;
    if (size != 0)
        return TokenKind::Assignment;
    size = 1;
    return TokenKind::Illegal;
}


// The bytes of a key that a word of n characters keeps.
constexpr std::array<std::array<unsigned char, kLongestWord>, kLongestWord + 1> kKeyMasks = [] {
    std::array<std::array<unsigned char, kLongestWord>, kLongestWord + 1> masks{};
    for (size_t n = 0; n <= kLongestWord; ++n)
        for (size_t i = 0; i < n; ++i)
            masks[n][i] = 0xFF;
    return masks;
}();

// The key of the word of size characters at text; the caller has checked
// that size is at most 16 and that available characters can be read there.
[[gnu::always_inline]] inline void makeTokenKey(const char *text, std::string::size_type size,
                                                std::string::size_type available, WordKey &key)
{
    if (available >= kLongestWord) {
        uint64_t mask[2];
        std::memcpy(mask, kKeyMasks[size].data(), sizeof mask);
        std::memcpy(&key.cLow, text, 8);
        std::memcpy(&key.cHigh, text + 8, 8);
        key.cLow &= mask[0];
        key.cHigh &= mask[1];
    } else {
        unsigned char bytes[kLongestWord] = {};
        for (std::string::size_type i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(text[i]);
        std::memcpy(&key.cLow, bytes, 8);
        std::memcpy(&key.cHigh, bytes + 8, 8);
    }
    key.cLow = upperCaseBytes(key.cLow);
    if (size > 8)
        key.cHigh = upperCaseBytes(key.cHigh);
}

// A word of the line with its rows in the vocabulary (null when no table
// has it).
struct Word
{
    std::string_view cText;
    const WordRows *cRows = nullptr;
};

// The word that starts at pos (a symbol start), looked up; pos is left
// after it. readable characters can be read from the line's start (at
// least its length; the bytes past its end only fill the key's masked part).
[[gnu::always_inline]] inline Word scanWord(std::string_view line, std::string::size_type &pos,
                                           std::string::size_type readable)
{
    std::string::size_type start = pos;
    ++pos;
    while (pos < line.size() && isSymbolChar(line[pos]))
        ++pos;
    Word word;
    word.cText = line.substr(start, pos - start);
    // Symbol characters hold no NUL, so the key is the word's own.
    if (word.cText.size() <= kLongestWord) {
        WordKey key;
        makeTokenKey(line.data() + start, word.cText.size(), readable - start, key);
        word.cRows = findWordKey(key);
    }
    return word;
}

// The row of a word among the instructions of a core, 0 when it has none
// there or when it is an extended instruction with the extended mode off.
int32_t instructionRow(const AsmState &st, const WordRows *rows, uint8_t coreType, uint16_t &rule)
{
    int32_t slot = instructionSlot(coreType);
    if (!rows || slot < 0 || rows->cRows[slot] == 0)
        return 0;
    uint16_t found = rows->cRules[slot];
    if (found >= kOperandRequiredExtended && !st.proc.cExtendedOn)
        return 0;
    rule = found;
    return rows->cRows[slot];
}

int32_t pseudoOpRow(const WordRows *rows, uint8_t coreType)
{
    int32_t slot = pseudoOpSlot(coreType);
    return rows && slot >= 0 ? rows->cRows[slot] : 0;
}

// An instruction of any core, for a line assembled before a processor is
// chosen: it is taken as an instruction and the encoder reports that no
// processor is selected.
int32_t findAnyInstruction(const AsmState &st, const WordRows *rows, uint16_t &rule)
{
    static const uint8_t cores[] = {1, 2, 3, 4, 7};
    for (uint8_t core : cores) {
        if (int32_t row = instructionRow(st, rows, core, rule))
            return row;
        if (int32_t row = pseudoOpRow(rows, core)) {
            rule = rows->cRules[pseudoOpSlot(core)] ? kOperandRequired : kOperandNone;
            return row;
        }
    }
    return 0;
}


// out made text: what assign does, without its care for text inside out.
inline void assignView(std::string &out, std::string_view text)
{
    out.clear();
    out.append(text.data(), text.size());
}

// The operand from first to last (blanks trimmed on both sides), as the
// prepared line would show it; the raw line is short of the limit, so the
// field limit is never reached there.
template <bool Raw>
inline void takeOperand(std::string &out, std::string_view line, std::string::size_type first,
                        std::string::size_type last, const RawCode &raw)
{
    if constexpr (!Raw) {
        out.assign(line.substr(first, std::min(last - first, kMaxField)));
    } else {
        std::string_view text = line.substr(first, last - first);
        if (raw.cLastTab == std::string::npos || raw.cLastTab < first
            || std::memchr(text.data(), '\t', text.size()) == nullptr) {
            assignView(out, text);
            return;
        }
        // A tab stops at the next multiple of the tab size counted from the
        // start of the line.
        std::string::size_type size = raw.cTabSize > 0 ? static_cast<std::string::size_type>(raw.cTabSize) : 1;
        std::string::size_type column = 0;
        for (char c : line.substr(0, first))
            column += c == '\t' ? size - column % size : 1;
        out.clear();
        for (char c : text) {
            if (c == '\t') {
                std::string::size_type blanks = size - column % size;
                out.append(blanks, ' ');
                column += blanks;
            } else {
                out += c;
                ++column;
            }
        }
    }
}

// The kind of an opcode word (0 when it is none) with its row; in column 1
// the kind's warning. The operand is the rest of the line from restAt.
template <bool Raw>
[[gnu::always_inline]] inline int32_t classifyWord(AsmState &st, const Word &word, bool column1, bool hashLine,
                                                   std::string_view line, std::string::size_type restAt, int32_t &row,
                                                   const RawCode &raw)
{
    const WordRows *rows = word.cRows;
    bool required = false;
    bool none = false;
    int32_t kind = 0;
    uint16_t rule = kOperandOptional;

    // The order of precedence is instruction, special mnemonic, directive,
    // macro.
    if (st.proc.cCoreType == 0)
        row = findAnyInstruction(st, rows, rule);
    else
        row = instructionRow(st, rows, st.proc.cCoreType, rule);
    if (row) {
        kind = kLineInstruction;
        required = rule == kOperandRequired || rule == kOperandRequiredExtended;
        none = rule == kOperandNone || rule == kOperandNoneExtended;
        if (column1 && st.diag.cColumn1Warnings)
            reportWarning(st, kWarnFoundOpcodeInColumn1);
    } else if ((row = pseudoOpRow(rows, st.proc.cCoreType)) != 0) {
        kind = kLinePseudoOp;
        required = rows->cRules[pseudoOpSlot(st.proc.cCoreType)] == 1;
        none = !required;
        if (column1 && st.diag.cColumn1Warnings)
            reportWarning(st, kWarnFoundPseudoOpInColumn1);
    } else if (rows && (row = rows->cRows[kDirectiveSlot]) != 0) {
        rule = rows->cRules[kDirectiveSlot];
        kind = kLineDirective;
        required = rule == kOperandRequired;
        none = rule == kOperandNone;
        if (column1 && st.diag.cColumn1Warnings && !hashLine)
            reportWarning(st, kWarnFoundDirectiveInColumn1);
    } else if (st.macro.cMacros.empty() || !findMacro(st, word.cText)) {
        return 0;
    }

    // The operand is the rest of the line after the word, trimmed.
    // (Mostly a single blank stands before it.)
    std::string::size_type first = std::min(restAt, line.size());
    std::string::size_type last = line.size();
    while (first < last && (line[first] == ' ' || line[first] == '\t'))
        ++first;
    while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t'))
        --last;
    if (!kind) {
        if (column1 && st.diag.cColumn1Warnings)
            reportWarning(st, kWarnFoundMacroCallInColumn1);
        takeOperand<Raw>(st.src.cOperand, line, first, last, raw);
        row = 0;
        return kLineMacroCall;
    }
    if (none) {
        if (last > first)
            reportWarning(st, kWarnExtraneousArguments);
    } else if (last > first) {
        takeOperand<Raw>(st.src.cOperand, line, first, last, raw);
    } else if (required) {
        reportError(st, kErrMissingArguments);
        return -1;
    }
    return kind;
}


} // namespace

namespace lexImpl {

// The word, without a leading "#" or ".", is one the conditional
// structure follows inside skipped blocks.
bool isConditionalWord(std::string_view word)
{
    if (!word.empty() && (word[0] == '#' || word[0] == '.'))
        word.remove_prefix(1);
    char plain[8];
    if (word.size() > sizeof plain)
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        plain[i] = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
    std::string_view upper(plain, word.size());
    return upper == "IF" || upper == "IFDEF" || upper == "IFNDEF" || upper == "ELSE" || upper == "ENDIF"
        || upper == "FI" || upper == "END";
}

// One kind of line that must stay together: seen once it came, marked once
// a line that places code or data followed; in object mode another line of
// the kind after the mark is the report.
static void followOneContiguity(AsmState &st, bool isKind, bool output, bool &seen, bool &mark, ErrorId apart)
{
    if (isKind) {
        if (st.opt.cObjectSwitch && mark) {
            reportError(st, apart);
            mark = false;
        } else {
            seen = true;
        }
    } else if (output && seen) {
        mark = true;
    }
}

// Keeps __CONFIG and __IDLOCS lines together in object mode.
void followContiguity(AsmState &st)
{
    bool config = false;
    bool idlocs = false;
    bool output = st.src.cLineKind == kLineInstruction || st.src.cLineKind == kLinePseudoOp;
    if (st.src.cLineKind == kLineDirective && st.src.cRow >= 1 && st.src.cRow <= kDirectiveCount) {
        const DirectiveRow &row = kDirectives[st.src.cRow - 1];
        config = row.cHandler == DirHandler::Fuses;
        idlocs = row.cHandler == DirHandler::Idlocs;
        output = row.cOutput != 0;
    }
    followOneContiguity(st, config, output, st.src.cConfigSeen, st.src.cConfigMark, kErrConfigNotContiguous);
    followOneContiguity(st, idlocs, output, st.src.cIdSeen, st.src.cIdMark, kErrIdlocNotContiguous);
}


void dispatchLine(AsmState &st)
{
    switch (st.src.cLineKind) {
    case kLineDirective:
        runDirective(st, st.src.cRow, st.src.cLabel, st.src.cOperand);
        break;
    case kLineInstruction:
        setListLocation(st);
        if (!st.src.cLabel.empty())
            defineAddressLabel(st, st.src.cLabel);
        runInstructionHandler(st, st.src.cRow, st.src.cOperand);
        break;
    case kLinePseudoOp: {
        setListLocation(st);
        if (!st.src.cLabel.empty())
            defineAddressLabel(st, st.src.cLabel);
        int32_t count = 0;
        const PseudoOpRow *table = pseudoOpTable(st.proc.cCoreType, count);
        if (table && st.src.cRow >= 1 && st.src.cRow <= count && table[st.src.cRow - 1].cPrefix >= 0)
            emitWord(st, table[st.src.cRow - 1].cPrefix);
        runPseudoOpHandler(st, st.src.cRow, st.src.cOperand);
        break;
    }
    case kLineAssignment:
        runAssignment(st, st.src.cLabel, st.src.cOpcode, st.src.cOperand);
        break;
    case kLineMacroCall:
        if (!st.src.cLabel.empty())
            defineAddressLabel(st, st.src.cLabel);
        callMacro(st, st.src.cOpcode, st.src.cOperand);
        break;
    default:
        if (!st.src.cLabel.empty()) {
            setListLocation(st);
            defineAddressLabel(st, st.src.cLabel);
        }
        break;
    }
}

// Splits a code line into st's label, opcode word, operand, line kind and
// row (see splitSourceLine), from a prepared or a raw code part.
template <bool Raw>
bool splitLine(AsmState &st, std::string_view line, const RawCode &raw)
{
    st.src.cLabel.clear();
    st.src.cOpcode.clear();
    st.src.cOperand.clear();
    st.src.cLineKind = kLineEmpty;
    st.src.cRow = 0;
    bool hashLine = !line.empty() && line[0] == '#';

    std::string::size_type pos = skipLineBlanks(line, 0);
    std::string::size_type size = 0;
    // Nearly every line starts with a word.
    switch (pos < line.size() && isSymbolStart(line[pos]) ? TokenKind::Word : tokenAt(line, pos, size)) {
    case TokenKind::End:
        return true;
    case TokenKind::Illegal:
        reportError(st, kErrIllegalCharacter, std::string(line.substr(pos, size)));
        return false;
    case TokenKind::Assignment:
        reportError(st, kErrMissingSymbol);
        return false;
    case TokenKind::Word:
        break;
    }

    bool column1 = pos == 0;
    Word first = scanWord(line, pos, Raw ? raw.cReadable : line.size());
    int32_t row = 0;
    int32_t kind = classifyWord<Raw>(st, first, column1, hashLine, line, pos, row, raw);
    if (kind < 0)
        return false;
    if (kind > 0) {
        assignView(st.src.cOpcode, first.cText.substr(0, kMaxSymbolName));
        st.src.cLineKind = kind;
        st.src.cRow = row;
        return true;
    }

    assignView(st.src.cLabel, first.cText);
    if (!column1 && st.diag.cColumn1Warnings)
        reportWarning(st, kWarnFoundLabelAfterColumn1, st.src.cLabel);
    if (st.src.cLabel.size() > kMaxSymbolName) {
        reportWarning(st, kWarnLabelTruncated, st.src.cLabel);
        st.src.cLabel.resize(kMaxSymbolName);
    }
    if (pos < line.size() && line[pos] == ':')
        ++pos;

    pos = skipLineBlanks(line, pos);
    switch (tokenAt(line, pos, size)) {
    case TokenKind::End:
        return true;
    case TokenKind::Illegal:
        reportError(st, kErrIllegalCharacter, std::string(line.substr(pos, size)));
        return false;
    case TokenKind::Assignment: {
        std::string_view op = line.substr(pos, size);
        st.src.cLineKind = kLineAssignment;
        st.src.cOpcode.assign(op);
        std::string::size_type start = skipLineBlanks(line, pos + size);
        std::string::size_type end = line.size();
        while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
            --end;
        takeOperand<Raw>(st.src.cOperand, line, start, end, raw);
        if (st.src.cOperand.empty() && op != "++" && op != "--") {
            reportError(st, kErrMissingArguments);
            return false;
        }
        return true;
    }
    case TokenKind::Word:
        break;
    }
    Word second = scanWord(line, pos, Raw ? raw.cReadable : line.size());
    kind = classifyWord<Raw>(st, second, false, hashLine, line, pos, row, raw);
    if (kind < 0)
        return false;
    if (kind == 0) {
        reportError(st, kErrIllegalOpcode, std::string(second.cText));
        return false;
    }
    assignView(st.src.cOpcode, second.cText.substr(0, kMaxSymbolName));
    st.src.cLineKind = kind;
    st.src.cRow = row;
    return true;
}

template bool splitLine<false>(AsmState &st, std::string_view line, const RawCode &raw);
template bool splitLine<true>(AsmState &st, std::string_view line, const RawCode &raw);

} // namespace lexImpl

bool splitSourceLine(AsmState &st, const std::string &codeLine)
{
    return splitLine<false>(st, codeLine, RawCode());
}

// ---- Dispatch ----

void processLine(AsmState &st, const std::string &listLine, const std::string &codeLine)
{
    st.list.cCodeText.clear();
    st.macro.cMacroCallLine = false;
    st.macro.cExitmLine = false;
    if (st.src.cCodeTooLong)
        reportError(st, kErrExpandedLineTooLong);
    // A line of a macro being defined is only stored; its ENDM goes on.
    if (st.macro.cDefiningMacro && !storeMacroLine(st, listLine)) {
        listSourceLine(st, listLine);
        return;
    }
    if (st.sym.cInsideCblock) {
        dispatchCblockLine(st, codeLine);
    } else if (splitSourceLine(st, codeLine)) {
        bool assembled = conditionTrue(st) || (st.cond.cIfDepth > 0 && isConditionalWord(st.src.cOpcode));
        if (assembled) {
            checkContiguity(st);
            dispatchLine(st);
        }
    }
    listSourceLine(st, listLine);
}

void runAssignment(AsmState &st, const std::string &label, const std::string &op, const std::string &operand)
{
    uint32_t value = 0;
    if (op != "++" && op != "--")
        value = static_cast<uint32_t>(evaluate(st, operand, false));
    std::string name = label;
    uint32_t old = 0;
    if (op != "=")
        old = static_cast<uint32_t>(lookupSymbolValue(st, name));
    int32_t signedValue = static_cast<int32_t>(value);
    // A negative count shifts the other way.
    uint32_t count = static_cast<uint32_t>(signedValue < 0 ? -int64_t(signedValue) : signedValue) % 32;
    bool left = op == "<<=" ? signedValue >= 0 : signedValue < 0;
    uint32_t result = value;
    if (op == "+=")
        result = old + value;
    else if (op == "-=")
        result = old - value;
    else if (op == "*=")
        result = old * value;
    else if (op == "/=" || op == "%=") {
        if (value == 0) {
            reportError(st, kErrDivideByZero);
            result = 0;
        } else {
            int64_t a = static_cast<int32_t>(old);
            int64_t b = signedValue;
            result = static_cast<uint32_t>(op == "/=" ? a / b : a % b);
        }
    } else if (op == "<<=" || op == ">>=")
        result = left ? old << count : old >> count;
    else if (op == "&=")
        result = old & value;
    else if (op == "|=")
        result = old | value;
    else if (op == "^=")
        result = old ^ value;
    else if (op == "++")
        result = old + 1;
    else if (op == "--")
        result = old - 1;
    std::string defined = label;
    uint8_t kind = symbolTypeOf(st, defined);
    if (kind == kKindUnknown)
        kind = kKindVariable;
    defineSymbol(st, label, kind, static_cast<int32_t>(result));
    showListValue(st, result, 8);
}
