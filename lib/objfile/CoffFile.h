#ifndef KY_COFFFILE_H
#define KY_COFFFILE_H

// The records of the object file format, each with an explicit little-endian
// codec, and the small operations on single records.
//
// Every record is a plain value type whose fields appear in file order
// (coff_lineno excepted); a default-constructed record is all zero. Records are never cast from or to
// bytes: decode() reads a record from its file image and encode() writes
// the image, so the in-memory layout (padding, host order) never matters.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ByteCodec.h"

#include "reloctype.h"

// ---------------------------------------------------------------------------
// Sizes of the file images.

constexpr uint32_t FILHSZ = 20;     // filehdr
constexpr uint32_t OPTHSZ = 16;     // opthdr; also the f_opthdr of the current layout
constexpr uint32_t SCNHSZ = 40;     // scnhdr
constexpr uint32_t RELSZ = 12;      // reloc
constexpr uint32_t LINESZ = 16;     // coff_lineno
constexpr uint32_t SYMESZ = 18;     // syment
constexpr uint32_t AUXESZ = 18;     // every aux record
constexpr uint32_t GNU_RELSZ = 10;  // gnu_reloc, older layout
constexpr uint32_t GNU_LINESZ = 6;  // gnu_lineno, older layout
constexpr uint32_t SYMNMLEN = 8;    // inline name field of scnhdr and syment

// f_magic of every object file of the tool chain.
constexpr uint16_t COFF_MAGIC = 0x1234;
// opthdr.magic and opthdr.vstamp as the assembler writes them.
constexpr uint16_t OPTMAGIC = 0x5678;
constexpr uint16_t OPTVSTAMP = 1;

// f_flags bits.
constexpr uint16_t F_RELFLG = 0x0001;    // relocation entries removed
constexpr uint16_t F_EXEC = 0x0002;      // linked: every address final
constexpr uint16_t F_LNNO = 0x0004;      // line numbers removed
constexpr uint16_t F_LSYMS = 0x0080;     // local symbols removed
constexpr uint16_t F_EXTENDED = 0x4000;  // built for the extended instruction mode
constexpr uint16_t F_FAMILY = 0x8000;    // proc_type stands for its whole family

// s_flags bits: five kinds (one per section) and four placement bits.
constexpr uint32_t STYP_TEXT = 0x00020;
constexpr uint32_t STYP_DATA = 0x00040;
constexpr uint32_t STYP_BSS = 0x00080;
constexpr uint32_t STYP_ROMDATA = 0x00100;
constexpr uint32_t STYP_ACTREC = 0x10000;
constexpr uint32_t STYP_ABS = 0x01000;
constexpr uint32_t STYP_SHARED = 0x02000;
constexpr uint32_t STYP_OVERLAY = 0x04000;
constexpr uint32_t STYP_ACCESS = 0x08000;

// n_sclass values the tools test; all others are carried unchanged.
constexpr int8_t C_EXT = 2;
constexpr int8_t C_STAT = 3;
constexpr int8_t C_LABEL = 6;
constexpr int8_t C_STRTAG = 10;
constexpr int8_t C_UNTAG = 12;
constexpr int8_t C_ENTAG = 15;
constexpr int8_t C_FIELD = 18;
constexpr int8_t C_BLOCK = 100;
constexpr int8_t C_FCN = 101;
constexpr int8_t C_EOS = 102;
constexpr int8_t C_FILE = 103;
constexpr int8_t C_SECTION = 109;

// n_type: basic type in bits 0-3, six 2-bit derived-type fields above it.
constexpr uint16_t T_STRUCT = 8;
constexpr uint16_t T_UNION = 9;
constexpr uint16_t T_ENUM = 10;
constexpr uint16_t DT_FCN = 2;
constexpr uint16_t DT_ARY = 3;

// n_scnum values that name no section.
constexpr int16_t N_UNDEF = 0;
constexpr int16_t N_ABS = -1;
constexpr int16_t N_DEBUG = -2;

// l_flags bit: l_fcnndx is valid.
constexpr uint16_t LINENO_HASFCN = 0x0001;

// x_calleendx of an aux_fcn_calls entry that names no callee.
constexpr uint32_t NO_CALLEE = 0xFFFFFFFF;

