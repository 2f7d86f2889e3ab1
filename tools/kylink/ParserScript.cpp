// The linker-script half of the parser: locating and reading scripts, and
// the directives with their attributes.
#include "Parser.h"

#include "FileInfo.h"
#include "InputFile.h"
#include "UtError.h"
#include "UtMisc.h"

#include <cstdio>
#include <memory>
#include <initializer_list>
#include <map>
#include <sstream>

namespace {

// The value of a hexadecimal digit in either case. Anything else gives 99, which is above both
// bases in use, so a single "less than base" test ends a run of digits.
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// True when the digits that str2ul reads from `text` exceed 32 bits, which
// str2ul itself would read as 0xFFFFFFFF without a word.
bool exceeds32Bits(const std::string &text)
{
    // Hexadecimal needs a third character after the prefix; a shorter text such as "0x" is judged
    // as decimal.
    const bool hex = text.size() >= 3 && (text[1] == 'x' || text[1] == 'X');
    const int base = hex ? 16 : 10;
    std::string::size_type pos = hex ? 2 : 0;
    // Blanks, one sign and, in base 16, a second "0x" are passed over the way the C library's
    // number reader does. Without this the digits behind them would go uncounted. The sign plays
    // no part in the range test.
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    if (hex && pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')
        && digitValue(text[pos + 2]) < 16)
        pos += 2;
    uint64_t value = 0;
    for (; pos < text.size() && digitValue(text[pos]) < base; ++pos) {
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digitValue(text[pos]));
        // Testing after each digit keeps the 64-bit sum from overflowing however long the text is.
        // For "4294967296" the sum before the last digit is 429496729; the next step gives
        // 4294967296, one above the limit, and the answer is true. "0xFFFFFFFF" just fits.
        if (value > 0xFFFFFFFFu)
            return true;
    }
    return false;
}

// The value of a number attribute, as str2ul reads it; digits beyond 32 bits
// are refused rather than read as 0xFFFFFFFF.
uint32_t readNumber(const std::string &value, const std::string &key, const std::string &keyword,
                    const std::string &where)
{
    // Must come before the conversion, whose result no longer tells an oversized number from a
    // real 0xFFFFFFFF.
    if (exceeds32Bits(value))
        Parser::usage(key + " value out of range for " + keyword + " in '" + where + "'");
    return str2ul(value);
}

// Reads the attribute words of the rest of a line: "KEY=value" with a key
// of `keys`, each at most once and with a non-empty value. With
// `isProtected` the word "PROTECTED" is taken once as well.
std::map<std::string, std::string> readAttributes(std::istream &in, std::initializer_list<const char *> keys,
                                                  const std::string &invalid, bool *isProtected = nullptr)
{
    std::map<std::string, std::string> attributes;
    std::string word;
    // Words are split at blanks, so "START = 0x10" is refused: its first word has no "=". Reading
    // goes on to the end of the stream, which leaves nothing on the line for another directive.
    while (in >> word) {
        // Without the flag pointer the word falls through to the "=" test and is refused there, as
        // for SECTION, STACK and HEAP.
        if (isProtected && word == "PROTECTED") {
            if (*isProtected)
                Parser::usage(invalid);
            *isProtected = true;
            continue;
        }
        const std::string::size_type equals = word.find('=');
        if (equals == std::string::npos || equals + 1 == word.size())
            Parser::usage(invalid);
        // The cut is at the first "=", so a value may contain more of them: "NAME=a=b" gives the
        // value "a=b".
        const std::string key = word.substr(0, equals);
        bool known = false;
        for (const char *k : keys)
            known = known || key == k;
        // The insertion is tried only for a known key, and it reports failure when the key is
        // already present; this is how a repeated attribute is caught.
        if (!known || !attributes.emplace(key, word.substr(equals + 1)).second)
            Parser::usage(invalid);
    }
    return attributes;
}

// A hexadecimal fill value is padded with zeros to whole 16-bit words.
std::string prepareFill(const std::string &value)
{
    // A value without the hexadecimal prefix passes unchanged. Digits are not checked here, only
    // counted.
    if (value.size() <= 2 || (value[1] != 'x' && value[1] != 'X'))
        return value;
    const std::string digits = value.substr(2);
    if (digits.size() % 4 == 0)
        return value;
    // Three digits leave a remainder of 3 and get one zero, so "0x3FF" becomes "0x03FF"; five
    // leave 1 and get three, so "0x12345" becomes "0x00012345". The zeros go in front, which keeps
    // the value the same. A remainder of 0 has already returned, or four needless zeros would be
    // added.
    return "0x" + std::string(4 - digits.size() % 4, '0') + digits;
}

// Gives the "script:line" form used in the messages, for example "a.lkr:12".
std::string placeOf(const std::string &script, uint64_t line)
{
    return script + ":" + std::to_string(line);
}

} // namespace

