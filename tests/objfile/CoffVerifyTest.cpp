/*
 * Checks Coff::verify() on models built in memory, with no object file read or written. Most cases
 * start from the model sample() returns, which passes, damage it in one or more places and compare
 * the complete printed text, so a missing, extra or reordered message fails. verifyOf() runs the
 * check and also measures how far the error count moved. The expected messages name table
 * positions, so they depend on the order in which sample() and the cases add entries: sample()
 * fills symbol indexes 0 to 2, and the first appended entry is number 3.
 */
#include "Coff.h"
#include "UtError.h"
#include "support/CoffBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs verify() and returns its result and what it printed.
struct Verdict
{
    bool passed;
    std::string out;
    // Errors this one call added, not the running total.
    int errors;
};

Verdict verifyOf(const Coff &coff)
{
    // Error::errors() keeps counting across tests, so the count is taken before the call and
    // subtracted afterwards.
    int before = Error::errors();
    testing::internal::CaptureStdout();
    bool passed = coff.verify();
    std::string out = testing::internal::GetCapturedStdout();
    return {passed, out, Error::errors() - before};
}

// Enters the section in both maps, because verify() reports an error when their sizes differ. The
// header is otherwise left as constructed.
void addSection(Coff &coff, int number, const std::string &name)
{
    coff.cScnNum[number] = name;
    scnhdr header;
    Coff::setName(header, coff.cStringTbl, name);
    coff.cScnHdr[name] = header;
}

// A name of up to eight characters fits in the entry itself, so the empty default table is enough.
// A longer one is stored as an offset, so its text must already be in the table passed as strings.
syment symbolEntry(const std::string &name, int16_t scnum, int8_t sclass = C_EXT, const Coff::StringTbl &strings = {})
{
    syment entry;
    Coff::setName(entry, strings, name);
    entry.n_scnum = scnum;
    entry.n_sclass = sclass;
    return entry;
}

// Clearing flags does not exempt l_fcnndx from the check: LineSourceAndFunctionBothBad passes 0
// for flags and still expects the bad function index to be reported.
coff_lineno lineEntry(uint32_t srcndx, uint32_t fcnndx, uint16_t flags = LINENO_HASFCN)
{
    coff_lineno line;
    line.l_srcndx = srcndx;
    line.l_lnno = 7;
    line.l_fcnndx = fcnndx;
    line.l_flags = flags;
    return line;
}

reloc relocEntry(uint32_t symndx)
{
    reloc entry;
    entry.r_symndx = symndx;
    entry.r_type = RELOCT_CALL;
    return entry;
}

// Two sections, three symbols (indexes 0 to 2), one long string: clean.
Coff sample()
{
    Coff coff;
    coff.cName = "t.o";
    coff.cFileHdr.f_magic = COFF_MAGIC;
    coff.cFileHdr.f_opthdr = OPTHSZ;
    // Must come before the symbol that uses the name. A COFF string table begins with its own
    // four-byte length, so the first string starts at offset 4.
    coff.addString("a_long_symbol_name");  // offset 4
    addSection(coff, 1, ".text");
    addSection(coff, 2, ".data");
    kytest::rawEntry(coff, symbolEntry("_main", 1), AUX_NONE);
    kytest::rawEntry(coff, symbolEntry("a_long_symbol_name", 2, C_EXT, coff.cStringTbl), AUX_NONE);
    kytest::rawEntry(coff, symbolEntry(".file", N_DEBUG, C_FILE), AUX_NONE);
    // Indexes 0 and 2 are the lowest and highest valid ones in a table of three, so the passing
    // model already covers both limits.
    coff.cRelocInfo[".text"] = {relocEntry(0), relocEntry(2)};
    // The source index is the ".file" entry and the function index is "_main".
    coff.cLineInfo[".text"] = {lineEntry(2, 0)};
    coff.cRawData[".text"] = Data(4);
    return coff;
}

TEST(CoffVerify, EmptyObjectAndCleanSamplePassSilently)
{
    // A model with a name and nothing else has no entry to test and no difference between its
    // section maps, so it must pass.
    Coff empty;
    empty.cName = "e.o";
    Verdict v = verifyOf(empty);
    EXPECT_TRUE(v.passed);
    EXPECT_EQ(v.out, "");

    v = verifyOf(sample());
    EXPECT_TRUE(v.passed);
    EXPECT_EQ(v.out, "");
    EXPECT_EQ(v.errors, 0);
}

