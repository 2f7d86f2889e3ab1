// The workbook sections of the builder's five pages: any text read in any
// format must load without a crash or a read past its end, and whatever
// was loaded must save and generate.
//
// Input: byte 0 picks the page (mod 5), byte 1 the format version (mod 5);
// the rest is the workbook text the page reads.

#include "BuilderPages.h"
#include "PageFrame.h"
#include "StandInSimulator.h"

#include "ui/Dialog.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace ky::stim;

namespace {

// Loads fuzzed workbook text into one builder page and then drives that page through saving,
// generating, label handling, row deletion and clearing. Boxes and Frame stand in for the user and
// the surrounding application, with fixed answers, so the page runs unattended. No output is
// compared: an input fails only by crashing or by tripping a check inside the called code. The
// window, frame and simulator must exist before the pages and outlast them.
class Boxes : public kp::ui::MessageBoxService
{
public:
    int show(const kp::ui::MessageBoxRequest &) override { return kp::ui::IDOK; }
};

// A frame with fixed answers: enough for pages to read, save and generate.
class Frame : public CPageFrame
{
public:
    explicit Frame(kp::ui::Window *window) : cWindow(window)
    {
        for (int i = 0; i < kSignalLists; ++i) {
            cLists[i] = "REGA|PORTB|RB0|PC";
            cFirst[i] = "REGA";
        }
    }
    // The remainder keeps an index past the last list in range. The reference points into this
    // frame, so it is valid only while the frame lives.
    const std::string &GetSignalList(int index) const override { return cLists[index % kSignalLists]; }
    const std::string &GetFirstSignal(int index) const override { return cFirst[index % kSignalLists]; }
    bool IsInNameList(const std::string &name, int) const override { return name == "REGA" || name == "PORTB"; }
    const std::string &GetProgramLabels() const override { return cLabels; }
    bool IsProgramLabel(const std::string &text) const override { return text == "main"; }
    // Type and width are written only when the result is true. The dot test comes before the
    // register names, so "REGA.3" gives type 101, while "PC", though offered in the lists, has no
    // type here.
    bool GetSignalType(const std::string &name, uint32_t &type, uint32_t &width) override
    {
        if (name == "RB0")
            return type = 6, width = 1, true;
        if (name.find('.') != std::string::npos)
            return type = 101, width = 8, true;
        if (name == "REGA" || name == "PORTB")
            return type = 1, width = 8, true;
        return false;
    }
    bool ValidateSignalValue(const std::string &, std::string &) override { return false; }
    void ClampPcValue(std::string &value) override { FormatHexDigits(value, 3); }
    bool IsLabelInUse(const std::string &, int) override { return false; }
    bool ValidateLabel(std::string &) override { return true; }
    bool GetProjectDirectory(std::string &) override { return false; }
    kp::ui::Window *GetFrameWindow() const override { return cWindow; }

private:
    kp::ui::Window *cWindow;
    std::string cLists[kSignalLists];
    std::string cFirst[kSignalLists];
    // Holds the same single label that IsProgramLabel accepts.
    std::string cLabels = "|main|";
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const kFormats[] = {"v1.00.01", "v1.10.00", "v1.20.00", "v1.20.50", "v1.30.00"};
    // Both selector bytes must be present; an input of exactly two bytes loads an empty section.
    if (size < 2)
        return 0;
    // Static, because the service is handed over by pointer and stays registered until the end of
    // the call.
    static Boxes boxes;
    kp::ui::resetUi();
    kp::ui::setMessageBoxService(&boxes);
    kp::ui::DialogTemplate host;
    host.cx = 400;
    host.cy = 220;
    kp::ui::Dialog *window = kp::ui::createModeless(host, nullptr, {});
    Frame frame(window);
    {
        // This block destroys the pages before the simulator they were given, and both before
        // resetUi below clears the window they were created in.
        kp::com::ComPtr<StandInSimulator> simulator = StandInSimulator::create();
        PageList pages = MakeBuilderPages(frame, simulator.get());
        CStimPage &page = *pages[data[0] % pages.size()];
        if (page.Create(window)) {
            page.SetStimCtrl(simulator.get());
            std::istringstream in(std::string(reinterpret_cast<const char *>(data + 2), size - 2));
            page.LoadWorkbookSection(in, kFormats[data[1] % 5]);
            std::ostringstream out;
            page.SaveWorkbookSection(out);
            // Appends to the stream that already holds the saved section; nothing reads it back.
            page.GenerateScl(out, 1);
            SharedLabels labels;
            page.CollectPcLabels(labels);
            page.RefreshLabelLists();
            // Deleting and clearing come last, so that saving, generating and label collection
            // work on the rows as loaded.
            page.DeleteRow();
            page.ClearPage();
        }
    }
    kp::ui::resetUi();
    kp::ui::setMessageBoxService(nullptr);
    return 0;
}
