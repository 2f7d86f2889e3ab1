/*
 * Defines, redefines and looks up symbols, then checks the stored kind and value, the reports, and
 * the outputs made from the table: object symbol records, the cross-reference file, the listing
 * and the COD blocks. What a name means depends on the state around it, so the tests set pass,
 * processor, macro depth, section or current line before each call. Lookups may rewrite the name
 * they are given, which is why names are held in variables and set again between calls.
 */
#include "AsmFixture.h"
#include "support/TextLines.h"

#include "AsmInit.h"
#include "CodFile.h"
#include "Directiv.h"
#include "ObjFile.h"
#include "SymTab.h"
#include "TestParts.h"

#include <algorithm>
#include <sstream>

namespace {

class SymTabTest : public AsmFixture
{
};

// Each row defines X twice and gives what must remain. Where the second definition is refused, the
// first kind and value stand; where it is accepted, it may still change nothing, as when a label
// is declared global or local and stays an address.
TEST_F(SymTabTest, Redefinitions)
{
    // The loop checks only whether one error was counted or none. The error numbers name the
    // expected report, and the tests with whole ERR texts compare wording.
    enum Result { Ok, E115, E116, E156, E113, E121 };
    struct Case
    {
        uint8_t first;
        int32_t v1;
        uint8_t second;
        int32_t v2;
        Result result;
        uint8_t kindAfter;
        int32_t valueAfter;
    } cases[] = {
        {kKindConstant, 5, kKindConstant, 5, Ok, kKindConstant, 5},
        {kKindConstant, 5, kKindConstant, 6, E115, kKindConstant, 5},
        {kKindConstant, 5, kKindVariable, 5, Ok, kKindVariable, 5},
        {kKindConstant, 5, kKindVariable, 7, E115, kKindConstant, 5},
        {kKindVariable, 5, kKindConstant, 9, Ok, kKindConstant, 9},
        {kKindVariable, 5, kKindVariable, 9, Ok, kKindVariable, 9},
        {kKindExtern, 0, kKindAddress, 4, E115, kKindExtern, 0},
        {kKindExtern, 0, kKindExtern, 0, Ok, kKindExtern, 0},
        {kKindAddress, 4, kKindAddress, 4, Ok, kKindAddress, 4},
        {kKindAddress, 4, kKindAddress, 8, E116, kKindAddress, 4},
        {kKindAddress, 4, kKindLocal, 0, Ok, kKindAddress, 4},
        {kKindAddress, 4, kKindVariable, 8, E116, kKindAddress, 4},
        {kKindConstant, 0, kKindGlobal, 0, E156, kKindConstant, 0},
        {kKindAddress, 4, kKindGlobal, 0, Ok, kKindAddress, 4},
        {kKindMacroC, 0, kKindVariable, 3, Ok, kKindVariable, 3},
    };
    for (const Case &c : cases) {
        // A new state for each row, so that X is undefined at the start and the error count covers
        // this row alone.
        RecordingMessageSink boxes;
        AsmState s(boxes, cStatus, cAbort, cEnv);
        s.cPass1 = false;
        defineSymbol(s, "X", c.first, c.v1);
        defineSymbol(s, "X", c.second, c.v2);
        std::ostringstream what;
        // Kinds are 8-bit values that a stream would print as characters, so they are converted to
        // int.
        what << int(c.first) << "=" << c.v1 << " then " << int(c.second) << "=" << c.v2;
        EXPECT_EQ(s.diag.cErrors, c.result == Ok ? 0 : 1) << what.str();
        // Passed by reference to both calls, which rules out a literal.
        std::string name = "X";
        EXPECT_EQ(symbolTypeOf(s, name), c.kindAfter) << what.str();
        EXPECT_EQ(lookupSymbolValue(s, name), c.valueAfter) << what.str();
    }
}

// Runs through the refusals in order and compares the whole file, so definitions that must be
// accepted are checked too: any report from them would break the text.
TEST_F(SymTabTest, ReportTexts)
{
    openFiles();
    defineSymbol(st(), "X", kKindConstant, 5);
    defineSymbol(st(), "X", kKindConstant, 6);
    defineSymbol(st(), "undefined", kKindGlobal, 0);
    defineSymbol(st(), "1abc", kKindConstant, 0);
    defineSymbol(st(), "MOVLW", kKindConstant, 0); // an instruction name only with a processor
    // From here on instruction names are refused as labels. MOVLW was accepted just before because
    // no instruction set had been chosen.
    useProcessor(st(), testparts::P14);
    defineSymbol(st(), "movlw", kKindConstant, 0);
    defineSymbol(st(), "movlw", kKindMacroC, 0);      // a #define may take it
    defineSymbol(st(), "low", kKindVariable, 0);
    // Unlike an instruction name, an operator word is refused even to a #define.
    defineSymbol(st(), "high", kKindMacroC, 0);
    std::string name = "nothing";
    // An undefined name reads as 0 and is reported, so the caller can go on with a value.
    EXPECT_EQ(lookupSymbolValue(st(), name), 0);
    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(errText(), "Error[115]   " + path
                             + " 0 : Duplicate label (\"X\" or redefining symbol that cannot be redefined)\r\n"
                               "Error[113]   " + path + " 0 : Symbol not previously defined (undefined)\r\n"
                               "Error[121]   " + path + " 0 : Illegal label (1abc)\r\n"
                               "Error[121]   " + path + " 0 : Illegal label (movlw)\r\n"
                               "Error[121]   " + path + " 0 : Illegal label (low)\r\n"
                               "Error[121]   " + path + " 0 : Illegal label (high)\r\n"
                               "Error[113]   " + path + " 0 : Symbol not previously defined (nothing)\r\n");
}

// Labels are defined again in every pass; a name that was legal once is
// checked again when the processor or the extended mode changes what the
// instructions are.
TEST_F(SymTabTest, ALabelIsCheckedAgainWhenTheInstructionsChange)
{
    openFiles();
    defineAddressLabel(st(), "movlw"); // no processor yet
    // A second definition at the same address is accepted, as it has to be when the next pass
    // meets the label again.
    defineAddressLabel(st(), "movlw");
    useProcessor(st(), testparts::P14);
    defineAddressLabel(st(), "movlw");
    // The core type is set directly, without useProcessor, so the check has to notice the change
    // from the state itself and not from a call.
    st().proc.cCoreType = 7;
    defineAddressLabel(st(), "pushl"); // an instruction of the extended mode only
    st().proc.cExtendedOn = true;
    defineAddressLabel(st(), "pushl");
    st().proc.cExtendedOn = false;
    // A refusal must not be remembered either: with the extended mode off, pushl is legal again.
    // That leaves two reports for the six definitions.
    defineAddressLabel(st(), "pushl");
    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(errText(), "Error[121]   " + path + " 0 : Illegal label (movlw)\r\n"
                         "Error[121]   " + path + " 0 : Illegal label (pushl)\r\n");
}

// Names are cut both when stored and when looked up, so 40 letters and 32 letters plus "zzz" meet
// in one entry. Cutting on one side only would lose the symbol.
TEST_F(SymTabTest, NamesAreCutTo32)
{
    std::string longName(40, 'a');
    defineSymbol(st(), longName, kKindConstant, 1);
    std::string probe = std::string(32, 'a') + "zzz";
    EXPECT_EQ(lookupSymbolValue(st(), probe), 1);
    // The lookup shortens the caller's own string, so code that uses the name afterwards sees the
    // stored form.
    EXPECT_EQ(probe, std::string(32, 'a'));
}

// Defines one symbol for each of nine kinds, clears the table, and finds four left.
TEST_F(SymTabTest, PassTwoKeepsWhatItNeeds)
{
    uint8_t kinds[] = {kKindAddress, kKindConstant, kKindMacroS, kKindMacroA, kKindMacroC,
                       kKindLocal,   kKindVariable, kKindExtern, kKindSegment};
    for (uint8_t kind : kinds)
        defineSymbol(st(), "S" + std::to_string(kind), kind, 1);
    clearSymbolTable(st());
    std::vector<std::string> names = sortedSymbolNames(st());
    EXPECT_EQ(names, (std::vector<std::string>{"S140", "S142", "S46", "S47"}));
}

// A local symbol is stored under its name with "_" and the macro call number in front, so X in
// call 3 is _3X and does not touch the outer X.
TEST_F(SymTabTest, LocalNames)
{
    defineSymbol(st(), "_1MS", kKindConstant, 7); // a user's name that looks like a LOCAL one
    defineSymbol(st(), "X", kKindConstant, 1);
    st().macro.cMacroDepth = 1;
    st().macro.cMacroCallNumber = 3;
    defineLocalSymbol(st(), "X", 0);
    // Given the plain name, this must land on _3X. Inside the expansion the local name is tried
    // first; otherwise it would collide with the constant X.
    defineSymbol(st(), "X", kKindAddress, 0x20); // the expansion's LOCAL X becomes a label
    std::string name = "X";
    EXPECT_EQ(lookupSymbolValue(st(), name), 0x20);
    EXPECT_EQ(name, "_3X");
    st().macro.cMacroDepth = 0;
    // The lookup above turned the variable into _3X, so it has to be reset before the outer X can
    // be found.
    name = "X";
    EXPECT_EQ(lookupSymbolValue(st(), name), 1);
    defineLocalSymbol(st(), "Y", 5); // outside any macro: "_0"
    name = "Y";
    EXPECT_EQ(lookupSymbolValue(st(), name), 5);
    EXPECT_EQ(name, "_0Y");
    // Drops _3X and _0Y but keeps _1MS, so local names can't be recognised by their spelling; the
    // table has to know which entries it made itself.
    removeLocalNames(st());
    EXPECT_EQ(sortedSymbolNames(st()), (std::vector<std::string>{"X", "_1MS"}));
}

// Both passes run the same definitions, yet each of the two mistakes, a label before any section
// and a global constant, is reported once.
TEST_F(SymTabTest, ObjectModeSymbols)
{
    openFiles();
    st().opt.cObjectSwitch = true;
    openObjectSpools(st(), cDir.file("p.O"));
    for (bool first : {true, false}) {
        st().cPass1 = first;
        resetSectionBookkeeping(st());
        defineSymbol(st(), "early", kKindAddress, 0); // before any section
        defineSymbol(st(), "ext", kKindExtern, 0);
        switchSection(st(), "code", 0, 0x20, 0);
        defineSymbol(st(), "lbl", kKindAddress, 2);
        // A constant has no place in a section, so the global declaration of C below is refused
        // while that of lbl is accepted.
        defineSymbol(st(), "C", kKindConstant, 0);
        defineSymbol(st(), "lbl", kKindGlobal, 0);
        defineSymbol(st(), "C", kKindGlobal, 0);
    }
    std::string name = "lbl";
    int32_t section = 0, index = 0;
    getSymbolSection(st(), name, section, index);
    EXPECT_EQ(section, 1);
    EXPECT_GT(index, 0);
    // Object symbol records are 18 bytes and byte 16 is the storage class, where 2 means external.
    // The index is widened before the multiplication so the offset is computed as size_t.
    EXPECT_EQ(st().obj.cObjSymbols[static_cast<size_t>(index) * 18 + 16], 2); // made global
    name = "ext";
    getSymbolSection(st(), name, section, index);
    // Section 0 marks a symbol that this object refers to but does not define.
    EXPECT_EQ(section, 0);
    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(errText(), "Error[150]   " + path
                             + " 0 : Labels must be defined in a code or data section when making an object file\r\n"
                               "Error[156]   " + path + " 0 : Operand must be an address label\r\n");
}

TEST_F(SymTabTest, ReferencesAndTheCrossReferenceFile)
{
    // Naming the file comes first, because references are recorded only once a cross-reference
    // file is wanted.
    setXrefFileName(st(), cDir.file("prog.XRF"));
    addSourceFile(st(), 1, "/inc/defs.inc");
    st().src.cCurrentLine = 3;
    defineSymbol(st(), "start", kKindAddress, 0);
    std::string name = "start";
    lookupSymbolValue(st(), name); // same line: no second reference
    st().src.cCurrentLine = 9;
    lookupSymbolValue(st(), name);
    st().src.cCurrentFile = 1;
    st().src.cCurrentLine = 4;
    lookupSymbolValue(st(), name);
    st().src.cCurrentFile = 0;
    st().src.cCurrentLine = 100;
    defineSymbol(st(), "many", kKindVariable, 1);
    for (uint32_t line = 100; line < 120; ++line) {
        st().src.cCurrentLine = line;
        name = "many";
        lookupSymbolValue(st(), name);
    }
    writeXrefFile(st());
    std::vector<std::string> xrf = kytest::crlfLines(kytest::readFile(cDir.file("prog.XRF")));
    ASSERT_GE(xrf.size(), 13u);
    EXPECT_EQ(xrf[0], "KYASM  4.00 Released                                 PROG.ASM   12-17-2026  9:05:07"
                      "         PAGE  1");
    EXPECT_EQ(xrf[1], "");
    EXPECT_EQ(xrf[2], std::string(26, ' ') + "KYASM Cross Reference File");
    EXPECT_EQ(xrf[4], "LABEL" + std::string(27, ' ') + " TYPE FILE NAME                  SOURCE FILE REFERENCES");
    EXPECT_EQ(xrf[5], "-----" + std::string(27, ' ') + " ---- ---------                  ----------------------");
    // The file name starts in column 38 and the references in column 71, counting from 0. The rows
    // below for other symbols use the same columns.
    std::string entry = "many" + std::string(29, ' ') + " V   " + "PROG.ASM" + std::string(25, ' ');
    // References wrap once the line passes the page width less 6.
    for (uint32_t line = 100; line < 110; ++line)
        entry += "  " + std::to_string(line) + (line == 100 ? "*" : ".");
    // Each reference takes 6 columns, so nine reach 71 + 54 = 125 and the tenth 131. The star
    // marks the line of the definition, the dot a plain use.
    EXPECT_EQ(xrf[7], entry);
    // The wrapped row leaves the name, type and file columns blank and goes on in column 71 with
    // the eleventh reference.
    EXPECT_EQ(xrf[8].substr(0, 77), std::string(71, ' ') + "  110.");
    EXPECT_EQ(xrf[9], "start" + std::string(28, ' ') + " A   PROG.ASM" + std::string(25, ' ') + "    3*    9.");
    // A further file for the same symbol repeats neither name nor type.
    EXPECT_EQ(xrf[10], std::string(38, ' ') + "DEFS.INC" + std::string(25, ' ') + "    4.");
    EXPECT_EQ(xrf[11], "");
    EXPECT_EQ(xrf[13], "LABEL TYPES");
    EXPECT_EQ(xrf.back(), "X  Other   ");
    // Seven header lines, two rows for each of the two symbols, and the twelve lines that close
    // the file.
    EXPECT_EQ(xrf.size(), 7u + 4u + 12u);
}

TEST_F(SymTabTest, CrossReferencePages)
{
    setXrefFileName(st(), cDir.file("prog.XRF"));
    // Counting from 100 gives every name three digits, so the sorted output follows the order of
    // definition and entry 52 is S151.
    for (int32_t i = 0; i < 60; ++i) {
        std::string name(1, 'S');
        name += std::to_string(100 + i);
        defineSymbol(st(), name, kKindConstant, i);
    }
    writeXrefFile(st());
    std::vector<std::string> xrf = kytest::crlfLines(kytest::readFile(cDir.file("prog.XRF")));
    // 59 lines a page: 7 header lines and 52 entries, then a form feed.
    EXPECT_EQ(xrf[58], "S151" + std::string(29, ' ') + " C   PROG.ASM" + std::string(25, ' ') + "    0*");
    // The form feed is the first character of the new page's title line, not a line of its own, so
    // it does not count towards the 59.
    EXPECT_EQ(xrf[59].substr(0, 6), "\fKYASM");
    EXPECT_EQ(xrf[59].substr(xrf[59].size() - 7), "PAGE  2");
    // 8 entries on page 2 leave 44 lines: the legend follows directly.
    EXPECT_EQ(xrf.size(), 59u + 7u + 8u + 12u);
}

// Puts three symbols through both outputs. The listing shows all of them, while the COD blocks
// hold only the address and the constant.
TEST_F(SymTabTest, ListingAndCodTables)
{
    openFiles();
    newListPage(st(), 0);
    defineSymbol(st(), "a_rather_long_symbol_name", kKindAddress, 0x12345);
    defineSymbol(st(), "NEG", kKindConstant, -2);
    defineSymbol(st(), "MAC", kKindMacroC, 0);
    // A macro has no value to print, so the listing shows this text in its place.
    st().sym.cSymbols.at("MAC").notes().cText = "0x10 + 1";
    listSymbolTable(st());
    std::vector<std::string> lst = kytest::crlfLines(lstText());
    ASSERT_EQ(lst.size(), 6u + 6u + 3u);
    EXPECT_EQ(lst[9], "SYMBOL TABLE");
    EXPECT_EQ(lst[10], "  LABEL" + std::string(27, ' ') + "  VALUE ");
    EXPECT_EQ(lst[12], "MAC" + std::string(31, ' ') + "0x10 + 1");
    // Values are printed as eight hex digits of the 32-bit pattern, so -2 becomes FFFFFFFE.
    // Upper-case names come before lower-case ones because the order is that of the bytes.
    EXPECT_EQ(lst[13], "NEG" + std::string(31, ' ') + "FFFFFFFE");
    EXPECT_EQ(lst[14], "a_rather_long_symbol_name" + std::string(9, ' ') + "00012345");

    writeCodSymbolTable(st());
    ASSERT_EQ(st().cod.cCodSymbolBlocks.size(), 1u);
    const CodBlock &b = st().cod.cCodSymbolBlocks[0];
    // Short records are 16 bytes: a length, 12 name bytes padded with zeros, a type and the low 16
    // bits of the value, low byte first. The long name is cut to 12 letters and 0x12345 to 45 23.
    // The literal is split after \x0c because the letter a would otherwise be read as another hex
    // digit.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 32),
              std::string("\x03NEG\0\0\0\0\0\0\0\0\0\x2f\xfe\xff", 16) + std::string("\x0c" "a_rather_lon\x2e\x45\x23", 16));
    // A zero where the next length would stand ends the used part of the block, which also shows
    // that MAC got no record.
    EXPECT_EQ(b[32], 0);

