#ifndef KY_TEST_COFFBUILDER_H
#define KY_TEST_COFFBUILDER_H

// Builds object files for tests on top of the Coff model: sections with
// contents, relocations and line numbers, symbols with aux entries, the
// string table; then the file image, laid out by the real writer, which a
// test may corrupt with byte patches so that the reader of the test sees
// the fault.
//
//   kytest::CoffBuilder b;
//   b.section(".code", STYP_TEXT, {0x01, 0x02});
//   uint32_t main = b.symbol("_main", 0, 1, DT_FCN << 4, C_EXT);
//   b.aux(aux_fcn{});
//   b.reloc(".code", 0, main, RELOCT_CALL);
//   std::string image = b.image();
//   kytest::patch32(image, kytest::CoffBuilder::scnhdrOffset(1) + 16, 0xFFFFFFFF);

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Coff.h"

namespace kytest {

class CoffBuilder
{
public:
    // A model in the current layout: f_opthdr 16, optional header magic
    // 0x5678, vstamp 1, processor type 0x2550, widths 14 and 8, time stamp 0.
    CoffBuilder();

    // The model itself, for anything the helpers below do not cover.
    Coff &coff() { return cCoff; }
    const Coff &coff() const { return cCoff; }

    CoffBuilder &name(const std::string &fileName);
    CoffBuilder &flags(uint16_t fileFlags);
    CoffBuilder &procType(uint32_t code);
    // The time stamp image() and olderImage() write in place of the clock.
    CoffBuilder &timestamp(uint32_t seconds);

    // Adds a string to the string table at the next free offset, or finds it
    // there already; returns its offset.
    uint32_t string(const std::string &text);

    // Adds a section with the next number (returned) and its contents. A
    // name longer than 8 characters goes to the string table.
    int section(const std::string &name, uint32_t sFlags, const std::vector<uint8_t> &contents = {},
                uint32_t address = 0);
    // An uninitialised-data section of `size` bytes.
    int bssSection(const std::string &name, uint32_t size, uint32_t address = 0);

    void reloc(const std::string &section, uint32_t vaddr, uint32_t symndx, uint16_t type, int16_t offset = 0);
    // A line entry; with fcnndx given, l_flags gets the valid-function bit.
    void line(const std::string &section, uint32_t srcndx, uint16_t lnno, uint32_t paddr);
    void line(const std::string &section, uint32_t srcndx, uint16_t lnno, uint32_t paddr, uint32_t fcnndx);

    // Adds a symbol's own entry; returns its symbol-table index. A name
    // longer than 8 characters goes to the string table.
    uint32_t symbol(const std::string &name, uint32_t value, int16_t scnum, uint16_t type, int8_t sclass);
    // A ".file" symbol with its aux_file entry naming `file`.
    uint32_t fileSymbol(const std::string &file);
    // Appends an aux entry to the last symbol: counts it in n_numaux and
    // gives it the kind the reader would give it. Returns its index.
    template <class Aux>
    uint32_t aux(const Aux &entry)
    {
        return auxEntry(asSyment(entry));
    }
    // An aux entry given as its raw bytes (at most 18, zero-filled).
    uint32_t rawAux(const std::string &bytes);

    // The file image in the current layout: preWrite() then write(), with
    // f_timdat set to the builder's time stamp. Fails the test on error.
    std::string image();
    // The same image written to a file; returns its path.
    std::string writeFile(const std::string &path);

    // Line entries of the older layout, kept beside the model; olderImage()
    // writes them in place of the model's line numbers.
    void gnuLine(const std::string &section, uint32_t symndxOrPaddr, uint16_t lnno);
    // The image in the older layout: f_opthdr `optHdrSize` bytes of zeros in
    // place of the optional header, 10-byte relocations (r_type in their
    // type field), the gnuLine entries, the symbol table and string table as
    // the model holds them (old-style aux_file entries come from rawAux).
    std::string olderImage(uint16_t optHdrSize = 0);

    // Where the header of section n (counted from 1) lies in an image laid
    // out by image(); the other positions are in the model after image().
    static uint32_t scnhdrOffset(int number) { return FILHSZ + OPTHSZ + SCNHSZ * uint32_t(number - 1); }

private:
    uint32_t auxEntry(const syment &entry);
    void setName(scnhdr &header, const std::string &name);

    Coff cCoff;
    uint32_t cTimestamp = 0;
    uint32_t cLastSymbol = 0;
    bool cHaveSymbol = false;
    std::map<std::string, std::vector<gnu_lineno>> cGnuLines;
};

// Raw mode, for models that break the format's rules on purpose: appends
// the entry to the symbol table with exactly the kind given, deriving and
// counting nothing (n_numaux stays as the entries hold it). Returns the
// entry's index.
uint32_t rawEntry(Coff &coff, const syment &entry, int kind);
template <class Aux>
uint32_t rawEntry(Coff &coff, const Aux &aux, int kind)
{
    return rawEntry(coff, asSyment(aux), kind);
}

// The bytes Coff::write(stream, base) gives for the model as it stands,
// without a layout pass; `endPos` receives where the write left the stream.
std::string streamImage(Coff &coff, int32_t base = 0, long *endPos = nullptr);

// Program words as little-endian section contents.
std::vector<uint8_t> words(std::initializer_list<uint16_t> list);

// Byte patches for corrupt files.
void patch8(std::string &image, size_t offset, uint8_t value);
void patch16(std::string &image, size_t offset, uint16_t value);
void patch32(std::string &image, size_t offset, uint32_t value);
uint16_t peek16(const std::string &image, size_t offset);
uint32_t peek32(const std::string &image, size_t offset);

// The little-endian image of one record, for building odd files by hand.
template <class Record, uint32_t Size>
std::string recordImage(const Record &record)
{
    unsigned char bytes[Size];
    encode(record, bytes);
    return std::string(reinterpret_cast<const char *>(bytes), Size);
}

} // namespace kytest

#endif
