// The line engine: the split and its reports, line supply, the emitters and
// the operand routines, and assignments.

#include "AsmFixture.h"
#include "support/TextLines.h"
#include "TestParts.h"

#include "AsmInit.h"
#include "CodeGen.h"
#include "Directiv.h"
#include "Lex.h"
#include "ObjFile.h"
#include "SymTab.h"

#include <string>
#include <vector>

namespace {

// The tests share the fixture's state and error file. Loops over cases drop the state with
// cState.reset(), and the next use of st() works on a new one, so settings and reports of one case
// don't reach the next.
class LexTest : public AsmFixture
{
protected:
    // Reports of one action, as the error file shows them after the file
    // and line part.
    std::vector<std::string> reports()
    {
        std::vector<std::string> lines;
        for (const std::string &line : kytest::crlfLines(errText())) {
            std::string::size_type colon = line.find(" : ");
            // Keeps the first word and the text from the first " : " on, which removes the file
            // and line between them. A line without that separator is reduced to its first word.
            lines.push_back(line.substr(0, line.find(' ')) + (colon == std::string::npos ? "" : line.substr(colon)));
        }
        return lines;
    }
};

// One line to split and what must come of it. cProcessor tells whether a processor is selected
// first, and cAccepted is the expected return value. cReports is the full list of reports in
// order, so an empty list means that none may appear.
struct SplitCase
{
    const char *cLine;
    bool cProcessor;
    bool cAccepted;
    const char *cLabel;
    const char *cOpcode;
    const char *cOperand;
    int32_t cKind;
    std::vector<std::string> cReports;
};

// A word from the tables is taken as the opcode even in column 1, and an unknown first word as a
// label even after blanks. Both cases draw a warning but are accepted. A missing operand, an
// unknown opcode after a label or a stray character refuses the line.
TEST_F(LexTest, SplitClassifiesAndWarns)
{
    const std::vector<SplitCase> cases = {
        {"\tMOVLW 5", true, true, "", "MOVLW", "5", kLineInstruction, {}},
        {"movlw 5", true, true, "", "movlw", "5", kLineInstruction, {"Warning[203] : Found opcode in column 1."}},
        {" lbl", true, true, "lbl", "", "", kLineEmpty, {"Warning[207] : Found label after column 1. (lbl)"}},
        {"lbl: NOP", true, true, "lbl", "NOP", "", kLineInstruction, {}},
        {"\tNOP 5", true, true, "", "NOP", "", kLineInstruction, {"Warning[211] : Extraneous arguments on the line."}},
        {"\tMOVLW", true, false, "", "", "", kLineInstruction, {"Error[128] : Missing argument(s)"}},
        {"lbl FOO 1", true, false, "lbl", "", "", kLineEmpty, {"Error[122] : Illegal opcode (FOO)"}},
        {"\t= 5", true, false, "", "", "", kLineEmpty, {"Error[111] : Missing symbol"}},
        {"\t$x", true, false, "", "", "", kLineEmpty, {"Error[108] : Illegal character ($)"}},
        {"x ++", true, true, "x", "++", "", kLineAssignment, {}},
        {"x <<= 2 + 1", true, true, "x", "<<=", "2 + 1", kLineAssignment, {}},
        {"x +=", true, false, "x", "", "", kLineAssignment, {"Error[128] : Missing argument(s)"}},
        {"#DEFINE X 1", true, true, "", "#DEFINE", "X 1", kLineDirective, {}},
        {"LIST", true, true, "", "LIST", "", kLineDirective, {"Warning[205] : Found directive in column 1."}},
        {"\tCLRC", true, true, "", "CLRC", "", kLinePseudoOp, {}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 EQU 1", true, true, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "EQU", "1",
         kLineDirective, {"Warning[208] : Label truncated at 32 characters. (ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789)"}},
        // Without a processor a mnemonic of any core is an instruction.
        {"\tMOVLB 1", false, true, "", "MOVLB", "1", kLineInstruction, {}},
        {"\tCLRC", false, true, "", "CLRC", "", kLineInstruction, {}},
        {"", true, true, "", "", "", kLineEmpty, {}},
    };
    for (const SplitCase &c : cases) {
        cState.reset();
        openFiles();
        if (c.cProcessor)
            useProcessor(st(), testparts::P14);
        EXPECT_EQ(splitSourceLine(st(), c.cLine), c.cAccepted) << c.cLine;
        // The parts of a refused line are not compared in this test, so the label, opcode, operand
        // and kind in those rows are not expectations.
        if (c.cAccepted) {
            EXPECT_EQ(st().src.cLabel, c.cLabel) << c.cLine;
            EXPECT_EQ(st().src.cOpcode, c.cOpcode) << c.cLine;
            EXPECT_EQ(st().src.cOperand, c.cOperand) << c.cLine;
            EXPECT_EQ(st().src.cLineKind, c.cKind) << c.cLine;
        }
        EXPECT_EQ(reports(), c.cReports) << c.cLine;
    }
}

// Every word of the current tables is its table's row in either case, in
// column 1 (with that kind's warning) and after blanks, ending the line or
// followed by an operand; a word that only starts like one is a label.
TEST_F(LexTest, EveryTableWordIsClassifiedWhereverItStands)
{
    struct Family
    {
        const char *cProcessor;
        uint8_t cCore;
    };
    const Family families[] = {{testparts::P12, 1}, {testparts::P14, 2}, {testparts::P16, 3},
                               {testparts::P16M, 4}, {"ENHAR", 7}};
    // Folds plain ASCII letters by hand, so the result doesn't depend on the locale.
    auto lowered = [](std::string word) {
        for (char &c : word)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return word;
    };
    // cRow counts from 1, because 0 in the word index means that a table has no such word. An
    // empty cWarning means that column 1 draws no warning.
    struct Expected
    {
        std::string cWord;
        int32_t cKind;
        int32_t cRow;
        std::string cWarning; // in column 1
    };
    // Puts a new state, open files and the family's processor in place. It is called again before
    // each line, so that reports() sees that line's reports alone.
    auto select = [this](const Family &family) {
        cState.reset();
        openFiles();
        useProcessor(st(), family.cProcessor);
        st().proc.cExtendedOn = true;
    };
    for (const Family &family : families) {
        select(family);
        ASSERT_EQ(st().proc.cCoreType, family.cCore) << family.cProcessor;
        int32_t slot = instructionSlot(family.cCore);
        // May be negative for a core without pseudo-ops, so it must be tested before it serves as
        // an index.
        int32_t pseudoSlot = pseudoOpSlot(family.cCore);
        std::vector<Expected> words;
        // Both table calls below write their length here. The instruction loop has to finish
        // before the pseudo-op call replaces the value.
        int32_t count = 0;
        const OpcodeRow *instructions = instructionTable(family.cCore, count);
        for (int32_t i = 0; i < count; ++i)
            words.push_back({instructions[i].cName, kLineInstruction, i + 1, "Warning[203]"});
        // A word found in several tables counts as an instruction first, then as a pseudo-op, then
        // as a directive. The pseudo-op and directive loops leave out words an earlier table
        // claims, since the split would give them the other kind and row.
        const PseudoOpRow *pseudoOps = pseudoOpTable(family.cCore, count);
        for (int32_t i = 0; i < count; ++i)
            if (findWord(pseudoOps[i].cName)->cRows[slot] == 0)
                words.push_back({pseudoOps[i].cName, kLinePseudoOp, i + 1, "Warning[204]"});
        for (int32_t i = 0; i < kDirectiveCount; ++i) {
            const WordRows *rows = findWord(kDirectives[i].cName);
            // Directives starting with # are normal in column 1 and expect no warning there; the
            // others expect Warning[205].
            if (rows->cRows[slot] == 0 && (pseudoSlot < 0 || rows->cRows[pseudoSlot] == 0))
                words.push_back({kDirectives[i].cName, kLineDirective, i + 1,
                                 kDirectives[i].cName[0] == '#' ? "" : "Warning[205]"});
        }
        for (const Expected &e : words) {
            // Column 1 in capitals, near the line's end; after blanks in
            // small letters with an operand long enough for the key to be
            // read from the line in one piece.
            const std::string lines[] = {e.cWord + " 1", "\t \t" + lowered(e.cWord) + " 1,2,3,4,5,6,7,8,9,10,11,12,13"};
            for (const std::string &line : lines) {
                select(family);
                // The result is not checked, because these operands don't suit every word. Kind
                // and row have to be right even when the operands are refused.
                splitSourceLine(st(), line);
                EXPECT_EQ(st().src.cLineKind, e.cKind) << line;
                EXPECT_EQ(st().src.cRow, e.cRow) << line;
                EXPECT_TRUE(st().src.cLabel.empty()) << line;
                std::vector<std::string> made = reports();
                // Looks at the first report and just its start, as complaints about the operands
                // may follow. rfind() with position 0 is a test for a prefix.
                bool warned = !e.cWarning.empty() && !made.empty() && made[0].rfind(e.cWarning, 0) == 0;
                EXPECT_EQ(warned, line[0] != '\t' && !e.cWarning.empty()) << line;
            }
            // One more character, or more than any word of the tables has,
            // makes it a label.
            for (const std::string &tail : {std::string("Q"), "_" + std::string(20, '9')}) {
                // The tails are 1 and 21 characters long. MOVLW becomes MOVLWQ, and then a name of
                // 26 characters; a table word longer than 11 passes the 32-character limit with
                // the second tail, hence the substr() below. The state is not renewed here, since
                // no reports are read.
                std::string line = e.cWord + tail + " NOP";
                ASSERT_TRUE(splitSourceLine(st(), line)) << line;
                EXPECT_EQ(st().src.cLabel, (e.cWord + tail).substr(0, kMaxSymbolName)) << line;
                EXPECT_EQ(st().src.cOpcode, "NOP") << line;
                EXPECT_EQ(st().src.cLineKind, kLineInstruction) << line;
            }
        }
    }
}

// What stands before the opcode: labels with and without a colon, macro
// names, assignments, and characters outside the symbol set. Code lines
// come upper-cased.
TEST_F(LexTest, LabelsMacrosAndAssignmentsAroundTheOpcode)
{
    const std::vector<SplitCase> cases = {
        {"MAC 1, 2", true, true, "", "MAC", "1, 2", kLineMacroCall, {"Warning[206] : Found call to macro in column 1."}},
        {"\tMAC", true, true, "", "MAC", "", kLineMacroCall, {}},
        {"LBL:MAC 7", true, true, "LBL", "MAC", "7", kLineMacroCall, {}},
        {"\tNOP", true, true, "", "NOP", "", kLineInstruction, {}},
        {"NOPE:\tNOP", true, true, "NOPE", "NOP", "", kLineInstruction, {}},
        {"MOVLW5 MOVLW\t5\t", true, true, "MOVLW5", "MOVLW", "5", kLineInstruction, {}},
        {"X=1", true, true, "X", "=", "1", kLineAssignment, {}},
        {"X\t--", true, true, "X", "--", "", kLineAssignment, {}},
        {"X >>=\t3", true, true, "X", ">>=", "3", kLineAssignment, {}},
        {"X %= 3", true, true, "X", "%=", "3", kLineAssignment, {}},
        {"X * 3", true, false, "X", "", "", kLineEmpty, {"Error[108] : Illegal character (*)"}},
        {"X: $", true, false, "X", "", "", kLineEmpty, {"Error[108] : Illegal character ($)"}},
        {"\xC5QU EQU 1", true, true, "\xC5QU", "EQU", "1", kLineDirective, {}},
        {"\t?MAC", true, true, "?MAC", "", "", kLineEmpty, {"Warning[207] : Found label after column 1. (?MAC)"}},
    };
    for (const SplitCase &c : cases) {
        cState.reset();
        openFiles();
        useProcessor(st(), testparts::P14);
        // Defines MAC through the normal line path, so that the split finds it as a macro.
        openMainSource(st(), "MAC MACRO A\n NOP\n ENDM\n");
        std::string list;
        std::string code;
        // Three turns for three lines: the heading, the body and ENDM. Stopping short would leave
        // the definition open, and the case's line is then split directly, not read from the
        // source.
        for (int i = 0; i < 3; ++i) {
            nextSourceLine(st(), list, code);
            processLine(st(), list, code);
        }
        ASSERT_EQ(st().macro.cMacros.size(), 1u);
        EXPECT_EQ(splitSourceLine(st(), c.cLine), c.cAccepted) << c.cLine;
        // Compared for refused lines too: "X * 3" fails at the star, but X has already been taken
        // as the label.
        EXPECT_EQ(st().src.cLabel, c.cLabel) << c.cLine;
        if (c.cAccepted) {
            EXPECT_EQ(st().src.cOpcode, c.cOpcode) << c.cLine;
            EXPECT_EQ(st().src.cOperand, c.cOperand) << c.cLine;
            EXPECT_EQ(st().src.cLineKind, c.cKind) << c.cLine;
        }
        // The list is compared whole, so the definition of MAC must not have reported anything
        // either.
        EXPECT_EQ(reports(), c.cReports) << c.cLine;
    }
}

TEST_F(LexTest, LinesAreReadPreparedAndCut)
{
    openFiles();
    // 199 characters alone would fit in 200. The two tabs before them expand to 16 blanks and make
    // it 215, so this shows that the limit applies after expansion.
    std::string longCode(199, 'x');
    std::string text = "\tnop\t; a comment\r\nlbl movlw 'a;b' ; c\n" + std::string(10, ' ') + "; " + std::string(300, 'c')
        + "\n\t\t" + longCode + "\nlast";
    openMainSource(st(), text);
    // Has to be set before the first read, since a line's case is folded as it is fetched.
    st().opt.cCaseSensitive = false;
    std::string list;
    std::string code;

    nextSourceLine(st(), list, code);
    // The listing text keeps its case and comment and has its tabs expanded: nop ends at column
    // 11, and the tab fills up to 16. The code text loses the comment and the blanks before it.
    EXPECT_EQ(list, "        nop     ; a comment");
    EXPECT_EQ(code, "        NOP");
    EXPECT_EQ(st().src.cCurrentLine, 1u);

    nextSourceLine(st(), list, code);
    // The semicolon in quotes doesn't start a comment, and the quoted letters stay small while the
    // rest is folded.
    EXPECT_EQ(code, "LBL MOVLW 'a;b'");
    EXPECT_FALSE(st().src.cCodeTooLong);

    // A long comment is cut silently, long code text is an error.
    nextSourceLine(st(), list, code);
    EXPECT_EQ(list.size(), kMaxSourceLine);
    EXPECT_FALSE(st().src.cCodeTooLong);
    nextSourceLine(st(), list, code);
    EXPECT_EQ(list.size(), kMaxSourceLine);
    EXPECT_TRUE(st().src.cCodeTooLong);
    // Reading a line that is too long just sets the flag. The error is reported when the line is
    // processed.
    processLine(st(), list, code);
    EXPECT_EQ(reports().at(0), "Error[148] : Expanded source line exceeded 200 characters.");

    nextSourceLine(st(), list, code);
    // The last line has no line end and is still delivered. The end of the source shows on the
    // read after it, so a caller must process this line before it tests cEndOfMain.
    EXPECT_EQ(list, "last");
    EXPECT_FALSE(st().src.cEndOfMain);
    nextSourceLine(st(), list, code);
    EXPECT_TRUE(st().src.cEndOfMain);
    EXPECT_EQ(st().src.cSourceFiles[0].cLinesRead, 5u);
}

TEST_F(LexTest, CodePartAndCaseFollowTheQuotes)
{
    // The comment search honours backslashes in quotes, the case folding
    // does not; quotes after the comment do not matter.
    struct Case
    {
        const char *cLine;
        bool cCaseSensitive;
        // The code text expected after the comment is cut. A quote that is never closed hides the
        // semicolon after it, so that line keeps all its text and its small letters.
        const char *cCode;
    } cases[] = {
        {"\tmovlw 1 ; it's", false, "        MOVLW 1"},
        {"\tdt \"a\\\";b\" ; c", false, "        DT \"a\\\";B\""},
        {"\tdt 'x;y' ;z", false, "        DT 'x;y'"},
        {"\tdt \"open ; never closed", false, "        DT \"open ; never closed"},
        {"lbl movlw 0x1f", true, "lbl movlw 0x1f"},
        {"\tmovlw 0x1f;", false, "        MOVLW 0X1F"},
        {"; only a comment", false, ""},
    };
    // In the row with a\";b, the comment search takes \" as part of the string and passes over the
    // semicolon. The case folding takes the same \" as the end of the string, so the b becomes B.
    for (const Case &c : cases) {
        cState.reset();
        openFiles();
        openMainSource(st(), c.cLine);
        st().opt.cCaseSensitive = c.cCaseSensitive;
        std::string list;
        std::string code;
        nextSourceLine(st(), list, code);
        EXPECT_EQ(code, c.cCode) << c.cLine;
    }
}

// The arguments are the text, the tab width and the greatest length of the result. A tab fills up
// to the next multiple of the width, so after one character and with a width of 4 it adds three
// blanks.
TEST_F(LexTest, TabsStopAtTheLimit)
{
    EXPECT_EQ(expandTabs("a\tb", 4, 200), "a   b");
    EXPECT_EQ(expandTabs("\t\t", 8, 12), std::string(12, ' '));
    // With a width of a thousand million, the filling has to stop at the limit of 200 instead of
    // building the whole gap first.
    EXPECT_EQ(expandTabs("\tx", 1000000000, 200), std::string(200, ' '));
    EXPECT_EQ(expandTabs("abcdef", 8, 3), "abc");
    // The limit counts expanded characters: ab, two blanks and cd make six, and the rest is
    // dropped.
    EXPECT_EQ(expandTabs("ab\tcdefghij", 4, 6), "ab  cd");
    EXPECT_EQ(expandTabs("x\t", 4, 200), "x   ");
}

// The masks differ by core: 0xFFF for core type 1, 0x3FFF for 2, 0xFFFF for 3 and 7, 0xFF for 5. A
// small negative number is cut without a message, as -1 becomes 0xFFF. Further down it is
// reported: -2048 gives 0x800 and a message showing the value before the cut.
TEST_F(LexTest, WordsAreFittedToTheCore)
{
    struct Case
    {
        uint8_t cCore;
        int32_t cValue;
        int32_t cFitted;
        const char *cShown; // the Message[303] argument, or ""
    };
    const Case cases[] = {
        {1, 0x1234, 0x234, "1234"}, {1, -1, 0xFFF, ""},         {1, -2048, 0x800, "F800"},
        {2, 0x3FFF, 0x3FFF, ""},    {2, -8192, 0x2000, "E000"}, {3, 0x10000, 0, "00010000"},
        {7, -32768, 0x8000, "FFFF8000"}, {5, 256, 0, "0100"},   {5, -127, 0x81, ""},
    };
    for (const Case &c : cases) {
        cState.reset();
        openFiles();
        // The core type is set by hand and no processor is selected; it is all this routine needs
        // to choose the width.
        st().proc.cCoreType = c.cCore;
        int32_t value = c.cValue;
        // The value is passed by reference and changed in place, so the row itself is left alone.
        fitWordToCore(st(), value);
        EXPECT_EQ(value, c.cFitted) << c.cValue;
        std::vector<std::string> expected;
        if (*c.cShown)
            expected.push_back("Message[303] : Program word too large.  Truncated to core size. (" + std::string(c.cShown)
                               + ")");
        EXPECT_EQ(reports(), expected) << c.cValue;
    }
}

TEST_F(LexTest, ObjectWordsShowThePatchedDigits)
{
    struct Case
    {
        uint8_t cCore;
        uint16_t cType;
        int32_t cWord;
        const char *cText;
    };
    const Case cases[] = {
        {2, 2, 0x2805, "2??? "}, {1, 1, 0x0905, "09?? "}, {7, 6, 0x0101, "010? "}, {2, 6, 0x1683, "???? "},
        {3, 5, 0x6025, "6?25 "}, {4, 12, 0xBA20, "BA?0 "}, {7, 14, 0xF000, "F??? "}, {2, 7, 0x0000, "0000 "},
    };
    for (const Case &c : cases) {
        cState.reset();
        st().opt.cObjectSwitch = true;
        st().proc.cCoreType = c.cCore;
        st().proc.cAddrUnit = c.cCore == 7 ? AddrUnit::Byte : AddrUnit::Word;
        st().proc.cLastProgramAddress = 0xFFFF;
        // The code column is built in pass 2 only, where a listing reads it.
        switchSection(st(), ".code", 0, 0x20, 0);
        // Marks the value as relocatable by hand, which evaluating an operand would otherwise have
        // to do. The type on the next line then picks the digits.
        st().sym.cRelocatable = true;
        st().obj.cWordRelocType = c.cType;
        emitWord(st(), c.cWord);
        EXPECT_EQ(st().list.cCodeText, c.cText) << c.cType;
        // The location counts bytes, so one word moves it by 2 on word-addressed cores as well.
        EXPECT_EQ(st().image.cLocation, 2u);
    }

    // Packed data bytes: the relocatable byte's two digits.
    cState.reset();
    st().opt.cObjectSwitch = true;
    st().proc.cCoreType = 2;
    st().proc.cLastProgramAddress = 0xFFFF;
    switchSection(st(), ".code", 0, 0x20, 0);
    st().image.cPackedWord = true;
    st().image.cPackedSecondRelocatable = true;
    emitWord(st(), 0x0102);
    EXPECT_EQ(st().list.cCodeText, "01?? ");
    // The packed mark holds for one word. emitWord() clears it, so the next word is shown by the
    // normal rules.
    EXPECT_FALSE(st().image.cPackedWord);
}

TEST_F(LexTest, ObjectCodeOutsideACodeSectionIsRefused)
{
    openFiles();
    st().opt.cObjectSwitch = true;
    st().proc.cCoreType = 2;
    switchSection(st(), ".udata", 0x20, 0x80, 0);
    // A value other than zero, so that a location left alone can be told from one that was reset.
    // The refused word must neither move it nor add code text.
    st().image.cLocation = 0x40;
    emitWord(st(), 0x3000);
    EXPECT_EQ(st().image.cLocation, 0x40u);
    EXPECT_EQ(st().list.cCodeText, "");
    EXPECT_EQ(reports(), std::vector<std::string>{
                             "Error[152] : Executable code and data must be defined in an appropriate section"});
}

TEST_F(LexTest, OperandRoutines)
{
    openFiles();
    useProcessor(st(), testparts::P14);
    std::string text;
    text = "";
    // The text is read and rewritten. An empty destination means 1, is filled in as "1" and draws
    // Message[305].
    EXPECT_EQ(destinationOperand(st(), text), 1);
    EXPECT_EQ(text, "1");
    text = "w";
    EXPECT_EQ(destinationOperand(st(), text), 0);
    text = "F";
    EXPECT_EQ(destinationOperand(st(), text), 1);
    text = "2";
    // Of a number that is too large the lowest bit is used: 2 is binary 10, which gives 0 and
    // Warning[202]. The text is changed to match.
    EXPECT_EQ(destinationOperand(st(), text), 0);
    EXPECT_EQ(text, "0");
    text = "";
    // An empty flag is 0 and draws no message, unlike an empty destination.
    EXPECT_EQ(flagOperand(st(), text), 0);
    text = "1";
    EXPECT_EQ(flagOperand(st(), text), 1);
    // Two reports in all, so w, F and a plain 1 pass silently. They have to be read here, before
    // the reset below.
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "Message[305] : Using default destination of 1 (file).",
                             "Warning[202] : Argument out of range.  Least significant bits used.",
                         }));

    // The access bank of a core type 7 part with the split at 0x5F.
    cState.reset();
    openFiles();
    st().proc.cCoreType = 7;
    // The split gives two ranges: 0x00 to 0x5F at the bottom, and from 0xF60 at the top. The four
    // checks stand on both sides of the upper edge and around the lower one.
    st().proc.cAccessSplit = 0x5F;
    EXPECT_TRUE(inAccessBank(st(), 0x20));
    EXPECT_FALSE(inAccessBank(st(), 0x60));
    EXPECT_FALSE(inAccessBank(st(), 0xF5F));
    EXPECT_TRUE(inAccessBank(st(), 0xF60));
    text = "";
    // With no operand the bit follows from the address: 0x120 is outside the access bank and gives
    // 1, while 0xF80 is inside and gives 0.
    EXPECT_EQ(accessBitOperand(st(), text, 0x120, false), 1);
    text = "";
    EXPECT_EQ(accessBitOperand(st(), text, 0xF80, false), 0);
    // In extended mode the low range no longer counts as access bank, so the 0x20 accepted above
    // is now refused.
    st().proc.cExtendedOn = true;
    EXPECT_FALSE(inAccessBank(st(), 0x20));
    text = "0";
    EXPECT_EQ(accessBitOperand(st(), text, 0x10, false), 0);
    text = "0";
    // The same operand and address as before, but with the last argument true. That makes the
    // difference between silence and Error[171], which is the one report expected.
    accessBitOperand(st(), text, 0x10, true);
    EXPECT_EQ(reports(), std::vector<std::string>{
                             "Error[171] : Address specified is not in access ram range of [0x60, 0xFF]"});
}

