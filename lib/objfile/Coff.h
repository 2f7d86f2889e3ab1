#ifndef KY_COFF_H
#define KY_COFF_H

// One object file in memory. The members are public: the linker, the
// converters, the disassembler and the librarian read and change them
// directly; the member functions are the operations several tools share.
//
// The source is split by phase: Coff.cpp (the model and its helpers),
// CoffRead.cpp (make), CoffWrite.cpp (preWrite, size, fixupAuxFcns, write),
// CoffVerify.cpp (verify) and CoffPrint.cpp (print and the record printers).

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CoffFile.h"
#include "Data.h"
#include "StringTbl.h"
#include "TableAlloc.h"

class FileImage;
struct CoffLayout;

class Coff
{
public:
    // The kind of a section, derived from the kind bits of s_flags.
    enum ScnType { none = 0, text = 1, data = 2, bss = 3, romdata = 4, actrec = 5 };

    // String-table offset to string. The keys are the offsets the writer's
    // packing gives: the lowest is 4, each next one the previous plus the
    // previous string's length plus 1; no string is empty. Copies share the
    // strings until one of them changes.
    using StringTbl = ::StringTbl;

    // The decoded tables. A reader places them in one block of its own (see
    // TableAlloc.h); they are vectors all the same, and a copy lives on the
    // heap.
    using SymbolTbl = Table<syment>;
    using AuxKindTbl = Table<int>;
    using RelocList = Table<reloc>;
    using LineList = Table<coff_lineno>;

    std::string cName;                                           // file name; every message names it
    filehdr cFileHdr;                                            // all zero until someone sets it
    opthdr cOptHdr;                                              // all zero until someone sets it
    std::map<int, std::string> cScnNum;                          // section number (1 to S) to name
    std::map<std::string, scnhdr> cScnHdr;                       // section headers by name
    std::map<std::string, Data> cRawData;                        // contents by section name
    std::map<std::string, RelocList> cRelocInfo;                 // relocations by section name, file order
    std::map<std::string, LineList> cLineInfo;                   // line numbers by section name, file order
    SymbolTbl cSymbolTbl;                                        // every 18-byte entry, aux entries in place
    AuxKindTbl cAuxKind;                                         // AuxKind of each entry of cSymbolTbl
    StringTbl cStringTbl;

    // One numbered section and where its parts are held: null where the
    // model has no entry for it.
    struct ScnRef
    {
        int number = 0;
        const std::string *name = nullptr;
        scnhdr *header = nullptr;
        Data *contents = nullptr;
        RelocList *relocs = nullptr;
        LineList *lines = nullptr;
    };
    // The sections in number order, so no lookup walks number to name to
    // map. Rebuilt by the reader, by preWrite, by copying and by reindex();
    // whoever adds or removes sections or map entries calls reindex().
    // write() and size() trust the index that preWrite left while the
    // sections and the maps' sizes are still the same.
    std::vector<ScnRef> cScnIndex;

    Coff();
    Coff(const Coff &other);
    Coff &operator=(const Coff &other);
    ~Coff();

    // Replaces every member with a copy of the other's. Contents and string
    // table are shared until one side changes them, so this costs no more
    // than copying the headers and the record lists.
    void init(const Coff &other);

    // Adds a string to cStringTbl at the next offset and returns the offset:
    // the one place that applies the table's packing rule.
    uint32_t addString(std::string_view text) { return cStringTbl.add(text); }

    // Appends a symbol's own entry to cSymbolTbl, with kind 0 in cAuxKind;
    // returns its index. Its n_numaux may already count the aux entries that
    // addAux appends next, or be 0 and grow with each of them.
    uint32_t addSymbol(const syment &entry);
    // Appends an aux entry to the last symbol, with the kind the reader gives
    // it (hasAux of the symbol for the first, 10 for every further one); the
    // symbol's n_numaux grows when it does not count the entry yet. Returns
    // the entry's index. There must be a symbol before it.
    uint32_t addAux(const syment &entry);
    template <class Aux>
    uint32_t addAux(const Aux &entry)
    {
        return addAux(asSyment(entry));
    }

    // Rebuilds cScnIndex from the maps; adds nothing to them.
    void reindex() { indexSections(); }
    // The section of that number, or null.
    const ScnRef *section(int number) const;

    // --- Names by the long-name rule ----------------------------------------
    // True when the name lives in the string table.
    static bool needsString(const scnhdr &header);
    static bool needsString(const syment &entry);
    // A long name whose offset is no key of the table ends the program.
    static std::string getName(const scnhdr &header, const StringTbl &strings);
    static std::string getName(const syment &entry, const StringTbl &strings);
    static std::string getName(const aux_file &entry, const StringTbl &strings);
    // The same names as views: into the string table or into the entry's
    // name field, valid while both stay unchanged. Same failures.
    static std::string_view nameView(const scnhdr &header, const StringTbl &strings);
    static std::string_view nameView(const syment &entry, const StringTbl &strings);
    // A long name must already be in the table (lowest offset wins); one that
    // is not ends the program. The name must not be empty.
    static void setName(scnhdr &header, const StringTbl &strings, const std::string &name);
    static void setName(syment &entry, const StringTbl &strings, const std::string &name);

