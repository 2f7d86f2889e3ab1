// The assembler's folders form layers: an include from one folder to another
// never closes a cycle between folders. Read from the sources themselves. A
// call between files follows an include (no source declares another file's
// function itself, and the one port a report lists through is set by the
// lister beside it), so the include graph is the call graph.

#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include
{
    std::string cFrom;  // the including file's name
    std::string cNamed; // the included file's name
};

// A directed graph whose nodes are the folders directly under a root and whose edges are the
// quoted includes between them. It is built once by the constructor; later changes on disk need a
// new object.
class FolderGraph
{
public:
    // Works in two passes: the first notes the folder of each file, the second resolves includes
    // against that map. In one pass, an include of a file not yet visited would be lost. Files are
    // known by bare name, so names have to be unique under the root.
    explicit FolderGraph(const fs::path &root)
    {
        std::vector<std::pair<fs::path, std::string>> files;
        for (const auto &entry : fs::recursive_directory_iterator(root)) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            fs::path relative = fs::relative(entry.path(), root);
            // Takes the first part of the path, so a file in a/b counts as folder a. Files in the
            // root itself share the node "(top)".
            std::string folder = relative.has_parent_path() ? relative.begin()->string() : "(top)";
            cFolderOf[entry.path().filename().string()] = folder;
            files.emplace_back(entry.path(), folder);
        }
        for (const auto &[path, folder] : files) {
            std::ifstream in(path);
            for (std::string line; std::getline(in, line);) {
                // Counts an include that starts in column 1 and uses quotes. The text searched for
                // is 10 characters long, which is why the name is read from index 10.
                std::string::size_type at = line.find("#include \"");
                if (at != 0)
                    continue;
                std::string::size_type end = line.find('"', 10);
                if (end == std::string::npos)
                    continue;
                // Drops any path in the include, so "support/X.h" is looked up as X.h.
                std::string named = fs::path(line.substr(10, end - 10)).filename().string();
                auto target = cFolderOf.find(named);
                // Headers from outside the tree have no folder here, and an include within one
                // folder can't join two.
                if (target == cFolderOf.end() || target->second == folder)
                    continue;
                cIncludes[folder][target->second].push_back({path.filename().string(), named});
            }
        }
    }

    // Every group of two or more folders that reach each other, with the
    // includes that join them.
    std::vector<std::string> cycles() const
    {
        // A sorted set, so the groups come out in the same order on each run.
        std::set<std::string> folders;
        for (const auto &[name, folder] : cFolderOf)
            folders.insert(folder);
        std::vector<std::string> found;
        std::set<std::string> placed;
        for (const std::string &folder : folders) {
            // Reaching each other is mutual and carries over, so a folder belongs to exactly one
            // group. Skipping those already placed keeps a group from being reported once per
            // member.
            if (placed.count(folder))
                continue;
            std::set<std::string> group;
            for (const std::string &other : folders)
                if (reaches(folder, other) && reaches(other, folder))
                    group.insert(other);
            placed.insert(group.begin(), group.end());
            // A folder reaches itself, so the group holds at least that one. A single member means
            // no cycle.
            if (group.size() < 2)
                continue;
            std::ostringstream text;
            for (const std::string &a : group)
                for (const std::string &b : group)
                    for (const Include &include : edges(a, b))
                        text << a << "/" << include.cFrom << " -> " << b << "/" << include.cNamed << "\n";
            found.push_back(text.str());
        }
        return found;
    }

private:
    // The includes from one folder to another, or an empty list. It uses find() because operator[]
    // would insert and isn't allowed in a const method.
    std::vector<Include> edges(const std::string &from, const std::string &to) const
    {
        auto source = cIncludes.find(from);
        if (source == cIncludes.end())
            return {};
        auto target = source->second.find(to);
        return target == source->second.end() ? std::vector<Include>{} : target->second;
    }

    // A search with a stack of folders still to visit. A folder enters seen when it is pushed, so
    // it is pushed once and the search ends even where the graph has cycles.
    bool reaches(const std::string &from, const std::string &to) const
    {
        std::set<std::string> seen{from};
        std::vector<std::string> open{from};
        while (!open.empty()) {
            std::string folder = open.back();
            open.pop_back();
            if (folder == to)
                return true;
            auto source = cIncludes.find(folder);
            if (source == cIncludes.end())
                continue;
            for (const auto &[target, includes] : source->second)
                if (!includes.empty() && seen.insert(target).second)
                    open.push_back(target);
        }
        return false;
    }

    std::map<std::string, std::string> cFolderOf;
    // Including folder, then included folder, then the includes themselves, kept so that a report
    // can name the files.
    std::map<std::string, std::map<std::string, std::vector<Include>>> cIncludes;
};

TEST(AssemblerLayering, NoIncludeClosesACycleBetweenFolders)
{
    // The root has to exist, as the directory iterator throws otherwise. A tree in layers gives no
    // groups and so no failures.
    FolderGraph graph(KY_ASM_SOURCE_DIR);
    for (const std::string &cycle : graph.cycles())
        ADD_FAILURE() << "folders that include each other:\n" << cycle;
}

// The check itself: a made-up tree with one cycle between two folders.
TEST(AssemblerLayering, ACycleIsFound)
{
    kytest::TempDir dir;
    fs::path root = dir.path();
    fs::create_directories(root / "low");
    fs::create_directories(root / "high");
    // The unnamed stream is closed at the end of its statement, so the text is on disk before the
    // graph reads it. This include stays within its folder and must not count.
    std::ofstream(root / "low" / "Low.h") << "#include \"Other.h\"\n";
    std::ofstream(root / "low" / "Other.h") << "\n";
    std::ofstream(root / "high" / "High.cpp") << "#include \"Low.h\"\n";
    std::ofstream(root / "high" / "High.h") << "\n";
    {
        // With high including low and nothing pointing back, there is no cycle yet.
        FolderGraph graph(root);
        EXPECT_TRUE(graph.cycles().empty());
    }
    // Adds the way back. The two folders now form one group, and its text must name the includes
    // of both directions.
    std::ofstream(root / "low" / "Low.cpp") << "#include \"High.h\"\n";
    FolderGraph graph(root);
    std::vector<std::string> cycles = graph.cycles();
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_NE(cycles[0].find("low/Low.cpp -> high/High.h"), std::string::npos) << cycles[0];
    EXPECT_NE(cycles[0].find("high/High.cpp -> low/Low.h"), std::string::npos) << cycles[0];
}

} // namespace
