// Message boxes and file dialogs of the terminal front end, built as
// dialogs of the widget model and run modally.

#include "AsciiCase.h"
#include "sys/ModulePath.h"
#include "tui/FrontEnd.h"
#include "ui/Controls.h"
#include "ui/Ui.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp::tui {

using namespace kp::ui;

namespace {

// An empty word means the box has no icon; show() still adds the static item, with no text.
const char *iconWord(uint32_t icon)
{
    switch (icon) {
    case MB_ICONERROR:
        return "Error";
    case MB_ICONQUESTION:
        return "Question";
    case MB_ICONWARNING:
        return "Warning";
    case MB_ICONINFORMATION:
        return "Information";
    default:
        return "";
    }
}

const char *buttonText(int answer)
{
    switch (answer) {
    case IDYES:
        return "&Yes";
    case IDNO:
        return "&No";
    case IDCANCEL:
        return "Cancel";
    default:
        return "OK";
    }
}

// Splits at line feeds and drops one carriage return before each. The result is never empty: ""
// gives one empty line, and "a\r\nb\n" gives "a", "b" and "".
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// stat() follows symbolic links, so a link to a folder counts as a folder.
bool isFolder(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Any failure of stat() counts as absent, including a dangling link or a path that may not be
// searched.
bool exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// An absolute name replaces the folder altogether; the root is a special case so that the result
// does not begin with two slashes.
std::string joinPath(const std::string &folder, const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Expects no trailing slash: "/a/b" gives "/a" and "/a" gives "/", but "/a/" would give "/a"
// again. choose() strips the slash from its starting folder for this reason.
std::string parentOf(const std::string &folder)
{
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
}

// Tries each pattern of a list separated by semicolons, ignoring case, so "*.txt; *.log" accepts
// "NOTES.LOG".
bool matches(const std::string &name, const std::string &patterns)
{
    size_t start = 0;
    // The bound includes size(), so an empty list or one ending in a semicolon gets a round with
    // an empty pattern, which fits no file name.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string pattern = patterns.substr(start, end - start);
        // Removes leading blanks only; for a pattern of blanks the search gives npos and the erase
        // empties it.
        pattern.erase(0, pattern.find_first_not_of(' '));
        // "*.*" means every file, with or without a dot.
        if (pattern == "*.*" || pattern == "*" || fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// Sizes a dialog from the text and the buttons, runs it modally and returns the id of the button
// that ended it. The layout counts 4 units for a character and 8 for a line.
int FrontEnd::show(const MessageBoxRequest &request)
{
    const std::vector<int> answers = messageBoxAnswers(request.type);
    const int defaultAnswer = defaultMessageBoxAnswer(request.type);
    const std::vector<std::string> text = lines(request.text);
    size_t widest = 0;
    for (const std::string &line : text)
        widest = std::max(widest, line.size());
    const int buttonsWidth = static_cast<int>(answers.size()) * 54;
    // Two buttons and a longest line of 40 characters give max(108, 160) + 16 = 176.
    const int width = std::max(buttonsWidth, static_cast<int>(widest) * 4) + 16;
    const int textRows = static_cast<int>(text.size());
    DialogTemplate box{request.caption, 0, 0, width, 8 * (textRows + 1) + 36, WS_CAPTION, "MS Sans Serif", 8, {}};
    const std::string icon = iconWord(request.icon());
    box.items.push_back({99, ControlKind::Static, icon, 8, 4, width - 16, 8, 0, "", ""});
    box.items.push_back({100, ControlKind::Static, request.text, 8, 14, width - 16, 8 * textRows, 0, "", ""});
    // Each button takes 54 units, 50 of them its width, and the 2 added here is half the gap,
    // which centres the row. At width 176 two buttons start at 36 and 90.
    int x = (width - buttonsWidth) / 2 + 2;
    for (int answer : answers) {
        box.items.push_back({answer, answer == defaultAnswer ? ControlKind::DefPushButton : ControlKind::PushButton,
                             buttonText(answer), x, 8 * textRows + 20, 50, 14, WS_TABSTOP, "", ""});
        x += 54;
    }
    const bool cancellable = std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end();
    const intptr_t result =
        runModal(box, request.owner, [&](Dialog &dialog, uint32_t message, WPARAM wParam, LPARAM) -> intptr_t {
            if (message == WM_INITDIALOG) {
                setFocus(dialog.item(defaultAnswer));
                return 0;
            }
            if (message != WM_COMMAND)
                return 0;
            const int id = static_cast<int>(loWord(wParam));
            // A command that is one of the box's answers ends it with that answer. A cancel
            // command on a box with a single other button counts as OK; on a Yes/No box it does
            // nothing, so the user has to choose.
            if (std::find(answers.begin(), answers.end(), id) != answers.end())
                dialog.EndDialog(id);
            else if (id == IDCANCEL && !cancellable && answers.size() == 1)
                dialog.EndDialog(IDOK);
            return 1;
        });
    return static_cast<int>(result);
}

// The lambdas share folder, pattern, filterIndex and chosen: fill() rebuilds the list from the
// first three, and accept() either moves to another folder or stores the path in chosen. The
// result is empty unless accept() got as far as storing one.
std::optional<std::string> FrontEnd::choose(const FileDialogRequest &request)
{
    enum { kFolder = 10, kList = 11, kName = 12, kFilter = 13 };
    std::string folder = request.initialFolder;
    if (folder.empty() || !isFolder(folder))
        folder = sys::currentFolder();
    // parentOf() and joinPath() need a folder without a trailing slash; the length test leaves the
    // root "/" whole.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // A pattern typed into the name field, in force until another file type is chosen.
    std::string pattern;
    // Filter numbers count from 1. Index 5 with three filters becomes 3, and with no filters the
    // value is still 1, so fill() must test for an empty list before using it as an index.
    int filterIndex = std::clamp(request.filterIndex, 1, std::max<int>(1, static_cast<int>(request.filters.size())));
    std::optional<std::string> chosen;
    const std::string caption = !request.title.empty() ? request.title : request.save ? "Save As" : "Open";

    DialogTemplate box{caption, 0, 0, 260, 190, WS_CAPTION, "MS Sans Serif", 8, {}};
    box.items = {
        {kFolder, ControlKind::Static, "", 8, 4, 244, 8, 0, "", ""},
        {kList, ControlKind::ListBox, "", 8, 16, 244, 104, WS_TABSTOP | LBS_NOTIFY, "", ""},
        {-1, ControlKind::Static, "File name:", 8, 126, 60, 8, 0, "", ""},
        {kName, ControlKind::Edit, "", 70, 124, 182, 12, WS_TABSTOP | ES_AUTOHSCROLL, "", ""},
        {-1, ControlKind::Static, "Files of type:", 8, 142, 60, 8, 0, "", ""},
        {kFilter, ControlKind::ComboBox, "", 70, 140, 182, 60, WS_TABSTOP | CBS_DROPDOWNLIST, "", ""},
        {IDOK, ControlKind::DefPushButton, request.save ? "&Save" : "&Open", 146, 168, 50, 14, WS_TABSTOP, "", ""},
        {IDCANCEL, ControlKind::PushButton, "Cancel", 202, 168, 50, 14, WS_TABSTOP, "", ""},
    };

    // Must run after every change of folder, pattern or filterIndex, as nothing else updates the
    // list. Folders are listed whatever the pattern; only files are filtered.
    auto fill = [&](Dialog &dialog) {
        dialog.item(kFolder)->setText(folder);
        auto &list = *static_cast<ListBox *>(dialog.item(kList));
        list.resetContent();
        std::vector<std::string> folders, files;
        // A folder that cannot be opened leaves the list with just the "../" entry, so the user
        // can still go back up.
        if (DIR *dir = opendir(folder.c_str())) {
            while (dirent *entry = readdir(dir)) {
                const std::string name = entry->d_name;
                // Skips hidden files and also "." and ".."; the way up is added separately below.
                if (name.empty() || name[0] == '.')
                    continue;
                if (isFolder(joinPath(folder, name)))
                    folders.push_back(name);
                else if (!pattern.empty() ? matches(name, pattern)
                                          : request.filters.empty() ||
                                                matches(name, request.filters[static_cast<size_t>(filterIndex - 1)].second))
                    files.push_back(name);
            }
            closedir(dir);
        }
        const auto byName = [](const std::string &a, const std::string &b) { return asciiUpper(a) < asciiUpper(b); };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        // The item data tells folders (1) from files (0), and LBN_SELCHANGE relies on it. The list
        // box has no LBS_SORT style, so the order built here stands: the parent, then folders,
        // then files.
        if (folder != "/")
            list.addString("../", 1);
        for (const std::string &name : folders)
            list.addString(name + "/", 1);
        for (const std::string &name : files)
            list.addString(name, 0);
    };

    // Enters a folder, or ends the dialog with a file that passes the checks.
    auto accept = [&](Dialog &dialog, std::string name) {
        if (name == "../") {
            folder = parentOf(folder);
            dialog.item(kName)->setText("");
            fill(dialog);
            return;
        }
        if (name.empty())
            return;
        std::string path = joinPath(folder, name);
        // Folder entries carry a slash in the list; "sub/" in "/home" becomes "/home/sub", which
        // keeps the folder free of a trailing slash.
        if (!name.empty() && name.back() == '/')
            path.pop_back();
        // Tested before the extension is added, so typing the name of a folder opens it and does
        // not turn "docs" into "docs.txt".
        if (isFolder(path)) {
            folder = path;
            dialog.item(kName)->setText("");
            fill(dialog);
            return;
        }
        // Looks for a dot in the last part only, as folder names may hold dots too: with extension
        // "txt", "/v1.2/readme" becomes "/v1.2/readme.txt". The checks below then see the
        // completed path.
        const std::string last = path.substr(path.find_last_of('/') + 1);
        if (!request.defaultExtension.empty() && last.find('.') == std::string::npos)
            path += "." + request.defaultExtension;
        // Returning without EndDialog() keeps the dialog open, with the typed name in place for
        // another try.
        if (request.mustExist && !exists(path)) {
            messageBox(&dialog, path + "\nFile not found.\nCheck the file name and try again.", caption,
                       MB_OK | MB_ICONWARNING);
            return;
        }
        // The order matters: the question is asked only when saving over a path that exists. An
        // answer other than Yes returns to the open dialog.
        if (request.save && request.overwritePrompt && exists(path) &&
            messageBox(&dialog, path + " already exists.\nDo you want to replace it?", caption,
                       MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        chosen = path;
        dialog.EndDialog(IDOK);
    };

    // The value of runModal() is not used; chosen alone tells whether a file was accepted.
    runModal(box, request.owner, [&](Dialog &dialog, uint32_t message, WPARAM wParam, LPARAM) -> intptr_t {
        if (message == WM_INITDIALOG) {
            auto &filters = *static_cast<ComboBox *>(dialog.item(kFilter));
            for (const auto &filter : request.filters)
                filters.addString(filter.first);
            // setCurSel() does not notify, so the list is filled explicitly below. Without filters
            // there is no row 0 and the combo box stays without a choice.
            filters.setCurSel(filterIndex - 1);
            // An initial name with wildcards must become the pattern before fill(), so that the
            // first listing is already filtered by it.
            if (request.initialName.find_first_of("*?") != std::string::npos)
                pattern = request.initialName;
            fill(dialog);
            dialog.item(kName)->setText(request.initialName);
            setFocus(dialog.item(kName));
            return 0;
        }
        if (message != WM_COMMAND)
            return 0;
        auto &list = *static_cast<ListBox *>(dialog.item(kList));
        const int id = static_cast<int>(loWord(wParam));
        const int code = static_cast<int>(hiWord(wParam));
        if (id == kList && code == LBN_SELCHANGE) {
            // Only a file's name goes into the name field; selecting a folder leaves what was
            // typed there.
            if (list.itemData(list.curSel()) == 0)
                dialog.item(kName)->setText(list.itemText(list.curSel()));
        } else if (id == kList && code == LBN_DBLCLK) {
            accept(dialog, list.itemText(list.curSel()));
        } else if (id == kFilter && code == CBN_SELCHANGE) {
            // userSelect() notifies only after storing a valid row, so this gives at least 1.
            filterIndex = static_cast<ComboBox *>(dialog.item(kFilter))->curSel() + 1;
            // A typed pattern outranks the filter in fill(), so the new file type would have no
            // effect if it were kept.
            pattern.clear();
            fill(dialog);
        } else if (id == IDOK) {
            const std::string typed = dialog.item(kName)->text();
            // Focus decides first: with the list focused and an entry selected, whatever stands in
            // the name field is ignored.
            if (getFocus() == &list && list.curSel() >= 0) {
                // Enter in the list takes its entry: a folder opens, a file is chosen.
                accept(dialog, list.itemText(list.curSel()));
            } else if (typed.find_first_of("*?") != std::string::npos) {
                // A pattern filters the list; it is never a file's name.
                pattern = typed;
                fill(dialog);
                static_cast<Edit *>(dialog.item(kName))->setSelection(0, typed.size());
            } else {
                accept(dialog, typed);
            }
        } else if (id == IDCANCEL) {
            dialog.EndDialog(IDCANCEL);
        }
        return 1;
    });
    return chosen;
}

} // namespace kp::tui
