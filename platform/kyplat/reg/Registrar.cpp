/*
 * Writes registry scripts and type library entries into the registry tree and takes them out
 * again. Each public function makes its whole change inside one call of runTransaction, which
 * turns the outcome into a result code. Scripts are walked recursively: writeKey creates keys and
 * fills in replacements, and removeKey goes through the same script, honouring each key's removal
 * mode. Type libraries have a fixed layout, so their functions address the keys directly and
 * report any failure as SELFREG_E_TYPELIB.
 */
#include "reg/Registrar.h"

#include "reg/Registry.h"

#include <functional>
#include <stdexcept>

namespace kp::reg {

namespace {

class UnknownReplacement : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Replaces each %NAME% by its entry and "%%" by a single percent sign, so "100%%" gives "100%".
// Inserted text is not scanned again, so a percent sign inside a replacement stays as it is. An
// unclosed or unknown name throws, which runTransaction reports as E_INVALIDARG.
std::string expand(const std::string &text, const Replacements &replacements)
{
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        const size_t end = text.find('%', at + 1);
        if (end == std::string::npos)
            throw UnknownReplacement("an unclosed \"%\"");
        const std::string name = text.substr(at + 1, end - at - 1);
        if (name.empty()) {
            out += '%';
        } else {
            const auto found = replacements.find(name);
            if (found == replacements.end())
                throw UnknownReplacement("an unknown replacement \"" + name + "\"");
            out += found->second;
        }
        at = end;
    }
    return out;
}

void writeKey(Key &parent, const ScriptKey &script, const Replacements &replacements)
{
    // Clears what an earlier registration left below this key before it is written anew. The name
    // may be a path, of which only the last part is removed; the walk uses child(), and a missing
    // step means there is nothing to remove.
    if (script.removal == Removal::ForceRemove) {
        const std::vector<std::string_view> names = splitKeyPath(script.name);
        Key *holder = &parent;
        for (size_t i = 0; holder && i + 1 < names.size(); ++i)
            holder = holder->child(names[i]);
        if (holder && !names.empty())
            holder->removeChild(names.back());
    }
    Key &key = parent.ensure(script.name);
    // Only string data goes through expand; value names and data of other types are taken
    // literally.
    for (const ScriptValue &value : script.values)
        key.setValue(Value{value.name, value.type,
                           value.type == ValueType::Sz ? expand(value.data, replacements) : value.data});
    for (const ScriptKey &child : script.children)
        writeKey(key, child, replacements);
}

// Removes what the script wrote below `parent`.
void removeKey(Key &parent, const ScriptKey &script)
{
    const std::vector<std::string_view> names = splitKeyPath(script.name);
    if (names.empty())
        return;
    // chain[i] is the key that holds names[i], and chain[i + 1] is the key of that name, so every
    // key on the path can later be removed through its holder.
    std::vector<Key *> chain{&parent};
    for (std::string_view name : names) {
        Key *next = chain.back()->child(name);
        if (!next)
            return;
        chain.push_back(next);
    }
    Key &key = *chain.back();
    // Children go first, so that a normal key can turn out empty below. A ForceRemove key skips
    // this because it is removed along with its whole subtree.
    if (script.removal != Removal::ForceRemove)
        for (const ScriptKey &child : script.children)
            removeKey(key, child);
    // The key itself stays, though its children in the script have already been handled.
    if (script.removal == Removal::NoRemove)
        return;
    // Subkeys that remain, such as those another component added, keep the key in place; values
    // alone do not.
    if (script.removal == Removal::Normal && !key.children().empty())
        return;
    chain[names.size() - 1]->removeChild(names.back());
    // The outer names of a path belong to the script too: they go when left empty.
    for (size_t i = names.size() - 1; i-- > 0;) {
        const Key &outer = *chain[i + 1];
        if (!outer.children().empty() || !outer.values().empty())
            break;
        chain[i]->removeChild(names[i]);
    }
}

com::HRESULT runTransaction(const std::function<void(Tree &)> &change)
{
    try {
        const LSTATUS status = transaction([&](Tree &tree, bool &changed) {
            change(tree);
            // Set only after `change` returns, so an exception from expand leaves before the tree
            // is marked as changed.
            changed = true;
            return ERROR_SUCCESS;
        });
        // Whatever status the transaction fails with, the caller sees access denied.
        return status == ERROR_SUCCESS ? com::S_OK : com::E_ACCESSDENIED;
    } catch (const UnknownReplacement &) {
        return com::E_INVALIDARG;
    }
}

} // namespace

com::HRESULT registerScript(const RegistryScript &script, const Replacements &replacements)
{
    return runTransaction([&](Tree &tree) {
        for (const ScriptKey &key : script.keys)
            writeKey(tree.root(script.root), key, replacements);
    });
}

com::HRESULT unregisterScript(const RegistryScript &script)
{
    return runTransaction([&](Tree &tree) {
        for (const ScriptKey &key : script.keys)
            removeKey(tree.root(script.root), key);
    });
}

namespace {

std::string typeLibKey(const TypeLibInfo &info)
{
    return "TypeLib\\" + com::guidToString(info.libid);
}

// "/usr/lib/a.so" gives "/usr/lib", "/a.so" gives "/", and a bare "a.so" gives ".".
std::string folderOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

com::HRESULT registerTypeLib(const TypeLibInfo &info)
{
    const com::HRESULT hr = runTransaction([&](Tree &tree) {
        // Everything sits under TypeLib\{libid}\version, so several versions of one library can be
        // registered side by side.
        Key &version = tree.classesRoot.ensure(typeLibKey(info)).ensure(info.version);
        version.setValue(Value{"", ValueType::Sz, info.helpText});
        version.ensure("0\\module").setValue(Value{"", ValueType::Sz, info.modulePath});
        version.ensure("FLAGS").setValue(Value{"", ValueType::Sz, "0"});
        version.ensure("HELPDIR").setValue(Value{"", ValueType::Sz, folderOf(info.modulePath)});
    });
    return com::succeeded(hr) ? hr : com::SELFREG_E_TYPELIB;
}

com::HRESULT unregisterTypeLib(const TypeLibInfo &info)
{
    const com::HRESULT hr = runTransaction([&](Tree &tree) {
        Key *library = tree.classesRoot.find(typeLibKey(info));
        // A library that was never registered is not an error.
        if (!library)
            return;
        library->removeChild(info.version);
        // The library's key goes only with its last version. The "TypeLib" key must exist at this
        // point, because the library was found beneath it.
        if (library->children().empty() && library->values().empty())
            tree.classesRoot.find("TypeLib")->removeChild(com::guidToString(info.libid));
    });
    return com::succeeded(hr) ? hr : com::SELFREG_E_TYPELIB;
}

} // namespace kp::reg
