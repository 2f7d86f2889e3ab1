// A test-only module registered in a private platform folder, created by
// ProgID, used and released, then unregistered.

#include "PlatformFixture.h"
#include "TestThing.h"

#include "com/Activation.h"
#include "com/ComPtr.h"
#include "com/ErrorInfo.h"
#include "com/Module.h"
#include "com/TaskMem.h"
#include "reg/Registry.h"
#include "sys/VersionInfo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace kp::com;
using kp::reg::Root;

namespace {

// Each test opens the module and looks up its exported functions, whose pointers are good until
// TearDown closes the handle. gtest runs TearDown even when an assertion in SetUp fails, hence the
// null check there.
class Activation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cModulePath = kytest::binPath("kyplat_testmodule.so");
        // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL
        // keeps the module's symbols out of the global lookup.
        cHandle = dlopen(cModulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(cHandle, nullptr) << dlerror();
        cCanUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(cHandle, "DllCanUnloadNow"));
        cRegister = reinterpret_cast<DllRegisterServerFn>(dlsym(cHandle, "DllRegisterServer"));
        cUnregister = reinterpret_cast<DllUnregisterServerFn>(dlsym(cHandle, "DllUnregisterServer"));
        ASSERT_TRUE(cCanUnload && cRegister && cUnregister);
        // The module's lock count is its own, not one shared with the program.
        EXPECT_EQ(dlsym(cHandle, "_ZN2kp3com15moduleLockCountEv"), nullptr);
    }
    void TearDown() override
    {
        CoFreeUnusedLibraries();
        if (cHandle)
            dlclose(cHandle);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so registration and
    // creation both see the private folder.
    kytest::PlatformRoot cRoot;
    std::string cModulePath;
    void *cHandle = nullptr;
    DllCanUnloadNowFn cCanUnload = nullptr;
    DllRegisterServerFn cRegister = nullptr;
    DllUnregisterServerFn cUnregister = nullptr;
};

TEST_F(Activation, CreatedByProgIdUsedAndReleasedLeavesNothingAlive)
{
    // Taken before the test allocates anything, to be compared once its objects and strings are
    // gone.
    const size_t blocks = taskMemLiveBlocks();
    ASSERT_EQ(cRegister(), S_OK);

    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"KyTest.Thing.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kytest::kTestThingClsid);
    std::string path;
    ASSERT_EQ(kp::reg::queryString(Root::ClassesRoot, "CLSID\\" + guidToString(clsid) + "\\InprocServer32", "", path),
              kp::reg::ERROR_SUCCESS);
    EXPECT_EQ(path[0], '/') << "the module registers its absolute path";

    {
        // The inner scope releases thing, support and info before the module is asked again
        // whether it can unload; while thing lives, the answer is S_FALSE.
        ComPtr<kytest::ITestThing> thing;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kytest::ITestThing::cIid, thing.putVoid()),
                  S_OK);
        EXPECT_EQ(cCanUnload(), S_FALSE);
        char16_t *name = nullptr;
        ASSERT_EQ(thing->GetName(&name), S_OK);
        EXPECT_EQ(std::u16string(name), u"Test Thing");
        // The string belongs to the caller; left unfreed, it would raise the block count checked
        // at the end.
        CoTaskMemFree(name);

        kytest::LogCapture log;
        EXPECT_EQ(thing->Fail(1), E_FAIL);
        EXPECT_EQ(thing->Fail(2), E_OUTOFMEMORY);
        // Counted before the third failure, so the two lines are those of Fail(1) and Fail(2).
        EXPECT_EQ(log.lines().size(), 2u);
        EXPECT_EQ(thing->Fail(3), E_INVALIDARG);
        ComPtr<ISupportErrorInfo> support;
        ASSERT_EQ(thing.as(support), S_OK);
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(kytest::ITestThing::cIid), S_OK);
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(IUnknown::cIid), S_FALSE);
        ComPtr<IErrorInfo> info;
        // Fetches the record that Fail(3) left behind with its E_INVALIDARG.
        ASSERT_EQ(GetErrorInfo(info.put()), S_OK);
        char16_t *text = nullptr;
        ASSERT_EQ(info->GetDescription(&text), S_OK);
        EXPECT_EQ(std::u16string(text), u"no such thing");
        CoTaskMemFree(text);

        kp::sys::VersionInfo version;
        // The version data is found under a .dll name, although the loaded file ends in .so.
        ASSERT_TRUE(kp::sys::moduleVersionInfo("kyplat_testmodule.dll", version));
        EXPECT_EQ(version.value("FileVersion"), "1, 2, 3, 4");
        EXPECT_EQ(version.value("ProductVersion"), "1, 2, 0, 0");
        EXPECT_EQ(version.value("ProductName"), "Test Thing");
    }
    EXPECT_EQ(cCanUnload(), S_OK);
    EXPECT_EQ(taskMemLiveBlocks(), blocks);
    EXPECT_EQ(CoFreeUnusedLibraries(), 0u);

    ASSERT_EQ(cUnregister(), S_OK);
    for (const char *key : {"KyTest.Thing.1", "KyTest.Thing", "CLSID\\{3A64D988-96B8-4DD6-BEAB-B7338417102B}",
                            "TypeLib\\{D63A7ACD-8D48-4345-A749-AFCA8600AC4F}"})
        EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, key), kp::reg::ERROR_FILE_NOT_FOUND) << key;
    // Unregistering removes the module's own keys and leaves the parent key that other classes
    // would share.
    EXPECT_EQ(kp::reg::openKey(Root::ClassesRoot, "CLSID"), kp::reg::ERROR_SUCCESS);
    EXPECT_EQ(CLSIDFromProgID(u"KyTest.Thing.1", &clsid), CO_E_CLASSSTRING);
}

TEST_F(Activation, FailuresToCreateSayWhy)
{
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.1", &clsid), CO_E_CLASSSTRING);
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(kytest::kTestThingClsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::cIid,
                               object.putVoid()),
              REGDB_E_CLASSNOTREG);

    ASSERT_EQ(cRegister(), S_OK);
    // The class stays registered but its path now leads nowhere, which gives a different code from
    // a class that isn't registered at all.
    ASSERT_EQ(kp::reg::setString(Root::ClassesRoot, "CLSID\\{3A64D988-96B8-4DD6-BEAB-B7338417102B}\\InprocServer32",
                                 "", cRoot.path() + "/missing.so"),
              kp::reg::ERROR_SUCCESS);
    // Capture starts after the first failed creation, so the one line comes from the missing file.
    kytest::LogCapture log;
    EXPECT_EQ(CoCreateInstance(kytest::kTestThingClsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::cIid,
                               object.putVoid()),
              CO_E_DLLNOTFOUND);
    EXPECT_EQ(log.lines().size(), 1u);
    // The ProgID still has its key, but a CLSID that doesn't parse gives the same code as an
    // unknown ProgID.
    ASSERT_EQ(kp::reg::setString(Root::ClassesRoot, "KyTest.Thing.1\\CLSID", "", "{not a guid}"),
              kp::reg::ERROR_SUCCESS);
    EXPECT_EQ(CLSIDFromProgID(u"KyTest.Thing.1", &clsid), CO_E_CLASSSTRING);
    ASSERT_EQ(cUnregister(), S_OK);
}

} // namespace
