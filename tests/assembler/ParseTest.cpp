/*
 * Hands expression texts to evaluate and checks the value that comes back, the reports written to
 * the ERR file and, in object mode, the relocation records and symbols left in the state. The
 * table of plain cases builds a new AsmState for each row, while the other tests run several
 * evaluations on the fixture's st(), so there the location, pass and relocation type set
 * beforehand decide the result. The last class builds two equal states, sends the same text
 * through evaluate in one and evaluateGeneral in the other, and compares everything both leave
 * behind as one string.
 */
#include "AsmFixture.h"

#include "AsmInit.h"
#include "ByteCodec.h"
#include "Directiv.h"
#include "ObjFile.h"
#include "Parse.h"
#include "SymTab.h"
#include "TestParts.h"

#include <sstream>

namespace {

class ParseTest : public AsmFixture
{
};

struct Case
{
    const char *text;
    // The radix applies to digits without a mark of their own, and it also decides what a trailing
    // letter means: 10B is 0x10B in hex, where B is a digit, but 101B is binary 5 in decimal.
    int32_t radix;
    // Compared after a cast to unsigned, so a negative result is written in two's complement:
    // 1-2-3 is -4, here 0xFFFFFFFC.
    uint32_t value;
    const char *report; // the ERR text after " : ", or "" for none
};

// A new operator is weighed against the root of the tree alone, which shows in 1|2+3*4. The +
// binds tighter than the root | and takes its right side, giving 1|(2+3); the * is again compared
// with | and takes that whole right side, giving 1|((2+3)*4) = 1|20 = 21, or 0x15. Brackets make
// (1|2)+3*4 come out as 3+12 = 15. A change to the usual precedence climbing would alter such
// rows.
const Case kCases[] = {
    {"10B", kRadixHex, 0x10B, ""},
    {"101B", kRadixDecimal, 5, ""},
    {"12D", kRadixDecimal, 12, ""},
    {"0FFH", kRadixDecimal, 0xFF, ""},
    {"0FFh", kRadixOctal, 0xFF, ""},
    {"17o", kRadixHex, 017, ""},
    {"17q", kRadixHex, 017, ""},
    {"0x1f", kRadixDecimal, 0x1F, ""},
    {"17", kRadixOctal, 017, ""},
    {"B'1010'", kRadixHex, 10, ""},
    {"d'99'", kRadixHex, 99, ""},
    {"H'fF'", kRadixDecimal, 0xFF, ""},
    {"o'17'", kRadixHex, 017, ""},
    {"q'18'", kRadixHex, 01, "Illegal digit (8 in octal)"},
    {".15", kRadixHex, 15, ""},
    {"\\17", kRadixHex, 017, ""},
    {"'A'", kRadixHex, 65, ""},
    {"\"A\"", kRadixHex, 65, ""},
    {"A'z'", kRadixHex, 'z', ""},
    {"'\\n'", kRadixHex, 10, ""},
    {"'\\x41'", kRadixHex, 0x41, ""},
    {"'\\101'", kRadixHex, 0x41, ""},
    {"'\\''", kRadixHex, 39, ""},
    {"'\\x4'", kRadixHex, 4, "Illegal digit (missing hexadecimal digits)"},
    {"'\\1'", kRadixHex, 0, "Illegal digit (1)"},
    {"'\\q'", kRadixHex, 0, "Illegal digit (q)"},
    {"'AB'", kRadixHex, 'A', "Illegal argument (expected single character)"},
    {"'A", kRadixHex, 'A', ""}, // Warning[209]
    {"1 + 2 * 3", kRadixDecimal, 7, ""},
    {"2 * 3 + 1", kRadixDecimal, 7, ""},
    {"1-2-3", kRadixDecimal, 0xFFFFFFFC, ""},
    {"1|2+3*4", kRadixDecimal, 0x15, ""},
    {"(1|2)+3*4", kRadixDecimal, 15, ""},
    {"-5", kRadixDecimal, 0xFFFFFFFB, ""},
    {"- 5", kRadixDecimal, 0, "Missing argument(s)"},
    {"3 -1", kRadixDecimal, 2, ""},
    {"~0", kRadixDecimal, 0xFFFFFFFF, ""},
    {"!0 + !7", kRadixDecimal, 1, ""},
    {"1 << 33", kRadixDecimal, 2, ""},
    {"8 >> -1", kRadixDecimal, 16, ""},
    {"0x80000000 >> 31", kRadixDecimal, 1, ""},
    {"1 << -1", kRadixDecimal, 0, ""},
    {"0x7FFFFFFF + 1", kRadixDecimal, 0x80000000, ""},
    {"5 / 0", kRadixDecimal, 0, "Divide by zero"},
    {"5 % 0", kRadixDecimal, 0, "Divide by zero"},
    {"-7 / 2", kRadixDecimal, 0xFFFFFFFD, ""},
    {"-7 % 2", kRadixDecimal, 0xFFFFFFFF, ""},
    {"0x80000000 / -1", kRadixDecimal, 0x80000000, ""},
    {"0x80000000 % -1", kRadixDecimal, 0, ""},
    {"3 > 2 && 2 >= 2 && 1 < 2 && 1 <= 1 && 1 == 1 && 1 != 2", kRadixDecimal, 1, ""},
    {"0 || 5 / 0", kRadixDecimal, 0, "Divide by zero"},
    {"1 || 5 / 0", kRadixDecimal, 1, ""},
    {"0x0F & 0x3C ^ 0x01", kRadixDecimal, 0x0D, ""},
    {"LOW 0x1234", kRadixDecimal, 0x34, ""},
    {"high 0x1234", kRadixDecimal, 0x12, ""},
    {"HIGH 0x12345", kRadixDecimal, 0x23, ""}, // Message[311]
    {"UPPER 0x123456", kRadixDecimal, 0x12, ""},
    {"PAGE 0x0300 + BANK 0x100", kRadixDecimal, 4, ""},
    {"SCNSZ_LOW x", kRadixDecimal, 0,
     "Directive only allowed when generating an object file (SCNSZ_LOW)"},
    {"(1", kRadixDecimal, 0, "Unmatched ("},
    {"1)", kRadixDecimal, 0, "Unmatched )"},
    {"()", kRadixDecimal, 0, "Illegal argument"},
    {"1 2", kRadixDecimal, 0, "Missing operator"},
    {"1 +", kRadixDecimal, 0, "Missing argument(s)"},
    {"1 # 2", kRadixDecimal, 0, "Symbol not previously defined (#)"}, // "#" starts a symbol
    {"1 ` 2", kRadixDecimal, 0, "Illegal character (`)"},
    {"FOO + 1", kRadixDecimal, 1, "Symbol not previously defined (FOO)"},
    {"", kRadixDecimal, 0, ""},
};

// Some rows pin results that C++ leaves undefined, so the evaluator can't hand them straight to
// the built-in operators. A shift count is taken modulo 32 (1 << 33 is 1 << 1 = 2), a negative
// count shifts the other way (8 >> -1 is 16), and 0x80000000 / -1 stays 0x80000000 with remainder
// 0. Right shifts bring in zeros: 0x80000000 >> 31 is 1, not -1.
TEST_F(ParseTest, Expressions)
{
    for (const Case &c : kCases) {
        // A new sink and state for each row keep symbols and error counts of one expression from
        // reaching the next.
        RecordingMessageSink boxes;
        AsmState s(boxes, cStatus, cAbort, cEnv);
        s.cPass1 = false;
        s.src.cRadix = c.radix;
        addSourceFile(s, 0, "t.asm");
        openErrorFile(s, cDir.file("t.ERR"));
        int32_t value = evaluate(s, c.text, false);
        // The file is closed before it is read back, so the read sees the finished text.
        closeErrorFile(s);
        std::string err = kytest::readFile(cDir.file("t.ERR"));
        EXPECT_EQ(static_cast<uint32_t>(value), c.value) << c.text;
        std::string::size_type colon = err.find(" : ");
        // Takes what stands between the first " : " and the first line end, so only the first
        // report of a row is compared. With no report there is no " : " and the result is empty.
        std::string first = colon == std::string::npos ? "" : err.substr(colon + 3, err.find("\r\n") - colon - 3);
        // Rows that give only a warning or message, such as 'A or HIGH 0x12345, have an empty
        // report and no "Error[" in the file, so their text is not compared here. An unexpected
        // error still fails, because its text is then held against "".
        if (*c.report || err.find("Error[") != std::string::npos) {
            EXPECT_EQ(first, c.report) << c.text;
        }
    }
}

// Covers the texts that the table skips. The value is still usable in each checked case: HIGH
// takes bits 8 to 15 of 0x12345, which is 0x23, and the unclosed quote still yields its character.
TEST_F(ParseTest, WarningsAndMessagesOfOperands)
{
    openFiles();
    EXPECT_EQ(evaluate(st(), "HIGH 0x12345", false), 0x23);
    EXPECT_EQ(evaluate(st(), "'A", false), 'A');
    defineSymbol(st(), "MAC", kKindMacroC, 0);
    evaluate(st(), "MAC", false);
    std::string path = st().opt.cMainSourceName;
    // One comparison of the whole file fixes the order of the three reports, their wording and
    // that nothing else was written.
    EXPECT_EQ(errText(), "Message[311] " + path + " 0 : Operand of HIGH operator was larger than H'FFFF'.\r\n"
                         "Warning[209] " + path + " 0 : Missing quote\r\n"
                         "Warning[225] " + path + " 0 : Invalid label in operand (MAC)\r\n");
}

// The image location counts bytes, and $ turns it into the core's own address unit. On core type 2
// location 0x20 is word 0x10, so K + $ is 40 + 16 = 56; on core type 7 it stays 0x20.
TEST_F(ParseTest, SymbolsAndHere)
{
    defineSymbol(st(), "K", kKindConstant, 40);
    st().proc.cCoreType = 2;
    st().image.cLocation = 0x20;
    EXPECT_EQ(evaluate(st(), "K + $", false), 40 + 0x10);
    st().proc.cCoreType = 7;
    EXPECT_EQ(evaluate(st(), "$", false), 0x20);
}

TEST_F(ParseTest, LongAndDeepExpressions)
{
    // Thousands of nodes in one expression, then a failed one, then a short
    // one: each evaluation starts from a clean tree.
    std::string sum = "1";
    // Both kinds of term add 1, since 2*(1-1) is 0, so the sum is 1 + 3000 = 3001. The bracketed
    // kind makes the tree branch instead of growing along one side only.
    for (int32_t i = 0; i < 3000; ++i)
        sum += i % 2 ? " + 1" : "+(2*(1-1))+1";
    // Reduces to 7 * -3 = -21, with 200 brackets open at once and a minus sign in front of a
    // bracket rather than a number.
    std::string deep = std::string(200, '(') + "7" + std::string(200, ')') + " * -" + std::string(100, '(') + "3"
        + std::string(100, ')');
    openFiles();
    EXPECT_EQ(evaluate(st(), sum, false), 3001);
    EXPECT_EQ(evaluate(st(), deep, false), -21);
    // The stray bracket comes after thousands of good nodes. The evaluation gives 0, and what it
    // had built must not show up in the next result.
    EXPECT_EQ(evaluate(st(), sum + " ) + 1", false), 0);
    // The view covers just "2*3 + 4" and no terminator follows it, so the parser has to stop at
    // the view's length. Reading on into " trailing" would not give 10.
    EXPECT_EQ(evaluate(st(), std::string_view("2*3 + 4 trailing").substr(0, 7), false), 10);
    EXPECT_NE(errText().find("Unmatched )"), std::string::npos);
}

// Puts the assembler in object mode, in its second pass, with two labels in one section, an
// external symbol and a constant, which are the kinds of operand that relocation has to tell
// apart.
class ObjectParseTest : public ParseTest
{
protected:
    // The spools are opened before the first section is entered, and the processor is chosen
    // before labels are defined, because it sets the unit in which their addresses count.
    void SetUp() override
    {
        openFiles();
        st().opt.cObjectSwitch = true;
        openObjectSpools(st(), cDir.file("p.O"));
        useProcessor(st(), testparts::P14);
        // Both passes run the same definitions in the same order, as an assembly would. The loop
        // ends with the first pass off, and the tests rely on that.
        for (bool first : {true, false}) {
            st().cPass1 = first;
            resetSectionBookkeeping(st());
            st().image.cLocation = 0;
            switchSection(st(), "prog", 0, 0x20, 0);
            // Locations are bytes while this part's labels count words: bytes 8 and 20 become
            // addresses 4 and 10, which is why the tests see a distance of 6.
            st().image.cLocation = 8;
            defineAddressLabel(st(), "here");
            st().image.cLocation = 20;
            defineAddressLabel(st(), "there");
            defineSymbol(st(), "ext", kKindExtern, 0);
            defineSymbol(st(), "K", kKindConstant, 3);
        }
        // Relocations made by the tests carry this byte offset, while $ sees it as word 0x20.
        st().image.cLocation = 0x40;
    }

