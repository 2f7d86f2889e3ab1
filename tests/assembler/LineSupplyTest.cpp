// The line supply's quick way (no listed form, macro body lines taken apart
// once, arguments copied in) against the general way a listed run takes:
// every code line, every report and every flag must come out the same.

#include "AsmFixture.h"
#include "TestParts.h"

#include "AsmInit.h"
#include "Directiv.h"
#include "Lex.h"
#include "LexScan.h"
#include "Macro.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class LineSupplyTest : public AsmFixture
{
public:
    AsmState &state() { return st(); }
    std::string errorText() { return errText(); }

protected:
    // What one run over text shows: each code line with its too-long flag,
    // then the error file. listed picks the general way.
    std::vector<std::string> supply(const std::string &text, bool listed, bool caseSensitive)
    {
        cState.reset();
        openFiles();
        st().opt.cListSwitch = listed;
        st().list.cListingOn = listed;
        st().opt.cCaseSensitive = caseSensitive;
        useProcessor(st(), testparts::P14);
        openMainSource(st(), text);
        std::vector<std::string> seen;
        std::string list;
        std::string code;
        for (int32_t guard = 0; guard < 5000; ++guard) {
            nextSourceLine(st(), list, code);
            if (st().src.cEndOfMain || st().cStop)
                break;
            seen.push_back(code + (st().src.cCodeTooLong ? " [long]" : ""));
            processLine(st(), list, code);
        }
        seen.push_back(errText());
        return seen;
    }
};

// Sources that run macros: the quick way against the general way.
std::vector<std::string> macroCases()
{
    const std::string wide(150, 'w');
    return {
        // A parameter that is a prefix or a part of other words.
        "M\tMACRO A, AB\n\tMOVLW A+AB+A_1+AA+A#v(1)\n\tMOVLW .A+A.+?A\n\tENDM\n\tM 1, 2\n\tm 3, 4\n",
        // Arguments naming parameters, of this call and of itself.
        "M\tMACRO A, B\n\tMOVLW A+B\n\tENDM\n\tM B, A\n\tM A+1, 2\n\tM 1, B+B\n",
        // Quotes in the body, in the arguments, and a comment after them.
        "M\tMACRO A\n\tDT \"A\", 'A', A ; A's\n\tMOVLW A ; \"A\n\tENDM\n\tM \"x,y\"\n\tM 'a'\n\tM \"q\\\"A\"\n",
        // #v( in the body and in an argument.
        "M\tMACRO A\nL#v(A) EQU A\n\tMOVLW A\n\tENDM\n\tM 2\n\tM 1#v(3)\n\tM #v(4)\n",
        // Empty and missing arguments, and too many.
        "M\tMACRO A, B\n\tMOVLW A B\n\tENDM\n\tM ,\n\tM 1\n\tM 1, 2, 3\n\tM\n",
        // LOCAL labels handed to a nested call.
        "IN\tMACRO P\n\tGOTO P\n\tENDM\nOUT\tMACRO\n\tLOCAL here\nhere\tNOP\n\tIN here\n\tENDM\n\tOUT\n\tOUT\n",
        // Nested calls where the inner body names the outer parameter, and EXITM.
        "IN\tMACRO X\n\tMOVLW X+Y\n\tEXITM\n\tMOVLW 9\n\tENDM\nOUT\tMACRO Y\n\tIN Y+1\n\tIN 7\n\tMOVLW Y\n\tENDM\n\tOUT 5\n",
        // A call that calls itself until the nesting runs out.
        "R\tMACRO N\n\tMOVLW N\n\tR N\n\tENDM\n\tR 1\n",
        // Results past 200 and past 800 characters.
        "M\tMACRO A\n\tDT A,A\n\tDT A,A,A,A,A,A\n\tENDM\n\tM " + wide + "\n",
        // A #define changes what the body means.
        "#define K 3\nM\tMACRO A\n\tMOVLW A+K\n\tENDM\n\tM K\n#undefine K\n\tM 2\n",
        // IFDEF of a parameter and a #define inside a body.
        "M\tMACRO A\n\tIFDEF A\n\tMOVLW 1\n\tENDIF\n#define D A\n\tMOVLW D\n\tENDM\nV\tEQU 1\n\tM V\n",
        // Tabs, long lines and comments in body and file lines.
        "M\tMACRO A\n\tMOVLW\tA\t; c\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tMOVLW A\n\tENDM\n\tM 1\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tNOP\n" +
            std::string(195, ' ') + "MOVLW 1\n",
        // A macro defined inside a body, and a WHILE loop using a parameter.
        "M\tMACRO A\nI\tMACRO\n\tMOVLW A\n\tENDM\n\tI\nC\tSET 0\n\tWHILE C < A\n\tMOVLW C\nC\tSET C+1\n\tENDW\n\tENDM\n\tM 2\n",
    };
}

