/*
 * Handles what changes the order or the text of the source lines: #define, macros, WHILE loops,
 * conditionals and INCLUDE. runDirective picks the handler for a directive; storeMacroLine
 * collects a macro's body, callMacro puts a call on the stack, and nextMacroBodyLine and
 * nextWhileLine then supply lines until the call or loop ends. Its state lives in AsmState, where
 * cNesting records the open IF, WHILE, macro and include levels in order, next to a stack or
 * counter for each kind. The two must change together, so a closing directive that finds another
 * kind on top reports it and calls unwindNesting first. Pass 1 also leaves macro definitions,
 * include records and file texts that pass 2 takes over.
 */
#include "Macro.h"

#include "AsmInit.h"
#include "Directiv.h"
#include "Lex.h"
#include "Lister.h"
#include "ObjFile.h"
#include "Parse.h"
#include "Report.h"
#include "SourceFiles.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

const size_t kMaxMacroCalls = 16;
const size_t kMaxWhiles = 8;
const size_t kMaxWhileBody = 100;
// An iteration is counted before it is compared with this limit, so 256 iterations run and the
// 257th true condition is the one reported.
const int32_t kMaxIterations = 256;
// Compared with > and not >=, unlike the call and WHILE limits: an INCLUDE is refused when six
// sources are already open.
const size_t kMaxIncludes = 5;

// Fields separated by commas outside quotes, trimmed; none for an empty
// text, and an empty last one after a final comma.
std::vector<std::string> commaFields(const std::string &text)
{
    std::vector<std::string> fields;
    if (trimBlanks(text).empty())
        return fields;
    bool trailingComma = false;
    fields = splitListItems(text, trailingComma);
    if (trailingComma)
        fields.emplace_back();
    return fields;
}

// The same fields as views into text, in fields (cleared first), found in
// one scan: every macro call splits its operand with it.
void commaFieldViews(std::string_view text, std::vector<std::string_view> &fields)
{
    // The views point into text, so the caller must keep text alive and unchanged while it uses
    // them. The text a, "b,c" , gives three fields: a, then "b,c" with its quotes, then an empty
    // one.
    fields.clear();
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end && isBlankOrTab(*p))
        ++p;
    if (p == end)
        return;
    const char *start = p;
    for (;;) {
        while (p < end && *p != ',') {
            char c = *p++;
            // A quoted part is jumped over as a whole, so a comma inside it does not end the
            // field.
            if (c == '"' || c == '\'')
                p = text.data() + pastQuoted(text, static_cast<std::string::size_type>(p - 1 - text.data()));
        }
        const char *first = start;
        const char *last = p;
        while (first < last && isBlankOrTab(*first))
            ++first;
        while (last > first && isBlankOrTab(last[-1]))
            --last;
        fields.emplace_back(first, static_cast<size_t>(last - first));
        if (p == end)
            return;
        // After a final comma p now equals end; the next round then adds one empty field and
        // returns.
        start = ++p;
    }
}

// Whether text starts with word (upper case) followed by its end or a
// blank; letters compared without case.
bool startsWithWord(std::string_view text, std::string_view word)
{
    // This test also guards the last line: when the sizes differ there, text is longer than word
    // and text[word.size()] exists. ENDM matches "endm" and "ENDM x" but not "ENDMX".
    if (text.size() < word.size())
        return false;
    for (std::string_view::size_type i = 0; i < word.size(); ++i) {
        char c = text[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != word[i])
            return false;
    }
    return text.size() == word.size() || text[word.size()] == ' ' || text[word.size()] == '\t';
}

