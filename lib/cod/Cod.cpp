// The COD records: construction, copying and their on-file images.

#include "Cod.h"

#include <algorithm>
#include <cstring>

#include "CodBytes.h"
#include "UtAssert.h"

// Turns debug records into their byte images and back, with every field placed at a hand-written
// offset so that struct padding and host byte order play no part. The caller owns the target
// buffer; each encode writes at the pointer it is given, and the fixed-size records have a decode
// that mirrors it offset for offset, so the two must change together. Text is held as a length
// byte plus an array that need not end in zero, and decoding clamps that length before it is used.
// Long symbols and debug messages vary in size, so their size() must agree with what encode
// writes. The name table relies on position: entry 46 is "address", matching COD_ADDRESS.
const char *const SymbolNames[COD_LAST_SYMBOL_TYPE + 1] = {
    "a_reg", "x_reg", "c_short", "c_long", "c_ushort", "c_ulong", "c_pointer", "c_upointer", "table", "m_byte",
    "m_boolean", "m_index", "byte_array", "u_byte_array", "word_array", "u_word_array", "func_void_none",
    "func_void_byte", "func_void_twobyte", "func_void_long", "func_void_undef", "func_int_none", "func_int_byte",
    "func_int_twobyte", "func_int_long", "func_int_undef", "func_long_none", "func_long_byte", "func_long_twobyte",
    "func_long_long", "func_long_undef", "pfun_void_none", "pfun_void_byte", "pfun_void_twobyte", "pfun_void_long",
    "pfun_void_undef", "pfun_int_none", "pfun_int_byte", "pfun_int_twobyte", "pfun_int_long", "pfun_int_undef",
    "pfun_long_none", "pfun_long_byte", "pfun_long_twobyte", "pfun_long_long", "pfun_long_undef", "address",
    "constant", "bad_und", "br_und", "upper_und", "byte_und", "add_und", "m_keyword", "add_mi_und", "c_vector",
    "port_w", "port_r", "port_rw", "port_rmw", "endif", "exundef", "macro_s", "macro_a", "macro_c", "c_keyword",
    "c_void", "c_enum", "c_typedef1", "c_utypedef1", "c_typedef2", "c_utypedef2", "cp_typedef1", "cp_utypedef1",
    "cp_typedef2", "cp_utypedef2", "c_struct", "i_struct", "l_const", "s_short", "s_ushort", "s_long", "s_ulong",
    "sa_short", "sa_ushort", "sa_long", "sa_ulong", "sp_short", "sp_ushort", "sp_long", "sp_ulong", "FixedPointer",
    "PointerFunction", "cc_reg", "PtrF_void_none", "PtrF_void_byte", "PtrF_void_twobyte", "PtrF_void_long",
    "PtrF_void_undef", "PtrF_int_none", "PtrF_int_byte", "PtrF_int_twobyte", "PtrF_int_long", "PtrF_int_undef",
    "PtrF_long_none", "PtrF_long_byte", "PtrF_long_twobyte", "PtrF_long_long", "PtrF_long_undef", "PfAR_void_none",
    "PfAR_void_byte", "PfAR_void_twobyte", "PfAR_void_long", "PfAR_void_undef", "PfAR_int_none", "PfAR_int_byte",
    "PfAR_int_twobyte", "PfAR_int_long", "PfAR_int_undef", "PfAR_long_none", "PfAR_long_byte", "PfAR_long_twobyte",
    "PfAR_long_long", "PfAR_long_undef", "FWDlit", "PFunc", "mgoto", "mcgoto", "mcgoto2", "mcgoto3", "mcgoto4",
    "mcgoto74", "mcgoto17", "mccall17", "mcall", "mc_call", "res_word", "local", "unknown", "varlabel", "c_extern",
    "global", "segment", "Bankaddr", "bit_0", "bit_1", "bit_2", "bit_3", "bit_4", "bit_5", "bit_6", "bit_7"};

using namespace codbytes;

namespace {

// Takes capacity + 1 bytes at the target: the length, then the whole field. Bytes past the length
// are written too, so they survive a decode and encode of a directory.
void putText(unsigned char *at, int8_t length, const char *field, int capacity)
{
    at[0] = static_cast<unsigned char>(length);
    std::memcpy(at + 1, field, size_t(capacity));
}

void getText(const unsigned char *at, int8_t &length, char *field, int capacity)
{
    // The stored byte is taken as unsigned, so 0xFF counts as 255 and becomes the capacity, 63 for
    // Source, rather than -1.
    length = clampLength(at[0], uint32_t(capacity));
    std::memcpy(field, at + 1, size_t(capacity));
}

} // namespace

