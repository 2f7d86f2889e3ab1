// The module Wavequill.so: self-registration (class, ProgIDs, type
// library, module information with its signature) and a whole host
// session through the registry, after which the module may go.

#include "ComponentHost.h"
#include "ModuleVersion.h"

#include "stimulus/ModuleChecks.h"
#include "support/RunProgram.h"

#include "com/Control.h"
#include "com/TaskMem.h"
#include "com/TypeLib.h"
#include "reg/Registry.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace ky::stim;
using namespace kp::com;
using kp::reg::Root;

// Relative to ClassesRoot, while the key below is relative to LocalMachine. Registering must
// create both and unregistering must remove both.
const std::string kClsidKey = "CLSID\\{405B2D7A-6544-4D42-85DB-0D128009656F}";
const std::string kAboutKey = "SOFTWARE\\Tessovar\\Kyrandel IDE\\ProcAbout\\Wavequill";

using kytest::registryValue;

// Registers a private copy of the module in a temporary platform, then checks the keys it writes,
// a full host session started from those keys, and the type library it carries.
class ModuleTest : public ::testing::Test
{
protected:
    ModuleTest()
    {
        // The UI state is shared by the whole process, so it is reset before and after each test
        // to keep one from seeing another's windows.
        kp::ui::resetUi();
        // A copy of its own, so a signature file can lie beside it.
        std::filesystem::copy_file(kytest::binPath("Wavequill.so"), cModule);
    }
    // The body runs before the members are destroyed, so the UI is reset while the platform and
    // the folder still exist.
    ~ModuleTest() override { kp::ui::resetUi(); }

    TemporaryPlatform cPlatform;
    kytest::TempDir cDir;
    // Declared after cDir because its initializer uses it; members are initialized in the order of
    // declaration. The copy in the constructor relies on both.
    std::string cModule = cDir.file("Wavequill.so");
};

TEST_F(ModuleTest, RegisteringWritesTheKeysAndUnregisteringRemovesThem)
{
    // The length is given explicitly because the second byte is zero: without it the string would
    // end after one byte, and the test would miss a signature cut at a zero.
    kytest::writeFile(cDir.file("Wavequill.sig"), std::string("\x01\x00\xFF", 3));
    ASSERT_EQ(registerModule(cModule), S_OK);
    const std::string clsid = "{405B2D7A-6544-4D42-85DB-0D128009656F}";
    EXPECT_EQ(registryValue(Root::ClassesRoot, "Wavequill.WavequillDlg.1\\CLSID", ""), clsid);
    EXPECT_EQ(registryValue(Root::ClassesRoot, "Wavequill.WavequillDlg\\CLSID", ""), clsid);
    // CurVer leads from the ProgID without a version to the current one, so both names reach the
    // same class.
    EXPECT_EQ(registryValue(Root::ClassesRoot, "Wavequill.WavequillDlg\\CurVer", ""), "Wavequill.WavequillDlg.1");
    EXPECT_EQ(registryValue(Root::ClassesRoot, kClsidKey, ""), "WavequillDlg Class");
    EXPECT_EQ(registryValue(Root::ClassesRoot, kClsidKey + "\\ProgID", ""), "Wavequill.WavequillDlg.1");
    EXPECT_EQ(registryValue(Root::ClassesRoot, kClsidKey + "\\VersionIndependentProgID", ""), "Wavequill.WavequillDlg");
    // The path must be that of the copy that was registered, not of the module it was copied from.
    EXPECT_EQ(registryValue(Root::ClassesRoot, kClsidKey + "\\InprocServer32", ""), cModule);
    EXPECT_EQ(registryValue(Root::ClassesRoot, kClsidKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(registryValue(Root::ClassesRoot, kClsidKey + "\\TypeLib", ""), "{982B7B03-0D51-11D7-B63C-0050DA647FA2}");
    EXPECT_EQ(registryValue(Root::ClassesRoot, "TypeLib\\{982B7B03-0D51-11D7-B63C-0050DA647FA2}\\1.0", ""),
              "Wavequill 1.0 Type Library");
    EXPECT_EQ(registryValue(Root::LocalMachine, kAboutKey, "ModulePath"), cModule);
    EXPECT_EQ(registryValue(Root::LocalMachine, kAboutKey, "FileVersion"), "1, 0, 0, 1");
    EXPECT_EQ(registryValue(Root::LocalMachine, kAboutKey, "ProductVersion"), "1, 0, 0, 1");
    EXPECT_EQ(registryValue(Root::LocalMachine, kAboutKey, "Signature"), std::string("\x01\x00\xFF", 3));

    // Without the signature file a new registration writes none.
    std::filesystem::remove(cDir.file("Wavequill.sig"));
    ASSERT_EQ(registerModule(cModule), S_OK);
    // The keys of the first registration are still there, so registering again must also get rid
    // of the old three bytes.
    EXPECT_EQ(registryValue(Root::LocalMachine, kAboutKey, "Signature"), "<none>");

    // With true as its second argument, registerModule unregisters.
    ASSERT_EQ(registerModule(cModule, true), S_OK);
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, kClsidKey), kp::reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, "Wavequill.WavequillDlg.1"), kp::reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, "Wavequill.WavequillDlg"), kp::reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kp::reg::openKey(Root::LocalMachine, kAboutKey), kp::reg::ERROR_FILE_NOT_FOUND);
    // Only the module's own keys may go. The CLSID key is shared by all classes, and deleting it
    // would unregister every other component.
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, "CLSID"), kp::reg::ERROR_SUCCESS);
}

