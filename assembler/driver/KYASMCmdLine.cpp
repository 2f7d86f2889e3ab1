/*
 * Turns the option tokens and source name into settings in the assembler state, then reads the
 * source and opens the outputs. parseCommandLine first applies every token, next derives the file
 * names, then has planOutputs check them for clashes, and only then lets openFiles touch the
 * files. Names given by options wait in a CommandLine until the source is known, because the
 * default names are built from it. A bad option sets the stop flag but parsing goes on, so one run
 * reports several mistakes. Some options take effect at once, which makes their order matter.
 */
#include "KYASM.h"

#include "AsciiCase.h"
#include "AsmInit.h"
#include "CodFile.h"
#include "Directiv.h"
#include "HexDump.h"
#include "IoFault.h"
#include "Lex.h"
#include "Lister.h"
#include "Macro.h"
#include "ObjFile.h"
#include "Report.h"
#include "RunFiles.h"
#include "SourceFiles.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Applies to the name handed over by the caller, not to a source found among the tokens; the
// message in parseCommandLine repeats the number.
const std::string::size_type kMaxWindowSourcePath = 62;
const std::string::size_type kMaxShownToken = 220;
// Defines fill slots 1 to 5 of the table. Slot 0 holds the processor name, and resetPass reads
// both back for pass 2.
const int32_t kMaxCommandDefines = 5;

// A name an option gave, with the token that gave it.
struct NamedOutput
{
    std::string cName;
    std::string cToken;
};

// Collected while the tokens are read. An empty cName means the option gave no name, so the
// default made from the source path is used.
struct CommandLine
{
    std::string cSource;
    NamedOutput cError;
    NamedOutput cList;
    NamedOutput cXref;
    NamedOutput cObject;
};