    // One decoded relocation record. The offset is signed, so that here - K can carry -3.
    struct Reloc
    {
        uint32_t address, symbol;
        int16_t offset;
        uint16_t type;
    };

    std::vector<Reloc> relocs()
    {
        std::vector<Reloc> result;
        const std::vector<uint8_t> &r = st().obj.cObjRelocs;
        // Records are 12 bytes, little-endian: address at 0, symbol index at 4, offset at 8 and
        // type at 10. The condition keeps each read inside the buffer, and an empty spool gives an
        // empty list.
        for (size_t at = 0; at + 12 <= r.size(); at += 12)
            result.push_back({getLe32(&r[at]), getLe32(&r[at + 4]), static_cast<int16_t>(getLe16(&r[at + 8])),
                              getLe16(&r[at + 10])});
        return result;
    }

    uint32_t indexOf(const std::string &name)
    {
        // The lookup throws if the name is not defined, so a wrong name ends the test instead of
        // adding an entry.
        return static_cast<uint32_t>(st().sym.cSymbols.at(name).cObjIndex);
    }
};

// Shows when an expression becomes a number and when it becomes a record. Constants and the
// distance between two labels fold, while a single symbol plus or minus a constant returns 0 and
// leaves symbol, offset and type in the spool.
TEST_F(ObjectParseTest, FoldingAndRelocationShapes)
{
    st().obj.cRelocType = 8;
    EXPECT_EQ(evaluate(st(), "there - here", false), 6); // one section: a number
    EXPECT_EQ(evaluate(st(), "K * 2 + 1", false), 7);
    // The 3 is not lost: it goes into the record's offset, and the returned 0 is only the field's
    // filler until the linker adds the symbol.
    EXPECT_EQ(evaluate(st(), "ext + 3", true), 0);
    EXPECT_TRUE(st().sym.cRelocatable);
    EXPECT_EQ(evaluate(st(), "2 + here", true), 0);
    EXPECT_EQ(evaluate(st(), "here - K", true), 0);
    // HIGH applies to an address not known yet, so it changes the type of its own record instead
    // of computing anything.
    EXPECT_EQ(evaluate(st(), "HIGH ext", true), 0);
    EXPECT_EQ(evaluate(st(), "+ext", true), 0);
    EXPECT_EQ(st().obj.cRelocType, 8); // the caller's type comes back
    std::vector<Reloc> r = relocs();
    // The two folded expressions write no record, so the five entries follow the order of the five
    // relocatable ones. The assertion stops the test before a short list is indexed.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].symbol, indexOf("ext"));
    EXPECT_EQ(r[0].offset, 3);
    EXPECT_EQ(r[0].type, 8);
    EXPECT_EQ(r[0].address, 0x40u); // bytes from the code section's start
    EXPECT_EQ(r[1].symbol, indexOf("here"));
    EXPECT_EQ(r[1].offset, 2);
    EXPECT_EQ(r[2].offset, -3);
    EXPECT_EQ(r[3].type, 3); // RELOCT_HIGH
    EXPECT_EQ(r[4].offset, 0);
}

// Each term is (10 - 4) * 3 = 18, so a thousand make 18000. That fits the record's signed 16-bit
// offset, and the second expression has to fold the whole bracket before it can place it in the
// single record for ext.
TEST_F(ObjectParseTest, LongExpressionsFoldAndRelocate)
{
    std::string terms;
    for (int32_t i = 0; i < 1000; ++i)
        terms += " + (there - here) * K";
    st().obj.cRelocType = 8;
    EXPECT_EQ(evaluate(st(), "1" + terms, false), 1 + 1000 * 6 * 3);
    EXPECT_EQ(evaluate(st(), "ext + (0" + terms + ")", true), 0);
    std::vector<Reloc> r = relocs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].symbol, indexOf("ext"));
    EXPECT_EQ(r[0].offset, 1000 * 6 * 3);
}

