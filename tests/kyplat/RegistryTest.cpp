// The registry file: its text form, refusal of a file that does not parse,
// case rules, and writers in several processes at once.

#include "PlatformFixture.h"

#include "reg/Registry.h"
#include "reg/RegistryFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace kp::reg;

namespace {

// Checks the registry at two levels. The text tests work in memory, turning a tree of keys into
// text and back and feeding the parser malformed lines. The remaining tests call the registry
// functions on a registry.txt below a private PlatformRoot, covering case rules, buffer limits,
// deletion, a file that does not parse and several processes writing at once. The two levels meet
// in the parser: its error message for a bad line is also what ends up in the log when the file is
// refused.
TEST(RegistryText, OddBytesInNamesAndDataRoundTrip)
{
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += static_cast<char>(i);
    Tree tree;
    // The name is made of characters that have a meaning in the text form, plus line breaks and
    // bytes outside ASCII. A backslash is left out because it separates key names.
    Key &key = tree.classesRoot.ensure("A]b[c%d=e@\r\n\x7F\xFF");
    key.setValue(Value{"", ValueType::Sz, everyByte});
    // The unnamed value is written as "@", so a value really called "@" needs a different spelling
    // in the text or the two would merge on reading.
    key.setValue(Value{"@", ValueType::Sz, "not the default"});
    key.setValue(Value{"[x]=y%", ValueType::Binary, everyByte});
    key.setValue(Value{"n", ValueType::Dword, dwordData(0xDEADBEEF)});
    key.setValue(Value{"empty", ValueType::Binary, ""});
    tree.localMachine.ensure("SOFTWARE\\Tessovar\\Kyrandel IDE\\Help").setValue(Value{"Kyrandel SIM", ValueType::Sz, " x "});

    const std::string text = formatRegistryText(tree);
    Tree again;
    std::string error;
    ASSERT_TRUE(parseRegistryText(text, again, error)) << error;
    EXPECT_TRUE(again == tree);
    // Formatting the parsed tree again must give the same bytes, so rewriting an unchanged
    // registry does not alter its text.
    EXPECT_EQ(formatRegistryText(again), text);
    // Blanks around the data belong to it: " x " must keep both of its spaces.
    EXPECT_NE(text.find("[HKLM\\SOFTWARE\\Tessovar\\Kyrandel IDE\\Help]\nKyrandel SIM=sz: x \n"), std::string::npos);
    EXPECT_NE(text.find("n=dword:deadbeef\n"), std::string::npos);
}

TEST(RegistryText, CrLfAndBlankLinesAreRead)
{
    Tree tree;
    std::string error;
    ASSERT_TRUE(parseRegistryText("\r\n[HKCR\\X]\r\n@=sz:v\r\n\r\n[HKCR\\X\\Y]\r\nb=hex:00,1f\r\n", tree, error))
        << error;
    // The lookup uses lower case on purpose of the case rule: "x\y" has to find the key read as
    // "X\Y".
    ASSERT_NE(tree.classesRoot.find("x\\y"), nullptr);
    EXPECT_EQ(tree.classesRoot.find("X")->value("")->data, "v");
    // The length is passed because the data starts with a null byte, at which a plain literal
    // would end.
    EXPECT_EQ(tree.classesRoot.find("X\\Y")->value("B")->data, std::string("\x00\x1f", 2));
}

TEST(RegistryText, MalformedTextIsRefusedWithItsLine)
{
    struct Case
    {
        const char *text;
        const char *error;
    } cases[] = {
        {"a=sz:x\n", "line 1: a value before the first key"},
        {"[HKCR\\A\n", "line 1: a key line without its closing \"]\""},
        {"[HKCU\\A]\n", "line 1: an unknown root key \"HKCU\""},
        {"[HKCR\\A\\\\B]\n", "line 1: an empty or malformed key name"},
        {"[HKCR\\A%5cB]\n", "line 1: an empty or malformed key name"},
        {"[HKCR]\n\nv\n", "line 3: a line that is neither a key nor a value"},
        {"[HKCR]\n=sz:x\n", "line 2: a value without a name"},
        {"[HKCR]\nv=text:x\n", "line 2: a value of an unknown type"},
        {"[HKCR]\nv=sz:%4\n", "line 2: a \"%\" not followed by two hex digits"},
        {"[HKCR]\nv=dword:123\n", "line 2: a DWORD that is not eight hex digits"},
        {"[HKCR]\nv=dword:1234567g\n", "line 2: a DWORD that is not eight hex digits"},
        {"[HKCR]\nv=hex:01,\n", "line 2: binary data that is not comma-separated hex pairs"},
        {"[HKCR]\nv=hex:1\n", "line 2: binary data that is not comma-separated hex pairs"},
    };
    for (const Case &c : cases) {
        Tree tree;
        std::string error;
        EXPECT_FALSE(parseRegistryText(c.text, tree, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(Registry, KeysAndValuesIgnoreCaseAndKeepTheirs)
{
    kytest::PlatformRoot root;
    ASSERT_EQ(setString(Root::ClassesRoot, "Wavequill.WavequillDlg.1\\CLSID", "", "{X}"), ERROR_SUCCESS);
    ASSERT_EQ(setDword(Root::LocalMachine, "Software\\Test", "Count", 7), ERROR_SUCCESS);
    ASSERT_EQ(setBinary(Root::LocalMachine, "Software\\Test", "Signature", std::string("\x00\x01\x02", 3)),
              ERROR_SUCCESS);

    std::string text;
    EXPECT_EQ(queryString(Root::ClassesRoot, "WAVEQUILL.wavequilldlg.1\\clsid", "", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "{X}");
    Value value;
    ASSERT_EQ(queryValue(Root::LocalMachine, "SOFTWARE\\TEST", "count", value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, ValueType::Dword);
    EXPECT_EQ(dwordFromData(value.data), 7u);
    EXPECT_EQ(queryValue(Root::ClassesRoot, "Software\\Test", "Count", value), ERROR_FILE_NOT_FOUND)
        << "the roots are apart";

    // Writing under another spelling has to update the existing key. The enumeration below then
    // shows a single key, still in the spelling it was created with.
    ASSERT_EQ(setString(Root::ClassesRoot, "WAVEQUILL.WAVEQUILLDLG.1\\CLSID", "", "{Y}"), ERROR_SUCCESS);
    std::vector<std::string> names;
    ASSERT_EQ(enumSubKeys(Root::ClassesRoot, "", names), ERROR_SUCCESS);
    EXPECT_EQ(names, std::vector<std::string>{"Wavequill.WavequillDlg.1"});

    // The limit includes the terminating null: "{Y}" has three characters, so 3 is too small and 4
    // is just enough.
    EXPECT_EQ(queryString(Root::ClassesRoot, "Wavequill.WavequillDlg.1\\CLSID", "", text, 3), ERROR_MORE_DATA);
    EXPECT_EQ(queryString(Root::ClassesRoot, "Wavequill.WavequillDlg.1\\CLSID", "", text, 4), ERROR_SUCCESS);

    EXPECT_EQ(deleteValue(Root::LocalMachine, "software\\test", "COUNT"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue(Root::LocalMachine, "software\\test", "COUNT"), ERROR_FILE_NOT_FOUND);
    // Deletes the key with everything below it; "Test" still holds "Signature" at this point and
    // goes too.
    EXPECT_EQ(deleteKey(Root::LocalMachine, "SOFTWARE"), ERROR_SUCCESS);
    EXPECT_EQ(openKey(Root::LocalMachine, "Software\\Test"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(deleteKey(Root::LocalMachine, "SOFTWARE"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, AFileThatDoesNotParseIsRefusedAndLeftAsItIs)
{
    kytest::PlatformRoot root;
    const std::string bad = "[HKCR\\A]\ngarbage\n";
    kytest::writeFile(root.path() + "/registry.txt", bad);
    // Must be in place before the first registry call, or the line about the refusal would go
    // uncaptured.
    kytest::LogCapture log;
    // A write has to fail as well, because saving a fresh tree over the unreadable file would
    // destroy what it holds.
    EXPECT_EQ(setString(Root::ClassesRoot, "B", "", "x"), ERROR_BADDB);
    Value value;
    EXPECT_EQ(queryValue(Root::ClassesRoot, "A", "", value), ERROR_BADDB);
    EXPECT_EQ(root.registryText(), bad);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines()[0], "registry file '" + root.path() +
                                  "/registry.txt' is refused and left as it is: line 2: a line that is neither a key "
                                  "nor a value");
}

// Gives each process a key of its own, so the processes compete for the file and not for the same
// values.
std::string writerKey(int process)
{
    return std::string("Writers\\P").append(std::to_string(process));
}

std::string valueName(int index)
{
    return std::string("V").append(std::to_string(index));
}

TEST(Registry, WritersInSeveralProcessesLoseNothing)
{
    kytest::PlatformRoot root;
    constexpr int kProcesses = 4, kWrites = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // The child inherits the environment and with it KY_PLATFORM_ROOT, so all the processes
        // write to the same registry file.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            // The call stands to the left of "&& ok" so that it still runs after an earlier
            // failure; the other way round, one failure would skip the remaining writes.
            for (int i = 0; i < kWrites; ++i)
                ok = setDword(Root::LocalMachine, writerKey(p), valueName(i),
                              static_cast<uint32_t>(p * 100 + i)) == ERROR_SUCCESS &&
                     ok;
            // Leaves without running destructors or exit handlers; otherwise the child would tear
            // down the parent's PlatformRoot and go on with the test run.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Read back only after every child has ended. A writer that saved from an outdated copy of the
    // file would have dropped values of the others. Each number names its origin: write 7 of
    // process 2 holds 207.
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kWrites; ++i) {
            Value value;
            ASSERT_EQ(queryValue(Root::LocalMachine, writerKey(p), valueName(i), value),
                      ERROR_SUCCESS)
                << p << " " << i;
            EXPECT_EQ(dwordFromData(value.data), static_cast<uint32_t>(p * 100 + i));
        }
}

} // namespace
