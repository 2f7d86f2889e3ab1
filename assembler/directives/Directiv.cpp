/*
 * Runs the handler that a directive's table row names, once the row's label and operand rules have
 * been applied. A line arrives as a row number, a label and an operand; the row's handler value
 * picks the function, and related directives share one function and differ in an extra argument.
 * Results and reports go into the AsmState that is passed on to the handlers. Directives that
 * steer the supply of lines are not run here but handed back to the caller with false. Lines
 * inside a CBLOCK block have an entry of their own, which bypasses the table.
 */
#include "Directiv.h"

#include "AsmInit.h"
#include "Config.h"
#include "DirectivData.h"
#include "DirectivList.h"
#include "Report.h"
#include "SymTab.h"

// True means that the caller has nothing left to do with the line, also when it was refused with a
// report or the row lies outside the table.
bool dispatchDirective(AsmState &st, int32_t row, const std::string &label, const std::string &operand)
{
    if (row < 1 || row > kDirectiveCount)
        return true;
    // Rows count from 1, so row 1 is kDirectives[0]; the range test above also keeps row 0 from
    // reading before the table.
    const DirectiveRow &entry = kDirectives[row - 1];
    // An unwanted label is reported but does not stop the directive: the handler still runs and
    // receives that label.
    if (!label.empty() && !entry.cLabelAllowed)
        reportError(st, kErrIllegalLabel, label);
    // Tested before the switch, so handlers of such rows can count on a non-empty operand, though
    // it may still be blank once trimmed. A line can draw both this report and the one for its
    // label.
    if (entry.cOperand == kOperandRequired && operand.empty()) {
        reportError(st, kErrMissingArguments);
        return true;
    }
    using D = DirHandler;
    // The switch has no default: a handler value without a case would do nothing and still return
    // true, so a new directive needs its case here.
    switch (entry.cHandler) {
    case D::End:
        dirEnd(st, label, operand);
        break;
    case D::Processor:
        dirProcessor(st, label, operand);
        break;
    case D::Radix:
        dirRadix(st, label, operand);
        break;
    case D::Equ:
        dirEqu(st, label, operand);
        break;
    case D::Set:
        dirSet(st, label, operand);
        break;
    // These nine share dirSection, which tells them apart by the enumerator's number, so that
    // function depends on the numbering of DirHandler.
    case D::Code:
    case D::CodePack:
    case D::Idata:
    case D::IdataAcs:
    case D::Udata:
    case D::UdataAcs:
    case D::UdataOvr:
    case D::UdataShr:
    case D::AccessOvr:
        dirSection(st, static_cast<uint8_t>(entry.cHandler), label, operand);
        break;
    case D::Db:
        dirData(st, DataDirective::Db, label, operand);
        break;
    // DATA is placed in the same way as DW, through DataDirective::Dw.
    case D::Data:
        dirData(st, DataDirective::Dw, label, operand);
        break;
    case D::Da:
        dirData(st, DataDirective::Da, label, operand);
        break;
    case D::Dt:
        dirData(st, DataDirective::Dt, label, operand);
        break;
    case D::De:
        dirData(st, DataDirective::De, label, operand);
        break;
    case D::Fill:
        dirFill(st, label, operand);
        break;
    case D::Res:
        dirRes(st, label, operand);
        break;
    case D::Org:
        dirOrg(st, label, operand);
        break;
    // CONSTANT, VARIABLE, EXTERN, GLOBAL and, further down, LOCAL go through one list routine, and
    // the symbol kind is all that sets the calls apart.
    case D::Constant:
        dirSymbolList(st, kKindConstant, label, operand);
        break;
    case D::Variable:
        dirSymbolList(st, kKindVariable, label, operand);
        break;
    case D::Extern:
        dirSymbolList(st, kKindExtern, label, operand);
        break;
    case D::Global:
        dirSymbolList(st, kKindGlobal, label, operand);
        break;
    case D::Cblock:
        dirCblock(st, label, operand);
        break;
    case D::Endc:
        dirEndc(st, label, operand);
        break;
    case D::Banksel:
        dirBanksel(st, label, operand);
        break;
    case D::Bankisel:
        dirBankisel(st, label, operand);
        break;
    case D::Pagesel:
        dirPagesel(st, label, operand);
        break;
    case D::Pageselw:
        dirPageselw(st, label, operand);
        break;
    // __CONFIG and CONFIG are separate cases here, but their handlers watch each other's marks in
    // cConfigRun and report a source that uses both.
    case D::Fuses:
        dirFuses(st, label, operand);
        break;
    case D::Config:
        dirConfig(st, label, operand);
        break;
    case D::Idlocs:
        dirIdlocs(st, label, operand);
        break;
    case D::Maxram:
        dirMaxram(st, label, operand);
        break;
    case D::Maxrom:
        dirMaxrom(st, label, operand);
        break;
    case D::Badram:
        dirBadram(st, label, operand);
        break;
    case D::Badrom:
        dirBadrom(st, label, operand);
        break;
    case D::Local:
        dirSymbolList(st, kKindLocal, label, operand);
        break;
    case D::Error:
        dirError(st, label, operand);
        break;
    case D::Messg:
        dirMessg(st, label, operand);
        break;
    case D::Errorlevel:
        dirErrorlevel(st, label, operand);
        break;
    case D::List:
        dirList(st, label, operand);
        break;
    case D::Nolist:
        dirNolist(st, label, operand);
        break;
    case D::Page:
        dirPage(st, label, operand);
        break;
    case D::Space:
        dirSpace(st, label, operand);
        break;
    // TITLE and SUBTITLE differ only in the flag, true for the subtitle; EXPAND and NOEXPAND below
    // are told apart in the same way.
    case D::Title:
        dirTitle(st, false, label, operand);
        break;
    case D::Subtitle:
        dirTitle(st, true, label, operand);
        break;
    case D::Expand:
        dirExpand(st, true, label, operand);
        break;
    case D::Noexpand:
        dirExpand(st, false, label, operand);
        break;
    case D::Bcdirect:
        dirBcdirect(st, label, operand);
        break;
    // The line supply's own: they steer where lines come from and which
    // are assembled, and run beside that engine.
    case D::If:
    case D::Ifdef:
    case D::Ifndef:
    case D::Else:
    case D::Endif:
    case D::Define:
    case D::Undefine:
    case D::Macro:
    case D::Endm:
    case D::Exitm:
    case D::While:
    case D::Endw:
    case D::Include:
        // The label report, if any, has been made by now, so the code that runs these must not
        // check the label a second time.
        return false;
    }
    return true;
}

// The line is passed on whole: inside the block it lists symbols and has no directive row whose
// rules could be applied.
void dispatchCblockLine(AsmState &st, const std::string &line)
{
    cblockLine(st, line);
}
