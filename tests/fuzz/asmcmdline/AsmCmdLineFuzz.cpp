// kyasmwin's whole command line, run in-process as its main runs it, inside
// a private folder made for each input and removed after it. The input's
// first line is the argument list (split on blanks); the rest is the source
// file, and after a NUL byte the include file "defs.inc".
//
// Every name an argument gives is kept inside the folder: a name that
// starts with "/" is moved into it and ".." steps are dropped. After the
// run every output that exists is read back: hex files must hold Intel HEX
// records with good checksums ending in an end record, a COD file whole
// 512-byte blocks, an object file an image the object
// reader takes and verifies; no temporary file may be left. Anything else
// stops the run. The abort poll ends an assembly after 200,000 lines.
#include "fuzz/AsmFuzzRig.h"
#include "AsciiCase.h"
#include "Coff.h"
#include "HexDump.h"
#include "KYASM.h"
#include "Report.h"
#include "RunFiles.h"
#include "UtError.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace {

const uint32_t kLineLimit = 200000;
const size_t kMaxInput = 100000;

namespace fs = std::filesystem;

[[noreturn]] void fault()
{
    __builtin_trap();
}

// The folder's path without a trailing "/".
std::string gFolder;

bool hasDotDot(const std::string &name)
{
    std::string::size_type start = 0;
    while (start <= name.size()) {
        std::string::size_type end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// The name with its ".." steps dropped, and moved into the folder when it
// starts with "/".
std::string confine(const std::string &name)
{
    std::string kept;
    std::string::size_type start = 0;
    while (start <= name.size()) {
        std::string::size_type end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string step = name.substr(start, end - start);
        if (step != "..") {
            if (start != 0 && (!kept.empty() || name[0] == '/'))
                kept += '/';
            kept += step;
        }
        start = end + 1;
    }
    if (!kept.empty() && kept[0] == '/')
        kept = gFolder + kept;
    return kept;
}

bool confined(const std::string &name)
{
    return (name.empty() || name[0] != '/') && !hasDotDot(name);
}

bool existsAsPath(const std::string &token)
{
    struct stat info{};
    return ::stat(token.c_str(), &info) == 0 || ::stat((token + ".ASM").c_str(), &info) == 0 ||
           ::stat((token + ".asm").c_str(), &info) == 0;
}

// The name a source token gives once its quotes are dropped.
std::string sourceName(std::string token)
{
    if (!token.empty() && token[0] == '"')
        token.erase(0, 1);
    if (!token.empty() && token.back() == '"')
        token.pop_back();
    return token;
}

// One argument made safe. An option keeps its form unless the name it
// gives would leave the folder; a token the program would take as a path
// (an option-like token naming something that exists) becomes a name in
// the folder. The source token is reported through `source`.
std::string confineToken(const std::string &token, std::string &source)
{
    if (token.empty())
        return token;
    if (token.size() >= 4 && asciiUpper(token.substr(0, 4)) == "ENV:")
        return token;
    bool optionShape = token[0] == '-' || token[0] == '/';
    if (token[0] == '/' && existsAsPath(token))
        optionShape = false;
    if (!optionShape) {
        std::string name = sourceName(token);
        std::string result = confined(name) ? token : confine(name);
        if (source.empty())
            source = sourceName(result);
        return result;
    }
    char letter = asciiUpper(token.size() > 1 ? token[1] : ' ');
    std::string result = token;
    if ((letter == 'E' || letter == 'L' || letter == 'O' || letter == 'X') && token.size() > 3) {
        // As the program reads the name: one "=" and one double quote in
        // front, one double quote behind, dropped.
        std::string name = token.substr(2);
        if (!name.empty() && name[0] == '=')
            name.erase(0, 1);
        if (!name.empty() && name[0] == '"')
            name.erase(0, 1);
        if (!name.empty() && name.back() == '"')
            name.pop_back();
        if (!confined(name))
            result = token.substr(0, 2) + "=" + confine(name);
    }
    // A token the program would take for a path outside the folder.
    if (token[0] == '/' && existsAsPath(result))
        fault();
    return result;
}

std::vector<std::string> splitBlanks(const std::string &line)
{
    std::vector<std::string> tokens;
    std::istringstream in(line);
    std::string token;
    while (in >> token)
        tokens.push_back(token);
    return tokens;
}

void writeFile(const std::string &name, const std::string &text)
{
    std::error_code ignored;
    fs::path path(name);
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ignored);
    if (FILE *file = std::fopen(name.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

bool readWhole(const std::string &name, std::string &text)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Every line one Intel HEX record with a good checksum, the last an end
// record. In the word format the count field counts words.
void checkHex(const std::string &name, bool words)
{
    struct stat info{};
    std::string text;
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !readWhole(name, text))
        return;
    std::istringstream in(text);
    std::string line;
    int lastType = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 11 || line[0] != ':' || (line.size() - 1) % 2 != 0)
            fault();
        std::vector<int> bytes;
        for (size_t i = 1; i < line.size(); i += 2) {
            int high = hexDigit(line[i]), low = hexDigit(line[i + 1]);
            if (high < 0 || low < 0)
                fault();
            bytes.push_back(high * 16 + low);
        }
        if (size_t(bytes[0]) * (words ? 2 : 1) + 5 != bytes.size())
            fault();
        int sum = 0;
        for (int b : bytes)
            sum += b;
        if (sum % 256 != 0)
            fault();
        if (lastType == 1)
            fault();
        lastType = bytes[3];
    }
    if (lastType != 1)
        fault();
}

void checkCod(const std::string &name)
{
    struct stat info{};
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    if (info.st_size == 0 || info.st_size % 512 != 0)
        fault();
}

void checkObject(const std::string &name)
{
    struct stat info{};
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    std::unique_ptr<Coff> object = Coff::read(name);
    if (!object || !object->verify())
        fault();
}

// An output name must lie in the folder.
void checkInside(const std::string &name)
{
    if (name.empty())
        return;
    std::error_code ignored;
    std::string full = fs::weakly_canonical(fs::absolute(name, ignored), ignored).string();
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    if (full != gFolder && full.compare(0, gFolder.size() + 1, gFolder + "/") != 0)
        fault();
}

void checkFolder()
{
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(gFolder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (ignored)
            break;
        if (it->path().filename().string().find(".ky-tmp-") != std::string::npos)
            fault();
    }
}

void runOne(const std::vector<std::string> &tokens, const std::string &include)
{
    RunFiles::reset();
    writeFile("defs.inc", include);
    AsmFuzzRig rig(kLineLimit, gFolder);
    AsmState &st = rig.cState;
    st.opt.cCommandLineMode = true;
    runInStatusWindow(st, tokens, std::string());

    // Motorola and plain text dumps are no Intel HEX.
    bool intel = st.image.cHexFormat != kHexS1 && st.image.cHexFormat != kHexAscii;
    std::vector<std::string> hexNames = st.opt.cObjectSwitch || !intel ? std::vector<std::string>() : hexFileNames(st);
    for (const std::string &name : hexNames) {
        checkInside(name);
        checkHex(name, st.image.cHexFormat == kHexInhx16);
    }
    if (!st.opt.cObjectSwitch && !st.cod.cCodName.empty()) {
        checkInside(st.cod.cCodName);
        checkCod(st.cod.cCodName);
    }
    if (st.opt.cObjectSwitch) {
        checkInside(st.obj.cObjectName);
        checkObject(st.obj.cObjectName);
    }
    for (const std::string *name : {&st.diag.cErrorName, &st.list.cListName, &st.sym.cXrefName})
        if (!isConName(*name))
            checkInside(*name);
    checkFolder();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    std::string input(reinterpret_cast<const char *>(data), size);
    std::string include;
    size_t nul = input.find('\0');
    if (nul != std::string::npos) {
        include = input.substr(nul + 1);
        input.resize(nul);
    }
    size_t newline = input.find('\n');
    std::string argLine = input.substr(0, newline);
    std::string text = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    static std::string home = fs::current_path().string();
    std::error_code failure;
    std::string pattern = (fs::temp_directory_path(failure) / "asmcmdlineXXXXXX").string();
    if (failure || !mkdtemp(pattern.data()))
        std::abort();
    gFolder = pattern;
    fs::current_path(gFolder);

    Error::quiet(true);
    std::string source;
    std::vector<std::string> tokens;
    for (const std::string &token : splitBlanks(argLine))
        tokens.push_back(confineToken(token, source));
    // The source text goes where the source token points: as named, or
    // with ".asm" when it names no extension.
    if (!source.empty() && source.back() != '/') {
        std::string file = source;
        if (fs::path(file).extension().empty())
            file += ".asm";
        std::string full = file;
        if (full[0] != '/')
            full = gFolder + "/" + full;
        if (full.compare(0, gFolder.size() + 1, gFolder + "/") == 0)
            writeFile(full, text);
    }
    runOne(tokens, include);

    fs::current_path(home);
    std::error_code ignored;
    fs::remove_all(gFolder, ignored);
    return 0;
}
