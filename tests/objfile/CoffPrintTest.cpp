/*
 * Builds Coff objects in memory and compares the text printed for them with text written out by
 * hand. A builder function fills one object so that each kind of record and number shows up once
 * or more, and a single long string holds its expected dump, so a change to one needs the matching
 * change in the other. Smaller tests cover an object with nothing in it, a section that has a
 * number but no header, and a record type that the long dump does not contain. Printing can add
 * entries to the object it is given, which is why two of the tests dump the same object twice and
 * expect equal text.
 */
#include "Coff.h"
#include "support/Printed.h"
#include "support/CoffBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

using kytest::dump;

// The overload of print is picked by the type of the record, so one helper serves any record that
// can be printed without a whole object around it.
template <class Record>
std::string line(const Record &record)
{
    std::ostringstream out;
    print(record, out);
    return out.str();
}

// The field is cleared first, so a name shorter than SYMNMLEN ends in NULs. count must not exceed
// SYMNMLEN, as the copy is not bounded. It is passed in, not measured, so that a name may hold a
// NUL in its middle or fill the field with none.
void setInline(char *field, const char *bytes, size_t count)
{
    std::memset(field, 0, SYMNMLEN);
    std::memcpy(field, bytes, count);
}

// Leaves the first four bytes zero, which marks the name as an offset into the string table, and
// stores the offset low byte first in the next bytes. Only 16 bits are stored: 0x1234 becomes
// 0x34, 0x12, 0, 0.
void setLong(char *field, uint32_t offset)
{
    std::memset(field, 0, SYMNMLEN);
    field[4] = char(offset & 0xFF);
    field[5] = char(offset >> 8);
}

// Values go in unchecked, so a test can make entries that contradict the table around them, such
// as an aux count of 255. length counts the bytes of name to copy and is bound by the limit of
// setInline.
syment symbol(const char *name, size_t length, uint32_t value, int16_t scnum, uint16_t type, int8_t sclass,
              uint8_t numaux)
{
    syment s;
    setInline(s._n_name, name, length);
    s.n_value = value;
    s.n_scnum = scnum;
    s.n_type = type;
    s.n_sclass = sclass;
    s.n_numaux = numaux;
    return s;
}