    // --- Section kind and placement -----------------------------------------
    static ScnType getScnType(const scnhdr &header);
    static bool isAbs(const scnhdr &header);
    static bool isShared(const scnhdr &header);
    static bool isOverlay(const scnhdr &header);
    static bool isAccess(const scnhdr &header);
    // Replaces s_flags; the overlay bit is never set and an old one is lost.
    static void setScnFlags(scnhdr &header, ScnType type, bool absolute, bool shared, bool access);

    // --- External symbols ----------------------------------------------------
    static bool isExtDefinition(const syment &entry);
    static bool isExtReference(const syment &entry);

    // --- Reading --------------------------------------------------------------
    // A new object, or null after the failure has been reported through Error.
    static std::unique_ptr<Coff> read(const std::string &name);
    // Reads the image that starts at `base` in an open binary stream (a library
    // member in place); every stored position counts from `base`. The stream's
    // position is not restored.
    static std::unique_ptr<Coff> read(FILE *stream, int32_t base, const std::string &name);
    // Reads the image that starts at `base` of a file held in memory; the
    // object's contents share the image.
    static std::unique_ptr<Coff> read(std::shared_ptr<const FileImage> image, uint64_t base,
                                      const std::string &name);
    // The same, for callers that take the result into a unique_ptr at once.
    static Coff *make(const std::string &name);
    static Coff *make(FILE *stream, int32_t base, const std::string &name);

    // --- Writing --------------------------------------------------------------
    // Lays the model out: counts, positions, time stamp, magic and the line
    // pointers of aux_fcn entries. False, after reporting, when a count does
    // not fit its 16-bit field or the image would reach 4 GiB; the model is
    // then left unchanged.
    bool preWrite();
    // The length of the image write() would write now; changes nothing.
    // Counted in 64 bits: write() refuses an image that reaches 4 GiB.
    uint64_t size() const;
    // The next-to-last step of preWrite().
    void fixupAuxFcns();
    // Writes the image to the file cName. On failure no file is left behind
    // and an older file of that name stays as it was.
    bool write();
    // Writes the image at `base` of an open binary stream.
    bool write(FILE *stream, int32_t base);

    // --- Verification and dump ------------------------------------------------
    // Checks every cross reference; reports each fault; changes nothing.
    bool verify() const;
    // The readable dump. Adds an empty header and empty lists for numbered
    // sections that lack them.
    void print(std::ostream &out);

private:
    // The counts of the model when preWrite left cScnIndex complete: every
    // numbered section with all four entries.
    struct IndexShape
    {
        size_t sections = 0, headers = 0, contents = 0, relocs = 0, lines = 0;
        bool operator==(const IndexShape &) const = default;
    };

    // Rebuilds cScnIndex: each map is walked once beside the names in
    // order, so no name is searched for. Adds nothing to the maps.
    void indexSections();
    // An index made now, for a const caller; adds nothing.
    std::vector<ScnRef> currentIndex() const;
    // Gives every section of the current index that lacks contents,
    // relocations or line numbers empty ones, and with `headers` a header.
    void completeIndex(bool headers);
    // True when cScnIndex is still the complete one preWrite left: the same
    // sections, by number and name, and maps of the same sizes. Whoever
    // changes the maps otherwise calls reindex(), which drops it.
    bool indexIsComplete() const;
    IndexShape shapeNow() const;
    // False, after reporting under `location`, when a count does not fit
    // its 16-bit field in the file or the image would reach 4 GiB. Walks
    // cScnIndex, which must be current. With `layout`, sets it to where
    // every part of the image starts.
    bool checkCounts(const char *location, CoffLayout *layout = nullptr) const;
    // Makes cScnIndex current for writing: the complete one preWrite left,
    // or one rebuilt without adding anything.
    void indexForWrite();
    // fixupAuxFcns on a current index.
    void fixupIndexedAuxFcns();
    // fixupAuxFcns when its trace is on.
    void fixupAuxFcnsTraced();
    // Writes the image, of `imageLength` bytes by a current layout.
    bool writeImage(FILE *stream, int32_t base, uint64_t imageLength);

    bool cIndexComplete = false;  // cScnIndex as preWrite left it, with cCompleteShape
    IndexShape cCompleteShape;
};

// The record printers of the dump text; each writes one record and a line end.
void print(const filehdr &r, std::ostream &out);
void print(const opthdr &r, std::ostream &out);
void print(const scnhdr &r, std::ostream &out);
void print(const reloc &r, std::ostream &out);
void print(const gnu_lineno &r, std::ostream &out);
void print(const coff_lineno &r, std::ostream &out);
void print(const syment &r, std::ostream &out);
void print(const aux_file &r, std::ostream &out);
void print(const aux_scn &r, std::ostream &out);
void print(const aux_tag &r, std::ostream &out);
void print(const aux_eos &r, std::ostream &out);
void print(const aux_fcn &r, std::ostream &out);
void print(const aux_arr &r, std::ostream &out);
void print(const aux_eobf &r, std::ostream &out);
void print(const aux_bobf &r, std::ostream &out);
void print(const aux_var &r, std::ostream &out);
void print(const aux_field &r, std::ostream &out);
void print(const aux_fcn_calls &r, std::ostream &out);

#endif
