/*
 * Keeps the assembler's symbols in the map st.sym.cSymbols and prints them to the cross-reference
 * file, the listing and the COD symbol blocks. Definitions pass through defineResolved, which
 * applies the redefinition rules, enters object symbols in pass 1 and notes a reference; most
 * lookups first turn the written name into the stored one with resolve. The flag cPrefixedNames
 * picks the route: while it is false a name stands for itself and one search is enough. References
 * gather only after pass 1, and only if the cross-reference name was set beforehand. The writers
 * share one sorted list of pointers into the map, so the map must not change while they run.
 */
#include "SymTab.h"

#include "AsmInit.h"
#include "CodFile.h"
#include "Lister.h"
#include "ObjFile.h"
#include "Report.h"
#include "ToolBox.h"
#include "UtAssert.h"

#include <algorithm>
#include <cstdio>

namespace {

// The name of a LOCAL symbol: "_", the expansion's call number, the name.
std::string localName(int32_t callNumber, const std::string &name)
{
    // Call 12 and "loop" give "_12loop". The prefix counts towards the 32 characters, so a
    // 32-character name under call 12 loses its last three.
    std::string prefixed(1, '_');
    prefixed.append(std::to_string(callNumber));
    prefixed.append(name);
    return prefixed.size() > kMaxSymbolName ? prefixed.substr(0, kMaxSymbolName) : prefixed;
}

std::string cut(const std::string &name)
{
    return name.size() > kMaxSymbolName ? name.substr(0, kMaxSymbolName) : name;
}

// Inside a macro expansion the expansion's LOCAL name comes first, then a
// LOCAL name made outside any macro, then the plain name.
std::string resolve(const AsmState &st, const std::string &name)
{
    std::string plain = cut(name);
    // No name of that form exists: the plain name is the only candidate.
    if (!st.sym.cPrefixedNames)
        return plain;
    // Only the current expansion's number is tried; LOCAL names of an enclosing expansion are not
    // searched.
    if (st.macro.cMacroDepth > 0) {
        std::string local = localName(st.macro.cMacroCallNumber, plain);
        if (st.sym.cSymbols.count(local))
            return local;
    }
    // Number 0 is what defineLocalSymbol uses outside macros.
    std::string outside = localName(0, plain);
    if (st.sym.cSymbols.count(outside))
        return outside;
    // Returned whether or not it exists, so callers can define it or name it in an error.
    return plain;
}

Symbol *find(AsmState &st, std::string_view name)
{
    auto it = st.sym.cSymbols.find(name);
    return it == st.sym.cSymbols.end() ? nullptr : &it->second;
}

bool objectPass1Entry(uint8_t kind)
{
    return kind == kKindAddress || kind == kKindExtern || kind == kKindSegment;
}

std::string padded(const std::string &text, std::string::size_type width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string fileNameOnly(const std::string &path)
{
    std::string::size_type sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Defines or updates name, whose entry (if any) the caller has found;
// returns the entry that holds it afterwards, or null.
Symbol *defineResolved(AsmState &st, std::string_view name, Symbol *existing, uint8_t kind, int32_t value,
                       bool localMade)
{
    // -1 means that this call entered no object symbol.
    int32_t objIndex = -1;
    if (st.opt.cObjectSwitch && st.cPass1) {
        // This comes before the redefinition rules below. With cSectionOperand set, a name already
        // in the table is not entered a second time.
        if (objectPass1Entry(kind) && !(st.sym.cSectionOperand && existing))
            objIndex = static_cast<int32_t>(addObjectSymbol(st, std::string(name), kind, static_cast<uint32_t>(value)));
        // A name can be made global only once it has an object symbol, so its label or segment
        // must come first in pass 1.
        if (kind == kKindGlobal && (!existing || existing->cObjIndex < 0))
            reportError(st, kErrSymbolNotDefined, std::string(name));
    } else if (st.opt.cObjectSwitch && kind == kKindAddress && st.obj.cCurrentSection < 0) {
        reportError(st, kErrLabelOutsideSection);
    }

    if (existing) {
        uint8_t current = existing->cKind;
        // An extern may only be declared extern again, and a constant accepts only its own value:
        // 5 defined again as 5 passes, while 6 is reported and the entry keeps 5. This test
        // precedes the one for kKindGlobal, so making an extern global ends here too.
        if ((current == kKindExtern && kind != kKindExtern) || (current == kKindConstant && value != existing->cValue)) {
            std::string text = "\"";
            text.append(name);
            text.append("\" or redefining symbol that cannot be redefined");
            reportError(st, kErrDuplicateLabel, text);
        } else if (kind == kKindGlobal) {
            // The entry keeps its kind and value; only the object symbol behind its index is
            // marked.
            if (current == kKindAddress && existing->cObjIndex >= 0)
                makeSymbolGlobal(st, static_cast<uint32_t>(existing->cObjIndex));
            else if (current != kKindAddress)
                reportError(st, kErrNotAddressLabel);
        } else if (current == kKindAddress) {
            // An address label is never overwritten. LOCAL with value 0 is let through because a
            // name declared LOCAL may since have become a label: LOCAL enters it with 0, the label
            // turns it into an address of, say, 16, and the same LOCAL line in the next pass
            // brings 0 again.
            if (value != existing->cValue && (kind != kKindLocal || value != 0))
                reportError(st, kErrLabelMovedInPass2, std::string(name));
        } else {
            // A LOCAL declaration enters no object symbol, so the entry gets its index when the
            // name first becomes an address, extern or segment.
            if (current == kKindLocal && objIndex >= 0)
                existing->cObjIndex = objIndex;
            existing->cKind = kind;
            existing->cValue = value;
        }
    } else if (kind == kKindGlobal) {
        if (!(st.opt.cObjectSwitch && st.cPass1)) // reported above in that case
            reportError(st, kErrSymbolNotDefined, std::string(name));
        // kKindGlobal never creates an entry, so there is nothing to attach a reference to.
        return nullptr;
    } else {
        Symbol symbol;
        symbol.cKind = kind;
        symbol.cValue = value;
        symbol.cLocalMade = localMade;
        if (st.opt.cObjectSwitch && st.cPass1 && objectPass1Entry(kind)) {
            // Sections are stored one-based, leaving 0 for none: current section 0 is stored as 1.
            symbol.cSection = st.obj.cCurrentSection >= 0 ? st.obj.cCurrentSection + 1 : 0;
            symbol.cObjIndex = objIndex;
        }
        // The form of the name decides, not localMade: "_7loop" typed in the source also switches
        // every later lookup to the full resolve, while "_loop" does not. Nothing here resets the
        // flag.
        if (name.size() > 1 && name[0] == '_' && name[1] >= '0' && name[1] <= '9')
            st.sym.cPrefixedNames = true;
        existing = &st.sym.cSymbols.emplace(std::string(name), std::move(symbol)).first->second;
    }
    // Reached after a reported redefinition as well, so the offending line still appears among the
    // references.
    addReference(st, name, 1);
    return existing;
}

Symbol *defineResolved(AsmState &st, std::string_view name, uint8_t kind, int32_t value, bool localMade)
{
    return defineResolved(st, name, find(st, name), kind, value, localMade);
}

// What the label check of a name depends on besides the name: the
// processor's instruction tables and the extended mode.
uint8_t legalKey(const AsmState &st)
{
    // Each processor and mode pair gets its own number: core type 3 gives 7, or 8 in extended
    // mode. The added 1 keeps the key from being 0.
    return static_cast<uint8_t>(1 + st.proc.cCoreType * 2 + (st.proc.cExtendedOn ? 1 : 0));
}

} // namespace

void defineSymbol(AsmState &st, const std::string &name, uint8_t kind, int32_t value)
{
    // Names of these two macro kinds are checked under the looser rule. They neither use nor set
    // cLegalKey, since passing that check says nothing about the strict one.
    bool strict = kind != kKindMacroS && kind != kKindMacroC;
    std::string_view given = std::string_view(name).substr(0, kMaxSymbolName);
    // A name defined before under the same processor and mode passed the
    // check then (labels are defined again in every pass): one search.
    Symbol *existing = nullptr;
    // With prefixed names about, the written name may stand for a LOCAL entry, so the direct
    // search could hit the wrong symbol.
    if (strict && !st.sym.cPrefixedNames) {
        existing = find(st, given);
        // On a different key the entry is kept in existing, and the name goes through the full
        // check below.
        if (existing && existing->cLegalKey == legalKey(st)) {
            defineResolved(st, given, existing, kind, value, false);
            return;
        }
    }
    // The string is filled only when the name must be cut; otherwise checked refers to the
    // caller's own string and nothing is copied.
    std::string cutName;
    if (name.size() > kMaxSymbolName)
        cutName.assign(given);
    const std::string &checked = name.size() > kMaxSymbolName ? cutName : name;
    if (!isLegalSymbolName(st, checked, strict)) {
        reportError(st, kErrIllegalLabel, checked);
        return;
    }
    // The check above ran on the written name; the definition goes to the resolved one. After
    // LOCAL loop in call 12, a label loop defines "_12loop".
    if (st.sym.cPrefixedNames) {
        defineResolved(st, resolve(st, checked), kind, value, false);
        return;
    }
    // A strict name was already searched above, as cPrefixedNames is false on this path.
    if (!strict)
        existing = find(st, given);
    Symbol *symbol = defineResolved(st, given, existing, kind, value, false);
    // Stamped only after the check has passed, and replaced when the processor or mode has changed
    // since.
    if (symbol && strict)
        symbol->cLegalKey = legalKey(st);
}

void defineLocalSymbol(AsmState &st, const std::string &name, int32_t value)
{
    // The name is checked without its prefix, which is added afterwards.
    std::string given = cut(name);
    if (!isLegalSymbolName(st, given, true)) {
        reportError(st, kErrIllegalLabel, given);
        return;
    }
    int32_t number = st.macro.cMacroDepth > 0 ? st.macro.cMacroCallNumber : 0;
    // The true marks a newly made entry for removeLocalNames; an existing entry keeps the mark it
    // was created with.
    defineResolved(st, localName(number, given), kKindLocal, value, true);
}

void defineAddressLabel(AsmState &st, const std::string &name)
{
    // Core types 1 to 4 number their labels in words, the others in bytes: byte location 32
    // becomes label value 16 or stays 32.
    bool words = st.proc.cCoreType >= 1 && st.proc.cCoreType <= 4;
    defineSymbol(st, name, kKindAddress, static_cast<int32_t>(words ? st.image.cLocation / 2 : st.image.cLocation));
}

int32_t lookupSymbolValue(AsmState &st, std::string &name)
{
    name = resolve(st, name);
    // Does nothing for an undefined name, so the order with the search below is harmless.
    addReference(st, name, 2);
    if (const Symbol *symbol = find(st, name))
        return symbol->cValue;
    reportError(st, kErrSymbolNotDefined, name);
    return 0;
}

void lookupPlainSymbol(AsmState &st, std::string &name, int32_t &value, uint8_t &kind, int32_t &section,
                       int32_t &objIndex)
{
    // The string itself is shortened here because the view overload cuts only its view, and the
    // caller expects name to become the name found.
    if (name.size() > kMaxSymbolName)
        name.resize(kMaxSymbolName);
    std::string_view view(name);
    lookupPlainSymbol(st, view, value, kind, section, objIndex);
}

void lookupPlainSymbol(AsmState &st, std::string_view &name, int32_t &value, uint8_t &kind, int32_t &section,
                       int32_t &objIndex)
{
    // A LOCAL entry would be missed by this single search, so callers must test the flag first.
    KY_ASSERT(!st.sym.cPrefixedNames);
    // Without prefixed names every resolution is the plain name: one search.
    if (name.size() > kMaxSymbolName)
        name = name.substr(0, kMaxSymbolName);
    addReference(st, name, 2);
    const Symbol *symbol = find(st, name);
    if (!symbol)
        reportError(st, kErrSymbolNotDefined, std::string(name));
    // All four outputs are set even for an undefined name: 0, kKindUnknown, -1 and -1.
    value = symbol ? symbol->cValue : 0;
    kind = symbol ? symbol->cKind : static_cast<uint8_t>(kKindUnknown);
    section = symbol ? symbol->cSection : -1;
    objIndex = symbol ? symbol->cObjIndex : -1;
}

uint8_t symbolTypeOf(const AsmState &st, std::string &name)
{
    // The caller's name becomes the resolved one, but no reference is recorded and an undefined
    // name is not reported.
    name = resolve(st, name);
    const Symbol *symbol = findSymbol(st, name);
    return symbol ? symbol->cKind : static_cast<uint8_t>(kKindUnknown);
}

void getSymbolSection(const AsmState &st, std::string &name, int32_t &section, int32_t &objIndex)
{
    name = resolve(st, name);
    const Symbol *symbol = findSymbol(st, name);
    section = symbol ? symbol->cSection : -1;
    objIndex = symbol ? symbol->cObjIndex : -1;
}

const Symbol *findSymbol(const AsmState &st, std::string_view name)
{
    // The name is searched uncut, while entries are stored under names cut to 32 characters;
    // callers with longer names must cut them first.
    auto it = st.sym.cSymbols.find(name);
    return it == st.sym.cSymbols.end() ? nullptr : &it->second;
}

bool isSymbolDefined(AsmState &st, const std::string &name)
{
    // No LOCAL form is tried, so a LOCAL name is found only if written with its prefix. The
    // question itself counts as a use in the cross reference.
    std::string exact = cut(name);
    addReference(st, exact, 2);
    return st.sym.cSymbols.count(exact) != 0;
}

void deleteSymbol(AsmState &st, const std::string &name)
{
    // Removes the plain name only, never a LOCAL one it would resolve to; an unknown name changes
    // nothing.
    st.sym.cSymbols.erase(cut(name));
}

void clearSymbolTable(AsmState &st)
{
    for (auto it = st.sym.cSymbols.begin(); it != st.sym.cSymbols.end();) {
        uint8_t kind = it->second.cKind;
        // Labels, constants, externs and segments stay with their values, so a later definition
        // can be compared with them; macros, variables and names still only LOCAL go.
        bool keep = kind == kKindAddress || kind == kKindConstant || kind == kKindExtern || kind == kKindSegment;
        if (keep) {
            // Both lists must be emptied together: a line left in cRefLines would make
            // addReference skip it as already recorded.
            if (it->second.cNotes) {
                it->second.cNotes->cRefs.clear();
                it->second.cNotes->cRefLines.clear();
            }
            ++it;
        } else {
            it = st.sym.cSymbols.erase(it);
        }
    }
}

void removeLocalNames(AsmState &st)
{
    // A LOCAL name has the "_" and digit form: with no such name there is
    // nothing to remove and no need to walk the table.
    if (!st.sym.cPrefixedNames)
        return;
    // The test is on how the entry was made, not on its kind, since a LOCAL name may have become
    // an address label.
    for (auto it = st.sym.cSymbols.begin(); it != st.sym.cSymbols.end();)
        it = it->second.cLocalMade ? st.sym.cSymbols.erase(it) : std::next(it);
}

void addReference(AsmState &st, const std::string &name, int32_t mark)
{
    addReference(st, std::string_view(name), mark);
}

void addReference(AsmState &st, std::string_view name, int32_t mark)
{
    if (st.cPass1 || st.sym.cXrefName.empty())
        return;
    Symbol *symbol = find(st, name);
    if (!symbol)
        return;
    SymbolNotes &notes = symbol->notes();
    // One reference per file and line: if a line both uses and defines the symbol, the mark that
    // arrives first stays.
    if (!notes.cRefLines.insert({st.src.cCurrentFile, st.src.cCurrentLine}).second)
        return;
    notes.cRefs.push_back({st.src.cCurrentFile, mark == 1 ? '*' : '.', st.src.cCurrentLine});
}

namespace {

using SymbolEntry = std::pair<const std::string, Symbol>;

// A name's first 8 bytes, big-endian, zero-padded: where two keys differ,
// the names differ the same way; equal keys leave it to the whole names.
uint64_t sortKey(const std::string &name)
{
    // "AB" gives 0x4142000000000000. The cast to unsigned char keeps bytes above 127 after the
    // ASCII ones, as std::string orders them.
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return key;
}

// The entries in output order (by name, as std::string compares), sorted
// as pointers: no name is copied.
std::vector<const SymbolEntry *> sortedSymbols(const AsmState &st)
{
    // Comparing the numbers settles most pairs without touching the strings; names alike in their
    // first 8 bytes, such as LONGNAME1 and LONGNAME2, are compared whole.
    std::vector<std::pair<uint64_t, const SymbolEntry *>> keyed;
    keyed.reserve(st.sym.cSymbols.size());
    for (const SymbolEntry &entry : st.sym.cSymbols)
        keyed.emplace_back(sortKey(entry.first), &entry);
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second->first < b.second->first;
    });
    std::vector<const SymbolEntry *> entries;
    entries.reserve(keyed.size());
    for (const auto &entry : keyed)
        entries.push_back(entry.second);
    return entries;
}

} // namespace

