// Finding and reading the inputs, and importing library members in the
// order the names fix.
#include "LinkerFixtures.h"

namespace {

using kytest::LinkerFolderTest;

// Drives the input phases on files written to the test's private folder, then looks at the
// linker's lists and at the message handed back.
class LinkerInputsTest : public LinkerFolderTest
{
protected:
    // Runs the three input phases as the driver does.
    bool readInputs(Linker &linker, std::string &error)
    {
        // The chain stops at the first phase that fails, so error keeps that phase's message. The
        // output names are checked after both searches, when the inputs have their found paths.
        return linker.buildCoffs(error) && linker.buildLibs(error) && linker.verifyOutputNames(error) &&
               linker.importLibraryMembers(error);
    }
    // Returns the message of a run that must fail. An empty result means that the phase handed
    // back no text, as when a reader has already printed its own error.
    std::string failure(Linker &linker)
    {
        std::string error;
        EXPECT_FALSE(readInputs(linker, error));
        return error;
    }
};

// Registers the names in the given order without looking for the files, so a missing file is
// accepted here and shows up only in readInputs.
Linker &request(Linker &linker, const std::vector<std::string> &objects, const std::vector<std::string> &libraries,
                const std::vector<std::string> &dirs = {})
{
    std::string error;
    for (const std::string &o : objects)
        EXPECT_TRUE(linker.AddObjectFile(o, error));
    for (const std::string &l : libraries)
        EXPECT_TRUE(linker.AddLibraryFile(l, error));
    for (const std::string &d : dirs)
        EXPECT_TRUE(linker.AddLibPath(d, error));
    return linker;
}

TEST_F(LinkerInputsTest, FileSearch)
{
    putObject("main.o", {"_main"});
    // A second main.o in a search folder, which would be picked if the current folder did not come
    // first.
    putObject("lib/main.o", {"_other"});
    putObject("lib/app.o", {"_app"});
    putObject("lib/obj/x.o", {"_x"});
    putObject("libs/util.o", {"_util"});
    putLibrary("math.lib", {{"sin.o", {"_sin"}, {}}});

    {
        // The current folder comes first; a search folder ending in "/" gets
        // no second one.
        Linker linker;
        std::string error;
        request(linker, {"main.o", "app.o", "util.o"}, {}, {"lib", "libs/"});
        ASSERT_TRUE(readInputs(linker, error)) << error;
        // The requested names have been replaced by the paths where the files were found: "lib"
        // gains a slash, "libs/" does not.
        EXPECT_EQ(linker.cObjectFile, (std::vector<std::string>{"./main.o", "lib/app.o", "libs/util.o"}));
        EXPECT_EQ(inputNames(linker), linker.cObjectFile);
    }
    {
        // A name with a folder part is taken as written, never searched.
        Linker linker;
        // lib/obj/x.o exists, so joining the search folder to this name would have found it; the
        // failure proves that no search took place.
        request(linker, {"obj/x.o"}, {}, {"lib"});
        EXPECT_EQ(failure(linker), "could not find file 'obj/x.o'.");
    }
    {
        // Libraries are not looked for in the current folder...
        Linker linker;
        request(linker, {"main.o"}, {"math.lib"});
        EXPECT_EQ(failure(linker), "could not find file 'math.lib'.");
    }
    {
        // ...unless the search path names it.
        Linker linker;
        std::string error;
        request(linker, {"main.o"}, {"math.lib"}, {"."});
        ASSERT_TRUE(readInputs(linker, error)) << error;
        EXPECT_EQ(linker.cLibraryFile, (std::vector<std::string>{"./math.lib"}));
    }
    {
        // Every object is found and read before any library is looked for.
        Linker linker;
        // Both the object and the library are missing, so the name in the message shows which
        // search ran first.
        request(linker, {"main.o", "gone.o"}, {"nolib.lib"});
        EXPECT_EQ(failure(linker), "could not find file 'gone.o'.");
        // main.o was there to be read, but all objects are located before the first one is loaded.
        EXPECT_TRUE(linker.cCoff.empty());
    }
    {
        Linker linker;
        request(linker, {}, {"math.lib"}, {"."});
        EXPECT_EQ(failure(linker), "no input object files specified.");
        // math.lib could have been found through ".", yet without objects the run ends before any
        // library is read.
        EXPECT_TRUE(linker.cArchives.empty());
    }
}

TEST_F(LinkerInputsTest, UnreadableInputsFailAfterTheReaderReported)
{
    put("junk.o", "not an object");
    put("junk.lib", "<arch>!\nnot a library at all");
    putObject("main.o", {"_main"}, {"_f"});
    {
        Linker linker;
        request(linker, {"main.o", "junk.o"}, {});
        testing::internal::CaptureStdout();
        // The empty text goes with an error already printed to the output, which is checked next.
        EXPECT_EQ(failure(linker), "");
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Error - "), std::string::npos);
        // Objects are added one by one as they are read, so main.o remains after junk.o fails.
        EXPECT_EQ(linker.cCoff.size(), 1u);
    }
    {
        Linker linker;
        request(linker, {"main.o"}, {"junk.lib"}, {"."});
        testing::internal::CaptureStdout();
        EXPECT_EQ(failure(linker), "");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Error - "), std::string::npos) << out;
    }
    {
        // An object whose references do not hold is checked before use.
        kytest::CoffBuilder b = kytest::objectBuilder({"_g"});
        // Symbol index 99 lies far past the end of this object's small symbol table.
        b.reloc(".code", 0, 99, RELOCT_CALL);
        put("bad.o", b.image());
        Linker linker;
        request(linker, {"bad.o"}, {});
        testing::internal::CaptureStdout();
        EXPECT_EQ(failure(linker), "");
        EXPECT_NE(testing::internal::GetCapturedStdout().find("r_symndx"), std::string::npos);
        EXPECT_TRUE(linker.cCoff.empty());
    }
}

TEST_F(LinkerInputsTest, ImportedMembersAreCheckedLikeObjects)
{
    putObject("main.o", {"_main"}, {"_f"});
    // A member whose one relocation is then pointed past its symbol table.
    kytest::CoffBuilder member = kytest::objectBuilder({"_f"});
    // Index 0 is valid, so the library can be built and written normally before its bytes are
    // changed.
    member.reloc(".code", 0, 0, RELOCT_CALL);
    Archive archive;
    archive.cName = "f.lib";
    auto owned = std::make_unique<Coff>(member.coff());
    // The archive takes ownership below; this plain pointer stays usable only while the archive
    // lives.
    Coff *coff = owned.get();
    coff->cName = "f.o";
    archive.addMember(std::move(owned));
    ASSERT_TRUE(archive.makeSymbols());
    ASSERT_TRUE(archive.write());
    // Read after write, when the object has been laid out and the offset of its relocations is
    // settled.
    const uint32_t relptr = coff->cScnHdr[".code"].s_relptr;
    std::string library = kytest::readFile("f.lib");
    // The offset skips the archive's magic, the header of the first member and the object's bytes
    // up to its relocations. The extra 4 steps over the relocation's address field to its symbol
    // index.
    kytest::patch32(library, Archive::magicSize + Archive::headerSize + relptr + 4, 99);
    put("f.lib", library);

    Linker linker;
    request(linker, {"main.o"}, {"f.lib"}, {"."});
    testing::internal::CaptureStdout();
    EXPECT_EQ(failure(linker), "");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("r_symndx"), std::string::npos);
    EXPECT_EQ(inputNames(linker), (std::vector<std::string>{"./main.o"}));
}

