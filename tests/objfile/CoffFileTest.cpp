// The record codecs byte for byte, and the operations on single records.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CoffFile.h"

namespace {

// The buffer starts as 0xEE, so a byte that encode leaves unwritten appears as 0xEE in the result
// and fails the comparison, where a zeroed buffer would hide it. Size is given separately because
// the encoded length is that of the file record, not sizeof(Record).
template <class Record, uint32_t Size>
std::string imageOf(const Record &r)
{
    unsigned char bytes[Size];
    std::memset(bytes, 0xEE, Size);
    encode(r, bytes);
    return std::string(reinterpret_cast<const char *>(bytes), Size);
}

// Taking ints lets callers write values such as 0xFF without a narrowing error; char(b) keeps the
// low eight bits. Appending one char at a time also preserves zero bytes, which building from a C
// string would cut off.
std::string bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list)
        out += char(b);
    return out;
}

TEST(CoffRecords, EncodeLittleEndianAtFixedOffsets)
{
    filehdr f;
    f.f_magic = 0x1234;
    f.f_nscns = 2;
    f.f_timdat = 0x01020304;
    f.f_symptr = 0x0A0B0C0D;
    f.f_nsyms = 7;
    f.f_opthdr = 16;
    f.f_flags = 0x8002;
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the template argument list.
    EXPECT_EQ((imageOf<filehdr, FILHSZ>(f)),
              bytes({0x34, 0x12, 2, 0, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 7, 0, 0, 0, 16, 0, 2, 0x80}));

    opthdr o;
    o.magic = 0x5678;
    o.vstamp = 1;
    // A 16-bit looking value, but the field takes four bytes: 0x2550 becomes 50 25 00 00. The
    // record is 2 + 2 + 4 + 4 + 4 = 16 bytes.
    o.proc_type = 0x2550;
    o.rom_width_bits = 14;
    o.ram_width_bits = 8;
    EXPECT_EQ((imageOf<opthdr, OPTHSZ>(o)), bytes({0x78, 0x56, 1, 0, 0x50, 0x25, 0, 0, 14, 0, 0, 0, 8, 0, 0, 0}));

    scnhdr s;
    // All eight bytes are copied, padding zeros included, because the name field is written out
    // whole.
    std::memcpy(s._s_name, ".code\0\0\0", 8);
    s.s_paddr = 0x100;
    s.s_vaddr = 0x200;
    s.s_size = 3;
    s.s_scnptr = 0x24;
    s.s_relptr = 0x30;
    s.s_lnnoptr = 0x40;
    s.s_nreloc = 0x0102;
    s.s_nlnno = 0x0304;
    s.s_flags = 0x10020;
    EXPECT_EQ((imageOf<scnhdr, SCNHSZ>(s)),
              bytes({'.', 'c', 'o', 'd', 'e', 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 3, 0, 0, 0,
                     0x24, 0, 0, 0, 0x30, 0, 0, 0, 0x40, 0, 0, 0, 2, 1, 4, 3, 0x20, 0, 1, 0}));

    reloc r;
    r.r_vaddr = 0x10;
    r.r_symndx = 5;
    // The offset is signed: -1 must come out as FF FF, after the two four-byte fields and before
    // the type.
    r.r_offset = -1;
    r.r_type = RELOCT_TRIS_4BIT;
    EXPECT_EQ((imageOf<reloc, RELSZ>(r)), bytes({0x10, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 33, 0}));

    // The address sits unaligned at offset 6.
    coff_lineno l;
    // Each byte of the multi-byte values is different, so a swapped byte or a shifted field
    // changes the image. The index takes bytes 0 to 3 and the line number 4 and 5, which puts the
    // address at 6.
    l.l_srcndx = 0x11223344;
    l.l_lnno = 0x5566;
    l.l_paddr = 0x778899AA;
    l.l_flags = 1;
    l.l_fcnndx = 0xBBCCDDEE;
    EXPECT_EQ((imageOf<coff_lineno, LINESZ>(l)), bytes({0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0xAA, 0x99, 0x88, 0x77,
                                                        1, 0, 0xEE, 0xDD, 0xCC, 0xBB}));

    syment e;
    // Eight characters fill the field with no terminator, so the codec must copy by length and not
    // stop at a zero.
    std::memcpy(e._n_name, "abcdefgh", 8);
    e.n_value = 0x01020304;
    e.n_scnum = -2;
    e.n_type = 0x0020;
    e.n_sclass = -1;
    e.n_numaux = 3;
    EXPECT_EQ((imageOf<syment, SYMESZ>(e)),
              bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 4, 3, 2, 1, 0xFE, 0xFF, 0x20, 0, 0xFF, 3}));

    // This relocation has no offset field, so it is 10 bytes where reloc is 12. The matching line
    // record below is 6 bytes and puts the address before the line number.
    gnu_reloc g;
    g.r_vaddr = 1;
    g.r_symndx = 2;
    g.r_type = 3;
    EXPECT_EQ((imageOf<gnu_reloc, GNU_RELSZ>(g)), bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0}));
    gnu_lineno n;
    n.l_paddr = 0x1234;
    n.l_lnno = 9;
    EXPECT_EQ((imageOf<gnu_lineno, GNU_LINESZ>(n)), bytes({0x34, 0x12, 0, 0, 9, 0}));
}

