/*
 * Turns the text of an expression into a 32-bit value or, in object mode, a relocation. Parser
 * reads from left to right and hangs operands and operators onto one root node, calling itself for
 * groups and single operands. Outside object mode the tree is then evaluated at once; in object
 * mode fold first reduces the parts whose value is known, and relocate matches the rest against
 * the few forms it accepts. Some results travel through AsmState: cRelocatable takes the outcome
 * of addRelocation, while cSectionOperand and cRelocType are set for a while and then put back.
 */
#include "Parse.h"

#include "Lister.h"
#include "ObjFile.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <memory>
#include <vector>

namespace {

enum class NodeKind { Operand, Binary, Unary };

// A unary operator uses cRight alone. A binary operator may stand with cRight empty while it waits
// for its right operand; a finished tree has no such gap.
struct Node
{
    NodeKind cKind = NodeKind::Operand;
    // Operand.
    int32_t cValue = 0;
    std::string cSymbol; // empty for a number
    uint8_t cSymbolKind = 47;
    // -1 stands for no section and, below, no object index; relocate needs an index of 0 or more.
    int32_t cSection = -1;
    int32_t cObjIndex = -1;
    bool cGroup = false; // a parenthesised group: never split
    // Operator.
    std::string cOp;
    int32_t cPrecedence = 0;
    std::unique_ptr<Node> cLeft;
    std::unique_ptr<Node> cRight;

    // Nodes come and go by the thousand per second: they are recycled
    // rather than handed back to the heap.
    static void *operator new(size_t size);
    static void operator delete(void *node, size_t size);

    bool isOperator() const { return cKind != NodeKind::Operand; }
    // The left side is set when a binary operator is attached, so the right side alone decides.
    bool complete() const { return cKind == NodeKind::Operand || cRight != nullptr; }
    // Operands and groups take a binary operator above them.
    int32_t precedence() const { return cKind == NodeKind::Operand || cGroup ? 9 : cPrecedence; }
};

using NodePtr = std::unique_ptr<Node>;

// The nodes given back, owned here until the thread ends.
class NodePool
{
public:
    NodePool() = default;
    // A copy would hold the same blocks and free them twice.
    NodePool(const NodePool &) = delete;
    NodePool &operator=(const NodePool &) = delete;
    ~NodePool()
    {
        for (void *node : cFree)
            ::operator delete(node);
    }

    // Hands out the block given back last, or a fresh one when none is kept. Other sizes bypass
    // the pool, as its blocks hold exactly one Node.
    void *take(size_t size)
    {
        if (size != sizeof(Node) || cFree.empty())
            return ::operator new(size);
        void *node = cFree.back();
        cFree.pop_back();
        return node;
    }

