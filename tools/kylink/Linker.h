#ifndef KY_LINKER_H
#define KY_LINKER_H

// The linker core: one object that takes the link request through
// ParserClient and runs the link phases on it. Every phase is a member
// function that reads and writes the members below; nothing passes between
// phases otherwise.
//
// The source is split by phase: Linker.cpp (request intake, the driver, the
// developer dump), LinkerInputs.cpp (objects, libraries, member import),
// LinkerProcessor.cpp (processor and configuration checks),
// LinkerSections.cpp (section attributes), LinkerSymbols.cpp (string table,
// external symbols), LinkerPlace.cpp (placement and loading), LinkerAlloc.cpp
// (the allocators), LinkerOverlay.cpp (activation records),
// LinkerInitTable.cpp (the ".cinit" table), LinkerErrorMap.cpp (the
// partial map), LinkerReloc.cpp, LinkerPatch.cpp, LinkerEnhanced.cpp and
// LinkerBankPage.cpp (relocation and patching), LinkerOutput.cpp (the output
// object) and LinkerFill.cpp (its fill sections).

#include "ArFile.h"
#include "Coff.h"
#include "Data.h"
#include "InterferenceGraph.h"
#include "MemTarg.h"
#include "NameMap.h"
#include "ParserClient.h"
#include "RefDefTable.h"
#include "ScnTable.h"
#include "SecDesc.h"
#include "StkDesc.h"
#include "TextFile.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Linker : public ParserClient
{
public:
    // One node of the call graph of the overlay analysis: a defined function.
    struct Func
    {
        const syment *cSym = nullptr;
        std::string cName;
        bool cHasActRec = false;
        int cIsInterrupt = 0;
    };

    Linker();
    ~Linker();
    Linker(const Linker &) = delete;
    Linker &operator=(const Linker &) = delete;

    // --- The link request ------------------------------------------------------
    bool AddMinHeapSize(uint32_t minHeapSize, std::string &error) override;
    bool AddMapFile(const std::string &fileName, std::string &error) override;
    bool AddOutputFile(const std::string &fileName, std::string &error) override;
    bool AddObjectFile(const std::string &fileName, std::string &error) override;
    bool AddLibraryFile(const std::string &fileName, std::string &error) override;
    bool AddCodePage(const Memory &memory, std::string &error) override;
    bool AddDataBank(const Memory &memory, std::string &error) override;
    bool AddShareBank(const Memory &memory, std::string &error) override;
    bool AddAccessBank(const Memory &memory, std::string &error) override;
    bool AddSectionDesc(const SectionDesc &section, std::string &error) override;
    bool AddStackDesc(const StackDesc &stack, std::string &error) override;
    bool AddLibPath(const std::string &directory, std::string &error) override;
    bool AddStrip(bool strip, std::string &error) override;

    bool verifyUnique(const Memory &memory, bool isShareBank, std::string &error) const;
    bool verifyCodeNonoverlap(const Memory &memory, std::string &error) const;
    bool verifyDataNonoverlap(const Memory &memory, std::string &error) const;

    // --- The link --------------------------------------------------------------
    // True when the output (and the map, if one was named) was written; false
    // with the message in `error`, or with `error` empty when the failing step
    // has reported for itself.
    [[nodiscard]] bool run(std::string &error);
    void print(std::ostream &out);

    // Program locations declared by all CODEPAGE memories.
    uint64_t calcProgMemSize() const;
    // Bytes per location of program (rom) or data (ram) memory; valid once
    // the target is known.
    int bytesPerLocation(MemType type) const;

    // --- Phases: inputs --------------------------------------------------------
    [[nodiscard]] bool buildCoffs(std::string &error);
    [[nodiscard]] bool buildLibs(std::string &error);
    [[nodiscard]] bool verifyOutputNames(std::string &error);
    // The phases after placement, up to the outputs in place.
    [[nodiscard]] bool finishLink(std::string &error);
    // Writes the object and the map and puts both in place together.
    [[nodiscard]] bool writeOutputs();
    [[nodiscard]] bool importLibraryMembers(std::string &error);
    // Holds on to the file images the inputs' contents share.
    void keepInputImages();
    // Every phase steps through a symbol table by the aux counts; refuses an
    // input whose counts disagree with the entries the reader found.
    [[nodiscard]] bool verifySymbolTables(std::string &error);

    // --- Phases: target checks -------------------------------------------------
    [[nodiscard]] bool verifyProcessor(std::string &error);
    [[nodiscard]] bool verifyConfigurationSettings(std::string &error);

    // --- Phases: sections and symbols -------------------------------------------
    [[nodiscard]] bool buildSectionAttribs(std::string &error);
    // A contribution's size in bytes taken in whole locations of the memory
    // a section of its kind lives in.
    uint64_t wholeLocations(Coff::ScnType type, uint32_t size) const;
    [[nodiscard]] bool verifySectionDesc(std::string &error);
    // The program-memory image holding an initialised-data section's values.
    uint64_t getInitImageSize(uint64_t size) const;
    std::string getInitImageName(const std::string &name) const;
    std::string getInitRamName(const std::string &name) const;

    void mergeStringTbls();
    void replaceStringTbl(Coff &coff, const Coff::StringTbl &merged);
    [[nodiscard]] bool buildExtSymDef(std::string &error);
    [[nodiscard]] bool buildExtRefDef(std::string &error);

    // --- Phases: placement -------------------------------------------------------
    [[nodiscard]] bool mapSections(std::string &error);
    bool isStackAssigned() const;
    [[nodiscard]] bool allocateStack(std::string &error);
    [[nodiscard]] bool loadSections(std::string &error);

    // The allocators: each places one section in one memory, or changes
    // nothing and says why.
    [[nodiscard]] bool allocateRelAssigned(std::list<Memory> &memories, const std::string &memName,
                                           ScnRecord &section, uint32_t size, bool isOverlay, std::string &error);
    [[nodiscard]] bool allocateRelUnassigned(std::list<Memory> &memories, ScnRecord &section, uint32_t size,
                                             bool isOverlay, std::string &error);
    [[nodiscard]] bool allocateAbsAssigned(std::list<Memory> &memories, const std::string &memName,
                                           ScnRecord &section, uint32_t start, uint32_t size, bool isOverlay,
                                           std::string &error);
    [[nodiscard]] bool allocateAbsUnassigned(std::list<Memory> &memories, ScnRecord &section, uint32_t start,
                                             uint32_t size, bool isOverlay, std::string &error);
    [[nodiscard]] bool allocateInitSection(const std::string &image, std::string &error);
    // allocateActUnassigned: with the overlay analysis below.

    // --- The initialisation table -----------------------------------------------
    bool isInitTableAssigned() const;
    uint64_t getInitTableSize() const;
    [[nodiscard]] bool allocateInitTable(std::string &error);
    [[nodiscard]] bool buildInitTable(std::string &error);

    // --- Phases: overlay analysis (LinkerOverlay.cpp) --------------------------
    // Functions whose locals live in activation records: which of them may
    // be active together, and so may not share storage.
    bool actRecScnExists() const;
    [[nodiscard]] bool buildCallGraph(std::string &error);
    void propagateInterruptCalls(std::set<const syment *> &visited,
                                 const std::map<const syment *, std::set<const syment *>> &callGraph,
                                 const syment *start, const syment *interrupt);
    [[nodiscard]] bool buildInterferenceGraph(std::string &error);
    [[nodiscard]] bool buildScnActivationRecordMap(std::string &error);
    // Whether a function owns the activation record of that name.
    bool ownsActRec(const std::string &section) const;
    // Packs the records (name, size in bytes) into the memories, largest
    // first; placed records are removed from `records`.
    [[nodiscard]] bool allocateActUnassigned(ActRecSet &records, std::list<Memory> &memories, std::string &error);

    // --- The partial map -------------------------------------------------------
    void writeErrorMapFile();
    // The partial map after a placement that succeeded: written now under
    // a temporary name, and put in place by commitErrorMapFile() only if
    // the link then fails.
    void holdErrorMapFile();
    void commitErrorMapFile();
    std::string errorMapText() const;

    // --- Phases: symbol relocation and instruction patching --------------------
    // LinkerReloc.cpp: symbol values and line addresses become absolute,
    // references take their definitions' values. LinkerPatch.cpp: relocation
    // entries applied to the contents, the MIDRO, HIVEK and TARNA field rules
    // and the TARNA call check. LinkerEnhanced.cpp: the ENHAR rules.
    // LinkerBankPage.cpp: the composed bank and page selection words.
    // Where every section of every input went, and the sections of the
    // output in number order: made once the contributions are loaded, so the
    // phases after it find a section by its number, never by its name.
    [[nodiscard]] bool indexSections(std::string &error);
    [[nodiscard]] bool relocateSymbols(std::string &error);
    [[nodiscard]] bool relocateLineInfo(std::string &error);
    [[nodiscard]] bool resolveExternals(std::string &error);
    [[nodiscard]] bool verifyRelocations(std::string &error);
    [[nodiscard]] bool patchSections(std::string &error);
    // One relocation entry applied to the contents `d` of a section whose
    // contribution begins at location `load`. False with the message in
    // `error`, and `d` untouched, when the entry is refused.
    [[nodiscard]] bool doPatch(uint64_t load, Data &d, const reloc &entry, const Coff::SymbolTbl &symbols,
                               const Coff::StringTbl &strings, std::string &error);
    [[nodiscard]] bool doPatchMIDRO(Data &d, const reloc &entry, const Coff::SymbolTbl &symbols,
                                    std::string &error);
    [[nodiscard]] bool doPatchHIVEK(Data &d, const reloc &entry, const Coff::SymbolTbl &symbols,
                                    std::string &error);
    [[nodiscard]] bool doPatchTARNA(Data &d, const reloc &entry, const Coff::SymbolTbl &symbols,
                                    std::string &error);
    [[nodiscard]] bool doPatchENHAR(uint64_t load, Data &d, const reloc &entry, const Coff::SymbolTbl &symbols,
                                    const Coff::StringTbl &strings, std::string &error);
    // The words (0, 1 or 2, returned) that select the bank or page of
    // `value` for a selection type of MIDRO, HIVEK or TARNA on the target.
    int selectionWords(uint16_t type, uint32_t value, uint16_t words[2]) const;
    // Bits srcBegin.. of value replace bits dstBegin.. of the word at byte
    // rawOffset; every bit written must lie inside d.
    static void patch(Data &d, uint64_t rawOffset, uint32_t value, uint16_t srcBegin, uint16_t dstBegin,
                      uint16_t width);
    static void bitToggle(Data &d, uint64_t bitPos, bool on);
    // Whether a field of `width` bits at bit dstBegin of the word at byte
    // rawOffset lies inside d; when not, `error` says so.
    static bool fieldInside(const Data &d, const reloc &entry, uint64_t rawOffset, uint16_t dstBegin,
                            uint16_t width, std::string &error);
    // The name of a relocation type as traces print it.
    static const char *relocTypeName(uint16_t type);

    // --- Phases: the output object (LinkerOutput.cpp, LinkerFill.cpp) ---------
    // The inputs turned into the absolute output: section numbers, symbols,
    // contents, line numbers, names, headers; then the fill sections of the
    // CODEPAGEs that have a FILL value. None of them can fail.
    [[nodiscard]] bool buildOutputScnNum(std::string &error);
    [[nodiscard]] bool buildOutputSymbolTbl(std::string &error);
    [[nodiscard]] bool buildOutputRawData(std::string &error);
    [[nodiscard]] bool buildOutputLineInfo(std::string &error);
    [[nodiscard]] bool addInitScnNames(std::string &error);
    [[nodiscard]] bool buildOutputScnHdrs(std::string &error);
    [[nodiscard]] bool buildOutputHdrs(std::string &error);
    void buildOutputHoles();
    static void fillCB(void *user, const std::string &memName, uint32_t first, uint32_t last,
                       const std::string &fill);
    void buildOutputHole(const std::string &memName, uint32_t first, uint32_t last, const std::string &fill);
    // Refuses an output whose counts the file's 16-bit fields cannot hold.
    [[nodiscard]] bool verifyOutputCounts(std::string &error) const;
    // Refuses fill sections that would take the image to 4 GiB, before
    // their contents are made.
    [[nodiscard]] bool verifyOutputHoles(std::string &error) const;
    // The refusal of an output with `count` sections.
    std::string tooManySections(size_t count) const;
    // The image of an initialised-data section or of the table: a copy of
    // the bytes where a program word holds a byte, else one RETLW per byte.
    Data initImage(const Data &bytes) const;

    // The key under which an input's contributions are recorded in the
    // memories: unique per input even when two inputs share a name.
    std::string inputKey(size_t input) const;

    // --- Helpers of the phases ---------------------------------------------------
    // Alignment in locations of a section on the target.
    uint16_t alignment(const ScnRecord &section) const;
    // The memory list a section's kind selects; null for a kind no memory takes.
    std::list<Memory> *memoryList(const ScnRecord &section);
    // The memory a SECTION directive names for the section's kind.
    std::string directiveMemory(const ScnRecord &section, const SectionDesc &desc) const;
    // The SECTION directive of a name, or null.
    const SectionDesc *findSectionDesc(std::string_view name) const;
    // Enters where an allocator placed a section in its record.
    void recordPlacement(ScnRecord &section, Memory &memory, Memory::Slot slot);
    // Bytes per field of the initialisation table, and its entry count.
    uint32_t initFieldWidth() const;
    uint32_t initEntryCount() const;

    // --- Members, in the order of the request and the phases that fill them ----
    bool cMinHeapSizeSet = false;
    bool cStackDescSet = false;
    uint32_t cMinHeapSize = 32;  // stored and dumped; no phase reads it
    StackDesc cStackDesc{0, ""};
    std::string cStackName = ".stack";
    std::string cMapFile;
    std::unique_ptr<TextFile> cErrorMap;  // held by holdErrorMapFile()
    std::string cOutputFile;
    std::vector<std::string> cObjectFile;   // replaced by the paths found
    std::vector<std::string> cLibraryFile;  // replaced by the paths found
    // Lists, so the Memory* of the section records stay valid while phases change the
    // memories in place.
    std::list<Memory> cCodePage;
    std::list<Memory> cDataBanks;
    std::list<Memory> cShareBanks;  // one name may occur once per mirror
    std::list<Memory> cAccessBanks;
    std::list<SectionDesc> cSectionDescs;
    // The directives by name, made again when the list has grown.
    mutable std::unordered_map<std::string_view, const SectionDesc *> cDescIndex;
    mutable size_t cDescIndexed = 0;
    // The memories allocateRelUnassigned weighs, kept between its calls.
    std::vector<std::pair<Memory *, uint32_t>> cCandidates;
    std::vector<std::string> cLibPath;
    bool cStrip = false;

    std::vector<std::unique_ptr<Archive>> cArchives;  // cLibraryFile order
    // The inputs: the object files in request order, then the library
    // members in import order. Every later phase walks them in this order.
    std::vector<std::unique_ptr<Coff>> cCoff;
    // One contents buffer of every input, sharing the input's file image:
    // patching copies the contents it changes out of the images, and
    // unmapping each image as its last section is copied would cost a
    // flush of the address translations per file. They go at exit at once.
    std::vector<Data> cInputImages;
    Coff cOutput;

    uint16_t cRomWidthBits = 0;
    uint16_t cRamWidthBits = 0;
    int cDevice = 0;   // device id of the target; 0 until verifyProcessor
    int cInstSet = 0;  // InstSet of the target; 0 until verifyProcessor
    bool cExtended = false;

    // Every section name of the link, once: the merged attributes, the
    // owner of an activation record, and where placement put it.
    ScnTable cScn;
    // External definitions by name. The names view the string table the
    // inputs share after the merge, or the symbols' own bytes: both stay
    // as they are to the end of the link.
    std::unordered_map<std::string_view, syment *, NameHash, std::equal_to<>> cExtSymDef;
    RefDefTable cExtRefDef;
    std::vector<std::unique_ptr<Func>> cFuncs;
    std::map<const syment *, std::set<const syment *>> cCallGraph;
    InterferenceGraph cInterferenceGraph;
    // Index in the output symbol table of each input's first symbol, by the
    // input's position in cCoff.
    std::vector<uint32_t> cSymIndexBase;

    // One section of the output, made by indexSections: a merged section of
    // the inputs, the image of an initialised-data section, the table or the
    // stack. Its number in the output is its place in cOutputScn plus 1.
    struct OutputScn
    {
        enum Role : uint8_t { merged, image, table, stack };
        const std::string *cName = nullptr;  // held by its record or by cAddedScnNames
        Role cRole = merged;
        Coff::ScnType cType = Coff::none;    // of a merged section; the role's for the others
        const ScnRecord *cRecord = nullptr;  // null until placed, for the ones the linker adds
        const Memory *cMemory = nullptr;     // from here on set by buildOutputScnNum
        uint64_t cStart = 0;                 // its allocated start, in locations
        uint32_t cImage = 0;                 // initialised data: its image's place
    };
    // One section of one input: where the object put it and where its
    // contribution lies in the target.
    struct InputScn
    {
        uint64_t cLoad = 0;
        uint32_t cBase = 0;     // s_paddr of the input's header
        uint32_t cOutput = 0;   // its section's place in cOutputScn
    };
    std::vector<OutputScn> cOutputScn;
    std::deque<std::string> cAddedScnNames;  // stable: the records point at them
    // By input, in the order of its cScnIndex; an input's records start at
    // cInputScnFirst of its position in cCoff.
    std::vector<InputScn> cInputScn;
    std::vector<size_t> cInputScnFirst;
    // The record of the section of that number of an input; null when the
    // input has no such section.
    const InputScn *inputScn(size_t input, int number) const;
    // The places in cOutputScn in the order of the sections' names, in which
    // the output's maps are filled.
    std::vector<uint32_t> cOutputOrder;
    std::string cInitTableName = ".cinit";
    Data cInitTable;
    syment cCinitSym;
    syment cStackSym;
    syment cStksizeSym;
    int cFillCount = 0;
};

// Leaves `it` on the first element of `list` whose getName() is `name`
// (exact bytes) and returns true; false with `it` at the end otherwise.
template <class List, class Iterator>
bool hasName(List &list, Iterator &it, const std::string &name)
{
    for (it = list.begin(); it != list.end(); ++it)
        if (it->getName() == name)
            return true;
    return false;
}

#endif
