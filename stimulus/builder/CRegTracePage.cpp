#include "CRegTracePage.h"

namespace ky::stim {

const RegFilePageTable CRegTracePage::kTable = {
    .caption = "Register Trace",
    .gridId = 531,
    .section = "## RESPONSEFILE",
    .columns = {{"Label", 900},
                {"Register", 900},
                {"Trigger", 800},
                {"PC Value", 900},
                {"Trace Filename", 2000},
                {"Format", 750},
                {"Comments", 1500}},
    .rowsAfterClear = 14,
    .registerList = 5,
    .demandList = 3,
    .pcList = 4,
    .formatCol = 5,
    .rewindCol = -1,
    .commentsCol = 6,
    .defaultComment = "Register Trace",
    .demandCall = "accessout",
    .pcCall = "triggerout",
    .tipList = "EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|hex|",
    // A trace file is written, so it need not exist yet.
    .fileMustExist = false,
    .noInitialName = {"Browse for Filename", "click to specify file"},
    // This page leaves Tab and the arrows to the dialog.
    .wantsAllKeys = false,
    .labelPage = 4,
    .saveOrder = {0, 1, 2, 3, 4, 5, 6},
    .oldLoadOrder = {1, 4, 5},
};

} // namespace ky::stim
