// The main window's settings: where the file is, and its sixteen keys read
// into the controls and written back.
#include "FormMain.h"

#include "sys/ModulePath.h"
#include "sys/Profile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace kp::ui;

namespace {

const char *const kSection = "KYASMWIN";
const char *const kSettingsName = "Kyrandel.INI";
// Every value is read through a buffer of this many characters.
constexpr size_t kValueBuffer = 250;
constexpr std::string::size_type kMaxText = 255;

// The default is text, returned when the key or the file is missing, so the readers below see a
// missing key as if its default had been written there.
std::string readValue(const std::string &file, const char *key, const std::string &defaultText)
{
    return kp::sys::getPrivateProfileString(kSection, key, defaultText, kValueBuffer, file);
}

// A decimal integer (with an optional sign), or `defaultValue` for a
// missing key or a text that is no such number.
int32_t readNumber(const std::string &file, const char *key, int32_t defaultValue)
{
    const std::string text = readValue(file, key, std::to_string(defaultValue));
    if (text.empty())
        return defaultValue;
    // Skips one sign. A sign with no digit after it is no number and gives the default.
    std::string::size_type at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (at == text.size())
        return defaultValue;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return defaultValue;
        value = value * 10 + (text[at] - '0');
        // The limit is 2147483648, one above INT32_MAX, so that the digits of INT32_MIN get
        // through. Testing after each digit also keeps the 64-bit value from overflowing on a long
        // run of digits.
        if (value > int64_t{INT32_MAX} + 1)
            return defaultValue;
    }
    if (text[0] == '-')
        value = -value;
    // Refuses what the loop let through without a minus: "2147483648" gives the default, while
    // "-2147483648" is accepted.
    if (value > INT32_MAX || value < INT32_MIN)
        return defaultValue;
    return static_cast<int32_t>(value);
}

// An index of a group of `count` items; one outside the group is no index.
int32_t readIndex(const std::string &file, const char *key, int32_t count)
{
    const int32_t index = readNumber(file, key, 0);
    // With a group of four, a stored 7 or -1 becomes 0, the Default item.
    return index >= 0 && index < count ? index : 0;
}

bool readSwitch(const std::string &file, const char *key, bool defaultOn)
{
    // Only the exact word ON in capitals counts as on. Another value, such as "on" or "1", reads
    // as off even where the default is on; the default applies to a missing key.
    return readValue(file, key, defaultOn ? "ON" : "OFF") == "ON";
}

std::string readText(const std::string &file, const char *key, const std::string &defaultText)
{
    return readValue(file, key, defaultText).substr(0, kMaxText);
}

void writeValue(const std::string &file, const char *key, const std::string &value)
{
    // A value ends at a line break, so no text can add lines of its own to
    // the file. A failed write goes unreported: the settings are a
    // convenience.
    const std::string line = value.substr(0, value.find_first_of("\r\n"));
    kp::sys::writePrivateProfileString(kSection, key, line.c_str(), file);
}

void writeSwitch(const std::string &file, const char *key, bool on)
{
    writeValue(file, key, on ? "ON" : "OFF");
}

std::string folderOf(const std::string &path)
{
    // Keeps the trailing separator, so a file name can be appended directly: "/opt/ky/prog" gives
    // "/opt/ky/", and a bare "prog" gives an empty text.
    const std::string::size_type slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string userSettingsFolder()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is taken; an unset, empty or relative one falls through to HOME, where
    // "/home/u" gives "/home/u/.config/kyrandel/". With neither usable the result is empty.
    if (config && config[0] == '/')
        return std::string(config) + "/kyrandel/";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/kyrandel/";
    return std::string();
}

} // namespace

std::string IniFileName(const std::string &programPath)
{
    const std::string folder = folderOf(programPath);
    // A path without a folder means the current directory, which access must be given as ".". The
    // test is for writing, so a settings file in a read-only program folder is passed over in
    // favour of the user's folder.
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0)
        return folder + kSettingsName;
    const std::string user = userSettingsFolder();
    // Without a user folder the name falls back to the program's folder, although it is not
    // writable; reading from it may still work. No folder is created here; WriteSettings does
    // that.
    return (user.empty() ? folder : user) + kSettingsName;
}

std::string IniFileName()
{
    return IniFileName(kp::sys::programPath());
}

