#ifndef KY_NEWTYPES_H
#define KY_NEWTYPES_H

#include "AsmPorts.h"
#include "NameTable.h"
#include "TextOut.h"

#include <array>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The run state of one assembly. Everything the assembler's modules share
// lives here rather than in globals, so one process can run many assemblies
// one after another or side by side (tests, fuzzing).

// How a program address is counted: in words (cores 1 to 4), in bytes (core
// 7), or not at all (the memory devices).
enum class AddrUnit : uint8_t { Word, Byte, None };

// Radix codes.
enum : int32_t { kRadixDecimal = 0, kRadixHex = 1, kRadixOctal = 2 };

// One list line as the COD file's line table records it.
struct LineRecord
{
    uint16_t cFile = 0;
    uint8_t cFlags = 0;
    uint32_t cLine = 0;
    uint32_t cLocation = 0;
};

// One source file that has been opened: the main file (number 0) or an
// include file.
struct SourceFileRecord
{
    uint16_t cNumber = 0;
    std::string cPath;        // as it was opened, case kept
    uint32_t cLinesRead = 0;  // in the current pass
    uint32_t cLineCount = 0;  // the last time it was read to its end
    uint32_t cFileSymbol = 0; // index of its ".file" entry in the object file
    // Its text, read once per run: pass 2 and a second INCLUDE take it from
    // here, so a file changed between the passes is not seen.
    std::shared_ptr<const std::string> cText;
};

// Where a symbol is defined ('*') or used ('.').
struct SymbolRef
{
    uint16_t cFile = 0;
    char cMark = '.';
    uint32_t cLine = 0;
};

// What few symbols carry: a #define's text and the cross-reference file's
// references. Held apart so that a symbol's entry stays one cache line.
struct SymbolNotes
{
    std::string cText; // a #define's replacement text
    std::vector<SymbolRef> cRefs;
    std::set<std::pair<uint16_t, uint32_t>> cRefLines; // (file, line) already recorded
};

struct Symbol
{
    int32_t cValue = 0;
    int32_t cSection = 0;   // object mode: the section current at its definition
    int32_t cObjIndex = -1; // object mode: its entry in the object file
    uint8_t cKind = 0;
    bool cLocalMade = false; // entered by LOCAL inside a macro expansion
    // Non-zero once the name passed the label check under the processor and
    // mode this key names (see defineSymbol), which it then needs no more.
    uint8_t cLegalKey = 0;
    std::unique_ptr<SymbolNotes> cNotes; // made when first needed

    SymbolNotes &notes()
    {
        if (!cNotes)
            cNotes = std::make_unique<SymbolNotes>();
        return *cNotes;
    }
    const std::string &text() const
    {
        static const std::string none;
        return cNotes ? cNotes->cText : none;
    }
    const std::vector<SymbolRef> &refs() const
    {
        static const std::vector<SymbolRef> none;
        return cNotes ? cNotes->cRefs : none;
    }
};

// One line-number entry of the object file, as the file holds it.
using ObjLineEntry = std::array<uint8_t, 16>;
static_assert(sizeof(ObjLineEntry) == 16, "line-number entries are written as they are held");

// One section of the object file being written.
struct ObjSection
{
    uint16_t cNumber = 0;
    std::string cName;
    uint8_t cAccess = 0;
    uint32_t cAddress = 0;     // start, in program addresses
    uint32_t cSize = 0;        // bytes
    uint32_t cContentsAt = 0;  // offsets into the spools
    uint32_t cRelocsAt = 0;
    uint32_t cLinesAt = 0;
    uint32_t cRelocCount = 0;
    uint32_t cLineCount = 0;
    uint32_t cFlags = 0;
    uint32_t cSymbol = 0;      // its section symbol's index
    std::array<uint8_t, 8> cNameField{};
    bool cCountsReported = false;
};

// The processor given by "/P" (name slot 0) and the "/D" symbols (slots 1 to
// 5); applied again at the start of pass 2.
struct DefineTable
{
    static const int32_t kSlots = 6;
    int32_t cCount = 0;
    std::array<std::string, kSlots> cNames;
    std::array<std::string, kSlots> cValues;
};