    void give(void *node, size_t size)
    {
        // At most 4096 blocks are kept, so one huge expression does not hold on to all its memory.
        if (size != sizeof(Node) || cFree.size() >= kKept) {
            ::operator delete(node);
            return;
        }
        cFree.push_back(node);
    }

private:
    static const size_t kKept = 4096;
    std::vector<void *> cFree;
};

// One pool for each thread needs no lock; a node lands in the pool of the thread that deletes it.
thread_local NodePool tNodePool;

void *Node::operator new(size_t size)
{
    return tNodePool.take(size);
}

void Node::operator delete(void *node, size_t size)
{
    tNodePool.give(node, size);
}

// operand checks the length and first letter of a word before searching here, so a word added to
// this list must pass that check or widen it.
const char *const kUnaryWords[] = {"LOW",          "HIGH",         "UPPER",         "PAGE",        "BANK",
                                   "SCNSZ_LOW",    "SCNSZ_HIGH",   "SCNSZ_UPPER",   "SCNEND_LOW",  "SCNEND_HIGH",
                                   "SCNEND_UPPER", "SCNSTART_LOW", "SCNSTART_HIGH", "SCNSTART_UPPER"};

bool isUnaryWord(const std::string &upper)
{
    for (const char *word : kUnaryWords)
        if (upper == word)
            return true;
    return false;
}

bool isSectionOperator(const std::string &op)
{
    return op.compare(0, 3, "SCN") == 0;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// Builds the tree of one expression. The nested parse calls share cFailed, so a failure deep in a
// group also stops the loops around it. Nothing clears the flag, hence a new Parser for each
// expression.
class Parser
{
public:
    Parser(AsmState &st) : cSt(st) {}

    // Parses text[from, to) into a tree; null when the tree could not be
    // built (reported).
    NodePtr parse(const std::string &text, size_t from, size_t to);
    bool failed() const { return cFailed; }

private:
    // Returns false so that callers can pass it straight on. Code that calls reportError directly
    // lets parsing continue and may report more.
    bool fail(int32_t n, const std::string &argument = std::string())
    {
        reportError(cSt, n, argument);
        cFailed = true;
        return false;
    }

    bool addOperand(NodePtr &root, NodePtr operand);
    bool addBinary(NodePtr &root, const std::string &op, const std::string &text, size_t &pos, size_t to);
    bool addUnary(NodePtr &root, const std::string &op, const std::string &text, size_t &pos, size_t to);
    NodePtr primary(const std::string &text, size_t &pos, size_t to);
    bool operand(const std::string &text, size_t &pos, size_t to, NodePtr &node, std::string &unaryWord);
    NodePtr number(const std::string &text, size_t &pos, size_t to);
    NodePtr character(const std::string &text, size_t &pos, size_t to, char quote);
    NodePtr symbol(const std::string &name);
    NodePtr here();

    AsmState &cSt;
    bool cFailed = false;
};

NodePtr makeNumber(int32_t value)
{
    NodePtr node = std::make_unique<Node>();
    node->cValue = value;
    return node;
}

// Just the root can have an open right side, because nodes below it are finished when attached.
// Two operands in a row, as in A B, have nowhere to go and give error 12.
bool Parser::addOperand(NodePtr &root, NodePtr operand)
{
    if (!root) {
        root = std::move(operand);
        return true;
    }
    if (root->isOperator() && !root->cRight) {
        root->cRight = std::move(operand);
        return true;
    }
    return fail(12);
}

// The next primary: an optional "-", then a parenthesised group, or a word
// or number with an optional quoted part; parsed as an expression of its own.
NodePtr Parser::primary(const std::string &text, size_t &pos, size_t to)
{
    while (pos < to && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    size_t start = pos;
    // The minus is part of the range handed to the nested parse, which takes it as a sign when the
    // operand follows directly.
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
        while (pos < to && (isSymbolChar(text[pos]) || text[pos] == '$' || text[pos] == '\\'))
            ++pos;
        if (pos < to && text[pos] == '\'') {
            size_t close = skipQuoted(text, pos);
            pos = close < to ? close + 1 : to;
        }
    }
    // parse would return null for an empty range without a report, so it is refused here.
    if (pos == start) {
        fail(28);
        return nullptr;
    }
    return parse(text, start, pos);
}

bool Parser::addBinary(NodePtr &root, const std::string &op, const std::string &text, size_t &pos, size_t to)
{
    if (!root || !root->complete())
        return fail(28);
    NodePtr node = std::make_unique<Node>();
    node->cKind = NodeKind::Binary;
    node->cOp = op;
    node->cPrecedence = operatorPrecedence(op);
    // Only the root is compared: X | Y + Z * W is X | ((Y + Z) * W).
    if (root->precedence() >= node->cPrecedence) {
        // The root binds at least as tightly and becomes the left operand. Equal precedence
        // therefore groups from the left: 8 - 3 - 2 is (8 - 3) - 2, or 3. The new root's right
        // side stays open for the next operand.
        node->cLeft = std::move(root);
        root = std::move(node);
        return true;
    }
    // The new operator binds tighter and takes over the root's right operand: in 1 | 2 + 3 the
    // root | keeps 1 and gets 2 + 3. Its own right operand is read at once, since addOperand fills
    // gaps at the root alone.
    node->cLeft = std::move(root->cRight);
    node->cRight = primary(text, pos, to);
    if (!node->cRight)
        return false;
    root->cRight = std::move(node);
    return true;
}

bool Parser::addUnary(NodePtr &root, const std::string &op, const std::string &text, size_t &pos, size_t to)
{
    if (root && root->complete())
        return fail(28);
    NodePtr node = std::make_unique<Node>();
    node->cKind = NodeKind::Unary;
    node->cOp = op;
    node->cPrecedence = 8;
    bool section = isSectionOperator(op);
    if (section && !cSt.cObjectSwitch)
        reportError(cSt, 49, op);
    // Names under a section operator mean sections, and symbol and operand check this flag while
    // reading them. It is put back before the null test, so a failed parse leaves it as found.
    bool saved = cSt.cSectionOperand;
    if (section)
        cSt.cSectionOperand = true;
    node->cRight = primary(text, pos, to);
    cSt.cSectionOperand = saved;
    if (!node->cRight)
        return false;
    if (!root)
        root = std::move(node);
    else
        root->cRight = std::move(node);
    return true;
}

NodePtr Parser::number(const std::string &text, size_t &pos, size_t to)
{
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
    // The run swallows a closing B or D, while H, O and Q end it. 1FH is run 1F with suffix H,
    // giving 31. 101B is binary 5, except under radix hex, where B is a digit and the value is
    // 0x101B. The first character is a decimal digit, so cutting a suffix leaves at least one
    // character.
    std::string run = text.substr(start, pos - start);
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

// 'c', "c" or A'c': the character's code, escapes included.
NodePtr Parser::character(const std::string &text, size_t &pos, size_t to, char quote)
{
    size_t close = skipQuoted(text, pos);
    size_t end = close < to ? close : to;
    std::string content = text.substr(pos + 1, end > pos + 1 ? end - pos - 1 : 0);
    if (close >= to)
        reportWarning(cSt, 9);
    pos = close < to ? close + 1 : to;
    (void)quote;
    // Bad contents are reported without setting cFailed, so the surrounding expression is still
    // parsed.
    if (content.empty()) {
        reportError(cSt, 24, "expected single character");
        return makeNumber(0);
    }
    if (content[0] != '\\') {
        if (content.size() > 1)
            reportError(cSt, 24, "expected single character");
        return makeNumber(static_cast<unsigned char>(content[0]));
    }
    if (content.size() == 1) {
        reportError(cSt, 7, "\\");
        return makeNumber('\\');
    }
    if (content.size() == 2)
        return makeNumber(static_cast<int32_t>(escapeValue(cSt, content[1])));
    // used counts the characters consumed, backslash included. \101 takes it from 1 to 4 and gives
    // 65; \x41 takes it from 2 to 4 and also gives 65. Stopping short means missing digits, and
    // characters left over give error 24.
    size_t used;
    uint32_t value = 0;
    if (isOctalDigit(content[1])) {
        used = 1;
        while (used <= 3 && used < content.size() && isOctalDigit(content[used])) {
            value = value * 8 + static_cast<uint32_t>(content[used] - '0');
            ++used;
        }
        if (used < 4)
            reportError(cSt, 7, "missing octal digits");
    } else if (content[1] == 'x' || content[1] == 'X') {
        used = 2;
        while (used < 4 && used < content.size() && isHexDigit(content[used]))
            ++used;
        if (used < 4)
            reportError(cSt, 7, "missing hexadecimal digits");
        value = hexValue(cSt, content.substr(2, used - 2));
    } else {
        reportError(cSt, 8, "\\");
        return makeNumber(0);
    }
    if (used < content.size())
        reportError(cSt, 24, "expected single character");
    return makeNumber(static_cast<int32_t>(value));
}

NodePtr Parser::symbol(const std::string &word)
{
    std::string name = word;
    // Under a section operator the word names a section: data becomes .data and is entered as an
    // external symbol before the lookups below.
    if (cSt.cSectionOperand) {
        if (!isLegalSymbolName(name, false)) {
            fail(62);
            return nullptr;
        }
        name = "." + name;
        defineSymbol(cSt, name, kKindExtern, 0);
    }
    NodePtr node = std::make_unique<Node>();
    // Both branches fill value, kind, section and object index; fold and relocate depend on them.
    if (cSt.cPrefixedNames) {
        node->cValue = lookupSymbolValue(cSt, name);
        node->cSymbol = name;
        node->cSymbolKind = symbolTypeOf(cSt, name);
        getSymbolSection(cSt, name, node->cSection, node->cObjIndex);
    } else {
        lookupPlainSymbol(cSt, name, node->cValue, node->cSymbolKind, node->cSection, node->cObjIndex);
        node->cSymbol = name;
    }
    if (node->cSymbolKind >= kKindMacroS && node->cSymbolKind <= kKindMacroC)
        reportWarning(cSt, 25, name);
    return node;
}

// "$": the current program address; in object mode a label made for it.
NodePtr Parser::here()
{
    // Core types 1 to 4 count in words, so byte location 0x20 is address 0x10.
    bool words = cSt.cCoreType >= 1 && cSt.cCoreType <= 4;
    uint32_t address = words ? cSt.cLocation / 2 : cSt.cLocation;
    if (!cSt.cObjectSwitch)
        return makeNumber(static_cast<int32_t>(address));
    // Without a current section there is no name to build the label from, so the bare address is
    // used after error 50.
    if (cSt.cCurrentSection < 0 || static_cast<size_t>(cSt.cCurrentSection) >= cSt.cSections.size()) {
        reportError(cSt, 50);
        return makeNumber(static_cast<int32_t>(address));
    }
    char digits[16];
    // In a section called code, address 0x10 gives the label _code_0010. Addresses from 0x10000 on
    // take at least six digits.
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
bool Parser::operand(const std::string &text, size_t &pos, size_t to, NodePtr &node, std::string &unaryWord)
{
    // Returns false with pos unmoved when no operand starts here, and parse then tries an
    // operator; after a real failure cFailed is set as well. The quoted forms such as B'101' are
    // tested before names, because their letter could also start a name.
    char c = text[pos];
    char next = pos + 1 < to ? text[pos + 1] : '\0';
    if (cSt.cSectionOperand && !isSymbolStart(c) && c != '$' && c != '(' && c != '-' && c != '+') {
        fail(62);
        return false;
    }
    if (isDigit(c)) {
        node = number(text, pos, to);
        return true;
    }
    char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (next == '\'' && (upper == 'B' || upper == 'D' || upper == 'H' || upper == 'O' || upper == 'Q')) {
        size_t close = skipQuoted(text, pos + 1);
        size_t end = close < to ? close : to;
        std::string digits = text.substr(pos + 2, end > pos + 2 ? end - pos - 2 : 0);
        if (close >= to)
            reportWarning(cSt, 9);
        pos = close < to ? close + 1 : to;
        // B'101' is 5, H'1F' is 31, and O'17' and Q'17' are both 15.
        uint32_t value = upper == 'B'   ? binaryValue(cSt, digits)
                         : upper == 'D' ? decimalValue(cSt, digits)
                         : upper == 'H' ? hexValue(cSt, digits)
                                        : octalValue(cSt, digits);
        node = makeNumber(static_cast<int32_t>(value));
        return true;
    }
    if (next == '\'' && upper == 'A') {
        ++pos;
        node = character(text, pos, to, '\'');
        return true;
    }
    if (c == '\'' || c == '"') {
        node = character(text, pos, to, c);
        return true;
    }
    // .25 is decimal 25 and \17 is octal, 15. A dot followed by the start of a name, as in .text,
    // is left for the tests below.
    if ((c == '.' && !cSt.cSectionOperand && !isSymbolStart(next)) || c == '\\') {
        size_t start = ++pos;
        while (pos < to && isDigit(text[pos]))
            ++pos;
        std::string digits = text.substr(start, pos - start);
        if (digits.empty())
            reportError(cSt, 7, std::string(1, c));
        node = makeNumber(static_cast<int32_t>(c == '.' ? decimalValue(cSt, digits) : octalValue(cSt, digits)));
        return true;
    }
    if (c == '$') {
        ++pos;
        node = here();
        return node != nullptr;
    }
    if (isSymbolStart(c)) {
        size_t start = pos;
        while (pos < to && isSymbolChar(text[pos]))
            ++pos;
        std::string word = text.substr(start, pos - start);
        // The operator words are 3 to 14 letters long and start with one
        // of these letters.
        char head = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
        if (word.size() >= 3 && word.size() <= 14
            && (head == 'L' || head == 'H' || head == 'U' || head == 'P' || head == 'B' || head == 'S')) {
            std::string wordUpper = upperCase(word);
            if (isUnaryWord(wordUpper)) {
                unaryWord = wordUpper;
                return true;
            }
        }
        node = symbol(word);
        return node != nullptr;
    }
    return false;
}

// Repeats one step until the range is used up or cFailed is set: take an operand if one starts
// here, otherwise an operator. An operator that needs its right side at once reads it through
// primary, which moves pos past it; otherwise the next turn supplies it. A blank range gives null
// without a report.
NodePtr Parser::parse(const std::string &text, size_t from, size_t to)
{
    NodePtr root;
    size_t pos = from;
    while (!cFailed) {
        while (pos < to && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos >= to)
            break;
        char c = text[pos];
        NodePtr node;
        std::string unaryWord;
        if (operand(text, pos, to, node, unaryWord)) {
            if (!unaryWord.empty()) {
                addUnary(root, unaryWord, text, pos, to);
            } else if (node) {
                addOperand(root, std::move(node));
            }
            continue;
        }
        if (cFailed)
            break;
        char second = pos + 1 < to ? text[pos + 1] : '\0';
        // Tested before the single characters, or << would be read as two < and != as a unary !. A
        // lone = matches none of the operators and ends in error 8.
        bool twoCharacters = ((c == '<' || c == '>' || c == '&' || c == '|') && second == c)
            || ((c == '=' || c == '<' || c == '>' || c == '!') && second == '=');
        if (twoCharacters) {
            std::string two = text.substr(pos, 2);
            pos += 2;
            addBinary(root, two, text, pos, to);
            continue;
        }
        if (c == '(') {
            size_t close = skipParentheses(text, pos);
            if (close >= to) {
                fail(9);
                break;
            }
            NodePtr group;
            bool empty = true;
            for (size_t i = pos + 1; i < close; ++i)
                empty = empty && (text[i] == ' ' || text[i] == '\t');
            if (!empty)
                group = parse(text, pos + 1, close);
            if (cFailed || !group || !group->complete()) {
                if (!cFailed)
                    fail(24);
                break;
            }
            // From here on the group ranks 9 like an operand, so a later operator wraps it whole
            // instead of taking its right side.
            group->cGroup = true;
            pos = close + 1;
            addOperand(root, std::move(group));
            continue;
        }
        if (c == ')') {
            fail(10);
            break;
        }
        if (c == '*' || c == '/' || c == '&' || c == '|' || c == '^' || c == '%' || c == '<' || c == '>') {
            ++pos;
            addBinary(root, std::string(1, c), text, pos, to);
            continue;
        }
        if (c == '!' || c == '~') {
            ++pos;
            addUnary(root, std::string(1, c), text, pos, to);
            continue;
        }
        if (c == '+' || c == '-') {
            // In A - 1 the minus follows an operand and is binary. In A * -5 it follows an
            // operator and touches the 5, so it is a sign. A blank after it makes it binary again,
            // so A * - 5 fails with error 28.
            bool last = pos + 1 >= to;
            bool blankAfter = !last && (text[pos + 1] == ' ' || text[pos + 1] == '\t');
            bool afterOperand = root && root->complete();
            ++pos;
            if (last || blankAfter || afterOperand)
                addBinary(root, std::string(1, c), text, pos, to);
            else
                addUnary(root, std::string(1, c), text, pos, to);
            continue;
        }
        fail(8, std::string(1, c));
    }
    if (!cFailed && root && !root->complete())
        fail(28);
    if (cFailed)
        return nullptr;
    return root;
}

// ---- Evaluation ----

int32_t shiftLeft(uint32_t value, int32_t count)
{
    // A negative count shifts the other way, and counts work modulo 32, so 33 shifts by 1. The
    // mask keeps the shift within what C++ defines, and the unsigned negation also copes with the
    // most negative count.
    if (count < 0)
        return static_cast<int32_t>(value >> ((0u - static_cast<uint32_t>(count)) & 31u));
    return static_cast<int32_t>(value << (static_cast<uint32_t>(count) & 31u));
}

int32_t shiftRight(uint32_t value, int32_t count)
{
    if (count < 0)
        return static_cast<int32_t>(value << ((0u - static_cast<uint32_t>(count)) & 31u));
    // Zeros move in from the left whatever the sign: 0xFFFFFFFF >> 28 is 15.
    return static_cast<int32_t>(value >> (static_cast<uint32_t>(count) & 31u));
}

// Works from the leaves up. Sums, products and negation are done unsigned, so they wrap at 32 bits
// instead of overflowing.
int32_t evaluateNode(AsmState &st, const Node &node)
{
    if (node.cKind == NodeKind::Operand)
        return node.cValue;
    const std::string &op = node.cOp;
    if (node.cKind == NodeKind::Unary) {
        int32_t v = evaluateNode(st, *node.cRight);
        uint32_t u = static_cast<uint32_t>(v);
        if (op == "-")
            return static_cast<int32_t>(0u - u);
        if (op == "+")
            return v;
        if (op == "!")
            return v == 0;
        if (op == "~")
            return static_cast<int32_t>(~u);
        // For 0x12345, LOW is 0x45, HIGH 0x23 and UPPER 0x01. HIGH, PAGE and BANK also give
        // message 11 there, since the value needs more than 16 bits.
        if (op == "LOW")
            return static_cast<int32_t>(u & 0xFF);
        if (op == "HIGH" || op == "PAGE" || op == "BANK") {
            if (u > 0xFFFF)
                reportMessage(st, 11);
            return static_cast<int32_t>((u >> 8) & 0xFF);
        }
        if (op == "UPPER")
            return static_cast<int32_t>((u >> 16) & 0xFF);
        return 0; // the section operators: only the linker knows
    }
    int32_t a = evaluateNode(st, *node.cLeft);
    // The right side is evaluated just when it decides the result, so 0 && (1 / 0) reports no
    // division by zero in this walk.
    if (op == "&&")
        return a != 0 && evaluateNode(st, *node.cRight) != 0;
    if (op == "||")
        return a != 0 || evaluateNode(st, *node.cRight) != 0;
    int32_t b = evaluateNode(st, *node.cRight);
    uint32_t ua = static_cast<uint32_t>(a);
    uint32_t ub = static_cast<uint32_t>(b);
    if (op == "+")
        return static_cast<int32_t>(ua + ub);
    if (op == "-")
        return static_cast<int32_t>(ua - ub);
    if (op == "*")
        return static_cast<int32_t>(ua * ub);
    if (op == "/" || op == "%") {
        if (b == 0) {
            reportError(st, 14);
            return 0;
        }
        // The most negative value over -1 wraps to itself, with remainder 0.
        if (b == -1)
            return op == "/" ? static_cast<int32_t>(0u - ua) : 0;
        return op == "/" ? a / b : a % b;
    }
    if (op == "&")
        return static_cast<int32_t>(ua & ub);
    if (op == "|")
        return static_cast<int32_t>(ua | ub);
    if (op == "^")
        return static_cast<int32_t>(ua ^ ub);
    if (op == "<<")
        return shiftLeft(ua, b);
    if (op == ">>")
        return shiftRight(ua, b);
    // Comparisons are signed: 0xFFFFFFFF counts as -1 and is less than 0.
    if (op == "<")
        return a < b;
    if (op == "<=")
        return a <= b;
    if (op == ">")
        return a > b;
    if (op == ">=")
        return a >= b;
    if (op == "==")
        return a == b;
    if (op == "!=")
        return a != b;
    return 0;
}

// ---- Object mode ----

bool relocatableKind(uint8_t kind)
{
    return kind == kKindAddress || kind == kKindExtern || kind == kKindGlobal || kind == kKindSegment;
}

bool isPlainSymbol(const Node &node)
{
    return node.cKind == NodeKind::Operand && !node.cSymbol.empty();
}

bool isAbsoluteOperand(const Node &node)
{
    return node.cKind == NodeKind::Operand && (node.cSymbol.empty() || !relocatableKind(node.cSymbolKind));
}

// Folds label - label of one section and every absolute subtree; true when
// the node is absolute afterwards.
bool fold(AsmState &st, NodePtr &node)
{
    if (node->cKind == NodeKind::Operand)
        return isAbsoluteOperand(*node);
    // The distance between two labels stays the same wherever their section ends up: 0x120 - 0x100
    // is 0x20. Labels of different sections and external symbols give no such constant.
    if (node->cKind == NodeKind::Binary && node->cOp == "-" && isPlainSymbol(*node->cLeft)
        && isPlainSymbol(*node->cRight) && node->cLeft->cSymbolKind == kKindAddress
        && node->cRight->cSymbolKind == kKindAddress && node->cLeft->cSection == node->cRight->cSection) {
        node = makeNumber(static_cast<int32_t>(static_cast<uint32_t>(node->cLeft->cValue)
                                               - static_cast<uint32_t>(node->cRight->cValue)));
        return true;
    }
    // The left side is folded even when the right one is not absolute, thanks to the order around
    // &&. In (2 * 3) + ext it becomes 6, which relocate needs, as it accepts operands there and
    // not subtrees.
    bool absolute = fold(st, node->cRight);
    if (node->cLeft)
        absolute = fold(st, node->cLeft) && absolute;
    if (absolute)
        node = makeNumber(evaluateNode(st, *node));
    return absolute;
}

// An operator missing from the table leaves the type unchanged; relocate passes 0 to learn whether
// one is listed.
uint16_t relocTypeOf(const std::string &op, uint16_t current)
{
    static const struct
    {
        const char *cOp;
        uint16_t cType;
    } types[] = {{"LOW", 4},          {"SCNSTART_LOW", 4},  {"HIGH", 3},          {"SCNSTART_HIGH", 3},
                 {"UPPER", 21},       {"SCNSTART_UPPER", 21}, {"SCNSZ_LOW", 25},  {"SCNSZ_HIGH", 26},
                 {"SCNSZ_UPPER", 27}, {"SCNEND_LOW", 28},   {"SCNEND_HIGH", 29},  {"SCNEND_UPPER", 30}};
    for (const auto &entry : types)
        if (op == entry.cOp)
            return entry.cType;
    return current;
}

// Accepts symbol, +symbol, symbol + n, symbol - n and n + symbol, optionally under one operator
// from the relocTypeOf table. The return value is 0 in each case; the outcome shows in
// cRelocatable.
int32_t relocate(AsmState &st, const Node *node)
{
    uint16_t savedType = st.cRelocType;
    if (node->cKind == NodeKind::Unary && relocTypeOf(node->cOp, 0) != 0) {
        bool upperOrSection = node->cOp == "UPPER" || isSectionOperator(node->cOp);
        if (upperOrSection && st.cCoreType >= 1 && st.cCoreType <= 4) {
            // The small cores have no upper byte and no section operands.
            reportError(st, 51);
            return 0;
        }
        st.cRelocType = relocTypeOf(node->cOp, st.cRelocType);
        node = node->cRight.get();
    }
    const Node *target = nullptr;
    int64_t offset = 0;
    if (isPlainSymbol(*node)) {
        target = node;
    } else if (node->cKind == NodeKind::Unary && node->cOp == "+" && isPlainSymbol(*node->cRight)) {
        target = node->cRight.get();
    } else if (node->cKind == NodeKind::Binary && (node->cOp == "+" || node->cOp == "-")) {
        const Node &left = *node->cLeft;
        const Node &right = *node->cRight;
        if (isPlainSymbol(left) && relocatableKind(left.cSymbolKind) && isAbsoluteOperand(right)) {
            target = &left;
            // 64 bits can hold the negated most negative constant, 2147483648, which the range
            // test below then turns down before the cast.
            offset = node->cOp == "+" ? int64_t(right.cValue) : -int64_t(right.cValue);
        } else if (node->cOp == "+" && isAbsoluteOperand(left) && isPlainSymbol(right)
                   && relocatableKind(right.cSymbolKind)) {
            target = &right;
            offset = left.cValue;
        }
    }
    if (target && target->cObjIndex >= 0 && offset >= INT32_MIN && offset <= INT32_MAX)
        st.cRelocatable = addRelocation(st, static_cast<uint32_t>(target->cObjIndex), static_cast<int32_t>(offset));
    st.cRelocType = savedType;
    // Error 51 covers forms that could not be relocated. A target whose offset lies outside -32768
    // to 32767 is left out of this report.
    if (!st.cRelocatable && !(target && (offset < -32768 || offset > 32767)))
        reportError(st, 51);
    return 0;
}

} // namespace

int32_t evaluate(AsmState &st, const std::string &text, bool relocationAllowed)
{
    // Cleared first, because the early returns below do not touch it and an earlier expression may
    // have set it.
    st.cRelocatable = false;
    Parser parser(st);
    NodePtr root = parser.parse(text, 0, text.size());
    if (!root)
        return 0;
    if (!st.cObjectSwitch)
        return evaluateNode(st, *root);
    // On success root is a single operand, and its cValue is the result.
    if (fold(st, root))
        return root->cValue;
    if (!relocationAllowed) {
        reportError(st, 51);
        return 0;
    }
    return relocate(st, root.get());
}
