#ifndef KP_REG_REGISTRAR_H
#define KP_REG_REGISTRAR_H

#include "com/Guid.h"
#include "com/Hresult.h"
#include "reg/RegistryTree.h"

#include <map>
#include <string>
#include <vector>

namespace kp::reg {

// How unregistering treats a key of a script.
enum class Removal {
    Normal,      // removed once its listed subkeys are gone and no other subkey remains
    ForceRemove, // removed with everything below it; also cleared before registering
    NoRemove,    // never removed, only its listed subkeys are
};

struct ScriptValue
{
    std::string name; // empty: the key's default value
    ValueType type = ValueType::Sz;
    std::string data; // for strings, "%NAME%" is replaced from the registrar's table
};

struct ScriptKey
{
    std::string name; // one key name, or a backslash path of several
    Removal removal = Removal::Normal;
    std::vector<ScriptValue> values;
    std::vector<ScriptKey> children;
};

// A declarative registration script: the keys a module writes below one
// root when it registers, and removes when it unregisters.
struct RegistryScript
{
    Root root = Root::ClassesRoot;
    std::vector<ScriptKey> keys;
};

// Names replaced in script strings, e.g. {"MODULE", "/usr/lib/x.so"}; "%%"
// stands for "%". An unknown name fails the whole run before any change.
using Replacements = std::map<std::string, std::string>;

// Each runs as one registry transaction: all of the script or nothing.
com::HRESULT registerScript(const RegistryScript &script, const Replacements &replacements);
com::HRESULT unregisterScript(const RegistryScript &script);

// A type library's registration: HKCR\TypeLib\{LIBID}\<version> with the
// help text as its default value, "0\module" naming the module, FLAGS and
// HELPDIR (the module's folder).
struct TypeLibInfo
{
    com::GUID libid;
    std::string version = "1.0";
    std::string helpText;
    std::string modulePath;
};

com::HRESULT registerTypeLib(const TypeLibInfo &info);
// Removes the version key, and the library's key when nothing else is left.
com::HRESULT unregisterTypeLib(const TypeLibInfo &info);

} // namespace kp::reg

#endif