TEST_F(ModuleTest, AHostSessionThroughTheRegistryLeavesNoTrace)
{
    ASSERT_EQ(registerModule(cModule), S_OK);
    {
        ComponentHost host;
        // Device, symbols and signals are set before the control is created, so they are in place
        // whenever it asks for them.
        host.ide().config().deviceName = "KX100A";
        host.ide().config().symbols = {"main"};
        host.simulator().config().signals[0] = {{"REGA", 8}};
        // The class is found through its ProgID, so this works only if the registration above
        // wrote usable keys.
        ASSERT_EQ(host.create("Wavequill.WavequillDlg.1"), S_OK);
        ASSERT_EQ(host.activate("Ordenmark"), S_OK);
        // The host is attached first, because the calls that follow need it, such as asking for
        // the device.
        EXPECT_EQ(host.attachHost(), S_OK);
        EXPECT_EQ(host.updateDevice(), S_OK);
        EXPECT_EQ(host.initNew(), S_OK);
        EXPECT_EQ(host.initialize(), S_OK);
        EXPECT_EQ(host.setCloseCallback(), S_OK);
        ComPtr<IToolDocument> document = host.as<IToolDocument>();
        ASSERT_TRUE(document);
        char16_t *name = nullptr;
        ASSERT_EQ(document->GetTypeName(&name), S_OK);
        // The caller owns the returned name and has to free it; a forgotten one would show up in
        // liveTaskMemory below.
        CoTaskMemFree(name);
        // This reference has to go before finish(), as a live interface pointer would keep the
        // module from being unloaded.
        document = nullptr;
        kytest::expectStorageClass(host, "{405B2D7A-6544-4D42-85DB-0D128009656F}");
        // The module's version as the builder reads it while it is loaded.
        EXPECT_EQ(ModuleFileVersionText("Wavequill.dll"), "1.0.0.1");
        // Nothing has been defined on the pages, so the close is granted without a question about
        // saving.
        EXPECT_EQ(host.queryClose(), S_OK);
        EXPECT_EQ(host.detachHost(), S_OK);
        const HostEnd end = host.finish();
        // S_OK says that no object or lock of the module is left. S_FALSE would mean that
        // something still holds it.
        EXPECT_EQ(end.canUnloadNow, S_OK);
        EXPECT_EQ(end.liveTaskMemory, 0u);
        // Exactly one callback for the whole session, even though the close was asked for, the
        // host detached and the window ended.
        EXPECT_EQ(end.callbacks, 1);
    }
    // A module that cannot be found gives a readable text instead of an error, so the version can
    // go straight into a generated file's heading.
    EXPECT_EQ(ModuleFileVersionText("NoSuchModule.dll"), "not available");
}

