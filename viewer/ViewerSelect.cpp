// The selection rules of the two lists, which need no window.
#include "Viewer.h"

SelectionChange Viewer::textSelectionChanged(int32_t listSelection)
{
    // No selection (-1) falls back to entry 0, which is also what the list selects at its next
    // focus.
    cTextSelection = listSelection < 0 ? 0 : listSelection;
    return {cTextSelection, false};
}

SelectionChange Viewer::htmlSelectionChanged(int32_t listSelection)
{
    cHtmlSelection = listSelection < 0 ? 0 : listSelection;
    return {cHtmlSelection, true};
}

std::optional<std::string> Viewer::browserPath(int32_t listSelection) const
{
    // With an empty table even entry 0 is out of range and gives no path.
    if (listSelection < 0 || size_t(listSelection) >= cHtmlFiles.size())
        return std::nullopt;
    return cHtmlFiles[size_t(listSelection)].cPath;
}