// Each of the six operands is reported once with error 151 and writes no record: a sum of two
// labels, a scaled external, a place where the caller allows no relocation, an offset above 32767,
// and two operators this core does not support.
TEST_F(ObjectParseTest, UnresolvableOperands)
{
    evaluate(st(), "here + there", true);
    evaluate(st(), "ext * 2", true);
    evaluate(st(), "ext", false);
    evaluate(st(), "ext + 40000", true);
    evaluate(st(), "UPPER ext", true); // no upper byte on the small cores
    evaluate(st(), "SCNSZ_LOW prog", true);
    EXPECT_TRUE(relocs().empty());
    std::string err = errText();
    size_t count = 0;
    // The search resumes one character after each hit, so every occurrence is counted once.
    for (size_t at = err.find("Error[151]"); at != std::string::npos; at = err.find("Error[151]", at + 1))
        ++count;
    EXPECT_EQ(count, 6u);
}

// In object mode $ needs a symbol for its relocation, so the evaluation defines one named from the
// section and the address. Byte location 0x40 is word 0x20, hence _prog_0020.
TEST_F(ObjectParseTest, HereMakesALabel)
{
    st().obj.cRelocType = 2;
    evaluate(st(), "$ + 1", true);
    ASSERT_TRUE(st().sym.cSymbols.count("_prog_0020"));
    EXPECT_EQ(st().sym.cSymbols.at("_prog_0020").cKind, kKindAddress);
    // Past 32 characters the section part gives way to the address.
    st().obj.cSections[0].cName = std::string(40, 's');
    // Byte 0x24680 is word 0x12340, which takes six digits. With both underscores that is 8
    // characters, leaving 24 of the 32 for the section name.
    st().image.cLocation = 0x24680;
    evaluate(st(), "$", true);
    std::string label = "_" + std::string(24, 's') + "_012340";
    EXPECT_EQ(label.size(), 32u);
    EXPECT_TRUE(st().sym.cSymbols.count(label));
}

