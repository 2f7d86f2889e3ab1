// kyasmwin on small sources of every core: the words of the hex file, the
// reports of the error file and the code column of the list file.

#include "Coff.h"
#include "support/TextLines.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Memory sizes decide which checks fire: GOTO 0x200 draws a page message on the larger kP12L, and
// PAGESEL makes no code on kP14 but two instructions on kP14L.
const char *const kP12 = "2R1026K";   // TARNA, 0x200 words
const char *const kP12L = "3R1092";   // TARNA, 0x800 words
const char *const kP14 = "3D1039LV";  // MIDRO, 0x400 words, 2 banks
const char *const kP14L = "5D1176";   // MIDRO, 0x2000 words, 4 banks
const char *const kP16 = "5V1016B";   // HIVEK
const char *const kP16M = "5V1048";   // HIVEK with multiply and MOVLR

struct Assembly
{
    int cStatus = -1;
    std::vector<std::string> cRecords; // the hex file's data records
    std::vector<std::string> cReports; // "Error[120] text", one per report
    std::string cList;
    std::string cErr;
};

// An INHX32 data record of words at a word address.
std::string record(uint32_t wordAddress, const std::vector<uint16_t> &words)
{
    // Words go low byte first and the address doubles to bytes. record(0, {0x0A00}) gives length
    // 02, address 0000, type 00, data 000A and checksum F4, since 02 + 0A is 0x0C. It makes a
    // single record, so the words must fit in one.
    std::vector<uint8_t> bytes;
    for (uint16_t word : words) {
        bytes.push_back(static_cast<uint8_t>(word));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
    uint32_t address = wordAddress * 2;
    uint32_t sum = static_cast<uint32_t>(bytes.size()) + (address >> 8) + (address & 0xFF);
    char text[32];
    std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(bytes.size()), address);
    std::string result = text;
    for (uint8_t byte : bytes) {
        std::snprintf(text, sizeof text, "%02X", byte);
        result += text;
        sum += byte;
    }
    // The outer mask matters when the sum is a multiple of 256: 0x100 - 0 would print as three
    // digits.
    std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return result + text;
}

// A source of tab-indented lines, PROCESSOR first (unless processor is
// empty) and END last.
Assembly assemble(const std::string &processor, const std::vector<std::string> &body,
                  const std::vector<std::string> &options = {})
{
    kytest::TempDir dir;
    // An empty processor leaves the directive out, which the test for an undefined processor
    // relies on.
    std::string source = processor.empty() ? std::string() : "\tPROCESSOR " + processor + "\n";
    // A line marked with "|" starts in column 1 (with its label).
    for (const std::string &line : body)
        source += (line.compare(0, 1, "|") == 0 ? line.substr(1) : "\t" + line) + "\n";
    source += "\tEND\n";
    kytest::writeFile(dir.file("prog.asm"), source);
    std::vector<std::string> args = options;
    args.push_back("prog");
    kytest::RunResult run = kytest::runKyasmwin(args, dir.path());
    Assembly result;
    result.cStatus = run.status;
    // Characters 7 and 8 hold the record type, after the colon, two length digits and four address
    // digits. Keeping only 00 drops the type 04 and end records, so expected lists name data
    // alone.
    for (const std::string &record : kytest::crlfLines(kytest::readFile(dir.file("prog.HEX"))))
        if (record.size() > 9 && record.compare(7, 2, "00") == 0)
            result.cRecords.push_back(record);
    result.cErr = kytest::readFile(dir.file("prog.ERR"));
    for (const std::string &report : kytest::crlfLines(result.cErr)) {
        // Keeps the part up to ] and the text after the first " : ", cutting out what stands
        // between, so expectations need not repeat it. Lines without both marks are not taken as
        // reports.
        std::string::size_type code = report.find(']');
        std::string::size_type colon = report.find(" : ");
        if (code != std::string::npos && colon != std::string::npos)
            result.cReports.push_back(report.substr(0, code + 1) + " " + report.substr(colon + 3));
    }
    result.cList = kytest::readFile(dir.file("prog.LST"));
    return result;
}

