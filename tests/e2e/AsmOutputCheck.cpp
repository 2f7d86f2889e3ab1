// Installs the check of AsmOutputCheck.h for every kyasmwin run of the
// end-to-end tests: the files the run made or changed in the folders it
// could write to (its working folder and the folders of path arguments)
// are read back, and a file that does not read back fails the test that
// started the run.

#include "AsmOutputCheck.h"

#include "Coff.h"
#include "UtError.h"
#include "ky2hex/SrecordCheck.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace kytest {

namespace {

namespace fs = std::filesystem;

int gChecked = 0;

struct ReportedFatal
{
};

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A regular file's identity and contents as far as the stat shows them:
// rename-over gives a new inode, a rewrite a new size or time.
using Stamp = std::tuple<uint64_t, uint64_t, int64_t, int64_t>;
using Snapshot = std::map<std::string, Stamp>;

bool stampOf(const std::string &path, Stamp &stamp)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    stamp = Stamp(info.st_ino, static_cast<uint64_t>(info.st_size), info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    return true;
}

std::set<std::string> foldersOf(const std::vector<std::string> &args, const std::string &workDir)
{
    std::set<std::string> folders;
    folders.insert(workDir.empty() ? fs::current_path().string() : workDir);
    for (const std::string &arg : args) {
        // A path argument, or the path inside an option such as /E=<path>.
        std::vector<std::string> paths = {arg};
        const std::string::size_type equals = arg.find('=');
        if (equals != std::string::npos)
            paths.push_back(arg.substr(equals + 1));
        if (arg.size() > 2 && arg[0] == '/')
            paths.push_back(arg.substr(2));
        for (const std::string &path : paths) {
            if (path.find('/') == std::string::npos)
                continue;
            std::error_code ignored;
            fs::path folder = fs::path(path).parent_path();
            if (folder.is_relative())
                folder = fs::path(workDir.empty() ? fs::current_path().string() : workDir) / folder;
            if (fs::is_directory(folder, ignored))
                folders.insert(folder.string());
        }
    }
    return folders;
}

Snapshot snapshot(const std::set<std::string> &folders)
{
    Snapshot files;
    for (const std::string &folder : folders) {
        std::error_code ignored;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder, ignored)) {
            Stamp stamp;
            if (stampOf(entry.path().string(), stamp))
                files[entry.path().string()] = stamp;
        }
    }
    return files;
}

bool isObjectImage(const std::string &path)
{
    const std::string head = readFile(path).substr(0, 2);
    return head.size() == 2 && static_cast<unsigned char>(head[0]) == 0x34 && static_cast<unsigned char>(head[1]) == 0x12;
}

// The last /A option decides the hex format; without one a LIST F= in the
// sources may have chosen INHX16.
bool mentionsInhx16(const std::vector<std::string> &args, const std::string &folder)
{
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
        if (arg->size() >= 2 && ((*arg)[0] == '/' || (*arg)[0] == '-') && std::toupper((*arg)[1]) == 'A')
            return upper(*arg).find("INHX16") != std::string::npos;
    std::error_code ignored;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, ignored)) {
        const std::string extension = upper(entry.path().extension().string());
        if ((extension == ".ASM" || extension == ".INC" || extension.empty())
            && upper(readFile(entry.path().string())).find("INHX16") != std::string::npos)
            return true;
    }
    return false;
}

class AsmOutputObserver : public RunObserver
{
public:
    AsmOutputObserver() { setRunObserver(this); }
    ~AsmOutputObserver() override { setRunObserver(nullptr); }

    void beforeRun(const std::string &program, const std::vector<std::string> &args,
                   const std::string &workDir) override
    {
        cActive = fs::path(program).filename() == "kyasmwin";
        if (cActive)
            cBefore = snapshot(foldersOf(args, workDir));
    }

    void afterRun(const std::string &, const std::vector<std::string> &args, const std::string &workDir,
                  const RunResult &) override
    {
        if (!cActive)
            return;
        for (const auto &[path, stamp] : snapshot(foldersOf(args, workDir))) {
            const auto before = cBefore.find(path);
            if (before != cBefore.end() && before->second == stamp)
                continue;
            const std::string extension = upper(fs::path(path).extension().string());
            std::string complaint;
            if (isObjectImage(path))
                complaint = objectFileComplaint(path);
            else if (extension == ".HXL" || extension == ".HXH")
                complaint = hexFileComplaint(path, HexKind::Intel);
            else if (extension == ".HEX") {
                const std::string head = readFile(path).substr(0, 1);
                complaint = hexFileComplaint(path, head == "S" ? HexKind::Motorola
                                                   : mentionsInhx16(args, fs::path(path).parent_path().string())
                                                       ? HexKind::Intel16
                                                       : HexKind::Intel);
            } else
                continue;
            if (!complaint.empty())
                ADD_FAILURE() << "kyasmwin wrote " << path << ", which does not read back: " << complaint;
        }
    }

private:
    bool cActive = false;
    Snapshot cBefore;
};

AsmOutputObserver gObserver;

} // namespace

std::string objectFileComplaint(const std::string &path)
{
    std::string complaint;
    // The reader reports through Error, whose fatal reports end the process
    // unless a handler takes over.
    Error::TerminateHandler previous = Error::setTerminateHandler([](int) { throw ReportedFatal{}; });
    const int errorsBefore = Error::errors();
    try {
        std::unique_ptr<Coff> coff = Coff::read(path);
        if (!coff)
            complaint = "the object reader refuses it";
        else if (!coff->verify())
            complaint = "Coff::verify fails";
    } catch (const ReportedFatal &) {
        complaint = "the object reader stops on it";
    }
    Error::setTerminateHandler(previous);
    if (complaint.empty() && Error::errors() != errorsBefore)
        complaint = "the object reader reports errors";
    if (!complaint.empty())
        return complaint;

    const RunResult dump = runProgram(binPath("kycoff"), {path});
    if (dump.status != 0 || dump.out.find("Coff::verify() PASSED.") == std::string::npos
        || dump.out.find("Error - ") != std::string::npos)
        return "kycoff says:\n" + dump.out + dump.err;
    ++gChecked;
    return std::string();
}

std::string hexFileComplaint(const std::string &path, HexKind kind)
{
    const std::string format = kind == HexKind::Motorola ? "-motorola" : kind == HexKind::Intel16 ? "-intel_hex_16" : "-intel";
    const SrecordRead read = srecordRun({path, format}, {path, format, "-o", "-", "-hex_dump"});
    if (!read.ok)
        return "srecord (" + format + ") says: " + read.complaint;
    ++gChecked;
    return std::string();
}

int checkedAsmOutputs()
{
    return gChecked;
}

} // namespace kytest