// The type library names the library, the class and every method of its
// interfaces with the help texts the IDE shows.
TEST_F(ModuleTest, TheTypeLibraryDocumentsClassAndMethods)
{
    const TypeLibDoc *library = nullptr;
    ASSERT_EQ(loadTypeLib(cModule, &library), S_OK);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(guidToString(library->libid), "{982B7B03-0D51-11D7-B63C-0050DA647FA2}");
    EXPECT_EQ(library->majorVersion, 1);
    EXPECT_EQ(library->minorVersion, 0);
    // 1033 is 0x0409, the Windows locale id for US English.
    EXPECT_EQ(library->locale, 1033u);
    // An entry gives a type's GUID, a slot, the name and the help text. Slot -1 stands for the
    // library or class itself. Methods count from 3, because slots 0 to 2 belong to IUnknown, so
    // Initialize, the first method of its interface, is 3. An empty help text still requires the
    // method to be found.
    kytest::expectDocumented(*library, {
        {"{982B7B03-0D51-11D7-B63C-0050DA647FA2}", -1, "WAVEQUILLLib", "Wavequill 1.0 Type Library"},
        {"{405B2D7A-6544-4D42-85DB-0D128009656F}", -1, "WavequillDlg", "WavequillDlg Class"},
        {"{9A69B0E9-F31B-4712-B5AD-967BDF646452}", 3, "Initialize", "Create the Wavequill window"},
        {"{9A69B0E9-F31B-4712-B5AD-967BDF646452}", 4, "Close",
         "Call to destroy the Wavequill component.  Call Release in the callback."},
        {"{9A69B0E9-F31B-4712-B5AD-967BDF646452}", 5, "SetCloseCallback",
         "Provide a callback to be called when the Wavequill window is closed"},
        {"{9A69B0E9-F31B-4712-B5AD-967BDF646452}", 6, "SetWorkbookMode", "Set the Workbook Mode for the Wavequill."},
        {"{9A69B0E9-F31B-4712-B5AD-967BDF646452}", 7, "SetWorkbookModeParam",
         "Set the Workbook Mode for the Wavequill w/ Parameter."},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 3, "GetStimNames",
         "Get stimulus names used by a device. What to return depends on idType."},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 4, "AttachSCL", "Attach an SCL file to stimulator."},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 5, "DetachSCL", "Detach an SCL file from the stimulator."},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 6, "AppendSCL", "Append an SCL buffer to the stimulator."},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 7, "IsSCLReservedWord",
         "Check if a string is an SCL reserved word."},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 8, "IsPinOrSFR", "Check if a string is an SFR or Pin for a device."},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 9, "GetSFRFieldType", "Return the type of an SFR field."},
        {"{65463AB4-0D56-11D7-B63C-0050DA647FA2}", 10, "GetSFRType", "Return the type of an SFR."},
        {"{C58D2314-FFF9-4594-96FA-EA31C0F19AAD}", 3, "DoCallback", "Call when the callback event has occurred"},
        {"{27B4C7DD-460C-4510-8465-3FB319E094E1}", 6, "Clone", ""},
        {"{9ADE3A00-1C81-4367-B14C-680AA015EE22}", 4, "BitLen", ""},
    });

    // Slots outside an interface, and types the library lacks, are not there.
    std::string name, help;
    const GUID dialog = makeGuid("{9A69B0E9-F31B-4712-B5AD-967BDF646452}");
    // The dialog interface has the slots 3 to 7, so 8 lies just past its end and 2, an IUnknown
    // slot, just before its start.
    EXPECT_EQ(getDocumentation(*library, dialog, 8, &name, &help), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(getDocumentation(*library, dialog, 2, &name, &help), TYPE_E_ELEMENTNOTFOUND);
    // This GUID differs in a single digit from the interface with GetStimNames, so a lookup that
    // compared only part of it would wrongly succeed.
    EXPECT_EQ(getDocumentation(*library, makeGuid("{65463AB2-0D56-11D7-B63C-0050DA647FA2}"), 3, &name, &help),
              TYPE_E_ELEMENTNOTFOUND);
    // The slot is valid, so the missing name pointer alone causes the error.
    EXPECT_EQ(getDocumentation(*library, dialog, 3, nullptr, &help), E_POINTER);

    // A file that is no module, or a module without a library.
    kytest::writeFile(cDir.file("junk.so"), "not a module");
    EXPECT_EQ(loadTypeLib(cDir.file("junk.so"), &library), TYPE_E_CANTLOADLIBRARY);
    // library still pointed to the first result; a failed load must reset it, so that a caller
    // cannot go on with the old library.
    EXPECT_EQ(library, nullptr);
}

} // namespace
