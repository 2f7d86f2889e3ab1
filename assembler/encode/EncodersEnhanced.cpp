// The encoders of core type 7 (16-bit words, byte-addressed program
// memory), with the indexed register operands of the extended mode.

#include "CodeGen.h"
#include "EncoderKit.h"
#include "Mapper.h"
#include "Report.h"
#include "ToolBox.h"

#include <cstring>

namespace {

bool named(const OpcodeRow &row, const char *name)
{
    // Most rows differ in the first two letters; the names hold at least one
    // letter and their terminator.
    return row.cName[0] == name[0] && row.cName[1] == name[1] && std::strcmp(row.cName, name) == 0;
}

// The K-form rows with an encoding of their own; their opcodes tell them
// from the literal rows before their names are compared.
bool movlbRow(const OpcodeRow &row)
{
    return row.cBase == 0x0100 && named(row, "MOVLB");
}

bool ulnkRow(const OpcodeRow &row)
{
    // The mask ignores bit 8 and the low six bits, so 0xE8C0 and 0xE9C0 both pass and the name
    // decides.
    return (row.cBase & 0xFEC0) == 0xE8C0 && (named(row, "ADDULNK") || named(row, "SUBULNK"));
}

// Removes the brackets of an indexed operand into stripped and points text
// at it; true when it had any.
bool stripBrackets(AsmState &st, std::string_view &text, std::string &stripped)
{
    // Each bracket in the text is dropped, wherever it stands, so "[5]" becomes "5". A lone
    // bracket is reported but still counts as an indexed operand. Without any bracket, text and
    // stripped stay untouched.
    size_t left = text.find('[');
    size_t right = text.find(']');
    if (left == std::string_view::npos && right == std::string_view::npos)
        return false;
    if (left == std::string_view::npos)
        reportError(st, kErrLeftBracketMissing);
    else if (right == std::string_view::npos)
        reportError(st, kErrRightBracketMissing);
    for (char c : text)
        if (c != '[' && c != ']')
            stripped += c;
    // From here text points into stripped, so the caller must keep that string alive and unchanged
    // while it uses text. It must also pass it in empty, because the loop above only appends.
    text = trimView(stripped);
    return true;
}

// The bracketed offset of MOVSF and MOVSS: constant, 0..127.
int32_t offsetOperand(AsmState &st, std::string_view text)
{
    std::string stripped;
    // Missing brackets are reported, yet the text is evaluated as it stands, so the caller still
    // gets a value for its word.
    if (!stripBrackets(st, text, stripped))
        reportError(st, kErrBracketsRequired);
    Operand z = codeOperand(st, text, kRtF);
    if (z.cRelocatable) {
        reportError(st, kErrBracketNotConstant);
        return 0;
    }
    // The value is returned as evaluated; the callers mask it with 0x7F when they build the word.
    checkRange(st, z.cValue, 0, 127);
    return z.cValue;
}

// What registerAccess found for the register part of a word. cAccess stays 0 where the operand is
// indexed or where the linker is to fill the bit in.
struct RegisterField
{
    int32_t cValue = 0;
    int32_t cAccess = 0;
    bool cRelocatable = false;
};

// The register and access operands of the f,d,a, f,a and f,b,a forms.
RegisterField registerAccess(AsmState &st, std::string_view fText, std::string_view aText)
{
    RegisterField field;
    bool accessGiven = !aText.empty();
    std::string stripped;
    // Brackets are looked for only in extended mode; otherwise they stay in the text that is
    // evaluated. The string stripped is declared outside the call because fText may point into it
    // afterwards.
    bool indexed = st.proc.cExtendedOn && stripBrackets(st, fText, stripped);
    if (indexed && accessGiven)
        reportError(st, kErrAccessBitWithIndexed);
    Operand f = codeOperand(st, fText, kRtF);
    field.cValue = f.cValue;
    field.cRelocatable = f.cRelocatable;
    // The order of these cases matters: an indexed operand must be a constant and keeps access bit
    // 0, and only a register that is not indexed reaches accessBitValue, either as a constant or
    // with a written access operand.
    if (f.cRelocatable && indexed) {
        reportError(st, kErrBracketNotConstant);
    } else if (f.cRelocatable && !accessGiven) {
        // The linker sets the access bit from where the register lands.
        codeOperand(st, fText, kRtAccess);
    } else if (indexed) {
        // 95 is 0x5F, the same limit that accessBitValue uses for access bit 0 in extended mode.
        checkRange(st, field.cValue, 0, 95);
    } else {
        // Without a written operand the bit follows the address. With an access split of 0x5F and
        // extended mode off, 0x20 and 0xF80 give 0, while 0x100 lies between the split and 0xF60
        // and gives 1.
        field.cAccess = accessBitValue(st, aText, field.cValue, f.cRelocatable);
    }
    return field;
}

void emitRegisterWord(AsmState &st, uint32_t base, int32_t middle, const RegisterField &f)
{
    // The register's low byte fills bits 0 to 7, the access bit is bit 8, and middle holds what
    // lies above, already shifted. Base 0x2400 with d = 1 (middle 0x200), access 0 and register
    // 0x20 gives 0x2620.
    emitCoded(st, int32_t(base) + middle + f.cAccess * 256 + (f.cValue & 0xFF), f.cRelocatable, kRtF);
}

void encodeLiteral(AsmState &st, uint32_t base, std::string_view operand)
{
    Operand k = codeOperand(st, literalView(operand), kRtLow);
    // A constant from -255 to 255 is accepted and its low byte kept, so -1 is stored as 0xFF. A
    // relocatable one is left for the linker to complete.
    if (!k.cRelocatable)
        checkRangeTruncate(st, k.cValue, -255, 255);
    emitCoded(st, int32_t(base) + (k.cValue & 0xFF), k.cRelocatable, kRtLow);
}

void encodeBranch(AsmState &st, uint32_t base, std::string_view operand, bool isLong)
{
    uint16_t type = isLong ? kRtBra : kRtCondbra;
    Operand target = codeOperand(st, literalView(operand), type);
    int32_t offset = 0;
    if (!target.cRelocatable) {
        if (target.cValue & 1)
            reportWarning(st, kWarnDestinationNotAligned);
        // The offset counts words from the one after the branch: at location 0x100 a target of
        // 0x10A gives 0x85 - 0x80 - 1 = 4, and a branch to itself gives -1. The subtraction is
        // done in 64 bits so that it cannot wrap into a valid offset.
        int64_t distance = int64_t(target.cValue / 2) - int64_t(st.image.cLocation / 2) - 1;
        offset = static_cast<int32_t>(distance);
        // A distance too wide for 32 bits becomes INT32_MAX, which the range check below is sure
        // to find out of range.
        if (distance < INT32_MIN || distance > INT32_MAX)
            offset = INT32_MAX;
        checkRange(st, offset, isLong ? -1024 : -128, isLong ? 1023 : 127);
    }
    // The mask cuts a negative offset to the field's width: -1 becomes 0x7FF in the long form and
    // 0xFF in the short one. A relocatable target leaves the field 0.
    emitCoded(st, int32_t(base) + (offset & (isLong ? 0x7FF : 0xFF)), target.cRelocatable, type);
}

// GOTO k, and CALL k,s with the fast-return flag.
void encodeLongJump(AsmState &st, uint32_t base, std::string_view operand, bool call)
{
    std::string_view rest = operand;
    // Only the call form splits its operand at the comma; for GOTO the whole text is the target.
    std::string_view kText = call ? nextOperandView(rest) : operand;
    uint16_t type = call ? kRtCall : kRtGoto;
    Operand k = codeOperand(st, literalView(kText), type);
    if (!k.cRelocatable) {
        // The check works on the byte address, so it has to come before the halving to a word
        // address.
        programCheck(st, k.cValue);
        if (k.cValue & 1)
            reportWarning(st, kWarnDestinationNotAligned);
        k.cValue /= 2;
    }
    int32_t fast = call ? flagValue(st, rest) : 0;
    // The word address is split over two words, its low byte in the first and the bits above in
    // the second. Address 0x12344 halves to 0x91A2, which puts 0xA2 in the first word and makes
    // the second 0xF091.
    emitCoded(st, int32_t(base) + fast * 0x100 + (k.cValue & 0xFF), k.cRelocatable, type);
    emitCoded(st, 0xF000 + ((k.cValue >> 8) & 0xFFF), k.cRelocatable, kRtCall2);
}

void encodeTableMode(AsmState &st, uint32_t base, const std::string &operand)
{
    // The position in this list is the number added to the base, so the order is part of the
    // encoding: "*-" adds 2.
    static const char *const kModes[] = {"*", "*+", "*-", "+*"};
    std::string_view mode = trimView(operand);
    for (int32_t i = 0; i < 4; ++i) {
        if (mode == kModes[i]) {
            emitCoded(st, int32_t(base) + i);
            return;
        }
    }
    reportError(st, kErrIllegalArgument, operand);
    // An unknown mode still takes up its one word, as a valid one would.
    emitCoded(st, int32_t(base));
}

bool forbiddenDestination(int32_t fd, bool movsf)
{
    // Whichever way movsf is set, 0xFF9 and everything from 0xFFD up are barred, while 0xFFC
    // passes.
    return movsf ? fd == 0xFF9 || fd >= 0xFFD : fd > 0xFFC || fd == 0xFF9;
}

// MOVFF fs,fd. Both words are emitted whatever fd is, so both passes place
// the same number of words.
void encodeMovff(AsmState &st, uint32_t base, std::string_view operand)
{
    std::string_view rest = operand;
    std::string_view fsText = nextOperandView(rest);
    Operand fs = codeOperand(st, fsText, kRtFf1);
    if (!fs.cRelocatable)
        registerCheck(st, fs.cValue, 0xFFF);
    // This word must go out before the destination is evaluated, so that the location counter
    // already stands at the second word by then.
    emitCoded(st, int32_t(base) + (fs.cValue & 0xFFF), fs.cRelocatable, kRtFf1);
    // The destination's relocation belongs to the second word.
    Operand fd;
    if (rest.empty()) {
        reportError(st, kErrMissingArguments);
    } else {
        fd = codeOperand(st, rest, kRtFf2);
        if (!fd.cRelocatable) {
            registerCheck(st, fd.cValue, 0xFFF);
            if (forbiddenDestination(fd.cValue, false))
                reportError(st, kErrMovffDestination);
        }
    }
    emitCoded(st, 0xF000 + (fd.cValue & 0xFFF), fd.cRelocatable, kRtFf2);
}

// MOVSF [z],fd.
void encodeMovsf(AsmState &st, uint32_t base, std::string_view operand)
{
    std::string_view rest = operand;
    std::string_view zText = nextOperandView(rest);
    int32_t z = offsetOperand(st, zText);
    // The offset is a constant without relocation, so the first word can go out at once, and the
    // destination is then evaluated at the place of the second word.
    emitCoded(st, int32_t(base) + (z & 0x7F));
    Operand fd;
    // Without a destination fd keeps its default 0, so the second word is 0xF000 and the
    // instruction keeps its length.
    if (rest.empty()) {
        reportError(st, kErrMissingArguments);
    } else {
        fd = codeOperand(st, rest, kRtFf2);
        if (!fd.cRelocatable) {
            checkRamAddress(st, fd.cValue);
            if (forbiddenDestination(fd.cValue, true))
                reportError(st, kErrMovffDestination);
            checkRange(st, fd.cValue, 0, 4095);
        }
    }
    emitCoded(st, 0xF000 + (fd.cValue & 0xFFF), fd.cRelocatable, kRtFf2);
}

// MOVSS [zs],[zd].
void encodeMovss(AsmState &st, uint32_t base, std::string_view operand)
{
    std::string_view rest = operand;
    std::string_view zsText = nextOperandView(rest);
    // Noted before the next cut, which takes the destination out of rest and would make a complete
    // operand look like one without it.
    bool destinationGiven = !rest.empty();
    std::string_view zdText = nextOperandView(rest);
    int32_t zs = offsetOperand(st, zsText);
    int32_t zd = 0;
    if (!destinationGiven)
        reportError(st, kErrMissingArguments);
    else
        zd = offsetOperand(st, zdText);
    // Two operands have been cut off by now, so any text left means that a further comma followed
    // the second.
    if (!rest.empty())
        reportError(st, kErrIllegalCharacter, ",");
    // Both offsets are evaluated before either word goes out, which does no harm here because
    // neither carries a relocation.
    emitCoded(st, int32_t(base) + (zs & 0x7F));
    emitCoded(st, 0xF000 + (zd & 0x7F));
}

// LFSR f,k, and SCNSTART_LFSR and SCNEND_LFSR whose k is a section's start
// or end address.
void encodeLfsr(AsmState &st, const OpcodeRow &row, std::string_view operand)
{
    // The form tells the section variants from plain LFSR; the name then only separates the end
    // address from the start address, which have different relocation types.
    bool section = row.cForm == OpForm::FSection;
    bool sectionEnd = named(row, "SCNEND_LFSR");
    if (!section && st.proc.cLfsrNote) {
        reportMessage(st, kMsgLfsrNotSupported);
        reportMessage(st, kMsgSeeTechnicalNote);
    }
    std::string_view rest = operand;
    std::string_view fText = nextOperandView(rest);
    int32_t f = 0;
    if (fText.empty()) {
        reportError(st, kErrMissingArguments);
    } else {
        f = codeOperand(st, fText, kRtNone).cValue;
        checkRange(st, f, 0, 2);
    }
    Operand k;
    uint16_t first = sectionEnd ? kRtScnendLfsr1 : kRtLfsr1;
    if (section && !st.opt.cObjectSwitch) {
        // Only the linker knows where a section lies.
        reportError(st, kErrOnlyInObjectMode, row.cName);
    } else if (rest.empty()) {
        // An empty operand has already been reported for the missing f, so it is not reported a
        // second time for k.
        if (!fText.empty())
            reportError(st, kErrMissingArguments);
    } else if (section) {
        bool saved = st.sym.cSectionOperand;
        // While this flag is set, passOneSkips refuses to skip, so the section's name is evaluated
        // in pass 1 too. The old value is put back so that later operands are not treated as
        // sections.
        st.sym.cSectionOperand = true;
        k = codeOperand(st, rest, first);
        st.sym.cSectionOperand = saved;
    } else {
        k = codeOperand(st, rest, first);
        if (!k.cRelocatable)
            checkRange(st, k.cValue, 0, 4095);
    }
    // The 12-bit k is split over two words: for f = 1 and k = 0x123 the first adds 0x10 + 0x1 and
    // the second is 0xF023.
    emitCoded(st, int32_t(row.cBase) + f * 16 + ((k.cValue >> 8) & 0xF), k.cRelocatable, first);
    // The second word's type is the first one's plus one, so kRtLfsr1 (17) leads to kRtLfsr2 (18)
    // and kRtScnendLfsr1 (31) to 32.
    emitCoded(st, 0xF000 + (k.cValue & 0xFF), k.cRelocatable, static_cast<uint16_t>(first + 1));
}

// ADDFSR f,k and SUBFSR f,k.
void encodeFsrArithmetic(AsmState &st, uint32_t base, std::string_view operand)
{
    std::string_view rest = operand;
    std::string_view fText = nextOperandView(rest);
    int32_t f = codeOperand(st, fText, kRtNone).cValue;
    checkRange(st, f, 0, 2);
    int32_t k = 0;
    if (rest.empty()) {
        reportError(st, kErrMissingArguments);
    } else {
        k = codeOperand(st, rest, kRtNone).cValue;
        checkRange(st, k, 0, 63);
    }
    // f goes to bits 6 and 7 and k to the six bits below: f = 2 and k = 5 add 0x85. The masks keep
    // a value that failed its range check from spilling into the opcode.
    emitCoded(st, int32_t(base) + (f & 3) * 64 + (k & 0x3F));
}

void encodeKForm(AsmState &st, const OpcodeRow &row, std::string_view operand)
{
    // Three encodings share this form. The tests must match those in wordTypes, which names the
    // relocation type of each for pass 1.
    if (movlbRow(row)) {
        Operand k = codeOperand(st, literalView(operand), kRtMovlb);
        if (!k.cRelocatable)
            checkRangeTruncate(st, k.cValue, 0, 15);
        emitCoded(st, int32_t(row.cBase) + k.cValue, k.cRelocatable, kRtMovlb);
    } else if (ulnkRow(row)) {
        // Evaluated with kRtNone, since this six-bit field takes no relocation; a relocatable
        // value is an error.
        int32_t k = codeOperand(st, literalView(operand), kRtNone).cValue;
        checkRange(st, k, 0, 63);
        emitCoded(st, int32_t(row.cBase) + (k & 0x3F));
    } else {
        encodeLiteral(st, row.cBase, operand);
    }
}

// The relocation types of an instruction's words, as its encoder attaches
// them; false for the forms that evaluate in pass 1 all the same (section
// operands) or that no row of this core has.
bool wordTypes(const OpcodeRow &row, uint16_t &first, uint16_t &second, int32_t &words)
{
    // One word without a second relocation is the starting point. Cases that return keep it, while
    // those that leave by break reach words = 2 at the end. A form whose encoder changes its
    // number of words must change here too, or addresses would differ between the passes.
    words = 1;
    second = kRtNone;
    switch (row.cForm) {
    case OpForm::None:
    case OpForm::S:
    case OpForm::Table:
        first = kRtNone;
        return true;
    case OpForm::K:
        first = movlbRow(row) ? kRtMovlb : ulnkRow(row) ? kRtNone : kRtLow;
        return true;
    case OpForm::FDA:
    case OpForm::FA:
    case OpForm::FBA:
        first = kRtF;
        return true;
    case OpForm::N:
        first = kRtCondbra;
        return true;
    case OpForm::NLong:
        first = kRtBra;
        return true;
    case OpForm::KLong:
    case OpForm::KS:
        first = row.cForm == OpForm::KS ? kRtCall : kRtGoto;
        second = kRtCall2;
        break;
    case OpForm::F:
        first = kRtFf1;
        return true;
    case OpForm::FF:
        first = kRtFf1;
        second = kRtFf2;
        break;
    case OpForm::ZF:
        first = kRtNone;
        second = kRtFf2;
        break;
    case OpForm::ZZ:
        // Neither offset is relocatable, so second keeps the kRtNone set at the top.
        first = kRtNone;
        break;
    case OpForm::FK:
        // LFSR takes two words, but the other rows of this form go to encodeFsrArithmetic, which
        // emits one.
        if (!named(row, "LFSR")) {
            first = kRtNone;
            return true;
        }
        first = kRtLfsr1;
        second = kRtLfsr2;
        break;
    default:
        // Section forms end up here, so they go through their full encoder in pass 1 as well. The
        // type in first is not set in this case and must not be read.
        return false;
    }
    words = 2;
    return true;
}

// Pass 1 wants of an instruction only its words' places: where no operand
// is evaluated, the values are all 0 and every check of them is a report,
// which pass 1 does not keep, so its words go out at once, as the encoder
// would emit them.
bool placePassOne(AsmState &st, const OpcodeRow &row, const std::string &operand)
{
    uint16_t first;
    uint16_t second;
    int32_t words;
    // The whole operand is tested once, so no piece cut from it later can need evaluating. When
    // either test fails nothing has been emitted, and the caller can safely start the full
    // encoding.
    if (!passOneSkipsWhole(st, operand) || !wordTypes(row, first, second, words))
        return false;
    // The value is 0 instead of the opcode because only the place counts. Going through emitCoded
    // keeps the section check and the storing step the same as for a fully encoded word.
    emitCoded(st, 0, false, first);
    if (words == 2)
        emitCoded(st, 0, false, second);
    return true;
}

} // namespace