TEST(CoffRecords, DecodeReadsWhatEncodeWrote)
{
    // FE FF has to be sign-extended to -2; read as unsigned it would be 65534.
    std::string image = bytes({0x10, 0, 0, 0, 5, 0, 0, 0, 0xFE, 0xFF, 4, 0});
    reloc r;
    decode(reinterpret_cast<const unsigned char *>(image.data()), r);
    EXPECT_EQ(r.r_vaddr, 0x10u);
    EXPECT_EQ(r.r_symndx, 5u);
    EXPECT_EQ(r.r_offset, -2);
    EXPECT_EQ(r.r_type, RELOCT_LOW);

    // Four zero bytes at the start mark a long name, and the next four hold its string table
    // offset: 0x2C + 1 * 256 = 300. The last two bytes show the difference in sign: the class is
    // signed, while the aux count 255 stays 255.
    std::string symbol = bytes({0, 0, 0, 0, 0x2C, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0x81, 255});
    syment e;
    decode(reinterpret_cast<const unsigned char *>(symbol.data()), e);
    EXPECT_EQ(nameOffset(e), 300u);
    EXPECT_EQ(e.n_scnum, -1);
    EXPECT_EQ(e.n_sclass, int8_t(0x81));
    EXPECT_EQ(e.n_numaux, 255);
    EXPECT_EQ((imageOf<syment, SYMESZ>(e)), symbol);
}

// Every aux layout keeps all 18 bytes, the ones no field covers included,
// and finds its fields at their offsets.
class AuxLayout : public ::testing::Test
{
protected:
    // Holds 1 to 18, one distinct nonzero value per byte, so a field read from the wrong offset
    // gives a wrong number. SetUp refills it before each test.
    unsigned char pattern[AUXESZ];
    void SetUp() override
    {
        for (unsigned i = 0; i < AUXESZ; ++i)
            pattern[i] = static_cast<unsigned char>(i + 1);
    }
    // Decodes the pattern as Aux and encodes it again, which reproduces all 18 bytes only if Aux
    // also carries the bytes outside its named fields. The decoded record is returned so the
    // caller can check those fields.
    template <class Aux>
    Aux roundTrip()
    {
        Aux aux;
        decode(pattern, aux);
        unsigned char again[AUXESZ];
        encode(aux, again);
        EXPECT_EQ(0, std::memcmp(pattern, again, AUXESZ));
        // Through the symbol-table entry that stores it, unchanged.
        syment entry;
        decode(pattern, entry);
        Aux viaEntry = asAux<Aux>(entry);
        encode(asSyment(viaEntry), again);
        EXPECT_EQ(0, std::memcmp(pattern, again, AUXESZ));
        return aux;
    }
    // Gives the little-endian value the pattern holds at an offset. The byte at offset n is n + 1,
    // so u16(4) is 0x0605 and u32(4) is 0x08070605.
    static uint16_t u16(int at) { return uint16_t((at + 1) | ((at + 2) << 8)); }
    static uint32_t u32(int at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); }
};