// The first blank-delimited word of a text, upper-cased.
std::string firstWord(const std::string &text)
{
    std::string::size_type start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    // A semicolon ends the word too, so "endw;done" gives ENDW, and a line that starts with a
    // comment gives an empty word.
    std::string::size_type end = text.find_first_of(" \t;", start);
    return upperCase(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// Drops the innermost level of a kind wherever it lies (a closer that met
// an include level on its way).
void dropLevel(AsmState &st, uint8_t kind)
{
    for (auto it = st.src.cNesting.rbegin(); it != st.src.cNesting.rend(); ++it)
        if (*it == kind) {
            // base() of a reverse iterator refers to the element after it, so the iterator is
            // advanced by one first to erase the level that was found.
            st.src.cNesting.erase(std::next(it).base());
            return;
        }
}

// The depth and the current call number are copies derived from cMacroStack, so this must run
// after each push, pop or clear of that stack. The number is 0 outside macros.
void setMacroDepth(AsmState &st)
{
    st.macro.cMacroDepth = static_cast<int32_t>(st.macro.cMacroStack.size());
    st.macro.cMacroCallNumber = st.macro.cMacroStack.empty() ? 0 : st.macro.cMacroStack.back().cNumber;
}

// Opens a level in the IF arrays and in cNesting together; dirEndif and unwindNesting take both
// away again. A false condition still gets a level, so that its ENDIF has one to close.
void pushIf(AsmState &st, bool condition)
{
    if (st.cond.cIfDepth >= AsmState::kMaxIfLevels) {
        reportError(st, kErrIfsTooDeep);
        return;
    }
    st.cond.cIfTrue[static_cast<size_t>(st.cond.cIfDepth)] = condition;
    st.cond.cIfElseAllowed[static_cast<size_t>(st.cond.cIfDepth)] = true;
    ++st.cond.cIfDepth;
    st.src.cNesting.push_back(kNestIf);
}

// Pass 1's definition of the macro pass 2 is about to make when it comes
// next in pass 1's order and nothing holds it; null otherwise. Its body
// lines become the spare lines.
std::shared_ptr<MacroDef> spareMacro(AsmState &st, const std::string &name)
{
    // The index moves on only after a match. A macro that pass 2 defines out of order gets a fresh
    // definition, and the waiting spare stays available for its own name.
    if (st.cPass1 || st.macro.cNextSpareMacro >= st.macro.cSpareMacros.size())
        return nullptr;
    std::shared_ptr<MacroDef> &spare = st.macro.cSpareMacros[st.macro.cNextSpareMacro];
    // A use count above 1 means something else still refers to the definition, and refilling it
    // would change that holder's macro too.
    if (!spare || spare->cName != name || spare.use_count() != 1)
        return nullptr;
    ++st.macro.cNextSpareMacro;
    std::shared_ptr<MacroDef> def = std::move(spare);
    // The swap hands pass 1's lines to storeMacroLine, which reuses their buffers one by one. The
    // vector received in exchange is cleared but keeps its capacity.
    std::swap(st.macro.cSpareBody, def->cBody);
    def->cBody.clear();
    def->cBody.reserve(st.macro.cSpareBody.size());
    return def;
}

// stat follows symbolic links, so a link to a regular file is accepted, while a directory of the
// same name is not.
bool isFile(const std::string &path)
{
    struct stat info{};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The name, or with ".ASM" and then ".asm" when it has no extension.
bool findWithExtension(const std::string &path, std::string &found)
{
    // A name with an extension is tried just as it stands, and found is set even when the file is
    // missing. The name "defs" is tried as defs.ASM and then defs.asm, never as plain defs.
    if (!hasNoExtension(path)) {
        found = path;
        return isFile(path);
    }
    for (const char *extension : {".ASM", ".asm"})
        if (isFile(path + extension)) {
            found = path + extension;
            return true;
        }
    return false;
}

// Reads the Linux link to the running program. With the error_code form a failure does not throw;
// it gives an empty folder, and searchInclude then leaves this place out.
std::string programFolder()
{
    std::error_code failure;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", failure);
    return failure ? std::string() : exe.parent_path().string() + "/";
}

// Where an include file is: the name as given (and only there when it has
// a folder), then beside the main source, then beside the program.
bool searchInclude(AsmState &st, const std::string &name, std::string &found)
{
    PathParts parts = splitPath(name);
    if (!parts.cFolder.empty())
        return findWithExtension(name, found);
    if (findWithExtension(name, found)) {
        // The current directory goes in front because dirInclude uses the resulting path as the
        // key of the file's record.
        found = currentDirectory(st) + found;
        return true;
    }
    std::string mainFolder = splitPath(st.opt.cMainSourceName).cFolder;
    if (!mainFolder.empty() && findWithExtension(mainFolder + name, found))
        return true;
    std::string own = programFolder();
    return !own.empty() && findWithExtension(own + name, found);
}

} // namespace

// ---- #define ----

void addDefine(AsmState &st, const std::string &name, const std::vector<std::string> &parameters,
               const std::string &text)
{
    // Names are cut to kMaxSymbolName here and in expandDefineUse and dirUndefine alike, so a
    // longer name still finds its entry. Two names that differ only after that length count as the
    // same one.
    std::string key = name.substr(0, kMaxSymbolName);
    if (st.macro.cDefineTable.count(key)) {
        reportError(st, kErrDuplicateLabel, "\"" + key + "\" or redefining symbol that cannot be redefined");
        return;
    }
    DefineEntry entry;
    entry.cParameters = parameters;
    entry.cText = text.substr(0, kMaxSourceLine);
    st.macro.cDefineTable.emplace(key, entry);
    // The name also becomes a symbol with the value 1, its kind telling whether the #define has
    // parameters. dirUndefine removes the two together.
    defineSymbol(st, key, parameters.empty() ? kKindMacroC : kKindMacroS, 1);
    // The symbol table lists a #define with its text.
    auto symbol = st.sym.cSymbols.find(key);
    if (symbol != st.sym.cSymbols.end())
        symbol->second.notes().cText = entry.cText;
}

// Resets the macro state and turns the definitions collected in cMacroOrder into the spares for
// the next pass. cMacros, cMacroDefining and the call stack must all be emptied, since each may
// share a definition and spareMacro accepts only one that nothing else holds.
void freeMacros(AsmState &st)
{
    st.macro.cDefineTable.clear();
    st.macro.cSpareMacros = std::move(st.macro.cMacroOrder);
    st.macro.cMacroOrder.clear();
    st.macro.cNextSpareMacro = 0;
    st.macro.cMacros.clear();
    st.macro.cMacroDefining.reset();
    st.macro.cEndmSeen = false;
    st.macro.cMacroStack.clear();
    st.macro.cWhileStack.clear();
    st.macro.cCollectingWhile = false;
    setMacroDepth(st);
}

bool macroArgumentView(const AsmState &st, std::string_view word, std::string_view &argument)
{
    // The search runs from the innermost call outwards: a parameter of the inner macro hides one
    // of the same name outside, and a name the inner macro lacks may still be a parameter of its
    // caller. Names are compared with case.
    for (auto call = st.macro.cMacroStack.rbegin(); call != st.macro.cMacroStack.rend(); ++call) {
        const std::vector<std::string> &parameters = call->cDef->cParameters;
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i] == word) {
                // The search stops at an unbound call and does not go on to the callers, where the
                // same name could stand for something else.
                if (!call->cBound)
                    return false; // unbound parameters stay as written
                // The view points at the string held by the call, so it must not be used after
                // endMacroCall, which hands the string on for a later call to overwrite.
                argument = call->cArguments[i];
                return true;
            }
    }
    return false;
}

