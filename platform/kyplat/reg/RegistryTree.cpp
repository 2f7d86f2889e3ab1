/*
 * Holds the registry in memory as nested keys and finds, adds and removes entries by linear
 * search. Paths are cut into names and followed one level at a time from the key on which the call
 * is made. Lookups ignore ASCII case, while comparing whole keys does not.
 */
#include "reg/RegistryTree.h"

#include "AsciiCase.h"

#include <algorithm>

namespace kp::reg {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

} // namespace

// The results are views into `path`, so its characters must outlive them. "\A\\B" gives "A" and
// "B"; "" gives nothing.
std::vector<std::string_view> splitKeyPath(std::string_view path)
{
    std::vector<std::string_view> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

Key *Key::child(std::string_view name) const
{
    for (const auto &key : cChildren)
        if (sameName(key->cName, name))
            return key.get();
    return nullptr;
}

Key &Key::ensureChild(std::string_view name)
{
    if (Key *existing = child(name))
        return *existing;
    // Keys are held by pointer, so references to siblings stay good when the vector grows.
    cChildren.push_back(std::make_unique<Key>(std::string(name)));
    return *cChildren.back();
}

bool Key::removeChild(std::string_view name)
{
    const auto at = std::find_if(cChildren.begin(), cChildren.end(),
                                 [&](const std::unique_ptr<Key> &key) { return sameName(key->cName, name); });
    if (at == cChildren.end())
        return false;
    cChildren.erase(at);
    return true;
}

Key *Key::find(std::string_view path)
{
    Key *key = this;
    for (std::string_view name : splitKeyPath(path)) {
        key = key->child(name);
        if (!key)
            return nullptr;
    }
    return key;
}

// Creates whatever is missing on the way; existing keys keep the case of their names.
Key &Key::ensure(std::string_view path)
{
    Key *key = this;
    for (std::string_view name : splitKeyPath(path))
        key = &key->ensureChild(name);
    return *key;
}

// The pointer leads into the value list and may dangle once a value is added or removed.
const Value *Key::value(std::string_view name) const
{
    for (const Value &value : cValues)
        if (sameName(value.name, name))
            return &value;
    return nullptr;
}

void Key::setValue(Value value)
{
    for (Value &existing : cValues)
        if (sameName(existing.name, value.name)) {
            // The old name stays, so setting "PATH" over "Path" changes the data but neither the
            // spelling nor the position.
            existing.type = value.type;
            existing.data = std::move(value.data);
            return;
        }
    cValues.push_back(std::move(value));
}

bool Key::removeValue(std::string_view name)
{
    const auto at =
        std::find_if(cValues.begin(), cValues.end(), [&](const Value &value) { return sameName(value.name, name); });
    if (at == cValues.end())
        return false;
    cValues.erase(at);
    return true;
}

// Stricter than the lookups: names must agree in case, and values and subkeys must come in the
// same order.
bool Key::operator==(const Key &other) const
{
    if (cName != other.cName || cValues.size() != other.cValues.size() || cChildren.size() != other.cChildren.size())
        return false;
    for (size_t i = 0; i < cValues.size(); ++i)
        if (cValues[i].name != other.cValues[i].name || cValues[i].type != other.cValues[i].type ||
            cValues[i].data != other.cValues[i].data)
            return false;
    for (size_t i = 0; i < cChildren.size(); ++i)
        if (!(*cChildren[i] == *other.cChildren[i]))
            return false;
    return true;
}

// Shifting makes the order little-endian on any host: 258 gives the bytes 02 01 00 00.
std::string dwordData(uint32_t value)
{
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>(value >> (8 * i));
    return data;
}

// Missing bytes count as zero and bytes after the fourth are ignored.
uint32_t dwordFromData(const std::string &data)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return value;
}

} // namespace kp::reg
