/*
 * Turns expression text into a 32-bit value, or in object mode into a relocation for the linker.
 * The quick route is tried first; when it declines, the text is parsed into nodes in a shared
 * array, addressed by index. Without object mode the tree is simply computed. In object mode it is
 * first folded, and a tree that is still not a number must reduce to one symbol plus an offset.
 * Callers learn which they got from st.sym.cRelocatable, which describes the latest evaluation.
 */
#include "Parse.h"

#include "ObjFile.h"
#include "ParseInline.h"
#include "Report.h"
#include "SymTab.h"

#include <string_view>
#include <vector>

// The evaluator: a tree's value, or in object mode its relocation, and the
// entry points that try the quick route first.

using namespace parseImpl;

namespace {

// ---- Evaluation ----

int32_t evaluateNode(AsmState &st, int32_t index)
{
    const Node node = at(index);
    if (node.cKind == NodeKind::Operand)
        return node.cValue;
    Op op = node.cOp;
    if (node.cKind == NodeKind::Unary) {
        int32_t v = evaluateNode(st, node.cRight);
        // The arithmetic is done unsigned because negating the smallest int32_t would overflow,
        // which is undefined; here it wraps back to itself.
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
            // All three operators take bits 8 to 15, so anything above 16 bits is lost: 0x12345
            // gives 0x23 and the message.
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
    // The right side is evaluated only if the left does not settle the result, so a zero divisor
    // there is not reported by this call.
    if (op == Op::LogAnd)
        return a != 0 && evaluateNode(st, node.cRight) != 0;
    if (op == Op::LogOr)
        return a != 0 || evaluateNode(st, node.cRight) != 0;
    int32_t b = evaluateNode(st, node.cRight);
    int32_t result;
    // Evaluation carries on with 0 after the error, so an enclosing expression still gets a value.
    if (!applyBinary(op, a, b, result)) {
        reportError(st, kErrDivideByZero);
        return 0;
    }
    return result;
}

// ---- Object mode ----

bool isPlainSymbol(const Node &node)
{
    return node.cKind == NodeKind::Operand && node.cSymbol;
}

// True for a plain number and also for a symbol whose kind does not move at link time, so such
// symbols can serve as offsets.
bool isAbsoluteOperand(const Node &node)
{
    return node.cKind == NodeKind::Operand && (!node.cSymbol || !relocatableKind(node.cSymbolKind));
}

// The node at index becomes a number.
void replaceByNumber(int32_t index, int32_t value)
{
    // The reset has to leave an operand without a symbol, because relocate later tests folded
    // nodes with isAbsoluteOperand. The old children stay in the array, no longer referred to.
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
    // Must come before the children are folded one by one, since each label alone is relocatable.
    // Within one section the distance is fixed wherever the linker puts it: 0x30 - 0x10 is 0x20.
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
    // The call stands first so that the left side is folded even when the right is relocatable. In
    // (2+3)+label this leaves 5+label, a shape relocate accepts.
    if (node.cLeft != kNone)
        absolute = fold(st, node.cLeft) && absolute;
    // The children are already numbers, so this evaluates a single operator and their messages are
    // not reported a second time.
    if (absolute)
        replaceByNumber(index, evaluateNode(st, index));
    return absolute;
}

// Returns the current type for an operator that selects none. Passing 0 therefore doubles as the
// question whether an operator selects a type at all.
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


} // namespace

namespace parseImpl {

// Expects a tree that fold could not turn into a number. One outer operator may choose the
// relocation type; beneath it only label, +label, label+n, label-n and n+label are accepted.
// LOW(label+2) becomes type 4 with offset 2.
int32_t relocate(AsmState &st, int32_t index)
{
    // The operator's type applies to this one relocation, so the previous type is put back below;
    // the early return comes before any change to it.
    uint16_t savedType = st.obj.cRelocType;
    if (at(index).cKind == NodeKind::Unary && relocTypeOf(at(index).cOp, 0) != 0) {
        Op op = at(index).cOp;
        bool upperOrSection = op == Op::Upper || isSectionOperator(op);
        if (upperOrSection && st.proc.cCoreType >= 1 && st.proc.cCoreType <= 4) {
            // The small cores have no upper byte and no section operands.
            reportError(st, kErrOperandTooComplex);
            return 0;
        }
        st.obj.cRelocType = relocTypeOf(op, st.obj.cRelocType);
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
            // Negated in 64 bits, since the opposite of the smallest int32_t does not fit in 32.
            offset = node.cOp == Op::Plus ? int64_t(right.cValue) : -int64_t(right.cValue);
        } else if (node.cOp == Op::Plus && isAbsoluteOperand(left) && isPlainSymbol(right)
                   && relocatableKind(right.cSymbolKind)) {
            target = &right;
            offset = left.cValue;
        }
    }
    if (target && target->cObjIndex >= 0 && offset >= INT32_MIN && offset <= INT32_MAX)
        st.sym.cRelocatable = addRelocation(st, static_cast<uint32_t>(target->cObjIndex), static_cast<int32_t>(offset));
    st.obj.cRelocType = savedType;
    if (!st.sym.cRelocatable && !(target && (offset < -32768 || offset > 32767)))
        reportError(st, kErrOperandTooComplex);
    // The value is left to the linker; the offset travels in the relocation, not in the word.
    return 0;
}

} // namespace parseImpl

namespace {

int32_t evaluateTree(AsmState &st, std::string_view text, bool relocationAllowed)
{
    // Cleared first, so the flag left by an earlier operand can't mark an absolute result as
    // relocatable.
    st.sym.cRelocatable = false;
    Parser parser(st, text);
    int32_t root = parser.parse(0, text.size());
    if (root == kNone)
        return 0;
    if (!st.opt.cObjectSwitch)
        return evaluateNode(st, root);
    // Folding rewrites the tree in place, so on success the root node itself holds the number.
    if (fold(st, root))
        return at(root).cValue;
    if (!relocationAllowed) {
        reportError(st, kErrOperandTooComplex);
        return 0;
    }
    return relocate(st, root);
}

int32_t evaluateGeneralTree(AsmState &st, std::string_view text, bool relocationAllowed)
{
    // The nodes of this evaluation go on top of any in use; the array
    // keeps its room for the next one.
    std::vector<Node> &nodes = tNodes;
    tNodesInUse = &nodes;
    // Node indexes are valid only until the resize below, so the result has to be fetched before
    // it. Cutting back to this size, not to zero, spares nodes that were there before.
    size_t base = nodes.size();
    int32_t value = evaluateTree(st, text, relocationAllowed);
    nodes.resize(base);
    return value;
}

} // namespace

int32_t evaluate(AsmState &st, std::string_view text, bool relocationAllowed)
{
    int32_t value;
    // The value is set only when this returns true; otherwise the general parser starts again from
    // the same text.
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

// Needed for string literals: a const char pointer converts equally well to std::string and
// std::string_view, so the call would be ambiguous. The pointer must not be null, as the view
// measures its length.
int32_t evaluate(AsmState &st, const char *text, bool relocationAllowed)
{
    return evaluate(st, std::string_view(text), relocationAllowed);
}
