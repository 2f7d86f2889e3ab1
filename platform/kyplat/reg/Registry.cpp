/*
 * Carries out registry calls against one text file, keeping no tree between calls. Lookups go
 * through inspect(), which parses the file into a tree of its own and lets the caller copy the
 * answer out. Changes go through transaction(), which takes the process mutex and then the folder
 * lock before it reads, so the tree being edited already holds what earlier writers saved.
 * Failures, running out of memory included, come back as LSTATUS codes.
 */
#include "reg/Registry.h"

#include "OutputFile.h"
#include "reg/RegistryFile.h"
#include "sys/Log.h"
#include "sys/PlatformRoot.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/file.h>
#include <unistd.h>

namespace kp::reg {

namespace {

// A registry file larger than this is refused rather than read.
constexpr size_t kMaxFileBytes = 64u << 20;

// Taken before the folder lock and held until the write is over, so threads of this process change
// the registry one at a time. It is not recursive: a `change` callback must not call setValue(),
// createKey() or another function that starts a transaction.
std::mutex gWriteMutex;

// Holds the folder's lock file for the life of a write.
class FolderLock
{
public:
    // Waits without a timeout until the lock is granted. The lock sits on a file of its own
    // because a write replaces the registry file by renaming; a lock on the replaced file would
    // not hold back a writer that opens the new one. Failure shows only in held().
    explicit FolderLock(const std::string &folder)
    {
        cFd = ::open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (cFd < 0)
            return;
        while (flock(cFd, LOCK_EX) != 0) {
            // A signal that interrupts the wait is no failure, so only other errors give up.
            if (errno != EINTR) {
                ::close(cFd);
                // Makes held() false and keeps the destructor from closing the descriptor a second
                // time.
                cFd = -1;
                return;
            }
        }
    }
    ~FolderLock()
    {
        // Closing the descriptor releases the lock, so there is no separate unlock.
        if (cFd >= 0)
            ::close(cFd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool held() const { return cFd >= 0; }

private:
    int cFd = -1;
};

// A missing file counts as an empty registry, so the first write needs no setup. Text that is too
// large or malformed gives ERROR_BADDB and an empty tree, and transaction() then stops before it
// could overwrite the file.
LSTATUS readTree(const std::string &path, Tree &tree)
{
    tree = Tree();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    std::string text;
    char buffer[65536];
    bool tooLarge = false;
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return ERROR_ACCESS_DENIED;
        }
        if (got == 0)
            break;
        // Tested before appending, so `text` stays within the limit; a file of exactly
        // kMaxFileBytes is still accepted.
        if (text.size() + size_t(got) > kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        text.append(buffer, size_t(got));
    }
    ::close(fd);
    std::string error;
    if (tooLarge)
        error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    else if (parseRegistryText(text, tree, error))
        return ERROR_SUCCESS;
    sys::logMessage("registry file '" + path + "' is refused and left as it is: " + error);
    tree = Tree();
    return ERROR_BADDB;
}

// The steps run in order and stop at the first failure, so commit() is reached only after the
// whole text was written.
LSTATUS writeTree(const std::string &path, const Tree &tree)
{
    OutputFile out(path);
    if (!out.isOpen() || !out.write(formatRegistryText(tree)) || !out.commit())
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Runs a read-only look at the current tree.
LSTATUS inspect(const std::function<LSTATUS(Tree &)> &look)
{
    // The tree dies with this call, so `look` must copy out what it finds; edits it makes are
    // lost.
    try {
        Tree tree;
        const LSTATUS status = snapshot(tree);
        return status != ERROR_SUCCESS ? status : look(tree);
    } catch (const std::bad_alloc &) {
        return ERROR_OUTOFMEMORY;
    }
}

} // namespace

std::string registryFilePath()
{
    return sys::platformRoot() + "/registry.txt";
}

LSTATUS snapshot(Tree &tree)
{
    return readTree(registryFilePath(), tree);
}

LSTATUS transaction(const std::function<LSTATUS(Tree &, bool &changed)> &change)
{
    try {
        const std::string folder = sys::platformRoot();
        std::lock_guard<std::mutex> guard(gWriteMutex);
        if (!sys::makeFolders(folder))
            return ERROR_ACCESS_DENIED;
        FolderLock lock(folder);
        if (!lock.held())
            return ERROR_ACCESS_DENIED;
        const std::string path = folder + "/registry.txt";
        Tree tree;
        // Read only now, under both locks: a tree read earlier could lack another process's
        // change, and writing it back would undo that change.
        if (LSTATUS status = readTree(path, tree); status != ERROR_SUCCESS)
            return status;
        bool changed = false;
        const LSTATUS status = change(tree, changed);
        // The flag alone decides about writing, not the status. A callback that fails halfway and
        // wants nothing saved must leave `changed` false. If the write fails too, its error
        // replaces the callback's status.
        if (changed) {
            if (LSTATUS written = writeTree(path, tree); written != ERROR_SUCCESS)
                return written;
        }
        return status;
    } catch (const std::bad_alloc &) {
        return ERROR_OUTOFMEMORY;
    }
}

LSTATUS createKey(Root root, const std::string &path)
{
    if (splitKeyPath(path).empty())
        return ERROR_INVALID_PARAMETER;
    return transaction([&](Tree &tree, bool &changed) {
        // Looks first so that creating an existing key leaves the file untouched.
        if (!tree.root(root).find(path)) {
            tree.root(root).ensure(path);
            changed = true;
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS openKey(Root root, const std::string &path)
{
    return inspect([&](Tree &tree) { return tree.root(root).find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
}

LSTATUS deleteKey(Root root, const std::string &path)
{
    const std::vector<std::string_view> names = splitKeyPath(path);
    // A path without names means the root key itself, which cannot be deleted.
    if (names.empty())
        return ERROR_ACCESS_DENIED;
    return transaction([&](Tree &tree, bool &changed) {
        std::string parentPath;
        // Rebuilds the path without its last name: for "A\B\C" it is "A\B\", whose trailing
        // backslash find() skips. For a single name it stays empty, which finds the root.
        for (size_t i = 0; i + 1 < names.size(); ++i)
            parentPath.append(names[i]).append("\\");
        Key *parent = tree.root(root).find(parentPath);
        if (!parent || !parent->removeChild(names.back()))
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS enumSubKeys(Root root, const std::string &path, std::vector<std::string> &names)
{
    names.clear();
    return inspect([&](Tree &tree) {
        const Key *key = tree.root(root).find(path);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        for (const auto &child : key->children())
            names.push_back(child->name());
        return ERROR_SUCCESS;
    });
}

LSTATUS setValue(Root root, const std::string &path, const std::string &name, ValueType type,
                 const std::string &data)
{
    if (type == ValueType::Dword && data.size() != 4)
        return ERROR_INVALID_PARAMETER;
    return transaction([&](Tree &tree, bool &changed) {
        // An empty path sets the value on the root key itself. The file is rewritten even when the
        // value was already the same.
        tree.root(root).ensure(path).setValue(Value{name, type, data});
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS setString(Root root, const std::string &path, const std::string &name, const std::string &text)
{
    return setValue(root, path, name, ValueType::Sz, text);
}

LSTATUS setDword(Root root, const std::string &path, const std::string &name, uint32_t number)
{
    return setValue(root, path, name, ValueType::Dword, dwordData(number));
}

LSTATUS setBinary(Root root, const std::string &path, const std::string &name, const std::string &bytes)
{
    return setValue(root, path, name, ValueType::Binary, bytes);
}

LSTATUS deleteValue(Root root, const std::string &path, const std::string &name)
{
    return transaction([&](Tree &tree, bool &changed) {
        Key *key = tree.root(root).find(path);
        if (!key || !key->removeValue(name))
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS queryValue(Root root, const std::string &path, const std::string &name, Value &value)
{
    return inspect([&](Tree &tree) {
        const Key *key = tree.root(root).find(path);
        const Value *found = key ? key->value(name) : nullptr;
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        // Copied while the tree still exists; `found` points into it. On failure the caller's
        // `value` is left alone.
        value = *found;
        return ERROR_SUCCESS;
    });
}

LSTATUS queryString(Root root, const std::string &path, const std::string &name, std::string &text,
                    size_t bufferBytes)
{
    text.clear();
    Value value;
    if (LSTATUS status = queryValue(root, path, name, value); status != ERROR_SUCCESS)
        return status;
    // A value of another type is reported as if it were missing.
    if (value.type != ValueType::Sz)
        return ERROR_FILE_NOT_FOUND;
    // Equality fails as well, to leave room for the terminating zero: "abc" needs bufferBytes of
    // at least 4.
    if (value.data.size() >= bufferBytes)
        return ERROR_MORE_DATA;
    text = value.data;
    return ERROR_SUCCESS;
}

} // namespace kp::reg
