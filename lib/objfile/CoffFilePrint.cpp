// The record printers of the object dump text. Lines end in '\n' without a
// flush: a whole object's dump makes hundreds of thousands of lines, and
// whoever prints it flushes once at the end.
#include "Coff.h"
#include "DateText.h"
#include "UtMisc.h"

#include <string>

namespace {

// The second argument of hexPrint is the size in bytes of the parameter's type: 4 here, 2 in hex4,
// 1 in hex2. Pick the helper by the field's width, since a uint32_t passed to hex4 would silently
// lose its upper 16 bits.
std::string hex8(uint32_t value)
{
    return hexPrint(value, 4);
}

std::string hex4(uint16_t value)
{
    return hexPrint(value, 2);
}

std::string hex2(uint8_t value)
{
    return hexPrint(value, 1);
}

// The 8-byte name field up to its first NUL.
std::string inlineName(const char *field)
{
    std::string name;
    // The index is tested before the byte is read, because a name that fills all 8 bytes has no
    // NUL to stop at. "main" padded with NULs gives 4 characters, "longname" gives 8.
    for (uint32_t i = 0; i < SYMNMLEN && field[i] != '\0'; ++i)
        name += field[i];
    return name;
}

// Storage classes are signed bytes; a stream would print them as characters.
int number(int8_t value)
{
    // The widening keeps the sign, so a stored byte of 0xFF prints as -1, and 65 prints as 65
    // rather than as the letter A.
    return value;
}

// The unsigned overload is picked by the field's type: 200 stays 200, where the signed one would
// turn it negative.
unsigned number(uint8_t value)
{
    return value;
}

} // namespace

void print(const filehdr &r, std::ostream &out)
{
    out << "File Header: " << '\n';
    out << "f_magic=" << r.f_magic << '\n';
    out << "f_nscns=" << r.f_nscns << '\n';
    out << "f_timdat=" << r.f_timdat << " (" << dateText(r.f_timdat) << ") " << '\n';
    out << "f_symptr=" << hex8(r.f_symptr) << '\n';
    out << "f_nsyms=" << r.f_nsyms << '\n';
    out << "f_opthdr=" << r.f_opthdr << '\n';
    out << "f_flags=" << hex4(r.f_flags) << '\n';
}

void print(const opthdr &r, std::ostream &out)
{
    out << "Optional Header: " << '\n';
    out << "magic=" << r.magic << '\n';
    out << "vstamp=" << r.vstamp << '\n';
    out << "proc_type=" << hex8(r.proc_type) << '\n';
    out << "rom_width_bits=" << r.rom_width_bits << '\n';
    out << "ram_width_bits=" << r.ram_width_bits << '\n';
}

void print(const scnhdr &r, std::ostream &out)
{
    out << "Section Header: " << '\n';
    // The offset is printed as a bare number rather than looked up, so this printer needs no
    // string table; Coff::print lists the offsets with their strings at the end of the dump. The
    // label tells which form the header uses.
    if (Coff::needsString(r))
        out << "_s_offset=" << nameOffset(r) << '\n';
    else
        out << "_s_name=" << inlineName(r._s_name) << '\n';
    out << "s_paddr=" << hex8(r.s_paddr) << '\n';
    out << "s_vaddr=" << hex8(r.s_vaddr) << '\n';
    out << "s_size=" << hex8(r.s_size) << '\n';
    out << "s_scnptr=" << hex8(r.s_scnptr) << '\n';
    out << "s_relptr=" << hex8(r.s_relptr) << '\n';
    out << "s_lnnoptr=" << hex8(r.s_lnnoptr) << '\n';
    out << "s_nreloc=" << r.s_nreloc << '\n';
    out << "s_nlnno=" << r.s_nlnno << '\n';
    out << "s_flags=" << hex8(r.s_flags) << '\n';
}

void print(const reloc &r, std::ostream &out)
{
    out << "Relocation: r_vaddr=" << hex8(r.r_vaddr) << ", r_symndx=" << r.r_symndx << ", r_offset=" << r.r_offset
        << ", r_type=" << r.r_type << '\n';
}