// Accepts anything stat finds, directories included, so it does not promise a readable file.
bool pathExists(const std::string &path)
{
    struct stat info{};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// A token that begins with "/" is still a path when it names something
// that exists, itself or as a source without its extension.
bool isPathToken(const std::string &token)
{
    // On systems where absolute paths begin with "/", this keeps such a source from being read as
    // an option. An existing file wins over an option of the same spelling.
    return pathExists(token) || (hasNoExtension(token) && (pathExists(token + ".ASM") || pathExists(token + ".asm")));
}

// Only flags the stop; the caller goes on to the next token.
void parameterError(AsmState &st, const std::string &token)
{
    showError(st, "Error in parameter \"" + token.substr(0, kMaxShownToken) + "\".");
    st.cStop = true;
}

// "/X", "/X+" on, "/X-" off; anything else false.
bool switchValue(const std::string &token, bool &on)
{
    if (token.size() == 2) {
        on = true;
        return true;
    }
    if (token.size() == 3 && (token[2] == '+' || token[2] == '-')) {
        on = token[2] == '+';
        return true;
    }
    return false;
}

// "/X", "/X+", "/X-", or "/X" with a file name (an "=" and a double quote
// in front of it and a double quote after it dropped).
bool fileValue(const std::string &token, bool &on, NamedOutput &output)
{
    // Up to three characters can only be a switch, so "/Ex" is refused, while "/E=x" names the
    // file x. A plain switch leaves a name from an earlier token in place.
    if (token.size() <= 3)
        return switchValue(token, on);
    on = true;
    std::string name = token.substr(2);
    // The order matters: the "=" must go before the opening quote can be seen. /L="my list.lst"
    // becomes my list.lst.
    if (!name.empty() && name[0] == '=')
        name.erase(0, 1);
    if (!name.empty() && name[0] == '"')
        name.erase(0, 1);
    if (!name.empty() && name.back() == '"')
        name.pop_back();
    output.cName = name;
    output.cToken = token;
    return true;
}

std::string valueAfterEquals(const std::string &token)
{
    // The token must have at least two characters, or substr throws; applyOption checks that
    // first.
    std::string value = token.substr(2);
    if (!value.empty() && value[0] == '=')
        value.erase(0, 1);
    return value;
}

// "/Dname" or "/Dname=value".
bool defineOption(AsmState &st, std::string token)
{
    if (st.opt.cDefines.cCount >= kMaxCommandDefines)
        return false;
    // The case setting is read as it stands now, so /C affects only the /D options that come after
    // it.
    if (!st.opt.cCaseSensitive)
        token = upperCaseUnquoted(token);
    std::string rest = token.substr(2);
    std::string::size_type equals = rest.find('=');
    std::string name = trimBlanks(rest.substr(0, equals));
    if (!isLegalSymbolName(name, false))
        return false;
    std::string value;
    if (equals != std::string::npos) {
        // "/DX=" is refused, whereas "/DX" defines X with an empty value.
        if (equals + 1 == rest.size())
            return false;
        value = rest.substr(equals + 1);
    }
    // Counting up first leaves slot 0 to the processor.
    size_t slot = static_cast<size_t>(++st.opt.cDefines.cCount);
    st.opt.cDefines.cNames[slot] = name.substr(0, kMaxSymbolName);
    st.opt.cDefines.cValues[slot] = value;
    // Defined now for pass 1, whose reset leaves the symbol table alone. Pass 2 clears the table
    // and defines it again from the slot just filled.
    addDefine(st, name, {}, value);
    return true;
}

bool applyOption(AsmState &st, const std::string &token, CommandLine &line)
{
    if (token.size() < 2)
        return false;
    bool on = false;
    switch (asciiUpper(token[1])) {
    case 'A':
        if (!setHexFormatByName(st, upperCase(trimBlanks(valueAfterEquals(token)))))
            return false;
        st.opt.cHexFormatGiven = true;
        // An emptied base name is filled in later from the source path.
        st.opt.cHexBaseName.clear();
        return true;
    case 'C':
        if (!switchValue(token, on))
            return false;
        st.opt.cCaseSensitive = on;
        return true;
    case 'D':
        return defineOption(st, token);
    case 'E':
        if (!fileValue(token, on, line.cError))
            return false;
        st.opt.cErrorSwitch = on;
        return true;
    case 'L':
        if (!fileValue(token, on, line.cList))
            return false;
        st.opt.cListSwitch = on;
        return true;
    case 'M':
        if (!switchValue(token, on))
            return false;
        st.list.cMacroExpansion = on;
        // Without this mark resetPass would turn macro expansion back on.
        st.opt.cMacroExpansionGiven = true;
        return true;
    case 'O':
        if (!fileValue(token, on, line.cObject))
            return false;
        st.opt.cObjectSwitch = on;
        return true;
    case 'P': {
        std::string name = valueAfterEquals(token);
        // Any result but 1 counts as an unknown processor and makes the option an error.
        if (useProcessor(st, name) != 1)
            return false;
        // Keeps resetPass from clearing the core type before pass 1; for pass 2 the processor is
        // selected again from the name in slot 0.
        st.opt.cProcessorGiven = true;
        st.opt.cDefines.cNames[0] = name.substr(0, kMaxSymbolName);
        return true;
    }
    case 'Q':
        if (!switchValue(token, on))
            return false;
        st.opt.cQuiet = on;
        return true;
    case 'R': {
        // No "=" is dropped here: "/R=HEX" names no radix.
        std::string word = token.substr(2);
        if (!setRadixByName(st, word))
            return false;
        st.opt.cRadixGiven = true;
        // Each pass starts again from the command's radix, since the source may change the current
        // one.
        st.opt.cCommandRadix = st.src.cRadix;
        return true;
    }
    case 'T': {
        std::string digits = valueAfterEquals(token);
        int64_t size = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            // Testing the limit after every digit keeps the 64-bit product from overflowing: size
            // is at most 2147483647 before the next multiplication. 2147483648 is refused, and so
            // is 0.
            size = size * 10 + (c - '0');
            if (size > INT32_MAX)
                return false;
        }
        if (digits.empty() || size <= 0)
            return false;
        st.src.cTabSize = static_cast<int32_t>(size);
        return true;
    }
    case 'W': {
        std::string digit = valueAfterEquals(token);
        if (digit.size() != 1 || digit[0] < '0' || digit[0] > '2')
            return false;
        st.opt.cWarningLevelGiven = true;
        st.opt.cCommandWarningLevel = digit[0] - '0';
        st.diag.cWarningLevel = st.opt.cCommandWarningLevel;
        return true;
    }
    case 'X':
        if (!fileValue(token, on, line.cXref))
            return false;
        st.opt.cXrefSwitch = on;
        return true;
    case 'Y': {
        if (!switchValue(token, on))
            return false;
        // 0 means no choice yet, 1 on and 2 off. "/Y+ /Y-" moves from 1 to 2 and marks the
        // override, which is warned about once all tokens are read; repeating the same choice does
        // not.
        int32_t state = on ? 1 : 2;
        if (st.opt.cExtendedMode != 0 && st.opt.cExtendedMode != state)
            st.opt.cExtendedOverridden = true;
        st.opt.cExtendedMode = state;
        st.proc.cExtendedOn = on;
        return true;
    }
    default:
        return false;
    }
}

