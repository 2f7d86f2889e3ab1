// Runs the linker's whole command line on arbitrary text: the parser hands
// every script to the real Linker, which then links.
//
// The input is split at its lines: the first line gives extra command-line
// arguments (separated by blanks), the lines up to one that reads "----"
// are the script named on the command line, and the rest is a second
// script, "second.lkr", that the first can INCLUDE. Everything happens in a
// private folder that holds two objects and a library to link: every name
// an output or input is given is taken into that folder (a name starting
// with "/" is a path, so it is mapped there too), and every output a link
// leaves is read back and checked.
#include "Coff.h"
#include "Linker.h"
#include "Parser.h"
#include "UtAssert.h"
#include "UtError.h"
#include "fuzz/LinkFuzzObjects.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The help screen prints even in quiet mode; nothing needs to see it.
struct NullBuffer : std::streambuf
{
    int overflow(int c) override { return c; }
};

std::filesystem::path gDir;

// The last name of `name` in the private folder: nothing can reach outside.
std::string confined(const std::string &name)
{
    std::string last = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    // A name like a temporary file's would read as one left behind.
    if (last.empty() || last == "." || last == ".." || last.rfind(".ky-tmp-", 0) == 0)
        last = "x" + last;
    return (gDir / last).string();
}

void checkMemory(const Memory &m, MemType type)
{
    KY_ASSERT(m.type() == type);
    KY_ASSERT(!m.getName().empty());
    KY_ASSERT(m.getPhysicalStart() <= m.getPhysicalEnd());
    KY_ASSERT(uint64_t(m.getPhysicalEnd()) - m.getPhysicalStart() + 1 <= 0xFFFFFFFFu);
    KY_ASSERT(m.hasFill() || m.getFill().empty());
}

// The real linker, with what the parser hands over checked on the way and
// every file name kept in the folder.
struct CheckingLinker : Linker
{
    bool AddMapFile(const std::string &name, std::string &error) override
    {
        KY_ASSERT(Parser::isFile(name));
        cMap = confined(name);
        return Linker::AddMapFile(cMap, error);
    }
    bool AddOutputFile(const std::string &name, std::string &error) override
    {
        KY_ASSERT(Parser::isFile(name));
        cOut = confined(name);
        return Linker::AddOutputFile(cOut, error);
    }
    bool AddObjectFile(const std::string &name, std::string &error) override
    {
        KY_ASSERT(Parser::isObjectFile(name));
        return Linker::AddObjectFile(confined(name), error);
    }
    bool AddLibraryFile(const std::string &name, std::string &error) override
    {
        KY_ASSERT(Parser::isLibraryFile(name));
        return Linker::AddLibraryFile(confined(name), error);
    }
    bool AddCodePage(const Memory &m, std::string &error) override
    {
        checkMemory(m, rom);
        return Linker::AddCodePage(m, error);
    }
    bool AddDataBank(const Memory &m, std::string &error) override
    {
        checkMemory(m, ram);
        KY_ASSERT(!m.hasFill());
        return Linker::AddDataBank(m, error);
    }
    bool AddShareBank(const Memory &m, std::string &error) override
    {
        checkMemory(m, ram);
        KY_ASSERT(!m.hasFill());
        return Linker::AddShareBank(m, error);
    }
    bool AddAccessBank(const Memory &m, std::string &error) override
    {
        checkMemory(m, ram);
        KY_ASSERT(!m.hasFill());
        return Linker::AddAccessBank(m, error);
    }
    bool AddSectionDesc(const SectionDesc &s, std::string &error) override
    {
        KY_ASSERT(!s.getName().empty());
        KY_ASSERT(!s.getLoadMemory().empty() || !s.getRunMemory().empty());
        return Linker::AddSectionDesc(s, error);
    }
    bool AddLibPath(const std::string &dir, std::string &error) override
    {
        KY_ASSERT(!dir.empty());
        // Objects and libraries are looked for in the folder only.
        return Linker::AddLibPath(gDir.string(), error);
    }
    bool AddStrip(bool strip, std::string &error) override
    {
        KY_ASSERT(strip);
        return Linker::AddStrip(strip, error);
    }

    std::string cOut = confined("a.out");
    std::string cMap;
};

struct Terminated
{
};

void throwOnTerminate(int)
{
    throw Terminated{};
}


void removeDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(gDir, ignored);
}

void writeFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    KY_ASSERT(out.good());
}

void writeObject(const std::string &name, const std::string &section, uint32_t flags, uint32_t bytes)
{
    writeFuzzObject((gDir / name).string(), section, flags, bytes);
}

void writeInputs()
{
    writeObject("main.o", ".code", STYP_TEXT, 8);
    writeObject("data.o", "vars", STYP_BSS, 0);
}

// Every output a successful link leaves reads back; the map is text.
void checkOutputs(const CheckingLinker &linker)
{
    Error::quiet(true);
    std::unique_ptr<Coff> output = Coff::read(linker.cOut);
    KY_ASSERT(output != nullptr);
    KY_ASSERT(output->verify());
    if (!linker.cMap.empty())
        KY_ASSERT(std::filesystem::is_regular_file(linker.cMap));
}

const std::filesystem::path &scriptDir()
{
    if (gDir.empty()) {
        std::string name = (std::filesystem::temp_directory_path() / "kyfuzz-lkr-XXXXXX").string();
        KY_ASSERT(mkdtemp(name.data()) != nullptr);
        gDir = name;
        std::atexit(removeDir);
        // The default output "a.out" and every relative name land here.
        KY_ASSERT(chdir(name.c_str()) == 0);
        writeInputs();
    }
    return gDir;
}


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NullBuffer null;
    struct Silence
    {
        explicit Silence(std::streambuf *buffer) : cSaved(std::cout.rdbuf(buffer)) {}
        ~Silence() { std::cout.rdbuf(cSaved); }
        std::streambuf *cSaved;
    } silence(&null);
    Error::quiet(true);
    Error::setTerminateHandler(throwOnTerminate);

    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string::size_type firstEnd = input.find('\n');
    const std::string argLine = input.substr(0, firstEnd);
    std::string script = firstEnd == std::string::npos ? std::string() : input.substr(firstEnd + 1);
    std::string second;
    const std::string::size_type cut = script.find("\n----\n");
    if (cut != std::string::npos) {
        second = script.substr(cut + 6);
        script.erase(cut + 1);
    }
    const std::filesystem::path &dir = scriptDir();
    writeFile(dir / "first.lkr", script);
    writeFile(dir / "second.lkr", second);

    std::vector<std::string> args{"kylink"};
    std::istringstream words(argLine);
    for (std::string word; args.size() < 16 && std::getline(words, word, ' ');)
        args.push_back(word);
    args.insert(args.end(), {"/k", dir.string(), (dir / "first.lkr").string()});
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);

    {
        CheckingLinker linker;
        bool linked = false;
        try {
            Parser().parse(static_cast<int>(args.size()), argv.data(), linker);
            std::string error;
            linked = linker.run(error);
        } catch (const Parser::RunEnded &ended) {
            KY_ASSERT(ended.status == 1);
        } catch (const Terminated &) {
        }
        if (linked)
            checkOutputs(linker);
    }
    // No temporary file outlives a run.
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        KY_ASSERT(entry.path().filename().string().rfind(".ky-tmp-", 0) != 0);
    return 0;
}
