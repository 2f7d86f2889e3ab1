// Runs the linker program's whole run (what its main calls) on arbitrary
// input, in a fresh private folder for every input.
//
// The first line of the input is the argument list (separated by blanks).
// The rest is cut into files by lines that read "--- <name>": the lines up
// to the next such line are the contents of <name> in the folder. A file
// whose contents are only "@code" or "@data" gets a fixed valid object
// instead: one code section of 8 bytes, or one data section.
//
// Every name an argument gives stays in the folder: a name starting with
// "/" is mapped into it and ".." parts are dropped; the names the linker is
// handed are taken into the folder as well. After the run every output that
// exists is read back (the object must read and verify, the map must be
// text), no temporary file is left, and no input has changed.
#include "Coff.h"
#include "Linker.h"
#include "Parser.h"
#include "RunFiles.h"
#include "UtAssert.h"
#include "UtError.h"
#include "kylink.h"
#include "fuzz/LinkFuzzObjects.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct NullBuffer : std::streambuf
{
    int overflow(int c) override { return c; }
};

std::filesystem::path gDir;

// The last name of `name` in the private folder.
std::string confined(const std::string &name)
{
    const std::string::size_type slash = name.find_last_of("/\\");
    std::string last = name.substr(slash == std::string::npos ? 0 : slash + 1);
    // A name like a temporary file's would read as one left behind.
    if (last.empty() || last == "." || last == ".." || last.rfind(".ky-tmp-", 0) == 0)
        last = "x" + last;
    return (gDir / last).string();
}

// One path of an argument, kept in the folder: ".." parts are dropped and
// an absolute path is taken to be relative to the folder.
std::string confinedPath(const std::string &path)
{
    std::string result;
    std::string part;
    std::istringstream parts(path);
    bool first = true;
    while (std::getline(parts, part, '/')) {
        if (!first)
            result += '/';
        first = false;
        if (part != "..")
            result += part;
    }
    if (!path.empty() && path.back() == '/')
        result += '/';
    if (!result.empty() && result[0] == '/')
        result = gDir.string() + result;
    return result;
}

// A path list (parts separated by ";"), each part confined.
std::string confinedList(const std::string &list)
{
    std::string result;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = list.find(';', start);
        result += confinedPath(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return result;
        result += ';';
        start = end + 1;
    }
}

// An option is "-" or "/" and a letter; a longer one carries its value,
// which is confined like any other name.
std::string confinedArg(const std::string &arg)
{
    const bool option = arg.size() >= 2 && (arg[0] == '-' || arg[0] == '/') &&
                        (std::isalpha(static_cast<unsigned char>(arg[1])) || arg[1] == '?');
    if (!option)
        return confinedList(arg);
    if (arg.size() == 2)
        return arg;
    return arg.substr(0, 2) + confinedList(arg.substr(2));
}

// What the linker of the run was handed; the program's run keeps its linker
// to itself and ends by throwing, so this is kept outside it.
struct Handed
{
    std::string cOut;
    std::string cMap;
    std::set<std::string> cInputs;
};
Handed gHanded;

// The real linker, with every file name it is handed kept in the folder.
struct CheckingLinker : Linker
{
    bool AddMapFile(const std::string &name, std::string &error) override
    {
        gHanded.cMap = confined(name);
        return Linker::AddMapFile(gHanded.cMap, error);
    }
    bool AddOutputFile(const std::string &name, std::string &error) override
    {
        gHanded.cOut = confined(name);
        return Linker::AddOutputFile(gHanded.cOut, error);
    }
    bool AddObjectFile(const std::string &name, std::string &error) override
    {
        gHanded.cInputs.insert(confined(name));
        return Linker::AddObjectFile(confined(name), error);
    }
    bool AddLibraryFile(const std::string &name, std::string &error) override
    {
        gHanded.cInputs.insert(confined(name));
        return Linker::AddLibraryFile(confined(name), error);
    }
    bool AddLibPath(const std::string &, std::string &error) override
    {
        // Objects and libraries are looked for in the folder only.
        return Linker::AddLibPath(gDir.string(), error);
    }
};

struct Terminated
{
    int status;
};

void throwOnTerminate(int status)
{
    throw Terminated{status};
}

bool readFile(const std::filesystem::path &path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void writeFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    KY_ASSERT(out.good());
}

void writeSection(std::string name, const std::string &body)
{
    // A name the file system cannot hold is made one it can.
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    name.resize(std::min<size_t>(name.size(), 100));
    const std::string path = confined(name);
    if (body == "@code\n" || body == "@code")
        writeFuzzObject(path, ".code", STYP_TEXT, 8);
    else if (body == "@data\n" || body == "@data")
        writeFuzzObject(path, "vars", STYP_BSS, 0);
    else
        writeFile(path, body);
}

