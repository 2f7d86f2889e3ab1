#include "Parse.h"

#include "ParseInline.h"
#include "SymTab.h"

#include <string_view>
#include <vector>

using namespace parseImpl;

namespace {

// ---- The quick route ----

// Most operands are numbers in plain forms, known symbols, the binary
// operators and brackets. quickScan evaluates those in one pass over the
// text, to the value the tree would give, and gives up on anything else
// before it has changed anything: the general parser then starts afresh, so
// every report and every odd form keeps its one implementation there.

// Digit values by table; 99 for what is no digit of any radix.
struct DigitValues
{
    uint8_t cOf[256] = {};
    DigitValues()
    {
        for (int32_t i = 0; i < 256; ++i)
            cOf[i] = i >= '0' && i <= '9' ? static_cast<uint8_t>(i - '0')
                     : i >= 'A' && i <= 'F' ? static_cast<uint8_t>(i - 'A' + 10)
                     : i >= 'a' && i <= 'f' ? static_cast<uint8_t>(i - 'a' + 10)
                                            : 99;
    }
};

const DigitValues kDigitValues;

// The digits [from, to) of one radix, every one of them legal.
bool quickDigits(const char *from, const char *to, uint32_t radix, int32_t &value)
{
    uint32_t result = 0;
    for (; from < to; ++from) {
        uint32_t digit = kDigitValues.cOf[static_cast<unsigned char>(*from)];
        if (digit >= radix)
            return false;
        result = result * radix + digit;
    }
    value = static_cast<int32_t>(result);
    return true;
}

// As Parser::number, without its reports: p at the first digit.
bool quickNumber(const AsmState &st, const char *&p, const char *end, int32_t &value)
{
    if (p[0] == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X')) {
        // Every hex digit is legal here: read and convert in one step.
        const char *start = p + 2;
        uint32_t result = 0;
        for (p = start; p < end; ++p) {
            uint32_t digit = kDigitValues.cOf[static_cast<unsigned char>(*p)];
            if (digit >= 16)
                break;
            result = result * 16 + digit;
        }
        value = static_cast<int32_t>(result);
        return p > start;
    }
    const char *start = p;
    while (p < end && isHexDigit(*p))
        ++p;
    const char *runEnd = p;
    char next = p < end ? *p : '\0';
    char last = runEnd[-1];
    if (next == 'H' || next == 'h') {
        ++p;
        return quickDigits(start, runEnd, 16, value);
    }
    if (next == 'O' || next == 'o' || next == 'Q' || next == 'q') {
        ++p;
        return quickDigits(start, runEnd, 8, value);
    }
    if (st.src.cRadix != kRadixHex && (last == 'B' || last == 'b'))
        return quickDigits(start, runEnd - 1, 2, value);
    if (st.src.cRadix != kRadixHex && (last == 'D' || last == 'd'))
        return quickDigits(start, runEnd - 1, 10, value);
    uint32_t radix = st.src.cRadix == kRadixHex ? 16 : st.src.cRadix == kRadixOctal ? 8 : 10;
    return quickDigits(start, runEnd, radix, value);
}

// The symbols a quick scan met, to be recorded as uses once it holds.
struct QuickUses
{
    static const size_t kMax = 8;
    const char *cName[kMax];
    uint8_t cLength[kMax];
    size_t cCount = 0;
    // Object mode: a symbol the linker places, when one was met.
    const Symbol *cRelocatable = nullptr;
};

// A defined symbol that is no macro and no operator word: p at its first
// character.
bool quickSymbol(const AsmState &st, const char *&p, const char *end, int32_t &value, QuickUses &uses)
{
    const char *start = p;
    while (p < end && symbolChar(*p))
        ++p;
    std::string_view word(start, static_cast<size_t>(p - start));
    char head = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
    char tail = static_cast<char>(word.back() | 0x20);
    // Every operator word also ends in a letter.
    if (word.size() >= 3 && word.size() <= 14
        && (head == 'L' || head == 'H' || head == 'U' || head == 'P' || head == 'B' || head == 'S')
        && tail >= 'a' && tail <= 'z' && unaryWordOf(word) != Op::None)
        return false;
    if (word.size() > kMaxSymbolName)
        word = word.substr(0, kMaxSymbolName);
    const Symbol *found = findSymbol(st, word);
    if (!found || (found->cKind >= kKindMacroS && found->cKind <= kKindMacroC) || uses.cCount == QuickUses::kMax)
        return false;
    if (st.opt.cObjectSwitch && relocatableKind(found->cKind))
        uses.cRelocatable = found;
    uses.cName[uses.cCount] = start;
    uses.cLength[uses.cCount] = static_cast<uint8_t>(word.size());
    ++uses.cCount;
    value = found->cValue;
    return true;
}

// After an operand every + and - is binary, as are these; Op::None for
// anything else. p at the operator, moved past it.
Op quickOperator(const char *&p, const char *end)
{
    char c = p[0];
    char second = p + 1 < end ? p[1] : '\0';
    if ((c == '<' || c == '>' || c == '&' || c == '|') && second == c) {
        p += 2;
        return doubleOperator(c);
    }
    if ((c == '=' || c == '<' || c == '>' || c == '!') && second == '=') {
        p += 2;
        return comparisonOperator(c);
    }
    Op op = c == '=' || c == '!' || c == '~' ? Op::None : singleOperator(c);
    if (op != Op::None)
        ++p;
    return op;
}

// One bracket level: only the root's operator is compared, so the tree of a
// level is always root(left, right), or left alone. An operator that binds
// tighter than the root's extends the right side; any other takes the whole
// as its left.
struct QuickLevel
{
    int32_t cLeft;
    int32_t cRight;
    Op cRoot;
    Op cPending; // the operator before the operand to come; None at the first
};

bool quickCombine(QuickLevel &level, int32_t value)
{
    Op op = level.cPending;
    if (op == Op::None) {
        level.cLeft = value;
        level.cRoot = Op::None;
        return true;
    }
    if (level.cRoot == Op::None) {
        level.cRoot = op;
        level.cRight = value;
        return true;
    }
    if (binaryPrecedence(level.cRoot) >= binaryPrecedence(op)) {
        if (!applyBinary(level.cRoot, level.cLeft, level.cRight, level.cLeft))
            return false;
        level.cRoot = op;
        level.cRight = value;
        return true;
    }
    return applyBinary(op, level.cRight, value, level.cRight);
}

bool quickFinish(const QuickLevel &level, int32_t &value)
{
    if (level.cRoot == Op::None) {
        value = level.cLeft;
        return true;
    }
    return applyBinary(level.cRoot, level.cLeft, level.cRight, value);
}

// The scan itself; false, having changed nothing, when the text is not for
// this route.
bool quickScan(const AsmState &st, std::string_view text, int32_t &value, QuickUses &uses)
{
    // Deeper brackets are rare enough to leave to the parser.
    const int32_t kMaxDepth = 32;
    QuickLevel levels[kMaxDepth + 1];
    int32_t depth = 0;
    int32_t terms = 0;
    levels[0].cPending = Op::None;
    const char *p = text.data();
    const char *end = p + text.size();
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p == end)
            return false;
        char c = *p;
        ++terms;
        if (c == '(') {
            if (depth == kMaxDepth)
                return false;
            ++p;
            levels[++depth].cPending = Op::None;
            continue;
        }
        int32_t operand;
        if (isDigit(c)) {
            if (!quickNumber(st, p, end, operand))
                return false;
        } else if (symbolStart(c) && (c != '.' || (p + 1 < end && symbolStart(p[1])))) {
            // ".5" is a decimal number, ".a" a name.
            if (!quickSymbol(st, p, end, operand, uses))
                return false;
        } else {
            return false;
        }
        // The operand, and each group a ")" after it closes, joins its level.
        for (;;) {
            if (!quickCombine(levels[depth], operand))
                return false;
            while (p < end && (*p == ' ' || *p == '\t'))
                ++p;
            if (p == end) {
                if (depth != 0 || !quickFinish(levels[0], value))
                    return false;
                // The linker's symbols stand only alone, as the tree's one
                // operand.
                return uses.cRelocatable == nullptr || terms == 1;
            }
            if (*p != ')')
                break;
            if (depth == 0 || !quickFinish(levels[depth], operand))
                return false;
            ++p;
            --depth;
        }
        Op op = quickOperator(p, end);
        if (op == Op::None)
            return false;
        levels[depth].cPending = op;
    }
}


} // namespace

