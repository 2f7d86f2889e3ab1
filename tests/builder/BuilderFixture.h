#ifndef KY_TEST_BUILDERFIXTURE_H
#define KY_TEST_BUILDERFIXTURE_H

// A builder frame on the stand-in IDE and simulator, its five pages
// replaced by small recording pages whose content a test sets.

#include "StandInIde.h"
#include "StandInSimulator.h"
#include "WavequillDlg.h"

#include "kyplat/PlatformFixture.h"
#include "support/RunProgram.h"

#include "com/ComPtr.h"
#include "sys/Clock.h"
#include "ui/Dialog.h"
#include "ui/FakeClock.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kytest {

// What a recording page holds and what was done to it.
struct PageState
{
    std::string header;      // its workbook section's header line
    bool content = false;    // CanGenerate
    std::vector<std::string> lines; // written after the header, before "&"
    std::vector<std::string> loaded; // read from its section
    std::vector<std::string> formats; // the format of every LoadWorkbookSection
    int sectionsFound = 0;
    std::set<std::string> pcLabels;
    std::set<std::string> rowLabels; // FindLabel answers true for these
    std::string scl;                 // GenerateScl's text at level 1
    int clears = 0;
    int deletes = 0;
    int hides = 0;
    int refreshes = 0;
    int stimCtrlSets = 0;
    ky::stim::IStimCtrl *stimCtrl = nullptr;
    kp::ui::Window *window = nullptr;
};

class RecordingPage : public ky::stim::CStimPage
{
public:
    RecordingPage(std::shared_ptr<PageState> state, std::string caption);
    ~RecordingPage() override;
    bool Create(kp::ui::Window *parent) override;
    kp::ui::Window *GetWindow() const override { return cState->window; }
    void SetStimCtrl(ky::stim::IStimCtrl *stimCtrl) override;
    bool CanGenerate() override { return cState->content; }
    void DeleteRow() override { ++cState->deletes; }
    void ClearPage() override;
    void HideTips() override { ++cState->hides; }
    void SaveWorkbookSection(std::ostream &out) override;
    void LoadWorkbookSection(std::istream &in, const std::string &formatVersion) override;
    void GenerateScl(std::ostream &out, int level) override;
    void CollectPcLabels(ky::stim::SharedLabels &labels) override;
    void RefreshLabelLists() override { ++cState->refreshes; }
    bool FindLabel(const std::string &label, int skipRow) override;

private:
    std::shared_ptr<PageState> cState;
    std::string cCaption;
};

class BuilderTest : public ::testing::Test
{
protected:
    BuilderTest();
    ~BuilderTest() override;

    // Creates the frame; with `activate` also its window, then the host's
    // calls AttachHost, UpdateDevice, Initialize and SetCloseCallback.
    void make(bool activate = true, bool initialize = true);
    void activate();
    void initialize();
    // Takes the window down and releases the frame.
    void release();

    ky::stim::CWavequillDlg &dlg() { return *cDlg; }
    PageState &page(size_t index) { return *cPages[index]; }
    // Clicks a button of dialog 1211.
    void click(int id);
    // Sets the content of every page (so the save question is asked).
    void giveContent(size_t index = 0);
    std::string writeWorkbook(const std::string &name, const std::string &device = "KX100A",
                              const std::string &format = "v1.20.50", const std::string &body = "");

    PlatformRoot cRoot;
    TempDir cDir;
    kp::ui::ScriptedMessageBoxes cBoxes;
    kp::ui::ScriptedFileDialogs cFiles;
    kp::ui::FakeClock cClock{kp::sys::LocalTime{2025, 3, 7, 9, 5, 3, 0, 5}};
    kp::com::ComPtr<ky::stim::StandInSimulator> cSim;
    kp::com::ComPtr<ky::stim::StandInIde> cIde;
    kp::com::ComPtr<ky::stim::WavequillDlg> cDlg;
    std::vector<std::shared_ptr<PageState>> cPages;
    kp::ui::Dialog *cFrame = nullptr;
    int cCallbacks = 0;
    kp::com::ComPtr<ky::stim::ICallback> cCallback;
};

// Answers the first modal loop with a script and what it leaves to do,
// then lets the loop end.
class ModalScript : public kp::ui::ModalDriver
{
public:
    explicit ModalScript(std::function<void(kp::ui::Dialog &)> body) : cBody(std::move(body)) {}
    bool idle(kp::ui::Window &modal) override
    {
        if (cDone)
            return false;
        cDone = true;
        cBody(static_cast<kp::ui::Dialog &>(modal));
        kp::ui::pumpUntilIdle();
        return true;
    }

private:
    std::function<void(kp::ui::Dialog &)> cBody;
    bool cDone = false;
};

// The section lines of a workbook body, each ended by CRLF.
std::string crlf(const std::vector<std::string> &lines);
// Five empty sections in tab order, `clock` lines in the Clock section.
std::string sectionsWithClock(const std::vector<std::string> &clock);

} // namespace kytest

#endif