std::vector<std::string> sortedSymbolNames(const AsmState &st)
{
    // Copies, unlike the pointers of sortedSymbols, so the result survives later changes to the
    // table.
    std::vector<std::string> names;
    names.reserve(st.sym.cSymbols.size());
    for (const SymbolEntry *entry : sortedSymbols(st))
        names.push_back(entry->first);
    return names;
}

char kindLetter(uint8_t kind)
{
    // The three macro kinds share one letter. No entry made here carries G, because defineResolved
    // never stores kKindGlobal.
    switch (kind) {
    case kKindAddress:
        return 'A';
    case kKindConstant:
        return 'C';
    case kKindMacroS:
    case kKindMacroA:
    case kKindMacroC:
        return 'M';
    case kKindLocal:
        return 'L';
    case kKindUnknown:
        return 'U';
    case kKindVariable:
        return 'V';
    case kKindExtern:
        return 'E';
    case kKindGlobal:
        return 'G';
    case kKindSegment:
        return 'S';
    default:
        return 'X';
    }
}

void setXrefFileName(AsmState &st, const std::string &name)
{
    // An empty name switches off both the collecting of references and the file.
    st.sym.cXrefName = name;
}

namespace {

// The cross-reference file's pages.
class XrefWriter
{
public:
    XrefWriter(AsmState &st, TextOut &out) : cSt(st), cOut(out) {}

