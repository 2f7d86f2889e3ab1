#include "CoffFile.h"

#include <cstring>

#include "ByteCodec.h"

namespace {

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

// Each record's fields in file order, listed once for its decoder and its
// encoder.
#define KY_FIELDS(Record, ...)                                                                                  \
    void decode(const unsigned char *p, Record &r)                                                              \
    {                                                                                                           \
        Reader io(p);                                                                                           \
        [&](auto &...f) { (io.get(f), ...); }(__VA_ARGS__);                                                     \
    }                                                                                                           \
    void encode(const Record &r, unsigned char *p)                                                              \
    {                                                                                                           \
        Writer io(p);                                                                                           \
        [&](const auto &...f) { (io.put(f), ...); }(__VA_ARGS__);                                               \
    }

} // namespace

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

uint32_t nameOffset(const scnhdr &r)
{
    return getLe32(reinterpret_cast<const unsigned char *>(r._s_name) + 4);
}

uint32_t nameOffset(const syment &r)
{
    return getLe32(reinterpret_cast<const unsigned char *>(r._n_name) + 4);
}

bool operator<(const reloc &left, const reloc &right)
{
    return left.r_vaddr < right.r_vaddr;
}

bool operator==(const reloc &left, const reloc &right)
{
    return left.r_vaddr == right.r_vaddr && left.r_symndx == right.r_symndx && left.r_type == right.r_type;
}

bool operator<(const coff_lineno &left, const coff_lineno &right)
{
    return left.l_lnno < right.l_lnno;
}

bool operator==(const coff_lineno &left, const coff_lineno &right)
{
    return left.l_srcndx == right.l_srcndx && left.l_lnno == right.l_lnno && left.l_paddr == right.l_paddr;
}

bool isAry(const syment &s)
{
    unsigned derived = s.n_type >> 4;
    for (int field = 0; field < 6; ++field, derived >>= 2)
        if ((derived & 3) == DT_ARY)
            return true;
    return false;
}

bool isFcn(const syment &s)
{
    return ((s.n_type >> 4) & 3) == DT_FCN;
}

bool isTag(const syment &s)
{
    return s.n_sclass == C_STRTAG || s.n_sclass == C_UNTAG || s.n_sclass == C_ENTAG;
}

bool isField(const syment &s)
{
    return s.n_sclass == C_FIELD;
}

bool isVar(const syment &s)
{
    unsigned basic = s.n_type & 0xF;
    return basic == T_STRUCT || basic == T_UNION || basic == T_ENUM;
}

bool isScn(const syment &s)
{
    return s.n_sclass == C_SECTION || (s.n_sclass == C_STAT && s._n_name[0] == '.');
}

bool isRelocatable(const syment &s)
{
    if (s.n_scnum <= 0)
        return false;
    switch (s.n_sclass) {
    case C_EXT:
    case C_STAT:
    case C_LABEL:
    case C_BLOCK:
    case C_FCN:
        return true;
    default:
        return false;
    }
}

bool hasRelocation(const filehdr &h)
{
    return (h.f_flags & F_RELFLG) == 0;
}

bool isExecutable(const filehdr &h)
{
    return (h.f_flags & F_EXEC) != 0;
}

bool hasLineNumbers(const filehdr &h)
{
    return (h.f_flags & F_LNNO) == 0;
}

bool hasLocalSymbols(const filehdr &h)
{
    return (h.f_flags & F_LSYMS) == 0;
}

namespace {

// The inline name compared exactly: the bytes up to the first zero, at most 8.
bool inlineNameIs(const syment &s, const char *name)
{
    return std::strncmp(s._n_name, name, SYMNMLEN) == 0;
}

} // namespace

int hasAux(const syment &s)
{
    // The order is the rule: type tests come before the name tests, so a
    // ".bf" with the function type is an aux_fcn.
    if (s.n_numaux == 0)
        return AUX_NONE;
    if (s.n_sclass == C_FILE)
        return AUX_FILE;
    if (s.n_sclass == C_EOS)
        return AUX_EOS;
    if (isAry(s))
        return AUX_ARR;
    if (isFcn(s))
        return AUX_FCN;
    if (isField(s))
        return AUX_FIELD;
    if (inlineNameIs(s, ".bf"))
        return AUX_BOBF;
    if (inlineNameIs(s, ".ef"))
        return AUX_EOBF;
    if (inlineNameIs(s, ".bb"))
        return AUX_BOBF;
    if (inlineNameIs(s, ".eb"))
        return AUX_EOBF;
    if (isTag(s))
        return AUX_TAG;
    if (isVar(s))
        return AUX_VAR;
    if (isScn(s))
        return AUX_SCN;
    return AUX_NONE;
}

bool hasFcnIndex(const coff_lineno &l)
{
    return (l.l_flags & LINENO_HASFCN) != 0;
}

bool isTextScn(const scnhdr &h)
{
    return (h.s_flags & STYP_TEXT) != 0;
}

bool isDataScn(const scnhdr &h)
{
    return (h.s_flags & STYP_DATA) != 0;
}

bool isBssScn(const scnhdr &h)
{
    return (h.s_flags & STYP_BSS) != 0;
}

bool isRomDataScn(const scnhdr &h)
{
    return (h.s_flags & STYP_ROMDATA) != 0;
}

bool isActRecScn(const scnhdr &h)
{
    return (h.s_flags & STYP_ACTREC) != 0;
}
