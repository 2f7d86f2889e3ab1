#include "KYASM.h"

#include "AsmInit.h"
#include "CodFile.h"
#include "Directiv.h"
#include "HexDump.h"
#include "IoFault.h"
#include "Lex.h"
#include "Lister.h"
#include "Macro.h"
#include "Mapper.h"
#include "ObjFile.h"
#include "Report.h"
#include "RunFiles.h"
#include "SourceFiles.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

namespace {

// The reports of a pass 2 that ran off the end of the source: they belong
// to the main file's last line and are made whatever IF was left open.
void reportMissingEnd(AsmState &st)
{
    st.src.cCurrentFile = 0;
    st.src.cCurrentLine = st.src.cSourceFiles.empty() ? 0 : st.src.cSourceFiles[0].cLinesRead;
    int32_t openIfs = st.cond.cIfDepth;
    st.cond.cIfDepth = 0;
    if (openIfs > 0)
        reportWarning(st, kWarnExpected, "ENDIF");
    if (st.macro.cDefiningMacro)
        reportError(st, kErrExpected, "ENDM");
    reportError(st, kErrExpected, "END");
}

// Every output of an absolute run that stopped is gone, older ones too;
// a run that the command line stopped, or that found one of its outputs
// among its inputs, touches no file at all.
void finishStopped(AsmState &st)
{
    st.cExitCode = 1;
    if (!st.cPassesRan || st.opt.cOutputRefused) {
        st.diag.cErrorFile.reset();
        st.list.cListFile.reset();
        return;
    }
    if (st.cPass1) {
        // Pass 2 never ran: its error and list files would be empty, and
        // read as an assembly without errors. The older ones stay.
        st.diag.cErrorFile.reset();
        st.list.cListFile.reset();
    }
    closeErrorFile(st);
    closeListFile(st);
    deleteCodFile(st);
    if (st.opt.cObjectSwitch)
        deleteObjectFile(st);
    else
        deleteHexFile(st);
}

// Why the hex file was not written, in the error and list files.
void reportHexFailure(AsmState &st, const HexFailure &failure)
{
    if (failure.cFormat)
        reportError(st, kErrInhx32Required);
    else if (failure.cIoCode != 0) {
        showError(st, runErrorText(failure.cIoCode));
        st.cStop = true;
        reportError(st, kErrCannotOpenFile, "hex file \"" + failure.cName + "\": " + runErrorText(failure.cIoCode));
    } else
        reportError(st, kErrCannotOpenFile, "hex file \"" + failure.cName + "\"");
}

} // namespace

int32_t runAssembly(AsmState &st, const std::vector<std::string> &tokens, const std::string &sourceName)
{
    // The files of an earlier assembly in this process are none of this one's.
    RunFiles::reset();
    parseCommandLine(st, tokens, sourceName);
    if (st.cEndProgram)
        return -1;
    runPass1(st);
    runPass2(st);
    finishAssembly(st);
    return st.cStop ? -1 - st.diag.cErrors : st.diag.cErrors;
}

int32_t runInStatusWindow(AsmState &st, const std::vector<std::string> &tokens, const std::string &sourceName)
{
    st.cUserAbort = false;
    st.cStatusSink.resetCounts();
    int32_t result;
    try {
        result = runAssembly(st, tokens, sourceName);
    } catch (const IoFault &fault) {
        showError(st, runErrorText(fault.code()));
        result = -1;
        st.cExitCode = 1;
    } catch (const std::bad_alloc &) {
        showError(st, "Out of memory");
        result = -1;
        st.cExitCode = 1;
    } catch (const std::exception &fault) {
        showError(st, fault.what());
        result = -1;
        st.cExitCode = 1;
    }
    st.cStatusSink.setProgress(100);
    if (!st.opt.cQuiet)
        st.cStatusSink.showButtons();
    if (st.cUserAbort) {
        st.cStatusSink.setStatusText("User Abort.");
        st.cStatusSink.setStatusColour(StatusSink::Colour::Failure);
    } else if (result == 0) {
        st.cStatusSink.setStatusText("Assembly Successful.");
        st.cStatusSink.setStatusColour(StatusSink::Colour::Success);
    } else {
        st.cStatusSink.setStatusText(result > 0 ? "Errors Found." : "Assembler Error.");
        st.cStatusSink.setStatusColour(StatusSink::Colour::Failure);
    }
    if (result != 0)
        st.cExitCode = 1;
    return result;
}

