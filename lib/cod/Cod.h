#ifndef KY_COD_H
#define KY_COD_H

// The COD debug-symbol file in memory: its records, the block writer, the
// reader and the text dump. A file is a run of 512-byte blocks; block 0 is
// the first directory, and every table is found through directory fields.

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class OutputFile;

// Size of every block of a COD file.
constexpr uint32_t COD_BLOCK_SIZE = 512;
// Block numbers are signed 16-bit values, so 32767 is the last one a
// directory can name.
constexpr int32_t COD_MAX_BLOCK = 32767;

// The symbol type codes of the symbol tables.
enum SymbolTypes : uint8_t
{
    COD_ADDRESS = 46,
    COD_CONSTANT = 47,
    COD_LAST_SYMBOL_TYPE = 151
};

// The names of the codes 0 to 151, indexed by code.
extern const char *const SymbolNames[COD_LAST_SYMBOL_TYPE + 1];

// 512 raw bytes: a code block, or one block of a table.
class Block
{
public:
    Block();
    Block(const Block &other) = default;
    Block &operator=(const Block &other) = default;

    unsigned char *bytes() { return cBytes; }
    const unsigned char *bytes() const { return cBytes; }
    void clear();

    void print(std::ostream &out) const;

private:
    unsigned char cBytes[COD_BLOCK_SIZE];
};

// One directory block, field for field. Lengths, AddrSize, IsExtended and
// the spare bytes are signed bytes, every 16-bit field is signed.
class Directory
{
public:
    static constexpr int INDEX_ENTRIES = 128;
    static constexpr int SOURCE_SIZE = 63, DATE_SIZE = 7, VERSION_SIZE = 19, COMPILER_SIZE = 11,
                         NOTICE_SIZE = 63, PROCESSOR_SIZE = 8;
    // One more than the file holds: only the first 512 bytes of a directory
    // are ever read or written, so the last one stays 0.
    static constexpr int SPARE_SIZE = 42;

    Directory();
    Directory(const Directory &other);
    Directory &operator=(const Directory &other);
    void init(const Directory &other);

    // The on-file image, and back. Every length read is clamped to its
    // field, so a damaged length can never reach beyond the text.
    void encode(unsigned char *block) const;
    void decode(const unsigned char *block);

    // Stores text cut to the field's capacity and sets its length byte.
    static void setText(char *field, int8_t &length, int capacity, const std::string &text);

    void print(std::ostream &out) const;

    int16_t Index[INDEX_ENTRIES];
    int8_t SourceLen;
    char Source[SOURCE_SIZE];
    int8_t DateLen;
    char Date[DATE_SIZE];
    int16_t Time;
    int8_t VersionLen;
    char Version[VERSION_SIZE];
    int8_t CompilerLen;
    char Compiler[COMPILER_SIZE];
    int8_t NoticeLen;
    char Notice[NOTICE_SIZE];
    int16_t SymTab;
    int16_t SymEnd;
    int16_t NamTab;
    int16_t NamEnd;
    int16_t LineTab;
    int16_t LineEnd;
    int8_t AddrSize;
    int16_t HighAddr;
    int16_t NextDir;
    int16_t MemMapOfs;
    int16_t MemMapEnd;
    int16_t LocalVars;
    int16_t LocalEnd;
    int16_t CodType;
    int8_t ProcessorLen;
    char Processor[PROCESSOR_SIZE];
    int16_t LSymTab;
    int16_t LSymEnd;
    int16_t MessTab;
    int16_t MessEnd;
    int8_t IsExtended;
    int8_t Spare[SPARE_SIZE];
};

// A 16-byte symbol record of the symbol and local-variable tables.
class Symbol
{
public:
    static constexpr uint32_t MAX_LENGTH = 12;
    static constexpr uint32_t SIZE = 16;
    static constexpr uint32_t PER_BLOCK = COD_BLOCK_SIZE / SIZE;

    Symbol();
    Symbol(const std::string &name, SymbolTypes type, int16_t value);
    Symbol(const Symbol &other);
    Symbol &operator=(const Symbol &other);

    std::string name() const;
    void encode(unsigned char *slot) const;
    void decode(const unsigned char *slot);
    void print(std::ostream &out) const;

    typedef void (*Hook)(void *context, const Symbol &record);
    static void maker(const Block &block, Hook hook, void *context);

    int8_t NameLen;
    char Name[MAX_LENGTH];
    uint8_t SymbolType;
    int16_t SymbolValue;
};

// A 64-byte record of the source-name table.
class SourceName
{
public:
    static constexpr uint32_t MAX_LENGTH = 63;
    static constexpr uint32_t SIZE = 64;
    static constexpr uint32_t PER_BLOCK = COD_BLOCK_SIZE / SIZE;

    SourceName();
    explicit SourceName(const std::string &name);
    SourceName(const SourceName &other);
    SourceName &operator=(const SourceName &other);

    std::string name() const;
    void encode(unsigned char *slot) const;
    void decode(const unsigned char *slot);
    void print(std::ostream &out) const;

    typedef void (*Hook)(void *context, const SourceName &record);
    static void maker(const Block &block, Hook hook, void *context);

    int8_t FileNameLen;
    char FileName[MAX_LENGTH];
};

// A 6-byte record of a line-info table.
class LineInfo
{
public:
    static constexpr uint32_t SIZE = 6;
    static constexpr uint32_t PER_BLOCK = COD_BLOCK_SIZE / SIZE;

    LineInfo();
    LineInfo(int8_t fileNum, uint8_t flags, int16_t line, int16_t codeAddress);