// One object that uses every printer of the dump and every value form.
Coff everything()
{
    Coff c;
    // The name is set but does not appear in the expected text, whose first line is just the
    // heading.
    c.cName = "p.o";
    c.cFileHdr.f_magic = COFF_MAGIC;
    c.cFileHdr.f_nscns = 3;
    c.cFileHdr.f_symptr = 0x1a2;
    // Typed by hand to agree with the 15 rawEntry calls below, symbols and aux entries counted
    // alike, which the dump numbers 0 to 14.
    c.cFileHdr.f_nsyms = 15;
    c.cFileHdr.f_opthdr = OPTHSZ;
    c.cFileHdr.f_flags = 5;
    c.cOptHdr.magic = OPTMAGIC;
    c.cOptHdr.vstamp = 1;
    c.cOptHdr.proc_type = 0x2550;
    c.cOptHdr.rom_width_bits = 14;
    c.cOptHdr.ram_width_bits = 8;
    // Offsets count from the start of the table, whose first four bytes are its length. This
    // string takes 17 characters and a NUL, so the next one starts at 4 + 18 = 22. Both offsets
    // are written as plain numbers below, so the order of these two calls matters.
    c.addString("long_section_name");  // offset 4
    c.addString("main.asm");           // offset 22

    scnhdr code;
    setInline(code._s_name, ".code", 5);
    code.s_paddr = code.s_vaddr = 0x10;
    code.s_size = 4;
    // The three file offsets follow on from each other: 4 bytes of contents from 0x8c end at 0x90,
    // and one relocation of 12 bytes ends at 0x9c.
    code.s_scnptr = 0x8c;
    code.s_relptr = 0x90;
    code.s_lnnoptr = 0x9c;
    code.s_nreloc = 1;
    code.s_nlnno = 1;
    code.s_flags = STYP_TEXT;
    // The number leads to a name, and that name is the key in the header, contents, line and
    // relocation maps, so the same spelling has to be used in each.
    c.cScnNum[1] = ".code";
    c.cScnHdr[".code"] = code;
    const char bytes[] = {1, 2, 3, 4};
    c.cRawData[".code"] = Data(4, bytes);
    coff_lineno ln;
    ln.l_lnno = 12;
    ln.l_paddr = 0x10;
    ln.l_flags = LINENO_HASFCN;
    // Index 2 is the function symbol "longname" added below; the relocation refers to the same
    // entry.
    ln.l_fcnndx = 2;
    c.cLineInfo[".code"] = {ln};
    reloc r;
    r.r_vaddr = 2;
    r.r_symndx = 2;
    // A negative offset shows that the field prints as a signed number.
    r.r_offset = -1;
    r.r_type = RELOCT_CALL;
    c.cRelocInfo[".code"] = {r};

    // A long name shows as its offset; no contents entry means no dump.
    scnhdr bss;
    // The header holds only offset 4, while the maps are keyed by the full string found there.
    setLong(bss._s_name, 4);
    bss.s_size = 16;
    bss.s_flags = STYP_BSS;
    c.cScnNum[2] = "long_section_name";
    c.cScnHdr["long_section_name"] = bss;

    // Eight characters fill the field with no NUL; contents of 0 bytes.
    scnhdr empty;
    setInline(empty._s_name, "abcdefgh", 8);
    c.cScnNum[3] = "abcdefgh";
    c.cScnHdr["abcdefgh"] = empty;
    // An entry of no bytes differs from no entry: the dump still gives the three line ends that
    // follow the contents of .code, where the section before it has nothing after its "Raw Data"
    // heading.
    c.cRawData["abcdefgh"] = Data();

    // The last argument is the kind of the entry, AUX_NONE for a symbol. Entries get their index
    // from the order of these calls, so inserting one shifts the numbers in the expected text and
    // the indexes used above.
    kytest::rawEntry(c, symbol(".file", 5, 0, N_DEBUG, 0, C_FILE, 1), AUX_NONE);
    aux_file file;
    // Offset of "main.asm" in the string table.
    file.x_offset = 22;
    file.x_flags = 5;
    kytest::rawEntry(c, file, AUX_FILE);
    kytest::rawEntry(c, symbol("longname", 8, 5, 1, DT_FCN << 4, C_EXT, 2), AUX_NONE);
    aux_fcn fcn;
    fcn.x_lnnoptr = 0x9c;
    fcn.x_endndx = 7;
    fcn.x_actscnum = -1;
    kytest::rawEntry(c, fcn, AUX_FCN);
    aux_fcn_calls calls;
    calls.x_calleendx = NO_CALLEE;
    calls.x_is_interrupt = 1;
    kytest::rawEntry(c, calls, AUX_FCN_CALLS);
    // Extreme values: the storage class must print as the number -1 and the aux count as 255, not
    // as characters. Only eight aux entries follow, yet entry 14 prints as a symbol, so the dump
    // goes by the kind of each entry and not by this count.
    syment longName = symbol("", 0, 0xFFFFFFFF, 2, 0, -1, 255);
    // Replaces the empty inline name, which would otherwise read as offset 0.
    setLong(longName._n_name, 4);
    kytest::rawEntry(c, longName, AUX_NONE);
    aux_scn scn;
    scn.x_scnlen = 16;
    kytest::rawEntry(c, scn, AUX_SCN);
    aux_tag tag;
    tag.x_size = 6;
    tag.x_endndx = 9;
    kytest::rawEntry(c, tag, AUX_TAG);
    aux_eos eos;
    eos.x_tagndx = 7;
    eos.x_size = 6;
    kytest::rawEntry(c, eos, AUX_EOS);
    aux_arr arr;
    arr.x_tagndx = 1;
    arr.x_lnno = 2;
    arr.x_size = 8;
    arr.x_dimen[0] = 2;
    arr.x_dimen[1] = 4;
    // Index 2 is skipped and must print as 0, and 0xFFFF must print as 65535, not as -1.
    arr.x_dimen[3] = 0xFFFF;
    kytest::rawEntry(c, arr, AUX_ARR);
    aux_eobf eobf;
    eobf.x_lnno = 30;
    kytest::rawEntry(c, eobf, AUX_EOBF);
    aux_bobf bobf;
    bobf.x_lnno = 20;
    bobf.x_endndx = 12;
    kytest::rawEntry(c, bobf, AUX_BOBF);
    aux_var var;
    var.x_tagndx = 7;
    var.x_size = 6;
    kytest::rawEntry(c, var, AUX_VAR);
    aux_field field;
    field.x_size = 3;
    kytest::rawEntry(c, field, AUX_FIELD);
    // The name ends at its first NUL, whatever follows.
    kytest::rawEntry(c, symbol("abc\0xyz", 7, 0, 0, 0, C_STAT, 0), AUX_NONE);
    return c;
}

