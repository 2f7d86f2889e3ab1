#include "Parse.h"

#include "Lister.h"
#include "ObjFile.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

enum class NodeKind : uint8_t { Operand, Binary, Unary };

// Operators by code: an operand costs no text comparison on the way.
enum class Op : uint8_t {
    None,
    Plus,
    Minus,
    Mul,
    Div,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Lt,
    Le,
    Gt,
    Ge,
    Eq,
    Ne,
    LogAnd,
    LogOr,
    Not,
    Complement,
    // The operator words, in the order of kWords.
    Low,
    High,
    Upper,
    Page,
    Bank,
    ScnSzLow,
    ScnSzHigh,
    ScnSzUpper,
    ScnEndLow,
    ScnEndHigh,
    ScnEndUpper,
    ScnStartLow,
    ScnStartHigh,
    ScnStartUpper,
};

constexpr std::string_view kWords[] = {"LOW",          "HIGH",         "UPPER",         "PAGE",        "BANK",
                                       "SCNSZ_LOW",    "SCNSZ_HIGH",   "SCNSZ_UPPER",   "SCNEND_LOW",  "SCNEND_HIGH",
                                       "SCNEND_UPPER", "SCNSTART_LOW", "SCNSTART_HIGH", "SCNSTART_UPPER"};

std::string wordOf(Op op)
{
    return std::string(kWords[static_cast<size_t>(op) - static_cast<size_t>(Op::Low)]);
}

bool isSectionOperator(Op op)
{
    return op >= Op::ScnSzLow && op <= Op::ScnStartUpper;
}

// An operator word in any case; Op::None for anything else.
Op unaryWordOf(std::string_view word)
{
    for (size_t i = 0; i < sizeof kWords / sizeof kWords[0]; ++i) {
        std::string_view candidate = kWords[i];
        if (candidate.size() != word.size())
            continue;
        size_t k = 0;
        while (k < word.size()) {
            char c = word[k];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
            if (c != candidate[k])
                break;
            ++k;
        }
        if (k == word.size())
            return static_cast<Op>(static_cast<size_t>(Op::Low) + i);
    }
    return Op::None;
}

// The binary operators' precedence, as operatorPrecedence gives it for
// their texts.
int32_t binaryPrecedence(Op op)
{
    switch (op) {
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
        return 7;
    case Op::Plus:
    case Op::Minus:
        return 6;
    case Op::Shl:
    case Op::Shr:
        return 5;
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
    case Op::Eq:
    case Op::Ne:
        return 4;
    case Op::And:
        return 3;
    case Op::Xor:
    case Op::Or:
        return 2;
    case Op::LogAnd:
        return 1;
    case Op::LogOr:
        return 0;
    default:
        return -1;
    }
}

Op singleOperator(char c)
{
    switch (c) {
    case '*':
        return Op::Mul;
    case '/':
        return Op::Div;
    case '%':
        return Op::Mod;
    case '+':
        return Op::Plus;
    case '-':
        return Op::Minus;
    case '&':
        return Op::And;
    case '|':
        return Op::Or;
    case '^':
        return Op::Xor;
    case '<':
        return Op::Lt;
    case '>':
        return Op::Gt;
    case '!':
        return Op::Not;
    case '~':
        return Op::Complement;
    default:
        return Op::None;
    }
}

Op doubleOperator(char c)
{
    switch (c) {
    case '<':
        return Op::Shl;
    case '>':
        return Op::Shr;
    case '&':
        return Op::LogAnd;
    case '|':
        return Op::LogOr;
    default:
        return Op::None;
    }
}

// c followed by "=".
Op comparisonOperator(char c)
{
    switch (c) {
    case '=':
        return Op::Eq;
    case '<':
        return Op::Le;
    case '>':
        return Op::Ge;
    default:
        return Op::Ne;
    }
}

// Nodes live in one array per thread, reused by every evaluation, and point
// at each other by index: an expression allocates nothing once the array
// has grown to the deepest expression seen.
struct Node
{
    NodeKind cKind = NodeKind::Operand;
    Op cOp = Op::None;
    bool cGroup = false;  // a parenthesised group: never split
    bool cSymbol = false; // an operand that names a symbol
    uint8_t cSymbolKind = 47;
    int32_t cPrecedence = 0;
    int32_t cValue = 0;
    int32_t cSection = -1;
    int32_t cObjIndex = -1;
    int32_t cLeft = -1;
    int32_t cRight = -1;
};

