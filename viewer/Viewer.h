#ifndef KY_VIEWER_VIEWER_H
#define KY_VIEWER_VIEWER_H

#include "TextPane.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A file the viewer lists: the title shown as a list item and the path the
// file was found under, which opens it again.
struct ViewerEntry
{
    std::string cTitle;
    std::string cPath;
};

// The face of the text box: fixed pitch for release notes, proportional
// for HTML seen as text.
enum class ViewerFont { courierNew = 0, msSansSerif = 1 };

// What the dialog does after a selection change in one of the lists: show
// entry `cEntry` and select its item again, clear the other list's
// selection, and set the browser button's state.
struct SelectionChange
{
    int32_t cEntry;
    bool cBrowserEnabled;
};

// The viewer's logic without a window: the file tables behind the two
// lists, filled once by the scan, the remembered selections, and the
// showing of a file in a text pane. Item i of a list is entry i of its
// table (the lists do not sort).
class Viewer
{
public:
    static constexpr size_t maxTextFiles = 100;
    static constexpr size_t maxHtmlFiles = 50;
    // Bytes read at the start of a text file for its title, and per chunk
    // when it is shown; bytes of an HTML file shown as text.
    static constexpr size_t textReadSize = 63000;
    // Bytes of an HTML file searched for its title.
    static constexpr size_t htmlTitleReadSize = 4000;
    // Folder levels below the scan root that the scan enters.
    static constexpr int maxScanDepth = 16;

    // The width of a title in the lists' font, pixels included the margins;
    // empty when no drawing context is available, and then no list's
    // horizontal extent is set.
    using TitleMeasure = std::function<int32_t(const std::string &title)>;

    explicit Viewer(TitleMeasure measure = TitleMeasure()) : cMeasure(std::move(measure)) {}

    // Both scan passes from the root as the dialog's start-up runs them:
    // HTML first, then text, each from a widest title of 0. Without a root
    // nothing is listed.
    void scan(const std::optional<std::string> &root);

    // Searches `folder` for the pass's files, in ASCII case-insensitive name
    // order; returns the widest title so far. `depth` counts the folder
    // levels below the root.
    int32_t ScanFolders(const std::string &folder, int32_t widest, bool htmlPass, int depth = 0);
    int32_t AddTextFile(const std::string &path, int32_t widest);
    int32_t AddHtmlFile(const std::string &path, int32_t widest);

    void ShowTextFile(TextPane &pane, int32_t entry) const;
    void ShowHtmlAsText(TextPane &pane, int32_t entry) const;

    // The selection rules of the two lists; `listSelection` is the list's
    // current selection, -1 when none.
    SelectionChange textSelectionChanged(int32_t listSelection);
    SelectionChange htmlSelectionChanged(int32_t listSelection);
    // The file the browser button opens, nothing without a selection.
    std::optional<std::string> browserPath(int32_t listSelection) const;

    const std::vector<ViewerEntry> &textFiles() const { return cTextFiles; }
    const std::vector<ViewerEntry> &htmlFiles() const { return cHtmlFiles; }
    // The item each list selects when it gains the focus.
    int32_t textSelection() const { return cTextSelection; }
    int32_t htmlSelection() const { return cHtmlSelection; }
    // The horizontal extents last set on the lists, 0 until measured.
    int32_t textExtent() const { return cTextExtent; }
    int32_t htmlExtent() const { return cHtmlExtent; }

private:
    int32_t widen(const std::string &title, int32_t widest, int32_t &extent) const;

    TitleMeasure cMeasure;
    std::vector<ViewerEntry> cTextFiles;
    std::vector<ViewerEntry> cHtmlFiles;
    int32_t cTextSelection = 0;
    int32_t cHtmlSelection = 0;
    int32_t cTextExtent = 0;
    int32_t cHtmlExtent = 0;
};

// Sets the face of all text in the pane.
void SetViewerFont(TextPane &pane, ViewerFont font);

#endif