TEST_F(LineSupplyTest, QuickWayMatchesTheGeneralWay)
{
    const std::vector<std::string> cases = macroCases();
    for (const std::string &text : cases)
        for (bool caseSensitive : {true, false}) {
            std::vector<std::string> quick = supply(text, false, caseSensitive);
            std::vector<std::string> general = supply(text, true, caseSensitive);
            EXPECT_EQ(quick, general) << text << (caseSensitive ? "" : " (case folded)");
        }
}

// What assembling text line by line leaves: each line's split, then the
// error file and every symbol with its value. raw takes the lines the way
// a run does (file lines assembled straight from their raw text where they
// can be); otherwise each is prepared first.
std::vector<std::string> assembleText(LineSupplyTest &test, bool raw, bool caseSensitive, int32_t tabSize)
{
    std::vector<std::string> seen;
    std::string list;
    std::string code;
    AsmState &st = test.state();
    st.opt.cListSwitch = false;
    st.list.cListingOn = false;
    st.opt.cCaseSensitive = caseSensitive;
    st.src.cTabSize = tabSize;
    for (int32_t guard = 0; guard < 5000; ++guard) {
        if (raw) {
            if (!assembleNextLine(st, list, code))
                break;
        } else {
            nextSourceLine(st, list, code);
            if (st.src.cEndOfMain || st.src.cEndSeen)
                break;
            processLine(st, list, code);
        }
        seen.push_back(st.src.cLabel + "|" + st.src.cOpcode + "|" + st.src.cOperand + "|" + std::to_string(st.src.cLineKind) + "|"
                       + std::to_string(st.image.cLocation));
    }
    seen.push_back(test.errorText());
    std::vector<std::string> symbols;
    for (const auto &[name, symbol] : st.sym.cSymbols)
        symbols.push_back(name + "=" + std::to_string(symbol.cValue));
    std::sort(symbols.begin(), symbols.end());
    seen.insert(seen.end(), symbols.begin(), symbols.end());
    return seen;
}

// Plain file lines: the raw way against the prepared one.
std::vector<std::string> rawLineCases()
{
    const std::string tabs24(24, '\t');
    return {
        // Tabs inside operands, around words and before the comment.
        "\tmovlw\t1 +\t2\t; c\nlbl:\taddlw\t0x1f\t\t\n\tDT 1,\t2 , 3\nx\t=\t3\nx\t+=\t 2\n\tnop\t\n",
        // Case: labels, opcodes, hex digits, macro names.
        "mac macro p\n nop\n endm\n\tmac 1\nlbl mac 2\nLbl\tMovLW 0xAb\n\tgoto lbl\n",
        // Labels after column 1, too long, with a colon, alone with blanks.
        "\tlate\n" + std::string(40, 'n') + " nop\nend1:\nalone   \n  \n\n\t\t; only a comment\n",
        // What the split refuses: illegal characters, unknown words, assignments with nothing.
        "\t$\nlbl * 3\nlbl foo bar\nx =\n\t=3\n\tmovlw\nlbl nop 5\n",
        // Lines the raw way leaves to the preparation: quotes, "#", IFDEF,
        // DEFINE, too wide once tabs are expanded, a CBLOCK.
        "\tDT \"a\"\n#define Q 1\n\tIFDEF Q\n\tENDIF\n" + tabs24 + "NOP\n" + tabs24 + "\tNOP\n" + std::string(199, ' ') + "\n"
            + std::string(190, ' ') + "NOP 1234\n\tCBLOCK 0x20\na, b\n\tENDC\n\tmovlw a+b\n",
        // Skipped blocks, non-ASCII names and odd characters.
        "\tIF 0\n\tmovlw 1\n\tELSE\n\tmovlw 2\n\tENDIF\n\xC5QU EQU 1\n\tmovlw \xC5QU\n\tnop\f\n\tnop\v x\n",
    };
}

TEST_F(LineSupplyTest, RawFileLinesAssembleAsPreparedOnes)
{
    const std::vector<std::string> cases = rawLineCases();
    for (const std::string &text : cases)
        for (bool caseSensitive : {false, true})
            for (int32_t tabSize : {8, 3, 1, 0}) {
                std::vector<std::string> seen[2];
                for (bool raw : {false, true}) {
                    cState.reset();
                    openFiles();
                    useProcessor(st(), testparts::P14);
                    openMainSource(st(), text);
                    seen[raw] = assembleText(*this, raw, caseSensitive, tabSize);
                }
                EXPECT_EQ(seen[1], seen[0]) << text << " case " << caseSensitive << " tab " << tabSize;
            }
}

