// Writes the sample program as relocatable objects for a 14-bit device
// (3D1013A), in place of assembler output until the assembler writes
// objects: reset.o (the reset vector), main.o (a counting loop that calls a
// library routine and takes the address of a message) and delay.o (the
// routine, for the sample library).
//
//   mksample <folder>

#include "Coff.h"
#include "UtError.h"
#include "reloctype.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class Object
{
public:
    explicit Object(const std::string &path)
    {
        cCoff.cName = path;
        cCoff.cFileHdr.f_magic = COFF_MAGIC;
        cCoff.cFileHdr.f_opthdr = OPTHSZ;
        cCoff.cOptHdr.magic = OPTMAGIC;
        cCoff.cOptHdr.vstamp = OPTVSTAMP;
        cCoff.cOptHdr.proc_type = 0x5A1B;
        cCoff.cOptHdr.rom_width_bits = 14;
        cCoff.cOptHdr.ram_width_bits = 8;
    }

    // A section of program words, or of bytes for data.
    void section(const std::string &name, uint32_t flags, const std::vector<uint8_t> &bytes, uint32_t address = 0)
    {
        scnhdr header;
        nameIt(header, name);
        header.s_paddr = header.s_vaddr = address;
        header.s_flags = flags;
        cCoff.cScnNum[int(cCoff.cScnNum.size()) + 1] = name;
        cCoff.cScnHdr[name] = header;
        cCoff.cRawData[name] = Data(uint32_t(bytes.size()), reinterpret_cast<const char *>(bytes.data()));
    }
    void code(const std::string &name, const std::vector<uint16_t> &words, uint32_t flags = STYP_TEXT,
              uint32_t address = 0)
    {
        std::vector<uint8_t> bytes;
        for (uint16_t word : words) {
            bytes.push_back(uint8_t(word));
            bytes.push_back(uint8_t(word >> 8));
        }
        section(name, flags, bytes, address);
    }
    uint32_t symbol(const std::string &name, uint32_t value, int16_t section, uint16_t type, int8_t sclass)
    {
        syment entry;
        if (name.size() > SYMNMLEN)
            cCoff.addString(name);
        Coff::setName(entry, cCoff.cStringTbl, name);
        entry.n_value = value;
        entry.n_scnum = section;
        entry.n_type = type;
        entry.n_sclass = sclass;
        return cCoff.addSymbol(entry);
    }
    void file(const std::string &source)
    {
        symbol(".file", 0, N_DEBUG, 0, C_FILE);
        aux_file entry;
        entry.x_offset = cCoff.addString(source);
        cCoff.addAux(entry);
    }
    void function(const std::string &name, uint32_t value, int16_t section)
    {
        symbol(name, value, section, DT_FCN << 4, C_EXT);
        cCoff.addAux(aux_fcn{});
    }
    void reloc(const std::string &section, uint32_t word, uint32_t symbol, uint16_t type)
    {
        ::reloc entry;
        entry.r_vaddr = 2 * word;
        entry.r_symndx = symbol;
        entry.r_type = type;
        cCoff.cRelocInfo[section].push_back(entry);
    }
    void line(const std::string &section, uint32_t symbol, uint16_t number, uint32_t word)
    {
        coff_lineno entry;
        entry.l_srcndx = symbol;
        entry.l_lnno = number;
        entry.l_paddr = word;
        cCoff.cLineInfo[section].push_back(entry);
    }
    // The end of the source file, with the storage class the assembler gives it.
    void end() { symbol(".eof", 0, N_DEBUG, 0, 107); }

    bool write() { return cCoff.preWrite() && cCoff.verify() && cCoff.write(); }

private:
    void nameIt(scnhdr &header, const std::string &name)
    {
        if (name.size() > SYMNMLEN)
            cCoff.addString(name);
        Coff::setName(header, cCoff.cStringTbl, name);
    }

    Coff cCoff;
};

// Opcodes of the 14-bit family with their operands 0.
constexpr uint16_t CALL = 0x2000, GOTO = 0x2800, MOVLW = 0x3000, MOVWF = 0x0080, CLRF = 0x0180, INCF_F = 0x0A80,
                   DECFSZ_F = 0x0B80, RETURN = 0x0008;

bool writeReset(const std::string &folder)
{
    Object o(folder + "/reset.o");
    o.code(".reset", {GOTO}, STYP_TEXT | STYP_ABS, 0);
    o.file("reset.asm");
    const uint32_t start = o.symbol("start", 0, N_UNDEF, 0, C_EXT);
    o.end();
    o.reloc(".reset", 0, start, RELOCT_GOTO);
    return o.write();
}

bool writeMain(const std::string &folder)
{
    Object o(folder + "/main.o");
    // start: clrf counter / loop: call delay, incf counter,f, movlw low msg, goto loop
    o.code(".code", {CLRF, CALL, INCF_F, MOVLW, GOTO});
    o.section(".idata", STYP_DATA, {'H', 'E', 'L', 'L', 'O'});
    o.section(".udata", STYP_BSS, {0});
    o.file("main.asm");
    const uint32_t start = o.symbol("start", 0, 1, DT_FCN << 4, C_EXT);
    const uint32_t loop = o.symbol("loop", 1, 1, 0, C_LABEL);
    const uint32_t msg = o.symbol("msg", 0, 2, 0, C_EXT);
    const uint32_t counter = o.symbol("counter", 0, 3, 0, C_STAT);
    const uint32_t delay = o.symbol("delay", 0, N_UNDEF, 0, C_EXT);
    o.end();
    o.reloc(".code", 0, counter, RELOCT_F);
    o.reloc(".code", 1, delay, RELOCT_CALL);
    o.reloc(".code", 2, counter, RELOCT_F);
    o.reloc(".code", 3, msg, RELOCT_LOW);
    o.reloc(".code", 4, loop, RELOCT_GOTO);
    for (uint16_t word = 0; word < 5; ++word)
        o.line(".code", start, uint16_t(10 + word), word);
    return o.write();
}

bool writeDelay(const std::string &folder)
{
    Object o(folder + "/delay.o");
    // delay: movlw 0xff, movwf dcount / dloop: decfsz dcount,f, goto dloop, return
    o.code("delay_code", {MOVLW | 0xFF, MOVWF, DECFSZ_F, GOTO, RETURN});
    o.section("delay_udata", STYP_BSS, {0});
    o.file("delay.asm");
    o.function("delay", 0, 1);
    const uint32_t dloop = o.symbol("dloop", 2, 1, 0, C_LABEL);
    const uint32_t dcount = o.symbol("dcount", 0, 2, 0, C_STAT);
    o.end();
    o.reloc("delay_code", 1, dcount, RELOCT_F);
    o.reloc("delay_code", 2, dcount, RELOCT_F);
    o.reloc("delay_code", 3, dloop, RELOCT_GOTO);
    return o.write();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksample <folder>\n");
        return 1;
    }
    const std::string folder = argv[1];
    return writeReset(folder) && writeMain(folder) && writeDelay(folder) ? 0 : 1;
}