bool macroArgumentText(const AsmState &st, const std::string &word, std::string &argument)
{
    std::string_view found;
    if (!macroArgumentView(st, word, found))
        return false;
    argument.assign(found);
    return true;
}

bool expandDefineUse(AsmState &st, std::string_view word, std::string_view text, std::string::size_type &pos,
                     std::string &storage, std::string_view &replacement, int32_t level)
{
    // On entry pos is just behind the name in text; on return it is behind whatever the use
    // consumed. Without parameters pos stays put and replacement views the text in cDefineTable;
    // otherwise it may view storage, which the caller must keep alive.
    if (st.macro.cDefineTable.empty())
        return false;
    auto found = st.macro.cDefineTable.find(word.substr(0, kMaxSymbolName));
    if (found == st.macro.cDefineTable.end())
        return false;
    addReference(st, found->first, 2);
    const DefineEntry &entry = found->second;
    replacement = entry.cText;
    if (entry.cParameters.empty())
        return true;

    std::string line(text);
    std::string::size_type at = pos;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    std::string list;
    if (at < line.size() && line[at] == '(') {
        list = parenthesisedText(st, line, at, pos);
    } else {
        // Without a parenthesis the whole rest of the line is taken as the argument list, so
        // nothing of it is left to scan.
        list = line.substr(at);
        pos = line.size();
    }
    // Substitution comes before the split, so a comma it brings in outside quotes separates
    // arguments. The raised level tells substituteText how deep the expansion is.
    list = substituteText(st, list, kSubstituteAll, true, level + 1);
    std::vector<std::string> arguments = commaFields(list);
    if (arguments.size() != entry.cParameters.size()) {
        // After a wrong count the use still counts as handled: the text goes in with its parameter
        // names unreplaced, and pos is already past the arguments.
        reportError(st, arguments.size() > entry.cParameters.size() ? kErrTooManyArguments : kErrMissingArguments);
        return true;
    }
    storage = entry.cText;
    for (size_t p = 0; p < entry.cParameters.size(); ++p) {
        const std::string &name = entry.cParameters[p];
        // An empty name would match without moving i forward, so the scan below might never end.
        // It can come from a list such as (a,).
        if (name.empty())
            continue;
        std::string result;
        std::string::size_type i = 0;
        while (i < storage.size()) {
            // Only whole names are replaced: with a as parameter and 1 as argument, "a+data"
            // becomes "1+data", because the letters a in data have symbol characters beside them.
            // A following #V( also ends a name, in either case.
            bool starts = storage.compare(i, name.size(), name) == 0 && (i == 0 || !isSymbolChar(storage[i - 1]));
            std::string::size_type after = i + name.size();
            bool ends = after >= storage.size() || !isSymbolChar(storage[after])
                || upperCase(storage.substr(after, 3)) == "#V(";
            if (starts && ends) {
                result += arguments[p];
                i = after;
            } else {
                result += storage[i++];
            }
        }
        storage = result;
    }
    replacement = storage;
    return true;
}

// ---- Macros ----

const MacroDef *findMacro(const AsmState &st, std::string_view name)
{
    // The table keeps its share of the definition, so the pointer is good only as long as the
    // macro stays in cMacros.
    auto found = st.macro.cMacros.find(name.substr(0, kMaxSymbolName));
    return found == st.macro.cMacros.end() ? nullptr : found->second.get();
}