void runPass1(AsmState &st)
{
    if (st.cStop)
        return;
    st.cPassesRan = true;
    st.cStatusSink.setStatusText("Building symbol table...");
    st.cPass1 = true;
    resetPass(st, 1);
    assembleLines(st);
    if (!st.src.cSourceFiles.empty())
        st.src.cSourceFiles[0].cLineCount = st.src.cSourceFiles[0].cLinesRead;
}

void runPass2(AsmState &st)
{
    if (st.cStop)
        return;
    st.cStatusSink.setStatusText("Assembling...");
    st.cPass1 = false;
    resetPass(st, 2);
    newListPage(st, 0);
    assembleLines(st);
    if (!st.src.cEndSeen)
        reportMissingEnd(st);
}

void assembleLines(AsmState &st)
{
    std::string listLine;
    std::string codeLine;
    while (assembleNextLine(st, listLine, codeLine)) {
        if (st.macro.cExpandedLines > st.macro.cExpansionLimit) {
            showError(st, "Too many expanded lines: more than " + std::to_string(st.macro.cExpansionLimit)
                              + " macro and WHILE lines in one pass.");
            st.cStop = true;
            break;
        }
        if (st.cAbortPoll.abortRequested()) {
            st.cUserAbort = true;
            st.cStop = true;
            break;
        }
    }
}

void resetPass(AsmState &st, int32_t pass)
{
    // The lines pass 1 read and expanded: about as many list lines as
    // pass 2 writes, each with its line record.
    const size_t pass1Lines = pass == 2 ? size_t(countSourceLines(st)) + size_t(st.macro.cExpandedLines) : 0;
    // Everything a pass builds up starts from nothing.
    st.image.cLocation = 0;
    resetSectionBookkeeping(st);
    st.macro.cDefiningMacro = false;
    st.src.cEndOfMain = false;
    st.src.cEndSeen = false;
    st.diag.cErrors = 0;
    st.cond.cIfDepth = 0;
    st.macro.cWhileDepth = 0;
    st.src.cNesting.clear();
    st.src.cCurrentLine = 0;
    st.list.cListLocation = 0;
    st.macro.cMacroDepth = 0;
    st.macro.cMacroCalls = 0;
    st.macro.cMacroCallNumber = 0;
    st.macro.cExpandedLines = 0;
    st.image.cBytePacking = false;
    st.diag.cWarnings = 0;
    st.diag.cWarningsSuppressed = 0;
    st.diag.cMessages = 0;
    st.diag.cMessagesSuppressed = 0;
    st.sym.cInsideCblock = false;
    st.src.cConfigSeen = false;
    st.src.cConfigMark = false;
    st.src.cIdSeen = false;
    st.src.cIdMark = false;

    // The settings a pass starts from.
    st.diag.cColumn1Warnings = true;
    st.sym.cFirstCblock = true;
    st.list.cListingOn = st.opt.cListSwitch;
    st.image.cMaxRam = -1;
    st.image.cMaxRom = -1;
    st.list.cPageLength = 59;
    st.list.cPageWidth = 132;
    st.src.cRadix = st.opt.cCommandRadix;
    st.diag.cWarningLevel = st.opt.cCommandWarningLevel;

    rewindMainSource(st);
    if (pass == 1) {
        if (!st.opt.cProcessorGiven)
            st.proc.cCoreType = 0;
    } else {
        clearLineCounts(st);
        freeMacros(st);
        clearSymbolTable(st);
        st.proc.cCoreType = 0;
        if (!st.opt.cDefines.cNames[0].empty())
            useProcessor(st, st.opt.cDefines.cNames[0]);
        for (int32_t i = 1; i <= st.opt.cDefines.cCount && i < DefineTable::kSlots; ++i)
            addDefine(st, st.opt.cDefines.cNames[static_cast<size_t>(i)], {}, st.opt.cDefines.cValues[static_cast<size_t>(i)]);
        st.list.cLineRecords.clear();
        if (st.opt.cListSwitch)
            st.list.cLineRecords.reserve(std::min(pass1Lines + pass1Lines / 8 + 64, size_t(1) << 24));
        st.list.cPageNumber = 0;
        st.list.cLinesOnPage = 0;
    }
    if (!st.opt.cMacroExpansionGiven)
        st.list.cMacroExpansion = true;
    if (!st.cStop)
        enableAllMessages(st);
}

