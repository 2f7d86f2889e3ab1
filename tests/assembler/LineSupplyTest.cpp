// The line supply's quick way (no listed form, macro body lines taken apart
// once, arguments copied in) against the general way a listed run takes:
// every code line, every report and every flag must come out the same.

#include "AsmFixture.h"
#include "TestParts.h"

#include "AsmInit.h"
#include "Lex.h"
#include "Macro.h"

#include <string>
#include <vector>

namespace {

class LineSupplyTest : public AsmFixture
{
protected:
    // What one run over text shows: each code line with its too-long flag,
    // then the error file. listed picks the general way.
    std::vector<std::string> supply(const std::string &text, bool listed, bool caseSensitive)
    {
        cState.reset();
        openFiles();
        st().cListSwitch = listed;
        st().cListingOn = listed;
        st().cCaseSensitive = caseSensitive;
        selectProcessor(st(), testparts::P14);
        openMainSource(st(), text);
        std::vector<std::string> seen;
        std::string list;
        std::string code;
        for (int32_t guard = 0; guard < 5000; ++guard) {
            nextSourceLine(st(), list, code);
            if (st().cEndOfMain || st().cStop)
                break;
            seen.push_back(code + (st().cCodeTooLong ? " [long]" : ""));
            processLine(st(), list, code);
        }
        seen.push_back(errText());
        return seen;
    }
};

TEST_F(LineSupplyTest, QuickWayMatchesTheGeneralWay)
{
    const std::string wide(150, 'w');
    const std::vector<std::string> cases = {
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
    for (const std::string &text : cases)
        for (bool caseSensitive : {true, false}) {
            std::vector<std::string> quick = supply(text, false, caseSensitive);
            std::vector<std::string> general = supply(text, true, caseSensitive);
            EXPECT_EQ(quick, general) << text << (caseSensitive ? "" : " (case folded)");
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

} // namespace
