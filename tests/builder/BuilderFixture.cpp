#include "BuilderFixture.h"

#include "PlainObject.h"

#include "TextLine.h"

#include "stimulus/CountingCallback.h"

#include "ui/Ui.h"

namespace kytest {

using namespace ky::stim;
using namespace kp::com;

namespace {

const char *const kHeaders[] = {"## PINREGACTIONS", "## ADVPINREGACTIONS", "## CLOCK", "## STIMULUSFILE",
                                "## RESPONSEFILE"};
const char *const kCaptions[] = {"Pin / Register Actions", "Advanced Pin / Register", "Clock Stimulus",
                                 "Register Injection", "Register Trace"};

} // namespace

RecordingPage::RecordingPage(std::shared_ptr<PageState> state, std::string caption)
    : cState(std::move(state)), cCaption(std::move(caption))
{
}

RecordingPage::~RecordingPage()
{
    if (cState->window && kp::ui::isWindow(cState->window))
        kp::ui::destroyWindow(cState->window);
    cState->window = nullptr;
}

bool RecordingPage::Create(kp::ui::Window *parent)
{
    kp::ui::DialogTemplate page;
    page.caption = cCaption;
    page.cx = 360;
    page.cy = 180;
    page.style = kp::ui::WS_CHILD | kp::ui::WS_CAPTION;
    page.items = {{100, kp::ui::ControlKind::Edit, "", 4, 4, 100, 12, kp::ui::WS_TABSTOP, "", ""},
                  {101, kp::ui::ControlKind::Edit, "", 4, 20, 100, 12, kp::ui::WS_TABSTOP, "", ""}};
    cState->window = kp::ui::createModeless(page, parent, {});
    return cState->window != nullptr;
}

void RecordingPage::SetStimCtrl(IStimCtrl *stimCtrl)
{
    cState->stimCtrl = stimCtrl;
    ++cState->stimCtrlSets;
}

void RecordingPage::ClearPage()
{
    ++cState->clears;
    cState->content = false;
}

void RecordingPage::SaveWorkbookSection(std::ostream &out)
{
    out << cState->header << "\n";
    for (const std::string &line : cState->lines)
        out << line << "\n";
    out << "&\n";
}

void RecordingPage::LoadWorkbookSection(std::istream &in, const std::string &formatVersion)
{
    cState->formats.push_back(formatVersion);
    std::string line;
    while (ReadTextLine(in, line) && line != cState->header) {
    }
    if (line != cState->header)
        return;
    ++cState->sectionsFound;
    cState->loaded.clear();
    while (ReadTextLine(in, line) && line != "&")
        cState->loaded.push_back(line);
    cState->content = !cState->loaded.empty();
}

void RecordingPage::GenerateScl(std::ostream &out, int level)
{
    EXPECT_EQ(level, 1);
    out << cState->scl;
}

void RecordingPage::CollectPcLabels(SharedLabels &labels)
{
    labels.insert(cState->pcLabels.begin(), cState->pcLabels.end());
}

bool RecordingPage::FindLabel(const std::string &label, int skipRow)
{
    EXPECT_EQ(skipRow, -1);
    return cState->rowLabels.count(label) > 0;
}

BuilderTest::BuilderTest() : cBoxes([](const std::string &what) { ADD_FAILURE() << what; })
{
    kp::ui::resetUi();
    kp::ui::setMessageBoxService(&cBoxes);
    kp::ui::setFileDialogService(&cFiles);
    cSim = StandInSimulator::create();
    cIde = StandInIde::create();
    SimulatorConfig &sim = cSim->config();
    sim.signals[6] = {{"RB0", 1}, {"RB1", 1}, {"RB4", 1}};
    sim.signals[7] = {{"RB0", 1}, {"RB1", 1}, {"RA1", 1}};
    sim.signals[0] = {{"REGA", 8}, {"REGC", 8}};
    sim.signals[16] = {{"PORTB", 8}};
    sim.fieldTypes = {{"PORTA", {1, 8}}, {"PORTB", {1, 8}}, {"REGA", {1, 8}}, {"WREG16", {1, 16}},
                      {"PORTB.RB", {101, 8}}, {"PORTA.RA", {101, 8}}, {"REGA.F4", {101, 4}}, {"REGA.B0", {100, 1}}};
    sim.reservedWords = {"process"};
    IdeConfig &ide = cIde->config();
    ide.deviceName = "KX100A";
    ide.properties = {{93, 1}, {4, 0}, {5, 0x7FF}};
    ide.symbols = {"main", "loop"};
    ide.projectFolder = cDir.path();
    for (size_t i = 0; i < 5; ++i) {
        cPages.push_back(std::make_shared<PageState>());
        cPages.back()->header = kHeaders[i];
    }
}

BuilderTest::~BuilderTest()
{
    release();
    kp::ui::setMessageBoxService(nullptr);
    kp::ui::setFileDialogService(nullptr);
    kp::ui::setModalDriver(nullptr);
    kp::ui::resetUi();
    EXPECT_EQ(cBoxes.pending(), 0u) << "an expected message box never came";
}

void BuilderTest::make(bool withWindow, bool withInitialize)
{
    std::vector<std::shared_ptr<PageState>> states = cPages;
    cDlg = WavequillDlg::create([states](CPageFrame &, IStimCtrl *) {
        PageList pages;
        for (size_t i = 0; i < states.size(); ++i)
            pages.push_back(std::make_unique<RecordingPage>(states[i], kCaptions[i]));
        return pages;
    });
    if (withWindow)
        activate();
    EXPECT_EQ(cDlg->AttachHost(static_cast<IHostServices *>(cIde.get())), S_OK);
    EXPECT_EQ(cDlg->UpdateDevice(), S_OK);
    if (withInitialize)
        initialize();
}

void BuilderTest::activate()
{
    if (!cFrame) {
        kp::ui::DialogTemplate frame;
        frame.caption = "host";
        frame.cx = 420;
        frame.cy = 260;
        frame.style = kp::ui::WS_CAPTION | kp::ui::WS_THICKFRAME | kp::ui::WS_MAXIMIZEBOX;
        cFrame = kp::ui::createModeless(frame, nullptr, {});
    }
    const kp::com::RECT position{0, 0, 620, 420};
    kp::ui::Window *window = nullptr;
    ASSERT_EQ(cDlg->Activate(cFrame, &position, &window), S_OK);
    ASSERT_EQ(window, cDlg->dialog());
}

void BuilderTest::initialize()
{
    EXPECT_EQ(cDlg->Initialize(static_cast<IHostServices *>(cIde.get()), cSim.get()), S_OK);
    cCallback = CountingCallback::create(&cCallbacks);
    EXPECT_EQ(cDlg->SetCloseCallback(cCallback.get()), S_OK);
}

void BuilderTest::release()
{
    if (cDlg) {
        cDlg->Deactivate();
        cDlg = nullptr;
    }
    // The host's end of the session: it forgets the event sinks it holds.
    if (cIde)
        cIde->dropSinks();
    if (cFrame && kp::ui::isWindow(cFrame))
        kp::ui::destroyWindow(cFrame);
    cFrame = nullptr;
}

void BuilderTest::click(int id)
{
    ASSERT_NE(cDlg->dialog(), nullptr);
    kp::ui::Window *button = cDlg->dialog()->item(id);
    cDlg->dialog()->send(kp::ui::WM_COMMAND, kp::ui::makeWParam(static_cast<uint32_t>(id), kp::ui::BN_CLICKED),
                         reinterpret_cast<kp::ui::LPARAM>(button));
    kp::ui::pumpUntilIdle();
}

void BuilderTest::giveContent(size_t index)
{
    cPages[index]->content = true;
    cPages[index]->lines = {"x"};
}

std::string BuilderTest::writeWorkbook(const std::string &name, const std::string &device, const std::string &format,
                                       const std::string &body)
{
    const std::string path = cDir.file(name);
    writeFile(path, crlf({"## Wavequill Setup File: Do not edit!!", "## VERSION: 1.0.0.1", "## FORMAT:  " + format,
                          "## DEVICE:  " + device, ""}) +
                        body);
    return path;
}

std::string sectionsWithClock(const std::vector<std::string> &clock)
{
    std::vector<std::string> lines = {"## PINREGACTIONS", "&", "## ADVPINREGACTIONS", "&", "## CLOCK"};
    lines.insert(lines.end(), clock.begin(), clock.end());
    lines.insert(lines.end(), {"&", "## STIMULUSFILE", "&", "## RESPONSEFILE", "&"});
    return crlf(lines);
}

std::string crlf(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace kytest