using Records = std::vector<std::string>;
using Reports = std::vector<std::string>;

TEST(KyasmwinCode, FourteenBitProgram)
{
    Assembly a = assemble(kP14, {"ORG 0", "MOVLW\t0x55", "MOVWF 0x20", "ADDWF 0x20,F", "BSF 0x03,5", "GOTO 0"});
    EXPECT_EQ(a.cStatus, 0);
    EXPECT_EQ(a.cRecords, Records{":0A0000005530A000A0078316002869"});
    EXPECT_EQ(a.cErr, "");
    EXPECT_NE(a.cList.find("\r\n0000   3055           00003         MOVLW   0x55\r\n"), std::string::npos);
}

TEST(KyasmwinCode, TwelveBitProgram)
{
    Assembly a = assemble(kP12, {"MOVLW 0x12", "GOTO 0x1FF", "TRIS 6"});
    EXPECT_EQ(a.cRecords, Records{":06000000120CFF0B0600CC"});
    EXPECT_EQ(a.cReports, Reports{});

    // 0x100 lies inside this part's 0x200 words, so it is CALL that cannot reach it; GOTO above
    // goes as far as 0x1FF.
    a = assemble(kP12, {"CALL 0x100"});
    EXPECT_EQ(a.cReports, Reports{"Error[120] Call or jump not allowed at this address"});
    EXPECT_EQ(a.cStatus, 1);
    // The instruction has room for nine address bits: GOTO 0x1FF is 0x0BFF, and GOTO 0x200 comes
    // out as 0x0A00, with bit 9 left to the page bits. That is a message, not an error, so code is
    // still written.
    a = assemble(kP12L, {"GOTO 0x200"});
    EXPECT_EQ(a.cReports, Reports{"Message[306] Crossing page boundary -- ensure page bits are set."});
    EXPECT_EQ(a.cRecords, Records{record(0, {0x0A00})});

    a = assemble(kP12, {"DW 0x1234"});
    EXPECT_EQ(a.cReports, Reports{"Message[303] Program word too large.  Truncated to core size. (1234)"});
    EXPECT_EQ(a.cRecords, Records{":020000003402C8"});
}

TEST(KyasmwinCode, HighEndPrograms)
{
    Assembly a = assemble(kP16, {"MOVLW 0x12", "MOVWF 0x20", "ADDWF 0x20,W", "MOVFP 0x20,0x05", "CALL 0x100"});
    EXPECT_EQ(a.cRecords, Records{":0A00000012B02001200E206500E17F"});
    EXPECT_EQ(a.cReports, Reports{});
    a = assemble(kP16M, {"MOVLR 2", "MULLW 3"});
    EXPECT_EQ(a.cRecords, Records{":0400000020BA03BC63"});
    // After a label an unknown word is an opcode.
    a = assemble(kP16, {"|L1\tMOVLR 2"});
    EXPECT_EQ(a.cReports, Reports{"Error[122] Illegal opcode (MOVLR)"});
}

