/*
 * Keeps a tab control, the pages it hosts and the shared keyboard hook in step. Attach must come
 * before AddPage and SelectPage, which do nothing without a tab control. A change of page goes
 * through ShowPage, which tells the hook the current page, places and shows it and gives the focus
 * to the tabs. Detach undoes this, and also runs at the start of Attach and in the destructor. The
 * windows are held as plain pointers and are not deleted here.
 */
#include "PageTabCtrl.h"

#include "KeyboardHook.h"

#include "ui/Ui.h"

namespace ky::stim {

CPageTabCtrl::~CPageTabCtrl()
{
    Detach();
}

bool CPageTabCtrl::Attach(kp::ui::Window *dialog, int tabId)
{
    Detach();
    if (!dialog)
        return false;
    cTab = dynamic_cast<kp::ui::TabControl *>(dialog->child(tabId));
    if (!cTab)
        return false;
    cDialog = dialog;
    InstallKeyboardHook(dialog);
    InstallKeyboardHook(cTab);
    SetHookDialog(dialog, cTab);
    const int32_t tabBottom = cTab->count() > 0 ? cTab->itemRect(0).bottom : kp::ui::TabControl::kTabHeight;
    cOrigin = kp::ui::Point{cTab->rect().left + 4, cTab->rect().top + tabBottom + 4};
    return true;
}

void CPageTabCtrl::AddPage(kp::ui::Window *page, int index)
{
    if (!cTab || !page)
        return;
    static_cast<void>(index);
    // Tab and page are both appended, so a tab's index is also its index in cPages; SelectPage and
    // OnSelChange rely on that.
    cTab->insertItem(cTab->count(), page->text(), reinterpret_cast<intptr_t>(page));
    cPages.push_back(page);
    page->setStyle(page->style() & ~(kp::ui::WS_CAPTION | kp::ui::WS_BORDER));
    PlacePage(page);
    const bool first = cPages.size() == 1;
    page->show(first);
    if (first) {
        cTab->setCurSel(0);
        SetHookCurrentPage(page);
    }
    InstallKeyboardHook(page);
}

kp::ui::Window *CPageTabCtrl::CurrentPage() const
{
    if (cCurrent < 0 || static_cast<size_t>(cCurrent) >= cPages.size())
        return nullptr;
    kp::ui::Window *page = cPages[static_cast<size_t>(cCurrent)];
    // A page destroyed elsewhere stays in cPages, so its pointer is checked before use.
    return kp::ui::isWindow(page) ? page : nullptr;
}

void CPageTabCtrl::SelectPage(int index)
{
    if (!cTab || index < 0 || static_cast<size_t>(index) >= cPages.size())
        return;
    if (kp::ui::Window *old = CurrentPage())
        old->show(false);
    cCurrent = index;
    cTab->setCurSel(index);
    ShowPage(CurrentPage());
}

void CPageTabCtrl::OnSelChange()
{
    if (!cTab)
        return;
    // cCurrent still names the old page here, so that page must be hidden before the control's new
    // selection overwrites the index.
    if (kp::ui::Window *old = CurrentPage())
        old->show(false);
    cCurrent = cTab->curSel();
    ShowPage(CurrentPage());
}

void CPageTabCtrl::RemovePages()
{
    for (kp::ui::Window *page : cPages)
        if (IsHookRegistered(page))
            RemoveKeyboardHook(page);
    cPages.clear();
    cCurrent = 0;
    SetHookCurrentPage(nullptr);
    if (cTab && kp::ui::isWindow(cTab))
        cTab->deleteAllItems();
}

void CPageTabCtrl::Detach()
{
    // The pages go first, as RemovePages still needs cTab to clear the tabs.
    RemovePages();
    if (cTab && IsHookRegistered(cTab))
        RemoveKeyboardHook(cTab);
    if (cDialog && IsHookRegistered(cDialog))
        RemoveKeyboardHook(cDialog);
    cTab = nullptr;
    cDialog = nullptr;
    cCurrent = 0;
}

void CPageTabCtrl::ShowPage(kp::ui::Window *page)
{
    if (!page)
        return;
    SetHookCurrentPage(page);
    PlacePage(page);
    page->show(true);
    if (cTab && kp::ui::isWindow(cTab))
        kp::ui::setFocus(cTab);
}

void CPageTabCtrl::PlacePage(kp::ui::Window *page)
{
    if (!cTab)
        return;
    const int32_t width = std::max(0, cTab->rect().width() - 5);
    const int32_t height = std::max(0, cTab->rect().height() - cOrigin.y - 4);
    page->setRect(kp::ui::Rect{cOrigin.x, cOrigin.y, cOrigin.x + width, cOrigin.y + height});
}

} // namespace ky::stim
