#ifndef KY_ARFILE_H
#define KY_ARFILE_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>

class Coff;

// The 280-byte header in front of every member of a library file. Every
// field is text in single bytes, so the record has no byte order and no
// padding; it is still copied field by field, never cast from the file.
struct ar_hdr
{
    char ar_name[256]; // member name, ended by "/" and padded with blanks
    char ar_date[12];  // f_timdat as decimal text and "l", NUL padded
    char ar_size[10];  // image length as decimal text and "l", NUL padded
    char ar_fmag[2];   // grave accent, line feed
};

// One library file in memory: its name, the member objects it owns, and the
// member that defines each external symbol.
class Archive
{
public:
    static const char magic[9];          // "!<arch>\n", 8 bytes without its NUL
    static const uint32_t magicSize = 8;
    static const uint32_t headerSize = 280;

    Archive();
    Archive(const Archive &other);
    Archive &operator=(const Archive &other);
    ~Archive();

    // Replaces this library by a deep copy of the other and rebuilds the map.
    void init(const Archive &other);

    // Reads a library file; null after reporting why. The caller takes the
    // result into a unique_ptr at once; read() does that itself.
    static Archive *make(const std::string &name);
    static std::unique_ptr<Archive> read(const std::string &name);

    // Writes the library to cName through a temporary file in its folder, so
    // a failure leaves an existing library as it was. Every member is laid
    // out afresh (its f_timdat kept) before it is written.
    bool write();

    // Rebuilds cSymbols from the members; false when a symbol has more than
    // one external definition (each is reported, the first definer stays).
    bool makeSymbols();

    // Lookups by the index cSymbols, which every change of the members keeps
    // current: no query walks the member list.
    bool hasExtDefinition(const std::string &symbol) const;
    // The member defining the symbol, read only and still the library's;
    // null when no member defines it.
    const Coff *definer(const std::string &symbol) const;
    // A new copy of the member defining the symbol, which the caller takes
    // into a unique_ptr at once; null when no member defines it.
    Coff *getCoff(const std::string &symbol) const;

    // Developer dump of the map and of every member.
    void print(std::ostream &out) const;

    // Member bookkeeping that keeps cSymbols current: a new member's
    // definitions enter it (an earlier definer keeps a name), and those of a
    // removed or replaced member leave it, a later definer taking over.
    // Definitions whose long names do not resolve stay out until
    // makeSymbols, which reports them. Members are found by memberName of
    // their cName.
    Coff *findMember(const std::string &name) const;
    // Appends the member.
    void addMember(std::unique_ptr<Coff> coff);
    // Puts the new member in place of the one of that name, which goes; false
    // when there is none, and then `coff` is left as it was.
    bool replaceMember(const std::string &name, std::unique_ptr<Coff> &&coff);
    // Removes the member of that name; false when there is none.
    bool removeMember(const std::string &name);

    // The name a member is stored and compared by: the text after the last
    // "/" or "\", since the header ends a name at "/".
    static std::string memberName(const std::string &name);
    // False for names no member can carry: empty, "." and "..".
    static bool isValidMemberName(const std::string &name);

    // Header fields, read and filled exactly within their bounds.
    static std::string getName(const ar_hdr &header);
    static void setName(ar_hdr &header, const std::string &name);
    static uint32_t getDate(const ar_hdr &header);
    static uint32_t getSize(const ar_hdr &header);
    static void setDate(ar_hdr &header, uint32_t date);
    static void setSize(ar_hdr &header, uint32_t size);
    static void setMagic(ar_hdr &header);

    // The header's 280 bytes in file order, and back.
    static void encodeHeader(const ar_hdr &header, unsigned char *bytes);
    static void decodeHeader(const unsigned char *bytes, ar_hdr &header);

    std::string cName;
    std::list<std::unique_ptr<Coff>> cCoffs;  // in file order
    std::map<std::string, Coff *> cSymbols;   // points into cCoffs, owns nothing

private:
    void clear();
    // Enters the member's definitions that no earlier entry holds.
    void indexSymbolsOf(Coff *coff);
    // Rebuilds cSymbols from all members, first definer first, silently.
    void reindexSymbols();
};

#endif