TEST_F(AuxLayout, FieldsAtTheirOffsetsAndUnusedBytesKept)
{
    auto file = roundTrip<aux_file>();
    EXPECT_EQ(file.x_offset, u32(0));
    EXPECT_EQ(file.x_incline, u32(4));
    // A single byte at offset 8, hence the plain 9; a 16-bit read would give 0x0A09.
    EXPECT_EQ(file.x_flags, 9);
    auto scn = roundTrip<aux_scn>();
    EXPECT_EQ(scn.x_scnlen, u32(0));
    EXPECT_EQ(scn.x_nreloc, u16(4));
    EXPECT_EQ(scn.x_nlinno, u16(6));
    auto tag = roundTrip<aux_tag>();
    EXPECT_EQ(tag.x_size, u16(6));
    EXPECT_EQ(tag.x_endndx, u32(12));
    auto eos = roundTrip<aux_eos>();
    EXPECT_EQ(eos.x_tagndx, u32(0));
    EXPECT_EQ(eos.x_size, u16(6));
    auto fcn = roundTrip<aux_fcn>();
    EXPECT_EQ(fcn.x_tagndx, u32(0));
    // The function layout has a 32-bit size at offset 4, unlike the 16-bit size at offset 6 in the
    // tag, end-of-structure, array, variable and field layouts.
    EXPECT_EQ(fcn.x_size, u32(4));
    EXPECT_EQ(fcn.x_lnnoptr, u32(8));
    EXPECT_EQ(fcn.x_endndx, u32(12));
    EXPECT_EQ(fcn.x_actscnum, int16_t(u16(16)));
    auto arr = roundTrip<aux_arr>();
    EXPECT_EQ(arr.x_tagndx, u32(0));
    EXPECT_EQ(arr.x_lnno, u16(4));
    EXPECT_EQ(arr.x_size, u16(6));
    EXPECT_EQ(arr.x_dimen[0], u16(8));
    // Checking the first and last dimension fixes the spacing: 8 + 3 * 2 = 14.
    EXPECT_EQ(arr.x_dimen[3], u16(14));
    auto eobf = roundTrip<aux_eobf>();
    EXPECT_EQ(eobf.x_srcndx, u32(0));
    EXPECT_EQ(eobf.x_lnno, u16(4));
    auto bobf = roundTrip<aux_bobf>();
    EXPECT_EQ(bobf.x_lnno, u16(4));
    EXPECT_EQ(bobf.x_endndx, u32(12));
    auto var = roundTrip<aux_var>();
    EXPECT_EQ(var.x_tagndx, u32(0));
    EXPECT_EQ(var.x_size, u16(6));
    auto calls = roundTrip<aux_fcn_calls>();
    EXPECT_EQ(calls.x_calleendx, u32(0));
    EXPECT_EQ(calls.x_is_interrupt, u32(4));
    auto field = roundTrip<aux_field>();
    EXPECT_EQ(field.x_size, u16(6));
}

syment sym(const char *name, int8_t sclass, uint16_t type, uint8_t numaux)
{
    syment s;
    // strncpy zero-fills the rest of a short name and adds no terminator to one that fills the
    // field, which is the form the record needs.
    std::strncpy(s._n_name, name, SYMNMLEN);
    s.n_sclass = sclass;
    s.n_type = type;
    s.n_numaux = numaux;
    return s;
}

// The empty name leaves the field all zero, so setting byte 4 alone keeps the four leading zeros
// that mark a long name.
syment longNamed(int8_t sclass, uint8_t numaux)
{
    syment s = sym("", sclass, 0, numaux);
    s._n_name[4] = 4;  // long form: offset 4
    return s;
}

