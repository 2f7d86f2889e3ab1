/*
 * Runs Viewer::scan over real folder trees and checks which files reach the text table and the
 * help table, in what order and under which titles. Text files are taken from the root and from
 * the chain of READMES folders below it, help files from the folders below the root as well,
 * provided a title is found. Further tests cover the limits: table sizes, the bytes searched for a
 * title, folder depth, links and missing permissions. One test goes on to show the scanned files
 * in a FakePane, which records text and face.
 */
#include "FakePane.h"
#include "ScanRoot.h"
#include "Viewer.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes a file, making its folders first.
void put(const std::string &path, const std::string &bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    kytest::writeFile(path, bytes);
}

std::vector<std::string> titles(const std::vector<ViewerEntry> &entries)
{
    std::vector<std::string> result;
    for (const ViewerEntry &entry : entries)
        result.push_back(entry.cTitle);
    return result;
}

std::vector<std::string> paths(const std::vector<ViewerEntry> &entries)
{
    std::vector<std::string> result;
    for (const ViewerEntry &entry : entries)
        result.push_back(entry.cPath);
    return result;
}

using Titles = std::vector<std::string>;

// The installed tree: the program in <R>/Viewer, reached through a link in
// a bin folder, release notes around it and help files below it.
class InstalledViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cRoot = fs::canonical(cTemp.path()).string() + "/R";
        // Two levels below R's parent, so the root derived from this path is R itself.
        put(cRoot + "/Viewer/leafglass", "program");
        put(cRoot + "/rel.txt", "Release Notes for Kyrandel(R) IDE 8.0\r\nFixed everything.\r\n");
        put(cRoot + "/READMES/a.txt", "README\r\nRead me first.\r\n");
        put(cRoot + "/READMES/READMES/b.txt", "README - RELEASE NOTES FOR X\r\n");
        put(cRoot + "/READMES/c.txt.bak", "Backup\r\n");
        // Never appears in an expected list: Docs is not part of the READMES chain, so its text
        // files are passed over.
        put(cRoot + "/Docs/notes.txt", "Docs notes\r\n");
        put(cRoot + "/Docs/help.html", "<html><head><title>Help Page</title></head><body><P>Help</P></body></html>");
        // Just "<TIT" fits into the first 4000 bytes, so no title is found and the file is left
        // out of the help table.
        put(cRoot + "/Docs/big.htm", std::string(3996, 'x') + "<TITLE>Big</TITLE>");
        put(cRoot + "/Docs/page.htlm", "<TITLE>Odd</TITLE>");
        fs::create_directories(cTemp.path() + "/bin");
        // The link lies outside R, so the scan has to start from the place it leads to.
        fs::create_symlink(cRoot + "/Viewer/leafglass", cTemp.path() + "/bin/leafglass");
    }

    kytest::TempDir cTemp;
    std::string cRoot;
};

TEST_F(InstalledViewer, ListsNotesAroundTheProgramAndHelpBelowIt)
{
    const std::optional<std::string> root = GetScanRoot(cTemp.path() + "/bin/leafglass");
    ASSERT_EQ(root, cRoot);

    Viewer viewer;
    viewer.scan(root);
    // Folders and files are sorted together without regard to case: in READMES that gives a.txt,
    // c.txt.bak, then the inner READMES, and rel.txt comes after the whole folder. The .bak file
    // counts because ".txt" may stand anywhere in the path.
    EXPECT_EQ(titles(viewer.textFiles()), (Titles{"README", "Backup", "X", "IDE 8.0"}));
    EXPECT_EQ(paths(viewer.textFiles()),
              (Titles{cRoot + "/READMES/a.txt", cRoot + "/READMES/c.txt.bak", cRoot + "/READMES/READMES/b.txt",
                      cRoot + "/rel.txt"}));
    EXPECT_EQ(titles(viewer.htmlFiles()), (Titles{"Help Page", "Odd"}));

    // Start-up shows the first release note in the fixed-pitch face, the
    // browser button off.
    FakePane pane;
    SetViewerFont(pane, ViewerFont::courierNew);
    // The change only reports which entry to show and whether the button is on; showing it is a
    // separate call.
    const SelectionChange first = viewer.textSelectionChanged(0);
    EXPECT_EQ(first.cEntry, 0);
    EXPECT_FALSE(first.cBrowserEnabled);
    viewer.ShowTextFile(pane, first.cEntry);
    EXPECT_EQ(pane.cFace, "Courier New");
    EXPECT_EQ(pane.cText, "README\r\nRead me first.\r\n");
    EXPECT_EQ(pane.cCaret, 0u);

    // The browser gets the path exactly as found, in its own case.
    const SelectionChange help = viewer.htmlSelectionChanged(0);
    EXPECT_TRUE(help.cBrowserEnabled);
    EXPECT_EQ(viewer.browserPath(help.cEntry), cRoot + "/Docs/help.html");
    viewer.ShowHtmlAsText(pane, help.cEntry);
    EXPECT_EQ(pane.cFace, "MS Sans Serif");
    EXPECT_EQ(pane.cText, "Help Page\r\n\r\nHelp");

    // Files deleted after the scan stay listed and say so when shown.
    fs::remove(cRoot + "/READMES/a.txt");
    // The tables keep titles and paths, not contents, so a deleted file is noticed only when it is
    // shown.
    fs::remove(cRoot + "/Docs/help.html");
    viewer.ShowTextFile(pane, 0);
    EXPECT_EQ(pane.cText, "ReadMe not available.");
    EXPECT_EQ(pane.cFace, "Courier New");
    viewer.ShowHtmlAsText(pane, 0);
    EXPECT_EQ(pane.cText, "HTML not available.");
    EXPECT_EQ(titles(viewer.textFiles()).size(), 4u);
}