    void line(const std::string &text)
    {
        // The header waits for the first line of text. A page length of 0 gives one endless page.
        if (cPage == 0 || (cSt.list.cPageLength > 0 && cLines >= cSt.list.cPageLength))
            header();
        cOut.writeLine(text);
        ++cLines;
    }

    // Meaningful only with a page length above 0, which the caller tests first.
    int32_t linesLeft() const { return cSt.list.cPageLength - cLines; }
    void newPage() { header(); }

private:
    void header()
    {
        // The form feed separates pages, so none precedes the first.
        if (cPage > 0)
            cOut.write("\f");
        ++cPage;
        cOut.writeLine(pageHeaderLine(cSt, cPage));
        cOut.writeLine("");
        cOut.writeLine(std::string(26, ' ') + "KYASM Cross Reference File");
        cOut.writeLine("");
        cOut.writeLine("LABEL" + std::string(27, ' ') + " TYPE FILE NAME                  SOURCE FILE REFERENCES");
        cOut.writeLine("-----" + std::string(27, ' ') + " ---- ---------                  ----------------------");
        cOut.writeLine("");
        // The seven header lines count towards the page: a length of 60 leaves 53 for text.
        cLines = 7;
    }

    AsmState &cSt;
    TextOut &cOut;
    int32_t cPage = 0;
    int32_t cLines = 0;
};

} // namespace

