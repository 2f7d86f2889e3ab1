/*
 * Turns a registry tree into lines of text and back. Writing walks each root depth first, putting
 * a key's line before its values and its subkeys after them. Reading goes line by line and
 * remembers the key named last, to which the value lines that follow belong. Escaping ties both
 * directions together: characters that have a meaning in a line are written as "%" and two hex
 * digits, so the reader can split a line first and decode its pieces afterwards.
 */
#include "reg/RegistryFile.h"

#include <cstdio>

namespace kp::reg {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Gives 0 to 15, or -1 for any other character. Capitals are accepted although the writer uses
// small letters.
int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// `special` names the characters that would be misread in this place. For example "A[1]" with
// special "[]" becomes "A%5b1%5d". Bytes from 0x80 up pass unchanged, so UTF-8 text stays
// readable.
std::string escape(std::string_view text, std::string_view special)
{
    std::string out;
    for (char c : text) {
        // Without the cast a byte such as 0xC3 could be negative where char is signed, and would
        // count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%' || special.find(c) != std::string_view::npos) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool unescape(std::string_view text, std::string &out, std::string &error)
{
    out.clear();
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the "%" is at 1 and 1 + 2 reaches the
        // size 3, so it is refused.
        if (at + 2 >= text.size() || hexDigit(text[at + 1]) < 0 || hexDigit(text[at + 2]) < 0) {
            error = "a \"%\" not followed by two hex digits";
            return false;
        }
        out += static_cast<char>(hexDigit(text[at + 1]) * 16 + hexDigit(text[at + 2]));
        at += 2;
    }
    return true;
}

// `path` is already escaped when it comes in; only the child's own name is escaped before it is
// appended. Since parents come before children and siblings keep their order, parsing the result
// rebuilds the same order.
void formatKey(const Key &key, const std::string &path, std::string &out)
{
    out += '[';
    out += path;
    out += "]\n";
    for (const Value &value : key.values()) {
        // An unescaped "=" would end the name early, a name of just "@" would read as the default
        // value, and a leading "[" would make the line look like a key.
        out += value.name.empty() ? std::string("@") : escape(value.name, "=@[");
        switch (value.type) {
        case ValueType::Sz:
            out += "=sz:";
            out += escape(value.data, "");
            break;
        case ValueType::Dword: {
            char digits[9];
            // Eight digits and the terminating zero fill the buffer exactly.
            std::snprintf(digits, sizeof digits, "%08x", dwordFromData(value.data));
            out += "=dword:";
            out += digits;
            break;
        }
        case ValueType::Binary:
            out += "=hex:";
            for (size_t i = 0; i < value.data.size(); ++i) {
                const auto byte = static_cast<unsigned char>(value.data[i]);
                if (i)
                    out += ',';
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            }
            break;
        }
        out += '\n';
    }
    for (const auto &child : key.children())
        formatKey(*child, path + "\\" + escape(child->name(), "[]"), out);
}

// Creates the key and any parents not seen yet, so a file may name a subkey without a line for its
// parent. Naming a key twice continues the same key. `current` moves only when the whole line is
// accepted.
bool parseKeyLine(std::string_view line, Tree &tree, Key *&current, std::string &error)
{
    if (line.size() < 2 || line.back() != ']') {
        error = "a key line without its closing \"]\"";
        return false;
    }
    const std::string_view path = line.substr(1, line.size() - 2);
    const size_t split = path.find('\\');
    // Without a backslash this is the whole path, and the line names the root itself. Root names
    // must match in exact case, unlike key names.
    const std::string_view rootName = path.substr(0, split);
    Key *key;
    if (rootName == "HKCR")
        key = &tree.classesRoot;
    else if (rootName == "HKLM")
        key = &tree.localMachine;
    else {
        error = "an unknown root key \"" + std::string(rootName) + "\"";
        return false;
    }
    if (split != std::string_view::npos) {
        std::string_view rest = path.substr(split + 1);
        while (true) {
            const size_t end = rest.find('\\');
            const std::string_view raw = rest.substr(0, end);
            std::string name;
            if (!unescape(raw, name, error))
                return false;
            // Splitting came before decoding, so a "%5c" can still yield a backslash here. It is
            // refused because splitKeyPath() would cut such a name in two and no lookup could
            // reach the key. The empty case covers doubled and trailing backslashes.
            if (name.empty() || name.find('\\') != std::string::npos) {
                error = "an empty or malformed key name";
                return false;
            }
            key = &key->ensureChild(name);
            if (end == std::string_view::npos)
                break;
            rest = rest.substr(end + 1);
        }
    }
    current = key;
    return true;
}

// Takes pairs with single commas between them: "01,ff" gives the bytes 1 and 255. Empty text is
// valid and gives no bytes.
bool parseHexBytes(std::string_view text, std::string &out, std::string &error)
{
    out.clear();
    for (size_t at = 0; at < text.size();) {
        if (at + 2 > text.size() || hexDigit(text[at]) < 0 || hexDigit(text[at + 1]) < 0) {
            error = "binary data that is not comma-separated hex pairs";
            return false;
        }
        out += static_cast<char>(hexDigit(text[at]) * 16 + hexDigit(text[at + 1]));
        at += 2;
        if (at < text.size()) {
            // After a pair there must be a comma with something behind it, so "01ff" and "01," are
            // both refused.
            if (text[at] != ',' || at + 1 == text.size()) {
                error = "binary data that is not comma-separated hex pairs";
                return false;
            }
            ++at;
        }
    }
    return true;
}

bool parseValueLine(std::string_view line, Key *current, std::string &error)
{
    if (!current) {
        error = "a value before the first key";
        return false;
    }
    // The first "=" ends the name, since one inside a name is written as "%3d". Later ones belong
    // to the data and need no escape.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        error = "a line that is neither a key nor a value";
        return false;
    }
    Value value;
    const std::string_view rawName = line.substr(0, equals);
    if (rawName == "@") {
        value.name.clear();
    } else if (rawName.empty()) {
        error = "a value without a name";
        return false;
    } else if (!unescape(rawName, value.name, error)) {
        return false;
    }
    if (!rawName.empty() && rawName != "@" && value.name.empty()) {
        error = "a value without a name";
        return false;
    }
    const std::string_view rest = line.substr(equals + 1);
    if (rest.starts_with("sz:")) {
        value.type = ValueType::Sz;
        if (!unescape(rest.substr(3), value.data, error))
            return false;
    } else if (rest.starts_with("dword:")) {
        const std::string_view digits = rest.substr(6);
        // With exactly eight digits the number cannot overflow 32 bits. "0000000a" becomes 10,
        // stored as the bytes 0a 00 00 00.
        if (digits.size() != 8) {
            error = "a DWORD that is not eight hex digits";
            return false;
        }
        uint32_t number = 0;
        for (char c : digits) {
            if (hexDigit(c) < 0) {
                error = "a DWORD that is not eight hex digits";
                return false;
            }
            number = number * 16 + static_cast<uint32_t>(hexDigit(c));
        }
        value.type = ValueType::Dword;
        value.data = dwordData(number);
    } else if (rest.starts_with("hex:")) {
        value.type = ValueType::Binary;
        if (!parseHexBytes(rest.substr(4), value.data, error))
            return false;
    } else {
        error = "a value of an unknown type";
        return false;
    }
    // If a name occurs twice under one key, the later line wins.
    current->setValue(std::move(value));
    return true;
}

} // namespace

// Accepts all of the text or nothing: at the first bad line the tree is emptied again, so a caller
// cannot go on with half a registry.
bool parseRegistryText(std::string_view text, Tree &tree, std::string &error)
{
    tree = Tree();
    // Points into `tree`. It stays valid as keys are added, because each subkey is allocated on
    // its own and does not move when its parent's list grows.
    Key *current = nullptr;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // For a last line without a newline this lands beyond the end and finishes the loop.
        start = end + 1;
        // Blank lines count too, so the number in the error matches a text editor's.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        std::string fault;
        const bool ok = line.front() == '[' ? parseKeyLine(line, tree, current, fault)
                                            : parseValueLine(line, current, fault);
        if (!ok) {
            error = "line " + std::to_string(lineNumber) + ": " + fault;
            tree = Tree();
            return false;
        }
    }
    return true;
}

// Both roots are written even when empty, so an empty tree gives the lines "[HKCR]" and "[HKLM]".
std::string formatRegistryText(const Tree &tree)
{
    std::string out;
    formatKey(tree.classesRoot, "HKCR", out);
    formatKey(tree.localMachine, "HKLM", out);
    return out;
}

} // namespace kp::reg
