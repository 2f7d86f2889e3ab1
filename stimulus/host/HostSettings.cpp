#include "HostSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ky::stim {

namespace {

// Carriage returns count as blanks because the file is read in binary mode, where a CRLF line
// still ends in one.
std::string trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A decimal or "0x" hexadecimal number that fits 32 bits.
bool number(const std::string &text, long long low, long long high, long long &value)
{
    if (text.empty())
        return false;
    // A leading zero does not mean octal: "010" is ten. A bare "0x" is too short for the
    // hexadecimal branch and fails at its 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // strtoll reports overflow through errno but does not clear it, so an old value would reject a
    // good number.
    errno = 0;
    char *end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> list;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        list.push_back(word);
    return list;
}

} // namespace

bool readHostSettings(const std::string &path, IdeConfig &ide, SimulatorConfig &simulator, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the settings file " + path;
        return false;
    }
    std::string section;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const std::string where = path + ":" + std::to_string(lineNo) + ": ";
        line = trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                error = where + "a section line ends in ']'";
                return false;
            }
            section = lower(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        // The first '=' separates key from value; later ones belong to the value, so a folder name
        // may contain them.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            error = where + "expected key=value";
            return false;
        }
        const std::string key = lower(trim(line.substr(0, equals)));
        const std::string value = trim(line.substr(equals + 1));
        long long n = 0;
        if (section == "device" && key == "name") {
            ide.deviceName = value;
        } else if (section == "device") {
            long long id = 0;
            if (!number(key, INT_MIN, INT_MAX, id) || !number(value, INT_MIN, UINT_MAX, n)) {
                error = where + "a device property is a number=number";
                return false;
            }
            // Values above INT_MAX are taken as bit patterns: 0xFFFFFFFF passes the range check
            // and is stored as -1.
            ide.properties[static_cast<int32_t>(id)] = static_cast<int32_t>(static_cast<uint32_t>(n));
        } else if (section == "project" && key == "folder") {
            ide.projectFolder = value;
        } else if (section == "signals") {
            if (!number(key, 0, UINT_MAX, n)) {
                error = where + "a signal list's key is its id type";
                return false;
            }
            std::vector<SimulatorConfig::Signal> &signals = simulator.signals[static_cast<uint32_t>(n)];
            // A second line for the same id type replaces the first list, and an empty value
            // leaves an empty list.
            signals.clear();
            for (const std::string &word : words(value)) {
                const size_t colon = word.find(':');
                long long bits = 1;
                if (colon != std::string::npos && !number(word.substr(colon + 1), 1, 64, bits)) {
                    error = where + "a signal's width is 1 to 64 bits: " + word;
                    return false;
                }
                // "PORTA:8" gives the name PORTA with 8 bits. Without a colon, substr takes the
                // whole word and the width stays 1.
                signals.push_back({word.substr(0, colon), static_cast<uint32_t>(bits)});
            }
        } else if (section == "fieldtypes") {
            const size_t comma = value.find(',');
            long long width = 0;
            if (comma == std::string::npos || !number(trim(value.substr(0, comma)), 0, UINT_MAX, n) ||
                !number(trim(value.substr(comma + 1)), 0, UINT_MAX, width)) {
                error = where + "a field type is type,width";
                return false;
            }
            // The name is cut from the line again because key is already in lower case, and the
            // simulator's lookups are case-sensitive.
            simulator.fieldTypes[trim(line.substr(0, equals))] = {static_cast<uint32_t>(n),
                                                                  static_cast<uint32_t>(width)};
        } else if (section == "reservedwords" && key == "words") {
            // Reserved words add up over repeated lines, whereas a repeated symbols line replaces
            // the list.
            for (const std::string &word : words(value))
                simulator.reservedWords.insert(word);
        } else if (section == "symbols" && key == "names") {
            ide.symbols = words(value);
        } else {
            error = where + "unknown setting '" + trim(line.substr(0, equals)) + "'";
            return false;
        }
    }
    return true;
}

} // namespace ky::stim
