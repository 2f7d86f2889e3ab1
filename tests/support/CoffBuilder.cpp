/*
 * Assembles COFF object images in memory for tests. The calls that add sections, symbols,
 * relocations and line entries fill one Coff model, which keys contents and entries by section
 * name, so later calls must repeat the name given to section(). Aux entries go to the symbol added
 * last, which makes the order of calls matter. image() has the model lay itself out and streams it
 * through a temporary file, while olderImage() computes positions and joins the records itself.
 * The patch and peek functions work on finished bytes.
 */
#include "CoffBuilder.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

#include "ByteCodec.h"

namespace kytest {

CoffBuilder::CoffBuilder()
{
    cCoff.cName = "test.o";
    cCoff.cFileHdr.f_magic = COFF_MAGIC;
    cCoff.cFileHdr.f_opthdr = OPTHSZ;
    cCoff.cOptHdr.magic = OPTMAGIC;
    cCoff.cOptHdr.vstamp = OPTVSTAMP;
    cCoff.cOptHdr.proc_type = 0x2550;
    cCoff.cOptHdr.rom_width_bits = 14;
    cCoff.cOptHdr.ram_width_bits = 8;
}

CoffBuilder &CoffBuilder::name(const std::string &fileName)
{
    cCoff.cName = fileName;
    return *this;
}

CoffBuilder &CoffBuilder::flags(uint16_t fileFlags)
{
    cCoff.cFileHdr.f_flags = fileFlags;
    return *this;
}

CoffBuilder &CoffBuilder::procType(uint32_t code)
{
    cCoff.cOptHdr.proc_type = code;
    return *this;
}

CoffBuilder &CoffBuilder::timestamp(uint32_t seconds)
{
    cTimestamp = seconds;
    return *this;
}

uint32_t CoffBuilder::string(const std::string &text)
{
    uint32_t offset = 0;
    if (cCoff.cStringTbl.findText(text, offset))
        return offset;
    return cCoff.addString(text);
}

void CoffBuilder::setName(scnhdr &header, const std::string &name)
{
    if (name.size() > SYMNMLEN)
        string(name);
    Coff::setName(header, cCoff.cStringTbl, name);
}

int CoffBuilder::section(const std::string &name, uint32_t sFlags, const std::vector<uint8_t> &contents,
                         uint32_t address)
{
    // Numbers run from 1 by counting the names already held. A repeated name still takes a new
    // number but replaces the header stored under it, so both numbers then lead to one header.
    int number = int(cCoff.cScnNum.size()) + 1;
    scnhdr header;
    setName(header, name);
    header.s_paddr = address;
    header.s_vaddr = address;
    header.s_flags = sFlags;
    cCoff.cScnNum[number] = name;
    cCoff.cScnHdr[name] = header;
    // Empty contents leave no raw data entry at all, which olderImage() reads as size 0.
    if (!contents.empty())
        cCoff.cRawData[name] = Data(uint32_t(contents.size()), reinterpret_cast<const char *>(contents.data()));
    return number;
}

int CoffBuilder::bssSection(const std::string &name, uint32_t size, uint32_t address)
{
    int number = section(name, STYP_BSS, {}, address);
    // Built from the size alone: olderImage() takes s_size from it but copies none of its bytes
    // into the file.
    if (size)
        cCoff.cRawData[name] = Data(size);
    return number;
}

// Entries keep the order of the calls. The record type is written ::reloc because inside the class
// the bare name means this method.
void CoffBuilder::reloc(const std::string &section, uint32_t vaddr, uint32_t symndx, uint16_t type, int16_t offset)
{
    ::reloc entry;
    entry.r_vaddr = vaddr;
    entry.r_symndx = symndx;
    entry.r_offset = offset;
    entry.r_type = type;
    cCoff.cRelocInfo[section].push_back(entry);
}

void CoffBuilder::line(const std::string &section, uint32_t srcndx, uint16_t lnno, uint32_t paddr)
{
    coff_lineno entry;
    entry.l_srcndx = srcndx;
    entry.l_lnno = lnno;
    entry.l_paddr = paddr;
    cCoff.cLineInfo[section].push_back(entry);
}

void CoffBuilder::line(const std::string &section, uint32_t srcndx, uint16_t lnno, uint32_t paddr, uint32_t fcnndx)
{
    line(section, srcndx, lnno, paddr);
    coff_lineno &entry = cCoff.cLineInfo[section].back();
    entry.l_flags = LINENO_HASFCN;
    entry.l_fcnndx = fcnndx;
}

uint32_t CoffBuilder::symbol(const std::string &name, uint32_t value, int16_t scnum, uint16_t type, int8_t sclass)
{
    syment entry;
    if (name.size() > SYMNMLEN)
        string(name);
    Coff::setName(entry, cCoff.cStringTbl, name);
    entry.n_value = value;
    entry.n_scnum = scnum;
    entry.n_type = type;
    entry.n_sclass = sclass;
    // auxEntry() finds its owner through this index. Aux entries take up indexes too: in an empty
    // table fileSymbol() fills 0 and 1, so the next symbol gets 2.
    cLastSymbol = uint32_t(cCoff.cSymbolTbl.size());
    cHaveSymbol = true;
    cCoff.cSymbolTbl.push_back(entry);
    // cAuxKind runs parallel to cSymbolTbl, so a push to one needs a push to the other.
    cCoff.cAuxKind.push_back(AUX_NONE);
    return cLastSymbol;
}

uint32_t CoffBuilder::fileSymbol(const std::string &file)
{
    uint32_t index = symbol(".file", 0, N_DEBUG, 0, C_FILE);
    aux_file entry;
    entry.x_offset = string(file);
    aux(entry);
    return index;
}

uint32_t CoffBuilder::auxEntry(const syment &entry)
{
    EXPECT_TRUE(cHaveSymbol) << "an aux entry needs a symbol before it";
    syment &owner = cCoff.cSymbolTbl[cLastSymbol];
    ++owner.n_numaux;
    // The first aux entry gets its kind from the owner, later ones count as AUX_FCN_CALLS. owner
    // must not be used after the push_back below, which may move the table's storage.
    const int kind = owner.n_numaux == 1 ? hasAux(owner) : AUX_FCN_CALLS;
    uint32_t index = uint32_t(cCoff.cSymbolTbl.size());
    cCoff.cSymbolTbl.push_back(entry);
    cCoff.cAuxKind.push_back(kind);
    return index;
}

uint32_t CoffBuilder::rawAux(const std::string &bytes)
{
    unsigned char image[AUXESZ] = {};
    // Longer input is cut at AUXESZ bytes and shorter input keeps the zeros of the array: 4 bytes
    // given leave the last 14 zero.
    std::memcpy(image, bytes.data(), std::min<size_t>(bytes.size(), AUXESZ));
    syment entry;
    decode(image, entry);
    return auxEntry(entry);
}

std::string CoffBuilder::image()
{
    EXPECT_TRUE(cCoff.preWrite());
    // Set after preWrite(), so the builder's value is the one written, whatever that call leaves
    // in the field.
    cCoff.cFileHdr.f_timdat = cTimestamp;
    std::string bytes = streamImage(cCoff);
    EXPECT_EQ(bytes.size(), cCoff.size());
    return bytes;
}

uint32_t rawEntry(Coff &coff, const syment &entry, int kind)
{
    coff.cSymbolTbl.push_back(entry);
    coff.cAuxKind.push_back(kind);
    return uint32_t(coff.cSymbolTbl.size() - 1);
}

std::string streamImage(Coff &coff, int32_t base, long *endPos)
{
    FILE *stream = std::tmpfile();
    EXPECT_NE(stream, nullptr);
    if (!stream)
        return std::string();
    EXPECT_TRUE(coff.write(stream, base));
    // Taken before the seek to the end, since write() may leave the stream somewhere else, and the
    // length below comes from the end of the file.
    if (endPos)
        *endPos = std::ftell(stream);
    std::fseek(stream, 0, SEEK_END);
    std::string bytes(size_t(std::ftell(stream)), '\0');
    std::rewind(stream);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
    std::fclose(stream);
    return bytes;
}

std::string CoffBuilder::writeFile(const std::string &path)
{
    std::string bytes = image();
    FILE *out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr) << path;
    if (out) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return path;
}