std::string Parser::locateCmdFile(const std::string &name) const
{
    // A name that carries a path is taken as it stands and never looked up in the search folders.
    if (FileInfo(name).hasPath())
        return FileInfo(name).fileExists() ? name : std::string();
    // The current folder comes first, then the search folders in the order they were added; the
    // first hit wins.
    std::list<std::string> dirs(1, ".");
    dirs.insert(dirs.end(), cCmdFileSearchDirs.begin(), cCmdFileSearchDirs.end());
    for (const std::string &dir : dirs) {
        // back() needs a non-empty folder. Both places that add search folders test them with
        // isDir() first, which refuses an empty text.
        const std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
        if (FileInfo(candidate).fileExists())
            return candidate;
    }
    return std::string();
}

void Parser::parseCmdFile(const std::string &name, ParserClient &client)
{
    const std::string script = locateCmdFile(name);
    if (script.empty())
        usage("Could not find linker command file '" + name + "'.");
    // Only a regular file opens, and never by waiting: a FIFO or a device
    // in a script's place is a script that cannot be opened.
    std::unique_ptr<FILE, InputFileCloser> in(openInputFile(script));
    if (!in)
        usage("Could not open '" + script + "'");
    // Names are compared as found, which is what stops a script that
    // includes itself.
    for (const std::string &done : cIncludedCmdFiles)
        if (done == script)
            usage("Multliple inclusion of linker command file '" + script + "' ");
    // Recorded before the first line is read, so an INCLUDE inside this script already finds it.
    // The entry is not removed afterwards, so including the same script twice in a row is refused
    // just like a cycle.
    cIncludedCmdFiles.push_back(script);

    // Lines are read whole, whatever their length, so no directive is ever
    // cut in two.
    std::string text;
    uint64_t line = 0;
    while (readInputLine(in.get(), text)) {
        // Counted for blank and comment lines too, so that messages give the line's real place in
        // the script.
        ++line;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        eatComments(text);
        // Each line gets a stream of its own, which is what ends the lists of files and attributes
        // at the end of the line.
        std::istringstream words(text);
        parseDirectives(words, script, line, client);
    }
    // The loop stops on a read error just as it does at the end of the file; only this test tells
    // them apart. Directives read before the error have already reached the client.
    if (std::ferror(in.get()))
        usage("Could not open '" + script + "'");
}

void Parser::parseDirectives(std::istream &in, const std::string &script, uint64_t line, ParserClient &client)
{
    const std::string where = placeOf(script, line);
    std::string error;
    std::string word;
    // LIBPATH and LKRPATH take one token each, so more directives may follow
    // them on the same line.
    while (in >> word) {
        std::string token;
        if (word == "LIBPATH" || word == "LKRPATH") {
            const bool lib = word == "LIBPATH";
            const std::string illegal = lib ? "Illegal <libpath> for LIBPATH in '" + where + "'"
                                            : "Illegal <lkrpath> for LKRPATH in '" + where + "'";
            if (!extractToken(in, token))
                usage(illegal);
            for (const std::string &dir : split(token, ';')) {
                if (!isDir(dir))
                    usage(illegal);
                // A script folder takes effect at once and stays for the rest of the run, so it
                // serves a later INCLUDE as well as scripts named later on the command line.
                if (!lib)
                    cCmdFileSearchDirs.push_back(dir);
                else if (!client.AddLibPath(dir, error))
                    usage(error);
            }
        } else if (word == "FILES") {
            const std::string illegal = "Illegal <filename> for FILES in '" + where + "'";
            bool any = false;
            // Takes every remaining token of the line, so no other directive can follow FILES on
            // it. Files before a bad one have already been handed over when the message appears.
            while (extractToken(in, token)) {
                any = true;
                if (isObjectFile(token)) {
                    if (!client.AddObjectFile(token, error))
                        usage(error);
                } else if (isLibraryFile(token)) {
                    if (!client.AddLibraryFile(token, error))
                        usage(error);
                } else {
                    usage(illegal);
                }
            }
            if (!any)
                usage(illegal);
        } else if (word == "INCLUDE") {
            const std::string illegal = "Illegal <filename> for INCLUDE in '" + where + "'";
            bool any = false;
            // Each included script is read whole before the next token.
            while (extractToken(in, token)) {
                any = true;
                if (!isCmdFile(token))
                    usage(illegal);
                // Recursion: the included script's directives reach the client before anything
                // that follows here, and search folders it adds are still in force when control
                // returns.
                parseCmdFile(token, client);
            }
            if (!any)
                usage(illegal);
        } else if (word == "DATABANK") {
            // The memory directives differ in their type and in the client call; the attributes
            // are read by one method, which uses the keyword to decide whether FILL is allowed.
            if (!client.AddDataBank(parseMemory(in, word, script, line, ram), error))
                usage(error);
        } else if (word == "CODEPAGE") {
            if (!client.AddCodePage(parseMemory(in, word, script, line, rom), error))
                usage(error);
        } else if (word == "SHAREBANK") {
            if (!client.AddShareBank(parseMemory(in, word, script, line, ram), error))
                usage(error);
        } else if (word == "ACCESSBANK") {
            if (!client.AddAccessBank(parseMemory(in, word, script, line, ram), error))
                usage(error);
        } else if (word == "SECTION") {
            if (!client.AddSectionDesc(parseSection(in, script, line), error))
                usage(error);
        } else if (word == "STACK") {
            if (!client.AddStackDesc(parseStack(in, script, line), error))
                usage(error);
        } else if (word == "HEAP") {
            if (!client.AddMinHeapSize(parseHeap(in, script, line), error))
                usage(error);
        } else {
            // Keywords are compared exactly, so "section" in lower case also ends here.
            usage("Unrecognized input in '" + where + "': " + word);
        }
    }
}