TEST(KyasmwinCode, EnhancedPrograms)
{
    // Addresses on this core count bytes. GOTO 0x100 stores 0x100 / 2 = 0x80 and takes two words,
    // while BRA $ stores -1, because branch offsets are counted in words from the next
    // instruction.
    Assembly a = assemble("ENHAR", {"ADDWF 0x20,F", "GOTO 0x100", "BRA $"});
    EXPECT_EQ(a.cRecords, Records{":08000000202680EF00F0FFD77D"});
    EXPECT_NE(a.cList.find("\r\n000000 2620 "), std::string::npos);

    // BZ $+0x102 misses the range by one: (0x102 - 2) / 2 is 0x80, and the limit is 0x7F. The
    // other lines hit a forbidden destination, a first operand above 2 and an odd address.
    a = assemble("ENHAR", {"MOVFF 0x10,0xFFD", "LFSR 3,0", "BZ $+0x102", "BRA 5"});
    EXPECT_EQ(a.cReports,
              (Reports{"Error[172] PCL, TOSL, TOSH, or TOSU cannot be a destination of MOVFF or MOVSF",
                       "Error[126] Argument out of range (0003 not between 0000 and 0002)",
                       "Error[126] Argument out of range (0080 not between FF80 and 007F)",
                       "Warning[226] Destination address must be word aligned"}));
    // A run with errors writes no hex file: the list shows the words.
    EXPECT_NE(a.cList.find("\r\n000000 C010 FFFD "), std::string::npos);
    EXPECT_NE(a.cList.find("\r\n000004 EE30 F000 "), std::string::npos);
    EXPECT_NE(a.cList.find("\r\n000008 E000 "), std::string::npos);
    EXPECT_EQ(a.cRecords, Records{});

    a = assemble("ENHAR", {"ADDWF [5],W"}, {"/Y+"});
    EXPECT_EQ(a.cRecords, Records{":020000000524D5"});
    // 96 is read as hexadecimal, the default radix here, and so exceeds 0x5F.
    a = assemble("ENHAR", {"ADDWF [5],W,1", "ADDWF [96]"}, {"/Y+"});
    EXPECT_EQ(a.cReports, (Reports{"Error[169] Access bit cannot be specified with indexed mode",
                                   "Error[126] Argument out of range (0096 not between 0000 and 005F)"}));
    a = assemble("ENHAR", {"|L1\tADDFSR 0,1"});
    EXPECT_EQ(a.cReports, Reports{"Error[122] Illegal opcode (ADDFSR)"});
}

TEST(KyasmwinCode, DataDirectives)
{
    Assembly a = assemble("EEPROM8", {"DB 1,2,3"});
    EXPECT_EQ(a.cRecords, Records{":03000000010203F7"});
    EXPECT_NE(a.cList.find("\r\n0000 01 02 03 "), std::string::npos);
    a = assemble("EEPROM8", {"|L1\tNOP"});
    EXPECT_EQ(a.cReports, Reports{"Error[122] Illegal opcode (NOP)"});

    // Expected bytes follow how each core packs data. On kP14, DB 1,2,3 makes words 0x0102 and
    // 0x0300, so the record reads 02 01 00 03; ENHAR keeps the order and adds a zero. DA packs two
    // 7-bit characters: (0x41 << 7) | 0x42 is 0x20C2.
    const struct
    {
        const char *cProcessor;
        const char *cLine;
        const char *cRecord;
        // Only the number of reports: DW "abc" fills two words, 0x6162 and 0x6300, and both are
        // cut to 14 bits.
        size_t cReports;
    } cases[] = {
        {kP14, "DB 1,2,3", ":0400000002010003F6", 0},   {kP14, "DA \"AB\"", ":02000000C2201C", 0},
        {kP14, "DT 1,2", ":040000000134023491", 0},     {kP14, "DW \"hi\"", ":0200000069286D", 1},
        {kP14, "DW \"abc\"", ":040000006221002356", 2}, {"ENHAR", "DB 1,2,3", ":0400000001020300F6", 0},
    };
    for (const auto &c : cases) {
        a = assemble(c.cProcessor, {c.cLine});
        EXPECT_EQ(a.cRecords, Records{c.cRecord}) << c.cLine;
        EXPECT_EQ(a.cReports.size(), c.cReports) << c.cLine;
    }
    a = assemble(kP14, {"DW \"hi\""});
    EXPECT_EQ(a.cReports, Reports{"Message[303] Program word too large.  Truncated to core size. (6869)"});
}