TEST_F(InstalledViewer, NameTestsLookAtTheWholePath)
{
    // The file's own name has no extension; the folder's name alone makes it a help file.
    put(cRoot + "/DOCS.HTM/plain", "<title>In Folder</title>");
    put(cRoot + "/Docs/page.html", "<title>Html</title>");
    // Has both endings in its name but lies outside the READMES chain, so it can only become a
    // help file.
    put(cRoot + "/Docs/readme.TXT.htm", "<title>Both</title>");
    put(cRoot + "/.hidden/h.htm", "<title>Hidden</title>");
    put(cRoot + "/.dot.htm", "<title>Dot File</title>");
    put(cRoot + "/Docs/READMES/d.txt", "Not beside the root\r\n");
    put(cRoot + "/Viewer/viewer.txt", "Not in a READMES chain\r\n");

    Viewer viewer;
    viewer.scan(cRoot);
    // Names with a dot come first. The file .dot.htm is listed, but the folder .hidden is not
    // entered. Docs precedes DOCS.HTM, since the shorter of two otherwise equal names goes first,
    // and page.htlm precedes page.html because l comes before m.
    EXPECT_EQ(titles(viewer.htmlFiles()), (Titles{"Dot File", "Help Page", "Odd", "Html", "Both", "In Folder"}));
    EXPECT_EQ(titles(viewer.textFiles()), (Titles{"README", "Backup", "X", "IDE 8.0"}));

    // A ".TXT" in the root's own path makes every file there a text file.
    const std::string odd = fs::canonical(cTemp.path()).string() + "/Kit.txt.d";
    put(odd + "/plain", "Plain\r\n");
    put(odd + "/Viewer/leafglass", "program");
    Viewer again;
    again.scan(scanRootOf(odd + "/Viewer/leafglass"));
    // Viewer/leafglass has ".txt" in its path as well, but it is neither in the root nor in the
    // READMES chain and so stays out.
    EXPECT_EQ(titles(again.textFiles()), (Titles{"Plain"}));
}

TEST_F(InstalledViewer, MeasuresTitlesPerPass)
{
    // The 10 added to each title's width makes sure that the extent is the measurer's own value
    // and not a count of characters.
    Viewer viewer([](const std::string &title) { return int32_t(title.size() * 7 + 10); });
    viewer.scan(cRoot);
    // Each table keeps the width of its own widest title: 7 * 7 + 10 = 59 here and 9 * 7 + 10 = 73
    // for the help files. The longer help title must not widen the text list.
    EXPECT_EQ(viewer.textExtent(), int32_t(std::string("IDE 8.0").size() * 7 + 10));
    EXPECT_EQ(viewer.htmlExtent(), int32_t(std::string("Help Page").size() * 7 + 10));

    // Without a drawing context nothing is measured.
    Viewer unmeasured;
    unmeasured.scan(cRoot);
    EXPECT_EQ(unmeasured.textExtent(), 0);
    EXPECT_EQ(unmeasured.htmlExtent(), 0);
}

TEST(ViewerScan, FolderEntriesInCaseInsensitiveNameOrder)
{
    kytest::TempDir temp;
    // Needs a file system that tells b.TXT from B.txt. These two tie when case is ignored, and
    // B.txt goes first. The underscore goes last because it lies behind Z but before a, which
    // shows that names are compared in upper case.
    for (const char *name : {"b.TXT", "_x.txt", "C.txt", "B.txt", "a.txt", "Z.txt"})
        put(temp.file(name), std::string(name) + "\n");
    Viewer viewer;
    viewer.scan(temp.path());
    EXPECT_EQ(titles(viewer.textFiles()), (Titles{"a.txt", "B.txt", "b.TXT", "C.txt", "Z.txt", "_x.txt"}));
}