// The kind of a symbol-table entry: 0 for a symbol's own entry, else the
// kind of the aux entry. The file does not store it; hasAux() derives it.
enum AuxKind {
    AUX_NONE = 0,
    AUX_FILE = 1,
    AUX_SCN = 2,
    AUX_TAG = 3,
    AUX_EOS = 4,
    AUX_FCN = 5,
    AUX_ARR = 6,
    AUX_EOBF = 7,
    AUX_BOBF = 8,
    AUX_VAR = 9,
    AUX_FCN_CALLS = 10,
    AUX_FIELD = 11
};

// ---------------------------------------------------------------------------
// Records of the current layout.

struct filehdr
{
    uint16_t f_magic = 0;
    uint16_t f_nscns = 0;
    uint32_t f_timdat = 0;
    uint32_t f_symptr = 0;
    uint32_t f_nsyms = 0;
    uint16_t f_opthdr = 0;
    uint16_t f_flags = 0;
};

struct opthdr
{
    uint16_t magic = 0;
    uint16_t vstamp = 0;
    uint32_t proc_type = 0;
    uint32_t rom_width_bits = 0;
    uint32_t ram_width_bits = 0;
};

// _s_name holds the name inline, or in the long form four zero bytes and the
// string-table offset (_s_offset, see nameOffset()).
struct scnhdr
{
    char _s_name[SYMNMLEN] = {};
    uint32_t s_paddr = 0;
    uint32_t s_vaddr = 0;
    uint32_t s_size = 0;
    uint32_t s_scnptr = 0;
    uint32_t s_relptr = 0;
    uint32_t s_lnnoptr = 0;
    uint16_t s_nreloc = 0;
    uint16_t s_nlnno = 0;
    uint32_t s_flags = 0;
};

struct reloc
{
    uint32_t r_vaddr = 0;
    uint32_t r_symndx = 0;
    int16_t r_offset = 0;
    uint16_t r_type = 0;
};

// The one record whose fields are not in file order (l_srcndx, l_lnno,
// l_paddr, l_flags, l_fcnndx): in that order it would need 4 bytes of
// padding, and an object holds up to 65535 of these per section.
struct coff_lineno
{
    uint32_t l_srcndx = 0;
    uint32_t l_paddr = 0;
    uint32_t l_fcnndx = 0;
    uint16_t l_lnno = 0;
    uint16_t l_flags = 0;
};

// _n_name holds the name inline, or in the long form four zero bytes and the
// string-table offset (_n_offset, see nameOffset()). Aux entries are kept in
// this record too: its fields cover all 18 bytes, so any aux image survives.
struct syment
{
    char _n_name[SYMNMLEN] = {};
    uint32_t n_value = 0;
    int16_t n_scnum = 0;
    uint16_t n_type = 0;
    int8_t n_sclass = 0;
    uint8_t n_numaux = 0;
};

// ---------------------------------------------------------------------------
// The eleven aux records. Bytes that no field covers are kept in _unused
// members so that an entry is written back exactly as it was read.

struct aux_file
{
    uint32_t x_offset = 0;
    uint32_t x_incline = 0;
    uint8_t x_flags = 0;
    uint8_t _unused9[9] = {};
};

struct aux_scn
{
    uint32_t x_scnlen = 0;
    uint16_t x_nreloc = 0;
    uint16_t x_nlinno = 0;
    uint8_t _unused8[10] = {};
};

struct aux_tag
{
    uint8_t _unused0[6] = {};
    uint16_t x_size = 0;
    uint8_t _unused8[4] = {};
    uint32_t x_endndx = 0;
    uint8_t _unused16[2] = {};
};

struct aux_eos
{
    uint32_t x_tagndx = 0;
    uint8_t _unused4[2] = {};
    uint16_t x_size = 0;
    uint8_t _unused8[10] = {};
};

struct aux_fcn
{
    uint32_t x_tagndx = 0;
    uint32_t x_size = 0;
    uint32_t x_lnnoptr = 0;
    uint32_t x_endndx = 0;
    int16_t x_actscnum = 0;
};

struct aux_arr
{
    uint32_t x_tagndx = 0;
    uint16_t x_lnno = 0;
    uint16_t x_size = 0;
    uint16_t x_dimen[4] = {};
    uint8_t _unused16[2] = {};
};

// End of a block or function (".eb", ".ef").
struct aux_eobf
{
    uint32_t x_srcndx = 0;
    uint16_t x_lnno = 0;
    uint8_t _unused6[12] = {};
};