TEST(KyasmwinCode, CblockAndNoProcessor)
{
    // B:2 reserves two places, 0x21 and 0x22, so C is 0x23.
    Assembly a = assemble(kP16, {"CBLOCK 0x20", "A, B:2, C", "ENDC", "DW A, B, C"});
    EXPECT_EQ(a.cReports, Reports{});
    EXPECT_EQ(a.cRecords, Records{record(0, {0x20, 0x21, 0x23})});

    a = assemble("", {"DW 1"});
    EXPECT_EQ(a.cReports,
              (Reports{"Error[131] Processor type is undefined", "Error[131] Processor type is undefined"}));
    EXPECT_EQ(a.cStatus, 1);
}

TEST(KyasmwinCode, BankAndPageSelection)
{
    // 0x1A0 lies in bank 3 (0x1A0 / 0x80), so both bank bits are set, by 0x1683 and 0x1703. Page 1
    // sets one page bit with 0x158A and clears the other with 0x120A, so neither keeps an old
    // value.
    Assembly a = assemble(kP14L, {"BANKSEL 0x1A0", "PAGESEL 0x800"});
    EXPECT_EQ(a.cRecords, Records{record(0, {0x1683, 0x1703, 0x158A, 0x120A})});
    a = assemble(kP14L, {"BANKSEL 0x1A0"});
    EXPECT_EQ(a.cRecords, Records{":040000008316031749"});
    a = assemble(kP14L, {"LGOTO 0x800"});
    EXPECT_EQ(a.cReports, Reports{"Message[307] Setting page bits."});
    EXPECT_EQ(a.cRecords, Records{":060000008A150A12002817"});

    // Two banks need one bit and so one instruction; a single page needs none.
    a = assemble(kP14, {"BANKSEL 0x1A0", "PAGESEL 0x800"});
    EXPECT_EQ(a.cRecords, Records{record(0, {0x1683})});
    EXPECT_EQ(a.cReports,
              Reports{"Message[312] Page or Bank selection not needed for this device.  No code generated."});
}

TEST(KyasmwinCode, ResOrgAndFill)
{
    // RES moves the address on without writing words: L2 is at 0x13, which is byte 0x26.
    Assembly a = assemble(kP14, {"ORG 0x10", "|L1\tRES 3", "|L2\tDW $"});
    EXPECT_EQ(a.cRecords, Records{":020026001300C5"});
    a = assemble(kP14, {"RES -1"});
    EXPECT_EQ(a.cReports, Reports{"Error[161] Non-negative value required in this context (-1)"});
    a = assemble("ENHAR", {"ORG 1"});
    EXPECT_EQ(a.cReports, Reports{"Error[157] ORG at odd address"});

    a = assemble(kP14, {"ORG 0", "NOP", "ORG 0", "NOP"});
    EXPECT_EQ(a.cReports, (Reports{"Error[118] Overwriting previous address contents (0000)",
                                   "Error[118] Overwriting previous address contents (0000)"}));

    // D'20' is decimal: 20 words make 40 bytes, split into records of 16, 16 and 8.
    a = assemble(kP14, {"FILL 0,D'20'"});
    EXPECT_EQ(a.cRecords, (Records{":1000000000000000000000000000000000000000F0",
                                   ":1000100000000000000000000000000000000000E0", ":080020000000000000000000D8"}));
}

