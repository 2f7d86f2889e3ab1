// The readable dump of a COD model, record by record.

#include "Cod.h"

#include <iomanip>

#include "CodBytes.h"
#include "Data.h"
#include "UtMisc.h"

using namespace codbytes;

namespace {

// Byte fields print as numbers, signed as the record holds them.
int num(int8_t value)
{
    // Streams write an int8_t as a character, so 65 would show as "A". Widening to int prints 65,
    // and a stored 0xFF prints as -1.
    return value;
}

// The result starts with a comma because it is appended to a finished field list. Since the
// parameter is unsigned, one comparison guards the array lookup: 47 gives ", <constant>", 152
// gives ", <bad type>".
std::string typeName(uint32_t type)
{
    if (type <= COD_LAST_SYMBOL_TYPE)
        return std::string(", <") + SymbolNames[type] + ">";
    return ", <bad type>";
}

} // namespace

void Block::print(std::ostream &out) const
{
    out << "Block: " << "--sizeof(Block)=" << COD_BLOCK_SIZE << '\n';
    // Data takes plain char pointers, hence the cast; the length has to be passed because the
    // block may contain zero bytes anywhere.
    Data(COD_BLOCK_SIZE, reinterpret_cast<const char *>(cBytes)).print(out);
    out << '\n';
}

void Directory::print(std::ostream &out) const
{
    out << "Directory: " << '\n';
    // Zero entries are skipped, so a sparse index prints only its used slots, each with its own
    // number.
    for (int k = 0; k < INDEX_ENTRIES; ++k)
        if (Index[k] != 0)
            out << "   Index[" << k << "]=" << Index[k] << '\n';
    // Each length is printed as held, next to the text it yields, so a text that stops early at a
    // zero byte can be noticed. fieldText knows no capacity, so the lengths must already fit their
    // arrays, as setText and decode ensure.
    out << "   SourceLen=" << num(SourceLen) << '\n'
        << "   Source=" << fieldText(Source, SourceLen) << '\n'
        << "   DateLen=" << num(DateLen) << '\n'
        << "   Date=" << fieldText(Date, DateLen) << '\n'
        << "   Time=" << Time << '\n'
        << "   VersionLen=" << num(VersionLen) << '\n'
        << "   Version=" << fieldText(Version, VersionLen) << '\n'
        << "   CompilerLen=" << num(CompilerLen) << '\n'
        << "   Compiler=" << fieldText(Compiler, CompilerLen) << '\n'
        << "   NoticeLen=" << num(NoticeLen) << '\n'
        << "   Notice=" << fieldText(Notice, NoticeLen) << '\n'
        << "   SymTab=" << SymTab << '\n'
        << "   SymEnd=" << SymEnd << '\n'
        << "   NamTab=" << NamTab << '\n'
        << "   NamEnd=" << NamEnd << '\n'
        << "   LineTab=" << LineTab << '\n'
        << "   LineEnd=" << LineEnd << '\n'
        << "   AddrSize=" << num(AddrSize) << '\n'
        << "   HighAddr=" << HighAddr << '\n'
        << "   NextDir=" << NextDir << '\n'
        << "   MemMapOfs=" << MemMapOfs << '\n'
        << "   MemMapEnd=" << MemMapEnd << '\n'
        << "   LocalVars=" << LocalVars << '\n'
        << "   LocalEnd=" << LocalEnd << '\n'
        << "   CodType=" << CodType << '\n'
        << "   ProcessorLen=" << num(ProcessorLen) << '\n'
        << "   Processor=" << fieldText(Processor, ProcessorLen) << '\n'
        << "   LSymTab=" << LSymTab << '\n'
        << "   LSymEnd=" << LSymEnd << '\n'
        << "   MessTab=" << MessTab << '\n'
        << "   MessEnd=" << MessEnd << '\n'
        << "   IsExtended=" << num(IsExtended) << '\n'
        << "   Spare=";
    // Prints all 42 elements, one more than the 41 spare bytes in the file image.
    for (int8_t spare : Spare)
        out << num(spare) << ' ';
    out << '\n';
}

void Symbol::print(std::ostream &out) const
{
    // A setw applies only to the next item written, so each padded value needs its own. SymbolType
    // is an unsigned byte and would print as a character without the conversion.
    out << "Symbol: " << "   NameLen=" << std::setw(3) << num(NameLen) << ",  Name=" << std::setw(13) << name()
        << ",  SymbolType=" << std::setw(3) << unsigned(SymbolType) << ",  SymbolValue=" << std::setw(4)
        << SymbolValue << typeName(SymbolType) << '\n'
        << '\n';
}

