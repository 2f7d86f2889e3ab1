// Coff::verify: the cross references inside one object held in memory.
#include "Coff.h"
#include "UtError.h"

#include <sstream>

namespace {

const char *const location = "Coff::verify()";

// Runs a series of independent checks over one object and remembers whether any of them failed.
// Each check reads the model without changing it, builds a message with start() and hands it over
// with fail(), then carries on, so one run reports every fault it finds and not just the first.
class Verifier
{
public:
    // Keeps a reference, not a copy, so the object must outlive the verifier. The symbol count is
    // taken once here and would go stale if the table changed size during a run.
    explicit Verifier(const Coff &coff) : cCoff(coff), cCount(coff.cSymbolTbl.size()) {}

    // Every check runs even after an earlier one has failed. cPassed is never set back to true, so
    // a second run on the same verifier would still return the first run's failure.
    bool run()
    {
        checkSectionNumbers();
        checkSymbolNames();
        checkSectionNames();
        checkRelocations();
        checkAuxIndexes();
        checkLineNumbers();
        checkSectionMaps();
        return cPassed;
    }

private:
    // An empty table has no valid index at all, so an entry that points into
    // it is a fault, not a pass.
    bool valid(uint32_t index) const { return index < cCount; }

    // cAuxKind may be shorter than the symbol table; entries past its end count as AUX_NONE, that
    // is, as ordinary symbols.
    int kindOf(size_t index) const { return index < cCoff.cAuxKind.size() ? cCoff.cAuxKind[index] : AUX_NONE; }

    // Empties the text left by the previous fault, so each message must be started here before
    // fail() sends it.
    std::ostringstream &start()
    {
        cText.str(std::string());
        cText << "Coff file '" << cCoff.cName << "'";
        return cText;
    }

    void fail()
    {
        Error::report(Error::error, location, cText.str(), false);
        cPassed = false;
    }

    void checkSectionNumbers()
    {
        for (size_t i = 0; i < cCount; ++i) {
            // Auxiliary entries share the table with symbols but hold other fields in the same
            // bytes, so reading a section number from one would give nonsense.
            if (kindOf(i) != AUX_NONE)
                continue;
            int scnum = cCoff.cSymbolTbl[i].n_scnum;
            // These reserved values name no section, so there is nothing to find in cScnNum.
            if (scnum == N_DEBUG || scnum == N_ABS || scnum == N_UNDEF)
                continue;
            if (cCoff.cScnNum.find(scnum) == cCoff.cScnNum.end()) {
                start() << " symbol[" << i << "] has an invalid n_scnum.";
                fail();
            }
        }
    }

    void checkSymbolNames()
    {
        for (size_t i = 0; i < cCount; ++i) {
            const syment &entry = cCoff.cSymbolTbl[i];
            // A name that needs no string has no offset to check.
            if (kindOf(i) != AUX_NONE || !Coff::needsString(entry))
                continue;
            if (cCoff.cStringTbl.find(nameOffset(entry)) == cCoff.cStringTbl.end()) {
                start() << " symbol[" << i << "] has an invalid n_offset.";
                fail();
            }
        }
    }

    // Named by position in name order, not by section number.
    void checkSectionNames()
    {
        size_t position = 0;
        for (const auto &[name, header] : cCoff.cScnHdr) {
            if (Coff::needsString(header) && cCoff.cStringTbl.find(nameOffset(header)) == cCoff.cStringTbl.end()) {
                start() << " section[" << position << "] has an invalid s_offset.";
                fail();
            }
            // Counted for sections with good names too, so the number reported is the place in the
            // whole map.
            ++position;
        }
    }

    void checkRelocations()
    {
        for (const auto &[name, relocs] : cCoff.cRelocInfo) {
            // This message is additional: with no symbols, three relocation entries give four
            // reports for the section, this one and one for each entry below.
            if (cCount == 0 && !relocs.empty()) {
                start() << " has relocation entries but an empty symbol table.";
                fail();
            }
            for (size_t k = 0; k < relocs.size(); ++k) {
                // With 10 symbols the indexes 0 to 9 pass and 10 is a fault.
                if (!valid(relocs[k].r_symndx)) {
                    start() << ", section '" << name << "' reloc[" << k << "] has an invalid r_symndx.";
                    fail();
                }
            }
        }
    }

    void checkAuxIndexes()
    {
        for (size_t i = 0; i < cCount; ++i) {
            const syment &entry = cCoff.cSymbolTbl[i];
            bool ok = true;
            // The kind recorded for the entry decides which structure its bytes are read as, and
            // so which fields are indexes.
            switch (kindOf(i)) {
            case AUX_TAG:
                ok = valid(asAux<aux_tag>(entry).x_endndx);
                break;
            case AUX_BOBF:
                ok = valid(asAux<aux_bobf>(entry).x_endndx);
                break;
            case AUX_EOS:
                ok = valid(asAux<aux_eos>(entry).x_tagndx);
                break;
            case AUX_ARR:
                ok = valid(asAux<aux_arr>(entry).x_tagndx);
                break;
            case AUX_VAR:
                ok = valid(asAux<aux_var>(entry).x_tagndx);
                break;
            case AUX_FCN: {
                aux_fcn fcn = asAux<aux_fcn>(entry);
                // Both indexes must hold, but a function entry with two bad ones is still reported
                // once.
                ok = valid(fcn.x_tagndx) && valid(fcn.x_endndx);
                break;
            }
            case AUX_FCN_CALLS: {
                uint32_t callee = asAux<aux_fcn_calls>(entry).x_calleendx;
                // NO_CALLEE is accepted before the range test, which would otherwise refuse it
                // whenever it is not below the symbol count.
                ok = callee == NO_CALLEE || valid(callee);
                break;
            }
            default:
                break;
            }
            if (!ok) {
                start() << " symbol[" << i << "] has an invalid index.";
                fail();
            }
        }
    }

    void checkLineNumbers()
    {
        for (const auto &[name, lines] : cCoff.cLineInfo) {
            for (size_t k = 0; k < lines.size(); ++k) {
                // The two indexes of a line entry are tested separately, so one entry can yield
                // two reports.
                if (!valid(lines[k].l_srcndx)) {
                    start() << ", section '" << name << "' line[" << k << "] has an invalid l_srcndx.";
                    fail();
                }
                // Tested whatever l_flags says.
                if (!valid(lines[k].l_fcnndx)) {
                    start() << ", section '" << name << "' line[" << k << "] has an invalid l_fcnndx.";
                    fail();
                }
            }
        }
    }

    void checkSectionMaps()
    {
        // Only the counts of the two maps are compared, not which sections they hold.
        if (cCoff.cScnHdr.size() != cCoff.cScnNum.size()) {
            start() << ", cScnHdr.size() != cScnNum.size() . ";
            fail();
        }
    }

    const Coff &cCoff;
    size_t cCount;
    bool cPassed = true;
    std::ostringstream cText;
};

} // namespace

bool Coff::verify() const
{
    return Verifier(*this).run();
}