// Spaces before line ends are part of the comparison. Within a section the order is header, line
// numbers, relocations, contents, whatever order the maps were filled in, and a list with no
// entries leaves no trace. Fields that everything() does not set are expected as zero, so the text
// also depends on the records' default values.
const char *const everythingText = "CoffFile: \n"
                                   "\n"
                                   "File Header: \n"
                                   "f_magic=4660\n"
                                   "f_nscns=3\n"
                                   "f_timdat=0 (Thu Jan 01 00:00:00 1970) \n"
                                   "f_symptr=0x000001a2\n"
                                   "f_nsyms=15\n"
                                   "f_opthdr=16\n"
                                   "f_flags=0x0005\n"
                                   "\n"
                                   "Optional Header: \n"
                                   "magic=22136\n"
                                   "vstamp=1\n"
                                   "proc_type=0x00002550\n"
                                   "rom_width_bits=14\n"
                                   "ram_width_bits=8\n"
                                   "\n"
                                   "Section Header: \n"
                                   "_s_name=.code\n"
                                   "s_paddr=0x00000010\n"
                                   "s_vaddr=0x00000010\n"
                                   "s_size=0x00000004\n"
                                   "s_scnptr=0x0000008c\n"
                                   "s_relptr=0x00000090\n"
                                   "s_lnnoptr=0x0000009c\n"
                                   "s_nreloc=1\n"
                                   "s_nlnno=1\n"
                                   "s_flags=0x00000020\n"
                                   "\n"
                                   "Line Number: l_srcndx=0, l_lnno=12, l_paddr=0x00000010, l_flags=0x0001, l_fcnndx=2\n"
                                   "\n"
                                   "Relocation: r_vaddr=0x00000002, r_symndx=2, r_offset=-1, r_type=1\n"
                                   "\n"
                                   "Raw Data: \n"
                                   "01020304\n"
                                   "\n"
                                   "\n"
                                   "Section Header: \n"
                                   "_s_offset=4\n"
                                   "s_paddr=0x00000000\n"
                                   "s_vaddr=0x00000000\n"
                                   "s_size=0x00000010\n"
                                   "s_scnptr=0x00000000\n"
                                   "s_relptr=0x00000000\n"
                                   "s_lnnoptr=0x00000000\n"
                                   "s_nreloc=0\n"
                                   "s_nlnno=0\n"
                                   "s_flags=0x00000080\n"
                                   "\n"
                                   "Raw Data: \n"
                                   "Section Header: \n"
                                   "_s_name=abcdefgh\n"
                                   "s_paddr=0x00000000\n"
                                   "s_vaddr=0x00000000\n"
                                   "s_size=0x00000000\n"
                                   "s_scnptr=0x00000000\n"
                                   "s_relptr=0x00000000\n"
                                   "s_lnnoptr=0x00000000\n"
                                   "s_nreloc=0\n"
                                   "s_nlnno=0\n"
                                   "s_flags=0x00000000\n"
                                   "\n"
                                   "Raw Data: \n"
                                   "\n"
                                   "\n"
                                   "\n"
                                   "Symbol Table: \n"
                                   "Index[0]= Symbol: _n_name=.file, n_value=0x00000000, n_scnum=-2, n_type=0x0000, "
                                   "n_sclass=103, n_numaux=1\n"
                                   "Index[1]= Aux File: x_offset=22, x_incline=0, x_flags=0x05\n"
                                   "Index[2]= Symbol: _n_name=longname, n_value=0x00000005, n_scnum=1, n_type=0x0020, "
                                   "n_sclass=2, n_numaux=2\n"
                                   "Index[3]= Aux Fcn: x_tagndx=0 (unused?), x_size=0 (unused?), x_lnnoptr=0x0000009c, "
                                   "x_endndx=7, x_actscnum=-1\n"
                                   "Index[4]= Aux Calls: x_calleendx=4294967295, x_is_interrupt=1\n"
                                   "Index[5]= Symbol: _n_offset=4, n_value=0xffffffff, n_scnum=2, n_type=0x0000, "
                                   "n_sclass=-1, n_numaux=255\n"
                                   "Index[6]= Aux Scn: x_scnlen=16, x_nreloc=0, x_nlinno=0\n"
                                   "Index[7]= Aux Tag: x_size=6, x_endndx=9\n"
                                   "Index[8]= Aux Eos: x_tagndx=7, x_size=6\n"
                                   "Index[9]= Aux Arr: x_tagndx=1 (unused?), x_lnno=2 (unused?), x_size=8, "
                                   "x_dimen[0]=2, x_dimen[1]=4, x_dimen[2]=0, x_dimen[3]=65535\n"
                                   "Index[10]= Aux Eobf: x_srcndx=0, x_lnno=30\n"
                                   "Index[11]= Aux Bobf: x_srcndx=0, x_lnno=20, x_endndx=12\n"
                                   "Index[12]= Aux Var: x_tagndx=7, x_size=6\n"
                                   "Index[13]= Aux Field: x_size=3\n"
                                   "Index[14]= Symbol: _n_name=abc, n_value=0x00000000, n_scnum=0, n_type=0x0000, "
                                   "n_sclass=3, n_numaux=0\n"
                                   "\n"
                                   "String Table: \n"
                                   "Offset[4]= long_section_name\n"
                                   "Offset[22]= main.asm\n"
                                   "\n";