namespace parseImpl {

// The quick route: true with value when it holds, false (nothing changed)
// when the general parser must take the text.
bool quickEvaluate(AsmState &st, std::string_view text, bool relocationAllowed, int32_t &value)
{
    // Section operands and LOCAL forms resolve names in ways of their own.
    if (st.sym.cSectionOperand || st.sym.cPrefixedNames)
        return false;
    QuickUses uses;
    if (!quickScan(st, text, value, uses))
        return false;
    const Symbol *target = uses.cRelocatable;
    if (target && (!relocationAllowed || target->cObjIndex < 0))
        return false;
    st.sym.cRelocatable = false;
    // What the parser's lookups record (only pass 2 with a cross-reference
    // file records anything).
    if (!st.cPass1 && !st.sym.cXrefName.empty())
        for (size_t i = 0; i < uses.cCount; ++i)
            addReference(st, std::string_view(uses.cName[i], uses.cLength[i]), 2);
    if (!target)
        return true;
    // The tree would be this one operand: relocate it as the parser does.
    std::vector<Node> &nodes = tNodes;
    tNodesInUse = &nodes;
    size_t base = nodes.size();
    int32_t index = makeNode();
    Node &node = at(index);
    node.cSymbol = true;
    node.cSymbolKind = target->cKind;
    node.cValue = target->cValue;
    node.cSection = target->cSection;
    node.cObjIndex = target->cObjIndex;
    value = relocate(st, index);
    nodes.resize(base);
    return true;
}

} // namespace parseImpl