void writeXrefFile(AsmState &st)
{
    std::unique_ptr<TextOut> out = prepareXrefFile(st);
    if (out)
        out->close();
}

std::unique_ptr<TextOut> prepareXrefFile(AsmState &st)
{
    if (st.sym.cXrefName.empty())
        return nullptr;
    auto file = std::make_unique<TextOut>(st.sym.cXrefName);
    if (!file->isOpen()) {
        reportOutputFailure(st, st.sym.cXrefName, "cross reference file");
        return nullptr;
    }
    TextOut &out = *file;
    // At least 80, so that a continuation row starting at column 71 has room for one six-character
    // reference. The floor also keeps the unsigned width - 6 below from wrapping.
    std::string::size_type width = static_cast<std::string::size_type>(st.list.cPageWidth < 80 ? 80 : st.list.cPageWidth);
    XrefWriter xref(st, out);
    std::vector<const SourceFileRecord *> files;
    for (const SourceFileRecord &record : st.src.cSourceFiles)
        files.push_back(&record);
    std::stable_sort(files.begin(), files.end(),
                     [](const SourceFileRecord *a, const SourceFileRecord *b) { return a->cNumber < b->cNumber; });
    for (const SymbolEntry *entry : sortedSymbols(st)) {
        const std::string &name = entry->first;
        const Symbol &symbol = entry->second;
        const std::vector<SymbolRef> &refs = symbol.refs();
        // The label takes 33 columns and the type letter the next few, so file names start at
        // column 38.
        std::string text = padded(name, 33) + " " + kindLetter(symbol.cKind) + "   ";
        bool first = true;
        for (const SourceFileRecord *file : files) {
            bool any = false;
            for (const SymbolRef &ref : refs)
                any = any || ref.cFile == file->cNumber;
            if (!any)
                continue;
            // Each further file gets its own row with the label columns left blank.
            if (!first) {
                xref.line(text);
                text = std::string(38, ' ');
            }
            first = false;
            text += padded(upperCase(fileNameOnly(file->cPath)), 33);
            for (const SymbolRef &ref : refs) {
                if (ref.cFile != file->cNumber)
                    continue;
                // At width 132 a row takes ten references, from column 71 up to 131; at width 80
                // it takes one.
                if (text.size() > width - 6) {
                    xref.line(text);
                    text = std::string(71, ' ');
                }
                char number[32];
                std::snprintf(number, sizeof number, "%6s", (std::to_string(ref.cLine) + ref.cMark).c_str());
                text += number;
            }
        }
        // Prints the last open row, and for a symbol without references the label and type alone.
        xref.line(text);
    }
    // The legend has twelve lines; a fresh page is started when fewer than 14 remain, so that it
    // is not split.
    if (st.list.cPageLength > 0 && xref.linesLeft() < 14)
        xref.newPage();
    for (const char *legend : {"", "", "LABEL TYPES", "-----------", "A  Address ", "C  Constant", "E  External",
                               "M  Macro   ", "S  Segment ", "U  Unknown ", "V  Variable", "X  Other   "})
        xref.line(legend);
    // The file is handed back still open; closing it is up to the caller.
    out.flush();
    return file;
}

