/*
 * Reads and writes single settings in INI-style text files. Both public functions load the whole
 * file with readLines, locate the section, then the key, so nothing is cached between calls. A
 * write edits the list of lines and writes all of it back, which keeps comments and unrelated
 * lines. Section and key names are compared without regard to case or surrounding blanks.
 */
#include "sys/Profile.h"

#include "AsciiCase.h"
#include "TextFile.h"

#include <fstream>
#include <optional>
#include <vector>

namespace kp::sys {

namespace {

// Settings files beyond this size are treated as unreadable.
constexpr std::streamoff kMaxFileBytes = 16 << 20;

std::string trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The file's lines without their line ends; nullopt when it cannot be read.
std::optional<std::vector<std::string>> readLines(const std::string &file, bool &exists)
{
    exists = false;
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened counts as empty, not as unreadable: reads fall back to the
    // default and writes start a new file.
    if (!in)
        return std::vector<std::string>();
    exists = true;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileBytes)
        return std::nullopt;
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    // A short read is refused, because a write based on it would drop the rest of the file.
    if (in.gcount() != size)
        return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    // Text ending in a newline adds no empty last line, and a last line without one is still kept.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The section a line opens, or nullopt for any other line.
std::optional<std::string> sectionOf(const std::string &line)
{
    const std::string text = trim(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    const size_t close = text.find(']');
    // Text after the bracket is ignored, so "[ Main ] x" opens "Main". Without a closing bracket
    // the rest of the line is the name.
    return trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key of a "key=value" line, or nullopt.
std::optional<std::string> keyOf(const std::string &line)
{
    const size_t equals = line.find('=');
    // A header such as "[a=b]" holds an equals sign but is no key. A line "; a=1" has the key ";
    // a", so a search for "a" passes it by.
    if (equals == std::string::npos || sectionOf(line))
        return std::nullopt;
    return trim(line.substr(0, equals));
}

// [first, end) lines of the section's body; first is npos when it is missing.
struct Range
{
    // Index of the header line itself; the body starts one line below.
    size_t header = std::string::npos;
    size_t end = 0;
};

// The first matching section counts, and the next header of whatever name ends it, so a later
// section of the same name is not searched.
Range findSection(const std::vector<std::string> &lines, const std::string &section)
{
    Range range;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string> name = sectionOf(lines[i]);
        if (!name)
            continue;
        if (range.header != std::string::npos) {
            range.end = i;
            return range;
        }
        if (equalsNoCase(*name, trim(section)))
            range.header = i;
    }
    range.end = lines.size();
    return range;
}

// The range must have a header: npos + 1 wraps to 0 and would search from the top of the file. Of
// duplicate keys the first wins.
size_t findKey(const std::vector<std::string> &lines, const Range &range, const std::string &key)
{
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (const std::optional<std::string> name = keyOf(lines[i]); name && equalsNoCase(*name, trim(key)))
            return i;
    return std::string::npos;
}

std::string keyLine(const char *key, const char *value)
{
    return std::string(key).append("=").append(value);
}

// Keeps one place of the caller's buffer for a terminator: size 5 cuts "abcdef" to "abcd", and
// size 1 leaves nothing. It counts bytes, not characters.
std::string cut(const std::string &text, size_t bufferSize)
{
    return bufferSize == 0 ? std::string() : text.substr(0, bufferSize - 1);
}

} // namespace

std::string getPrivateProfileString(const std::string &section, const std::string &key,
                                    const std::string &defaultText, size_t bufferSize, const std::string &file)
{
    // Only trailing spaces are dropped from the default; tabs and leading spaces stay.
    const size_t lastKept = defaultText.find_last_not_of(' ');
    const std::string fallback = lastKept == std::string::npos ? std::string() : defaultText.substr(0, lastKept + 1);
    bool exists;
    const std::optional<std::vector<std::string>> lines = readLines(file, exists);
    if (!lines)
        return cut(fallback, bufferSize);
    const Range range = findSection(*lines, section);
    if (range.header == std::string::npos)
        return cut(fallback, bufferSize);
    const size_t at = findKey(*lines, range, key);
    if (at == std::string::npos)
        return cut(fallback, bufferSize);
    const std::string &line = (*lines)[at];
    // Splits at the first equals sign, so "a=b=c" gives "b=c".
    std::string value = trim(line.substr(line.find('=') + 1));
    // Removes one matching pair of quotes, keeping the blanks inside. The size test stops a lone
    // quote from matching itself.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return cut(value, bufferSize);
}

// A null key deletes the whole section and a null value deletes the key. When there is nothing to
// delete, it returns true without writing the file.
bool writePrivateProfileString(const char *section, const char *key, const char *value, const std::string &file)
{
    if (!section)
        return true;
    bool exists;
    std::optional<std::vector<std::string>> read = readLines(file, exists);
    // An unreadable or oversized file is left alone, since its contents could not be written back.
    if (!read)
        return false;
    std::vector<std::string> &lines = *read;
    const Range range = findSection(lines, section);
    if (!key) {
        if (range.header == std::string::npos)
            return true;
        // Takes everything from the header up to the next one, comments and blank lines included.
        lines.erase(lines.begin() + static_cast<long>(range.header), lines.begin() + static_cast<long>(range.end));
    } else if (range.header == std::string::npos) {
        if (!value)
            return true;
        lines.push_back(std::string("[").append(section).append("]"));
        lines.push_back(keyLine(key, value));
    } else {
        const size_t at = findKey(lines, range, key);
        if (!value) {
            if (at == std::string::npos)
                return true;
            lines.erase(lines.begin() + static_cast<long>(at));
        } else if (at != std::string::npos) {
            // Replaces the whole line, so old spacing and the old spelling of the key go too.
            lines[at] = keyLine(key, value);
        } else {
            // After the section's last line that is not blank.
            size_t insert = range.end;
            // With a header at 0, a key at 1, a blank at 2 and the next header at 3, insert moves
            // from 3 to 2, keeping the blank between the sections. The bound stops it just below
            // the header when the body is blank.
            while (insert > range.header + 1 && trim(lines[insert - 1]).empty())
                --insert;
            lines.insert(lines.begin() + static_cast<long>(insert), keyLine(key, value));
        }
    }
    TextFile out(file);
    if (!out.isOpen())
        return false;
    for (const std::string &line : lines)
        if (!out.writeLine(line))
            return false;
    // Reached only when every line was written; its result decides the return value.
    return out.commit();
}

} // namespace kp::sys
