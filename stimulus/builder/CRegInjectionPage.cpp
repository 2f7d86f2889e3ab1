/*
 * Supplies the constant data that makes the shared register/file page read files into registers.
 * Each page keeps a reference to this table instead of a copy, so the table must outlive the
 * pages, as its static storage ensures.
 */
#include "CRegInjectionPage.h"

namespace ky::stim {

// Column numbers here index `columns`, so moving a column also means changing the column fields
// and both orders; saveOrder, for one, writes Format (6) before Rewind (5).
const RegFilePageTable CRegInjectionPage::kTable = {
    .caption = "Register Injection",
    .gridId = 506,
    .section = "## STIMULUSFILE",
    .columns = {{"Label", 900},
                {"Register", 900},
                {"Trigger", 800},
                {"PC Value", 900},
                {"Data Filename", 2000},
                {"Rewind", 750},
                {"Format", 750},
                {"Comments", 1500}},
    .rowsAfterClear = 13,
    .registerList = 2,
    .demandList = 0,
    .pcList = 1,
    .formatCol = 6,
    .rewindCol = 5,
    .commentsCol = 7,
    .defaultComment = "Register Injection",
    .demandCall = "accessin",
    .pcCall = "triggerin",
    .tipList = "EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|hex|",
    .fileMustExist = true,
    .noInitialName = {"Browse for Filename"},
    .wantsAllKeys = true,
    .labelPage = 3,
    .saveOrder = {0, 1, 2, 3, 4, 6, 5, 7},
    .oldLoadOrder = {1, 4, 6, 5},
};

} // namespace ky::stim