// Takes one source line while a macro is being defined and returns true when it is the ENDM. Other
// lines are kept raw, comment included, since arguments are known only at a call.
bool storeMacroLine(AsmState &st, const std::string &listLine)
{
    // The code part, when it holds anything, starts at the line's first
    // non-blank: only a line whose first non-blank is an "E" needs its
    // comment found.
    size_t first = 0;
    while (first < listLine.size() && isBlankOrTab(listLine[first]))
        ++first;
    bool endm = false;
    // Setting bit 0x20 turns "E" into "e", so one comparison serves both cases. The exact test
    // follows on the text without its comment.
    if (first < listLine.size() && (listLine[first] | 0x20) == 'e') {
        std::string_view field = trimView(std::string_view(listLine).substr(0, commentPosition(listLine)));
        endm = startsWithWord(field, "ENDM");
    }
    if (endm) {
        st.macro.cDefiningMacro = false;
        // Tells dirEndm that this ENDM closed a definition; without the flag it reports an
        // unmatched one.
        st.macro.cEndmSeen = true;
        st.macro.cMacroDefining.reset();
        return true;
    }
    if (st.macro.cMacroDefining) {
        std::vector<MacroBodyLine> &lines = st.macro.cMacroDefining->cBody;
        size_t index = lines.size();
        MacroBodyLine &body = lines.emplace_back();
        if (index < st.macro.cSpareBody.size()) {
            // The buffers of a spare line, none of its content.
            MacroBodyLine &spare = st.macro.cSpareBody[index];
            body.cText = std::move(spare.cText);
            body.cCode = std::move(spare.cCode);
            body.cWords = std::move(spare.cWords);
            // What was worked out for the old line must not survive, because the new text may
            // differ from it.
            body.cCode.clear();
            body.cWords.clear();
        }
        body.cText.assign(listLine);
        // The line number is kept with the text so that nextMacroBodyLine can report where the
        // line was written and not where the macro was called.
        body.cLine = st.src.cCurrentLine;
    }
    return false;
}

// Puts the call on the stack and returns; the body is then fetched line by line through
// nextMacroBodyLine. An unknown name is ignored without a message.
void callMacro(AsmState &st, const std::string &name, const std::string &operand)
{
    if (st.macro.cMacroStack.size() >= kMaxMacroCalls) {
        reportError(st, kErrMacrosTooDeep);
        return;
    }
    // A name that is already a macro followed by MACRO is a second definition, not a call with
    // MACRO as its argument. Six characters are enough for the word and the blank after it.
    if (startsWithWord(std::string_view(operand).substr(0, 6), "MACRO")) {
        reportError(st, kErrDuplicateMacroName, name);
        return;
    }
    auto found = st.macro.cMacros.find(std::string_view(name).substr(0, kMaxSymbolName));
    if (found == st.macro.cMacros.end())
        return;
    int32_t number = ++st.macro.cMacroCalls;
    const std::shared_ptr<MacroDef> &def = found->second;
    static thread_local std::vector<std::string_view> fields;
    commaFieldViews(operand, fields);
    // With a wrong argument count the call still goes ahead, but unbound: its lines are supplied
    // with the parameter names left as written.
    bool bound = fields.size() == def->cParameters.size();
    if (!bound)
        reportError(st, fields.size() > def->cParameters.size() ? kErrTooManyArguments : kErrMissingArguments);
    // The call is built where it stays; what the arguments look up is the
    // stack as it was before.
    bool nested = !st.macro.cMacroStack.empty();
    // This may move the calls already on the stack, so no reference to an earlier one can be kept
    // across it.
    MacroCall &call = st.macro.cMacroStack.emplace_back();
    call.cDef = def;
    call.cNumber = number;
    if (bound) {
        std::vector<std::string> &arguments = call.cArguments;
        if (!st.macro.cSpareArguments.empty()) {
            arguments = std::move(st.macro.cSpareArguments.back());
            st.macro.cSpareArguments.pop_back();
        }
        // Strings kept from an earlier call are overwritten in place.
        arguments.resize(fields.size());
        // A LOCAL name of the calling expansion goes in under its own name;
        // until some name has the LOCAL form, none can.
        int32_t caller = st.macro.cMacroCallNumber;
        // cMacroCallNumber still belongs to the caller, because setMacroDepth runs only at the
        // end. This order matters for the names built below.
        bool locals = nested && st.sym.cPrefixedNames;
        for (size_t f = 0; f < fields.size(); ++f) {
            std::string &argument = arguments[f];
            argument.assign(fields[f].substr(0, kMaxSourceLine));
            if (!locals)
                continue;
            std::string result;
            std::string::size_type i = 0;
            while (i < argument.size()) {
                if (isSymbolStart(argument[i])) {
                    std::string::size_type end = i;
                    while (end < argument.size() && isSymbolChar(argument[end]))
                        ++end;
                    std::string word = argument.substr(i, end - i);
                    // If the caller is call 3 and the argument is "loop+1", the name tried is
                    // _3loop. When LOCAL made that symbol, the argument becomes "_3loop+1", so it
                    // keeps meaning the caller's label inside a macro with another call number.
                    std::string local = "_" + std::to_string(caller) + word;
                    auto symbol = st.sym.cSymbols.find(local);
                    result += symbol != st.sym.cSymbols.end() && symbol->second.cLocalMade ? local : word;
                    i = end;
                } else {
                    result += argument[i++];
                }
            }
            argument = result;
        }
        if (!st.macro.cSpareArgumentWords.empty()) {
            call.cArgumentWords = std::move(st.macro.cSpareArgumentWords.back());
            st.macro.cSpareArgumentWords.pop_back();
        }
        // One mark per argument, all reset, since the reused vector may still hold the results of
        // an earlier call.
        call.cArgumentWords.assign(call.cArguments.size(), kArgumentUnknown);
        call.cBound = true;
    }
    st.src.cNesting.push_back(kNestMacro);
    setMacroDepth(st);
    // True only for a call made outside any macro; a nested call sets it to false.
    st.macro.cMacroCallLine = st.macro.cMacroDepth == 1;
    addReference(st, found->first, 2);
}