// One import scenario: the names main.o refers to, the libraries in search order with their
// members, and the members expected in the order they are imported. The text in what labels a
// failure.
struct ImportCase
{
    const char *what;
    std::vector<std::string> mainRefs;
    std::vector<std::vector<kytest::Member>> libraries;
    std::vector<std::string> imported;
};

TEST_F(LinkerInputsTest, ImportOrder)
{
    // In the fourth case _a is the smallest open name, so a.o comes first and brings in _b. That
    // now sorts before _c, so b.o follows and c.o comes last, although the library lists c.o
    // first.
    const std::vector<ImportCase> cases = {
        {"the smallest undefined name picks first, its member defines the other",
         {"_a", "_b"},
         {{{"b1.o", {"_b"}, {}}}, {{"ab2.o", {"_a", "_b"}, {}}}},
         {"ab2.o"}},
        {"the first library that defines a name supplies it",
         {"_x"},
         {{{"x1.o", {"_x"}, {}}}, {{"x2.o", {"_x"}, {}}}},
         {"x1.o"}},
        {"library order applies per name, not per import chain",
         {"_x"},
         {{{"y1.o", {"_y"}, {}}}, {{"x2.o", {"_x"}, {"_y"}}}},
         {"x2.o", "y1.o"}},
        {"one member per pass, by ascending name",
         {"_c", "_a"},
         {{{"c.o", {"_c"}, {}}, {"a.o", {"_a"}, {"_b"}}, {"b.o", {"_b"}, {}}}},
         {"a.o", "b.o", "c.o"}},
        {"members defining nothing referenced stay out; unknown names stay undefined",
         {"_nowhere", "_k"},
         {{{"k.o", {"_k"}, {"_gone"}}, {"extra.o", {"_main2", "_k2"}, {}}}},
         {"k.o"}},
        {"a name the objects define is never imported",
         {"_main"},
         {{{"main.o", {"_main"}, {}}}},
         {}},
    };
    for (const ImportCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Files of the previous case are overwritten; a library left over from a longer case does
        // no harm, because only the names collected below are requested.
        putObject("main.o", {"_main"}, c.mainRefs);
        std::vector<std::string> libraries;
        for (size_t i = 0; i < c.libraries.size(); ++i) {
            libraries.push_back("l" + std::to_string(i) + ".lib");
            putLibrary(libraries.back(), c.libraries[i]);
        }
        Linker linker;
        std::string error;
        request(linker, {"main.o"}, libraries, {"."});
        ASSERT_TRUE(readInputs(linker, error)) << error;
        // The object stays in front, since imported members are appended to the inputs already
        // read.
        std::vector<std::string> expected{"./main.o"};
        expected.insert(expected.end(), c.imported.begin(), c.imported.end());
        EXPECT_EQ(inputNames(linker), expected);
    }
}