TEST(CoffRecords, HasAuxTakesTheFirstRuleThatHolds)
{
    // Puts the function code in the lowest derived-type field, bits 4 and 5. The basic type takes
    // the low four bits, and six two-bit derived fields follow, the last at bit 14.
    const uint16_t fcn = DT_FCN << 4;
    struct Case
    {
        // Several cases satisfy more than one rule on purpose, so reordering the tests inside
        // hasAux changes their result. A function type on a symbol named .bf, for example, must
        // give AUX_FCN, not AUX_BOBF.
        const char *what;
        syment s;
        int kind;
    } cases[] = {
        {"no aux entry, even for a file symbol", sym(".file", C_FILE, 0, 0), AUX_NONE},
        {"file symbol whatever its type and name", sym(".bf", C_FILE, fcn, 1), AUX_FILE},
        {"end of structure", sym(".eos", C_EOS, 0, 1), AUX_EOS},
        {"array only in the last derived field wins over function", sym("a", C_EXT, uint16_t(3u << 14) | fcn, 1),
         AUX_ARR},
        {"function type before the .bf name", sym(".bf", C_FCN, fcn, 1), AUX_FCN},
        {"bit field", sym("f", C_FIELD, 0, 1), AUX_FIELD},
        {".bf", sym(".bf", C_FCN, 0, 1), AUX_BOBF},
        {".ef", sym(".ef", C_FCN, 0, 1), AUX_EOBF},
        {".bb", sym(".bb", C_BLOCK, 0, 1), AUX_BOBF},
        {".eb", sym(".eb", C_BLOCK, 0, 1), AUX_EOBF},
        {"names compare exactly", sym(".bfx", C_FCN, 0, 1), AUX_NONE},
        {"names are case sensitive", sym(".BF", C_FCN, 0, 1), AUX_NONE},
        {"structure tag", sym("s", C_STRTAG, 0, 1), AUX_TAG},
        {"union tag", sym("u", C_UNTAG, 0, 1), AUX_TAG},
        {"enumeration tag", sym("e", C_ENTAG, 0, 1), AUX_TAG},
        {"variable of structure type", sym("v", C_EXT, T_STRUCT, 1), AUX_VAR},
        {"variable of enumeration type", sym("v", C_EXT, T_ENUM, 1), AUX_VAR},
        {"static section symbol", sym(".code", C_STAT, 0, 1), AUX_SCN},
        {"section class with a long name", longNamed(C_SECTION, 1), AUX_SCN},
        {"static with a long name is no section", longNamed(C_STAT, 1), AUX_NONE},
        {"nothing applies", sym("x", C_EXT, 0, 2), AUX_NONE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasAux(c.s), c.kind) << c.what;
}

TEST(CoffRecords, TypeAndClassPredicates)
{
    EXPECT_TRUE(isAry(sym("a", C_EXT, uint16_t(3u << 14), 0)));
    EXPECT_TRUE(isAry(sym("a", C_EXT, 3u << 4, 0)));
    // The value is 0x6F: all basic-type bits set, then derived codes 2 and 1. Neither is the array
    // code 3, though bits 5 and 6 are both set across the field boundary, so the fields must be
    // cut at even bits.
    EXPECT_FALSE(isAry(sym("a", C_EXT, 0x000F | (2u << 4) | (1u << 6), 0)));
    EXPECT_TRUE(isFcn(sym("f", C_EXT, 2u << 4, 0)));
    // Only the lowest derived field makes a function; code 2 one field higher does not count,
    // whereas an array code counts in any field.
    EXPECT_FALSE(isFcn(sym("f", C_EXT, 2u << 6, 0)));
    // A derived type on top does not matter here; the basic type decides.
    EXPECT_TRUE(isVar(sym("v", C_EXT, T_UNION | (1u << 4), 0)));
    EXPECT_FALSE(isVar(sym("v", C_EXT, 11, 0)));

    // Zero and negative section numbers name no real section, so the class cannot make such a
    // symbol relocatable. With section 1, the same five classes qualify.
    for (int scnum : {0, -1, -2})
        for (int8_t sclass : {C_EXT, C_STAT, C_LABEL, C_BLOCK, C_FCN}) {
            syment s = sym("x", sclass, 0, 0);
            s.n_scnum = int16_t(scnum);
            EXPECT_FALSE(isRelocatable(s)) << scnum << " " << int(sclass);
            s.n_scnum = 1;
            EXPECT_TRUE(isRelocatable(s)) << int(sclass);
        }
    syment other = sym("x", C_FILE, 0, 0);
    other.n_scnum = 1;
    EXPECT_FALSE(isRelocatable(other));
}

TEST(CoffRecords, HeaderFlagPredicates)
{
    filehdr f;
    // Three of these flags record that something was stripped, so a header with no flags set
    // reports relocations, line numbers and local symbols as present. Only the executable flag
    // reads directly.
    EXPECT_TRUE(hasRelocation(f));
    EXPECT_FALSE(isExecutable(f));
    EXPECT_TRUE(hasLineNumbers(f));
    EXPECT_TRUE(hasLocalSymbols(f));
    f.f_flags = F_RELFLG | F_EXEC | F_LNNO | F_LSYMS;
    EXPECT_FALSE(hasRelocation(f));
    EXPECT_TRUE(isExecutable(f));
    EXPECT_FALSE(hasLineNumbers(f));
    EXPECT_FALSE(hasLocalSymbols(f));

    scnhdr s;
    // The kinds are separate bits, so one header can answer true to several predicates at once.
    s.s_flags = STYP_TEXT | STYP_BSS | STYP_ACTREC;
    EXPECT_TRUE(isTextScn(s));
    EXPECT_FALSE(isDataScn(s));
    EXPECT_TRUE(isBssScn(s));
    EXPECT_FALSE(isRomDataScn(s));
    EXPECT_TRUE(isActRecScn(s));
}

TEST(CoffRecords, OrderingAndEqualityCompareTheirKeysOnly)
{
    reloc a, b;
    a.r_vaddr = 1;
    // Addresses compare as unsigned: taken as signed, 0x80000000 would be negative and sort first.
    b.r_vaddr = 0x80000000;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    b = a;
    // The offset takes no part in equality, but the type does, as the next change shows.
    b.r_offset = 7;
    EXPECT_TRUE(a == b);
    b.r_type = 2;
    EXPECT_FALSE(a == b);

    coff_lineno x, y;
    x.l_lnno = 1;
    y.l_lnno = 0x8000;
    EXPECT_TRUE(x < y);
    y = x;
    // Flags and function index are left out of line equality; the address is not. The same two
    // values then make hasFcnIndex true for y.
    y.l_flags = 1;
    y.l_fcnndx = 99;
    EXPECT_TRUE(x == y);
    y.l_paddr = 1;
    EXPECT_FALSE(x == y);
    EXPECT_FALSE(hasFcnIndex(x));
    EXPECT_TRUE(hasFcnIndex(y));
}

} // namespace
