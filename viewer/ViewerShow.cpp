// Showing a listed file in the text pane, as plain text or as HTML turned
// into text.
#include "Viewer.h"

#include "HtmlText.h"
#include "ReadFile.h"

namespace {

bool validEntry(const std::vector<ViewerEntry> &table, int32_t entry)
{
    return entry >= 0 && size_t(entry) < table.size();
}

} // namespace

void SetViewerFont(TextPane &pane, ViewerFont font)
{
    pane.setFaceName(font == ViewerFont::msSansSerif ? "MS Sans Serif" : "Courier New");
}

void Viewer::ShowTextFile(TextPane &pane, int32_t entry) const
{
    if (cTextFiles.empty())
        return;
    SetViewerFont(pane, ViewerFont::courierNew);
    ReadFile file;
    if (!validEntry(cTextFiles, entry) || !file.open(cTextFiles[size_t(entry)].cPath)) {
        pane.setText("ReadMe not available.");
        return;
    }
    pane.setText(std::string());
    std::string chunk;
    for (;;) {
        chunk.clear();
        const size_t got = file.read(chunk, textReadSize);
        // Each chunk is text up to its first zero byte.
        const std::string text = textBeforeZero(chunk);
        if (!text.empty())
            pane.insertAtCaret(text);
        if (got < textReadSize)
            break;
    }
    pane.caretToStart();
}

void Viewer::ShowHtmlAsText(TextPane &pane, int32_t entry) const
{
    SetViewerFont(pane, ViewerFont::msSansSerif);
    // The HTML list may be focused while empty: then there is no entry.
    std::string html;
    if (!validEntry(cHtmlFiles, entry) || !readFileStart(cHtmlFiles[size_t(entry)].cPath, textReadSize, html)) {
        pane.setText("HTML not available.");
        return;
    }
    pane.setText(std::string());
    pane.insertAtCaret(htmlToText(textBeforeZero(html)));
    pane.caretToStart();
}