// A section operand refers to an external symbol named after the section with a dot in front, and
// the record points at that symbol, not at the section.
TEST_F(ObjectParseTest, SectionOperands)
{
    st().proc.cCoreType = 7;
    st().proc.cAddrUnit = AddrUnit::Byte;
    st().cPass1 = true; // the section's external symbol is made in pass 1
    evaluate(st(), "SCNSZ_LOW prog", true);
    st().cPass1 = false;
    // The first pass only prepares the symbol. The two evaluations together leave one record.
    EXPECT_EQ(evaluate(st(), "SCNSZ_LOW prog", true), 0);
    ASSERT_TRUE(st().sym.cSymbols.count(".prog"));
    EXPECT_EQ(st().sym.cSymbols.at(".prog").cKind, kKindExtern);
    std::vector<Reloc> r = relocs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 25);
    EXPECT_EQ(r[0].symbol, indexOf(".prog"));
    evaluate(st(), "SCNEND_HIGH 12", true);
    EXPECT_NE(errText().find("Expected a section name"), std::string::npos);
}

// The quick route evaluate takes for common operands, held to the general
// parser alone: the same value, reports, references, relocations and symbol
// table, on the forms it takes and on every awkward one it must leave alone.
class ParseAgreementTest : public AsmFixture
{
protected:
    // One setting to compare under. The relocation flag is passed to the first of the two
    // evaluations in run; the second always allows relocation.
    struct Mode
    {
        const char *part;
        bool object;
        int32_t radix;
        bool pass1;
        bool relocation;
    };

