/*
 * Builds the tree for one operand text in a single pass from left to right. The loop in parse asks
 * operand for a value or an operator word and recognises operator characters itself, then hangs
 * each result on the current root through addOperand, addBinary or addUnary. Where an operator
 * needs its right side at once, primary cuts out the next piece of text and calls parse on it, so
 * nested pieces have roots of their own. Nodes go into the evaluator's shared array, which
 * evaluation must have set in tNodesInUse beforehand. A report through fail sets cFailed, which
 * stops parse at every level, while reportError alone lets the parse go on.
 */
#include "Parse.h"

#include "ParseInline.h"
#include "Report.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <cstdio>
#include <string_view>

// The parser: an operand text into a tree of nodes.

namespace parseImpl {

// An operand fits in two places only: as the first root, or in the open right side of a root
// operator. For "2 + 3" the 2 becomes the root, + takes it as its left side, and 3 fills the
// right. In "2 3" the root is already complete, so a missing operator is reported.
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
    // The start lies before the sign, so a leading "-" stays in the text given to parse and
    // becomes a unary node there.
    size_t start = pos;
    if (pos < to && text[pos] == '-')
        ++pos;
    while (pos < to && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (pos < to && text[pos] == '(') {
        // Without a closing bracket the piece runs to the end; parse meets the same bracket again
        // and reports it as unmatched.
        size_t close = skipParentheses(text, pos);
        pos = close < to ? close + 1 : to;
    } else if (pos < to && (text[pos] == '\'' || text[pos] == '"')) {
        size_t close = skipQuoted(text, pos);
        pos = close < to ? close + 1 : to;
    } else {
        while (pos < to && (symbolChar(text[pos]) || text[pos] == '$' || text[pos] == '\\'))
            ++pos;
        // A quote directly after the word belongs to the same piece, which keeps forms such as
        // H'1F' and A'c' whole.
        if (pos < to && text[pos] == '\'') {
            size_t close = skipQuoted(text, pos);
            pos = close < to ? close + 1 : to;
        }
    }
    // Nothing was consumed: the text ended, or another operator stands where an operand is due, as
    // in "~ * 2".
    if (pos == start) {
        fail(kErrMissingArguments);
        return kNone;
    }
    return parse(start, pos);
}

bool Parser::addBinary(int32_t &root, Op op, size_t &pos, size_t to)
{
    // A binary operator needs a finished left side, so both "* 2" and the second operator of "2 *
    // / 3" are refused here.
    if (root == kNone || !complete(root))
        return fail(kErrMissingArguments);
    // Nodes are named by index because makeNode may grow the array and move them. Don't hold a
    // reference from at() across makeNode, primary or anything else that adds nodes.
    int32_t node = makeNode();
    at(node).cKind = NodeKind::Binary;
    at(node).cOp = op;
    at(node).cPrecedence = binaryPrecedence(op);
    // Only the root is compared: X | Y + Z * W is X | ((Y + Z) * W).
    if (precedenceOf(root) >= at(node).cPrecedence) {
        // The right side stays open for the loop in parse to fill. Equal precedence also comes
        // here, which groups to the left: 8 - 3 - 2 is (8 - 3) - 2, or 3.
        at(node).cLeft = root;
        root = node;
        return true;
    }
    // The root's right operand moves down; should the primary fail, the
    // root is left without one.
    at(node).cLeft = at(root).cRight;
    at(root).cRight = kNone;
    // The right operand is read here and not by the loop in parse, because the gap is now one
    // level below the root and addOperand looks only at the root. In 1 + 2 * 3, * (7) binds
    // tighter than + (6): it takes 2 as its left side, primary brings 3, and + receives the
    // product, giving 7.
    int32_t right = primary(pos, to);
    if (right == kNone)
        return false;
    at(node).cRight = right;
    at(root).cRight = node;
    return true;
}

bool Parser::addUnary(int32_t &root, Op op, size_t &pos, size_t to)
{
    // A unary operator stands only where an operand is due: at the start, or in the open right
    // side of the root.
    if (root != kNone && complete(root))
        return fail(kErrMissingArguments);
    bool section = isSectionOperator(op);
    // This is reported without setting cFailed, so the operand is still parsed and the tree still
    // built.
    if (section && !cSt.opt.cObjectSwitch)
        reportError(cSt, kErrOnlyInObjectMode, wordOf(op));
    bool saved = cSt.sym.cSectionOperand;
    // While the flag is set, symbol reads names as section names. It must cover just this operand,
    // so the earlier value goes back before the failure test below, and nested operators find it
    // as they left it.
    if (section)
        cSt.sym.cSectionOperand = true;
    int32_t right = primary(pos, to);
    cSt.sym.cSectionOperand = saved;
    if (right == kNone)
        return false;
    int32_t node = makeNode();
    at(node).cKind = NodeKind::Unary;
    at(node).cOp = op;
    // 8 lies above every binary operator (7 at most) and below operands and groups (9). A
    // following binary operator thus takes the whole unary node: -2 * 3 is (-2) * 3.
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
    // B and D are hex digits, so a binary or decimal suffix is swallowed by the run and cut off
    // below, while H, O and Q stop the run and are seen in next. The run is never empty, since
    // operand calls this only at a digit, which run.back() relies on.
    while (pos < to && isHexDigit(text[pos]))
        ++pos;
    std::string_view run = text.substr(start, pos - start);
    char next = pos < to ? text[pos] : '\0';
    uint32_t value;
    // H is tested before a trailing B or D: 1BH is hex 1B, or 27, while 101B is binary 5. Under
    // the hex radix a trailing B or D is a digit, so 1B alone is 27 as well.
    if (next == 'H' || next == 'h') {
        ++pos;
        value = hexValue(cSt, run);
    } else if (next == 'O' || next == 'o' || next == 'Q' || next == 'q') {
        ++pos;
        value = octalValue(cSt, run);
    } else if (cSt.src.cRadix != kRadixHex && (run.back() == 'B' || run.back() == 'b')) {
        value = binaryValue(cSt, run.substr(0, run.size() - 1));
    } else if (cSt.src.cRadix != kRadixHex && (run.back() == 'D' || run.back() == 'd')) {
        value = decimalValue(cSt, run.substr(0, run.size() - 1));
    } else if (cSt.src.cRadix == kRadixHex) {
        value = hexValue(cSt, run);
    } else if (cSt.src.cRadix == kRadixOctal) {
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
    // With no closing quote the content is all the text up to the end; a quote as the very last
    // character gives empty content.
    std::string_view content = text.substr(pos + 1, end > pos + 1 ? end - pos - 1 : 0);
    if (close >= to)
        reportWarning(cSt, kWarnMissingQuote);
    pos = close < to ? close + 1 : to;
    if (content.empty()) {
        reportError(cSt, kErrIllegalArgument, "expected single character");
        return makeNumber(0);
    }
    if (content[0] != '\\') {
        // Surplus characters are reported, but the first one still gives the value, so the caller
        // gets a node in either case.
        if (content.size() > 1)
            reportError(cSt, kErrIllegalArgument, "expected single character");
        return makeNumber(static_cast<unsigned char>(content[0]));
    }
    if (content.size() == 1) {
        reportError(cSt, kErrIllegalDigit, "\\");
        return makeNumber('\\');
    }
    // One character after the backslash goes to escapeValue even when it is a digit; the octal
    // branch below needs at least two.
    if (content.size() == 2)
        return makeNumber(static_cast<int32_t>(escapeValue(cSt, content[1])));
    size_t used;
    uint32_t value = 0;
    if (isOctalDigit(content[1])) {
        used = 1;
        // Index 0 is the backslash, so used reaches 4 only after three digits. \101 gives 1, then
        // 8, then 65; \10 stops at 3 and is reported, with the value 8 kept.
        while (used <= 3 && used < content.size() && isOctalDigit(content[used])) {
            value = value * 8 + static_cast<uint32_t>(content[used] - '0');
            ++used;
        }
        if (used < 4)
            reportError(cSt, kErrIllegalDigit, "missing octal digits");
    } else if (content[1] == 'x' || content[1] == 'X') {
        // Here the digits start at index 2, after the x, and two of them bring used to 4: \x41 is
        // 65.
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
    // The lookups fill a local node that is then copied in, so no reference into the array is held
    // across their calls.
    Node found;
    found.cSymbol = true;
    if (!cSt.sym.cSectionOperand && !cSt.sym.cPrefixedNames) {
        // Every name resolves to itself: one search, no copy of the name.
        std::string_view name = word;
        lookupPlainSymbol(cSt, name, found.cValue, found.cSymbolKind, found.cSection, found.cObjIndex);
        at(node) = found;
        // A macro name only draws a warning; its node still carries the value that was looked up.
        if (found.cSymbolKind >= kKindMacroS && found.cSymbolKind <= kKindMacroC)
            reportWarning(cSt, kWarnInvalidLabelInOperand, std::string(name));
        return node;
    }
    std::string name(word);
    if (cSt.sym.cSectionOperand) {
        if (!isLegalSymbolName(name, false)) {
            fail(kErrSectionNameExpected);
            return kNone;
        }
        // Section symbols carry a leading dot. The name is checked without it, and the symbol is
        // defined before the lookups below so that they can find it.
        name = "." + name;
        defineSymbol(cSt, name, kKindExtern, 0);
    }
    if (cSt.sym.cPrefixedNames) {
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
    // For these core types the address counts words, so location 0x200 gives 0x100.
    bool words = cSt.proc.cCoreType >= 1 && cSt.proc.cCoreType <= 4;
    uint32_t address = words ? cSt.image.cLocation / 2 : cSt.image.cLocation;
    if (!cSt.opt.cObjectSwitch)
        return makeNumber(static_cast<int32_t>(address));
    // Without a valid current section no label can be made; the error is reported and the plain
    // address serves as the value.
    if (cSt.obj.cCurrentSection < 0 || static_cast<size_t>(cSt.obj.cCurrentSection) >= cSt.obj.cSections.size()) {
        reportError(cSt, kErrLabelOutsideSection);
        return makeNumber(static_cast<int32_t>(address));
    }
    char digits[16];
    // At least four digits, or six from 0x10000 up: section CODE gives _CODE_1234 for 0x1234 and
    // _CODE_012345 for 0x12345.
    std::snprintf(digits, sizeof digits, address < 0x10000 ? "%04X" : "%06X", address);
    std::string suffix = std::string("_") + digits;
    std::string section = "_" + cSt.obj.cSections[static_cast<size_t>(cSt.obj.cCurrentSection)].cName;
    // Past 32 characters the section part gives way, never the address.
    if (section.size() + suffix.size() > kMaxSymbolName)
        section.resize(kMaxSymbolName - suffix.size());
    std::string label = section + suffix;
    defineSymbol(cSt, label, kKindAddress, static_cast<int32_t>(address));
    // The label goes through symbol like a written name, so the node gets its kind and section,
    // which a plain number would lack.
    return symbol(label);
}

// One operand token at pos, or a unary operator word (returned in unaryWord).
bool Parser::operand(size_t &pos, size_t to, int32_t &node, Op &unaryWord)
{
    std::string_view text = cText;
    char c = text[pos];
    char next = pos + 1 < to ? text[pos + 1] : '\0';
    // Signs and brackets are let through because parse handles them; the name itself comes in a
    // nested call, where this test applies again.
    if (cSt.sym.cSectionOperand && !symbolStart(c) && c != '$' && c != '(' && c != '-' && c != '+') {
        fail(kErrSectionNameExpected);
        return false;
    }
    // A number must begin with a decimal digit to get here, so hex FF is written 0FFH.
    if (isDigit(c)) {
        node = number(pos, to);
        return true;
    }
    char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // Tested before names, as these letters could also begin one. B'101' is 5, H'1F' is 31, and
    // O'17' and Q'17' are both 15.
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
    // .12 is decimal 12 and \17 is octal, or 15. A dot before a character that can start a symbol
    // is left for the name branch.
    if ((c == '.' && !cSt.sym.cSectionOperand && !symbolStart(next)) || c == '\\') {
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
                // pos is already past the word, which is where addUnary starts reading its
                // operand.
                unaryWord = op;
                return true;
            }
        }
        node = symbol(word);
        return node != kNone;
    }
    // False with cFailed clear means that no operand starts here and pos has not moved, so parse
    // goes on to try the operators.
    return false;
}

int32_t Parser::parse(size_t from, size_t to)
{
    std::string_view text = cText;
    int32_t root = kNone;
    size_t pos = from;
    // The results of the add functions are ignored below, because each of their failures has set
    // cFailed and ends the loop here.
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
        // Two-character operators come before single ones, or "<<" would be read as two "<". A
        // lone "=" matches no test and ends as an illegal character.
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
            // A failure inside the group has already been reported, so only an empty group, such
            // as "()", gets a report here.
            if (cFailed || group == kNone || !complete(group)) {
                if (!cFailed)
                    fail(kErrIllegalArgument);
                break;
            }
            // The mark raises the group's precedence to 9, so no later operator can split it: (1 +
            // 2) * 3 is 9, where an unmarked + would give way to * and yield 7.
            at(group).cGroup = true;
            pos = close + 1;
            addOperand(root, group);
            continue;
        }
        // Matched brackets are consumed together with their group, so one met here has no opening
        // partner.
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
            // After a complete operand the sign is binary, as in "5 -3". Elsewhere "-3" is unary,
            // but a sign followed by a blank or the end counts as binary, and addBinary then
            // reports the missing left operand.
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
    // Catches a trailing operator, as in "5 +". Blank text has no root and returns kNone without a
    // report, so callers must allow for that.
    if (!cFailed && root != kNone && !complete(root))
        fail(kErrMissingArguments);
    if (cFailed)
        return kNone;
    return root;
}

} // namespace parseImpl