// Encodes one instruction by its row's operand form. Pass 1 first tries the short way through
// placePassOne; otherwise the operand is cut into views, each piece is evaluated and checked, and
// the one or two words go out. The views point into operand, which has to stay unchanged during
// the call.
void encodeEnhanced(AsmState &st, const OpcodeRow &row, const std::string &operand)
{
    if (st.cPass1 && placePassOne(st, row, operand))
        return;
    std::string_view rest = operand;
    std::string_view first;
    std::string_view second;
    switch (row.cForm) {
    case OpForm::None:
        emitCoded(st, int32_t(row.cBase));
        break;
    case OpForm::K:
        encodeKForm(st, row, operand);
        break;
    case OpForm::FDA: {
        first = nextOperandView(rest);
        second = nextOperandView(rest);
        // After two cuts rest holds just the access operand. For "5,1" it is empty, so the access
        // bit is worked out from the register's address.
        RegisterField f = registerAccess(st, first, rest);
        int32_t d = destinationValue(st, second);
        // The destination is bit 9, so d = 1 adds 0x200. An empty destination counts as 1, without
        // a message on core type 7.
        emitRegisterWord(st, row.cBase, d * 512, f);
        break;
    }
    case OpForm::FA: {
        first = nextOperandView(rest);
        emitRegisterWord(st, row.cBase, 0, registerAccess(st, first, rest));
        break;
    }
    case OpForm::FBA: {
        first = nextOperandView(rest);
        // Must be noted before the second cut: for "5,1" rest is empty afterwards, although a bit
        // number was given.
        bool bitGiven = !rest.empty();
        second = nextOperandView(rest);
        RegisterField f = registerAccess(st, first, rest);
        int32_t b = 0;
        if (!bitGiven) {
            reportError(st, kErrMissingArguments);
        } else {
            b = codeOperand(st, second, kRtNone).cValue;
            checkRangeTruncate(st, b, 0, 7);
        }
        // The bit number sits in bits 9 to 11, so bit 7 adds 0xE00. When it is missing, the word
        // goes out with 0 there.
        emitRegisterWord(st, row.cBase, b * 512, f);
        break;
    }
    case OpForm::N:
        encodeBranch(st, row.cBase, operand, false);
        break;
    case OpForm::NLong:
        encodeBranch(st, row.cBase, operand, true);
        break;
    case OpForm::KLong:
        encodeLongJump(st, row.cBase, operand, false);
        break;
    case OpForm::KS:
        encodeLongJump(st, row.cBase, operand, true);
        break;
    case OpForm::S:
        emitCoded(st, int32_t(row.cBase) + flagValue(st, rest));
        break;
    case OpForm::Table:
        encodeTableMode(st, row.cBase, operand);
        break;
    case OpForm::FF:
        encodeMovff(st, row.cBase, operand);
        break;
    case OpForm::ZF:
        encodeMovsf(st, row.cBase, operand);
        break;
    case OpForm::ZZ:
        encodeMovss(st, row.cBase, operand);
        break;
    case OpForm::FK:
        if (named(row, "LFSR"))
            encodeLfsr(st, row, operand);
        else
            encodeFsrArithmetic(st, row.cBase, operand);
        break;
    // Shares encodeLfsr with plain LFSR, which tells the two apart by the row's form.
    case OpForm::FSection:
        encodeLfsr(st, row, operand);
        break;
    case OpForm::F: {
        // MOVFX f: a register anywhere in the 12-bit space.
        Operand f = codeOperand(st, operand, kRtFf1);
        // Limited to 0xFFF because the word has 12 bits for the register; no access bit is
        // involved.
        if (!f.cRelocatable)
            registerCheck(st, f.cValue, 0xFFF);
        emitCoded(st, int32_t(row.cBase) + (f.cValue & 0xFFF), f.cRelocatable, kRtFf1);
        break;
    }
    default:
        // A form without a case here emits no word and leaves the location where it was.
        break;
    }
}