    void encode(unsigned char *slot) const;
    void decode(const unsigned char *slot);
    void print(std::ostream &out) const;

    typedef void (*Hook)(void *context, const LineInfo &record);
    static void maker(const Block &block, Hook hook, void *context);

    int8_t FileNum;
    uint8_t Flags;
    int16_t Line;
    int16_t CodeAddress;
};

// A 4-byte record of a memory-map table: one used range of a page.
class MemoryMap
{
public:
    static constexpr uint32_t SIZE = 4;
    static constexpr uint32_t PER_BLOCK = COD_BLOCK_SIZE / SIZE;

    MemoryMap();
    MemoryMap(int16_t start, int16_t last);

    void encode(unsigned char *slot) const;
    void decode(const unsigned char *slot);
    void print(std::ostream &out) const;

    typedef void (*Hook)(void *context, const MemoryMap &record);
    static void maker(const Block &block, Hook hook, void *context);

    int16_t Start;
    int16_t Last;
};

// A record of the long-symbol table: NameLen + 7 bytes on file.
class LongSymbol
{
public:
    static constexpr uint32_t MAX_LENGTH = 127;

    LongSymbol();

    // The bytes the record takes in its block; a name over 127 characters
    // is cut there, so its length byte never turns negative.
    uint32_t size() const;
    void encode(unsigned char *at) const;
    void print(std::ostream &out) const;

    typedef void (*Hook)(void *context, const LongSymbol &record);
    static void maker(const Block &block, Hook hook, void *context);

    int8_t NameLen;
    std::string Name;
    int16_t Type;
    int32_t Value;
};

// A group of local variables, valid in the code from StartAddr to EndAddr.
class LocalGroup
{
public:
    LocalGroup();
    LocalGroup(int32_t startAddr, int32_t endAddr, const std::list<Symbol> &symbols);

    void print(std::ostream &out) const;

    typedef void (*Hook)(void *context, const LocalGroup &record);
    static void maker(const Block &block, Hook hook, void *context);

    int32_t StartAddr;
    int32_t EndAddr;
    std::list<Symbol> Symbols;
};

// A record of the debug-message table: MsgLen + 6 bytes on file.
class DebugMsg
{
public:
    static constexpr uint32_t MAX_LENGTH = 127;

    DebugMsg();
    DebugMsg(int32_t address, char type, int8_t msgLen, const std::string &msg);

    uint32_t size() const;
    void encode(unsigned char *at) const;
    void print(std::ostream &out) const;

    typedef void (*Hook)(void *context, const DebugMsg &record);
    static void maker(const Block &block, Hook hook, void *context);

    int32_t Address;
    char Type;
    int8_t MsgLen;
    std::string Msg;
};

class Cod
{
public:
    typedef std::map<int32_t, Block> RawDataMap;

    Cod() = default;

    // Reads a COD file; null after the error has been reported.
    static Cod *make(const char *name);
    static Cod *make(FILE *stream, const std::string &name);

    // Numbers every block and fills the directories' pointers, chain and
    // code-block index, and stamps the first directory with the time.
    void preWrite();
    // Writes the file under the first directory's Source, or under the
    // name given; through a temporary file renamed only on success.
    bool write();
    bool write(const std::string &name);

    void print(std::ostream &out) const;

    static bool writeBlockList(OutputFile &file, const std::string &name, const std::list<Block> &blocks,
                               const char *kind);
    static void makeRawDataBlockList(const RawDataMap &map, std::list<Block> &blocks);
    static void makeLocalGroupBlockList(const std::list<LocalGroup> &groups, std::list<Block> &blocks);
    static void makeLongSymbolBlockList(const std::list<LongSymbol> &symbols, std::list<Block> &blocks);
    static void makeDebugMsgBlockList(const std::list<DebugMsg> &messages, std::list<Block> &blocks);

    static void makeSymbolHook(void *context, const Symbol &record);
    static void makeSourceNameHook(void *context, const SourceName &record);
    static void makeLineInfoHook(void *context, const LineInfo &record);
    static void makeMemoryMapHook(void *context, const MemoryMap &record);
    static void makeLongSymbolHook(void *context, const LongSymbol &record);
    static void makeLocalGroupHook(void *context, const LocalGroup &record);
    static void makeDebugMsgHook(void *context, const DebugMsg &record);

    std::vector<Directory> cDirectories;
    std::list<Symbol> cSymbols;
    std::list<SourceName> cSourceNames;
    std::vector<std::list<LineInfo>> cLineInfos;
    std::vector<std::list<MemoryMap>> cMemoryMaps;
    std::list<LongSymbol> cLongSymbols;
    std::list<LocalGroup> cLocalGroups;
    std::list<DebugMsg> cDebugMsgs;
    std::vector<RawDataMap> cRawData;

private:
    bool writeBlocks(OutputFile &file, const std::string &name);

    // The number of blocks the file takes, counted by preWrite (-1 before
    // it ran); write() refuses a model that needs more blocks than a
    // directory can name.
    int64_t cBlockCount = -1;
};

// Packs fixed-size records back to back into zeroed blocks, as many whole
// records to a block as fit.
template <class Record>
void makeBlockList(const std::list<Record> &records, std::list<Block> &blocks)
{
    blocks.clear();
    Block block;
    uint32_t used = 0;
    for (const Record &record : records) {
        if (used + Record::SIZE > COD_BLOCK_SIZE) {
            blocks.push_back(block);
            block.clear();
            used = 0;
        }
        record.encode(block.bytes() + used);
        used += Record::SIZE;
    }
    if (!records.empty())
        blocks.push_back(block);
}

#endif