void endMacroCall(AsmState &st)
{
    if (st.macro.cMacroStack.empty())
        return;
    MacroCall &call = st.macro.cMacroStack.back();
    // Only a bound call has argument buffers worth keeping. They go back to the spare lists, from
    // which callMacro takes them.
    if (call.cBound) {
        st.macro.cSpareArguments.push_back(std::move(call.cArguments));
        st.macro.cSpareArgumentWords.push_back(std::move(call.cArgumentWords));
    }
    st.macro.cMacroStack.pop_back();
    // dropLevel is used instead of a plain pop because an include level may lie above the macro's
    // own level.
    dropLevel(st, kNestMacro);
    setMacroDepth(st);
}

bool nextMacroLine(AsmState &st, std::string &line, uint32_t &lineNumber, uint16_t &fileNumber)
{
    const MacroBodyLine *body = nextMacroBodyLine(st, lineNumber, fileNumber);
    if (!body)
        return false;
    line = body->cText;
    return true;
}

// Needs at least one call on the stack. The result points into the definition itself, which all
// calls of the macro share, so a change to the line is seen by later calls. Null means the body is
// used up and the call has been ended here.
MacroBodyLine *nextMacroBodyLine(AsmState &st, uint32_t &lineNumber, uint16_t &fileNumber)
{
    MacroCall &call = st.macro.cMacroStack.back();
    if (call.cNext < call.cDef->cBody.size()) {
        ++st.macro.cExpandedLines;
        MacroBodyLine &body = call.cDef->cBody[call.cNext++];
        lineNumber = body.cLine;
        fileNumber = call.cDef->cFile;
        return &body;
    }
    // The macro's own level should be on top by now. If not, an IF or WHILE opened in the body was
    // never closed, and it is removed so that it does not leak into the caller.
    if (st.src.cNesting.empty() || st.src.cNesting.back() != kNestMacro) {
        reportError(st, kErrIllegalNesting, "ENDM");
        unwindNesting(st, kNestMacro);
    }
    endMacroCall(st);
    return nullptr;
}

// ---- WHILE ----

void nextWhileLine(AsmState &st, std::string &line, uint32_t &lineNumber, uint16_t &fileNumber)
{
    // Needs at least one loop on the stack. Each call gives one line: a body line, the ENDW once
    // the condition fails, or an empty line when the loop had to be abandoned.
    WhileFrame &frame = st.macro.cWhileStack.back();
    fileNumber = frame.cFile;
    if (frame.cEndwSupplied) {
        // Its ENDW was handed out but never taken (a skipped block swallowed
        // it): the loop ends here so the source goes on.
        reportError(st, kErrIllegalNesting, "ENDW");
        // From the pop below on, frame refers to a removed element, which is why the file number
        // was taken from it at the start.
        unwindNesting(st, kNestWhile);
        st.macro.cWhileStack.pop_back();
        dropLevel(st, kNestWhile);
        --st.macro.cWhileDepth;
        line.clear();
        lineNumber = st.src.cCurrentLine;
        return;
    }
    // The condition is evaluated again before each round. An empty body never sets cInIteration,
    // so such a loop keeps evaluating here until the condition is false or the limit stops it.
    while (!frame.cInIteration) {
        int32_t value = evaluate(st, frame.cCondition, false);
        if (value != 0 && ++frame.cIterations > kMaxIterations)
            reportError(st, kErrWhileTooManyIterations);
        if (value == 0 || frame.cIterations > kMaxIterations) {
            frame.cEndwSupplied = true;
            line = frame.cEndw;
            lineNumber = frame.cLine + static_cast<uint32_t>(frame.cBody.size()) + 1;
            return;
        }
        frame.cNext = 0;
        frame.cInIteration = !frame.cBody.empty();
    }
    ++st.macro.cExpandedLines;
    line = frame.cBody[frame.cNext];
    lineNumber = frame.cLine + static_cast<uint32_t>(frame.cNext) + 1;
    // After the last body line the next call goes back to the condition.
    if (++frame.cNext >= frame.cBody.size())
        frame.cInIteration = false;
}

// ---- Nesting ----

void unwindNesting(AsmState &st, uint8_t kind)
{
    // Closes what was left open above the nearest level of this kind and leaves that level itself
    // to the caller. With macro, IF, WHILE open and a macro wanted, the WHILE and then the IF go.
    // It stops at an include level, so blocks opened before that INCLUDE stay untouched.
    while (!st.src.cNesting.empty() && st.src.cNesting.back() != kind && st.src.cNesting.back() != kNestInclude) {
        switch (st.src.cNesting.back()) {
        case kNestWhile:
            if (!st.macro.cWhileStack.empty())
                st.macro.cWhileStack.pop_back();
            --st.macro.cWhileDepth;
            break;
        case kNestIf:
            --st.cond.cIfDepth;
            break;
        case kNestMacro:
            if (!st.macro.cMacroStack.empty())
                st.macro.cMacroStack.pop_back();
            setMacroDepth(st);
            break;
        default:
            break;
        }
        st.src.cNesting.pop_back();
    }
}