void finishAssembly(AsmState &st)
{
    if (st.cStop) {
        finishStopped(st);
        return;
    }
    if (st.proc.cCoreType == 0)
        reportError(st, kErrProcessorUndefined);
    st.cStatusSink.setStatusText("Building files...");

    std::unique_ptr<TextOut> xref = prepareXrefFile(st);
    // A cross-reference file that could not be created stops the run here:
    // a stopped run leaves no hex and no COD file.
    if (st.cStop) {
        finishStopped(st);
        return;
    }
    removeLocalNames(st);
    uint32_t lines = countSourceLines(st);

    if (st.opt.cListSwitch) {
        st.list.cListingOn = true;
        st.list.cPageWidth = 132;
        if (st.list.cSymbolTableOn)
            listSymbolTable(st);
        if (!st.opt.cObjectSwitch)
            listMemoryMap(st);
        listTotals(st);
    }

    writeCodSymbols(st);
    // Laying out the COD file can still report (a source name too long for
    // it, too many blocks): those reports belong in the error file and, like
    // any error, keep the hex file from being written.
    std::unique_ptr<OutputFile> cod = st.opt.cObjectSwitch ? nullptr : prepareCodFile(st);
    bool failed = st.diag.cErrors > 0 || (!st.opt.cObjectSwitch && !cod);
    std::unique_ptr<OutputFile> object;
    std::vector<std::unique_ptr<TextOut>> hex;
    if (!failed && st.opt.cObjectSwitch) {
        object = prepareObjectFile(st);
        failed = !object;
    } else if (!failed && getHexFormat(st) != kHexNone) {
        // Nothing the hex writer reports is shown; why it failed is.
        st.cPass1 = true;
        HexFailure failure;
        bool written = prepareHexFiles(st, hex, failure);
        st.cPass1 = false;
        if (!written) {
            reportHexFailure(st, failure);
            // The COD file goes with the hex file or not at all.
            cod.reset();
            hex.clear();
            failed = true;
        }
    }

    // From here on nothing is written: the outputs are put in place
    // together. A failed run keeps its error and list files, which say why,
    // and in absolute mode its COD file (unless the hex file failed).
    std::vector<OutputFile *> outputs;
    for (TextOut *text : {st.diag.cErrorFile.get(), st.list.cListFile.get(), xref.get()})
        if (text)
            outputs.push_back(&text->finished());
    if (cod)
        outputs.push_back(cod.get());
    if (!failed) {
        if (object)
            outputs.push_back(object.get());
        for (const std::unique_ptr<TextOut> &file : hex)
            outputs.push_back(&file->finished());
    }
    errno = 0;
    if (!OutputFile::commitAll(outputs.data(), outputs.size()))
        throwIoFault(true);
    st.diag.cErrorFile.reset();
    st.list.cListFile.reset();

    if (failed) {
        st.cExitCode = 1;
        if (st.opt.cObjectSwitch)
            deleteObjectFile(st);
        else if (hex.empty() && cod)
            deleteHexFile(st);
    }
    st.cStatusSink.showTotals(st.diag.cErrors, st.diag.cWarnings, st.diag.cWarningsSuppressed, st.diag.cMessages, st.diag.cMessagesSuppressed,
                              lines);
    st.src.cOpenSources.clear();
}
