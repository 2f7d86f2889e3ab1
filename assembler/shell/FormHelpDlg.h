#ifndef KY_FORMHELPDLG_H
#define KY_FORMHELPDLG_H

#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <string>
#include <vector>

// The help dialog: seven pages of text chosen by the tabs at the bottom,
// with OK and About on the right.
class TFormHelpDlg
{
public:
    enum : int {
        kNotebook = 301,
        kTabSet = 302,
        kOKBtn = kp::ui::IDOK,
        kAbout = 303,
        kLogo = 304,
        kFirstPage = 310, // the pages' texts are kFirstPage + page
    };
    static constexpr int kPageCount = 7;
    static constexpr int kFaqPage = 6;

    // The page names, which are the tabs, in page order.
    static const std::vector<std::string> &pageNames();
    static const std::string &pageText(int page);

    static kp::ui::DialogTemplate formTemplate();
    // Shows the dialog modally over `owner` on `page` until OK or Escape.
    static void ShowModal(kp::ui::Window *owner, int page);

    // The handlers of a created dialog.
    static void FormCreate(kp::ui::Dialog &form);
    static void TabSetClick(kp::ui::Dialog &form);
    static void AboutClick(kp::ui::Dialog &form);
    // Turns both the tabs and the pages to `page`.
    static void showPage(kp::ui::Dialog &form, int page);
    static kp::ui::TabControl &tabSet(kp::ui::Dialog &form);
    static kp::ui::PageContainer &notebook(kp::ui::Dialog &form);
};

#endif