// Begin of a block or function (".bb", ".bf").
struct aux_bobf
{
    uint32_t x_srcndx = 0;
    uint16_t x_lnno = 0;
    uint8_t _unused6[6] = {};
    uint32_t x_endndx = 0;
    uint8_t _unused16[2] = {};
};

struct aux_var
{
    uint32_t x_tagndx = 0;
    uint8_t _unused4[2] = {};
    uint16_t x_size = 0;
    uint8_t _unused8[10] = {};
};

struct aux_fcn_calls
{
    uint32_t x_calleendx = 0;
    uint32_t x_is_interrupt = 0;
    uint8_t _unused8[10] = {};
};

struct aux_field
{
    uint8_t _unused0[6] = {};
    uint16_t x_size = 0;
    uint8_t _unused8[10] = {};
};

// ---------------------------------------------------------------------------
// Records of the older layout, read only.

struct gnu_reloc
{
    uint32_t r_vaddr = 0;
    uint32_t r_symndx = 0;
    uint16_t r_type = 0;  // not used by the tools
};

// The first field is l_symndx (a function's symbol index) when l_lnno is 0,
// else l_paddr (the address of the line's code).
struct gnu_lineno
{
    union
    {
        uint32_t l_symndx = 0;
        uint32_t l_paddr;
    };
    uint16_t l_lnno = 0;
};

// ---------------------------------------------------------------------------
// Codecs. decode() reads the record from the first bytes at p (the record's
// image size, above); encode() writes exactly that many bytes at p.

// Defined here so that the readers and writers decode whole tables without
// a call per record.

namespace coffcodec {

// A cursor over one record image, so each codec lists its fields once, in
// file order, and the offsets follow from the field sizes.
class Reader
{
public:
    explicit Reader(const unsigned char *p) : cPos(p) {}
    void get(uint8_t &v) { v = *cPos++; }
    void get(int8_t &v) { v = static_cast<int8_t>(*cPos++); }
    void get(uint16_t &v) { v = getLe16(cPos); cPos += 2; }
    void get(int16_t &v) { v = static_cast<int16_t>(getLe16(cPos)); cPos += 2; }
    void get(uint32_t &v) { v = getLe32(cPos); cPos += 4; }
    template <size_t N>
    void get(char (&v)[N]) { std::memcpy(v, cPos, N); cPos += N; }
    template <size_t N>
    void get(uint8_t (&v)[N]) { std::memcpy(v, cPos, N); cPos += N; }
    template <size_t N>
    void get(uint16_t (&v)[N]) { for (auto &x : v) get(x); }

private:
    const unsigned char *cPos;
};

class Writer
{
public:
    explicit Writer(unsigned char *p) : cPos(p) {}
    void put(uint8_t v) { *cPos++ = v; }
    void put(int8_t v) { *cPos++ = static_cast<unsigned char>(v); }
    void put(uint16_t v) { putLe16(cPos, v); cPos += 2; }
    void put(int16_t v) { putLe16(cPos, static_cast<uint16_t>(v)); cPos += 2; }
    void put(uint32_t v) { putLe32(cPos, v); cPos += 4; }
    template <size_t N>
    void put(const char (&v)[N]) { std::memcpy(cPos, v, N); cPos += N; }
    template <size_t N>
    void put(const uint8_t (&v)[N]) { std::memcpy(cPos, v, N); cPos += N; }
    template <size_t N>
    void put(const uint16_t (&v)[N]) { for (auto x : v) put(x); }

private:
    unsigned char *cPos;
};

} // namespace coffcodec

// Each record's fields in file order, listed once for its decoder and its
// encoder.
#define KY_FIELDS(Record, ...)                                                                                  \
    inline void decode(const unsigned char *p, Record &r)                                                       \
    {                                                                                                           \
        coffcodec::Reader io(p);                                                                                \
        [&](auto &...f) { (io.get(f), ...); }(__VA_ARGS__);                                                     \
    }                                                                                                           \
    inline void encode(const Record &r, unsigned char *p)                                                       \
    {                                                                                                           \
        coffcodec::Writer io(p);                                                                                \
        [&](const auto &...f) { (io.put(f), ...); }(__VA_ARGS__);                                               \
    }

