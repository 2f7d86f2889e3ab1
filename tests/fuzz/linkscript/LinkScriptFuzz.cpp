// Feeds arbitrary text to the linker's command-line and script parser.
//
// The input is split at its lines: the first line gives extra command-line
// arguments (separated by blanks), the lines up to one that reads "----"
// are the script named on the command line, and the rest is a second
// script, "second.lkr", that the first can INCLUDE. Whatever the parser
// hands over must keep the promises its receiver relies on.
#include "Parser.h"
#include "UtAssert.h"
#include "UtError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// The help screen prints even in quiet mode; nothing needs to see it.
struct NullBuffer : std::streambuf
{
    int overflow(int c) override { return c; }
};

struct CheckingClient : ParserClient
{
    static bool check(const Memory &m, MemType type)
    {
        KY_ASSERT(m.type() == type);
        KY_ASSERT(!m.getName().empty());
        KY_ASSERT(m.getPhysicalStart() <= m.getPhysicalEnd());
        KY_ASSERT(uint64_t(m.getPhysicalEnd()) - m.getPhysicalStart() + 1 <= 0xFFFFFFFFu);
        KY_ASSERT(m.hasFill() || m.getFill().empty());
        return true;
    }

    bool AddMinHeapSize(uint32_t, std::string &) override { return true; }
    bool AddMapFile(const std::string &name, std::string &) override { return Parser::isFile(name); }
    bool AddOutputFile(const std::string &name, std::string &) override { return Parser::isFile(name); }
    bool AddObjectFile(const std::string &name, std::string &) override
    {
        KY_ASSERT(Parser::isObjectFile(name));
        return true;
    }
    bool AddLibraryFile(const std::string &name, std::string &) override
    {
        KY_ASSERT(Parser::isLibraryFile(name));
        return true;
    }
    bool AddCodePage(const Memory &m, std::string &) override { return check(m, rom); }
    bool AddDataBank(const Memory &m, std::string &) override { return check(m, ram) && !m.hasFill(); }
    bool AddShareBank(const Memory &m, std::string &) override { return check(m, ram) && !m.hasFill(); }
    bool AddAccessBank(const Memory &m, std::string &) override { return check(m, ram) && !m.hasFill(); }
    bool AddSectionDesc(const SectionDesc &s, std::string &) override
    {
        KY_ASSERT(!s.getName().empty());
        KY_ASSERT(!s.getLoadMemory().empty() || !s.getRunMemory().empty());
        return true;
    }
    bool AddStackDesc(const StackDesc &, std::string &) override { return true; }
    bool AddLibPath(const std::string &dir, std::string &) override
    {
        KY_ASSERT(!dir.empty());
        return true;
    }
    bool AddStrip(bool strip, std::string &) override
    {
        KY_ASSERT(strip);
        return true;
    }
};

std::filesystem::path gDir;

void removeDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(gDir, ignored);
}

const std::filesystem::path &scriptDir()
{
    if (gDir.empty()) {
        std::string name = (std::filesystem::temp_directory_path() / "kyfuzz-lkr-XXXXXX").string();
        KY_ASSERT(mkdtemp(name.data()) != nullptr);
        gDir = name;
        std::atexit(removeDir);
    }
    return gDir;
}

void writeFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    KY_ASSERT(out.good());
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

    CheckingClient client;
    try {
        Parser().parse(static_cast<int>(args.size()), argv.data(), client);
    } catch (const Parser::RunEnded &ended) {
        KY_ASSERT(ended.status == 1);
    }
    return 0;
}