    // The tag keeps the cross-reference, spool and ERR files of the two states apart. The source
    // path does not use it, since it appears in reports and would make equal outcomes differ.
    std::unique_ptr<AsmState> makeState(const Mode &mode, const std::string &tag)
    {
        auto made = std::make_unique<AsmState>(cBoxes, cStatus, cAbort, cEnv);
        AsmState &s = *made;
        addSourceFile(s, 0, cDir.file("t.asm"));
        s.sym.cXrefName = cDir.file(tag + ".XRF"); // references are recorded
        s.opt.cObjectSwitch = mode.object;
        if (mode.object)
            openObjectSpools(s, cDir.file(tag + ".O"));
        useProcessor(s, mode.part);
        for (bool first : {true, false}) {
            s.cPass1 = first;
            resetSectionBookkeeping(s);
            s.image.cLocation = 0;
            if (mode.object)
                switchSection(s, "prog", 0, 0x20, 0);
            s.image.cLocation = 8;
            defineAddressLabel(s, "lbl");
            s.image.cLocation = 20;
            defineAddressLabel(s, "lbl2");
            defineSymbol(s, "N_0", kKindConstant, 2);
            defineSymbol(s, "K", kKindConstant, 7);
            defineSymbol(s, "V", kKindVariable, -1);
            defineSymbol(s, "ext", kKindExtern, 0);
            defineSymbol(s, "MAC", kKindMacroC, 0);
            // A name of exactly 32 characters, the longest that is kept, so a longer spelling in
            // an expression must be cut to find it. The next one starts with a byte above 0x7F,
            // which is negative where char is signed.
            defineSymbol(s, std::string(32, 'n'), kKindConstant, 0x1234);
            defineSymbol(s, "\x80hi", kKindConstant, 5);
        }
        s.image.cLocation = 0x40;
        // Set only now, because the loop above uses the same flag and leaves it false.
        s.cPass1 = mode.pass1;
        s.src.cRadix = mode.radix;
        s.src.cCurrentLine = 3;
        s.obj.cRelocType = 8;
        openErrorFile(s, cDir.file(tag + ".ERR"));
        return made;
    }

