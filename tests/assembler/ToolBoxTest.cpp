/*
 * Pins down the small helpers the assembler shares: number text, range checks, paths and include
 * search, symbol and operator rules, text scanning, literals, radix names and file failures. The
 * tests on the fixture work through the state that st() returns, where the radix, the nesting of
 * conditions and the error count carry over from one call to the next. Where message text matters,
 * openFiles() runs before the messages are provoked and errText() is then compared as one string,
 * so wording, order and number of reports are all fixed. The errno mapping at the end needs no
 * fixture.
 */
#include "AsmFixture.h"

#include "AsmInit.h"
#include "Directiv.h"
#include "TestParts.h"

#include "IoFault.h"
#include "ToolBox.h"

#include <cerrno>
#include <sys/stat.h>

using namespace testparts;

namespace {

class ToolBoxTest : public AsmFixture
{
};

TEST_F(ToolBoxTest, NumberTexts)
{
    // The hex helpers have a fixed width and drop higher bits without a report: 0x1AB loses its 1
    // in two digits, and 0x12345 becomes 2345 in four.
    EXPECT_EQ(hexByte(0x1AB), "AB");
    EXPECT_EQ(hexWord(0x12345), "2345");
    EXPECT_EQ(hexLong(0x12345), "00012345");
    EXPECT_EQ(hexLong(0xFEDCBA98u), "FEDCBA98");
    EXPECT_EQ(intToText(-42), "-42");
    EXPECT_EQ(repeatChar('*', 3), "***");
    // A negative count gives an empty text, so a caller may pass a computed padding width that has
    // gone below zero.
    EXPECT_EQ(repeatChar('*', -1), "");

    // Six digits up to 0xFFFF (negative values too, their low 18 bits),
    // eleven above.
    EXPECT_EQ(octalText(0x1FF), "000777");
    EXPECT_EQ(octalText(0xFFFF), "177777");
    EXPECT_EQ(octalText(-1), "777777");
    // The width follows the value and not the digits needed: 0x10000 is 200000 in octal and would
    // fit in six, yet it is written with eleven.
    EXPECT_EQ(octalText(0x10000), "00000200000");
    EXPECT_EQ(octalText(0x7FFFFFFF), "17777777777");
}

TEST_F(ToolBoxTest, RadixTextFollowsTheCurrentRadix)
{
    st().src.cRadix = kRadixDecimal;
    EXPECT_EQ(radixText(st(), -5), "-5");
    st().src.cRadix = kRadixHex;
    EXPECT_EQ(radixText(st(), 0x12345), "2345");
    st().src.cRadix = kRadixOctal;
    EXPECT_EQ(radixText(st(), 8), "000010");
    // A radix that is none of the three known ones falls back to decimal. In base 7 the value 12
    // would read 15.
    st().src.cRadix = 7;
    EXPECT_EQ(radixText(st(), 12), "12");
}

// An argument out of range is reported and then masked in place, so assembly can go on with a
// value that fits. The mask is the smallest run of one bits that covers hi: for 300 against
// 0..255, 0x12C & 0xFF leaves 0x2C, which is 44.
TEST_F(ToolBoxTest, RangeChecksMaskAndReport)
{
    openFiles();
    struct Case
    {
        // radix is the one the report prints its numbers in, and after is the value expected once
        // checkRange has changed its argument.
        int32_t value, lo, hi, radix, after;
    } cases[] = {
        {0x1FF, 0, 0xFF, kRadixOctal, 0xFF},
        {300, 0, 255, kRadixDecimal, 44},
        {300, 0, 200, kRadixHex, 44}, // the mask for 200 is 255
        {5, 0, 1, kRadixDecimal, 1},  // the smallest mask is 1
        {-1, 0, 7, kRadixDecimal, 7},
        {7, 0, 7, kRadixDecimal, 7}, // in range: untouched, no report
    };
    for (const Case &c : cases) {
        // Set before the check because the report writes all three numbers in the current radix;
        // the hexadecimal case shows 300 and 200 as 012C and 00C8.
        st().src.cRadix = c.radix;
        int32_t value = c.value;
        checkRange(st(), value, c.lo, c.hi);
        EXPECT_EQ(value, c.after) << c.value << " against " << c.lo << ".." << c.hi;
    }
    int32_t value = 300;
    // The bank check masks too, 0x12C & 0x7F being 0x2C, but it reports a message and not an
    // error.
    checkBankRange(st(), value, 0, 0x7F);
    EXPECT_EQ(value, 300 & 0x7F);
    // Only bit 8 is set, so cutting to the low eight bits leaves 0. This variant gives a warning
    // without the numbers.
    value = 0x100;
    checkRangeTruncate(st(), value, 0, 0xFF);
    EXPECT_EQ(value, 0);

    // Six cases give five errors, since 7 lies within 0..7. The last two lines come from the bank
    // check and the truncating check.
    std::string err = errText();
    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(err, "Error[126]   " + path + " 0 : Argument out of range (000777 not between 000000 and 000377)\r\n"
                   "Error[126]   " + path + " 0 : Argument out of range (300 not between 0 and 255)\r\n"
                   "Error[126]   " + path + " 0 : Argument out of range (012C not between 0000 and 00C8)\r\n"
                   "Error[126]   " + path + " 0 : Argument out of range (5 not between 0 and 1)\r\n"
                   "Error[126]   " + path + " 0 : Argument out of range (-1 not between 0 and 7)\r\n"
                   "Message[302] " + path
                       + " 0 : Register in operand not in bank 0.  Ensure that bank bits are correct.\r\n"
                         "Warning[202] " + path + " 0 : Argument out of range.  Least significant bits used.\r\n");
}

// The folder keeps its closing separator, which may be a slash or a backslash, whichever comes
// last. The base stops at the first dot of the file name and the extension starts at the last one,
// dot included. Dots in the folder do not count, as src.d/PROG shows.
TEST_F(ToolBoxTest, SplitPath)
{
    struct Case
    {
        const char *path, *folder, *base, *extension;
    } cases[] = {
        {"C:\\SRC\\MAIN.ASM", "C:\\SRC\\", "MAIN", ".ASM"},
        {"PROG", "", "PROG", ""},
        {"/home/u/prog.v2.asm", "/home/u/", "prog", ".asm"}, // the middle part is in neither
        {"C:PROG.ASM", "", "C:PROG", ".ASM"},                // ":" is an ordinary character
        {"src.d/PROG", "src.d/", "PROG", ""},
        {"a/b\\c.x", "a/b\\", "c", ".x"},
    };
    for (const Case &c : cases) {
        PathParts parts = splitPath(c.path);
        EXPECT_EQ(parts.cFolder, c.folder) << c.path;
        EXPECT_EQ(parts.cBase, c.base) << c.path;
        EXPECT_EQ(parts.cExtension, c.extension) << c.path;
    }
    EXPECT_TRUE(hasNoExtension("PROG"));
    EXPECT_TRUE(hasNoExtension("src.d/PROG"));
    // A bare trailing dot already counts as an extension.
    EXPECT_FALSE(hasNoExtension("PROG."));
    EXPECT_FALSE(hasNoExtension("PROG.ASM"));
}

// On success the name is replaced by the full path found; on failure it stays as the caller gave
// it. A file name must therefore be set again before the next search.
TEST_F(ToolBoxTest, FindIncludeFileTriesTheFoldersInOrder)
{
    mkdir(cDir.file("one").c_str(), 0700);
    mkdir(cDir.file("two").c_str(), 0700);
    mkdir(cDir.file("two/inc.inc").c_str(), 0700); // a folder is no include file
    kytest::writeFile(cDir.file("two/x.inc"), "x");
    kytest::writeFile(cDir.file("one/y.inc"), "y");
    std::string longFolder = cDir.path() + "/" + std::string(200, 'd');
    mkdir(longFolder.c_str(), 0700);
    kytest::writeFile(longFolder + "/deep.inc", "z");

    // The list has empty entries at both ends and folders with and without a closing slash. A
    // separator is added only where it is missing, so the result never holds a double slash.
    std::string list = ";" + cDir.file("one") + ";" + cDir.file("two/") + ";";
    std::string name = "x.inc";
    EXPECT_TRUE(findIncludeFile(list, name));
    EXPECT_EQ(name, cDir.file("two/x.inc"));
    name = "y.inc";
    EXPECT_TRUE(findIncludeFile(list, name));
    EXPECT_EQ(name, cDir.file("one/y.inc"));
    name = cDir.file("one/y.inc");
    // With an empty list a name that is already a full path is still found, and comes back
    // unchanged.
    EXPECT_TRUE(findIncludeFile("", name));
    EXPECT_EQ(name, cDir.file("one/y.inc"));
    name = "inc.inc";
    // The folder named inc.inc is met under both spellings of "two" and refused each time.
    EXPECT_FALSE(findIncludeFile(list + cDir.file("two"), name));
    EXPECT_EQ(name, "inc.inc");
    // A long path is never cut.
    name = "deep.inc";
    EXPECT_TRUE(findIncludeFile(longFolder, name));
    EXPECT_EQ(name, longFolder + "/deep.inc");
}

TEST_F(ToolBoxTest, CaseAndSymbolCharacters)
{
    // Only ASCII letters change; the byte 0xE4 passes through.
    EXPECT_EQ(upperCase("abc_xyz\xe4"), "ABC_XYZ\xe4");
    // Quoted text keeps its case, and a quote that is never closed protects everything up to the
    // end, here the final d.
    EXPECT_EQ(upperCaseUnquoted("movlw 'a' ; \"b\" c 'd"), "MOVLW 'a' ; \"b\" C 'd");
    // An apostrophe inside double quotes opens nothing. If it did, the y after the closing double
    // quote would stay small.
    EXPECT_EQ(upperCaseUnquoted("x \"it's\" y"), "X \"it's\" Y");

    struct Case
    {
        const char *name;
        // plain and strict are the results expected with the last argument false and true. They
        // differ only for "low", which the strict check refuses; HIGH and scnstart_upper are
        // refused either way.
        bool plain, strict;
    } cases[] = {
        {"?X", true, true},       {"_a1", true, true},      {"#def", true, true}, {"@x.y", true, true},
        {"1X", false, false},     {"", false, false},       {"HIGH", false, false}, {"scnstart_upper", false, false},
        {"low", true, false},     {"A-B", false, false},    {"\x80name", true, true}, {"\xff", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isLegalSymbolName(c.name, false), c.plain) << c.name;
        EXPECT_EQ(isLegalSymbolName(c.name, true), c.strict) << c.name;
    }

    // ++ and -- count as assignments although they hold no equals sign, while == and != hold one
    // and do not.
    for (const char *op : {"=", "+=", "++", "--", "<<=", ">>=", "^="})
        EXPECT_TRUE(isAssignmentOperator(op)) << op;
    for (const char *op : {"", "==", "<<", "!=", "+"})
        EXPECT_FALSE(isAssignmentOperator(op)) << op;

    EXPECT_EQ(operatorPrecedence("%"), 7);
    EXPECT_EQ(operatorPrecedence("-"), 6);
    EXPECT_EQ(operatorPrecedence(">>"), 5);
    EXPECT_EQ(operatorPrecedence("!="), 4);
    EXPECT_EQ(operatorPrecedence("&"), 3);
    EXPECT_EQ(operatorPrecedence("^"), 2);
    EXPECT_EQ(operatorPrecedence("&&"), 1);
    // 0 is a real level, the lowest one, so a caller has to test for -1 to learn that a text has
    // no precedence.
    EXPECT_EQ(operatorPrecedence("||"), 0);
    EXPECT_EQ(operatorPrecedence("!"), -1);
    EXPECT_EQ(operatorPrecedence("="), -1);
}

// A label may not be named as a keyword of its core, whatever the case;
// a digit anywhere makes a name no keyword, and the operator words stay
// reserved with or without one.
TEST_F(ToolBoxTest, LabelsNamedAsKeywords)
{
    for (const char *processor : {"ENHAR", P12, P14, P16, P16M}) {
        // Every processor starts from a reset state, and the reference is fetched after the reset
        // and not kept from the round before.
        cState.reset();
        AsmState &s = st();
        ASSERT_EQ(useProcessor(s, processor), 1) << processor;
        s.proc.cExtendedOn = true;
        int32_t count = 0;
        const OpcodeRow *rows = instructionTable(s.proc.cCoreType, count);
        // An empty table would let the loop below pass without checking a single name.
        ASSERT_GT(count, 0) << processor;
        for (int32_t i = 0; i < count; ++i) {
            std::string name = rows[i].cName;
            EXPECT_FALSE(isLegalSymbolName(s, name, true)) << processor << " " << name;
            std::string lower = name;
            for (char &c : lower)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            EXPECT_FALSE(isLegalSymbolName(s, lower, true)) << processor << " " << lower;
            // The digit is tried behind the keyword and, next, in front of it, since either place
            // must free the name.
            EXPECT_TRUE(isLegalSymbolName(s, name + "1", true)) << processor << " " << name;
            EXPECT_TRUE(isLegalSymbolName(s, "L2" + name, true)) << processor << " " << name;
        }
        const PseudoOpRow *pseudo = pseudoOpTable(s.proc.cCoreType, count);
        // Unlike the instruction table this one may be null, in which case the loop is skipped.
        // count is reused and now holds the number of pseudo-ops.
        for (int32_t i = 0; pseudo && i < count; ++i)
            EXPECT_FALSE(isLegalSymbolName(s, pseudo[i].cName, true)) << processor << " " << pseudo[i].cName;
        for (int32_t i = 0; i < kDirectiveCount; ++i) {
            std::string name = kDirectives[i].cName;
            // A directive whose first character cannot start a symbol would be refused for that
            // reason alone and would say nothing about keywords.
            if (isSymbolStart(name[0])) {
                EXPECT_FALSE(isLegalSymbolName(s, name, true)) << processor << " " << name;
            }
            EXPECT_TRUE(isLegalSymbolName(s, "_" + std::to_string(i) + "_", true)) << i;
        }
        // Past 32 characters the directive search no longer reads a digit.
        EXPECT_TRUE(isLegalSymbolName(s, std::string(32, 'A') + "1", true));
        for (const char *word : {"HIGH", "low", "Scnend_High", "bank", "UPPER", "page"})
            EXPECT_FALSE(isLegalSymbolName(s, word, true)) << word;
        EXPECT_TRUE(isLegalSymbolName(s, "HIGH1", true));
        EXPECT_TRUE(isLegalSymbolName(s, "low", false));
    }
}

// With no condition open the answer is true. At depth 2 a false entry at index 1 turns it false,
// and once cEndSeen is set the answer is true even though the outer entry is false.
TEST_F(ToolBoxTest, ConditionTrue)
{
    EXPECT_TRUE(conditionTrue(st()));
    st().cond.cIfDepth = 2;
    st().cond.cIfTrue[0] = true;
    st().cond.cIfTrue[1] = false;
    EXPECT_FALSE(conditionTrue(st()));
    st().cond.cIfTrue[1] = true;
    EXPECT_TRUE(conditionTrue(st()));
    st().cond.cIfTrue[0] = false;
    st().src.cEndSeen = true;
    EXPECT_TRUE(conditionTrue(st()));
}

// Both helpers return the index of the closing character itself, not the one after it. If nothing
// closes, they return the text's length, so the result must be compared with the size before it is
// used as an index.
TEST_F(ToolBoxTest, SkipQuotedAndParentheses)
{
    EXPECT_EQ(skipQuoted("'a\\'b'", 0), 5u);       // 'a\'b' ends at the last quote
    EXPECT_EQ(skipQuoted("'a\\\\' x'", 0), 4u);    // 'a\\' ends after the two backslashes
    EXPECT_EQ(skipQuoted("\"ab'c\" d", 0), 5u);
    EXPECT_EQ(skipQuoted("'open", 0), 5u);         // unterminated: past the end
    EXPECT_EQ(skipQuoted("", 0), 0u);
    // The parenthesis at index 6 stands in quotes and does not close anything; the one at index 8
    // does.
    EXPECT_EQ(skipParentheses("(a(b)')')c", 0), 8u);
    // The inner pair closes but the outer one stays open, which gives 8, the length of the text.
    EXPECT_EQ(skipParentheses("x (1+(2)", 2), 8u);
}

// Each call returns one trimmed field and moves pos past its delimiter, so calls with the same pos
// walk along the text. The variants differ in what hides a comma: quotes for one, parentheses for
// another.
TEST_F(ToolBoxTest, Fields)
{
    std::string text = "  a b , 'x,y' ,(1,2),";
    std::string::size_type pos = 0;
    EXPECT_EQ(nextField(text, pos, ","), "a b");
    EXPECT_EQ(nextFieldQuoted(text, pos, ","), "'x,y'");
    EXPECT_EQ(nextFieldParenthesised(text, pos, ","), "(1,2)");
    // The three fields take 7, 8 and 6 characters with their commas, 21 in all. A further call at
    // the end yields an empty field.
    EXPECT_EQ(pos, text.size());
    EXPECT_EQ(nextField(text, pos, ","), "");

    pos = 0;
    EXPECT_EQ(nextField("\tx\t;rest", pos, ";"), "x"); // tabs trimmed, not skipped ahead
    EXPECT_EQ(pos, 4u);
    pos = 0;
    // An overlong field is cut to kMaxField characters.
    EXPECT_EQ(nextField(std::string(300, 'z'), pos, ",").size(), kMaxField);

    std::string first, rest;
    splitFirstOperand("W ,  'a,b', c", first, rest, 255);
    EXPECT_EQ(first, "W");
    EXPECT_EQ(rest, "'a,b', c");
    // With a limit of 3 the rest of the operand is dropped and does not turn up in rest.
    splitFirstOperand("abcdef", first, rest, 3);
    EXPECT_EQ(first, "abc");
    EXPECT_EQ(rest, "");

    EXPECT_EQ(trimBlanks(" \t x y \t"), "x y");
    EXPECT_EQ(trimRightBlanks(" \t x y \t"), " \t x y");
    EXPECT_EQ(lastPos("ab", "xabyab"), 4u);
    // Matches may overlap: the last "aa" in "aaa" starts at 1.
    EXPECT_EQ(lastPos("aa", "aaa"), 1u);
    EXPECT_EQ(lastPos("q", "xyz"), std::string::npos);
    EXPECT_EQ(maxOf(-3, 2), 2);
    EXPECT_EQ(minOf3(4, -1, 9), -1);
}

TEST_F(ToolBoxTest, OrgSectionNamesCountThroughTheRun)
{
    EXPECT_EQ(nextOrgSectionName(st()), ".org_0");
    EXPECT_EQ(nextOrgSectionName(st()), ".org_1");
    // The number is above the largest signed 32-bit value, so this fails if the counter is ever
    // printed as signed.
    st().obj.cOrgSections = 4000000000u;
    EXPECT_EQ(nextOrgSectionName(st()), ".org_4000000000");
}

// A wrong digit is reported and skipped, and the digits after it still count: "1G2" gives 0x12 and
// binary "1021" gives 101, which is 5. Overflow and an empty text add no report.
TEST_F(ToolBoxTest, LiteralValues)
{
    openFiles();
    EXPECT_EQ(hexValue(st(), "1G2"), 0x12u);
    EXPECT_EQ(hexValue(st(), "fFaA"), 0xFFAAu);
    EXPECT_EQ(hexValue(st(), "123456789"), 0x23456789u); // wraps in 32 bits
    EXPECT_EQ(binaryValue(st(), "1021"), 0x5u);
    EXPECT_EQ(octalValue(st(), "778"), 077u);
    EXPECT_EQ(decimalValue(st(), "12A"), 12u);
    EXPECT_EQ(decimalValue(st(), ""), 0u);

    struct Case
    {
        char c;
        // Letters work in either case. An unknown letter gives 0 just as '0' does, so only the
        // report tells them apart.
        uint32_t value;
    } escapes[] = {{'"', 34}, {'\'', 39}, {'?', 63}, {'\\', 92}, {'0', 0}, {'a', 7}, {'B', 8},
                   {'f', 12}, {'N', 10}, {'r', 13}, {'t', 9},   {'V', 11}, {'q', 0}};
    for (const Case &c : escapes)
        EXPECT_EQ(escapeValue(st(), c.c), c.value) << c.c;

    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(errText(), "Error[107]   " + path + " 0 : Illegal digit (G in hexidecimal)\r\n"
                         "Error[107]   " + path + " 0 : Illegal digit (2 in binary)\r\n"
                         "Error[107]   " + path + " 0 : Illegal digit (8 in octal)\r\n"
                         "Error[107]   " + path + " 0 : Illegal digit (A in decimal)\r\n"
                         "Error[107]   " + path + " 0 : Illegal digit (q)\r\n");
}

TEST_F(ToolBoxTest, RadixNamesAndOnOff)
{
    // The order of the rows matters: the unknown word comes last and must leave the radix at
    // octal, as the row before it set it.
    struct Case
    {
        const char *word;
        bool known;
        int32_t radix;
    } cases[] = {{"d", true, kRadixDecimal},      {"Decimal", true, kRadixDecimal}, {"hex", true, kRadixHex},
                 {"HEXADECIMAL", true, kRadixHex}, {"oct", true, kRadixOctal},       {"o", true, kRadixOctal},
                 {"binary", false, kRadixOctal}};
    for (const Case &c : cases) {
        std::string word = c.word;
        EXPECT_EQ(setRadixByName(st(), word), c.known) << c.word;
        // The caller's word is turned to upper case in place, even when it is not known.
        EXPECT_EQ(word, upperCase(c.word));
        EXPECT_EQ(st().src.cRadix, c.radix) << c.word;
    }
    openFiles();
    EXPECT_TRUE(onOffValue(st(), "ON", "ON or OFF"));
    EXPECT_FALSE(onOffValue(st(), "OFF", "ON or OFF"));
    // An unknown word counts as ON after one error; the two valid words add none to the count.
    EXPECT_TRUE(onOffValue(st(), "MAYBE", "ON or OFF"));
    EXPECT_EQ(st().diag.cErrors, 1);
}

TEST_F(ToolBoxTest, DateAndTimeAreTheRunsAndEnglish)
{
    EXPECT_EQ(dateText(st()), "17Dec26");
    // The time is compared as a number, hence no leading zero.
    EXPECT_EQ(timeText(st()), 905);
    cEnv.cDirectory = "/work";
    EXPECT_EQ(currentDirectory(st()), "/work/");
    // The closing slash is added only when missing, so the root does not become a double slash.
    cEnv.cDirectory = "/";
    EXPECT_EQ(currentDirectory(st()), "/");
}

TEST_F(ToolBoxTest, FileFailures)
{
    // Called before openFiles(), this failure goes to a message box and sets cStop. The later
    // ones, after openFiles(), are looked for in the error text.
    reportFileFailure(st(), "x.asm", "source file");
    EXPECT_TRUE(st().cStop);
    ASSERT_EQ(cBoxes.cErrors.size(), 1u);
    EXPECT_EQ(cBoxes.cErrors[0], "Couldn't open source file \"x.asm\".");

    openFiles();
    std::string content;
    // POSIX systems let a folder be opened for reading and fail only at the read, so a successful
    // open is not proof enough of a file.
    EXPECT_FALSE(readTextFile(st(), cDir.path(), "source file", content)); // a folder
    EXPECT_FALSE(readTextFile(st(), cDir.file("none.asm"), "source file", content));
    kytest::writeFile(cDir.file("a.asm"), "line\r\n");
    EXPECT_TRUE(readTextFile(st(), cDir.file("a.asm"), "source file", content));
    // Line ends arrive exactly as stored, with no translation.
    EXPECT_EQ(content, "line\r\n");
    std::unique_ptr<TextOut> out;
    // Missing parent folders are not created, and out stays null on failure.
    EXPECT_FALSE(openTextFile(st(), out, cDir.file("no/such/x.XRF"), "cross reference file"));
    EXPECT_EQ(out, nullptr);
    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(errText(), "Error[105]   " + path + " 0 : Cannot open file (source file \"" + cDir.path() + "\")\r\n"
                         "Error[105]   " + path + " 0 : Cannot open file (source file \"" + cDir.file("none.asm")
                             + "\")\r\n"
                               "Error[105]   " + path + " 0 : Cannot open file (cross reference file \""
                             + cDir.file("no/such/x.XRF") + "\")\r\n");
}

TEST(IoFaultTest, CodesFromErrno)
{
    EXPECT_EQ(ioFaultCode(ENOENT, false), 2);
    EXPECT_EQ(ioFaultCode(EACCES, true), 5);
    EXPECT_EQ(ioFaultCode(ENOSPC, true), 101);
    // For an errno without a code of its own, the flag chooses between 100 and 101.
    EXPECT_EQ(ioFaultCode(EIO, false), 100);
    EXPECT_EQ(ioFaultCode(EIO, true), 101);
    EXPECT_EQ(IoFault(101).code(), 101);
}

} // namespace
