// kyregsvr runs a module's registration entry points in the platform
// folder that KY_PLATFORM_ROOT names.

#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Gives each test its own platform folder, so registrations never reach a real one. cRoot is built
// before SetUp and destroyed after TearDown, so the variable never names a folder that is already
// gone.
class Kyregsvr : public ::testing::Test
{
protected:
    void SetUp() override { setenv("KY_PLATFORM_ROOT", cRoot.path().c_str(), 1); }
    void TearDown() override { unsetenv("KY_PLATFORM_ROOT"); }
    // A registry file that does not exist reads as empty text, so a comparison fails with a
    // readable difference.
    std::string registry() const
    {
        return kytest::fileExists(cRoot.file("registry.txt")) ? kytest::readFile(cRoot.file("registry.txt")) : "";
    }
    kytest::TempDir cRoot;
};

TEST_F(Kyregsvr, RegistersAndUnregistersAModule)
{
    const std::string module = kytest::binPath("kyplat_testmodule.so");
    kytest::RunResult run = kytest::runProgram(kytest::binPath("kyregsvr"), {module});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "DllRegisterServer in '" + module + "' succeeded.\n");
    // The key line and the start of its default value are searched as one string, so the character
    // after the match is the first one of the registered path.
    const std::string clsidKey = "[HKCR\\CLSID\\{3A64D988-96B8-4DD6-BEAB-B7338417102B}\\InprocServer32]\n@=sz:";
    const std::string text = registry();
    EXPECT_NE(text.find("[HKCR\\KyTest.Thing.1\\CLSID]\n@=sz:{3A64D988-96B8-4DD6-BEAB-B7338417102B}\n"),
              std::string::npos)
        << text;
    const size_t at = text.find(clsidKey);
    // This must be an ASSERT: with npos the sum in the next line would wrap round and look at an
    // unrelated place.
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at + clsidKey.size(), 1), "/") << "an absolute module path";
    EXPECT_NE(text.find("[HKCR\\TypeLib\\{D63A7ACD-8D48-4345-A749-AFCA8600AC4F}\\1.0]"), std::string::npos);

    run = kytest::runProgram(kytest::binPath("kyregsvr"), {"/u", module});
    EXPECT_EQ(run.status, 0) << run.err;
    // Unregistering removes the module's own keys but keeps the file and its base keys, so the
    // whole text can be compared.
    EXPECT_EQ(registry(), "[HKCR]\n[HKCR\\CLSID]\n[HKCR\\TypeLib]\n[HKLM]\n");
}

TEST_F(Kyregsvr, FailuresExitWithStatusOne)
{
    // The first three rows are wrong argument counts: none, a switch without a module, and two
    // modules. The last names a library that loads but lacks the entry point.
    struct Case
    {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "usage: kyregsvr [/u] <module>\n"},
        {{"/u"}, "usage: kyregsvr [/u] <module>\n"},
        {{"a.so", "b.so"}, "usage: kyregsvr [/u] <module>\n"},
        {{cRoot.file("missing.so")}, "kyregsvr: cannot find module '" + cRoot.file("missing.so") + "'\n"},
        {{kytest::binPath("libkyplat.so")},
         "kyregsvr: module '" + kytest::binPath("libkyplat.so") + "' has no entry point DllRegisterServer\n"},
    };
    for (const Case &c : cases) {
        const kytest::RunResult run = kytest::runProgram(kytest::binPath("kyregsvr"), c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
    kytest::writeFile(cRoot.file("junk.so"), "not a module");
    const kytest::RunResult run = kytest::runProgram(kytest::binPath("kyregsvr"), {cRoot.file("junk.so")});
    EXPECT_EQ(run.status, 1);
    // Only the start is compared, since the reason after the colon is not fixed here.
    EXPECT_EQ(run.err.rfind("kyregsvr: cannot load module '" + cRoot.file("junk.so") + "': ", 0), 0u) << run.err;
}

TEST_F(Kyregsvr, ARefusedRegistryFileFailsRegistrationAndStaysAsItIs)
{
    kytest::writeFile(cRoot.file("registry.txt"), "garbage\n");
    const kytest::RunResult run = kytest::runProgram(kytest::binPath("kyregsvr"), {kytest::binPath("kyplat_testmodule.so")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kyplat: registry file '" + cRoot.file("registry.txt") +
                           "' is refused and left as it is: line 1: a value before the first key\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(registry(), "garbage\n");
}

} // namespace