    // Everything an evaluation can leave behind, as text.
    std::string outcome(AsmState &s, const std::string &tag, int32_t value)
    {
        closeErrorFile(s);
        std::ostringstream out;
        out << "value " << value << " relocatable " << s.sym.cRelocatable << " type " << s.obj.cRelocType << " errors "
            << s.diag.cErrors << " warnings " << s.diag.cWarnings << '/' << s.diag.cWarningsSuppressed << " messages "
            << s.diag.cMessages << '/' << s.diag.cMessagesSuppressed << '\n'
            << kytest::readFile(cDir.file(tag + ".ERR")) << "relocs";
        // The cast prints each byte as a number; streamed directly it would come out as a
        // character.
        for (uint8_t byte : s.obj.cObjRelocs)
            out << ' ' << static_cast<int32_t>(byte);
        out << '\n';
        // Walking the names in sorted order gives both states the same sequence, so the texts can
        // be compared directly.
        for (const std::string &name : sortedSymbolNames(s)) {
            const Symbol &symbol = s.sym.cSymbols.at(name);
            out << name << ' ' << static_cast<int32_t>(symbol.cKind) << ' ' << symbol.cValue << ' '
                << symbol.cObjIndex;
            for (const SymbolRef &ref : symbol.refs())
                out << ' ' << ref.cFile << ':' << ref.cLine << ref.cMark;
            out << '\n';
        }
        return out.str();
    }

    // Each call builds its own state, so neither route sees symbols, references or reports left by
    // the other.
    std::string run(const Mode &mode, const std::string &text, bool quick)
    {
        std::string tag = quick ? "quick" : "general";
        std::unique_ptr<AsmState> s = makeState(mode, tag);
        int32_t value = quick ? evaluate(*s, text, mode.relocation) : evaluateGeneral(*s, text, mode.relocation);
        // Twice: a second use on the same line records no second reference.
        value ^= quick ? evaluate(*s, text, true) : evaluateGeneral(*s, text, true);
        return outcome(*s, tag, value);
    }
};