// One 64 KB page of the program image: its bytes, which of them were
// stored, and which 512-byte stretches hold any (a COD code block each).
struct ImagePage
{
    static const uint32_t kSize = 0x10000;
    static const uint32_t kStretch = 512;
    std::vector<uint8_t> cBytes = std::vector<uint8_t>(kSize);
    std::vector<uint8_t> cUsed = std::vector<uint8_t>(kSize / 8);
    std::array<bool, kSize / kStretch> cStretches{};
};

// Hex format codes.
enum : uint8_t {
    kHexNone = 0,
    kHexInhx32 = 1,
    kHexInhx8m = 2,
    kHexInhx8sLow = 3,
    kHexInhx8sHigh = 4,
    kHexInhx16 = 5,
    kHexS1 = 6,
    kHexAscii = 9,
};

// Line-record flag values.
enum : uint8_t {
    kLineFirstNoCode = 0x90,
    kLineFirst = 0x80,
    kLineNoCodeBit = 0x10,
    kLineReport = 0x12,
    kLineOther = 0x02,
    kLineFirstHeader = 0xFF,
};

// The configuration or ID bytes of core type 7: pass 1 marks the bytes
// that will come, pass 2 emits each pair of bytes once both are known.
struct ConfigByteTable
{
    ConfigByteTable() { cBytes.fill(0xFF); }
    std::array<uint8_t, 16> cBytes;
    std::array<bool, 16> cPending{};
    int32_t cPendingCount = 0;
    int32_t cOpenedInPass = 0; // 1 or 2: the pass that opened its section
    int32_t cFirstPair = 0;    // offset its section starts at
    int32_t cLastPair = -1;    // offset of the last pair emitted
};

// One setting of a configuration register as CONFIG lines leave it; its
// bits stay from pass 1 to pass 2.
struct ConfigSettingState
{
    std::string cName;
    uint8_t cBits = 0;
    bool cSet = false; // given in this pass
};

struct ConfigRegisterState
{
    uint32_t cAddress = 0;
    std::vector<ConfigSettingState> cSettings;
    bool cOpened = false; // its section, in this pass
};

// What CONFIG keeps for the run.
struct ConfigRunState
{
    bool cLookedUp = false;     // the first CONFIG of pass 1 looked the device up
    bool cMissing = false;      // and found no settings for it
    bool cPass2Started = false; // the first CONFIG of pass 2 has been met
    bool cUsed = false;         // CONFIG met in pass 1
    bool cFusesUsed = false;    // __CONFIG met in pass 2
    bool cFieldFailed = false;  // a setting failed somewhere in the run
    std::string cSuffix;        // of the section names in object mode
    std::vector<ConfigRegisterState> cRegisters;
};

// A source file open for reading: the main file or an include file, held
// in memory with its read position.
struct OpenSource
{
    size_t cRecord = 0; // its entry in AsmState::Src::cSourceFiles
    std::shared_ptr<const std::string> cText;
    std::string::size_type cPos = 0;
};

// A #define: its parameters and replacement text.
struct DefineEntry
{
    std::vector<std::string> cParameters;
    std::string cText;
};

// A macro: where it was defined, its parameters and its body lines as they
// were read, each with its line number in the defining file.
struct MacroBodyLine
{
    std::string cText;
    uint32_t cLine = 0;

    // Taken apart on the line's first expansion in a pass, for the line
    // supply's quick way (the case mode is fixed for the run): its code part,
    // where that part's first non-blank is, whether it holds a "#", whether
    // its first word leaves it an ordinary line, and each word with the
    // index of the macro's parameter it names (-1 for none).
    struct Word
    {
        uint16_t cStart = 0;
        uint16_t cSize = 0;
        int32_t cParameter = -1;
    };
    enum class Prepared : uint8_t { No, Yes, Quoted };
    Prepared cPrepared = Prepared::No;
    bool cHash = false;
    bool cOrdinary = false;
    uint16_t cLead = 0;
    std::string cCode;
    std::vector<Word> cWords;
};