TEST(ViewerScan, TablesStopAtTheirCaps)
{
    kytest::TempDir temp;
    char name[32];
    // Makes 101 files, one more than the table takes. Three digits keep the order of names equal
    // to that of numbers, so t100.txt is the one dropped.
    for (int i = 0; i <= 100; ++i) {
        std::snprintf(name, sizeof name, "t%03d.txt", i);
        put(temp.file(name), name);
    }
    // Makes 51 help files for a table of 50, so h050.htm is dropped.
    for (int i = 0; i <= 50; ++i) {
        std::snprintf(name, sizeof name, "Docs/h%03d.htm", i);
        put(temp.file(name), std::string("<title>") + name + "</title>");
    }
    Viewer viewer;
    viewer.scan(temp.path());
    // Fatal, because back() on an empty table is undefined.
    ASSERT_EQ(viewer.textFiles().size(), 100u);
    EXPECT_EQ(viewer.textFiles().back().cTitle, "t099.txt");
    ASSERT_EQ(viewer.htmlFiles().size(), 50u);
    EXPECT_EQ(viewer.htmlFiles().back().cTitle, "Docs/h049.htm");
}

TEST(ViewerScan, HtmlTitleWithinTheFirst4000Bytes)
{
    kytest::TempDir temp;
    // The tags are 16 bytes long, so 3984 blanks in front put the last ">" on byte 4000.
    const std::string tags = "<TITLE>T</TITLE>";
    // The closing tag ends exactly at byte 4000, then one byte later.
    put(temp.file("Docs/fits.htm"), std::string(4000 - tags.size(), ' ') + tags + "more");
    // With 3985 blanks the ">" is byte 4001 and is not read. The title then counts as never
    // closed, and the file is not listed.
    put(temp.file("Docs/late.htm"), std::string(4001 - tags.size(), ' ') + tags);
    Viewer viewer;
    viewer.scan(temp.path());
    EXPECT_EQ(paths(viewer.htmlFiles()), (Titles{temp.file("Docs/fits.htm")}));
}

TEST(ViewerScan, LinksToFoldersAreNotFollowedAndDepthIsBounded)
{
    kytest::TempDir temp;
    const std::string root = temp.path();
    put(root + "/Docs/x.htm", "<title>X</title>");
    // Followed, this link would lead the scan round in a circle.
    fs::create_symlink(root, root + "/Docs/loop");
    // Bears the name of a folder the text search would enter, but is a link and so is left alone.
    fs::create_symlink(root + "/Docs", root + "/READMES");
    put(root + "/Elsewhere/note", "Linked note\r\n");
    // Links to files do count. The target has no extension of its own, so the link's name is what
    // makes it a text file.
    fs::create_symlink(root + "/Elsewhere/note", root + "/link.txt");
    fs::create_symlink(root + "/missing", root + "/dangling.txt");
    // Opening a pipe for reading waits for a writer, so a scan that tried it would hang here.
    ASSERT_EQ(mkfifo((root + "/pipe.txt").c_str(), 0600), 0);

    std::string folder = root;
    // Goes two folders deeper than the scan does. Each file has its level as its title, so the
    // list shows exactly where the scan stopped.
    for (int level = 1; level <= Viewer::maxScanDepth + 2; ++level) {
        folder += "/d";
        put(folder + "/l.htm", "<title>" + std::to_string(level) + "</title>");
    }

    Viewer viewer;
    viewer.scan(root);
    // "d" comes before "Docs" and before "l.htm", so the deepest level
    // entered comes first; the link back to the root adds nothing.
    Titles expected;
    for (int level = Viewer::maxScanDepth; level >= 1; --level)
        expected.push_back(std::to_string(level));
    expected.push_back("X");
    EXPECT_EQ(titles(viewer.htmlFiles()), expected);
    EXPECT_EQ(titles(viewer.textFiles()), (Titles{"Linked note"}));
}

TEST(ViewerScan, UnreadableFoldersAndFilesArePassedOver)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    kytest::TempDir temp;
    put(temp.file("Locked/in.htm"), "<title>Locked</title>");
    put(temp.file("closed.htm"), "<title>Closed</title>");
    put(temp.file("open.htm"), "<title>Open</title>");
    ASSERT_EQ(chmod(temp.file("Locked").c_str(), 0), 0);
    ASSERT_EQ(chmod(temp.file("closed.htm").c_str(), 0), 0);
    Viewer viewer;
    viewer.scan(temp.path());
    // The folder gets its rights back because its contents cannot be deleted without them. The
    // closed file needs no such step, as deleting it depends on the folder it lies in.
    chmod(temp.file("Locked").c_str(), 0700);
    EXPECT_EQ(titles(viewer.htmlFiles()), (Titles{"Open"}));
}

TEST(ViewerScan, NoRootListsNothing)
{
    Viewer viewer;
    viewer.scan(std::nullopt);
    // The number passed in comes back unchanged when the folder cannot be read.
    EXPECT_EQ(viewer.ScanFolders("/nonexistent/folder", 7, true), 7);
    EXPECT_TRUE(viewer.textFiles().empty());
    EXPECT_TRUE(viewer.htmlFiles().empty());
}

} // namespace
