#ifndef KP_REG_REGISTRYTREE_H
#define KP_REG_REGISTRYTREE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kp::reg {

enum class Root { ClassesRoot, LocalMachine };

// The value kinds a key holds, numbered as the registry numbers them.
enum class ValueType : uint32_t { Sz = 1, Binary = 3, Dword = 4 };

struct Value
{
    std::string name;             // empty for the key's default value
    ValueType type = ValueType::Sz;
    std::string data;             // text bytes, raw bytes, or a DWORD's 4 little-endian bytes
};

// One key: its values and subkeys in the order they were created. Names of
// keys and values compare without regard to ASCII case and keep the case
// they were created with.
class Key
{
public:
    explicit Key(std::string name) : cName(std::move(name)) {}

    const std::string &name() const { return cName; }
    const std::vector<std::unique_ptr<Key>> &children() const { return cChildren; }
    const std::vector<Value> &values() const { return cValues; }

    Key *child(std::string_view name) const;
    Key &ensureChild(std::string_view name);
    bool removeChild(std::string_view name);

    // A path of names separated by backslashes below this key; empty names
    // (doubled or outer backslashes) are skipped, so "" is this key itself.
    Key *find(std::string_view path);
    Key &ensure(std::string_view path);

    const Value *value(std::string_view name) const;
    void setValue(Value value);
    bool removeValue(std::string_view name);

    bool operator==(const Key &other) const;

private:
    std::string cName;
    std::vector<Value> cValues;
    std::vector<std::unique_ptr<Key>> cChildren;
};

struct Tree
{
    Key classesRoot{"HKCR"};
    Key localMachine{"HKLM"};

    Key &root(Root which) { return which == Root::ClassesRoot ? classesRoot : localMachine; }
    bool operator==(const Tree &other) const
    {
        return classesRoot == other.classesRoot && localMachine == other.localMachine;
    }
};

// The names of a backslash-separated path, empty ones skipped.
std::vector<std::string_view> splitKeyPath(std::string_view path);

std::string dwordData(uint32_t value);
uint32_t dwordFromData(const std::string &data);

} // namespace kp::reg

#endif