// ---- Conditionals ----

void dirIf(AsmState &st, const std::string &, const std::string &operand)
{
    // Tested here as well as in pushIf so that an IF nested too deeply is reported before its
    // operand is evaluated.
    if (st.cond.cIfDepth >= AsmState::kMaxIfLevels) {
        reportError(st, kErrIfsTooDeep);
        return;
    }
    bool condition = false;
    // In a skipped block the operand is not evaluated, so it cannot cause errors there; the level
    // is opened as false just to match its ENDIF.
    if (conditionTrue(st))
        condition = evaluate(st, operand, false) != 0;
    pushIf(st, condition);
}

void dirIfdef(AsmState &st, bool defined, const std::string &, const std::string &operand)
{
    if (st.cond.cIfDepth >= AsmState::kMaxIfLevels) {
        reportError(st, kErrIfsTooDeep);
        return;
    }
    std::string name = trimBlanks(operand);
    if (!isLegalSymbolName(name, false)) {
        reportError(st, kErrIllegalLabel, name);
        return;
    }
    bool condition = false;
    // One handler serves both directives: defined is true for IFDEF and false for IFNDEF, and the
    // condition holds when the symbol's state equals it.
    if (conditionTrue(st))
        condition = isSymbolDefined(st, name) == defined;
    pushIf(st, condition);
}

void dirElse(AsmState &st, const std::string &, const std::string &)
{
    // With no IF open this wraps to a huge index, but the depth is tested first below and the
    // arrays are then not touched.
    size_t top = static_cast<size_t>(st.cond.cIfDepth - 1);
    if (st.cond.cIfDepth <= 0 || !st.cond.cIfElseAllowed[top]) {
        reportError(st, kErrIllegalCondition);
        return;
    }
    st.cond.cIfTrue[top] = !st.cond.cIfTrue[top];
    // Each IF accepts one ELSE; a second one finds this false and is reported.
    st.cond.cIfElseAllowed[top] = false;
}

void dirEndif(AsmState &st, const std::string &, const std::string &)
{
    if (st.cond.cIfDepth <= 0) {
        reportError(st, kErrIllegalCondition, "ENDIF");
        return;
    }
    if (st.src.cNesting.empty() || st.src.cNesting.back() != kNestIf) {
        reportError(st, kErrIllegalNesting, "ENDIF");
        unwindNesting(st, kNestIf);
    }
    if (st.cond.cIfDepth <= 0)
        return;
    --st.cond.cIfDepth;
    dropLevel(st, kNestIf);
}

// ---- #define ----

void dirDefine(AsmState &st, const std::string &, const std::string &operand)
{
    std::string::size_type end = 0;
    // A parenthesis opens a parameter list only directly after the name. "ADD(a,b) a+b" gives the
    // parameters a and b and the text "a+b", while "ADD (a)" has no parameters and the text "(a)".
    while (end < operand.size() && operand[end] != ' ' && operand[end] != '\t' && operand[end] != '(')
        ++end;
    std::string name = operand.substr(0, end).substr(0, kMaxSymbolName);
    std::vector<std::string> parameters;
    bool hasParameters = end < operand.size() && operand[end] == '(';
    if (hasParameters) {
        std::string::size_type close = operand.find(')', end);
        if (close == std::string::npos) {
            reportError(st, kErrUnmatchedOpen);
            // The rest of the line is then read as parameters, which leaves no text, so the check
            // below ends the directive without a definition.
            close = operand.size();
        }
        for (const std::string &parameter : commaFields(operand.substr(end + 1, close - end - 1)))
            parameters.push_back(parameter.substr(0, kMaxSymbolName));
        end = close < operand.size() ? close + 1 : close;
    }
    std::string text = trimBlanks(operand.substr(end));
    if (hasParameters && text.empty()) {
        reportError(st, kErrMissingArguments);
        return;
    }
    addDefine(st, name, parameters, text);
}

void dirUndefine(AsmState &st, const std::string &, const std::string &operand)
{
    std::string name = trimBlanks(operand).substr(0, kMaxSymbolName);
    addReference(st, name, 2);
    // The symbol is deleted only when a #define of that name existed, so a label or other symbol
    // is not removed by mistake. An unknown name gives just a warning.
    if (st.macro.cDefineTable.erase(name)) {
        deleteSymbol(st, name);
        return;
    }
    reportWarning(st, kWarnSymbolNotDefined, name);
}

// ---- Macro directives ----