TEST_F(LexTest, AssignmentOperators)
{
    struct Case
    {
        const char *cOp;
        const char *cOperand;
        int32_t cOld;
        uint32_t cResult;
    };
    // Values are 32 bits wide and wrap, so 0 less 1 is 0xFFFFFFFF. Division drops the fraction: -7
    // / 2 is -3. A shift count of 33 acts as 1, and a negative count shifts the other way, so 1
    // >>= -4 gives 16. A right shift fills with zeros: -2 becomes 0x7FFFFFFF. Dividing by zero
    // stores 0 and reports an error.
    const Case cases[] = {
        {"=", "7", 1, 7},         {"+=", "2", 5, 7},      {"-=", "7", 5, 0xFFFFFFFE}, {"*=", "3", 5, 15},
        {"/=", "2", -7, 0xFFFFFFFD}, {"%=", "4", 7, 3},   {"/=", "0", 7, 0},          {"<<=", "33", 1, 2},
        {">>=", "1", -2, 0x7FFFFFFF}, {">>=", "-4", 1, 16}, {"<<=", "-1", 8, 4},      {"&=", "6", 5, 4},
        {"|=", "6", 5, 7},        {"^=", "6", 5, 3},      {"++", "", 5, 6},           {"--", "", 0, 0xFFFFFFFF},
    };
    for (const Case &c : cases) {
        cState.reset();
        openFiles();
        // Makes the operand text decimal; in another radix "33" would be a different shift count.
        st().src.cRadix = kRadixDecimal;
        // The symbol must exist beforehand as a variable, since most operators start from its old
        // value. The kind is checked again afterwards.
        defineSymbol(st(), "V", kKindVariable, c.cOld);
        runAssignment(st(), "V", c.cOp, c.cOperand);
        std::string name = "V";
        EXPECT_EQ(static_cast<uint32_t>(lookupSymbolValue(st(), name)), c.cResult) << c.cOp << c.cOperand;
        EXPECT_EQ(symbolTypeOf(st(), name), kKindVariable);
        std::vector<std::string> expected;
        // The expected error hangs on the operand text "0" alone. A new row with that operand and
        // an operator other than a division would need a different test here.
        if (std::string(c.cOperand) == "0")
            expected.push_back("Error[114] : Divide by zero");
        EXPECT_EQ(reports(), expected) << c.cOp;
    }
}

} // namespace
