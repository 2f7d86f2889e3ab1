#ifndef KY_VIEWER_VIEWERDIALOG_H
#define KY_VIEWER_VIEWERDIALOG_H

#include "TextPaneFactory.h"
#include "Viewer.h"

#include "ui/Dialog.h"

#include <memory>
#include <optional>
#include <string>

// The viewer's dialog and the numbers its controls are addressed by.
constexpr int IDD_VIEWER = 107;
constexpr int IDC_TEXT_LIST = 1001;
constexpr int IDC_TEXT_BOX = 1002;
constexpr int IDC_HTML_LIST = 1007;
constexpr int IDC_BROWSER = 1008;

kp::ui::DialogTemplate viewerDialogTemplate();

// Dialog 107 and what it keeps: the file tables behind its lists, the
// remembered selections and the pane over its text box. The file tables
// are filled once, when the dialog initialises.
class ViewerDialog
{
public:
    // `owner` is the hidden window whose close ends the program.
    ViewerDialog(std::optional<std::string> scanRoot, kp::ui::Window &owner, TextPaneFactory &panes);
    ViewerDialog(const ViewerDialog &) = delete;
    ViewerDialog &operator=(const ViewerDialog &) = delete;

    // Creates and initialises the dialog; null, with nothing left behind,
    // when one of its controls cannot be made.
    kp::ui::Dialog *create();

    intptr_t ViewerDlgProc(kp::ui::Dialog &dialog, uint32_t message, kp::ui::WPARAM wParam, kp::ui::LPARAM lParam);

    const Viewer &viewer() const { return cViewer; }

private:
    void initDialog(kp::ui::Dialog &dialog);
    void textSelectionChanged(kp::ui::Dialog &dialog);
    void htmlSelectionChanged(kp::ui::Dialog &dialog);
    void listFocused(kp::ui::Dialog &dialog, int listId, int32_t remembered);
    void openInBrowser(kp::ui::Dialog &dialog);

    std::optional<std::string> cScanRoot;
    kp::ui::Window &cOwner;
    TextPaneFactory &cPanes;
    Viewer cViewer;
    std::unique_ptr<TextPane> cPane;
};

#endif