void print(const gnu_lineno &r, std::ostream &out)
{
    out << "Gnu Line Number: " << '\n';
    // A line number of 0 marks an entry that names a function by symbol index instead of giving an
    // address, the same test CoffReader::readLineNumbers makes on older-layout files.
    if (r.l_lnno != 0) {
        out << "l_paddr=" << hex8(r.l_paddr) << '\n';
        out << "l_lnno=" << r.l_lnno << '\n';
    } else {
        out << "l_symndx=" << r.l_symndx << '\n';
    }
}

void print(const coff_lineno &r, std::ostream &out)
{
    out << "Line Number: l_srcndx=" << r.l_srcndx << ", l_lnno=" << r.l_lnno << ", l_paddr=" << hex8(r.l_paddr)
        << ", l_flags=" << hex4(r.l_flags) << ", l_fcnndx=" << r.l_fcnndx << '\n';
}

void print(const syment &r, std::ostream &out)
{
    // The line stays open across the choice of name and ends after n_numaux. In Coff::print it
    // already starts with the entry's index.
    out << "Symbol: ";
    if (Coff::needsString(r))
        out << "_n_offset=" << nameOffset(r);
    else
        out << "_n_name=" << inlineName(r._n_name);
    // The two one-byte fields go through number(): without it an n_numaux of 1 would come out as a
    // control character.
    out << ", n_value=" << hex8(r.n_value) << ", n_scnum=" << r.n_scnum << ", n_type=" << hex4(r.n_type)
        << ", n_sclass=" << number(r.n_sclass) << ", n_numaux=" << number(r.n_numaux) << '\n';
}

void print(const aux_file &r, std::ostream &out)
{
    out << "Aux File: x_offset=" << r.x_offset << ", x_incline=" << r.x_incline << ", x_flags=" << hex2(r.x_flags)
        << '\n';
}

void print(const aux_scn &r, std::ostream &out)
{
    out << "Aux Scn: x_scnlen=" << r.x_scnlen << ", x_nreloc=" << r.x_nreloc << ", x_nlinno=" << r.x_nlinno
        << '\n';
}

void print(const aux_tag &r, std::ostream &out)
{
    out << "Aux Tag: x_size=" << r.x_size << ", x_endndx=" << r.x_endndx << '\n';
}

void print(const aux_eos &r, std::ostream &out)
{
    out << "Aux Eos: x_tagndx=" << r.x_tagndx << ", x_size=" << r.x_size << '\n';
}

void print(const aux_fcn &r, std::ostream &out)
{
    out << "Aux Fcn: x_tagndx=" << r.x_tagndx << " (unused?), x_size=" << r.x_size
        << " (unused?), x_lnnoptr=" << hex8(r.x_lnnoptr) << ", x_endndx=" << r.x_endndx
        << ", x_actscnum=" << r.x_actscnum << '\n';
}

void print(const aux_arr &r, std::ostream &out)
{
    out << "Aux Arr: x_tagndx=" << r.x_tagndx << " (unused?), x_lnno=" << r.x_lnno << " (unused?), x_size="
        << r.x_size;
    // All four dimensions are printed, zeros too, so each line has the same fields: dimensions 3,
    // 5, 0, 0 end in "x_dimen[2]=0, x_dimen[3]=0".
    for (int i = 0; i < 4; ++i)
        out << ", x_dimen[" << i << "]=" << r.x_dimen[i];
    out << '\n';
}

void print(const aux_eobf &r, std::ostream &out)
{
    out << "Aux Eobf: x_srcndx=" << r.x_srcndx << ", x_lnno=" << r.x_lnno << '\n';
}

void print(const aux_bobf &r, std::ostream &out)
{
    out << "Aux Bobf: x_srcndx=" << r.x_srcndx << ", x_lnno=" << r.x_lnno << ", x_endndx=" << r.x_endndx
        << '\n';
}

void print(const aux_var &r, std::ostream &out)
{
    out << "Aux Var: x_tagndx=" << r.x_tagndx << ", x_size=" << r.x_size << '\n';
}

void print(const aux_field &r, std::ostream &out)
{
    out << "Aux Field: x_size=" << r.x_size << '\n';
}

// The reader gives this kind to the second and later aux entries of a symbol, whatever the kind of
// the first.
void print(const aux_fcn_calls &r, std::ostream &out)
{
    out << "Aux Calls: x_calleendx=" << r.x_calleendx << ", x_is_interrupt=" << r.x_is_interrupt << '\n';
}