const int32_t kNone = -1;

thread_local std::vector<Node> tNodes;
// tNodes, reached without the check a thread_local with a destructor costs
// on every use; evaluate sets it.
thread_local std::vector<Node> *tNodesInUse = nullptr;

Node &at(int32_t index)
{
    return (*tNodesInUse)[static_cast<size_t>(index)];
}

int32_t makeNode()
{
    tNodesInUse->emplace_back();
    return static_cast<int32_t>(tNodesInUse->size() - 1);
}

int32_t makeNumber(int32_t value)
{
    int32_t index = makeNode();
    at(index).cValue = value;
    return index;
}

bool isOperator(int32_t index)
{
    return at(index).cKind != NodeKind::Operand;
}

bool complete(int32_t index)
{
    const Node &node = at(index);
    return node.cKind == NodeKind::Operand || node.cRight != kNone;
}

// Operands and groups take a binary operator above them.
int32_t precedenceOf(int32_t index)
{
    const Node &node = at(index);
    return node.cKind == NodeKind::Operand || node.cGroup ? 9 : node.cPrecedence;
}

// Character classes by table: every character of an operand meets them.
enum : uint8_t { kClassHex = 1, kClassSymbolStart = 2, kClassSymbolChar = 4 };

struct CharClasses
{
    uint8_t cOf[256] = {};
    CharClasses()
    {
        for (int32_t i = 0; i < 256; ++i) {
            char c = static_cast<char>(i);
            bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
            cOf[i] = static_cast<uint8_t>((hex ? kClassHex : 0) | (isSymbolStart(c) ? kClassSymbolStart : 0)
                                          | (isSymbolChar(c) ? kClassSymbolChar : 0));
        }
    }
};

const CharClasses kClasses;

bool hasClass(char c, uint8_t mask)
{
    return (kClasses.cOf[static_cast<unsigned char>(c)] & mask) != 0;
}

bool isHexDigit(char c)
{
    return hasClass(c, kClassHex);
}

bool symbolStart(char c)
{
    return hasClass(c, kClassSymbolStart);
}

