#include "RunFiles.h"

#include "FileIdentity.h"

#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace RunFiles {
namespace {

struct Noted
{
    std::string cName;
    FileIdentity cId;
};

// Inputs are existing files, known by device and inode alone: a link
// notes thousands, so each is found by one lookup.
struct InodeKey
{
    uint64_t cDevice;
    uint64_t cInode;
    bool operator==(const InodeKey &) const = default;
};

struct InodeHash
{
    size_t operator()(const InodeKey &key) const
    {
        return std::hash<uint64_t>{}(key.cInode * 0x9E3779B97F4A7C15ull ^ key.cDevice);
    }
};

std::mutex gLock;
std::vector<Noted> gInputs;
std::unordered_map<InodeKey, size_t, InodeHash> gInputAt;  // index in gInputs
std::vector<Noted> gOutputs;

// The noted input that is the file `id`, or null.
const Noted *findInput(const FileIdentity &id)
{
    if (!id.exists())
        return nullptr;
    auto found = gInputAt.find({id.cDevice, id.cInode});
    return found == gInputAt.end() ? nullptr : &gInputs[found->second];
}

} // namespace

void noteInput(const std::string &name, uint64_t device, uint64_t inode)
{
    FileIdentity id;
    id.cDevice = device;
    id.cInode = inode;
    id.cKnown = true;
    std::lock_guard<std::mutex> hold(gLock);
    if (gInputAt.emplace(InodeKey{device, inode}, gInputs.size()).second)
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
    if (const Noted *input = findInput(id))
        return {Problem::isInput, input->cName};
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
    gInputAt.clear();
    gOutputs.clear();
}

} // namespace RunFiles
