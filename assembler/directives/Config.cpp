/*
 * Parses the compiled-in settings text into a tree of devices, registers, settings and values, and
 * looks devices up by name. parseConfigData() splits the text into lines and parseLine() hangs
 * each one on the most recent device or register, so the order of lines carries the structure.
 * configDevices() parses once and keeps the result for findConfigDescriptor().
 */
#include "Config.h"

#include "UtAssert.h"

#include <sstream>

extern const char *const kConfigDataText;

namespace {

bool readByte(const std::string &text, uint8_t &value)
{
    try {
        size_t used = 0;
        // Base 0 lets the prefix choose: 0x10 is 16, 010 is 8 and 10 is ten. Text without digits
        // or too large makes stoul throw, and trailing characters show up as used falling short of
        // the size.
        unsigned long number = std::stoul(text, &used, 0);
        if (used != text.size() || number > 0xFF)
            return false;
        value = static_cast<uint8_t>(number);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool readAddress(const std::string &text, uint32_t &value)
{
    try {
        size_t used = 0;
        unsigned long number = std::stoul(text, &used, 0);
        // The range test matters where unsigned long is wider than 32 bits.
        if (used != text.size() || number > 0xFFFFFFFFul)
            return false;
        value = static_cast<uint32_t>(number);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// One line of the data; false with the reason when it is malformed.
bool parseLine(std::istringstream &words, const std::string &keyword, std::vector<ConfigDevice> &devices,
               std::string &why)
{
    std::string first;
    if (keyword == "device") {
        if (!(words >> first)) {
            why = "device without a name";
            return false;
        }
        devices.push_back(ConfigDevice{first, {}});
    } else if (keyword == "register") {
        ConfigRegisterRow row;
        // The tests run left to right, so a missing device is caught before devices.back() is used
        // below.
        if (devices.empty() || !(words >> first) || !readAddress(first, row.cAddress)) {
            why = "register without a device or an address";
            return false;
        }
        devices.back().cRegisters.push_back(row);
    } else if (keyword == "setting") {
        ConfigSetting setting;
        std::string defaultBits;
        if (devices.empty() || devices.back().cRegisters.empty() || !(words >> setting.cName >> defaultBits)
            || !readByte(defaultBits, setting.cDefault)) {
            why = "setting without a register, a name or a default";
            return false;
        }
        std::string pair;
        while (words >> pair) {
            std::string::size_type equals = pair.find('=');
            ConfigValue value;
            // In "setting A 0x0F OFF=0 ON=0x0F" the default is 15 and the values are OFF = 0 and
            // ON = 15. An empty name is refused here, and empty bits fail in readByte().
            if (equals == std::string::npos || equals == 0 || !readByte(pair.substr(equals + 1), value.cBits)) {
                why = "value not written NAME=BITS";
                return false;
            }
            value.cName = pair.substr(0, equals);
            setting.cValues.push_back(value);
        }
        devices.back().cRegisters.back().cSettings.push_back(setting);
    } else {
        why = "unknown keyword " + keyword;
        return false;
    }
    std::string extra;
    // A setting has already read its line to the end.
    if (keyword != "setting" && (words >> extra)) {
        why = "extra text after " + keyword;
        return false;
    }
    return true;
}

} // namespace

bool parseConfigData(const std::string &text, std::vector<ConfigDevice> &devices, std::string &problem)
{
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        // Blank and # lines count too, so the number matches the text.
        ++number;
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        std::string why;
        // On failure, devices keeps what earlier lines added.
        if (!parseLine(words, keyword, devices, why)) {
            problem = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

const std::vector<ConfigDevice> &configDevices()
{
    // Built on the first call and unchanged afterwards, so pointers into it stay valid until the
    // program ends.
    static const std::vector<ConfigDevice> devices = [] {
        std::vector<ConfigDevice> parsed;
        std::string problem;
        bool good = parseConfigData(kConfigDataText, parsed, problem);
        // The data is part of the program; its test keeps it well formed.
        KY_ASSERT(good);
        return parsed;
    }();
    return devices;
}

const ConfigDevice *findConfigDescriptor(const std::string &name)
{
    for (const ConfigDevice &device : configDevices())
        if (device.cName == name)
            return &device;
    return nullptr;
}
