#ifndef KY_PARSERCLIENT_H
#define KY_PARSERCLIENT_H

#include "MemTarg.h"
#include "SecDesc.h"
#include "StkDesc.h"

#include <cstdint>
#include <string>

// The receiver of the link request. The parser hands it every item of the
// command line and of the linker scripts, one call per item, in the order
// they are met. Each call returns true when the item is taken, or false
// with a complete message in `error` when it is refused; the receiver keeps
// its own copy of whatever it takes, since the parser's records die when
// the call returns.
class ParserClient
{
public:
    virtual bool AddMinHeapSize(uint32_t minHeapSize, std::string &error) = 0;
    virtual bool AddMapFile(const std::string &fileName, std::string &error) = 0;
    virtual bool AddOutputFile(const std::string &fileName, std::string &error) = 0;
    virtual bool AddObjectFile(const std::string &fileName, std::string &error) = 0;
    virtual bool AddLibraryFile(const std::string &fileName, std::string &error) = 0;
    virtual bool AddCodePage(const Memory &memory, std::string &error) = 0;
    virtual bool AddDataBank(const Memory &memory, std::string &error) = 0;
    virtual bool AddShareBank(const Memory &memory, std::string &error) = 0;
    virtual bool AddAccessBank(const Memory &memory, std::string &error) = 0;
    virtual bool AddSectionDesc(const SectionDesc &section, std::string &error) = 0;
    virtual bool AddStackDesc(const StackDesc &stack, std::string &error) = 0;
    virtual bool AddLibPath(const std::string &directory, std::string &error) = 0;
    virtual bool AddStrip(bool strip, std::string &error) = 0;

protected:
    // Nobody owns a receiver through this interface, so it needs no virtual
    // destructor.
    ~ParserClient() = default;
};

#endif