KY_FIELDS(filehdr, r.f_magic, r.f_nscns, r.f_timdat, r.f_symptr, r.f_nsyms, r.f_opthdr, r.f_flags)
KY_FIELDS(opthdr, r.magic, r.vstamp, r.proc_type, r.rom_width_bits, r.ram_width_bits)
KY_FIELDS(scnhdr, r._s_name, r.s_paddr, r.s_vaddr, r.s_size, r.s_scnptr, r.s_relptr, r.s_lnnoptr, r.s_nreloc,
          r.s_nlnno, r.s_flags)
KY_FIELDS(reloc, r.r_vaddr, r.r_symndx, r.r_offset, r.r_type)
KY_FIELDS(coff_lineno, r.l_srcndx, r.l_lnno, r.l_paddr, r.l_flags, r.l_fcnndx)
KY_FIELDS(syment, r._n_name, r.n_value, r.n_scnum, r.n_type, r.n_sclass, r.n_numaux)
KY_FIELDS(aux_file, r.x_offset, r.x_incline, r.x_flags, r._unused9)
KY_FIELDS(aux_scn, r.x_scnlen, r.x_nreloc, r.x_nlinno, r._unused8)
KY_FIELDS(aux_tag, r._unused0, r.x_size, r._unused8, r.x_endndx, r._unused16)
KY_FIELDS(aux_eos, r.x_tagndx, r._unused4, r.x_size, r._unused8)
KY_FIELDS(aux_fcn, r.x_tagndx, r.x_size, r.x_lnnoptr, r.x_endndx, r.x_actscnum)
KY_FIELDS(aux_arr, r.x_tagndx, r.x_lnno, r.x_size, r.x_dimen, r._unused16)
KY_FIELDS(aux_eobf, r.x_srcndx, r.x_lnno, r._unused6)
KY_FIELDS(aux_bobf, r.x_srcndx, r.x_lnno, r._unused6, r.x_endndx, r._unused16)
KY_FIELDS(aux_var, r.x_tagndx, r._unused4, r.x_size, r._unused8)
KY_FIELDS(aux_fcn_calls, r.x_calleendx, r.x_is_interrupt, r._unused8)
KY_FIELDS(aux_field, r._unused0, r.x_size, r._unused8)
KY_FIELDS(gnu_reloc, r.r_vaddr, r.r_symndx, r.r_type)
KY_FIELDS(gnu_lineno, r.l_symndx, r.l_lnno)


#undef KY_FIELDS

// An aux entry is stored in the symbol table as a syment; these view the
// same 18 bytes as an aux record and back.
template <class Aux>
Aux asAux(const syment &entry)
{
    unsigned char image[SYMESZ];
    encode(entry, image);
    Aux aux;
    decode(image, aux);
    return aux;
}

template <class Aux>
syment asSyment(const Aux &aux)
{
    unsigned char image[SYMESZ];
    encode(aux, image);
    syment entry;
    decode(image, entry);
    return entry;
}

// The string-table offset of a long name (bytes 4 to 7 of the name field):
// _s_offset and _n_offset. Meaningful only when the first four bytes are 0.
uint32_t nameOffset(const scnhdr &r);
uint32_t nameOffset(const syment &r);

// ---------------------------------------------------------------------------
// Operations on single records. The name tests look at the inline name
// field only, never at the string table.

bool operator<(const reloc &left, const reloc &right);
bool operator==(const reloc &left, const reloc &right);  // r_offset not compared
bool operator<(const coff_lineno &left, const coff_lineno &right);
bool operator==(const coff_lineno &left, const coff_lineno &right);  // l_flags, l_fcnndx not compared

bool isAry(const syment &s);
bool isFcn(const syment &s);
bool isTag(const syment &s);
bool isField(const syment &s);
bool isVar(const syment &s);
bool isScn(const syment &s);
bool isRelocatable(const syment &s);

bool hasRelocation(const filehdr &h);
bool isExecutable(const filehdr &h);
bool hasLineNumbers(const filehdr &h);
bool hasLocalSymbols(const filehdr &h);

// The kind (an AuxKind) of the symbol's first aux entry; every further aux
// entry of the same symbol is AUX_FCN_CALLS.
int hasAux(const syment &s);

bool hasFcnIndex(const coff_lineno &l);

bool isTextScn(const scnhdr &h);
bool isDataScn(const scnhdr &h);
bool isBssScn(const scnhdr &h);
bool isRomDataScn(const scnhdr &h);
bool isActRecScn(const scnhdr &h);

#endif
