#ifndef KY_PARSEINLINE_H
#define KY_PARSEINLINE_H

// What the files of the expression evaluator share: the operators, the
// tree's nodes, the character classes and the parser that builds the tree.
// Private to them; the helpers every operand meets are inline here, so the
// files cost no call on the hot path.

#include "NewTypes.h"
#include "Report.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parseImpl {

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

inline constexpr std::string_view kWords[] = {"LOW",          "HIGH",         "UPPER",         "PAGE",        "BANK",
                                       "SCNSZ_LOW",    "SCNSZ_HIGH",   "SCNSZ_UPPER",   "SCNEND_LOW",  "SCNEND_HIGH",
                                       "SCNEND_UPPER", "SCNSTART_LOW", "SCNSTART_HIGH", "SCNSTART_UPPER"};

inline std::string wordOf(Op op)
{
    return std::string(kWords[static_cast<size_t>(op) - static_cast<size_t>(Op::Low)]);
}

inline bool isSectionOperator(Op op)
{
    return op >= Op::ScnSzLow && op <= Op::ScnStartUpper;
}

// An operator word in any case; Op::None for anything else.
inline Op unaryWordOf(std::string_view word)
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
inline int32_t binaryPrecedence(Op op)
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

inline Op singleOperator(char c)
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

inline Op doubleOperator(char c)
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
inline Op comparisonOperator(char c)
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

inline thread_local std::vector<Node> tNodes;
// tNodes, reached without the check a thread_local with a destructor costs
// on every use; evaluate sets it.
inline thread_local std::vector<Node> *tNodesInUse = nullptr;

inline Node &at(int32_t index)
{
    return (*tNodesInUse)[static_cast<size_t>(index)];
}

inline int32_t makeNode()
{
    tNodesInUse->emplace_back();
    return static_cast<int32_t>(tNodesInUse->size() - 1);
}

inline int32_t makeNumber(int32_t value)
{
    int32_t index = makeNode();
    at(index).cValue = value;
    return index;
}

inline bool isOperator(int32_t index)
{
    return at(index).cKind != NodeKind::Operand;
}

inline bool complete(int32_t index)
{
    const Node &node = at(index);
    return node.cKind == NodeKind::Operand || node.cRight != kNone;
}

// Operands and groups take a binary operator above them.
inline int32_t precedenceOf(int32_t index)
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

inline const CharClasses kClasses;

inline bool hasClass(char c, uint8_t mask)
{
    return (kClasses.cOf[static_cast<unsigned char>(c)] & mask) != 0;
}

inline bool isHexDigit(char c)
{
    return hasClass(c, kClassHex);
}

inline bool symbolStart(char c)
{
    return hasClass(c, kClassSymbolStart);
}

inline bool symbolChar(char c)
{
    return hasClass(c, kClassSymbolChar);
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool isOctalDigit(char c)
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

// ---- Evaluation ----

inline int32_t shiftLeft(uint32_t value, int32_t count)
{
    if (count < 0)
        return static_cast<int32_t>(value >> ((0u - static_cast<uint32_t>(count)) & 31u));
    return static_cast<int32_t>(value << (static_cast<uint32_t>(count) & 31u));
}

inline int32_t shiftRight(uint32_t value, int32_t count)
{
    if (count < 0)
        return static_cast<int32_t>(value << ((0u - static_cast<uint32_t>(count)) & 31u));
    return static_cast<int32_t>(value >> (static_cast<uint32_t>(count) & 31u));
}

// a op b for a binary operator; false for a division by zero, which the
// caller reports.
inline bool applyBinary(Op op, int32_t a, int32_t b, int32_t &result)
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

inline bool relocatableKind(uint8_t kind)
{
    return kind == kKindAddress || kind == kKindExtern || kind == kKindGlobal || kind == kKindSegment;
}

// The relocation of an object-mode tree that is not absolute; the value is 0.
int32_t relocate(AsmState &st, int32_t index);

// The quick route: true with value when it holds, false (nothing changed)
// when the general parser must take the text.
bool quickEvaluate(AsmState &st, std::string_view text, bool relocationAllowed, int32_t &value);

} // namespace parseImpl

#endif