TEST_F(LinkerInputsTest, OutputsMayNotOverwriteEachOtherOrAnInput)
{
    putObject("main.o", {"_main"});
    putObject("lib/app.o", {"_app"});
    putLibrary("math.lib", {{"sin.o", {"_sin"}, {}}});
    struct Case
    {
        std::string output, map, message;
    };
    // Names are compared by the file they lead to, not by spelling: "a.out" and "./a.out" clash
    // although neither exists yet. The messages quote an output as it was given and an input by
    // its found path.
    const std::vector<Case> cases = {
        {"a.out", "./a.out", "output file 'a.out' and map file './a.out' are the same file."},
        {"main.o", "", "output file 'main.o' is also the input file './main.o'."},
        {"x.o", "lib/../lib/app.o", "map file 'lib/../lib/app.o' is also the input file 'lib/app.o'."},
        {"math.lib", "", "output file 'math.lib' is also the input file './math.lib'."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output + " " + c.map);
        Linker linker;
        std::string error;
        request(linker, {"main.o", "app.o"}, {"math.lib"}, {".", "lib"});
        ASSERT_TRUE(linker.AddOutputFile(c.output, error));
        // An empty map name stands for a run without a map file.
        if (!c.map.empty()) {
            ASSERT_TRUE(linker.AddMapFile(c.map, error));
        }
        EXPECT_EQ(failure(linker), c.message);
    }
}

} // namespace