void dirMacro(AsmState &st, const std::string &label, const std::string &operand)
{
    if (label.empty()) {
        reportError(st, kErrMacroNameMissing);
        return;
    }
    std::string name = label.substr(0, kMaxSymbolName);
    if (st.macro.cMacros.count(name)) {
        reportError(st, kErrDuplicateMacroName, name);
        return;
    }
    std::shared_ptr<MacroDef> def = spareMacro(st, name);
    if (!def)
        def = std::make_shared<MacroDef>();
    def->cName = name;
    def->cFile = st.src.cCurrentFile;
    static thread_local std::vector<std::string_view> fields;
    commaFieldViews(operand, fields);
    // resize and assign keep the string buffers of a definition reused from pass 1.
    def->cParameters.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        def->cParameters[i].assign(fields[i].substr(0, kMaxSymbolName));
    // Only pass 1 records the order; freeMacros later turns this list into the spares that pass 2
    // takes in the same order.
    if (st.cPass1)
        st.macro.cMacroOrder.push_back(def);
    st.macro.cMacros.emplace(name, def);
    // The table and cMacroDefining share one definition, so the lines storeMacroLine adds show up
    // in the macro already entered under its name.
    st.macro.cMacroDefining = def;
    st.macro.cDefiningMacro = true;
    st.macro.cEndmSeen = false;
    defineSymbol(st, name, kKindMacroA, 1);
}

// The definition was already closed by storeMacroLine when it met this line; what remains is to
// check that it did so and to clear the flag for the next macro.
void dirEndm(AsmState &st, const std::string &, const std::string &)
{
    if (!st.macro.cEndmSeen)
        reportError(st, kErrUnmatchedEndm);
    st.macro.cEndmSeen = false;
    st.macro.cDefiningMacro = false;
    st.macro.cMacroDefining.reset();
}

void dirExitm(AsmState &st, const std::string &, const std::string &)
{
    if (st.macro.cMacroStack.empty()) {
        reportError(st, kErrUnmatchedExitm);
        return;
    }
    // EXITM often stands inside an IF, so levels opened in the macro are closed here without an
    // error, unlike at the normal end of the body.
    unwindNesting(st, kNestMacro);
    endMacroCall(st);
    st.macro.cExitmLine = true;
}

// ---- WHILE directives ----

void dirWhile(AsmState &st, const std::string &, const std::string &operand)
{
    // The loop is only collected here. nextWhileLine evaluates the condition and replays the
    // lines, and the stored ENDW brings control to dirEndw.
    if (st.macro.cWhileStack.size() >= kMaxWhiles) {
        reportError(st, kErrWhilesTooDeep);
        return;
    }
    WhileFrame frame;
    frame.cCondition = operand;
    frame.cLine = st.src.cCurrentLine;
    frame.cFile = st.src.cCurrentFile;
    // Reading the body goes through nextSourceLine, which moves the current line and the listing
    // state on. They are saved here and restored afterwards so that the WHILE line itself is
    // listed correctly.
    uint32_t listLocation = st.list.cListLocation;
    uint8_t lineFlags = st.list.cLineFlags;
    std::string codeText = st.list.cCodeText;

    // The body is read with the normal supply, unsubstituted and unlisted.
    st.macro.cCollectingWhile = true;
    int32_t inner = 0;
    bool matched = false;
    bool tooLong = false;
    std::string listLine;
    std::string codeLine;
    while (!st.cStop) {
        nextSourceLine(st, listLine, codeLine);
        if (st.src.cEndOfMain)
            break;
        std::string word = firstWord(codeLine);
        if (word == "WHILE" || word == ".WHILE")
            ++inner;
        // The count drops only at an ENDW. After one inner WHILE it is 1: the first ENDW lowers it
        // to 0 and stays in the body, the second finds 0 and closes this loop.
        if ((word == "ENDW" || word == ".ENDW") && inner-- == 0) {
            matched = true;
            frame.cEndw = listLine;
            break;
        }
        if (frame.cBody.size() < kMaxWhileBody)
            frame.cBody.push_back(listLine);
        else
            tooLong = true;
    }
    st.macro.cCollectingWhile = false;
    st.src.cCurrentLine = frame.cLine;
    st.src.cCurrentFile = frame.cFile;
    st.list.cListLocation = listLocation;
    st.list.cLineFlags = lineFlags;
    st.list.cCodeText = codeText;
    if (tooLong) {
        // Too long: the loop never runs and nothing of it is listed.
        reportError(st, kErrWhileTooLong);
        frame.cCondition = "0";
        frame.cBody.clear();
    }
    // Without its ENDW the loop is not opened at all. The message is given only when the source
    // ran out, not when assembly was stopped.
    if (!matched) {
        if (st.src.cEndOfMain)
            reportError(st, kErrExpected, "ENDW");
        return;
    }
    st.macro.cWhileStack.push_back(frame);
    st.src.cNesting.push_back(kNestWhile);
    ++st.macro.cWhileDepth;
}

