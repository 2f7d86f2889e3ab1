#ifndef KY_BUILDER_BUILDERPAGES_H
#define KY_BUILDER_BUILDERPAGES_H

#include "PageFrame.h"
#include "StimPage.h"

#include <functional>
#include <memory>
#include <vector>

namespace ky::stim {

using PageList = std::vector<std::unique_ptr<CStimPage>>;

// Constructs the five pages in tab order (Pin / Register Actions, Advanced
// Pin / Register, Clock Stimulus, Register Injection, Register Trace), the
// Clock page receiving the simulator's interface. A page that cannot be
// constructed throws; the frame then shows no pages.
PageList MakeBuilderPages(CPageFrame &frame, IStimCtrl *stimCtrl);

// What the frame uses to make its pages: MakeBuilderPages, or a test's own.
using PageFactory = std::function<PageList(CPageFrame &, IStimCtrl *)>;

} // namespace ky::stim

#endif
