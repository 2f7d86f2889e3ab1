/*
 * Drives the assembler's report, list file and progress routines through the state that AsmFixture
 * holds, and compares the produced text byte for byte. A typical test opens the output files,
 * starts page 1 with newListPage, sets state fields by hand as a run would, calls the routine,
 * then reads back errText() or lstText(). Later calls build on earlier ones, because page number,
 * counters and line records pile up in the same state, so the order inside a test matters.
 * Expected line counts are written as sums, such as 6 header lines plus the text lines, so that
 * each part can be traced.
 */
#include "AsmFixture.h"
#include "support/TextLines.h"

#include "TextOut.h"
#include "ToolBox.h"

#include <sstream>
#include <vector>

namespace {

class ListerTest : public AsmFixture
{
protected:
    // Page 1's header for the fixture's source name and run time. Tests for later pages copy it
    // and overwrite the last two characters, " 1" with " 2", so the page number must stay at the
    // very end.
    const std::string kHeader = "KYASM  4.00 Released                                 PROG.ASM   12-17-2026  9:05:07"
                                "         PAGE  1";
};

TEST_F(ListerTest, ReportLinesInTheErrorAndListFiles)
{
    // The error file repeats the source path and line in each report, while the list file leaves
    // them out because the report stands among the listed lines. Both forms are checked from the
    // same six calls.
    openFiles();
    newListPage(st(), 0);
    // The line number is changed between reports to show that each one takes cCurrentLine at the
    // moment of the call: the first says 4, the others 3.
    st().src.cCurrentLine = 4;
    reportError(st(), kErrSymbolNotDefined, "FOO");
    st().src.cCurrentLine = 3;
    reportWarning(st(), kWarnFoundLabelAfterColumn1, "lbl");
    reportMessage(st(), kMsgDefaultDestination, "'quoted'"); // a message loses the quotes around its argument
    reportWarning(st(), kWarnMissingQuote);
    // Ids outside a table fall back to its last row and take that row's number too: 99 is shown as
    // 178 and message 0 as 319.
    reportError(st(), static_cast<ErrorId>(99)); // beyond the table: its last entry
    reportMessage(st(), static_cast<MessageId>(0));

    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(errText(), "Error[113]   " + path + " 4 : Symbol not previously defined (FOO)\r\n"
                         "Warning[207] " + path + " 3 : Found label after column 1. (lbl)\r\n"
                         "Message[305] " + path + " 3 : Using default destination of 1 (file). (quoted)\r\n"
                         "Warning[209] " + path + " 3 : Missing quote\r\n"
                         "Error[178]   " + path + " 3 : UNKNOWN ERROR\r\n"
                         "Message[319] " + path + " 3 : UNKNOWN MESSAGE\r\n");
    std::vector<std::string> lst = kytest::crlfLines(lstText());
    // Six header lines and six reports. This is an ASSERT because the indexing below would run
    // past the end of a shorter vector.
    ASSERT_EQ(lst.size(), 12u);
    EXPECT_EQ(lst[6], "Error[113]  : Symbol not previously defined (FOO)");
    EXPECT_EQ(lst[7], "Warning[207]: Found label after column 1. (lbl)");
    EXPECT_EQ(lst[8], "Message[305]: Using default destination of 1 (file). (quoted)");
    EXPECT_EQ(lst[9], "Warning[209]: Missing quote");
    EXPECT_EQ(st().diag.cErrors, 2);
    EXPECT_EQ(st().diag.cWarnings, 2);
    EXPECT_EQ(st().diag.cMessages, 2);
    // Report lines carry their own line-record flags.
    ASSERT_EQ(st().list.cLineRecords.size(), 7u);
    // Record 0 is the page header, so the first report is record 1. The reports are stored with
    // kLineReport, yet cLineFlags keeps its own value for the source line that follows.
    EXPECT_EQ(st().list.cLineRecords[1].cFlags, kLineReport);
    EXPECT_EQ(st().list.cLineRecords[1].cLine, 4u);
    EXPECT_EQ(st().list.cLineFlags, kLineFirstNoCode);
}

TEST_F(ListerTest, ReportRules)
{
    // Shown raises a reported counter, Suppressed raises a suppressed counter, and Dropped raises
    // neither, so a dropped report leaves no trace in the totals.
    enum Outcome { Shown, Suppressed, Dropped };
    enum Kind { E, W, M };
    struct Case
    {
        // The rows show how the conditions combine. In pass 1 an error is dropped, but a warning
        // or message counts as suppressed. A skipped block drops everything tried here except
        // error 42. Level 2 silences warning 7 and level 1 already silences message 2, while
        // message 8 passes at both levels and yields only to its own flag or pass 1.
        Kind kind;
        // The 1-based row within its kind, so W with 7 is warning 207. The enable arrays start at
        // 0, hence the n - 1 below.
        int32_t n;
        bool pass1;
        int32_t level;
        bool enabled;
        bool skipped;
        Outcome outcome;
    } cases[] = {
        {E, 13, false, 2, true, false, Shown},
        {E, 13, false, 0, false, false, Shown}, // errors ignore their flag
        {E, 13, true, 0, true, false, Dropped},
        {E, 13, false, 0, true, true, Dropped},
        {E, 42, false, 0, true, true, Shown}, // "IFs nested too deep" even in a skipped block
        {W, 7, false, 0, true, false, Shown},
        {W, 7, false, 1, true, false, Shown},
        {W, 7, false, 2, true, false, Suppressed},
        {W, 7, false, 0, false, false, Suppressed},
        {W, 7, true, 0, true, false, Suppressed},
        {W, 7, false, 0, true, true, Dropped},
        {M, 2, false, 0, true, false, Shown},
        {M, 2, false, 1, true, false, Suppressed},
        {M, 8, false, 1, true, false, Shown},
        {M, 8, false, 2, true, false, Shown},
        {M, 8, false, 2, false, false, Suppressed},
        {M, 8, true, 0, true, false, Suppressed},
        {M, 2, false, 0, true, true, Dropped},
    };
    // Each case gets a new state so that the counters start from zero and one report can move them
    // by one at most. No output file is opened, so the outcome is read from the counters alone.
    for (const Case &c : cases) {
        RecordingMessageSink boxes;
        RecordingStatusSink status;
        ScriptedAbortPoll abort;
        AsmState s(boxes, status, abort, cEnv);
        s.cPass1 = c.pass1;
        s.diag.cWarningLevel = c.level;
        if (c.skipped) {
            // One open IF whose condition is false: depth 1 refers to entry 0. Both fields are
            // needed to make the state count as being inside a skipped block.
            s.cond.cIfDepth = 1;
            s.cond.cIfTrue[0] = false;
        }
        if (c.kind == E) {
            s.diag.cErrorEnabled[static_cast<size_t>(c.n - 1)] = c.enabled;
            reportError(s, static_cast<ErrorId>(c.n));
        } else if (c.kind == W) {
            s.diag.cWarningEnabled[static_cast<size_t>(c.n - 1)] = c.enabled;
            reportWarning(s, static_cast<WarningId>(c.n));
        } else {
            s.diag.cMessageEnabled[static_cast<size_t>(c.n - 1)] = c.enabled;
            reportMessage(s, static_cast<MessageId>(c.n));
        }
        // Adding up the kinds is enough here, since only a single report was made on this state.
        int32_t shown = s.diag.cErrors + s.diag.cWarnings + s.diag.cMessages;
        int32_t suppressed = s.diag.cWarningsSuppressed + s.diag.cMessagesSuppressed;
        std::ostringstream what;
        what << "kind " << c.kind << " n " << c.n << " pass1 " << c.pass1 << " level " << c.level << " enabled "
             << c.enabled << " skipped " << c.skipped;
        EXPECT_EQ(shown, c.outcome == Shown ? 1 : 0) << what.str();
        EXPECT_EQ(suppressed, c.outcome == Suppressed ? 1 : 0) << what.str();
    }
}

// These calls take the full shown numbers, such as 207, not the row within a kind. A number that
// cannot be switched is itself answered by a warning: 101 gives 222, while 230 and 178 give 221
// with the number in brackets.
TEST_F(ListerTest, ErrorLevelNumbers)
{
    openFiles();
    disableMessageNumber(st(), 302);
    reportMessage(st(), kMsgRegisterNotInBank0);
    EXPECT_EQ(st().diag.cMessagesSuppressed, 1);
    disableMessageNumber(st(), 101);
    disableMessageNumber(st(), 230); // the UNKNOWN entry cannot be switched
    enableMessageNumber(st(), 178);
    // Off, report, on, report: the first 207 is only counted as suppressed and the second reaches
    // the error file, so the expected text has the line once.
    disableMessageNumber(st(), 207);
    reportWarning(st(), kWarnFoundLabelAfterColumn1);
    enableMessageNumber(st(), 207);
    reportWarning(st(), kWarnFoundLabelAfterColumn1);
    // Undoes the switching off of 302 at the top, so the same message that was suppressed there is
    // now the last line of the error file.
    enableAllMessages(st());
    reportMessage(st(), kMsgRegisterNotInBank0);
    std::string path = st().opt.cMainSourceName;
    EXPECT_EQ(errText(), "Warning[222] " + path + " 0 : Error messages cannot be disabled.\r\n"
                         "Warning[221] " + path + " 0 : Invalid message number (230)\r\n"
                         "Warning[221] " + path + " 0 : Invalid message number (178)\r\n"
                         "Warning[207] " + path + " 0 : Found label after column 1.\r\n"
                         "Message[302] " + path
                             + " 0 : Register in operand not in bank 0.  Ensure that bank bits are correct.\r\n");
    EXPECT_EQ(st().diag.cWarningsSuppressed, 1);
}

// Each report name stands for its row: the rows of a kind run without gaps
// from x01, a name's value is its shown number less the kind's hundreds and
// the table gives the row's text for it. A few rows are held against the
// numbers and texts users see, so that a name cannot drift off its text.
TEST(ReportIdsTest, EveryNameHasItsRowsNumberAndText)
{
    struct Row
    {
        int32_t id;
        int32_t number;
        std::string text;
    };
// Each report list applies this macro to its rows in order, which turns the table into Row
// initialisers. The position in the vector is therefore the position in the table, and the loop
// below relies on that.
#define KY_TEST_ROW(name, number, text) {name, number, text},
    const std::vector<Row> errors = {KY_ERROR_REPORTS(KY_TEST_ROW)};
    const std::vector<Row> warnings = {KY_WARNING_REPORTS(KY_TEST_ROW)};
    const std::vector<Row> messages = {KY_MESSAGE_REPORTS(KY_TEST_ROW)};
#undef KY_TEST_ROW
    struct Kind
    {
        // A reference to one of the vectors above, which must outlive this array.
        const std::vector<Row> &rows;
        int32_t hundreds;
        // Written out by hand, so adding or removing a row makes the test fail until the number
        // here is changed as well.
        int32_t count;
        std::string (*text)(int32_t);
    } kinds[] = {{errors, 100, 78, errorText}, {warnings, 200, 30, warningText}, {messages, 300, 19, messageText}};
    for (const Kind &kind : kinds) {
        ASSERT_EQ(static_cast<int32_t>(kind.rows.size()), kind.count);
        for (size_t i = 0; i < kind.rows.size(); ++i) {
            const Row &row = kind.rows[i];
            // For example, the error at index 12 must have number 100 + 12 + 1 = 113 and id 13,
            // and errorText(13) must return its text.
            EXPECT_EQ(row.number, kind.hundreds + static_cast<int32_t>(i) + 1) << row.text;
            EXPECT_EQ(row.id, row.number - kind.hundreds) << row.text;
            EXPECT_EQ(kind.text(row.id), row.text) << row.number;
        }
    }

    struct Known
    {
        int32_t id;
        int32_t number;
        const char *text;
    } known[] = {
        {kErrUserError, 101, "ERROR:"},
        {kErrSymbolNotDefined, 113, "Symbol not previously defined"},
        {kErrDivideByZero, 114, "Divide by zero"},
        {kErrIfsTooDeep, 142, "IFs nested too deep"},
        {kErrConfigDirective, 176, "CONFIG Directive Error: "},
        {kErrUnknown, 178, "UNKNOWN ERROR"},
        {kWarnFoundLabelAfterColumn1, 207, "Found label after column 1."},
        {kWarnExtraComma, 210, "Extra \",\""},
        {kWarnInvalidMessageNumber, 221, "Invalid message number"},
        {kWarnUnknown, 230, "UNKNOWN WARNING"},
        {kMsgLevelSuperseded, 308, "Warning level superseded by command line value."},
        {kMsgWRegisterModified, 316, "W Register modified. "},
        {kMsgUnknown, 319, "UNKNOWN MESSAGE"},
    };
    for (const Known &k : known) {
        // The hundreds pick the table and the rest is the row: 221 is below 300, so warningText is
        // asked for row 21.
        std::string (*text)(int32_t) = k.number < 200 ? errorText : k.number < 300 ? warningText : messageText;
        EXPECT_EQ(k.id, k.number % 100) << k.number;
        EXPECT_EQ(text(k.id), k.text) << k.number;
    }
}

// Some texts end in a blank, as error 76 and message 16 do, and it is part of what users see.
// Trimming the table would change the output.
TEST_F(ListerTest, TableTextsKeepTheirSpacing)
{
    EXPECT_EQ(errorText(76), "CONFIG Directive Error: ");
    EXPECT_EQ(errorText(39), "Maximum of 100 lines inside WHILE-ENDW");
    EXPECT_EQ(errorText(40), "WHILE must terminate within 256 iterations");
    EXPECT_EQ(errorText(48), "Expanded source line exceeded 200 characters.");
    EXPECT_EQ(warningText(8), "Label truncated at 32 characters.");
    EXPECT_EQ(warningText(10), "Extra \",\"");
    EXPECT_EQ(warningText(30), "UNKNOWN WARNING");
    EXPECT_EQ(messageText(16), "W Register modified. ");
    EXPECT_EQ(messageText(19), "UNKNOWN MESSAGE");
    // Rows count from 1, so the loop includes the last one. Each error and message text may have
    // at most 75 characters.
    for (int32_t n = 1; n <= kErrorTextCount; ++n)
        EXPECT_LE(errorText(n).size(), 75u);
    for (int32_t n = 1; n <= kMessageTextCount; ++n)
        EXPECT_LE(messageText(n).size(), 75u);
}

TEST_F(ListerTest, PageHeaderAndPaging)
{
    openFiles();
    st().list.cTitle = "My title";
    newListPage(st(), 0);
    for (int32_t i = 1; i <= 54; ++i)
        listText(st(), "line " + std::to_string(i));
    std::string text = lstText();
    std::vector<std::string> lst = kytest::crlfLines(text);
    ASSERT_EQ(lst.size(), 6u + 53u + 6u + 1u);
    EXPECT_EQ(lst[0], kHeader);
    EXPECT_EQ(lst[1], "My title");
    EXPECT_EQ(lst[2], "");
    EXPECT_EQ(lst[3], "LOC  OBJECT CODE     LINE SOURCE TEXT");
    EXPECT_EQ(lst[4], "  VALUE");
    EXPECT_EQ(lst[5], "");
    EXPECT_EQ(lst[58], "line 53");
    std::string second = kHeader;
    second.replace(second.size() - 2, 2, " 2");
    // The form feed has no line of its own but stands directly before the header text. Page 1 has
    // none.
    EXPECT_EQ(lst[59], "\f" + second);
    EXPECT_EQ(lst[65], "line 54");

    // Page 1's header is one record at address 6; later headers six of flags 2.
    const std::vector<LineRecord> &records = st().list.cLineRecords;
    // Record 0 covers the whole first header, records 1 to 53 the first page's text, 54 to 59 the
    // six lines of the second header, and 60 the last text line.
    ASSERT_EQ(records.size(), 1u + 54u + 6u);
    EXPECT_EQ(records[0].cFlags, kLineFirstHeader);
    EXPECT_EQ(records[0].cLocation, 6u);
    for (size_t i = 54; i < 60; ++i)
        EXPECT_EQ(records[i].cFlags, kLineOther);
}

// The fixed part of the header is made once per run: a new source name or
// run time must show, and a header too long for its buffer is cut as before.
TEST_F(ListerTest, PageHeadersFollowTheRunAndAreCutAtTheirLength)
{
    openFiles();
    newListPage(st(), 0);
    st().opt.cMainSourceName = cDir.file("other.asm");
    st().opt.cRunDay = 18;
    newListPage(st(), 0);
    // The longest numbers the fields can hold: the line just fits with a
    // page of nine digits and is cut with ten.
    st().opt.cRunMonth = st().opt.cRunDay = st().opt.cRunYear = -2000000000;
    st().opt.cRunHour = st().opt.cRunMinute = st().opt.cRunSecond = -2000000000;
    // newListPage raises the number before printing it, so this page shows 999999999. The next
    // would show 1000000000, but its tenth digit falls off the end, which leaves "PAGE 100000000".
    st().list.cPageNumber = 999999998;
    newListPage(st(), 0);
    // Taken before the next newListPage call, because the line is built from the current page
    // number. The file comparison at the end confirms that it equals what was printed.
    std::string longest = pageHeaderLine(st());
    newListPage(st(), 0);
    std::string longer = pageHeaderLine(st());
    EXPECT_EQ(longest.substr(longest.size() - 14), "PAGE 999999999");
    EXPECT_EQ(longer.substr(longer.size() - 14), "PAGE 100000000");

    std::vector<std::string> lst = kytest::crlfLines(lstText());
    ASSERT_EQ(lst.size(), 4u * 6u);
    EXPECT_EQ(lst[0], kHeader);
    std::string second = kHeader;
    // The name stands right-aligned in its field.
    second.replace(second.find(" PROG.ASM"), 9, "OTHER.ASM");
    second.replace(second.find("12-17"), 5, "12-18");
    second.replace(second.size() - 2, 2, " 2");
    EXPECT_EQ(lst[6], "\f" + second);
    EXPECT_EQ(lst[12], "\f" + longest);
    EXPECT_EQ(lst[18], "\f" + longer);
}

// The writer behind the list, error and hex files: line ends become CR LF
// wherever they are, and lines of any length pass its buffer unchanged.
TEST(TextOutTest, LineEndsAndLongTextReachTheFile)
{
    kytest::TempDir dir;
    std::string name = dir.file("out.txt");
    std::string expected;
    {
        // write adds no line end of its own and writeLine adds one, while line feeds within either
        // text are converted. So "a\nb\n\n" gives two lines and an empty one, and the empty write
        // adds nothing.
        TextOut out(name);
        ASSERT_TRUE(out.isOpen());
        out.writeLine("");
        out.writeLine("one\ntwo");
        out.write("a\nb\n\n");
        out.write("");
        out.writeLine("c");
        expected = "\r\none\r\ntwo\r\na\r\nb\r\n\r\nc\r\n";
        // Enough short lines to fill the buffer several times over, a line
        // longer than the whole buffer and one split across its end.
        for (int i = 0; i < 100000; ++i) {
            // The loop produces about 1.19 million bytes, so the buffer must be emptied many
            // times, mostly in the middle of a line.
            std::string line = "line " + std::to_string(i);
            out.writeLine(line);
            expected += line + "\r\n";
        }
        std::string huge(600 * 1024, 'h');
        // A line end inside text that is longer than the buffer must be converted too. The
        // expected string gets its CR LF by replacing that one character.
        huge[1000] = '\n';
        out.writeLine(huge);
        huge.replace(1000, 1, "\r\n");
        expected += huge + "\r\n";
        // This last piece has no line end, so it reaches the file only if closing writes out what
        // is still buffered.
        std::string tail(200 * 1024, 't');
        out.write(tail);
        expected += tail;
        // About two million characters have been written by now, yet the file must not exist under
        // its name until close().
        EXPECT_FALSE(kytest::fileExists(name));
        out.close();
    }
    EXPECT_EQ(kytest::readFile(name), expected);
}

TEST_F(ListerTest, NoPagingAndTotals)
{
    openFiles();
    // A length of 0 turns paging off, so 200 lines follow a single header.
    st().list.cPageLength = 0;
    newListPage(st(), 0);
    for (int32_t i = 0; i < 200; ++i)
        listText(st(), "x");
    listTotals(st());
    std::string text = lstText();
    // find returns the first form feed, so finding it at the last position proves that there is no
    // other. It ends the totals and has no line end after it.
    EXPECT_EQ(text.find('\f'), text.size() - 1);
    std::vector<std::string> lst = kytest::crlfLines(text);
    // The totals take five lines, a blank, three rows and a blank, and the closing form feed makes
    // the final piece.
    ASSERT_EQ(lst.size(), 6u + 200u + 5u + 1u);
    EXPECT_EQ(lst[206], "");
    EXPECT_EQ(lst[207], "Errors   :     0");
    EXPECT_EQ(lst[208], "Warnings :     0 reported,     0 suppressed");
    EXPECT_EQ(lst[209], "Messages :     0 reported,     0 suppressed");
    EXPECT_EQ(lst[210], "");
    EXPECT_EQ(lst[211], "\f");
}

TEST_F(ListerTest, TotalsMoveToANewPageWhenTheyDoNotFit)
{
    openFiles();
    newListPage(st(), 0);
    // Header and text fill 57 of the page's 59 lines, too few left for the totals. Their leading
    // blank line still goes on page 1, which makes the 52 below, and the three rows with their
    // closing blank move to page 2.
    for (int32_t i = 0; i < 51; ++i)
        listText(st(), "x");
    st().diag.cErrors = 3;
    st().diag.cWarningsSuppressed = 12345;
    listTotals(st());
    std::vector<std::string> lst = kytest::crlfLines(lstText());
    ASSERT_EQ(lst.size(), 6u + 52u + 6u + 4u + 1u);
    EXPECT_EQ(lst[58].substr(0, 6), "\fKYASM");
    EXPECT_EQ(lst[61], ""); // the column headers are empty from here on
    EXPECT_EQ(lst[64], "Errors   :     3");
    EXPECT_EQ(lst[65], "Warnings :     0 reported, 12345 suppressed");
}

TEST_F(ListerTest, LongLinesWrapOrAreCut)
{
    openFiles();
    newListPage(st(), 0);
    st().list.cLineFlags = kLineFirst;
    // The marks sit where the wrapped lines must start. The first line takes 132 characters; a
    // continuation is indented by 28 and so holds 104, which puts the next breaks at 132 and 236
    // and leaves 64 characters for the last line.
    std::string text(300, 'a');
    text[132] = 'b';
    text[236] = 'c';
    listText(st(), text);
    st().list.cWrap = false;
    listText(st(), text);
    st().list.cWrap = true;
    // At this width the indent of 28 leaves no room for text, so a continuation takes one
    // character anyway. The 30 characters become 28, 1 and 1, which are three lines.
    st().list.cPageWidth = 28; // the narrowest LIST C= still finishes
    listText(st(), std::string(30, 'z'));
    // Width 0 means no limit: the 300 characters stay on one line although wrapping is on.
    st().list.cPageWidth = 0;
    listText(st(), text);
    std::vector<std::string> lst = kytest::crlfLines(lstText());
    ASSERT_EQ(lst.size(), 6u + 3u + 1u + 3u + 1u);
    EXPECT_EQ(lst[6], std::string(132, 'a'));
    EXPECT_EQ(lst[7], std::string(28, ' ') + "b" + std::string(103, 'a'));
    EXPECT_EQ(lst[8], std::string(28, ' ') + "c" + std::string(63, 'a'));
    EXPECT_EQ(lst[9], std::string(132, 'a'));
    EXPECT_EQ(lst[10], std::string(28, 'z'));
    EXPECT_EQ(lst[11], std::string(28, ' ') + "z");
    EXPECT_EQ(lst[13], text);
    EXPECT_EQ(st().list.cLineRecords[1].cFlags, kLineFirst);
    // Continuation lines keep the flags of their first line except for the top bit, which marks
    // where a line begins.
    EXPECT_EQ(st().list.cLineRecords[2].cFlags, kLineFirst & 0x7F);
}

TEST_F(ListerTest, SourceLines)
{
    openFiles();
    newListPage(st(), 0);
    // The location is kept in bytes but shown in the processor's address unit: 0x24 is listed as
    // word 0012. With AddrUnit::Byte it appears unchanged with six digits, and with AddrUnit::None
    // as its low four digits, so 0x12345 gives 2345.
    st().image.cLocation = 0x24;
    setListLocation(st());
    EXPECT_EQ(st().list.cCodeText, "0012   ");
    st().list.cCodeText += "3055 00A0";
    st().src.cCurrentLine = 7;
    listSourceLine(st(), "  movlw 0x55");

    // Many data bytes: the code column continues in pieces of 15.
    st().proc.cAddrUnit = AddrUnit::Byte;
    st().image.cLocation = 0x1234;
    setListLocation(st());
    EXPECT_EQ(st().list.cCodeText, "001234 ");
    // Twelve bytes make 35 characters, split into 15, 15 and 5. The source text stands beside the
    // first piece only, and the others are indented by the 7 characters of the address column.
    st().list.cCodeText += "01 02 03 04 05 06 07 08 09 0A 0B 0C";
    st().src.cCurrentLine = 123456;
    listSourceLine(st(), "  db 1,2,3,4,5,6,7,8,9,10,11,12");

    st().proc.cAddrUnit = AddrUnit::None;
    st().image.cLocation = 0x12345;
    setListLocation(st());
    EXPECT_EQ(st().list.cCodeText, "2345 ");

    // Inside a macro expansion, and the call line itself.
    st().list.cCodeText = "";
    st().macro.cMacroDepth = 1;
    // The call line shows its line number even at depth 1, while lines from the body show "M" in
    // its place.
    st().macro.cMacroCallLine = true;
    listSourceLine(st(), "  mymac");
    st().macro.cMacroCallLine = false;
    listSourceLine(st(), "  nop");
    st().list.cMacroExpansion = false;
    listSourceLine(st(), "  hidden");
    st().macro.cMacroDepth = 0;
    // An EXITM line is still marked "M" and listed, although the depth is already 0 and macro
    // expansion is switched off at this point.
    st().macro.cExitmLine = true;
    listSourceLine(st(), "  exitm");
    st().macro.cExitmLine = false;
    st().list.cListingOn = false;
    listSourceLine(st(), "  nolisted");

    std::vector<std::string> lst = kytest::crlfLines(lstText());
    // One line for movlw, three for db and three for the macro part: "hidden" and "nolisted" leave
    // nothing behind, neither in the file nor in the records.
    ASSERT_EQ(lst.size(), 6u + 1u + 3u + 3u);
    EXPECT_EQ(lst[6], "0012   3055 00A0      00007   movlw 0x55");
    EXPECT_EQ(lst[7], "001234 01 02 03 04 05 123456   db 1,2,3,4,5,6,7,8,9,10,11,12");
    EXPECT_EQ(lst[8], "       06 07 08 09 0A ");
    EXPECT_EQ(lst[9], "       0B 0C");
    EXPECT_EQ(lst[10], std::string(22, ' ') + "123456   mymac");
    EXPECT_EQ(lst[11], std::string(22, ' ') + "    M   nop");
    EXPECT_EQ(lst[12], std::string(22, ' ') + "    M   exitm");
    const std::vector<LineRecord> &records = st().list.cLineRecords;
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[1].cFlags, kLineFirstNoCode);
    EXPECT_EQ(records[2].cLine, 123456u);
    EXPECT_EQ(records[3].cFlags, kLineFirstNoCode & 0x7F);
}

