/*
 * Lets a test build one page, feed it a workbook section as text and read back its generated and
 * saved text. The state is shared through two places: the simulator's config, which the fixture
 * fills and the frame reads for signal types, and the frame's own lists, labels and project
 * folder, which a test sets as it needs them. A page has to be made before anything is loaded,
 * saved or generated, because those helpers work on the page made last. At the end of a test the
 * page goes first, then the UI is reset, and scripted boxes that never appeared count as failures.
 */
#ifndef KY_TEST_BUILDER_PAGEFIXTURE_H
#define KY_TEST_BUILDER_PAGEFIXTURE_H

// A page of the builder on its own: a small frame that answers the page
// services from a stand-in simulator, a top-level window to hold the page,
// and message boxes and file dialogs answered by script.

#include "PageFrame.h"
#include "StandInSimulator.h"
#include "StimPage.h"

#include "ui/Dialog.h"
#include "ui/Services.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kytest {

class FakeFrame : public ky::stim::CPageFrame
{
public:
    // The simulator is held by reference and must outlive the frame. List indexes run from 0 to 8,
    // and nothing checks them.
    explicit FakeFrame(ky::stim::StandInSimulatorImpl &simulator) : cSimulator(simulator) { cLists.resize(9); }

    // Signal list `index` as the frame fills it from GetStimNames.
    void setList(int index, std::vector<std::string> names)
    {
        std::string joined;
        for (const std::string &name : names)
            joined += (joined.empty() ? "" : "|") + name;
        cLists[static_cast<size_t>(index)] = joined;
        // GetFirstSignal looks this map up with at(), so asking for a list that was never set
        // throws, while GetSignalList gives an empty string for it.
        cFirst[index] = names.empty() ? "" : names.front();
    }
    void setLabels(const std::vector<std::string> &labels)
    {
        // The text starts and ends with a bar, as in "|main|", so IsProgramLabel can search for
        // "|main|" and match whole labels only. With no labels it is a single "|", which matches
        // nothing.
        cLabels = "|";
        for (const std::string &label : labels)
            cLabels += label + "|";
    }

    const std::string &GetSignalList(int index) const override { return cLists[static_cast<size_t>(index)]; }
    const std::string &GetFirstSignal(int index) const override { return cFirst.at(index); }
    bool IsInNameList(const std::string &name, int index) const override
    {
        // Bars are put round both sides so that a part of a name does not match: "RB" is not found
        // in "|RB0|RB1|", but "RB1" is, even as the last entry.
        return ("|" + cLists[static_cast<size_t>(index)] + "|").find("|" + name + "|") != std::string::npos;
    }
    const std::string &GetProgramLabels() const override { return cLabels; }
    bool IsProgramLabel(const std::string &text) const override
    {
        return cLabels.find("|" + text + "|") != std::string::npos;
    }
    bool GetSignalType(const std::string &name, uint32_t &type, uint32_t &width) override
    {
        // Only list 6 is searched for pins, so RA1, which the fixture puts in list 7 alone, has no
        // type here. Other names, dotted ones included, are looked up in fieldTypes; on failure
        // type and width are left as they were.
        for (const auto &signal : cSimulator.config().signals[6])
            if (signal.name == name && name.find('.') == std::string::npos) {
                type = 6, width = 1;
                return true;
            }
        const auto found = cSimulator.config().fieldTypes.find(name);
        if (found == cSimulator.config().fieldTypes.end())
            return false;
        type = found->second.first, width = found->second.second;
        return true;
    }
    bool ValidateSignalValue(const std::string &, std::string &value) override
    {
        // A lone "x" becomes "X" and every other value stays as typed; the result is false in both
        // cases.
        if (value == "x")
            value = "X";
        return false;
    }
    void ClampPcValue(std::string &value) override
    {
        if (IsProgramLabel(value))
            return;
        char text[16];
        // A program label is kept as it is. Other text is read as hex and cut to its low 12 bits,
        // so "1FFF" becomes "FFF", "5" becomes "005" and text with no hex digits becomes "000".
        std::snprintf(text, sizeof text, "%03lX", std::strtoul(value.c_str(), nullptr, 16) & 0xFFFul);
        value = text;
    }
    // The second argument is ignored: a label is in use exactly when the test has put it into
    // cUsedLabels.
    bool IsLabelInUse(const std::string &label, int) override { return cUsedLabels.count(label) > 0; }
    bool ValidateLabel(std::string &label) override
    {
        // Only the first character is checked, and the label is never rewritten. A test that types
        // a refused label has to expect this box beforehand, or the fixture's handler reports it
        // as unexpected.
        if (label.empty() || !std::isalpha(static_cast<unsigned char>(label[0]))) {
            kp::ui::messageBox(nullptr, "A label must start with an alphabetic character.", kCaption,
                               kp::ui::MB_OK | kp::ui::MB_ICONERROR);
            return false;
        }
        return true;
    }
    bool GetProjectDirectory(std::string &folder) override
    {
        folder = cProject;
        return !cProject.empty();
    }
    kp::ui::Window *GetFrameWindow() const override { return cWindow; }

