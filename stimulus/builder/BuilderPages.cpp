/*
 * Builds the list of stimulus pages, which all share one frame. The caller owns them through
 * unique_ptr; if a page's constructor throws, the pages already in the list are destroyed.
 */
#include "BuilderPages.h"

#include "CAdvPinRegPage.h"
#include "CClockStimulusPage.h"
#include "CPinRegActionsPage.h"
#include "CRegInjectionPage.h"
#include "CRegTracePage.h"

namespace ky::stim {

PageList MakeBuilderPages(CPageFrame &frame, IStimCtrl *stimCtrl)
{
    PageList pages;
    pages.push_back(std::make_unique<CPinRegActionsPage>(frame));
    pages.push_back(std::make_unique<CAdvPinRegPage>(frame));
    pages.push_back(std::make_unique<CClockStimulusPage>(frame, stimCtrl));
    pages.push_back(std::make_unique<CRegInjectionPage>(frame));
    pages.push_back(std::make_unique<CRegTracePage>(frame));
    return pages;
}

} // namespace ky::stim