struct MacroDef
{
    std::string cName;
    uint16_t cFile = 0;
    std::vector<std::string> cParameters;
    std::vector<MacroBodyLine> cBody;
};

// One active macro call.
struct MacroCall
{
    std::shared_ptr<MacroDef> cDef;
    size_t cNext = 0;
    std::vector<std::string> cArguments; // empty when they could not be bound
    bool cBound = false;
    int32_t cNumber = 0;
    // Per argument, learnt on its first use while the call is innermost:
    // the words substitution counts in it when putting it in changes
    // nothing else (kArgumentUnknown, or kArgumentGeneral when it does).
    std::vector<int32_t> cArgumentWords;
};
inline constexpr int32_t kArgumentUnknown = -1;
inline constexpr int32_t kArgumentGeneral = -2;

// One active WHILE loop.
struct WhileFrame
{
    std::string cCondition;
    std::vector<std::string> cBody;
    std::string cEndw;
    uint32_t cLine = 0;
    uint16_t cFile = 0;
    int32_t cIterations = 0;
    size_t cNext = 0;
    bool cInIteration = false;
    bool cEndwSupplied = false;
};

// Kinds of the nesting stack's levels.
enum : uint8_t { kNestInclude = 0, kNestMacro = 1, kNestWhile = 2, kNestIf = 3 };

// Line kinds of the split.
enum : int32_t {
    kLineEmpty = 0,
    kLineDirective = 1,
    kLineInstruction = 2,
    kLinePseudoOp = 3,
    kLineAssignment = 4,
    kLineMacroCall = 5,
};

class AsmState
{
public:
    AsmState(MessageSink &messages, StatusSink &status, AbortPoll &abort, AsmEnv &env);
    AsmState(const AsmState &) = delete;
    AsmState &operator=(const AsmState &) = delete;

    static const int32_t kErrorCount = 78;
    static const int32_t kWarningCount = 30;
    static const int32_t kMessageCount = 19;
    static const int32_t kMaxIfLevels = 16;

    MessageSink &cMessageSink;
    StatusSink &cStatusSink;
    AbortPoll &cAbortPoll;
    AsmEnv &cEnv;

    // The driver's own (driver/KYASM): the pass at hand and how the run
    // ends.
    bool cStop = false;
    bool cPass1 = true;
    bool cUserAbort = false;
    bool cPassesRan = false;
    bool cEndProgram = false; // the driver refused to start at all
    int32_t cExitCode = 0;

    // The run's outputs as the command line named them, with the option
    // that named one (empty for a default name) and its role, so an input
    // found later to be one of them is refused by the same words. A run
    // refused that way leaves every file as it was.
    struct PlannedOutput
    {
        std::string cName;
        std::string cToken;
        std::string cRole;
    };

    // What the command line fixes for the run, owned by driver/KYASMCmdLine,
    // and the run's clock, read once when the state is made. No pass resets
    // it: each pass starts from the radix, warning level, processor and /D
    // names held here. An input found to be a planned output sets
    // cOutputRefused (util/ToolBox).
    struct Opt
    {
        bool cCommandLineMode = false;
        DefineTable cDefines;

        // When the run started, in local time, taken once.
        uint32_t cRunTime = 0;
        int32_t cRunYear = 1970;
        int32_t cRunMonth = 1; // 1 to 12
        int32_t cRunDay = 1;
        int32_t cRunHour = 0;
        int32_t cRunMinute = 0;
        int32_t cRunSecond = 0;

        // Options.
        bool cCaseSensitive = true;
        bool cErrorSwitch = true;
        bool cObjectSwitch = false;
        bool cXrefSwitch = false;
        bool cListSwitch = true;
        int32_t cCommandRadix = kRadixHex;
        int32_t cCommandWarningLevel = 0;
        bool cQuiet = false;
        std::string cSourceExtension = ".ASM";
        std::string cMainSourceName;
        std::string cHexBaseName;
        // The extended-mode switch (0 not given, 1 on, 2 off), and whether
        // a later switch overrode an earlier one.
        int32_t cExtendedMode = 0;
        bool cExtendedOverridden = false;

