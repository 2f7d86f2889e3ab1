#include "RunFiles.h"

#include "FileIdentity.h"

#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace RunFiles {
namespace {

struct Noted
{
    std::string cName;
    FileIdentity cId;
};

std::mutex gLock;
std::vector<Noted> gInputs;
std::vector<Noted> gOutputs;

} // namespace

void noteInput(const std::string &name, uint64_t device, uint64_t inode)
{
    FileIdentity id;
    id.cDevice = device;
    id.cInode = inode;
    id.cKnown = true;
    std::lock_guard<std::mutex> hold(gLock);
    for (const Noted &input : gInputs)
        if (sameFile(input.cId, id))
            return;
    gInputs.push_back({name, id});
}

void noteInput(const std::string &name)
{
    struct stat st {};
    if (stat(name.c_str(), &st) == 0)
        noteInput(name, uint64_t(st.st_dev), uint64_t(st.st_ino));
}

Verdict planOutput(const std::string &path)
{
    Verdict verdict;
    const std::string destination = linkDestination(path);
    const FileIdentity id = fileIdentity(path);
    if (destination.empty() || !id.cKnown) {
        // A missing folder is left to the open, which reports it as usual.
        verdict.cProblem = destination.empty() ? Problem::unknown : Problem::none;
        return verdict;
    }
    struct stat st {};
    if (stat(destination.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        verdict.cProblem = Problem::notRegular;
        return verdict;
    }
    std::lock_guard<std::mutex> hold(gLock);
    for (const Noted &input : gInputs)
        if (sameFile(input.cId, id))
            return {Problem::isInput, input.cName};
    for (const Noted &output : gOutputs)
        if (sameFile(output.cId, id))
            return {Problem::isOutput, output.cName};
    gOutputs.push_back({path, id});
    return verdict;
}

std::string plannedOutputFor(const std::string &input)
{
    const FileIdentity id = fileIdentity(input);
    std::lock_guard<std::mutex> hold(gLock);
    for (const Noted &output : gOutputs) {
        // A planned output that did not exist then may exist now.
        const FileIdentity now = output.cId.exists() ? output.cId : fileIdentity(output.cName);
        if (sameFile(now, id))
            return output.cName;
    }
    return std::string();
}

void reset()
{
    std::lock_guard<std::mutex> hold(gLock);
    gInputs.clear();
    gOutputs.clear();
}

} // namespace RunFiles