    writeCodLongSymbols(st());
    ASSERT_EQ(st().cod.cCodLongSymbolBlocks.size(), 1u);
    const CodBlock &l = st().cod.cCodLongSymbolBlocks[0];
    // Long records vary in size: length, full name, type, a zero byte and a 32-bit value, high
    // byte first, the opposite of the short records. NEG takes 1 + 3 + 2 + 4 = 10 bytes, and the
    // next record follows at once with 1 + 25 + 2 + 4 = 32.
    EXPECT_EQ(std::string(l.begin(), l.begin() + 10), std::string("\x03NEG\x2f\x00\xff\xff\xff\xfe", 10));
    EXPECT_EQ(std::string(l.begin() + 10, l.begin() + 42),
              std::string("\x19" "a_rather_long_symbol_name\x2e\x00\x00\x01\x23\x45", 32));
}

TEST_F(SymTabTest, OutputOrderIsByteOrder)
{
    // Names that share their first 8 bytes, differ only in length or carry
    // bytes above 0x7F come out in the order of their bytes.
    std::vector<std::string> names = {"LONGNAME_B", "LONGNAME_A", "LONGNAME", "LONGNAM",  "LONGNAME_AA",
                                      "a",          "Z",          "\xE9t\xE9", "_x",       "LONGNAMEZ",
                                      "LONGNAMF",   "\xE9"};
    for (const std::string &name : names)
        defineSymbol(st(), name, kKindConstant, 1);
    // Strings compare their characters as unsigned bytes, so names starting with 0xE9 sort after
    // all the ASCII ones even where char is signed. The table's own order must do the same.
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedSymbolNames(st()), expected);
}