        // What the command line settled; the source cannot change it.
        bool cProcessorGiven = false;
        bool cRadixGiven = false;
        bool cWarningLevelGiven = false;
        bool cMacroExpansionGiven = false;
        bool cHexFormatGiven = false;

        // File lines that need no preparation are assembled straight from their
        // raw text; the tests and the fuzzing that hold this way against the
        // general one turn it off.
        bool cRawLinesAllowed = true;

        std::vector<PlannedOutput> cPlannedOutputs;
        bool cOutputRefused = false;
    };
    Opt opt;

    // The source and the line at hand, owned by the line engine
    // (source/Lex; INCLUDE in source/Macro opens files, END and RADIX set
    // their flags): the open files, the nesting stack, the line being split
    // and dispatched. Each pass starts again at the main file's first line,
    // with an empty nesting stack, no END met and the command line's radix
    // (resetPass), and pass 2 counts each file's lines afresh; the
    // source-file records with their texts, and the INCLUDE names found,
    // stay for the whole run.
    struct Src
    {
        // Where lines come from: the main file (first) and the open include
        // files, innermost last; and the nesting stack of includes, macro calls,
        // WHILE loops and IF blocks.
        std::vector<OpenSource> cOpenSources;
        std::vector<uint8_t> cNesting;
        // Source files in the order they were first opened.
        std::vector<SourceFileRecord> cSourceFiles;
        // Source-file records by path, so a file included again keeps its number.
        std::unordered_map<std::string, size_t> cSourceRecords;
        // INCLUDE names as pass 1 found them: pass 2 takes the file from its
        // record without searching again.
        std::unordered_map<std::string, size_t> cIncludesFound;
        bool cEndOfMain = false;
        bool cEndSeen = false;
        int32_t cRadix = kRadixHex;
        int32_t cTabSize = 8;

        // The line being assembled.
        uint16_t cCurrentFile = 0;
        uint32_t cCurrentLine = 0;

        // The macro or WHILE body line being read (a file's lines are read in
        // place), kept from line to line for its capacity.
        std::string cRawLine;

        // The line being split and dispatched.
        std::string cLabel;
        std::string cOpcode;
        std::string cOperand;
        int32_t cLineKind = kLineEmpty;
        int32_t cRow = 0;
        bool cCodeTooLong = false; // code text was cut off at column 200
        // __CONFIG and __IDLOCS lines must stay together in object mode.
        bool cConfigSeen = false;
        bool cConfigMark = false;
        bool cIdSeen = false;
        bool cIdMark = false;

        // The substitution of the line at hand grew too long, and how much work
        // it has done (a bound against #defines that multiply).
        bool cSubstOverflow = false;
        int32_t cSubstWork = 0;
        // The line's substitution met something that could report or look a
        // symbol up (a #v( ), a level past the limit, a bound): the listed
        // copy of the line must then be substituted even where nothing lists.
        bool cSubstEffects = false;
        // The line engine's scratch buffer for a substituted code or list line,
        // kept from line to line for its capacity.
        std::string cSubstituted;
    };
    Src src;