Memory Parser::parseMemory(std::istream &in, const std::string &keyword, const std::string &script, uint64_t line,
                           MemType type)
{
    const std::string where = placeOf(script, line);
    const std::string invalid = "Invalid attributes for " + keyword + " in '" + where + "'";
    bool isProtected = false;
    // FILL is a known key only for CODEPAGE; on a bank it is refused like any unknown word.
    // PROTECTED is accepted for all of them.
    const std::map<std::string, std::string> attributes =
        keyword == "CODEPAGE" ? readAttributes(in, {"NAME", "START", "END", "FILL"}, invalid, &isProtected)
                              : readAttributes(in, {"NAME", "START", "END"}, invalid, &isProtected);
    // Unknown, repeated and empty attributes were refused while reading, so only missing ones
    // remain to be caught. After this the at() calls below cannot fail.
    if (!attributes.count("NAME") || !attributes.count("START") || !attributes.count("END"))
        usage(invalid);

    const std::string name = attributes.at("NAME");
    const uint32_t start = readNumber(attributes.at("START"), "START", keyword, where);
    const uint32_t end = readNumber(attributes.at("END"), "END", keyword, where);
    // END is the last location and belongs to the region: 0x0 to 0x7FF is 2048 locations, and
    // equal bounds give a region of one.
    if (start > end)
        fatal("Parser::parseMemory", "region '" + name + "' starting location > ending location");
    // A window of every 32-bit location would have a size that 32 bits
    // cannot count.
    if (static_cast<uint64_t>(end) - start + 1 > 0xFFFFFFFFu)
        fatal("Parser::parseMemory", "region '" + name + "' has more than 0xffffffff locations");

    const auto fill = attributes.find("FILL");
    // Passed on separately from the text, so that a region without FILL is told apart by the flag
    // and not by an empty value.
    const bool hasFill = fill != attributes.end();
    return Memory(name, start, end, type, isProtected, hasFill, hasFill ? prepareFill(fill->second) : std::string());
}

SectionDesc Parser::parseSection(std::istream &in, const std::string &script, uint64_t line)
{
    const std::string invalid = "Invalid attributes for SECTION in '" + placeOf(script, line) + "'";
    const std::map<std::string, std::string> attributes = readAttributes(in, {"NAME", "ROM", "RAM"}, invalid);
    // At least one of ROM and RAM must be present; giving both is accepted here and both names are
    // passed on.
    if (!attributes.count("NAME") || (!attributes.count("ROM") && !attributes.count("RAM")))
        usage(invalid);
    // Within this method these locals hide the memory types of the same names, which
    // parseDirectives() uses.
    const auto rom = attributes.find("ROM");
    const auto ram = attributes.find("RAM");
    return SectionDesc(attributes.at("NAME"), rom == attributes.end() ? std::string() : rom->second,
                       ram == attributes.end() ? std::string() : ram->second);
}

StackDesc Parser::parseStack(std::istream &in, const std::string &script, uint64_t line)
{
    const std::string where = placeOf(script, line);
    const std::string invalid = "Invalid attributes for STACK in '" + where + "'";
    const std::map<std::string, std::string> attributes = readAttributes(in, {"SIZE", "RAM"}, invalid);
    if (!attributes.count("SIZE"))
        usage(invalid);
    // RAM is optional for a stack; when it is left out, an empty name is passed on.
    const auto ram = attributes.find("RAM");
    return StackDesc(readNumber(attributes.at("SIZE"), "SIZE", "STACK", where),
                     ram == attributes.end() ? std::string() : ram->second);
}

uint32_t Parser::parseHeap(std::istream &in, const std::string &script, uint64_t line)
{
    const std::string where = placeOf(script, line);
    const std::string invalid = "Invalid attributes for HEAP in '" + where + "'";
    const std::map<std::string, std::string> attributes = readAttributes(in, {"MINSIZE"}, invalid);
    // An empty HEAP line is refused, since the size has no default. A size of 0 is a valid number
    // here.
    if (!attributes.count("MINSIZE"))
        usage(invalid);
    return readNumber(attributes.at("MINSIZE"), "MINSIZE", "HEAP", where);
}

void Parser::eatComments(std::string &line)
{
    // The search knows no quotes or paths: "LIBPATH a//b" is cut to "LIBPATH a". A line that is
    // all comment becomes empty and yields no directive.
    const std::string::size_type comment = line.find("//");
    if (comment != std::string::npos)
        line.erase(comment);
}