TEST_F(SymTabTest, LookupByViewIsCutLikeTheString)
{
    std::string name(40, 'q');
    defineSymbol(st(), name, kKindConstant, 5);
    std::string line = name + "+1";
    // The name is a slice of a longer line, as a parser would hold it. The lookup shortens the
    // view and leaves the line as it is, so the line must outlive the view.
    std::string_view view = std::string_view(line).substr(0, 40);
    int32_t value = 0;
    uint8_t kind = 0;
    int32_t section = 0;
    int32_t objIndex = 0;
    lookupPlainSymbol(st(), view, value, kind, section, objIndex);
    EXPECT_EQ(view, std::string(32, 'q'));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(kind, kKindConstant);
    // No object file is being written, so the symbol has no object index.
    EXPECT_EQ(objIndex, -1);
    std::string_view missing = std::string_view(line).substr(0, 3);
    // The outputs still hold the results of the first lookup, so the 0 and the unknown kind prove
    // that a miss overwrites them. The three letters begin an existing name but must not match it.
    lookupPlainSymbol(st(), missing, value, kind, section, objIndex);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(kind, kKindUnknown);
}

TEST_F(SymTabTest, LongSymbolRecordsNeverCrossABlock)
{
    // 16 records of 32 + 7 bytes fill 468 bytes; the 14th would pass 512.
    for (int32_t i = 0; i < 16; ++i)
        defineSymbol(st(), "S" + std::to_string(10 + i) + std::string(29, 'x'), kKindConstant, i);
    writeCodLongSymbols(st());
    ASSERT_EQ(st().cod.cCodLongSymbolBlocks.size(), 2u);
    // Thirteen records end at 13 * 39 = 507. The remaining 5 bytes can't take another record, so
    // its length byte stays 0 and the next block opens with 32, the length of the fourteenth name.
    EXPECT_EQ(st().cod.cCodLongSymbolBlocks[0][13 * 39], 0);
    EXPECT_EQ(st().cod.cCodLongSymbolBlocks[1][0], 32);
    // The short form uses 16 bytes a symbol whatever the name's length, so the same sixteen take
    // 256 bytes and one block is enough.
    writeCodSymbolTable(st());
    EXPECT_EQ(st().cod.cCodSymbolBlocks.size(), 1u);
}

} // namespace