    // Macros, WHILE loops and #defines, owned by source/Macro. Each pass
    // starts with no #define, macro, call, loop or expanded line (resetPass,
    // freeMacros); pass 2 reads pass 1's count of expanded lines (the
    // listing's size) before it clears it, and takes pass 1's macro
    // definitions as storage (cMacroOrder becomes cSpareMacros).
    static constexpr int64_t kMaxExpandedLines = int64_t(1) << 28;
    struct Macro
    {
        // #defines by name (the "/D" ones and the source's).
        NameTable<DefineEntry> cDefineTable;
        // Macros by name, the one being defined, and the active calls.
        NameTable<std::shared_ptr<MacroDef>> cMacros;
        std::shared_ptr<MacroDef> cMacroDefining;
        bool cDefiningMacro = false;
        bool cEndmSeen = false;
        std::vector<MacroCall> cMacroStack;
        int32_t cMacroDepth = 0;
        bool cMacroCallLine = false;  // the line that calls a macro, at depth 1
        bool cExitmLine = false;      // the EXITM line that ends an expansion
        int32_t cMacroCallNumber = 0; // of the current expansion
        int32_t cMacroCalls = 0;      // the running counter of macro calls
        // Argument storage of ended macro calls, taken back by later calls: a
        // call allocates nothing once calls this deep with arguments this long
        // have been made.
        std::vector<std::vector<std::string>> cSpareArguments;
        std::vector<std::vector<int32_t>> cSpareArgumentWords;
        // Pass 2 makes again the macros pass 1 made: pass 1's definitions in
        // the order they were made, lent to pass 2 as storage for the same
        // definitions (each filled afresh), and the body lines of the one taken
        // last, whose buffers the lines stored next take over.
        std::vector<std::shared_ptr<MacroDef>> cMacroOrder;
        std::vector<std::shared_ptr<MacroDef>> cSpareMacros;
        size_t cNextSpareMacro = 0;
        std::vector<MacroBodyLine> cSpareBody;
        // Active WHILE loops, their depth, and whether a body is being
        // collected.
        std::vector<WhileFrame> cWhileStack;
        int32_t cWhileDepth = 0;
        bool cCollectingWhile = false;
        // Lines supplied from macro and WHILE bodies in this pass. Past
        // cExpansionLimit the run stops: loops and calls that multiply (eight
        // nested loops of 256 turns) would otherwise run for ages.
        int64_t cExpandedLines = 0;
        int64_t cExpansionLimit = kMaxExpandedLines;
    };
    Macro macro;

    // Conditional assembly, owned by IF, ELSE and ENDIF (source/Macro): the
    // open IF blocks. Each pass starts with none (resetPass).
    struct Cond
    {
        int32_t cIfDepth = 0;
        std::array<bool, kMaxIfLevels> cIfTrue{};
        std::array<bool, kMaxIfLevels> cIfElseAllowed{};
    };
    Cond cond;

    // Reports, owned by diag/Lister (ERRORLEVEL, LIST W= and the column-1
    // switch set some of it): the counts, the error file and which reports
    // are shown. Each pass starts with no report, every report shown, the
    // command line's warning level and the column-1 warnings on (resetPass).
    struct Diag
    {
        int32_t cErrors = 0;
        int32_t cWarnings = 0;
        int32_t cWarningsSuppressed = 0;
        int32_t cMessages = 0;
        int32_t cMessagesSuppressed = 0;
        int32_t cWarningLevel = 0;
        bool cColumn1Warnings = true;
        // Enabled flags of the message tables (errors are always shown).
        std::array<bool, kErrorCount> cErrorEnabled{};
        std::array<bool, kWarningCount> cWarningEnabled{};
        std::array<bool, kMessageCount> cMessageEnabled{};
        // While a directive stores a run of words (FILL, RES, a data list), the
        // reports it made, by kind and number: it repeats none.
        struct RunReports
        {
            bool cActive = false;
            std::vector<int32_t> cMade;
        };
        RunReports cRunReports;
        // Error file; no file object when none is written.
        std::string cErrorName;
        std::unique_ptr<TextOut> cErrorFile;
    };
    Diag diag;

    // The listing and the status window, owned by diag/Lister (LIST, TITLE,
    // EXPAND and the page directives set some of it): the list file, its
    // page, the line being listed and the COD line records. Each pass starts
    // with the command line's listing switch and macro expansion, the
    // default page size and list location 0 (resetPass); pass 2 starts a
    // new page count and new line records.
    struct List
    {
        std::string cListName;
        std::unique_ptr<TextOut> cListFile;
        // The one way a report reaches the listing: set by the lister when it
        // opens the list file; without it a report lists nothing.
        void (*cListReport)(AsmState &st, const std::string &line) = nullptr;
        bool cListingOn = true;
        bool cMacroExpansion = true;
        int32_t cPageLength = 59;
        int32_t cLinesOnPage = 0;
        int32_t cPageNumber = 0;
        int32_t cPageWidth = 132;
        bool cWrap = true;
        bool cMemoryMapOn = true;
        bool cSymbolTableOn = true;
        std::string cTitle;
        std::string cSubtitle;
        std::string cColumnHeader1 = "LOC  OBJECT CODE     LINE SOURCE TEXT";
        std::string cColumnHeader2 = "  VALUE";
        std::vector<LineRecord> cLineRecords;