// Every output of the run, judged by the file it would write: none may be
// the source, another output, or anything but a regular file. Default
// names go first, so a clash with a name an option gave blames the option.
void planOutputs(AsmState &st, const CommandLine &line, const std::string &source, const std::string &codName)
{
    // The source must be noted before the outputs are planned, so that an output of the same name
    // can be recognised.
    RunFiles::noteInput(source);
    struct Output
    {
        std::string cName;
        const NamedOutput *cGiven;
        const char *cRole;
    };
    std::vector<Output> outputs;
    // Object mode writes no COD file: one of that name stays as it was.
    if (!st.opt.cObjectSwitch)
        outputs.push_back({codName, nullptr, "code file"});
    // An error or list file named "CON" is no file, so it meets nothing.
    if (st.opt.cErrorSwitch && !isConName(st.diag.cErrorName))
        outputs.push_back({st.diag.cErrorName, &line.cError, "error file"});
    if (st.opt.cListSwitch && !isConName(st.list.cListName))
        outputs.push_back({st.list.cListName, &line.cList, "list file"});
    if (st.opt.cXrefSwitch)
        outputs.push_back({st.sym.cXrefName, &line.cXref, "cross reference file"});
    if (st.opt.cObjectSwitch)
        outputs.push_back({st.obj.cObjectName, &line.cObject, "object file"});
    else
        for (const std::string &hex : hexFileNames(st))
            outputs.push_back({hex, nullptr, "hex file"});
    // The first round takes the default names and the second those from options, whose token is
    // passed along for the message.
    for (int given = 0; given < 2; ++given)
        for (const Output &output : outputs) {
            bool named = output.cGiven && !output.cGiven->cName.empty();
            if (named == (given == 1) && !output.cName.empty())
                planRunOutput(st, output.cName, named ? output.cGiven->cToken : std::string(), output.cRole);
        }
}

// The source as named, or with ".ASM" and then ".asm" when it has no
// extension.
std::string sourceWithExtension(const std::string &name)
{
    // When neither spelling exists the result still ends in ".ASM", and the failure surfaces when
    // openFiles reads it.
    if (!hasNoExtension(name))
        return name;
    if (!pathExists(name + ".ASM") && pathExists(name + ".asm"))
        return name + ".asm";
    return name + ".ASM";
}

bool illegalSourceExtension(const std::string &extension)
{
    // These are the extensions of the assembler's own outputs. The comparison ignores case, and an
    // empty extension passes.
    static const char *const outputs[] = {".ERR", ".XRF", ".LST", ".HEX", ".O", ".HXH", ".HXL", ".COD"};
    std::string upper = upperCase(extension);
    for (const char *output : outputs)
        if (upper == output)
            return true;
    return false;
}

void openFiles(AsmState &st, const std::string &given)
{
    PathParts parts = splitPath(given);
    std::string source = given;
    // A source without a folder is made a full path before it is recorded. The COD name below
    // still uses the folder as given.
    if (parts.cFolder.empty())
        source = currentDirectory(st) + given;

    // The source is read before any output exists, so a missing one leaves
    // nothing behind.
    errno = 0;
    std::string text;
    addSourceFile(st, 0, source);
    st.opt.cMainSourceName = source;
    // errno was cleared above, so zero here means the read failed without a system error; EISDIR
    // then stands in as the reason.
    if (!readTextFile(st, source, "source file", text))
        throw IoFault(ioFaultCode(errno != 0 ? errno : EISDIR, false));
    openMainSource(st, std::move(text));

    openCodFile(st, parts.cFolder + parts.cBase + ".COD");
    if (!st.diag.cErrorName.empty())
        openErrorFile(st, st.diag.cErrorName);
    if (!st.sym.cXrefName.empty())
        setXrefFileName(st, st.sym.cXrefName);
    // Later stages look only at the switch, so it must be off when there is no list file.
    if (!st.list.cListName.empty())
        openListFile(st, st.list.cListName);
    else
        st.opt.cListSwitch = false;
    if (!st.obj.cObjectName.empty())
        openObjectSpools(st, st.obj.cObjectName);
    setCodSourceName(st, source);
}

} // namespace

std::vector<std::string> tokenizeOptionText(const std::string &text)
{
    // Quotes stay in the tokens, and blanks between them do not split: a.asm /L"my list.lst" /Q
    // gives three tokens, of which the first is dropped. A quote left open runs to the end of the
    // text.
    std::vector<std::string> tokens;
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos >= text.size())
            break;
        std::string token;
        bool quoted = false;
        while (pos < text.size()) {
            char c = text[pos];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            token += c;
            ++pos;
            if (c == '"')
                quoted = !quoted;
        }
        tokens.push_back(token);
    }
    if (!tokens.empty())
        tokens.erase(tokens.begin());
    return tokens;
}