TEST(CoffPrint, WholeObjectCharacterForCharacter)
{
    // Kept in a variable because both dumps have to work on the same object, the second one after
    // the first has added its lists.
    Coff coff = everything();
    EXPECT_EQ(dump(coff), everythingText);
    // Printing adds empty lists only, so a second print is the same text.
    EXPECT_EQ(dump(coff), everythingText);
}

TEST(CoffPrint, EmptyObject)
{
    Coff coff;
    // The headings of the two tables appear even with nothing to list, but the blank line that
    // closes each table in the full dump is absent.
    EXPECT_EQ(dump(coff), "CoffFile: \n\nFile Header: \nf_magic=0\nf_nscns=0\nf_timdat=0 (Thu Jan 01 00:00:00 1970) \n"
                          "f_symptr=0x00000000\nf_nsyms=0\nf_opthdr=0\nf_flags=0x0000\n\n"
                          "Optional Header: \nmagic=0\nvstamp=0\nproc_type=0x00000000\nrom_width_bits=0\n"
                          "ram_width_bits=0\n\nSymbol Table: \nString Table: \n");
}

// A numbered section without a header gains an all-zero one, and every
// printed section gains empty lists; nothing else changes.
TEST(CoffPrint, AddsMissingHeaderAndEmptyLists)
{
    Coff coff;
    // f_nscns stays 0, so the section is printed because it is in cScnNum and not because the file
    // header counts it.
    coff.cScnNum[1] = ".ghost";
    std::string first = dump(coff);
    // An all-zero name field starts with four zero bytes, so it prints as string offset 0 and not
    // as an empty inline name.
    EXPECT_NE(first.find("Section Header: \n_s_offset=0\ns_paddr=0x00000000\n"), std::string::npos);
    EXPECT_EQ(coff.cScnHdr.count(".ghost"), 1u);
    // at() throws if the entry is absent, where operator[] would create it and hide that the dump
    // had not.
    EXPECT_EQ(coff.cRelocInfo.at(".ghost").size(), 0u);
    EXPECT_EQ(coff.cLineInfo.at(".ghost").size(), 0u);
    // Contents must not be added the way the lists are, since even an empty entry would change the
    // text of the next dump.
    EXPECT_EQ(coff.cRawData.count(".ghost"), 0u);
    EXPECT_EQ(dump(coff), first);
}

TEST(CoffPrint, OlderLineEntry)
{
    // With no line number set, the entry marks a function and prints its symbol index alone. The
    // second entry has line number 6, so it prints an address and a line instead.
    gnu_lineno function;
    function.l_symndx = 7;
    EXPECT_EQ(line(function), "Gnu Line Number: \nl_symndx=7\n");
    gnu_lineno source;
    source.l_paddr = 0x12;
    source.l_lnno = 6;
    EXPECT_EQ(line(source), "Gnu Line Number: \nl_paddr=0x00000012\nl_lnno=6\n");
}

} // namespace