// ---- Block

Block::Block()
{
    clear();
}

void Block::clear()
{
    std::memset(cBytes, 0, sizeof cBytes);
}

// ---- Directory

Directory::Directory()
{
    // The members have no initializers of their own, so each one has to be set here, or encode
    // would write indeterminate bytes. A field added to the class also needs a line in init,
    // encode and decode.
    std::memset(Index, 0, sizeof Index);
    SourceLen = 0;
    std::memset(Source, 0, sizeof Source);
    DateLen = 0;
    std::memset(Date, 0, sizeof Date);
    Time = 0;
    VersionLen = 0;
    std::memset(Version, 0, sizeof Version);
    CompilerLen = 0;
    std::memset(Compiler, 0, sizeof Compiler);
    NoticeLen = 0;
    std::memset(Notice, 0, sizeof Notice);
    SymTab = SymEnd = NamTab = NamEnd = LineTab = LineEnd = 0;
    AddrSize = 0;
    HighAddr = NextDir = MemMapOfs = MemMapEnd = LocalVars = LocalEnd = 0;
    // The one field that does not start at zero; decode replaces it with whatever the block holds.
    CodType = 1;
    ProcessorLen = 0;
    std::memset(Processor, 0, sizeof Processor);
    LSymTab = LSymEnd = MessTab = MessEnd = 0;
    IsExtended = 0;
    std::memset(Spare, 0, sizeof Spare);
}

Directory::Directory(const Directory &other)
{
    init(other);
}

Directory &Directory::operator=(const Directory &other)
{
    // init copies with memcpy, which does not allow overlapping source and target, so
    // self-assignment has to stop here. Code that calls init directly must pass a different
    // object.
    if (this != &other)
        init(other);
    return *this;
}

// Copies whole arrays, not just the part their lengths cover, so a copy encodes to the same 512
// bytes as its source.
void Directory::init(const Directory &other)
{
    std::memcpy(Index, other.Index, sizeof Index);
    SourceLen = other.SourceLen;
    std::memcpy(Source, other.Source, sizeof Source);
    DateLen = other.DateLen;
    std::memcpy(Date, other.Date, sizeof Date);
    Time = other.Time;
    VersionLen = other.VersionLen;
    std::memcpy(Version, other.Version, sizeof Version);
    CompilerLen = other.CompilerLen;
    std::memcpy(Compiler, other.Compiler, sizeof Compiler);
    NoticeLen = other.NoticeLen;
    std::memcpy(Notice, other.Notice, sizeof Notice);
    SymTab = other.SymTab;
    SymEnd = other.SymEnd;
    NamTab = other.NamTab;
    NamEnd = other.NamEnd;
    LineTab = other.LineTab;
    LineEnd = other.LineEnd;
    AddrSize = other.AddrSize;
    HighAddr = other.HighAddr;
    NextDir = other.NextDir;
    MemMapOfs = other.MemMapOfs;
    MemMapEnd = other.MemMapEnd;
    LocalVars = other.LocalVars;
    LocalEnd = other.LocalEnd;
    CodType = other.CodType;
    ProcessorLen = other.ProcessorLen;
    std::memcpy(Processor, other.Processor, sizeof Processor);
    LSymTab = other.LSymTab;
    LSymEnd = other.LSymEnd;
    MessTab = other.MessTab;
    MessEnd = other.MessEnd;
    IsExtended = other.IsExtended;
    std::memcpy(Spare, other.Spare, sizeof Spare);
}

void Directory::setText(char *field, int8_t &length, int capacity, const std::string &text)
{
    // With a capacity of 7, "abcdefghij" is stored as "abcdefg" with length 7. Text that fills the
    // field leaves no closing zero, so readers must go by the length. The capacity must not exceed
    // 127, the most the signed length can hold.
    const size_t count = std::min(text.size(), size_t(capacity));
    // Clearing first keeps the tail of a longer earlier text from reaching the file.
    std::memset(field, 0, size_t(capacity));
    std::memcpy(field, text.data(), count);
    length = static_cast<int8_t>(count);
}

