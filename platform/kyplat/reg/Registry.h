#ifndef KP_REG_REGISTRY_H
#define KP_REG_REGISTRY_H

#include "reg/RegistryTree.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kp::reg {

// Results, numbered as the registry calls number theirs.
using LSTATUS = int32_t;
constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_OUTOFMEMORY = 14;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;
// The registry file exists but is not of the registry's form; it is left
// as it is and every call fails until it is mended or removed.
constexpr LSTATUS ERROR_BADDB = 1009;

// The registry lives in "registry.txt" in the platform folder
// (sys::platformRoot()). Every call reads the file afresh; every change
// locks the folder's lock file, reads the file again, applies the change,
// writes a temporary file and renames it over the old one, so processes
// writing at once lose nothing and a reader never sees half a file.
std::string registryFilePath();

// Runs `change` on the current tree under the write lock; when it returns
// true the tree is written back. Its result is `change`'s own status, or
// the failure of reading or writing the file.
LSTATUS transaction(const std::function<LSTATUS(Tree &, bool &changed)> &change);
// The current tree, read without the lock.
LSTATUS snapshot(Tree &tree);

LSTATUS createKey(Root root, const std::string &path);
// ERROR_SUCCESS when the key exists, ERROR_FILE_NOT_FOUND when not.
LSTATUS openKey(Root root, const std::string &path);
// Removes the key with all its values and subkeys.
LSTATUS deleteKey(Root root, const std::string &path);
LSTATUS enumSubKeys(Root root, const std::string &path, std::vector<std::string> &names);

// Sets a value, creating the key and its parents as needed; an empty name
// is the key's default value.
LSTATUS setValue(Root root, const std::string &path, const std::string &name, ValueType type,
                 const std::string &data);
LSTATUS setString(Root root, const std::string &path, const std::string &name, const std::string &text);
LSTATUS setDword(Root root, const std::string &path, const std::string &name, uint32_t number);
LSTATUS setBinary(Root root, const std::string &path, const std::string &name, const std::string &bytes);
LSTATUS deleteValue(Root root, const std::string &path, const std::string &name);

LSTATUS queryValue(Root root, const std::string &path, const std::string &name, Value &value);
// A string value that fits a buffer of `bufferBytes` with its terminating
// zero; ERROR_MORE_DATA (and `text` empty) when it does not.
LSTATUS queryString(Root root, const std::string &path, const std::string &name, std::string &text,
                    size_t bufferBytes = std::numeric_limits<size_t>::max());

} // namespace kp::reg

#endif
