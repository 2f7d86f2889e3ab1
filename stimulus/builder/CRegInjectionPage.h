#ifndef KY_BUILDER_CREGINJECTIONPAGE_H
#define KY_BUILDER_CREGINJECTIONPAGE_H

#include "CRegFilePage.h"

namespace ky::stim {

// The Register Injection tab: each row feeds a data file into a register.
class CRegInjectionPage : public CRegFilePage
{
public:
    static const RegFilePageTable kTable;
    explicit CRegInjectionPage(CPageFrame &frame) : CRegFilePage(kTable, frame) {}
};

} // namespace ky::stim

#endif
