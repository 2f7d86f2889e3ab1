// Coff::print: the whole object as dump text, built from the record printers.
#include "Coff.h"

namespace {

// Aux entries share the table and the syment type with the symbols, so kind alone decides which
// record an entry is read as. A wrong kind prints the entry's bytes under the wrong field names.
void printEntry(const syment &entry, int kind, std::ostream &out)
{
    switch (kind) {
    case AUX_FILE:
        print(asAux<aux_file>(entry), out);
        break;
    case AUX_SCN:
        print(asAux<aux_scn>(entry), out);
        break;
    case AUX_TAG:
        print(asAux<aux_tag>(entry), out);
        break;
    case AUX_EOS:
        print(asAux<aux_eos>(entry), out);
        break;
    case AUX_FCN:
        print(asAux<aux_fcn>(entry), out);
        break;
    case AUX_ARR:
        print(asAux<aux_arr>(entry), out);
        break;
    case AUX_EOBF:
        print(asAux<aux_eobf>(entry), out);
        break;
    case AUX_BOBF:
        print(asAux<aux_bobf>(entry), out);
        break;
    case AUX_VAR:
        print(asAux<aux_var>(entry), out);
        break;
    case AUX_FCN_CALLS:
        print(asAux<aux_fcn_calls>(entry), out);
        break;
    case AUX_FIELD:
        print(asAux<aux_field>(entry), out);
        break;
    // AUX_NONE, the kind the reader gives a symbol itself, ends here, as does a kind with no case
    // above.
    default:
        print(entry, out);
        break;
    }
}

} // namespace

// Not const, because the section loop can add empty map entries. The record printers are called as
// ::print, since the member's own name would hide them.
void Coff::print(std::ostream &out)
{
    out << "CoffFile: " << '\n';
    out << '\n';
    ::print(cFileHdr, out);
    out << '\n';
    ::print(cOptHdr, out);
    out << '\n';

    for (const auto &[number, name] : cScnNum) {
        // Looked up so that a numbered section lacking a header or a list
        // gains an empty one: printing again then gives the same text.
        ::print(cScnHdr[name], out);
        out << '\n';
        const LineList &lines = cLineInfo[name];
        for (const coff_lineno &line : lines)
            ::print(line, out);
        if (!lines.empty())
            out << '\n';
        const RelocList &relocs = cRelocInfo[name];
        for (const reloc &entry : relocs)
            ::print(entry, out);
        if (!relocs.empty())
            out << '\n';
        out << "Raw Data: " << '\n';
        // Uses find() rather than [], so a section without contents gains no entry; it shows the
        // heading alone.
        auto raw = cRawData.find(name);
        if (raw != cRawData.end()) {
            raw->second.print(out);
            out << '\n';
            out << '\n';
        }
    }

    out << "Symbol Table: " << '\n';
    for (size_t i = 0; i < cSymbolTbl.size(); ++i) {
        // Aux entries count too: a symbol at 0 with n_numaux 2 puts the next symbol at index 3.
        out << "Index[" << i << "]= ";
        // An entry past the end of cAuxKind prints as a plain symbol instead of reading outside
        // that table.
        printEntry(cSymbolTbl[i], i < cAuxKind.size() ? cAuxKind[i] : AUX_NONE, out);
    }
    if (!cSymbolTbl.empty())
        out << '\n';

    out << "String Table: " << '\n';
    // A long name shown above only as _s_offset or _n_offset can be found here by that number.
    for (const auto &[offset, text] : cStringTbl)
        out << "Offset[" << offset << "]= " << text << '\n';
    if (!cStringTbl.empty())
        out << '\n';
    out.flush();
}
