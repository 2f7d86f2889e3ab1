// Registration scripts: ForceRemove, NoRemove, replacements, type libraries.

#include "PlatformFixture.h"

#include "reg/Registrar.h"
#include "reg/Registry.h"

#include <gtest/gtest.h>

using namespace kp::reg;
using kp::com::E_INVALIDARG;
using kp::com::S_OK;

namespace {

// Checks that registration scripts, trees of keys with values and removal rules, are written to
// and taken out of the registry correctly. This script is shared by the tests: a plain key, and a
// NoRemove key holding a ForceRemove key whose server path is the placeholder %MODULE%. Each test
// works in its own PlatformRoot, registers the script with a list of replacements, then looks at
// the keys through the registry functions. The last test does the same for the keys of a type
// library.
RegistryScript classScript()
{
    RegistryScript s;
    s.keys = {
        {"My.Class.1", Removal::Normal, {{"", ValueType::Sz, "My Class"}}, {{"CLSID", Removal::Normal, {{"", ValueType::Sz, "{C}"}}, {}}}},
        {"CLSID",
         Removal::NoRemove,
         {},
         {{"{C}",
           Removal::ForceRemove,
           {{"", ValueType::Sz, "My Class"}},
           {{"InprocServer32", Removal::Normal, {{"", ValueType::Sz, "%MODULE%"}, {"ThreadingModel", ValueType::Sz, "Apartment"}}, {}}}}}},
    };
    return s;
}

TEST(Registrar, RegisterWritesTheScriptWithItsReplacements)
{
    kytest::PlatformRoot root;
    // The path holds a lone percent sign, which must arrive as plain data and not be taken for the
    // start of another placeholder.
    ASSERT_EQ(registerScript(classScript(), {{"MODULE", "/opt/my 100%.so"}}), S_OK);
    std::string text;
    EXPECT_EQ(queryString(Root::ClassesRoot, "CLSID\\{C}\\InprocServer32", "", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "/opt/my 100%.so");
    EXPECT_EQ(queryString(Root::ClassesRoot, "My.Class.1\\CLSID", "", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "{C}");
}

TEST(Registrar, ForceRemoveClearsWhatAnEarlierVersionLeft)
{
    kytest::PlatformRoot root;
    // Planted below the ForceRemove key before registering; that key has to be cleared with its
    // whole subtree before the script's own subkeys are written.
    ASSERT_EQ(setString(Root::ClassesRoot, "CLSID\\{C}\\Stale", "", "old"), ERROR_SUCCESS);
    ASSERT_EQ(registerScript(classScript(), {{"MODULE", "m.so"}}), S_OK);
    EXPECT_EQ(openKey(Root::ClassesRoot, "CLSID\\{C}\\Stale"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(openKey(Root::ClassesRoot, "CLSID\\{C}\\InprocServer32"), ERROR_SUCCESS);
}

TEST(Registrar, UnregisterKeepsNoRemoveKeysAndForeignSubkeys)
{
    kytest::PlatformRoot root;
    ASSERT_EQ(setString(Root::ClassesRoot, "CLSID\\{Other}", "", "another class"), ERROR_SUCCESS);
    ASSERT_EQ(registerScript(classScript(), {{"MODULE", "m.so"}}), S_OK);
    // Someone else's subkey below a key of the script keeps that key.
    ASSERT_EQ(setString(Root::ClassesRoot, "My.Class.1\\Shell", "", "theirs"), ERROR_SUCCESS);
    ASSERT_EQ(unregisterScript(classScript()), S_OK);

    EXPECT_EQ(openKey(Root::ClassesRoot, "CLSID"), ERROR_SUCCESS);
    EXPECT_EQ(openKey(Root::ClassesRoot, "CLSID\\{Other}"), ERROR_SUCCESS);
    EXPECT_EQ(openKey(Root::ClassesRoot, "CLSID\\{C}"), ERROR_FILE_NOT_FOUND);
    // The script's own subkey goes although its parent "My.Class.1" has to stay for the sake of
    // "Shell".
    EXPECT_EQ(openKey(Root::ClassesRoot, "My.Class.1\\CLSID"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(openKey(Root::ClassesRoot, "My.Class.1\\Shell"), ERROR_SUCCESS);

    // With nothing foreign left, a NoRemove key stays even when empty.
    ASSERT_EQ(deleteKey(Root::ClassesRoot, "CLSID\\{Other}"), ERROR_SUCCESS);
    ASSERT_EQ(registerScript(classScript(), {{"MODULE", "m.so"}}), S_OK);
    ASSERT_EQ(unregisterScript(classScript()), S_OK);
    EXPECT_EQ(openKey(Root::ClassesRoot, "CLSID"), ERROR_SUCCESS);
}

TEST(Registrar, AnUnknownReplacementChangesNothing)
{
    kytest::PlatformRoot root;
    // Gives the registry some content first, so that the comparison below is between real texts.
    ASSERT_EQ(setString(Root::ClassesRoot, "Keep", "", "x"), ERROR_SUCCESS);
    const std::string before = root.registryText();
    // The script needs MODULE but only PATH is given. The placeholder sits deep in the second key,
    // so writing while walking the script would already have left "My.Class.1" behind.
    EXPECT_EQ(registerScript(classScript(), {{"PATH", "m.so"}}), E_INVALIDARG);
    EXPECT_EQ(root.registryText(), before);
}

TEST(Registrar, TypeLibraryKeysComeAndGo)
{
    kytest::PlatformRoot root;
    const TypeLibInfo info{kp::com::makeGuid("{982B7B03-0D51-11D7-B63C-0050DA647FA2}"), "1.0", "Lib 1.0 Type Library",
                           "/opt/kyrandel/Lib.so"};
    const std::string key = "TypeLib\\{982B7B03-0D51-11D7-B63C-0050DA647FA2}\\1.0";
    ASSERT_EQ(registerTypeLib(info), S_OK);
    std::string text;
    EXPECT_EQ(queryString(Root::ClassesRoot, key, "", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "Lib 1.0 Type Library");
    EXPECT_EQ(queryString(Root::ClassesRoot, key + "\\0\\module", "", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "/opt/kyrandel/Lib.so");
    EXPECT_EQ(queryString(Root::ClassesRoot, key + "\\HELPDIR", "", text), ERROR_SUCCESS);
    // The help folder is derived from the library's path by dropping the file name.
    EXPECT_EQ(text, "/opt/kyrandel");
    ASSERT_EQ(unregisterTypeLib(info), S_OK);
    // Removing the only version also removes the emptied GUID key above it, but not the shared
    // "TypeLib" key.
    EXPECT_EQ(openKey(Root::ClassesRoot, "TypeLib\\{982B7B03-0D51-11D7-B63C-0050DA647FA2}"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(openKey(Root::ClassesRoot, "TypeLib"), ERROR_SUCCESS);
}

} // namespace