// Writes all 512 bytes of the block without gaps, so the target need not be cleared first. Each
// offset is the previous one plus that field's size: Source takes 1 + 63 bytes from 256, which
// puts Date at 320.
void Directory::encode(unsigned char *b) const
{
    // 128 entries of two bytes fill offsets 0 to 255; the last one sits at 254.
    for (int k = 0; k < INDEX_ENTRIES; ++k)
        putS16(b + 2 * k, Index[k]);
    putText(b + 256, SourceLen, Source, SOURCE_SIZE);
    putText(b + 320, DateLen, Date, DATE_SIZE);
    putS16(b + 328, Time);
    putText(b + 330, VersionLen, Version, VERSION_SIZE);
    putText(b + 350, CompilerLen, Compiler, COMPILER_SIZE);
    putText(b + 362, NoticeLen, Notice, NOTICE_SIZE);
    putS16(b + 426, SymTab);
    putS16(b + 428, SymEnd);
    putS16(b + 430, NamTab);
    putS16(b + 432, NamEnd);
    putS16(b + 434, LineTab);
    putS16(b + 436, LineEnd);
    // A single byte, which is why the 16-bit fields from here to CodType sit at odd offsets,
    // starting with 439.
    b[438] = static_cast<unsigned char>(AddrSize);
    putS16(b + 439, HighAddr);
    putS16(b + 441, NextDir);
    putS16(b + 443, MemMapOfs);
    putS16(b + 445, MemMapEnd);
    putS16(b + 447, LocalVars);
    putS16(b + 449, LocalEnd);
    putS16(b + 451, CodType);
    putText(b + 453, ProcessorLen, Processor, PROCESSOR_SIZE);
    putS16(b + 462, LSymTab);
    putS16(b + 464, LSymEnd);
    putS16(b + 466, MessTab);
    putS16(b + 468, MessEnd);
    b[470] = static_cast<unsigned char>(IsExtended);
    // 512 - 471 gives 41 bytes, one fewer than Spare holds. Using sizeof Spare here would write
    // past the end of the block.
    std::memcpy(b + 471, Spare, COD_BLOCK_SIZE - 471);
}

// Reads the offsets that encode writes. Only the text lengths are brought into range; block
// numbers and index entries are taken as stored, negative ones included, so their users must check
// them.
void Directory::decode(const unsigned char *b)
{
    for (int k = 0; k < INDEX_ENTRIES; ++k)
        Index[k] = getS16(b + 2 * k);
    getText(b + 256, SourceLen, Source, SOURCE_SIZE);
    getText(b + 320, DateLen, Date, DATE_SIZE);
    Time = getS16(b + 328);
    getText(b + 330, VersionLen, Version, VERSION_SIZE);
    getText(b + 350, CompilerLen, Compiler, COMPILER_SIZE);
    getText(b + 362, NoticeLen, Notice, NOTICE_SIZE);
    SymTab = getS16(b + 426);
    SymEnd = getS16(b + 428);
    NamTab = getS16(b + 430);
    NamEnd = getS16(b + 432);
    LineTab = getS16(b + 434);
    LineEnd = getS16(b + 436);
    AddrSize = static_cast<int8_t>(b[438]);
    HighAddr = getS16(b + 439);
    NextDir = getS16(b + 441);
    MemMapOfs = getS16(b + 443);
    MemMapEnd = getS16(b + 445);
    LocalVars = getS16(b + 447);
    LocalEnd = getS16(b + 449);
    CodType = getS16(b + 451);
    getText(b + 453, ProcessorLen, Processor, PROCESSOR_SIZE);
    LSymTab = getS16(b + 462);
    LSymEnd = getS16(b + 464);
    MessTab = getS16(b + 466);
    MessEnd = getS16(b + 468);
    IsExtended = static_cast<int8_t>(b[470]);
    // The copy below fills 41 of the 42 bytes, so the last one needs clearing when the object is
    // reused.
    std::memset(Spare, 0, sizeof Spare);
    std::memcpy(Spare, b + 471, COD_BLOCK_SIZE - 471);
}

// ---- Symbol

Symbol::Symbol() : NameLen(0), SymbolType(0), SymbolValue(0)
{
    std::memset(Name, 0, sizeof Name);
}

