/*
 * Answers questions about single records of the object format: what a symbol is, which flags a
 * header carries, how relocations and line entries compare. The functions keep no state and change
 * nothing, so they can be called in any order. Most test one field or bit; hasAux() combines the
 * symbol tests into one ordered decision that yields the kind of a symbol's first aux entry.
 */
#include "CoffFile.h"

#include <cstring>

#include "ByteCodec.h"

uint32_t nameOffset(const scnhdr &r)
{
    // The first four bytes are not checked here, so an inline name would yield its characters 5 to
    // 8 as a number.
    return getLe32(reinterpret_cast<const unsigned char *>(r._s_name) + 4);
}

uint32_t nameOffset(const syment &r)
{
    return getLe32(reinterpret_cast<const unsigned char *>(r._n_name) + 4);
}

bool operator<(const reloc &left, const reloc &right)
{
    // Only the address orders relocations, so two at one address can be neither less nor equal.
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
    // An array at any derivation level counts, whereas isFcn() looks at the lowest level only. For
    // n_type 0xE0 the fields are 2, then 3, so both return true.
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
    // A static symbol with a long name never matches, because its first name byte is 0.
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
    // The bit marks removal, so an all-zero header answers true.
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
    // The length limit matters because an 8-character name has no terminating zero.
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
    // The name tests must precede isScn(), which would claim a C_STAT symbol of this name.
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
    // Aux entries exist here but fit no kind, so callers cannot tell this from n_numaux 0 by the
    // result.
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
