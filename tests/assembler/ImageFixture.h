#ifndef KY_TEST_IMAGEFIXTURE_H
#define KY_TEST_IMAGEFIXTURE_H

#include "AsmFixture.h"
#include "CodFile.h"
#include "support/TextLines.h"

#include <vector>

// An assembly in pass 2 with a fixed processor: a 14-bit core of 0x400
// words, counted in words.
class ImageFixture : public AsmFixture
{
protected:
    AsmState &part()
    {
        AsmState &s = st();
        s.proc.cCoreType = 2;
        s.proc.cAddrUnit = AddrUnit::Word;
        s.proc.cLastProgramAddress = 0x3FF;
        s.cod.cProcessorName = "P14";
        return s;
    }

    // Stores words from a word address on.
    void words(uint32_t wordAddress, const std::vector<uint32_t> &values)
    {
        part().image.cLocation = wordAddress * 2;
        for (uint32_t value : values)
            storeImageWord(st(), value);
    }
};

#endif