// The name may have at most 12 characters and is not cut to fit. One of exactly 12 fills the array
// and leaves no closing zero. Starting from the default constructor zeroes the bytes behind a
// shorter name.
Symbol::Symbol(const std::string &name, SymbolTypes type, int16_t value) : Symbol()
{
    const size_t len = name.size();
    KY_ASSERT(len <= MAX_LENGTH);
    std::memcpy(Name, name.data(), len);
    NameLen = static_cast<int8_t>(len);
    SymbolType = type;
    SymbolValue = value;
}

Symbol::Symbol(const Symbol &other) : Symbol()
{
    *this = other;
}

Symbol &Symbol::operator=(const Symbol &other)
{
    // Without this return, the memset below would wipe the name before it could be copied from
    // itself.
    if (this == &other)
        return *this;
    NameLen = other.NameLen;
    std::memset(Name, 0, sizeof Name);
    // NameLen is a public field and may hold any signed byte. Zero or less copies nothing, and
    // anything above 12 copies 12, though NameLen itself is kept as it was.
    if (NameLen > 0)
        std::memcpy(Name, other.Name, std::min<size_t>(size_t(NameLen), MAX_LENGTH));
    SymbolType = other.SymbolType;
    SymbolValue = other.SymbolValue;
    return *this;
}

std::string Symbol::name() const
{
    // The length is capped to the array here, and fieldText handles the rest: a negative length
    // gives an empty string, and a zero byte ends the name early.
    return fieldText(Name, std::min<int>(NameLen, int(MAX_LENGTH)));
}

// Fills the 16-byte slot completely: length at 0, name at 1 to 12, type at 13, value at 14 and 15.
void Symbol::encode(unsigned char *slot) const
{
    slot[0] = static_cast<unsigned char>(NameLen);
    std::memcpy(slot + 1, Name, MAX_LENGTH);
    slot[13] = SymbolType;
    putS16(slot + 14, SymbolValue);
}

// Unlike a directory's text, only the bytes the length covers are kept. A stored length of 20
// becomes 12; with a length of 3, the nine bytes behind the name are dropped and would be encoded
// as zeros.
void Symbol::decode(const unsigned char *slot)
{
    NameLen = clampLength(slot[0], MAX_LENGTH);
    std::memset(Name, 0, sizeof Name);
    std::memcpy(Name, slot + 1, size_t(NameLen));
    SymbolType = slot[13];
    SymbolValue = getS16(slot + 14);
}

// ---- SourceName

SourceName::SourceName() : FileNameLen(0)
{
    std::memset(FileName, 0, sizeof FileName);
}

SourceName::SourceName(const std::string &name) : SourceName()
{
    const size_t len = name.size();
    // Stricter than Symbol: at most 62 characters, so a name set here always has a zero behind it.
    // A decoded name may use all 63 and have none.
    KY_ASSERT(len < MAX_LENGTH);
    std::memcpy(FileName, name.data(), len);
    FileNameLen = static_cast<int8_t>(len);
}

SourceName::SourceName(const SourceName &other) : SourceName()
{
    *this = other;
}

SourceName &SourceName::operator=(const SourceName &other)
{
    // As in Symbol, clearing the array would destroy the source when both are the same object.
    if (this == &other)
        return *this;
    FileNameLen = other.FileNameLen;
    std::memset(FileName, 0, sizeof FileName);
    if (FileNameLen > 0)
        std::memcpy(FileName, other.FileName, std::min<size_t>(size_t(FileNameLen), MAX_LENGTH));
    return *this;
}

std::string SourceName::name() const
{
    return fieldText(FileName, std::min<int>(FileNameLen, int(MAX_LENGTH)));
}

// One length byte and 63 name bytes make up the 64-byte slot, so nothing in it is left unset.
void SourceName::encode(unsigned char *slot) const
{
    slot[0] = static_cast<unsigned char>(FileNameLen);
    std::memcpy(slot + 1, FileName, MAX_LENGTH);
}

void SourceName::decode(const unsigned char *slot)
{
    // The clamped length is also the copy size below, so it must be computed first.
    FileNameLen = clampLength(slot[0], MAX_LENGTH);
    std::memset(FileName, 0, sizeof FileName);
    std::memcpy(FileName, slot + 1, size_t(FileNameLen));
}