        // The line being listed.
        uint32_t cListLocation = 0;
        std::string cCodeText; // the list line's object-code column
        std::string cListText; // the list line being put together
        uint8_t cLineFlags = kLineFirstNoCode;

        // The listing's page header up to its page number, made again only when
        // the source name or the run's time it shows changes.
        std::string cHeaderSource;
        std::array<int32_t, 6> cHeaderTime{};
        std::string cHeaderPrefix;
        std::string cHeaderLine;

        // What the status window shows last.
        std::string cProgressFile;
        int32_t cProgressPercent = -1;
        // The source-file record the status window shows, found again only when
        // the file number or the number of records changes.
        uint16_t cProgressNumber = 0;
        size_t cProgressRecords = 0;
        int64_t cProgressRecord = -1;

        // For updateProgress: the lines read of that record over which the
        // percentage shown stays the same, and the line count it was worked
        // out from, so a line that changes nothing costs two comparisons.
        uint64_t cProgressFrom = 1;
        uint64_t cProgressTo = 0;
        uint32_t cProgressCount = 0;
    };
    List list;

    // The processor, owned by its selection (encode/AsmInit): its core
    // family and limits. Pass 1 starts with none unless the command line
    // selected one; pass 2 starts with none and selects the command line's
    // processor again (resetPass).
    struct Proc
    {
        uint8_t cCoreType = 0;
        AddrUnit cAddrUnit = AddrUnit::Word;
        bool cExtendedSupport = false;
        bool cGenericRow = false;
        int32_t cLastProgramAddress = 0;
        int32_t cEepromStart = 0;
        int32_t cLastEepromAddress = 0; // 0: no data EEPROM
        bool cExtendedOn = false;       // extended instruction mode in effect
        uint32_t cProcessorId = 0;
        uint32_t cBankMask = 0;
        uint8_t cBanks = 0;
        uint8_t cAccessSplit = 0x7F;
        uint32_t cAccessBoundary = 0xF80;
        bool cLfsrNote = false;
        bool cConfig2 = false;
    };
    Proc proc;

    // The location counter and the program image, owned by the image store
    // (emitWord in encode/CodeGen, storeImageWord in output/CodFile, the
    // checks of output/Mapper). Each pass starts at location 0 with no byte
    // packing and no __MAXRAM or __MAXROM (resetPass); pass 1 stores nothing,
    // so the image is pass 2's.
    struct Image
    {
        uint32_t cLocation = 0; // bytes
        // The program image, by page; page 0 always exists. At most 64 pages.
        std::map<uint32_t, ImagePage> cImage;
        uint32_t cImagePage = 0; // the page the store works on
        // The image store's shortcut: the page numbered cImageCacheNumber, once
        // found (pages never move or go while the state lives).
        ImagePage *cImageCache = nullptr;
        uint32_t cImageCacheNumber = 0;
        // A data word packed from two bytes, and which of them were relocatable
        // (the list shows their digits as "?"); emitWord clears all three.
        bool cPackedWord = false;
        bool cPackedFirstRelocatable = false;
        bool cPackedSecondRelocatable = false;
        bool cBytePacking = false;   // data bytes being packed into a word
        uint32_t cPackedByte = 0;    // the packed byte's own position
        // Data and program memory checks.
        int32_t cMaxRam = -1;
        int32_t cMaxRom = -1;
        std::vector<uint8_t> cRamValid = std::vector<uint8_t>(512);
        std::vector<std::pair<int32_t, int32_t>> cBadRom; // the newest first
        // The hex files' format.
        uint8_t cHexFormat = kHexInhx32;
    };
    Image image;

