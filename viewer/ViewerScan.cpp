// The scan: the two passes over the folders around the program, and the
// title of each file they find.
#include "Viewer.h"

#include "AsciiCase.h"
#include "ReadFile.h"
#include "Titles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

enum class EntryKind { folder, file, other };

struct FolderEntry
{
    std::string cName;
    std::string cUpper;
    EntryKind cKind;
};

// Links to folders are not followed: a link to an ancestor would otherwise
// be entered again and again. Links to files are files.
EntryKind kindOf(const std::filesystem::directory_entry &entry)
{
    std::error_code error;
    const auto own = entry.symlink_status(error);
    if (error)
        return EntryKind::other;
    if (std::filesystem::is_directory(own))
        return EntryKind::folder;
    if (std::filesystem::is_symlink(own)) {
        const auto target = entry.status(error);
        return !error && std::filesystem::is_regular_file(target) ? EntryKind::file : EntryKind::other;
    }
    return std::filesystem::is_regular_file(own) ? EntryKind::file : EntryKind::other;
}

// The folder's entries in ASCII case-insensitive name order, whatever order
// the file system keeps; names equal but for case in byte order. Empty when
// the folder cannot be listed.
std::vector<FolderEntry> listFolder(const std::string &folder)
{
    std::vector<FolderEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    while (!error && it != end) {
        const std::string name = it->path().filename().string();
        entries.push_back({name, asciiUpper(name), kindOf(*it)});
        it.increment(error);
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        return a.cUpper != b.cUpper ? a.cUpper < b.cUpper : a.cName < b.cName;
    });
    return entries;
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

void Viewer::scan(const std::optional<std::string> &root)
{
    if (!root)
        return;
    ScanFolders(*root, 0, true);
    ScanFolders(*root, 0, false);
}

int32_t Viewer::ScanFolders(const std::string &folder, int32_t widest, bool htmlPass, int depth)
{
    const std::vector<ViewerEntry> &table = htmlPass ? cHtmlFiles : cTextFiles;
    const size_t cap = htmlPass ? maxHtmlFiles : maxTextFiles;
    for (const FolderEntry &entry : listFolder(folder)) {
        // A full table takes nothing more, so the rest of the tree is not read.
        if (table.size() >= cap)
            break;
        const std::string path = joinPath(folder, entry.cName);
        if (entry.cKind == EntryKind::folder) {
            if (entry.cName[0] == '.' || depth >= maxScanDepth)
                continue;
            if (htmlPass || entry.cUpper == "READMES")
                widest = ScanFolders(path, widest, htmlPass, depth + 1);
        } else if (entry.cKind == EntryKind::file) {
            // The name tests look at the whole path, folder names included;
            // the file is opened by the path as found.
            const std::string upper = asciiUpper(path);
            if (htmlPass && (contains(upper, ".HTM") || contains(upper, ".HTLM")))
                widest = AddHtmlFile(path, widest);
            else if (!htmlPass && contains(upper, ".TXT"))
                widest = AddTextFile(path, widest);
        }
    }
    return widest;
}

int32_t Viewer::AddTextFile(const std::string &path, int32_t widest)
{
    if (cTextFiles.size() >= maxTextFiles)
        return widest;
    std::string start;
    if (!readFileStart(path, textReadSize, start))
        return widest;
    std::string title = textTitle(start);
    widest = widen(title, widest, cTextExtent);
    cTextSelection = 0;
    cTextFiles.push_back({std::move(title), path});
    return widest;
}

int32_t Viewer::AddHtmlFile(const std::string &path, int32_t widest)
{
    if (cHtmlFiles.size() >= maxHtmlFiles)
        return widest;
    std::string start;
    if (!readFileStart(path, htmlTitleReadSize, start))
        return widest;
    std::optional<std::string> title = htmlTitle(start);
    if (!title)
        return widest;
    widest = widen(*title, widest, cHtmlExtent);
    cHtmlSelection = 0;
    cHtmlFiles.push_back({std::move(*title), path});
    return widest;
}

int32_t Viewer::widen(const std::string &title, int32_t widest, int32_t &extent) const
{
    if (!cMeasure)
        return widest;
    widest = std::max(widest, cMeasure(title));
    extent = widest;
    return widest;
}
