#ifndef KY_STIMULUS_PAGETABCTRL_H
#define KY_STIMULUS_PAGETABCTRL_H

#include "ui/Controls.h"
#include "ui/Window.h"

#include <vector>

namespace ky::stim {

// The tab control of the builder's dialog with the pages it hosts: each tab
// item carries its page's caption and window; the pages are child windows
// of the tab control, placed below the tabs, and one is shown at a time.
class CPageTabCtrl
{
public:
    CPageTabCtrl() = default;
    ~CPageTabCtrl();
    CPageTabCtrl(const CPageTabCtrl &) = delete;
    CPageTabCtrl &operator=(const CPageTabCtrl &) = delete;

    // Takes the dialog's tab control `tabId`; registers both with the
    // keyboard hook. False when there is no such tab control.
    bool Attach(kp::ui::Window *dialog, int tabId);
    // Appends a tab for the page (index is its position in tab order).
    void AddPage(kp::ui::Window *page, int index);
    void SelectPage(int index);
    // TCN_SELCHANGE: the user picked another tab.
    void OnSelChange();
    // Takes every page out (tabs and hook); the tab control stays.
    void RemovePages();
    // Forgets the pages and the tab control and leaves the hook.
    void Detach();

    int CurrentIndex() const { return cCurrent; }
    kp::ui::Window *CurrentPage() const;
    kp::ui::TabControl *Control() const { return cTab; }
    kp::ui::Point Origin() const { return cOrigin; }
    size_t PageCount() const { return cPages.size(); }

private:
    void ShowPage(kp::ui::Window *page);
    void PlacePage(kp::ui::Window *page);

    kp::ui::Window *cDialog = nullptr;
    kp::ui::TabControl *cTab = nullptr;
    std::vector<kp::ui::Window *> cPages;
    int cCurrent = 0;
    kp::ui::Point cOrigin{4, 28};
};

} // namespace ky::stim

#endif