void dirEndw(AsmState &st, const std::string &, const std::string &)
{
    if (st.macro.cWhileStack.empty()) {
        reportError(st, kErrIllegalCondition, "ENDW");
        return;
    }
    // A copy, because the frame leaves the stack further down. An iteration count of 0 means the
    // condition was false at its first evaluation.
    WhileFrame frame = st.macro.cWhileStack.back();
    if (frame.cIterations == 0 && !st.cPass1) {
        // A loop that never ran is listed once, as it stands.
        uint32_t line = st.src.cCurrentLine;
        std::string codeText = st.list.cCodeText;
        for (size_t i = 0; i < frame.cBody.size(); ++i) {
            st.src.cCurrentLine = frame.cLine + static_cast<uint32_t>(i) + 1;
            st.list.cCodeText.clear();
            listSourceLine(st, frame.cBody[i]);
        }
        st.src.cCurrentLine = line;
        st.list.cCodeText = codeText;
    }
    if (st.src.cNesting.empty() || st.src.cNesting.back() != kNestWhile) {
        reportError(st, kErrIllegalNesting, "ENDW");
        unwindNesting(st, kNestWhile);
    }
    if (!st.macro.cWhileStack.empty())
        st.macro.cWhileStack.pop_back();
    // The loop's level may lie below an include level, where unwindNesting stops, so it is
    // searched for and not simply popped.
    dropLevel(st, kNestWhile);
    --st.macro.cWhileDepth;
}

// ---- INCLUDE ----

void dirInclude(AsmState &st, const std::string &, const std::string &operand)
{
    if (st.src.cOpenSources.size() > kMaxIncludes) {
        reportError(st, kErrIncludesTooDeep);
        return;
    }
    std::string name = trimBlanks(operand);
    // The length test keeps a lone quote from being taken as both the opening and the closing one.
    if (name.size() >= 2
        && ((name.front() == '"' && name.back() == '"') || (name.front() == '<' && name.back() == '>')))
        name = name.substr(1, name.size() - 2);
    std::string path;
    size_t record;
    // Pass 2 looks the name up as written, so it gets the file pass 1 found without searching the
    // folders again. Pass 1 starts from end() and always searches.
    auto found = st.cPass1 ? st.src.cIncludesFound.end() : st.src.cIncludesFound.find(name);
    if (found != st.src.cIncludesFound.end()) {
        record = found->second;
        path = st.src.cSourceFiles[record].cPath;
    } else {
        if (!searchInclude(st, name, path)) {
            reportError(st, kErrCannotOpenFile, "Include File \"" + name + "\" not found");
            return;
        }
        // Files are known by path, so one reached under different names with the same resulting
        // path shares a single record and a single copy of its text.
        auto known = st.src.cSourceRecords.find(path);
        if (known != st.src.cSourceRecords.end()) {
            record = known->second;
        } else if (st.cPass1) {
            record = addSourceFile(st, static_cast<uint16_t>(st.src.cSourceFiles.size()), path);
            st.src.cSourceRecords.emplace(path, record);
        } else {
            reportError(st, kErrCannotOpenFile, "Include File \"" + name + "\"");
            return;
        }
        if (st.cPass1)
            st.src.cIncludesFound.emplace(name, record);
    }
    // Read once per run; every later INCLUDE of the file and pass 2 take
    // the text from its record.
    std::shared_ptr<const std::string> text = st.src.cSourceFiles[record].cText;
    if (!text) {
        std::string read;
        if (!readTextFile(st, path, "Include File", read))
            return;
        text = std::make_shared<const std::string>(std::move(read));
        st.src.cSourceFiles[record].cText = text;
    }
    if (st.cPass1 && st.opt.cObjectSwitch) {
        uint16_t current = st.src.cCurrentFile;
        // The file symbol has to carry the number of the included file, which is not yet the
        // current one, so the number is switched for this call and put back.
        st.src.cCurrentFile = st.src.cSourceFiles[record].cNumber;
        addFileSymbol(st, path);
        st.src.cCurrentFile = current;
    }
    // A file included again reuses its record, so the count of lines read has to start over.
    st.src.cSourceFiles[record].cLinesRead = 0;
    OpenSource source;
    source.cRecord = record;
    // The open source holds its own share of the text, so the text lives at least as long as it is
    // being read.
    source.cText = std::move(text);
    st.src.cOpenSources.push_back(std::move(source));
    st.src.cNesting.push_back(kNestInclude);
}

// ---- Directives ----

void runDirective(AsmState &st, int32_t row, const std::string &label, const std::string &operand)
{
    // dispatchDirective gets the first chance; the switch sees only the rows it did not take.
    if (dispatchDirective(st, row, label, operand))
        return;
    using D = DirHandler;
    // Rows count from 1, so row must be at least 1 here. A handler without a case below does
    // nothing.
    switch (kDirectives[row - 1].cHandler) {
    case D::If:
        dirIf(st, label, operand);
        break;
    case D::Ifdef:
        dirIfdef(st, true, label, operand);
        break;
    case D::Ifndef:
        dirIfdef(st, false, label, operand);
        break;
    case D::Else:
        dirElse(st, label, operand);
        break;
    case D::Endif:
        dirEndif(st, label, operand);
        break;
    case D::Define:
        dirDefine(st, label, operand);
        break;
    case D::Undefine:
        dirUndefine(st, label, operand);
        break;
    case D::Macro:
        dirMacro(st, label, operand);
        break;
    case D::Endm:
        dirEndm(st, label, operand);
        break;
    case D::Exitm:
        dirExitm(st, label, operand);
        break;
    case D::While:
        dirWhile(st, label, operand);
        break;
    case D::Endw:
        dirEndw(st, label, operand);
        break;
    case D::Include:
        dirInclude(st, label, operand);
        break;
    default:
        break;
    }
}