// However far ahead an operand points, both passes place the same words:
// no label moves between them.
TEST(KyasmwinCode, ForwardReferencesInEveryOperandForm)
{
    // The names ending in 9 are defined only after their last use, so the first pass meets each of
    // them as a symbol it does not know yet.
    const struct
    {
        const char *cProcessor;
        std::vector<std::string> cBody;
    } cases[] = {
        {kP12L, {"GOTO L9", "CALL L9", "MOVLW L9", "MOVWF R9", "BSF R9,B9", "ADDWF R9,D9", "TRIS P9", "LGOTO L9",
                 "LCALL L9", "BANKSEL R9", "PAGESEL L9", "PAGESELW L9", "NEGF R9,D9", "DW L9", "DB L9,1",
                 "FILL L9,2", "|L9\tNOP", "|R9\tEQU 0x10", "|B9\tEQU 1", "|D9\tEQU 0", "|P9\tEQU 6"}},
        {kP14L, {"GOTO L9", "CALL L9", "MOVLW L9", "BSF R9,B9", "LGOTO L9", "BANKSEL R9", "BANKISEL R9",
                 "PAGESEL L9", "PAGESELW L9", "DT L9,L9", "DA L9", "|L9\tNOP", "|R9\tEQU 0x1A0", "|B9\tEQU 1"}},
        {kP16M, {"CALL L9", "MOVFP R9,P9", "MOVPF P9,R9", "TABLRD T9,T9,R9", "MOVLR B9", "MOVLB B9",
                 "BANKSEL R9", "PAGESELW L9", "|L9\tNOP", "|R9\tEQU 0x20", "|P9\tEQU 5", "|T9\tEQU 1", "|B9\tEQU 2"}},
        {"ENHAR", {"GOTO L9", "CALL L9,F9", "BRA L9", "BZ L9", "MOVFF R9,D9", "LFSR F9,R9", "ADDWF R9,F,A9",
                   "BSF R9,B9", "MOVLB B9", "BANKSEL R9", "RETURN F9", "|L9\tNOP", "|R9\tEQU 0x20", "|D9\tEQU 0xFFD",
                   "|F9\tEQU 1", "|A9\tEQU 0", "|B9\tEQU 3"}},
    };
    for (const auto &c : cases) {
        Assembly a = assemble(c.cProcessor, c.cBody);
        // Only Error[116] fails the case; other reports caused by the operand values are let
        // through.
        for (const std::string &report : a.cReports)
            EXPECT_EQ(report.find("Error[116]"), std::string::npos) << c.cProcessor << ": " << report;
    }
}

// In object mode the relocations reach the object file with the types the
// linker patches by, and the list shows the patched digits as "?".
TEST(KyasmwinCode, ObjectModeRelocations)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("prog.asm"), std::string("\tPROCESSOR ") + kP14L
                                                 + "\n\tEXTERN EXT\n\tCODE\n\tCALL EXT\n\tBANKSEL EXT\n"
                                                   "\tPAGESEL EXT\n\tDW EXT\n\tEND\n");
    kytest::RunResult run = kytest::runKyasmwin({"/o", "prog"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::unique_ptr<Coff> coff = Coff::read(dir.file("prog.O"));
    ASSERT_NE(coff, nullptr);
    const Coff::RelocList &relocs = coff->cRelocInfo[".code"];
    ASSERT_EQ(relocs.size(), 4u);
    // Pairs of r_vaddr and r_type. Addresses are bytes into the section: CALL takes one word,
    // BANKSEL and PAGESEL two each, so DW stands at 2 + 4 + 4 = 10 and the section is 12 bytes
    // long.
    const uint32_t expected[][2] = {{0, 1}, {2, 6}, {6, 24}, {10, 8}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(relocs[i].r_vaddr, expected[i][0]) << i;
        EXPECT_EQ(relocs[i].r_type, expected[i][1]) << i;
    }
    EXPECT_EQ(coff->cRawData[".code"].size(), 12u);
    std::string list = kytest::readFile(dir.file("prog.LST"));
    EXPECT_NE(list.find("\r\n0000   2???           00004 "), std::string::npos);
    // The list counts words where the relocations count bytes: BANKSEL is at 1 here and at 2
    // there. Both of its words depend on the address of EXT, so no digit is shown.
    EXPECT_NE(list.find("\r\n0001   ???? ????      00005 "), std::string::npos);
    EXPECT_NE(list.find("\r\n0005   ????           00007 "), std::string::npos);
}

} // namespace