void SourceName::print(std::ostream &out) const
{
    // The name comes last and unpadded, since it can run to 63 characters.
    out << "SourceName: " << "   FileNameLen=" << std::setw(3) << num(FileNameLen) << ",  FileName=" << name()
        << '\n';
}

void LineInfo::print(std::ostream &out) const
{
    // Line prints as signed, so a stored 40000 shows as -25536. CodeAddress is cast to uint16_t
    // first, so that 0x9000 reaches hexPrint as 0x9000 and not as a negative number.
    out << "LineInfo: " << "   FileNum=" << std::setw(3) << num(FileNum) << ",  Flags=" << std::setw(4)
        << hexPrint(Flags, 1) << ",  Line=" << std::setw(5) << Line << ",  CodeAddress=" << std::setw(5)
        << hexPrint(uint16_t(CodeAddress), 2) << '\n';
}

void MemoryMap::print(std::ostream &out) const
{
    // Both ends lose their sign before the call, for the same reason as a line's CodeAddress.
    out << "MemoryMap: " << "   Start=" << std::setw(5) << hexPrint(uint16_t(Start), 2) << ",  Last=" << std::setw(5)
        << hexPrint(uint16_t(Last), 2) << '\n';
}

// Prints the whole Name, even beyond the 127 characters that encode would keep, and NameLen as a
// separate value that may differ. A negative Type shows its signed number followed by "<bad
// type>".
void LongSymbol::print(std::ostream &out) const
{
    out << "LongSymbol: " << "   NameLen=" << std::setw(3) << num(NameLen) << ",  Type=" << std::setw(3) << Type
        << ",  Value=" << std::setw(10) << hexPrint(uint32_t(Value), 4) << ",  Name= " << Name
        << typeName(uint16_t(Type)) << '\n'
        << '\n';
}

void LocalGroup::print(std::ostream &out) const
{
    out << "LocalGroup----{" << '\n'
        << "   StartAddr=" << std::setw(10) << hexPrint(uint32_t(StartAddr), 4) << ",  EndAddr=" << std::setw(10)
        << hexPrint(uint32_t(EndAddr), 4) << '\n';
    // Members print in the same form as entries of the global symbol table; only the enclosing
    // braces tell them apart.
    for (const Symbol &symbol : Symbols)
        symbol.print(out);
    out << "}----LocalGroup" << '\n' << '\n';
}

void DebugMsg::print(std::ostream &out) const
{
    // Type is a char and prints as the character itself, padded to three columns, while MsgLen
    // goes through num to appear as a number.
    out << "DebugMsg: " << "   Address=" << std::setw(10) << hexPrint(uint32_t(Address), 4) << ",  Type=" << std::setw(3)
        << Type << ",  MsgLen=" << std::setw(3) << num(MsgLen) << ",  Msg= " << Msg << '\n';
}

// Follows the order of the model's members, from directories to code blocks. Plain lists have no
// heading, so an empty one leaves no trace, while an empty line, memory-map or code table still
// prints its numbered heading.
void Cod::print(std::ostream &out) const
{
    for (size_t n = 0; n < cDirectories.size(); ++n) {
        out << "Directory[" << n << "]=" << '\n';
        cDirectories[n].print(out);
    }
    for (const Symbol &symbol : cSymbols)
        symbol.print(out);
    for (const SourceName &name : cSourceNames)
        name.print(out);
    for (size_t n = 0; n < cLineInfos.size(); ++n) {
        out << "LineInfoTable[" << n << "]=" << '\n';
        for (const LineInfo &line : cLineInfos[n])
            line.print(out);
    }
    for (size_t n = 0; n < cMemoryMaps.size(); ++n) {
        out << "MemoryMapList[" << n << "]=" << '\n';
        for (const MemoryMap &map : cMemoryMaps[n])
            map.print(out);
    }
    for (const LongSymbol &symbol : cLongSymbols)
        symbol.print(out);
    for (const LocalGroup &group : cLocalGroups)
        group.print(out);
    for (const DebugMsg &message : cDebugMsgs)
        message.print(out);
    for (size_t n = 0; n < cRawData.size(); ++n) {
        out << "RawDataMap[" << n << "]=" << '\n';
        // The map is ordered by key, so blocks appear by rising code index and unused indexes are
        // simply absent.
        for (const auto &[k, block] : cRawData[n]) {
            out << "Code Index=" << k << '\n';
            block.print(out);
        }
    }
}