TEST_F(ListerTest, NothingIsListedInPass1)
{
    // The files are open, so it is pass 1 alone that keeps them empty. newListPage reports this by
    // returning false.
    openFiles();
    st().cPass1 = true;
    EXPECT_FALSE(newListPage(st(), 0));
    listText(st(), "x");
    listSourceLine(st(), "y");
    reportError(st(), kErrSymbolNotDefined);
    listTotals(st());
    EXPECT_EQ(lstText(), "");
    EXPECT_EQ(errText(), "");
    EXPECT_TRUE(st().list.cLineRecords.empty());
}

TEST_F(ListerTest, ConNamesNoFile)
{
    // The device name is recognised in either case and with or without a colon. Opening it is no
    // failure, and reports are still counted although no file receives them.
    openErrorFile(st(), "con");
    openListFile(st(), "CON:");
    EXPECT_FALSE(st().cStop);
    newListPage(st(), 0);
    reportError(st(), kErrSymbolNotDefined, "X");
    listTotals(st());
    closeErrorFile(st());
    closeListFile(st());
    EXPECT_EQ(st().diag.cErrors, 1);
    EXPECT_FALSE(kytest::fileExists(cDir.file("con")));
    EXPECT_FALSE(kytest::fileExists("CON:"));
}

TEST_F(ListerTest, AListFileThatCannotBeCreatedStopsTheRun)
{
    // The directory does not exist, so creation fails. That must show at opening, as one error box
    // and a set cStop, rather than when the list is closed.
    openListFile(st(), cDir.file("missing/prog.LST"));
    EXPECT_TRUE(st().cStop);
    ASSERT_EQ(cBoxes.cErrors.size(), 1u);
    EXPECT_EQ(cBoxes.cErrors[0], "Couldn't open list file \"" + cDir.file("missing/prog.LST") + "\".");
}