    std::set<std::string> cUsedLabels;
    std::string cProject;
    kp::ui::Window *cWindow = nullptr;

private:
    ky::stim::StandInSimulatorImpl &cSimulator;
    std::vector<std::string> cLists;
    std::map<int, std::string> cFirst;
    std::string cLabels = "|";
};

// The device of the builder's cases: pins RB0 RB1 RB2 RB4 RC2 (id 6) and
// RB0 RB1 RB4 RA1 RC2 (id 7), registers PORTA PORTB REGA REGC (type 1,
// 8 bits) and the fields PORTA.RA PORTB.RB (101, 8 bits).
class PageTest : public ::testing::Test
{
protected:
    PageTest()
        : cSimulator(ky::stim::StandInSimulator::create()),
          cBoxes([this](const std::string &what) { ADD_FAILURE() << "unexpected box: " << what; })
    {
        kp::ui::resetUi();
        kp::ui::setMessageBoxService(&cBoxes);
        kp::ui::setFileDialogService(&cFiles);
        auto &config = cSimulator->config();
        // List 6 is also what FakeFrame::GetSignalType searches, so these five pins get type 6 and
        // width 1. The frame's own signal lists stay empty until a test calls setList.
        for (const char *pin : {"RB0", "RB1", "RB2", "RB4", "RC2"})
            config.signals[6].push_back({pin, 1});
        for (const char *pin : {"RB0", "RB1", "RB4", "RA1", "RC2"})
            config.signals[7].push_back({pin, 1});
        for (const char *reg : {"PORTA", "PORTB", "REGA", "REGC"})
            config.fieldTypes[reg] = {1, 8};
        config.fieldTypes["PORTA.RA"] = {101, 8};
        config.fieldTypes["PORTB.RB"] = {101, 8};
        kp::ui::DialogTemplate host;
        host.caption = "Ordenmark";
        host.cx = 400;
        host.cy = 220;
        cHost = kp::ui::createModeless(host, nullptr, {});
        cFrame = std::make_unique<FakeFrame>(*cSimulator.get());
        cFrame->cWindow = cHost;
    }
    ~PageTest() override
    {
        // The page is destroyed while its frame, simulator and host window still exist, since it
        // was created with all three.
        cPage.reset();
        kp::ui::resetUi();
        kp::ui::setMessageBoxService(nullptr);
        kp::ui::setFileDialogService(nullptr);
        EXPECT_EQ(cBoxes.pending(), 0u);
    }

    template <class Page, class... Args>
    Page &make(Args &&...args)
    {
        // A second call builds the new page while the old one is still alive; the assignment to
        // cPage then destroys the old one, and references returned earlier must not be used any
        // more.
        auto page = std::make_unique<Page>(*cFrame, std::forward<Args>(args)...);
        Page &raw = *page;
        EXPECT_TRUE(page->Create(cHost));
        page->SetStimCtrl(cSimulator.get());
        cPage = std::move(page);
        return raw;
    }

    std::string generate(int level = 1)
    {
        std::ostringstream out;
        cPage->GenerateScl(out, level);
        return out.str();
    }
    std::string save()
    {
        std::ostringstream out;
        cPage->SaveWorkbookSection(out);
        return out.str();
    }
    void load(const std::string &text, const std::string &format = "v1.20.50")
    {
        std::istringstream in(text);
        cPage->LoadWorkbookSection(in, format);
    }

    // Members are destroyed in reverse order, so the simulator outlives cFrame, which holds a
    // reference to it.
    kp::com::ComPtr<ky::stim::StandInSimulator> cSimulator;
    kp::ui::ScriptedMessageBoxes cBoxes;
    kp::ui::ScriptedFileDialogs cFiles;
    kp::ui::Dialog *cHost = nullptr;
    std::unique_ptr<FakeFrame> cFrame;
    std::unique_ptr<ky::stim::CStimPage> cPage;
};

// Lines joined with "\n", each ended by one.
inline std::string lines(std::initializer_list<const char *> list)
{
    std::string text;
    // An empty entry gives a blank line: {"a", ""} becomes "a\n\n".
    for (const char *line : list)
        text += std::string(line) + "\n";
    return text;
}

} // namespace kytest

#endif