TEST_F(ParseAgreementTest, QuickRouteAgreesWithTheParser)
{
    const std::string longName = std::string(32, 'n');
    // The text with the zero byte is given its length, since a plain literal would end there. Its
    // literal is split after \0 because \02 would be read as a single octal escape.
    const std::string texts[] = {
        // The common forms.
        "0xA9", "N_0", "(0x2F+N_0)", "((N_0|0x24)&0x7F)", "((N_0<<1)+0x0F)", "lbl", "ext", " \tK\t ",
        "N_0 > 0x0A", "lbl2 - lbl", "V + 1", longName, longName + "xyz", "\x80hi*2",
        // Grouping: only the root is compared.
        "1|2+3*4", "N_0 | K + 3 * 2 - 1", "1 - 2 - 3", "2*3+4<<1|1", "1+2*3+4", "1<<2+1>>1", "(1|2)+3*4",
        "1 && 0 || 1", "0 || 1 && 0", "K == 7 && N_0 != 3", "3 >= 3 && 2 <= 1", "7 / 2 % 3", "-7 / 2",
        "0x80000000 / 0 + 1", "5 % (K - 7)", "0 || 5 / 0", "1 || 5 / 0", "K ^ 0xFF & 0x0F", "((((((1+2))))))",
        std::string(40, '(') + "5" + std::string(40, ')'),
        // Numbers in every radix form, legal and not.
        "10B", "101B", "12D", "0FFH", "0ffh", "17o", "17Q", "17", "19", "1E", "0x", "0x1G", "0x1FH", "0X1f",
        "99999999999", "0xFFFFFFFFF", "0b101", "B'101'", "d'99'", "H'fF'", "o'17'", "q'18'", "A'z'", "'A'",
        "\"A\"", "'\\n'", ".15", ".a", "\\17", "1.5", "12G",
        // Brackets and quotes that do not pair.
        "(1", "1)", "()", "( )", "((1)", "(1))", "(1)(2)", "(lbl", "K+(FOO", "')'", "(')')", "\"(\" + 1",
        // Unary operators, blanks and odd characters.
        "-1", "--1", "- 1", "+K", "!0", "~0 + 1", "1 + -K", "1 - - 1", "1 +", "+", "", "1 2", "1 =2", "1 ! 2",
        "1 <> 2", "1 ~ 2", "1 ` 2", "1 # 2", "K$", "K\\1", "K'a'", "\xff", std::string("1\0" "2", 3),
        // $, operator words, unknown names and macros.
        "$", "$+1", "lbl-$", "LOW 5", "low5", "HIGH lbl", "high 0x12345", "UPPER", "page + 1", "SCNSZ_LOW prog",
        "FOO", "FOO+1", "1+FOO", "MAC", "MAC+1", "lbl+1", "1+lbl", "(lbl)", "ext*2", "ext + 40000", "lbl + lbl2",
    };
    // Varies part, output mode, radix and pass, since each can change how the same text reads. The
    // relocation flag is set only in rows that also write an object file.
    const Mode modes[] = {
        {testparts::P14, false, kRadixHex, false, false},    {testparts::P14, false, kRadixDecimal, false, false},
        {testparts::P14, false, kRadixOctal, false, false},  {testparts::P14, false, kRadixHex, true, false},
        {testparts::P14, true, kRadixHex, false, true},      {testparts::P14, true, kRadixDecimal, false, false},
        {testparts::P14, true, kRadixHex, true, true},       {"9N191L", true, kRadixHex, false, true},
        {"9N191L", false, kRadixDecimal, false, false},
    };
    // Both outcomes are whole strings, so a failure shows which line differs, and the message
    // names the text and mode needed to repeat it.
    for (const Mode &mode : modes)
        for (const std::string &text : texts)
            EXPECT_EQ(run(mode, text, true), run(mode, text, false))
                << "text \"" << text << "\" part " << mode.part << " object " << mode.object << " radix "
                << mode.radix << " pass1 " << mode.pass1 << " relocation " << mode.relocation;
}

} // namespace