bool symbolChar(char c)
{
    return hasClass(c, kClassSymbolChar);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

class Parser
{
public:
    Parser(AsmState &st, std::string_view text) : cSt(st), cText(text) {}

    // Parses text[from, to) into a tree; kNone when the tree could not be
    // built (reported).
    int32_t parse(size_t from, size_t to);

private:
    bool fail(ErrorId n, const std::string &argument = std::string())
    {
        reportError(cSt, n, argument);
        cFailed = true;
        return false;
    }

    bool addOperand(int32_t &root, int32_t operand);
    bool addBinary(int32_t &root, Op op, size_t &pos, size_t to);
    bool addUnary(int32_t &root, Op op, size_t &pos, size_t to);
    int32_t primary(size_t &pos, size_t to);
    bool operand(size_t &pos, size_t to, int32_t &node, Op &unaryWord);
    int32_t number(size_t &pos, size_t to);
    int32_t character(size_t &pos, size_t to);
    int32_t symbol(std::string_view word);
    int32_t here();

    AsmState &cSt;
    std::string_view cText;
    bool cFailed = false;
};

bool Parser::addOperand(int32_t &root, int32_t operand)
{
    if (root == kNone) {
        root = operand;
        return true;
    }
    if (isOperator(root) && at(root).cRight == kNone) {
        at(root).cRight = operand;
        return true;
    }
    return fail(kErrMissingOperator);
}

// The next primary: an optional "-", then a parenthesised group, or a word
// or number with an optional quoted part; parsed as an expression of its own.
int32_t Parser::primary(size_t &pos, size_t to)
{
    std::string_view text = cText;
    while (pos < to && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    size_t start = pos;
    if (pos < to && text[pos] == '-')
        ++pos;
    while (pos < to && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (pos < to && text[pos] == '(') {
        size_t close = skipParentheses(text, pos);
        pos = close < to ? close + 1 : to;
    } else if (pos < to && (text[pos] == '\'' || text[pos] == '"')) {
        size_t close = skipQuoted(text, pos);
        pos = close < to ? close + 1 : to;
    } else {
        while (pos < to && (symbolChar(text[pos]) || text[pos] == '$' || text[pos] == '\\'))
            ++pos;
        if (pos < to && text[pos] == '\'') {
            size_t close = skipQuoted(text, pos);
            pos = close < to ? close + 1 : to;
        }
    }
    if (pos == start) {
        fail(kErrMissingArguments);
        return kNone;
    }
    return parse(start, pos);
}

bool Parser::addBinary(int32_t &root, Op op, size_t &pos, size_t to)
{
    if (root == kNone || !complete(root))
        return fail(kErrMissingArguments);
    int32_t node = makeNode();
    at(node).cKind = NodeKind::Binary;
    at(node).cOp = op;
    at(node).cPrecedence = binaryPrecedence(op);
    // Only the root is compared: X | Y + Z * W is X | ((Y + Z) * W).
    if (precedenceOf(root) >= at(node).cPrecedence) {
        at(node).cLeft = root;
        root = node;
        return true;
    }
    // The root's right operand moves down; should the primary fail, the
    // root is left without one.
    at(node).cLeft = at(root).cRight;
    at(root).cRight = kNone;
    int32_t right = primary(pos, to);
    if (right == kNone)
        return false;
    at(node).cRight = right;
    at(root).cRight = node;
    return true;
}

bool Parser::addUnary(int32_t &root, Op op, size_t &pos, size_t to)
{
    if (root != kNone && complete(root))
        return fail(kErrMissingArguments);
    bool section = isSectionOperator(op);
    if (section && !cSt.cObjectSwitch)
        reportError(cSt, kErrOnlyInObjectMode, wordOf(op));
    bool saved = cSt.cSectionOperand;
    if (section)
        cSt.cSectionOperand = true;
    int32_t right = primary(pos, to);
    cSt.cSectionOperand = saved;
    if (right == kNone)
        return false;
    int32_t node = makeNode();
    at(node).cKind = NodeKind::Unary;
    at(node).cOp = op;
    at(node).cPrecedence = 8;
    at(node).cRight = right;
    if (root == kNone)
        root = node;
    else
        at(root).cRight = node;
    return true;
}

int32_t Parser::number(size_t &pos, size_t to)
{
    std::string_view text = cText;
    if (text[pos] == '0' && pos + 1 < to && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        size_t start = pos + 2;
        pos = start;
        while (pos < to && isHexDigit(text[pos]))
            ++pos;
        return makeNumber(static_cast<int32_t>(hexValue(cSt, text.substr(start, pos - start))));
    }
    size_t start = pos;
    while (pos < to && isHexDigit(text[pos]))
        ++pos;
    std::string_view run = text.substr(start, pos - start);
    char next = pos < to ? text[pos] : '\0';
    uint32_t value;
    if (next == 'H' || next == 'h') {
        ++pos;
        value = hexValue(cSt, run);
    } else if (next == 'O' || next == 'o' || next == 'Q' || next == 'q') {
        ++pos;
        value = octalValue(cSt, run);
    } else if (cSt.cRadix != kRadixHex && (run.back() == 'B' || run.back() == 'b')) {
        value = binaryValue(cSt, run.substr(0, run.size() - 1));
    } else if (cSt.cRadix != kRadixHex && (run.back() == 'D' || run.back() == 'd')) {
        value = decimalValue(cSt, run.substr(0, run.size() - 1));
    } else if (cSt.cRadix == kRadixHex) {
        value = hexValue(cSt, run);
    } else if (cSt.cRadix == kRadixOctal) {
        value = octalValue(cSt, run);
    } else {
        value = decimalValue(cSt, run);
    }
    return makeNumber(static_cast<int32_t>(value));
}

// 'c', "c" or A'c' (pos at the quote): the character's code, escapes
// included.
int32_t Parser::character(size_t &pos, size_t to)
{
    std::string_view text = cText;
    size_t close = skipQuoted(text, pos);
    size_t end = close < to ? close : to;
    std::string_view content = text.substr(pos + 1, end > pos + 1 ? end - pos - 1 : 0);
    if (close >= to)
        reportWarning(cSt, kWarnMissingQuote);
    pos = close < to ? close + 1 : to;
    if (content.empty()) {
        reportError(cSt, kErrIllegalArgument, "expected single character");
        return makeNumber(0);
    }
    if (content[0] != '\\') {
        if (content.size() > 1)
            reportError(cSt, kErrIllegalArgument, "expected single character");
        return makeNumber(static_cast<unsigned char>(content[0]));
    }
    if (content.size() == 1) {
        reportError(cSt, kErrIllegalDigit, "\\");
        return makeNumber('\\');
    }
    if (content.size() == 2)
        return makeNumber(static_cast<int32_t>(escapeValue(cSt, content[1])));
    size_t used;
    uint32_t value = 0;
    if (isOctalDigit(content[1])) {
        used = 1;
        while (used <= 3 && used < content.size() && isOctalDigit(content[used])) {
            value = value * 8 + static_cast<uint32_t>(content[used] - '0');
            ++used;
        }
        if (used < 4)
            reportError(cSt, kErrIllegalDigit, "missing octal digits");
    } else if (content[1] == 'x' || content[1] == 'X') {
        used = 2;
        while (used < 4 && used < content.size() && isHexDigit(content[used]))
            ++used;
        if (used < 4)
            reportError(cSt, kErrIllegalDigit, "missing hexadecimal digits");
        value = hexValue(cSt, content.substr(2, used - 2));
    } else {
        reportError(cSt, kErrIllegalCharacter, "\\");
        return makeNumber(0);
    }
    if (used < content.size())
        reportError(cSt, kErrIllegalArgument, "expected single character");
    return makeNumber(static_cast<int32_t>(value));
}

int32_t Parser::symbol(std::string_view word)
{
    int32_t node = makeNode();
    Node found;
    found.cSymbol = true;
    if (!cSt.cSectionOperand && !cSt.cPrefixedNames) {
        // Every name resolves to itself: one search, no copy of the name.
        std::string_view name = word;
        lookupPlainSymbol(cSt, name, found.cValue, found.cSymbolKind, found.cSection, found.cObjIndex);
        at(node) = found;
        if (found.cSymbolKind >= kKindMacroS && found.cSymbolKind <= kKindMacroC)
            reportWarning(cSt, kWarnInvalidLabelInOperand, std::string(name));
        return node;
    }
    std::string name(word);
    if (cSt.cSectionOperand) {
        if (!isLegalSymbolName(name, false)) {
            fail(kErrSectionNameExpected);
            return kNone;
        }
        name = "." + name;
        defineSymbol(cSt, name, kKindExtern, 0);
    }
    if (cSt.cPrefixedNames) {
        found.cValue = lookupSymbolValue(cSt, name);
        found.cSymbolKind = symbolTypeOf(cSt, name);
        getSymbolSection(cSt, name, found.cSection, found.cObjIndex);
    } else {
        lookupPlainSymbol(cSt, name, found.cValue, found.cSymbolKind, found.cSection, found.cObjIndex);
    }
    at(node) = found;
    if (found.cSymbolKind >= kKindMacroS && found.cSymbolKind <= kKindMacroC)
        reportWarning(cSt, kWarnInvalidLabelInOperand, name);
    return node;
}

// "$": the current program address; in object mode a label made for it.
int32_t Parser::here()
{
    bool words = cSt.cCoreType >= 1 && cSt.cCoreType <= 4;
    uint32_t address = words ? cSt.cLocation / 2 : cSt.cLocation;
    if (!cSt.cObjectSwitch)
        return makeNumber(static_cast<int32_t>(address));
    if (cSt.cCurrentSection < 0 || static_cast<size_t>(cSt.cCurrentSection) >= cSt.cSections.size()) {
        reportError(cSt, kErrLabelOutsideSection);
        return makeNumber(static_cast<int32_t>(address));
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, address < 0x10000 ? "%04X" : "%06X", address);
    std::string suffix = std::string("_") + digits;
    std::string section = "_" + cSt.cSections[static_cast<size_t>(cSt.cCurrentSection)].cName;
    // Past 32 characters the section part gives way, never the address.
    if (section.size() + suffix.size() > kMaxSymbolName)
        section.resize(kMaxSymbolName - suffix.size());
    std::string label = section + suffix;
    defineSymbol(cSt, label, kKindAddress, static_cast<int32_t>(address));
    return symbol(label);
}

// One operand token at pos, or a unary operator word (returned in unaryWord).
bool Parser::operand(size_t &pos, size_t to, int32_t &node, Op &unaryWord)
{
    std::string_view text = cText;
    char c = text[pos];
    char next = pos + 1 < to ? text[pos + 1] : '\0';
    if (cSt.cSectionOperand && !symbolStart(c) && c != '$' && c != '(' && c != '-' && c != '+') {
        fail(kErrSectionNameExpected);
        return false;
    }
    if (isDigit(c)) {
        node = number(pos, to);
        return true;
    }
    char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (next == '\'' && (upper == 'B' || upper == 'D' || upper == 'H' || upper == 'O' || upper == 'Q')) {
        size_t close = skipQuoted(text, pos + 1);
        size_t end = close < to ? close : to;
        std::string_view digits = text.substr(pos + 2, end > pos + 2 ? end - pos - 2 : 0);
        if (close >= to)
            reportWarning(cSt, kWarnMissingQuote);
        pos = close < to ? close + 1 : to;
        uint32_t value = upper == 'B'   ? binaryValue(cSt, digits)
                         : upper == 'D' ? decimalValue(cSt, digits)
                         : upper == 'H' ? hexValue(cSt, digits)
                                        : octalValue(cSt, digits);
        node = makeNumber(static_cast<int32_t>(value));
        return true;
    }
    if (next == '\'' && upper == 'A') {
        ++pos;
        node = character(pos, to);
        return true;
    }
    if (c == '\'' || c == '"') {
        node = character(pos, to);
        return true;
    }
    if ((c == '.' && !cSt.cSectionOperand && !symbolStart(next)) || c == '\\') {
        size_t start = ++pos;
        while (pos < to && isDigit(text[pos]))
            ++pos;
        std::string_view digits = text.substr(start, pos - start);
        if (digits.empty())
            reportError(cSt, kErrIllegalDigit, std::string(1, c));
        node = makeNumber(static_cast<int32_t>(c == '.' ? decimalValue(cSt, digits) : octalValue(cSt, digits)));
        return true;
    }
    if (c == '$') {
        ++pos;
        node = here();
        return node != kNone;
    }
    if (symbolStart(c)) {
        size_t start = pos;
        while (pos < to && symbolChar(text[pos]))
            ++pos;
        std::string_view word = text.substr(start, pos - start);
        // The operator words are 3 to 14 letters long and start with one
        // of these letters.
        char head = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
        if (word.size() >= 3 && word.size() <= 14
            && (head == 'L' || head == 'H' || head == 'U' || head == 'P' || head == 'B' || head == 'S')) {
            Op op = unaryWordOf(word);
            if (op != Op::None) {
                unaryWord = op;
                return true;
            }
        }
        node = symbol(word);
        return node != kNone;
    }
    return false;
}

int32_t Parser::parse(size_t from, size_t to)
{
    std::string_view text = cText;
    int32_t root = kNone;
    size_t pos = from;
    while (!cFailed) {
        while (pos < to && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos >= to)
            break;
        char c = text[pos];
        int32_t node = kNone;
        Op unaryWord = Op::None;
        if (operand(pos, to, node, unaryWord)) {
            if (unaryWord != Op::None) {
                addUnary(root, unaryWord, pos, to);
            } else if (node != kNone) {
                addOperand(root, node);
            }
            continue;
        }
        if (cFailed)
            break;
        char second = pos + 1 < to ? text[pos + 1] : '\0';
        if ((c == '<' || c == '>' || c == '&' || c == '|') && second == c) {
            pos += 2;
            addBinary(root, doubleOperator(c), pos, to);
            continue;
        }
        if ((c == '=' || c == '<' || c == '>' || c == '!') && second == '=') {
            pos += 2;
            addBinary(root, comparisonOperator(c), pos, to);
            continue;
        }
        if (c == '(') {
            size_t close = skipParentheses(text, pos);
            if (close >= to) {
                fail(kErrUnmatchedOpen);
                break;
            }
            int32_t group = kNone;
            bool empty = true;
            for (size_t i = pos + 1; i < close && empty; ++i)
                empty = text[i] == ' ' || text[i] == '\t';
            if (!empty)
                group = parse(pos + 1, close);
            if (cFailed || group == kNone || !complete(group)) {
                if (!cFailed)
                    fail(kErrIllegalArgument);
                break;
            }
            at(group).cGroup = true;
            pos = close + 1;
            addOperand(root, group);
            continue;
        }
        if (c == ')') {
            fail(kErrUnmatchedClose);
            break;
        }
        if (c == '*' || c == '/' || c == '&' || c == '|' || c == '^' || c == '%' || c == '<' || c == '>') {
            ++pos;
            addBinary(root, singleOperator(c), pos, to);
            continue;
        }
        if (c == '!' || c == '~') {
            ++pos;
            addUnary(root, singleOperator(c), pos, to);
            continue;
        }
        if (c == '+' || c == '-') {
            bool last = pos + 1 >= to;
            bool blankAfter = !last && (text[pos + 1] == ' ' || text[pos + 1] == '\t');
            bool afterOperand = root != kNone && complete(root);
            ++pos;
            if (last || blankAfter || afterOperand)
                addBinary(root, singleOperator(c), pos, to);
            else
                addUnary(root, singleOperator(c), pos, to);
            continue;
        }
        fail(kErrIllegalCharacter, std::string(1, c));
    }
    if (!cFailed && root != kNone && !complete(root))
        fail(kErrMissingArguments);
    if (cFailed)
        return kNone;
    return root;
}

// ---- Evaluation ----

int32_t shiftLeft(uint32_t value, int32_t count)
{
    if (count < 0)
        return static_cast<int32_t>(value >> ((0u - static_cast<uint32_t>(count)) & 31u));
    return static_cast<int32_t>(value << (static_cast<uint32_t>(count) & 31u));
}

int32_t shiftRight(uint32_t value, int32_t count)
{
    if (count < 0)
        return static_cast<int32_t>(value << ((0u - static_cast<uint32_t>(count)) & 31u));
    return static_cast<int32_t>(value >> (static_cast<uint32_t>(count) & 31u));
}

// a op b for a binary operator; false for a division by zero, which the
// caller reports.
bool applyBinary(Op op, int32_t a, int32_t b, int32_t &result)
{
    uint32_t ua = static_cast<uint32_t>(a);
    uint32_t ub = static_cast<uint32_t>(b);
    switch (op) {
    case Op::Plus:
        result = static_cast<int32_t>(ua + ub);
        return true;
    case Op::Minus:
        result = static_cast<int32_t>(ua - ub);
        return true;
    case Op::Mul:
        result = static_cast<int32_t>(ua * ub);
        return true;
    case Op::Div:
    case Op::Mod:
        if (b == 0)
            return false;
        // The most negative value over -1 wraps to itself, with remainder 0.
        if (b == -1)
            result = op == Op::Div ? static_cast<int32_t>(0u - ua) : 0;
        else
            result = op == Op::Div ? a / b : a % b;
        return true;
    case Op::And:
        result = static_cast<int32_t>(ua & ub);
        return true;
    case Op::Or:
        result = static_cast<int32_t>(ua | ub);
        return true;
    case Op::Xor:
        result = static_cast<int32_t>(ua ^ ub);
        return true;
    case Op::Shl:
        result = shiftLeft(ua, b);
        return true;
    case Op::Shr:
        result = shiftRight(ua, b);
        return true;
    case Op::Lt:
        result = a < b;
        return true;
    case Op::Le:
        result = a <= b;
        return true;
    case Op::Gt:
        result = a > b;
        return true;
    case Op::Ge:
        result = a >= b;
        return true;
    case Op::Eq:
        result = a == b;
        return true;
    case Op::Ne:
        result = a != b;
        return true;
    case Op::LogAnd:
        result = a != 0 && b != 0;
        return true;
    case Op::LogOr:
        result = a != 0 || b != 0;
        return true;
    default:
        result = 0;
        return true;
    }
}

int32_t evaluateNode(AsmState &st, int32_t index)
{
    const Node node = at(index);
    if (node.cKind == NodeKind::Operand)
        return node.cValue;
    Op op = node.cOp;
    if (node.cKind == NodeKind::Unary) {
        int32_t v = evaluateNode(st, node.cRight);
        uint32_t u = static_cast<uint32_t>(v);
        switch (op) {
        case Op::Minus:
            return static_cast<int32_t>(0u - u);
        case Op::Plus:
            return v;
        case Op::Not:
            return v == 0;
        case Op::Complement:
            return static_cast<int32_t>(~u);
        case Op::Low:
            return static_cast<int32_t>(u & 0xFF);
        case Op::High:
        case Op::Page:
        case Op::Bank:
            if (u > 0xFFFF)
                reportMessage(st, kMsgHighOperandTooLarge);
            return static_cast<int32_t>((u >> 8) & 0xFF);
        case Op::Upper:
            return static_cast<int32_t>((u >> 16) & 0xFF);
        default:
            return 0; // the section operators: only the linker knows
        }
    }
    int32_t a = evaluateNode(st, node.cLeft);
    if (op == Op::LogAnd)
        return a != 0 && evaluateNode(st, node.cRight) != 0;
    if (op == Op::LogOr)
        return a != 0 || evaluateNode(st, node.cRight) != 0;
    int32_t b = evaluateNode(st, node.cRight);
    int32_t result;
    if (!applyBinary(op, a, b, result)) {
        reportError(st, kErrDivideByZero);
        return 0;
    }
    return result;
}

// ---- Object mode ----

bool relocatableKind(uint8_t kind)
{
    return kind == kKindAddress || kind == kKindExtern || kind == kKindGlobal || kind == kKindSegment;
}

bool isPlainSymbol(const Node &node)
{
    return node.cKind == NodeKind::Operand && node.cSymbol;
}

bool isAbsoluteOperand(const Node &node)
{
    return node.cKind == NodeKind::Operand && (!node.cSymbol || !relocatableKind(node.cSymbolKind));
}

// The node at index becomes a number.
void replaceByNumber(int32_t index, int32_t value)
{
    at(index) = Node();
    at(index).cValue = value;
}

// Folds label - label of one section and every absolute subtree; true when
// the node is absolute afterwards.
bool fold(AsmState &st, int32_t index)
{
    const Node node = at(index);
    if (node.cKind == NodeKind::Operand)
        return isAbsoluteOperand(node);
    if (node.cKind == NodeKind::Binary && node.cOp == Op::Minus && isPlainSymbol(at(node.cLeft))
        && isPlainSymbol(at(node.cRight))) {
        const Node &left = at(node.cLeft);
        const Node &right = at(node.cRight);
        if (left.cSymbolKind == kKindAddress && right.cSymbolKind == kKindAddress && left.cSection == right.cSection) {
            replaceByNumber(index, static_cast<int32_t>(static_cast<uint32_t>(left.cValue)
                                                        - static_cast<uint32_t>(right.cValue)));
            return true;
        }
    }
    bool absolute = fold(st, node.cRight);
    if (node.cLeft != kNone)
        absolute = fold(st, node.cLeft) && absolute;
    if (absolute)
        replaceByNumber(index, evaluateNode(st, index));
    return absolute;
}

uint16_t relocTypeOf(Op op, uint16_t current)
{
    switch (op) {
    case Op::Low:
    case Op::ScnStartLow:
        return 4;
    case Op::High:
    case Op::ScnStartHigh:
        return 3;
    case Op::Upper:
    case Op::ScnStartUpper:
        return 21;
    case Op::ScnSzLow:
        return 25;
    case Op::ScnSzHigh:
        return 26;
    case Op::ScnSzUpper:
        return 27;
    case Op::ScnEndLow:
        return 28;
    case Op::ScnEndHigh:
        return 29;
    case Op::ScnEndUpper:
        return 30;
    default:
        return current;
    }
}

int32_t relocate(AsmState &st, int32_t index)
{
    uint16_t savedType = st.cRelocType;
    if (at(index).cKind == NodeKind::Unary && relocTypeOf(at(index).cOp, 0) != 0) {
        Op op = at(index).cOp;
        bool upperOrSection = op == Op::Upper || isSectionOperator(op);
        if (upperOrSection && st.cCoreType >= 1 && st.cCoreType <= 4) {
            // The small cores have no upper byte and no section operands.
            reportError(st, kErrOperandTooComplex);
            return 0;
        }
        st.cRelocType = relocTypeOf(op, st.cRelocType);
        index = at(index).cRight;
    }
    const Node &node = at(index);
    const Node *target = nullptr;
    int64_t offset = 0;
    if (isPlainSymbol(node)) {
        target = &node;
    } else if (node.cKind == NodeKind::Unary && node.cOp == Op::Plus && isPlainSymbol(at(node.cRight))) {
        target = &at(node.cRight);
    } else if (node.cKind == NodeKind::Binary && (node.cOp == Op::Plus || node.cOp == Op::Minus)) {
        const Node &left = at(node.cLeft);
        const Node &right = at(node.cRight);
        if (isPlainSymbol(left) && relocatableKind(left.cSymbolKind) && isAbsoluteOperand(right)) {
            target = &left;
            offset = node.cOp == Op::Plus ? int64_t(right.cValue) : -int64_t(right.cValue);
        } else if (node.cOp == Op::Plus && isAbsoluteOperand(left) && isPlainSymbol(right)
                   && relocatableKind(right.cSymbolKind)) {
            target = &right;
            offset = left.cValue;
        }
    }
    if (target && target->cObjIndex >= 0 && offset >= INT32_MIN && offset <= INT32_MAX)
        st.cRelocatable = addRelocation(st, static_cast<uint32_t>(target->cObjIndex), static_cast<int32_t>(offset));
    st.cRelocType = savedType;
    if (!st.cRelocatable && !(target && (offset < -32768 || offset > 32767)))
        reportError(st, kErrOperandTooComplex);
    return 0;
}

int32_t evaluateTree(AsmState &st, std::string_view text, bool relocationAllowed)
{
    st.cRelocatable = false;
    Parser parser(st, text);
    int32_t root = parser.parse(0, text.size());
    if (root == kNone)
        return 0;
    if (!st.cObjectSwitch)
        return evaluateNode(st, root);
    if (fold(st, root))
        return at(root).cValue;
    if (!relocationAllowed) {
        reportError(st, kErrOperandTooComplex);
        return 0;
    }
    return relocate(st, root);
}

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
    if (st.cRadix != kRadixHex && (last == 'B' || last == 'b'))
        return quickDigits(start, runEnd - 1, 2, value);
    if (st.cRadix != kRadixHex && (last == 'D' || last == 'd'))
        return quickDigits(start, runEnd - 1, 10, value);
    uint32_t radix = st.cRadix == kRadixHex ? 16 : st.cRadix == kRadixOctal ? 8 : 10;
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
    if (st.cObjectSwitch && relocatableKind(found->cKind))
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

// The quick route: true with value when it holds, false (nothing changed)
// when the general parser must take the text.
bool quickEvaluate(AsmState &st, std::string_view text, bool relocationAllowed, int32_t &value)
{
    // Section operands and LOCAL forms resolve names in ways of their own.
    if (st.cSectionOperand || st.cPrefixedNames)
        return false;
    QuickUses uses;
    if (!quickScan(st, text, value, uses))
        return false;
    const Symbol *target = uses.cRelocatable;
    if (target && (!relocationAllowed || target->cObjIndex < 0))
        return false;
    st.cRelocatable = false;
    // What the parser's lookups record (only pass 2 with a cross-reference
    // file records anything).
    if (!st.cPass1 && !st.cXrefName.empty())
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

int32_t evaluateGeneralTree(AsmState &st, std::string_view text, bool relocationAllowed)
{
    // The nodes of this evaluation go on top of any in use; the array
    // keeps its room for the next one.
    std::vector<Node> &nodes = tNodes;
    tNodesInUse = &nodes;
    size_t base = nodes.size();
    int32_t value = evaluateTree(st, text, relocationAllowed);
    nodes.resize(base);
    return value;
}

} // namespace

int32_t evaluate(AsmState &st, std::string_view text, bool relocationAllowed)
{
    int32_t value;
    if (quickEvaluate(st, text, relocationAllowed, value))
        return value;
    return evaluateGeneralTree(st, text, relocationAllowed);
}

int32_t evaluateGeneral(AsmState &st, std::string_view text, bool relocationAllowed)
{
    return evaluateGeneralTree(st, text, relocationAllowed);
}

int32_t evaluate(AsmState &st, const std::string &text, bool relocationAllowed)
{
    return evaluate(st, std::string_view(text), relocationAllowed);
}

int32_t evaluate(AsmState &st, const char *text, bool relocationAllowed)
{
    return evaluate(st, std::string_view(text), relocationAllowed);
}
