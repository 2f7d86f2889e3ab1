#ifndef KY_BUILDER_CREGTRACEPAGE_H
#define KY_BUILDER_CREGTRACEPAGE_H

#include "CRegFilePage.h"

namespace ky::stim {

// The Register Trace tab: each row records a register into a trace file.
class CRegTracePage : public CRegFilePage
{
public:
    static const RegFilePageTable kTable;
    explicit CRegTracePage(CPageFrame &frame) : CRegFilePage(kTable, frame) {}
};

} // namespace ky::stim

#endif