void listSymbolTable(AsmState &st)
{
    if (!st.list.cListingOn)
        return;
    // The flags belong to the line being listed, so they are put back after the table.
    uint8_t flags = st.list.cLineFlags;
    st.list.cLineFlags = kLineOther;
    setColumnHeaders(st, "SYMBOL TABLE", "  LABEL" + std::string(27, ' ') + "  VALUE ");
    newListPage(st, 0);
    for (const SymbolEntry *entry : sortedSymbols(st)) {
        const std::string &name = entry->first;
        const Symbol &symbol = entry->second;
        // The range test relies on the three macro kinds having consecutive codes. Macros show
        // their text, other symbols their value in hex.
        bool macro = symbol.cKind >= kKindMacroS && symbol.cKind <= kKindMacroC;
        listText(st, padded(name, 34) + (macro ? symbol.text() : hexLong(static_cast<uint32_t>(symbol.cValue))));
    }
    st.list.cLineFlags = flags;
}

namespace {

void fillCodSymbolTable(AsmState &st, const std::vector<const SymbolEntry *> &sorted)
{
    // Built afresh on each call, so a repeated call does not double the table.
    st.cod.cCodSymbolBlocks.clear();
    size_t count = 0;
    for (const SymbolEntry *entry : sorted) {
        const std::string &name = entry->first;
        const Symbol &symbol = entry->second;
        if (symbol.cKind >= kKindMacroS && symbol.cKind <= kKindMacroC)
            continue;
        // A block holds 32 entries of 16 bytes. Only stored symbols are counted, so skipped macros
        // leave no gaps, and the 33rd entry opens the second block at offset 0.
        if (count % 32 == 0)
            st.cod.cCodSymbolBlocks.push_back(CodBlock{});
        uint8_t *p = &st.cod.cCodSymbolBlocks.back()[(count % 32) * 16];
        // Names are cut to 12 characters here; shorter ones leave zeros up to the kind at byte 13.
        size_t length = std::min<size_t>(name.size(), 12);
        p[0] = static_cast<uint8_t>(length);
        std::copy_n(name.begin(), length, p + 1);
        p[13] = symbol.cKind;
        // Only the low 16 bits fit, low byte first: 0x12345 is stored as 45 23.
        p[14] = static_cast<uint8_t>(symbol.cValue);
        p[15] = static_cast<uint8_t>(static_cast<uint32_t>(symbol.cValue) >> 8);
        ++count;
    }
}

void fillCodLongSymbols(AsmState &st, const std::vector<const SymbolEntry *> &sorted)
{
    st.cod.cCodLongSymbolBlocks.clear();
    // Starting as if a block were full makes the first symbol open one; with no symbols there are
    // no blocks.
    size_t used = 512;
    for (const SymbolEntry *entry : sorted) {
        const std::string &name = entry->first;
        const Symbol &symbol = entry->second;
        if (symbol.cKind >= kKindMacroS && symbol.cKind <= kKindMacroC)
            continue;
        // The 7 covers the length byte, the kind, a zero byte and four value bytes. With names of
        // at most 32 characters an entry takes at most 39 bytes.
        size_t size = name.size() + 7;
        // An entry never crosses a block: with 490 bytes used, one of 25 would end at 515, so it
        // opens a new block and the rest of the old one stays zero.
        if (used + size > 512) {
            st.cod.cCodLongSymbolBlocks.push_back(CodBlock{});
            used = 0;
        }
        uint8_t *p = &st.cod.cCodLongSymbolBlocks.back()[used];
        uint32_t value = static_cast<uint32_t>(symbol.cValue);
        p[0] = static_cast<uint8_t>(name.size());
        std::copy(name.begin(), name.end(), p + 1);
        p += 1 + name.size();
        p[0] = symbol.cKind;
        p[1] = 0;
        // The full 32 bits, high byte first, the opposite of the short table: 0x12345 becomes 00
        // 01 23 45.
        p[2] = static_cast<uint8_t>(value >> 24);
        p[3] = static_cast<uint8_t>(value >> 16);
        p[4] = static_cast<uint8_t>(value >> 8);
        p[5] = static_cast<uint8_t>(value);
        used += size;
    }
}

} // namespace

void writeCodSymbolTable(AsmState &st)
{
    // The blocks are only held in st.cod here; buildCodBlocks copies them into the file image, so
    // this must run before it.
    fillCodSymbolTable(st, sortedSymbols(st));
}

void writeCodLongSymbols(AsmState &st)
{
    fillCodLongSymbols(st, sortedSymbols(st));
}

void writeCodSymbols(AsmState &st)
{
    // Both tables list the symbols in the same order: one sort serves both.
    std::vector<const SymbolEntry *> sorted = sortedSymbols(st);
    // Filling changes only st.cod, so the sorted pointers stay valid for both calls.
    fillCodSymbolTable(st, sorted);
    fillCodLongSymbols(st, sorted);
}