// Every file of the folder with its contents.
std::map<std::string, std::string> snapshot()
{
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(gDir)) {
        std::string text;
        if (entry.is_regular_file() && readFile(entry.path(), text))
            files[entry.path().string()] = text;
    }
    return files;
}

void check(const Handed &linker, bool linked, const std::map<std::string, std::string> &before)
{
    const std::map<std::string, std::string> after = snapshot();
    // No temporary file outlives a run.
    for (const auto &entry : std::filesystem::directory_iterator(gDir))
        KY_ASSERT(entry.path().filename().string().rfind(".ky-tmp-", 0) != 0);
    // An input is never changed; the outputs may replace other files only
    // after a successful link (a failed one may still leave its map).
    for (const auto &[name, text] : before) {
        const bool input = linker.cInputs.count(name) || Parser::isCmdFile(name);
        const bool output = (linked && name == linker.cOut) || name == linker.cMap;
        if (input || !output) {
            const auto now = after.find(name);
            KY_ASSERT(now != after.end() && now->second == text);
        }
    }
    // A failed link leaves no object behind.
    if (!linked)
        KY_ASSERT(before.count(linker.cOut) || !after.count(linker.cOut));
    if (linked) {
        std::unique_ptr<Coff> output = Coff::read(linker.cOut);
        KY_ASSERT(output != nullptr);
        KY_ASSERT(output->verify());
    }
    // A map the run wrote is text (one it refused to write may be anything).
    const auto map = after.find(linker.cMap);
    const auto oldMap = before.find(linker.cMap);
    if (map != after.end() && (oldMap == before.end() || oldMap->second != map->second))
        KY_ASSERT(map->second.find('\0') == std::string::npos);
    if (linked && !linker.cMap.empty())
        KY_ASSERT(after.count(linker.cMap));
}

void makeDir()
{
    std::string name = (std::filesystem::temp_directory_path() / "kyfuzz-lcl-XXXXXX").string();
    KY_ASSERT(mkdtemp(name.data()) != nullptr);
    gDir = name;
    // The default output "a.out" and every relative name land here.
    KY_ASSERT(chdir(name.c_str()) == 0);
}

void removeDir()
{
    KY_ASSERT(chdir(std::filesystem::temp_directory_path().c_str()) == 0);
    std::error_code ignored;
    std::filesystem::remove_all(gDir, ignored);
    gDir.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NullBuffer null;
    struct Silence
    {
        explicit Silence(std::streambuf *buffer) : cSaved(std::cout.rdbuf(buffer)), cSavedErr(std::cerr.rdbuf(buffer))
        {
        }
        ~Silence()
        {
            std::cout.rdbuf(cSaved);
            std::cerr.rdbuf(cSavedErr);
        }
        std::streambuf *cSaved;
        std::streambuf *cSavedErr;
    } silence(&null);
    Error::quiet(false);
    Error::setTerminateHandler(throwOnTerminate);
    RunFiles::reset();
    makeDir();

    const std::string input(reinterpret_cast<const char *>(data), size);
    std::string::size_type at = input.find('\n');
    const std::string argLine = input.substr(0, at);
    // The files, each from its "--- <name>" line to the next.
    std::string name;
    std::string body;
    bool inFile = false;
    while (at != std::string::npos) {
        const std::string::size_type start = at + 1;
        at = input.find('\n', start);
        const std::string line = input.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (line.rfind("--- ", 0) == 0) {
            if (inFile)
                writeSection(name, body);
            name = line.substr(4);
            body.clear();
            inFile = true;
        } else if (inFile) {
            body += line;
            if (at != std::string::npos)
                body += '\n';
        }
    }
    if (inFile)
        writeSection(name, body);
    const std::map<std::string, std::string> before = snapshot();

    std::vector<std::string> args{"kylink"};
    std::istringstream words(argLine);
    for (std::string word; args.size() < 24 && std::getline(words, word, ' ');)
        if (!word.empty())
            args.push_back(confinedArg(word));
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    gHanded = Handed{confined("a.out"), {}, {}};
    {
        bool linked = false;
        try {
            kylinkMain<CheckingLinker>(static_cast<int>(args.size()), argv.data());
        } catch (const Parser::RunEnded &ended) {
            KY_ASSERT(ended.status == 1);
        } catch (const Terminated &ended) {
            KY_ASSERT(ended.status == 0 || ended.status == 1);
            linked = ended.status == 0;
        }
        check(gHanded, linked, before);
    }
    removeDir();
    return 0;
}
