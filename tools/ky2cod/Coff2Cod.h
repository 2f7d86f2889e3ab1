#ifndef KY_COFF2COD_H
#define KY_COFF2COD_H

// Turns one linked object file into a COD model and writes its absolute
// listing on the way, which is what gives the model its line records.
//
// The source is split by phase: Coff2Cod.cpp (the model: directories, code,
// memory map, source names, symbols) and Coff2CodList.cpp (the listing).

#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cod.h"
#include "LstLine.h"

class Coff;
class TextFile;

class Coff2Cod : public Cod
{
public:
    Coff2Cod();
    ~Coff2Cod();

    // This model when every step succeeded, null after the failing step has
    // reported why. With noListing the listing, and with it every line
    // record, is left out.
    Cod *transform(Coff &coff, int32_t pageLength, bool noListing);

    // The full names of the outputs, beside the object file. The COD file is
    // created under this name; only the text stored in it is cut to fit.
    static std::string codFileName(const std::string &coffName);
    static std::string listFileName(const std::string &coffName);

    void buildLineMap(Coff &coff);
    void createDirectory(Coff &coff);
    bool createRawDataAndMemoryMap(Coff &coff);
    bool createSourceFileInfo(Coff &coff);
    void createSymbolTables(Coff &coff);
    bool createListFile(Coff &coff);

    bool doNextFile(Coff &coff, uint32_t &index);
    bool getNextFileIndex(Coff &coff, uint32_t &index);
    bool getEofIndex(Coff &coff, uint32_t &index);
    void updateListOn(Coff &coff, uint32_t index, uint32_t line);
    bool hasInclude(Coff &coff, uint32_t index, uint32_t line);
    void lstBanner(bool first);
    void doBanner();

    bool cListOn = true;
    int32_t cPageLength = 0;
    int32_t cLineCount = 0;
    std::unique_ptr<TextFile> cListFile;
    std::map<int32_t, int32_t> cFileIndex;
    std::map<uint32_t, std::map<uint32_t, std::list<LstLine>>> cLine;

private:
    // What every listed source file shares: the device and the object.
    struct Target
    {
        int instSet = 0;
        uint32_t bpw = 2;
        int extended = 0;
    };

    void writeRow(const std::string &address, const std::string &value, const std::string &disassembly,
                  const std::string &source, const std::string &file);
    void writeLine(const std::string &line);
    void codeRow(Coff &coff, const LstLine &word, bool firstRow, const std::string &text, const std::string &file,
                 int32_t number, uint32_t line, uint8_t &wordsLeft);
    void addLineInfo(uint32_t directory, const LineInfo &record);
    void skipFile(Coff &coff, uint32_t &index);
    void findSteering(Coff &coff);

    // The symbol entries that steer the listing (".file", ".eof", ".list",
    // ".nolist"), in table order: the scans look at nothing else, so they
    // pass over every other entry at once.
    enum Steer { STEER_FILE, STEER_EOF, STEER_LIST, STEER_NOLIST };
    struct Steering
    {
        uint32_t index;
        Steer kind;
    };
    std::vector<Steering>::const_iterator steeringFrom(uint32_t index) const;
    std::vector<Steering> cSteering;
    // Include files open at once; deeper nesting is passed over, so a
    // damaged object cannot recurse without bound.
    static constexpr int MAX_INCLUDE_DEPTH = 200;
    int cDepth = 0;

    Target cTarget;
    std::time_t cBannerTime = 0;
    bool cListFailed = false;
    bool cListRefused = false;  // a source is an output of the run
    std::string cListName;
};

#endif