// Uses the same option and path test as parseCommandLine, but changes no state, so it can be asked
// before the run. A malformed form such as "/Qx" is passed over and the earlier answer stands.
bool quietRequested(const std::vector<std::string> &tokens)
{
    bool quiet = false;
    for (const std::string &token : tokens) {
        if (token.size() < 2 || (token[0] != '/' && token[0] != '-') || asciiUpper(token[1]) != 'Q')
            continue;
        if (token[0] == '/' && isPathToken(token))
            continue;
        bool on = false;
        if (switchValue(token, on))
            quiet = on;
    }
    return quiet;
}

void parseCommandLine(AsmState &st, const std::vector<std::string> &tokens, const std::string &sourceName)
{
    // The object switch is tested as it was before any token is applied. cEndProgram makes
    // runAssembly return -1 without running a pass or finishAssembly.
    if (sourceName.size() > kMaxWindowSourcePath && !st.opt.cObjectSwitch) {
        showError(st, "Source file path may not exceed 62 characters");
        st.cExitCode = 1;
        st.cEndProgram = true;
        return;
    }
    CommandLine line;
    line.cSource = sourceName;
    for (const std::string &token : tokens) {
        if (token.size() >= 4 && upperCase(token.substr(0, 4)) == "ENV:")
            continue;
        // A leading "-" always means an option; "/" does so only when no such path exists. The
        // first other token becomes the source if the caller gave none, and further ones are
        // ignored.
        bool option = !token.empty() && (token[0] == '-' || (token[0] == '/' && !isPathToken(token)));
        if (option) {
            if (!applyOption(st, token, line))
                parameterError(st, token);
        } else if (line.cSource.empty()) {
            line.cSource = token;
        }
    }
    std::string &source = line.cSource;
    // tokenizeOptionText keeps the quotes, so they come off here before the path is split.
    if (!source.empty() && source[0] == '"')
        source.erase(0, 1);
    if (!source.empty() && source.back() == '"')
        source.pop_back();

    if (st.opt.cExtendedOverridden)
        showWarning(st, st.opt.cExtendedMode == 1 ? "Warning: extended mode is in effect -- previous setting overriden"
                                              : "Warning: extended mode is not in effect -- previous setting overriden");
    // This waits until all tokens are read because the processor and the extended switch may come
    // in either order.
    if (st.opt.cExtendedMode == 1 && st.opt.cProcessorGiven) {
        if (!st.proc.cExtendedSupport) {
            showError(st, "Error: extended mode not available for this device");
            st.cStop = true;
            st.opt.cExtendedMode = 0;
            st.proc.cExtendedOn = false;
        } else {
            // The processor may have been chosen before the switch was read.
            st.obj.cObjectFlags |= 0x4000;
        }
    }

    if (source.empty()) {
        showError(st, "Parameter Error.  No source file specified.");
        st.cStop = true;
        return;
    }
    PathParts parts = splitPath(source);
    if (!parts.cExtension.empty())
        st.opt.cSourceExtension = parts.cExtension;
    if (illegalSourceExtension(parts.cExtension)) {
        showError(st, "Illegal source file name \"" + source + "\".");
        st.cStop = true;
        return;
    }
    std::string stem = parts.cFolder + parts.cBase;
    // An option's own name wins, otherwise the source path gets the usual extension: src/a.asm
    // gives src/a.ERR. An empty name marks an output that is switched off, and openFiles relies on
    // that.
    st.diag.cErrorName = st.opt.cErrorSwitch ? (line.cError.cName.empty() ? stem + ".ERR" : line.cError.cName) : "";
    st.sym.cXrefName = st.opt.cXrefSwitch ? (line.cXref.cName.empty() ? stem + ".XRF" : line.cXref.cName) : "";
    st.list.cListName = st.opt.cListSwitch ? (line.cList.cName.empty() ? stem + ".LST" : line.cList.cName) : "";
    if (st.image.cHexFormat != kHexNone && st.opt.cHexBaseName.empty())
        st.opt.cHexBaseName = stem;
    st.obj.cObjectName = st.opt.cObjectSwitch ? (line.cObject.cName.empty() ? stem + ".O" : line.cObject.cName) : "";

    std::string given = sourceWithExtension(source);
    // A path that ends in its folder names no file. The stop takes effect below, after the outputs
    // have been judged.
    if (parts.cBase.empty() && parts.cExtension.empty())
        st.cStop = true;
    planOutputs(st, line, given, stem + ".COD");
    // Stops set by earlier option errors take effect here too, before any file is opened.
    if (st.cStop)
        return;
    openFiles(st, given);
}