// ---- LineInfo

LineInfo::LineInfo() : FileNum(0), Flags(0), Line(0), CodeAddress(0)
{
}

LineInfo::LineInfo(int8_t fileNum, uint8_t flags, int16_t line, int16_t codeAddress)
    : FileNum(fileNum), Flags(flags), Line(line), CodeAddress(codeAddress)
{
}

// The four fields take 1 + 1 + 2 + 2 = 6 bytes. A block holds 85 such records in 510 bytes, so its
// last two bytes belong to none.
void LineInfo::encode(unsigned char *slot) const
{
    slot[0] = static_cast<unsigned char>(FileNum);
    slot[1] = Flags;
    putS16(slot + 2, Line);
    putS16(slot + 4, CodeAddress);
}

void LineInfo::decode(const unsigned char *slot)
{
    FileNum = static_cast<int8_t>(slot[0]);
    Flags = slot[1];
    Line = getS16(slot + 2);
    // Addresses from 0x8000 up come out negative here but keep their bits; code that needs the
    // unsigned address must cast to uint16_t.
    CodeAddress = getS16(slot + 4);
}

// ---- MemoryMap

MemoryMap::MemoryMap() : Start(0), Last(0)
{
}

MemoryMap::MemoryMap(int16_t start, int16_t last) : Start(start), Last(last)
{
}

void MemoryMap::encode(unsigned char *slot) const
{
    putS16(slot, Start);
    putS16(slot + 2, Last);
}

// Start and Last are taken as stored, with no check that Start comes first.
void MemoryMap::decode(const unsigned char *slot)
{
    Start = getS16(slot);
    Last = getS16(slot + 2);
}

// ---- LongSymbol

LongSymbol::LongSymbol() : NameLen(0), Type(0), Value(0)
{
}

uint32_t LongSymbol::size() const
{
    // The 7 bytes are the length byte, two for Type and four for Value. A 5-character name takes
    // 12 bytes, and the largest record 134.
    return uint32_t(std::min<size_t>(Name.size(), MAX_LENGTH)) + 7;
}

// Needs size() writable bytes at the target. The length written comes from Name, not from NameLen,
// so a stale NameLen has no effect on the file.
void LongSymbol::encode(unsigned char *at) const
{
    const uint32_t length = size() - 7;
    // An empty name would read back as the end of its block's records.
    KY_ASSERT(length > 0);
    at[0] = static_cast<unsigned char>(length);
    std::memcpy(at + 1, Name.data(), length);
    // The offsets move with the name: for 5 characters, Type goes to 6 and Value to 8 through 11.
    // Type is little-endian while Value is big-endian.
    putS16(at + 1 + length, Type);
    putBe32(at + 3 + length, static_cast<uint32_t>(Value));
}

// ---- LocalGroup

LocalGroup::LocalGroup() : StartAddr(0), EndAddr(0)
{
}

LocalGroup::LocalGroup(int32_t startAddr, int32_t endAddr, const std::list<Symbol> &symbols)
    : StartAddr(startAddr), EndAddr(endAddr), Symbols(symbols)
{
}

// ---- DebugMsg

DebugMsg::DebugMsg() : Address(0), Type(0), MsgLen(0)
{
}

// msgLen is stored as given and not compared with msg; size and encode work from Msg alone.
DebugMsg::DebugMsg(int32_t address, char type, int8_t msgLen, const std::string &msg)
    : Address(address), Type(type), MsgLen(msgLen), Msg(msg)
{
}

uint32_t DebugMsg::size() const
{
    // The 6 bytes are four for the address, one for the type and one for the length, so "hello"
    // takes 11.
    return uint32_t(std::min<size_t>(Msg.size(), MAX_LENGTH)) + 6;
}

void DebugMsg::encode(unsigned char *at) const
{
    const uint32_t length = size() - 6;
    // An empty message would read back as the end of its block's records.
    KY_ASSERT(length > 0);
    // Here the fixed part comes first, so the text always starts at offset 6, whereas a long
    // symbol has its name in front of its other fields.
    putBe32(at, static_cast<uint32_t>(Address));
    at[4] = static_cast<unsigned char>(Type);
    at[5] = static_cast<unsigned char>(length);
    std::memcpy(at + 6, Msg.data(), length);
}