TEST_F(ListerTest, OutputsAppearOnlyWhenClosed)
{
    openFiles();
    reportError(st(), kErrSymbolNotDefined);
    EXPECT_FALSE(kytest::fileExists(cDir.file("prog.ERR")));
    closeErrorFile(st());
    EXPECT_TRUE(kytest::fileExists(cDir.file("prog.ERR")));
}

TEST_F(ListerTest, SourceFiles)
{
    // The fixture already holds the main source as record 0. The new record is remembered by its
    // index, which stays right when another one is added.
    size_t inc = addSourceFile(st(), 1, "/Src/Inc.INC");
    addSourceFile(st(), 2, "/src/b.inc");
    EXPECT_EQ(findSourceFile(st(), "/Src/Inc.INC"), &st().src.cSourceFiles[inc]);
    EXPECT_EQ(findSourceFile(st(), "/SRC/INC.INC"), nullptr); // names keep their case
    EXPECT_EQ(sourceFileName(st(), 2), "/src/b.inc");
    EXPECT_EQ(sourceFileName(st(), 9), "");
    st().src.cSourceFiles[0].cLineCount = 70000; // counts are not cut to 16 bits
    st().src.cSourceFiles[1].cLineCount = 70000;
    st().src.cSourceFiles[2].cLinesRead = 5;
    // Only cLineCount is summed, 70000 + 70000, a total that 16 bits could not hold. The 5 in
    // cLinesRead does not count.
    EXPECT_EQ(countSourceLines(st()), 140000u);
    clearLineCounts(st());
    EXPECT_EQ(st().src.cSourceFiles[2].cLinesRead, 0u);
    freeSourceFiles(st());
    EXPECT_TRUE(st().src.cSourceFiles.empty());
}