// One change to the sample and the full text it must produce. Empty messages mean that verify()
// must accept the change.
struct FaultCase
{
    const char *name;
    std::function<void(Coff &)> fault;
    std::string messages;
};

class CoffVerifyFault : public testing::TestWithParam<FaultCase>
{
};

TEST_P(CoffVerifyFault, ReportsExactlyTheFault)
{
    Coff coff = sample();
    // The sample is built anew for each case, so a change cannot leak into the next one.
    GetParam().fault(coff);
    Verdict v = verifyOf(coff);
    EXPECT_EQ(v.out, GetParam().messages);
    EXPECT_EQ(v.passed, GetParam().messages.empty());
    // Each message ends in exactly one newline, so the number of lines must equal the number of
    // errors counted. A message printed without being counted, or counted without being printed,
    // fails here.
    EXPECT_EQ(v.errors, int(std::count(v.out.begin(), v.out.end(), '\n')));
}

aux_fcn fcnAux(uint32_t tag, uint32_t end)
{
    aux_fcn aux;
    aux.x_tagndx = tag;
    aux.x_endndx = end;
    return aux;
}

aux_fcn_calls callsAux(uint32_t callee)
{
    aux_fcn_calls aux;
    aux.x_calleendx = callee;
    return aux;
}

// Appended symbols start at index 3, so their first aux entry is number 4, the position most aux
// messages name. Limits follow the finished table, since verify() runs after all entries are
// added. The lambda at the end turns each case's name into part of the test name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Stages, CoffVerifyFault,
    testing::Values(
        FaultCase{"NoSectionNumber", [](Coff &c) { c.cSymbolTbl[1].n_scnum = 3; },
                  "Error - Coff file 't.o' symbol[1] has an invalid n_scnum.\n"},
        FaultCase{"NegativeSectionNumber", [](Coff &c) { c.cSymbolTbl[0].n_scnum = -3; },
                  "Error - Coff file 't.o' symbol[0] has an invalid n_scnum.\n"},
        FaultCase{"SymbolOffsetNotAString",
                  [](Coff &c) { c.cSymbolTbl[1]._n_name[4] = 5; },
                  "Error - Coff file 't.o' symbol[1] has an invalid n_offset.\n"},
        // Named by position in name order: ".data" (number 2) is position 0.
        FaultCase{"SectionOffsetByNamePosition",
                  [](Coff &c) {
                      scnhdr &h = c.cScnHdr[".data"];
                      // Four zero bytes at the start mark the name as a string table offset, held
                      // low byte first in the other four.
                      std::fill(std::begin(h._s_name), std::end(h._s_name), 0);
                      // Offset 9 falls inside the string that starts at 4, and an offset must
                      // point to the start of a string to be valid.
                      h._s_name[4] = 9;
                  },
                  "Error - Coff file 't.o' section[0] has an invalid s_offset.\n"},
        // The last index passes, one past it fails.
        FaultCase{"RelocOnePastTheEnd", [](Coff &c) { c.cRelocInfo[".text"].push_back(relocEntry(3)); },
                  "Error - Coff file 't.o', section '.text' reloc[2] has an invalid r_symndx.\n"},
        FaultCase{"LineSourceAndFunctionBothBad",
                  [](Coff &c) { c.cLineInfo[".data"] = {lineEntry(0, 1), lineEntry(5, 0xFFFFFFFF, 0)}; },
                  "Error - Coff file 't.o', section '.data' line[1] has an invalid l_srcndx.\n"
                  "Error - Coff file 't.o', section '.data' line[1] has an invalid l_fcnndx.\n"},
        // Both indexes of an aux_fcn out of range: one message for the entry.
        FaultCase{"AuxFcnBothBad",
                  [](Coff &c) {
                      kytest::rawEntry(c, symbolEntry("f", 1), AUX_NONE);
                      kytest::rawEntry(c, fcnAux(90, 91), AUX_FCN);
                  },
                  "Error - Coff file 't.o' symbol[4] has an invalid index.\n"},
        FaultCase{"AuxFcnEndBad",
                  [](Coff &c) {
                      kytest::rawEntry(c, symbolEntry("f", 1), AUX_NONE);
                      // The table holds five entries once this one is added, so 4 is the last
                      // valid index and 5 is one past it. The tag index 0 is valid, which leaves
                      // the end index as the only cause.
                      kytest::rawEntry(c, fcnAux(0, 5), AUX_FCN);
                  },
                  "Error - Coff file 't.o' symbol[4] has an invalid index.\n"},
        FaultCase{"CalleeNoneAndLastPass",
                  [](Coff &c) {
                      kytest::rawEntry(c, symbolEntry("f", 1), AUX_NONE);
                      kytest::rawEntry(c, fcnAux(0, 4), AUX_FCN);
                      // NO_CALLEE stands for the absence of a callee and is accepted without being
                      // a table index.
                      kytest::rawEntry(c, callsAux(NO_CALLEE), AUX_FCN_CALLS);
                      // The finished table has seven entries, so callee 5 is in range, as is the
                      // end index 4 above.
                      kytest::rawEntry(c, callsAux(5), AUX_FCN_CALLS);
                  },
                  ""},
        FaultCase{"CalleeOutOfRange",
                  [](Coff &c) {
                      kytest::rawEntry(c, symbolEntry("f", 1), AUX_NONE);
                      kytest::rawEntry(c, fcnAux(0, 0), AUX_FCN);
                      // Differs from NO_CALLEE, so it is tested as an ordinary index and lies far
                      // beyond the six entries. The aux_fcn before it is valid, so only entry 5 is
                      // reported.
                      kytest::rawEntry(c, callsAux(0xFFFFFFFE), AUX_FCN_CALLS);
                  },
                  "Error - Coff file 't.o' symbol[5] has an invalid index.\n"},
        FaultCase{"EveryIndexedAuxKind",
                  [](Coff &c) {
                      // Each kind gets 99 in the index field that verify() tests, against a table
                      // of nine entries. The symbol is number 3 and the five aux entries are 4 to
                      // 8, which gives one message each in table order.
                      aux_tag tag;
                      tag.x_endndx = 99;
                      aux_eos eos;
                      eos.x_tagndx = 99;
                      aux_arr arr;
                      arr.x_tagndx = 99;
                      aux_bobf bobf;
                      bobf.x_endndx = 99;
                      aux_var var;
                      var.x_tagndx = 99;
                      kytest::rawEntry(c, symbolEntry("s", 1), AUX_NONE);
                      kytest::rawEntry(c, tag, AUX_TAG);
                      kytest::rawEntry(c, eos, AUX_EOS);
                      kytest::rawEntry(c, arr, AUX_ARR);
                      kytest::rawEntry(c, bobf, AUX_BOBF);
                      kytest::rawEntry(c, var, AUX_VAR);
                  },
                  "Error - Coff file 't.o' symbol[4] has an invalid index.\n"
                  "Error - Coff file 't.o' symbol[5] has an invalid index.\n"
                  "Error - Coff file 't.o' symbol[6] has an invalid index.\n"
                  "Error - Coff file 't.o' symbol[7] has an invalid index.\n"
                  "Error - Coff file 't.o' symbol[8] has an invalid index.\n"},
        // x_srcndx of aux_eobf, and aux_file, aux_scn and aux_field, are never tested.
        FaultCase{"UntestedAuxKinds",
                  [](Coff &c) {
                      // Uses the same 99 that fails in EveryIndexedAuxKind, so silence here shows
                      // that these fields are not compared with the table size.
                      aux_eobf eobf;
                      eobf.x_srcndx = 99;
                      aux_file file;
                      file.x_offset = 99;
                      aux_scn scn;
                      scn.x_scnlen = 99;
                      aux_field field;
                      field.x_size = 99;
                      kytest::rawEntry(c, symbolEntry("s", 1), AUX_NONE);
                      kytest::rawEntry(c, eobf, AUX_EOBF);
                      kytest::rawEntry(c, file, AUX_FILE);
                      kytest::rawEntry(c, scn, AUX_SCN);
                      kytest::rawEntry(c, field, AUX_FIELD);
                  },
                  ""},
        FaultCase{"SectionMapsDiffer", [](Coff &c) { c.cScnNum[3] = ".text"; },
                  "Error - Coff file 't.o', cScnHdr.size() != cScnNum.size() . \n"},
        // Faults come in stage order, the section maps always last.
        FaultCase{"StageOrder",
                  [](Coff &c) {
                      // Causes two of the faults: symbol 1 refers to section 2, which now has no
                      // name, and cScnHdr keeps two sections against one in cScnNum.
                      c.cScnNum.erase(2);
                      // The sample already gives this symbol number 2; the erase above is what
                      // makes it invalid.
                      c.cSymbolTbl[1].n_scnum = 2;
                      c.cSymbolTbl[1]._n_name[4] = 8;
                      // Index 3 equals the table size, so it is the first invalid one. The line
                      // entry is damaged before the relocation but reported after it, so the order
                      // comes from verify() and not from the changes.
                      c.cLineInfo[".text"][0].l_fcnndx = 3;
                      c.cRelocInfo[".text"][0].r_symndx = 3;
                  },
                  "Error - Coff file 't.o' symbol[1] has an invalid n_scnum.\n"
                  "Error - Coff file 't.o' symbol[1] has an invalid n_offset.\n"
                  "Error - Coff file 't.o', section '.text' reloc[0] has an invalid r_symndx.\n"
                  "Error - Coff file 't.o', section '.text' line[0] has an invalid l_fcnndx.\n"
                  "Error - Coff file 't.o', cScnHdr.size() != cScnNum.size() . \n"}),
    [](const testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

// With no symbols there is no valid index at all: besides the empty-table
// note per section, every relocation and line entry pointing into the table
// is reported.
TEST(CoffVerify, EmptySymbolTableInvalidatesEveryIndex)
{
    Coff coff;
    coff.cName = "x.o";
    addSection(coff, 1, ".text");
    addSection(coff, 2, ".data");
    coff.cRelocInfo[".text"] = {relocEntry(0)};
    coff.cRelocInfo[".data"] = {relocEntry(0), relocEntry(1)};
    coff.cLineInfo[".text"] = {lineEntry(0, 0)};
    Verdict v = verifyOf(coff);
    EXPECT_FALSE(v.passed);
    // Sections come in name order, ".data" before ".text", whatever their numbers. The empty-table
    // note appears once per section, even though ".data" has two relocations.
    EXPECT_EQ(v.out, "Error - Coff file 'x.o' has relocation entries but an empty symbol table.\n"
                     "Error - Coff file 'x.o', section '.data' reloc[0] has an invalid r_symndx.\n"
                     "Error - Coff file 'x.o', section '.data' reloc[1] has an invalid r_symndx.\n"
                     "Error - Coff file 'x.o' has relocation entries but an empty symbol table.\n"
                     "Error - Coff file 'x.o', section '.text' reloc[0] has an invalid r_symndx.\n"
                     "Error - Coff file 'x.o', section '.text' line[0] has an invalid l_srcndx.\n"
                     "Error - Coff file 'x.o', section '.text' line[0] has an invalid l_fcnndx.\n");
    // Two notes, three relocation indexes and two indexes of the single line entry.
    EXPECT_EQ(v.errors, 7);

    // Empty lists, as printing leaves them, raise nothing.
    coff.cRelocInfo = {{".text", {}}, {".data", {}}};
    coff.cLineInfo = {{".text", {}}};
    v = verifyOf(coff);
    EXPECT_TRUE(v.passed);
    EXPECT_EQ(v.out, "");
}

// The model has no sections at all, so these three numbers must be accepted without a lookup.
// Other negative numbers are not: NegativeSectionNumber expects -3 to be reported.
TEST(CoffVerify, SpecialSectionNumbersNeedNoSection)
{
    Coff coff;
    coff.cName = "s.o";
    kytest::rawEntry(coff, symbolEntry("a", N_DEBUG), AUX_NONE);
    kytest::rawEntry(coff, symbolEntry("b", N_ABS), AUX_NONE);
    kytest::rawEntry(coff, symbolEntry("c", N_UNDEF), AUX_NONE);
    EXPECT_TRUE(verifyOf(coff).passed);
}

// Guards against verify() remembering an earlier run: a cached result or a message suppressed as
// already reported would make the second verdict differ from the first.
TEST(CoffVerify, RepeatsItsVerdict)
{
    Coff coff = sample();
    coff.cSymbolTbl[0].n_scnum = 9;
    Verdict first = verifyOf(coff);
    Verdict second = verifyOf(coff);
    EXPECT_FALSE(second.passed);
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.errors, 1);
    EXPECT_EQ(second.errors, 1);
}

} // namespace