// Needs attached controls and a filled processor list, so FormCreate calls it last. Each key has
// its own default, and a partly filled or absent file therefore still sets every control it
// covers.
void TFormMain::ReadSettings()
{
    const std::string &file = cIniFile;
    cSourceFile->setText(readText(file, "SourceFile", ""));
    cDefaultRadix.setItemIndex(readIndex(file, "Radix", cDefaultRadix.count()));
    cWarningLevel.setItemIndex(readIndex(file, "WarningLevel", cWarningLevel.count()));
    cHexOutput.setItemIndex(readIndex(file, "HexOutput", cHexOutput.count()));
    cErrorFile->setChecked(readSwitch(file, "ErrorFile", true));
    cListFile->setChecked(readSwitch(file, "ListFile", true));
    cCrossReferenceFile->setChecked(readSwitch(file, "XrefFile", false));
    cObjectFile->setChecked(readSwitch(file, "ObjectFile", false));
    ObjectFileClick();
    cCaseSensitive->setChecked(readSwitch(file, "CaseSensitive", true));
    cEnhancedMode->setChecked(readSwitch(file, "EnhancedMode", false));
    cMacroExpansion.setItemIndex(readIndex(file, "MacroExpansion", cMacroExpansion.count()));
    const std::string processor = readText(file, "Processor", "Default");
    // The selection is cleared before the text is set, so a saved name that is not in the list
    // stays as plain text with nothing selected. ProcessorExit judges it when the box loses the
    // focus.
    cProcessor->setCurSel(-1);
    cProcessor->setText(processor);
    for (int i = 0; i < cProcessor->count(); ++i)
        if (cProcessor->itemText(i) == processor) {
            cProcessor->setCurSel(i);
            break;
        }
    // The spin box keeps its value within its range.
    cTabSize->setValue(readNumber(file, "TabSize", 8));
    cExtraOptions->setText(readText(file, "ExtraOptions", ""));
    const int32_t top = readNumber(file, "Top", -1);
    const int32_t left = readNumber(file, "Left", -1);
    // Top alone decides whether a place was saved. -1 marks a missing key, so a window saved with
    // its top at exactly -1 is centred as well.
    if (top == -1) {
        centre();
    } else {
        // Added in 64 bits because the file can hold any 32-bit number: a left of 2147483600 plus
        // 600 would overflow an int32_t. Such a place is dropped and the window centred.
        const int64_t right = int64_t{left} + kWidth, bottom = int64_t{top} + kHeight;
        if (right <= INT32_MAX && bottom <= INT32_MAX)
            cForm->setRect(Rect{left, top, left + kWidth, top + kHeight});
        else
            centre();
    }
}

// ExitProgram calls this while the window still exists, as the values come straight from the
// controls. The keys must match those in ReadSettings, or a setting is lost at the next start.
void TFormMain::WriteSettings()
{
    const std::string &file = cIniFile;
    std::error_code ignored;
    const std::string folder = folderOf(file);
    // The user's folder may not exist at the first save. An error is ignored here; the writes
    // below then fail without a message.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    writeValue(file, "SourceFile", cSourceFile->text());
    writeValue(file, "Radix", std::to_string(cDefaultRadix.itemIndex()));
    writeValue(file, "WarningLevel", std::to_string(cWarningLevel.itemIndex()));
    writeValue(file, "HexOutput", std::to_string(cHexOutput.itemIndex()));
    writeSwitch(file, "ErrorFile", cErrorFile->checked());
    writeSwitch(file, "ListFile", cListFile->checked());
    writeSwitch(file, "XrefFile", cCrossReferenceFile->checked());
    writeSwitch(file, "ObjectFile", cObjectFile->checked());
    writeSwitch(file, "CaseSensitive", cCaseSensitive->checked());
    writeSwitch(file, "EnhancedMode", cEnhancedMode->checked());
    writeValue(file, "MacroExpansion", std::to_string(cMacroExpansion.itemIndex()));
    // The processor is stored by name, not by index, so it survives a change of the list; the
    // radio groups store their index.
    writeValue(file, "Processor", cProcessor->text());
    writeValue(file, "TabSize", std::to_string(cTabSize->value()));
    writeValue(file, "ExtraOptions", cExtraOptions->text());
    writeValue(file, "Top", std::to_string(cForm->rect().top));
    writeValue(file, "Left", std::to_string(cForm->rect().left));
    // The Win32 function of this name takes three nulls as the request to flush its cached copy of
    // the file, so this call belongs after the last value.
    kp::sys::writePrivateProfileString(nullptr, nullptr, nullptr, file);
}