TEST_F(ListerTest, ProgressShowsChangesOnly)
{
    st().opt.cListSwitch = false;
    SourceFileRecord &main = st().src.cSourceFiles[0];
    main.cLineCount = 4;
    for (uint32_t i = 1; i <= 4; ++i) {
        main.cLinesRead = i;
        updateProgress(st());
        // The repeated call must report nothing, since neither the file nor the percentage has
        // changed. Four lines thus give just 25, 50, 75 and 100.
        updateProgress(st());
    }
    // This file has a line count of zero, so its name is reported but no percentage follows.
    addSourceFile(st(), 1, "/x/empty.inc");
    st().src.cCurrentFile = 1;
    updateProgress(st());
    EXPECT_EQ(cStatus.cCalls, (std::vector<std::string>{"file prog.asm", "progress 25", "progress 50", "progress 75",
                                                        "progress 100", "file empty.inc"}));
}

// The number decides the prefix: 2 and 5 are DOS errors, 100 and 101 I/O errors, 162 a critical
// one. Zero gives an empty text, and a number without an entry, negative ones included, is printed
// as it is.
TEST_F(ListerTest, RunErrorTexts)
{
    EXPECT_EQ(runErrorText(0), "");
    EXPECT_EQ(runErrorText(2), "DOS Error: File not found.");
    EXPECT_EQ(runErrorText(5), "DOS Error: Access denied.");
    EXPECT_EQ(runErrorText(100), "I/O Error: Disk read error.");
    EXPECT_EQ(runErrorText(101), "I/O Error: Disk write error.");
    EXPECT_EQ(runErrorText(162), "Critical Error: Hardware failure.");
    EXPECT_EQ(runErrorText(216), "*** FATAL ERROR: General Protection fault.");
    EXPECT_EQ(runErrorText(19), "Unrecognized error: 19.");
    EXPECT_EQ(runErrorText(-3), "Unrecognized error: -3.");
}

} // namespace