void CoffBuilder::gnuLine(const std::string &section, uint32_t symndxOrPaddr, uint16_t lnno)
{
    gnu_lineno entry;
    entry.l_symndx = symndxOrPaddr;
    entry.l_lnno = lnno;
    cGnuLines[section].push_back(entry);
}

// Goes over the sections twice. The first pass only adds up sizes, because relocations, line
// entries and symbols follow all the raw data and their positions depend on the totals; the second
// builds the headers with those positions. With contents of 4 and 6 bytes and three relocations of
// 10 bytes, the relocations start 10 bytes after the raw data does and the line entries 30 bytes
// later.
std::string CoffBuilder::olderImage(uint16_t optHdrSize)
{
    const Coff &c = cCoff;
    std::string headers, raw, relocs, lines, symbols, strings;
    uint32_t scnCount = uint32_t(c.cScnNum.size());
    uint32_t rawPos = FILHSZ + optHdrSize + SCNHSZ * scnCount;
    uint32_t relocCount = 0, lineCount = 0;
    for (const auto &[number, name] : c.cScnNum) {
        auto raws = c.cRawData.find(name);
        relocCount += c.cRelocInfo.count(name) ? uint32_t(c.cRelocInfo.at(name).size()) : 0;
        lineCount += cGnuLines.count(name) ? uint32_t(cGnuLines.at(name).size()) : 0;
        if (raws != c.cRawData.end() && !isBssScn(c.cScnHdr.at(name)))
            rawPos += raws->second.size();
    }
    uint32_t relocPos = rawPos, linePos = relocPos + GNU_RELSZ * relocCount;
    uint32_t symPos = linePos + GNU_LINESZ * lineCount;
    // Back to the first raw byte: the first pass left rawPos at the end of the raw data, where
    // relocPos starts.
    rawPos = FILHSZ + optHdrSize + SCNHSZ * scnCount;
    for (const auto &[number, name] : c.cScnNum) {
        scnhdr header = c.cScnHdr.at(name);
        auto raws = c.cRawData.find(name);
        header.s_size = raws == c.cRawData.end() ? 0 : raws->second.size();
        header.s_scnptr = 0;
        if (header.s_size && !isBssScn(header)) {
            header.s_scnptr = rawPos;
            raw.append(reinterpret_cast<const char *>(raws->second.bytes()), raws->second.size());
            rawPos += header.s_size;
        }
        header.s_nreloc = 0;
        header.s_relptr = 0;
        // A section without relocations keeps a zero count and a zero pointer. r_offset is not
        // copied into the older record.
        if (auto found = c.cRelocInfo.find(name); found != c.cRelocInfo.end() && !found->second.empty()) {
            header.s_nreloc = uint16_t(found->second.size());
            header.s_relptr = relocPos;
            for (const ::reloc &entry : found->second) {
                gnu_reloc old;
                old.r_vaddr = entry.r_vaddr;
                old.r_symndx = entry.r_symndx;
                old.r_type = entry.r_type;
                relocs += recordImage<gnu_reloc, GNU_RELSZ>(old);
                relocPos += GNU_RELSZ;
            }
        }
        header.s_nlnno = 0;
        header.s_lnnoptr = 0;
        if (auto found = cGnuLines.find(name); found != cGnuLines.end() && !found->second.empty()) {
            header.s_nlnno = uint16_t(found->second.size());
            header.s_lnnoptr = linePos;
            for (const gnu_lineno &entry : found->second) {
                lines += recordImage<gnu_lineno, GNU_LINESZ>(entry);
                linePos += GNU_LINESZ;
            }
        }
        headers += recordImage<scnhdr, SCNHSZ>(header);
    }
    for (const syment &entry : c.cSymbolTbl)
        symbols += recordImage<syment, SYMESZ>(entry);
    strings = c.cStringTbl.body();
    std::string length(4, '\0');
    // The length word counts its own 4 bytes, so an empty string table is written as 4.
    putLe32(reinterpret_cast<unsigned char *>(length.data()), uint32_t(4 + strings.size()));

    filehdr file = c.cFileHdr;
    file.f_magic = COFF_MAGIC;
    file.f_nscns = uint16_t(scnCount);
    file.f_timdat = cTimestamp;
    file.f_symptr = c.cSymbolTbl.empty() ? 0 : symPos;
    file.f_nsyms = uint32_t(c.cSymbolTbl.size());
    file.f_opthdr = optHdrSize;
    // The order of these parts has to match the positions computed above, or the header pointers
    // lead to the wrong bytes.
    return recordImage<filehdr, FILHSZ>(file) + std::string(optHdrSize, '\0') + headers + raw + relocs + lines +
        symbols + length + strings;
}

