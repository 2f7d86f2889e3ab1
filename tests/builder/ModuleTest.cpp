// The module Wavequill.so: self-registration (class, ProgIDs, type
// library, module information with its signature) and a whole host
// session through the registry, after which the module may go.

#include "ComponentHost.h"
#include "ModuleVersion.h"

#include "support/RunProgram.h"

#include "com/TaskMem.h"
#include "reg/Registry.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace ky::stim;
using namespace kp::com;
using kp::reg::Root;

const std::string kClsidKey = "CLSID\\{405B2D7A-6544-4D42-85DB-0D128009656F}";
const std::string kAboutKey = "SOFTWARE\\Tessovar\\Kyrandel IDE\\ProcAbout\\Wavequill";

std::string value(Root root, const std::string &key, const std::string &name)
{
    kp::reg::Value found;
    return kp::reg::queryValue(root, key, name, found) == kp::reg::ERROR_SUCCESS ? found.data : "<none>";
}

class ModuleTest : public ::testing::Test
{
protected:
    ModuleTest()
    {
        kp::ui::resetUi();
        // A copy of its own, so a signature file can lie beside it.
        std::filesystem::copy_file(kytest::binPath("Wavequill.so"), cModule);
    }
    ~ModuleTest() override { kp::ui::resetUi(); }

    TemporaryPlatform cPlatform;
    kytest::TempDir cDir;
    std::string cModule = cDir.file("Wavequill.so");
};

TEST_F(ModuleTest, RegisteringWritesTheKeysAndUnregisteringRemovesThem)
{
    kytest::writeFile(cDir.file("Wavequill.sig"), std::string("\x01\x00\xFF", 3));
    ASSERT_EQ(registerModule(cModule), S_OK);
    const std::string clsid = "{405B2D7A-6544-4D42-85DB-0D128009656F}";
    EXPECT_EQ(value(Root::ClassesRoot, "Wavequill.WavequillDlg.1\\CLSID", ""), clsid);
    EXPECT_EQ(value(Root::ClassesRoot, "Wavequill.WavequillDlg\\CLSID", ""), clsid);
    EXPECT_EQ(value(Root::ClassesRoot, "Wavequill.WavequillDlg\\CurVer", ""), "Wavequill.WavequillDlg.1");
    EXPECT_EQ(value(Root::ClassesRoot, kClsidKey, ""), "WavequillDlg Class");
    EXPECT_EQ(value(Root::ClassesRoot, kClsidKey + "\\ProgID", ""), "Wavequill.WavequillDlg.1");
    EXPECT_EQ(value(Root::ClassesRoot, kClsidKey + "\\VersionIndependentProgID", ""), "Wavequill.WavequillDlg");
    EXPECT_EQ(value(Root::ClassesRoot, kClsidKey + "\\InprocServer32", ""), cModule);
    EXPECT_EQ(value(Root::ClassesRoot, kClsidKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(value(Root::ClassesRoot, kClsidKey + "\\TypeLib", ""), "{982B7B03-0D51-11D7-B63C-0050DA647FA2}");
    EXPECT_EQ(value(Root::ClassesRoot, "TypeLib\\{982B7B03-0D51-11D7-B63C-0050DA647FA2}\\1.0", ""),
              "Wavequill 1.0 Type Library");
    EXPECT_EQ(value(Root::LocalMachine, kAboutKey, "ModulePath"), cModule);
    EXPECT_EQ(value(Root::LocalMachine, kAboutKey, "FileVersion"), "1, 0, 0, 1");
    EXPECT_EQ(value(Root::LocalMachine, kAboutKey, "ProductVersion"), "1, 0, 0, 1");
    EXPECT_EQ(value(Root::LocalMachine, kAboutKey, "Signature"), std::string("\x01\x00\xFF", 3));

    // Without the signature file a new registration writes none.
    std::filesystem::remove(cDir.file("Wavequill.sig"));
    ASSERT_EQ(registerModule(cModule), S_OK);
    EXPECT_EQ(value(Root::LocalMachine, kAboutKey, "Signature"), "<none>");

    ASSERT_EQ(registerModule(cModule, true), S_OK);
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, kClsidKey), kp::reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, "Wavequill.WavequillDlg.1"), kp::reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, "Wavequill.WavequillDlg"), kp::reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kp::reg::openKey(Root::LocalMachine, kAboutKey), kp::reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, "CLSID"), kp::reg::ERROR_SUCCESS);
}

TEST_F(ModuleTest, AHostSessionThroughTheRegistryLeavesNoTrace)
{
    ASSERT_EQ(registerModule(cModule), S_OK);
    {
        ComponentHost host;
        host.ide().config().deviceName = "KX100A";
        host.ide().config().symbols = {"main"};
        host.simulator().config().signals[0] = {{"REGA", 8}};
        ASSERT_EQ(host.create("Wavequill.WavequillDlg.1"), S_OK);
        ASSERT_EQ(host.activate("Ordenmark"), S_OK);
        EXPECT_EQ(host.attachHost(), S_OK);
        EXPECT_EQ(host.updateDevice(), S_OK);
        EXPECT_EQ(host.initNew(), S_OK);
        EXPECT_EQ(host.initialize(), S_OK);
        EXPECT_EQ(host.setCloseCallback(), S_OK);
        ComPtr<IToolDocument> document = host.as<IToolDocument>();
        ASSERT_TRUE(document);
        char16_t *name = nullptr;
        ASSERT_EQ(document->GetTypeName(&name), S_OK);
        CoTaskMemFree(name);
        document = nullptr;
        // The module's version as the builder reads it while it is loaded.
        EXPECT_EQ(ModuleFileVersionText("Wavequill.dll"), "1.0.0.1");
        EXPECT_EQ(host.queryClose(), S_OK);
        EXPECT_EQ(host.detachHost(), S_OK);
        const HostEnd end = host.finish();
        EXPECT_EQ(end.canUnloadNow, S_OK);
        EXPECT_EQ(end.liveTaskMemory, 0u);
        EXPECT_EQ(end.callbacks, 1);
    }
    EXPECT_EQ(ModuleFileVersionText("NoSuchModule.dll"), "not available");
}

} // namespace