TEST_F(LineSupplyTest, QuickWayCodeLines)
{
    // The code part as the general way gives it, with what the quick way
    // must get right on its own: tab stops, the comment, the case, the
    // quotes that send a line the general way, the arguments put in.
    const std::string text = "\tmovlw 1;x\n\tdt \"a;b\" ; c\nab\tcd\tef\n\tM 7, 8\n";
    const std::string macro = "M\tMACRO P, Q\n\tmovlw P+q+Q ; P\n\tENDM\n";
    std::vector<std::string> seen = supply(macro + text, false, false);
    std::vector<std::string> expected = {
        "M       MACRO P, Q", "        MOVLW P+Q+Q", "        ENDM", "        MOVLW 1", "        DT \"a;b\"",
        "AB      CD      EF", "        M 7, 8",     "        MOVLW 7+8+8",
    };
    seen.pop_back();
    EXPECT_EQ(seen, expected);
}

// The first way the two forms of the line scans differ over text, or ""
// when they agree: where a line ends from every position, and the code
// part of every line cut at every start and every length up to past the
// column limit, for two tab sizes and either case.
std::string scanDifference(const std::string &text)
{
#if defined(__SSE2__)
    using namespace lexImpl;
    for (std::string::size_type pos = 0; pos <= text.size(); ++pos)
        if (lineEndSse2(text, pos) != lineEndPortable(text, pos))
            return "line end from " + std::to_string(pos);
    const std::string::size_type kWidest = kMaxSourceLine + 40;
    std::string::size_type lineStart = 0;
    while (lineStart < text.size()) {
        std::string::size_type lineStop = lineEndPortable(text, lineStart);
        std::string_view line = std::string_view(text).substr(lineStart, lineStop - lineStart);
        for (std::string::size_type start = 0; start <= std::min(line.size(), kWidest); ++start)
            for (std::string::size_type size = 0; size <= std::min(line.size() - start, kWidest); ++size) {
                std::string_view cut = line.substr(start, size);
                for (int32_t tabSize : {8, 3})
                    for (bool fold : {false, true}) {
                        RawCodeBuffer fast;
                        RawCodeBuffer portable;
                        std::string::size_type fastTab = 0;
                        std::string::size_type portableTab = 0;
                        std::string::size_type fastEnd = takeQuickCodeSse2(cut, tabSize, fold, fast, fastTab);
                        std::string::size_type portableEnd =
                            takeQuickCodePortable(cut, tabSize, fold, portable, portableTab);
                        bool same = fastEnd == portableEnd
                            && (portableEnd == std::string::npos
                                || (fastTab == portableTab
                                    && std::equal(fast.begin(), fast.begin() + portableEnd, portable.begin())));
                        if (!same)
                            return "code part of \"" + std::string(cut) + "\" tab " + std::to_string(tabSize)
                                + (fold ? " folded" : "");
                    }
            }
        lineStart = lineStop + 1;
    }
#else
    (void)text;
#endif
    return std::string();
}

TEST(LineScanTest, PortableScansMatchTheSse2Ones)
{
#if !defined(__SSE2__)
    GTEST_SKIP() << "only the portable scans are built here";
#endif
    // What the scans turn on: a ";" or a mark at either side of a block of
    // 16 and of the column limit, tabs, letters, and bytes past 0x7F.
    const std::string edges[] = {
        std::string(15, 'a') + ";\"#\t" + std::string(15, 'b') + "'\tz",
        std::string(16, 'a') + "\t;" + std::string(17, '\t') + "#",
        std::string(198, 'x') + "\t;y",
        std::string(199, 'x') + ";",
        std::string(200, 'x') + ";\n" + std::string(201, 'x') + "\"" + "\n" + std::string(230, 'q'),
        "\x80\xC5\xFFz{`@[" + std::string(1, '\0') + "a\tb;c\r\n\tnop\t\t\t;\n;\n\n",
    };
    for (const std::string &text : edges)
        EXPECT_EQ(scanDifference(text), "") << text;
    for (const std::vector<std::string> &cases : {macroCases(), rawLineCases()})
        for (const std::string &text : cases)
            EXPECT_EQ(scanDifference(text), "") << text;

    // Every seed of the assembler's fuzz targets, read from the source tree.
    int32_t seeds = 0;
    for (const auto &target : std::filesystem::directory_iterator(KY_FUZZ_SOURCE_DIR)) {
        if (target.path().filename().string().rfind("asm", 0) != 0 || !std::filesystem::is_directory(target.path() / "corpus"))
            continue;
        for (const auto &seed : std::filesystem::directory_iterator(target.path() / "corpus")) {
            std::ifstream in(seed.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(scanDifference(text), "") << seed.path();
            ++seeds;
        }
    }
    EXPECT_GT(seeds, 0);
}

} // namespace