    // The COD file, owned by its writer (output/CodFile): its name, the
    // processor and source names it records, and the tables other modules
    // hand it, each as whole 512-byte blocks. Kept for the whole run; no
    // pass reset touches it.
    struct Cod
    {
        std::string cCodName;
        std::string cCodSource;
        std::string cProcessorName;
        std::vector<std::array<uint8_t, 512>> cCodSymbolBlocks;
        std::vector<std::array<uint8_t, 512>> cCodLongSymbolBlocks;
        std::vector<std::array<uint8_t, 512>> cCodDebugBlocks;
        uint32_t cCodDebugPos = 0;
    };
    Cod cod;

    // The object file, owned by its writer (output/ObjFile): its name,
    // headers, sections and in-memory spools. Each pass starts with no
    // section current (resetPass); pass 2 takes again the sections pass 1
    // made, and it alone fills the spools.
    struct Obj
    {
        std::string cObjectName;
        uint32_t cObjectTime = 0;
        uint16_t cObjectFlags = 0;
        uint32_t cObjectProcType = 0;
        uint32_t cObjectRomWidth = 0;
        uint32_t cObjectRamWidth = 0;
        std::vector<ObjSection> cSections;
        // The first section of each name: a switch finds it without a scan.
        NameTable<int32_t> cSectionIndex;
        int32_t cCurrentSection = -1;
        int32_t cSwitchSection = -1; // the section noted by the last switch
        int32_t cLastSection = -1;   // the last section entered, current or not
        uint32_t cSwitchFlags = 0;
        int64_t cOverlaySize = -1;   // size of a re-entered overlay section
        bool cSectionsFull = false;  // a section past the most a file holds was refused
        std::vector<uint8_t> cObjContents;
        std::vector<uint8_t> cObjRelocs;
        std::vector<ObjLineEntry> cObjLines;
        std::vector<uint8_t> cObjSymbols;
        std::vector<uint8_t> cObjStrings;
        uint32_t cObjSymbolCount = 0;
        uint16_t cRelocType = 0;     // chosen by the encoder for the operand at hand
        uint16_t cWordRelocType = 0; // the type of the relocation the word at hand got
        // The line numbers: the source-file record whose ".file" entry they
        // name, found again only when the file number or the number of
        // records changes (records are only ever added).
        uint16_t cLineFileNumber = 0;
        size_t cLineFileRecords = SIZE_MAX;
        size_t cLineFileRecord = SIZE_MAX; // SIZE_MAX: no record has that number
        // Counter of the ".org_<n>" section names; never reset between passes.
        uint32_t cOrgSections = 0;
    };
    Obj obj;

    // Symbols, owned by expr/SymTab (the evaluator in expr/Parse notes
    // relocations, the CBLOCK directive counts): the symbol table and the
    // cross-reference file's name. Pass 2 keeps pass 1's address labels,
    // constants, externs and section symbols (clearSymbolTable) and starts
    // outside any CBLOCK (resetPass).
    struct Sym
    {
        // Symbols by name; sorted only for the outputs.
        NameTable<Symbol> cSymbols;
        // Some symbol's name is "_" and a digit, so a name may resolve to a
        // LOCAL form; until then every name resolves to itself.
        bool cPrefixedNames = false;
        std::string cXrefName;
        bool cSectionOperand = false; // a section name is being entered for an operand
        bool cRelocatable = false;    // the last evaluation recorded a relocation
        // CBLOCK.
        bool cInsideCblock = false;
        bool cFirstCblock = true;
        int32_t cCblockCounter = 0;
    };
    Sym sym;

    // Configuration words, ID locations and CONFIG settings, owned by the
    // configuration directives (directives/Config*). The bytes and the
    // settings' bits stay from pass 1 to pass 2; no pass reset touches them.
    struct Config
    {
        ConfigByteTable cConfigBytes;
        ConfigByteTable cIdBytes;
        ConfigRunState cConfigRun;
        // The word being stored is a configuration or ID word.
        bool cConfigWord = false;
    };
    Config config;
};

#endif
