#include "BuilderPages.h"

#include "ui/Dialog.h"

// Until the real pages are built in, each tab holds an empty page with the
// page's caption and dialog size: it has no content and writes an empty
// section, so workbooks stay readable by the later pages.

namespace ky::stim {

namespace {

class EmptyPage : public CStimPage
{
public:
    EmptyPage(std::string caption, std::string header) : cCaption(std::move(caption)), cHeader(std::move(header)) {}
    ~EmptyPage() override
    {
        if (cWindow && kp::ui::isWindow(cWindow))
            kp::ui::destroyWindow(cWindow);
    }

    bool Create(kp::ui::Window *parent) override
    {
        kp::ui::DialogTemplate page;
        page.caption = cCaption;
        page.cx = 360;
        page.cy = 180;
        page.style = kp::ui::WS_CHILD | kp::ui::WS_CAPTION;
        cWindow = kp::ui::createModeless(page, parent, [](kp::ui::Dialog &, uint32_t, kp::ui::WPARAM, kp::ui::LPARAM) {
            return intptr_t{0};
        });
        return cWindow != nullptr;
    }
    kp::ui::Window *GetWindow() const override { return cWindow; }
    void SetStimCtrl(IStimCtrl *) override {}
    bool CanGenerate() override { return false; }
    void DeleteRow() override {}
    void ClearPage() override {}
    void HideTips() override {}
    void SaveWorkbookSection(std::ostream &out) override { out << cHeader << "\n&\n"; }
    void LoadWorkbookSection(std::istream &, const std::string &) override {}
    void GenerateScl(std::ostream &, int) override {}

private:
    std::string cCaption;
    std::string cHeader;
    kp::ui::Window *cWindow = nullptr;
};

} // namespace

PageList MakeBuilderPages(CPageFrame &, IStimCtrl *)
{
    PageList pages;
    pages.push_back(std::make_unique<EmptyPage>("Pin / Register Actions", "## PINREGACTIONS"));
    pages.push_back(std::make_unique<EmptyPage>("Advanced Pin / Register", "## ADVPINREGACTIONS"));
    pages.push_back(std::make_unique<EmptyPage>("Clock Stimulus", "## CLOCK"));
    pages.push_back(std::make_unique<EmptyPage>("Register Injection", "## STIMULUSFILE"));
    pages.push_back(std::make_unique<EmptyPage>("Register Trace", "## RESPONSEFILE"));
    return pages;
}

} // namespace ky::stim
