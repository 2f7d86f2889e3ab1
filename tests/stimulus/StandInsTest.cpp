// The stand-in simulator and IDE answer as configured, record what they
// were asked and fail where a test tells them to.

#include "StandInIde.h"
#include "StandInSimulator.h"

#include "kyplat/PlatformFixture.h"

#include "com/ErrorInfo.h"
#include "com/TaskMem.h"
#include "com/Text16.h"

#include <gtest/gtest.h>

namespace {

using namespace ky::stim;
using namespace kp::com;

using kytest::takeText;

TEST(StandInSimulator, EnumeratesNamesAndWidthsPerIdType)
{
    ComPtr<StandInSimulator> sim = StandInSimulator::create();
    sim->config().signals[7] = {{"RB0", 1}, {"RB1", 1}};
    sim->config().signals[14] = {{"PORTB", 8}};
    struct Case
    {
        uint32_t idType;
        std::vector<std::string> names;
        std::vector<uint32_t> widths;
    } cases[] = {{7, {"RB0", "RB1"}, {1, 1}}, {14, {"PORTB"}, {8}}, {3, {}, {}}};
    for (const Case &c : cases) {
        ComPtr<IEnumStimSignals> names;
        // Id type 3 has no configured signals and still gives S_OK with an enumerator, which then
        // yields nothing.
        ASSERT_EQ(sim->GetStimNames(c.idType, names.put()), S_OK);
        ASSERT_EQ(names->Reset(), S_OK);
        std::vector<std::string> got;
        std::vector<uint32_t> widths;
        ComPtr<IStimSignal> signal;
        uint32_t fetched = 0;
        // Success alone would not end the loop, since S_FALSE, the usual answer at the end of an
        // enumeration, is also a success code. The fetched count decides.
        while (succeeded(names->Next(1, signal.put(), &fetched)) && fetched == 1) {
            got.push_back(takeText(signal->Name()));
            widths.push_back(signal->BitLen());
        }
        EXPECT_EQ(got, c.names) << c.idType;
        EXPECT_EQ(widths, c.widths) << c.idType;
    }
    // The record holds the simulator's own calls in order. Reset and Next went to the enumerator
    // and do not appear.
    EXPECT_EQ(sim->calls(), (std::vector<std::string>{"GetStimNames(7)", "GetStimNames(14)", "GetStimNames(3)"}));
    EXPECT_EQ(taskMemLiveBlocks(), 0u);
}

TEST(StandInSimulator, AnswersFieldTypesAndReservedWordsAndFailsOnRequest)
{
    ComPtr<StandInSimulator> sim = StandInSimulator::create();
    sim->config().fieldTypes["PORTA.RA"] = {101, 8};
    sim->config().reservedWords = {"wait"};
    std::vector<std::string> logged;
    sim->setLog([&](const std::string &line) { logged.push_back(line); });

    uint32_t type = 0, width = 0;
    EXPECT_EQ(sim->GetSFRFieldType(toUtf16("PORTA.RA").data(), &type, &width), S_OK);
    EXPECT_EQ(type, 101u);
    EXPECT_EQ(width, 8u);
    // A field that is not configured is an error here, unlike an unknown reserved word below,
    // which gives S_OK and 0.
    EXPECT_EQ(sim->GetSFRFieldType(toUtf16("PORTZ").data(), &type, &width), E_FAIL);
    int32_t reserved = 0;
    EXPECT_EQ(sim->IsSCLReservedWord(toUtf16("wait").data(), &reserved), S_OK);
    EXPECT_EQ(reserved, 1);
    EXPECT_EQ(sim->IsSCLReservedWord(toUtf16("main").data(), &reserved), S_OK);
    EXPECT_EQ(reserved, 0);

    EXPECT_EQ(sim->AttachSCL(toUtf16("/p/a.scl").data()), S_OK);
    EXPECT_EQ(sim->attached(), "/p/a.scl");
    // Set after AttachSCL has succeeded, to show that the switches act on an object already in
    // use.
    sim->config().failing = {"AppendSCL", "GetStimNames"};
    EXPECT_EQ(sim->AppendSCL(toUtf16("testbench").data()), E_FAIL);
    // A refused append must leave nothing behind in the appended texts.
    EXPECT_TRUE(sim->appended().empty());
    ComPtr<IEnumStimSignals> names;
    EXPECT_EQ(sim->GetStimNames(7, names.put()), E_FAIL);
    EXPECT_FALSE(names);
    EXPECT_EQ(logged.size(), sim->calls().size());
    // A call that fails is recorded and logged like one that succeeds.
    EXPECT_EQ(logged.back(), "GetStimNames(7)");
}

TEST(StandInIde, HandsOutDeviceProjectAndSymbols)
{
    ComPtr<StandInIde> ide = StandInIde::create();
    ide->config().deviceName = "KX100A";
    ide->config().properties = {{4, 0}, {5, 0x7FF}, {67, 4}, {93, 1}};
    ide->config().projectFolder = "/u/proj";
    ide->config().symbols = {"main", "loop"};
    {
        // The enclosing block releases these interface pointers before the live blocks are counted
        // at the end.
        ComPtr<IHostDevice> device;
        ASSERT_EQ(ide->GetDevice(device.put()), S_OK);
        char16_t *name = nullptr;
        ASSERT_EQ(device->GetName(&name), S_OK);
        EXPECT_EQ(takeText(name), "KX100A");
        int32_t value = 0;
        EXPECT_EQ(device->GetProperty(5, &value), S_OK);
        EXPECT_EQ(value, 0x7FF);
        // Property 12 is not configured and has to fail instead of reading as 0, because 0 is a
        // real value: property 4 is set to it above.
        EXPECT_EQ(device->GetProperty(12, &value), E_FAIL);
        ComPtr<IHostServices> asServices;
        EXPECT_EQ(device.as(asServices), E_NOINTERFACE) << "the device has no identity of its own";

        ComPtr<IHostProject> project;
        ASSERT_EQ(ide->GetProject(project.put()), S_OK);
        char16_t *folder = nullptr;
        ASSERT_EQ(project->GetDirectory(&folder), S_OK);
        EXPECT_EQ(takeText(folder), "/u/proj");

        ComPtr<IUnknown> source;
        // The symbol source arrives as a plain IUnknown and has to be queried for ISymbolProvider
        // before symbols can be listed.
        ASSERT_EQ(ide->GetSymbolSource(source.put()), S_OK);
        ComPtr<ISymbolProvider> provider;
        ASSERT_EQ(source.as(provider), S_OK);
        ComPtr<IEnumProgramSymbols> symbols;
        ASSERT_EQ(provider->EnumSymbols(0, 0, symbols.put()), S_OK);
        std::vector<std::string> names;
        ComPtr<IProgramSymbol> symbol;
        uint32_t fetched = 0;
        while (symbols->Next(1, symbol.put(), &fetched) == S_OK)
            names.push_back(takeText(symbol->Name()));
        EXPECT_EQ(names, (std::vector<std::string>{"main", "loop"}));
    }
    EXPECT_EQ(taskMemLiveBlocks(), 0u);
}

TEST(StandInIde, FailureSwitchesAndRecords)
{
    ComPtr<StandInIde> ide = StandInIde::create();
    ComPtr<IHostDevice> device;
    EXPECT_EQ(ide->GetDevice(device.put()), E_FAIL) << "no device selected";
    ide->config().deviceName = "KX100A";
    ide->config().failing = {"GetDirectory", "Notify"};
    ComPtr<IHostProject> project;
    // Getting the project still works, because the switch names GetDirectory, a method of the
    // project object.
    ASSERT_EQ(ide->GetProject(project.put()), S_OK);
    char16_t *folder = nullptr;
    EXPECT_EQ(project->GetDirectory(&folder), E_FAIL);
    EXPECT_EQ(ide->Notify(0), E_FAIL);
    // The failed Notify is not counted as a notification.
    EXPECT_EQ(ide->notifications(), 0);

    EXPECT_EQ(ide->SetToolWindowTitle(nullptr, toUtf16("c:\\...\\x.wqk").data()), S_OK);
    EXPECT_EQ(ide->titles(), (std::vector<std::string>{"c:\\...\\x.wqk"}));
    kp::ui::WINDOWPLACEMENT placement;
    EXPECT_EQ(ide->GetPlacement(nullptr, &placement, 0), S_OK);
    // 44 bytes is the size of a Win32 WINDOWPLACEMENT: three 4-byte fields, two 8-byte points and
    // a 16-byte rectangle, 12 + 16 + 16.
    EXPECT_EQ(placement.length, 44u);
    int removed = 0;
    ide->onRemove([&](IToolWindow *) { ++removed; });
    EXPECT_EQ(ide->RemoveToolWindow(nullptr), S_OK);
    EXPECT_EQ(removed, 1);
    // The first entry is the GetDevice call that failed for want of a device.
    EXPECT_EQ(ide->calls().front(), "GetDevice()");
    EXPECT_EQ(ide->calls().back(), "RemoveToolWindow()");
}

} // namespace