std::vector<uint8_t> words(std::initializer_list<uint16_t> list)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : list) {
        bytes.push_back(uint8_t(w & 0xFF));
        bytes.push_back(uint8_t(w >> 8));
    }
    return bytes;
}

void patch8(std::string &image, size_t offset, uint8_t value)
{
    // ASSERT leaves the function, so an offset outside the image fails the test and changes
    // nothing.
    ASSERT_LT(offset, image.size());
    image[offset] = char(value);
}

void patch16(std::string &image, size_t offset, uint16_t value)
{
    ASSERT_LE(offset + 2, image.size());
    putLe16(reinterpret_cast<unsigned char *>(image.data()) + offset, value);
}

void patch32(std::string &image, size_t offset, uint32_t value)
{
    ASSERT_LE(offset + 4, image.size());
    putLe32(reinterpret_cast<unsigned char *>(image.data()) + offset, value);
}

uint16_t peek16(const std::string &image, size_t offset)
{
    EXPECT_LE(offset + 2, image.size());
    // ASSERT cannot be used in a function that returns a value, so the range is tested again and a
    // bad offset yields 0.
    return offset + 2 <= image.size() ? getLe16(reinterpret_cast<const unsigned char *>(image.data()) + offset) : 0;
}

uint32_t peek32(const std::string &image, size_t offset)
{
    EXPECT_LE(offset + 4, image.size());
    return offset + 4 <= image.size() ? getLe32(reinterpret_cast<const unsigned char *>(image.data()) + offset) : 0;
}

} // namespace kytest
