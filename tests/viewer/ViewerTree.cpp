/*
 * Builds a fixed folder tree of text and help files under a root the caller names. Every file goes
 * through putFile, so no folder has to exist beforehand.
 */
#include "ViewerTree.h"

#include "support/RunProgram.h"

#include <filesystem>

namespace kytest {

void putFile(const std::string &path, const std::string &bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, bytes);
}

void writeViewerTree(const std::string &root)
{
    putFile(root + "/rel.txt", "Release Notes for Kyrandel(R) IDE 8.0\r\nFixed everything.\r\n");
    putFile(root + "/READMES/a.txt", "README\r\nRead me first.\r\n");
    putFile(root + "/READMES/READMES/b.txt", "README - RELEASE NOTES FOR X\r\nNotes on X.\r\n");
    putFile(root + "/READMES/c.txt.bak", "Backup\r\nAn old copy.\r\n");
    putFile(root + "/Docs/notes.txt", "Docs notes\r\n");
    putFile(root + "/Docs/help.html",
            "<html><head><title>Help Page</title></head><body><P>Welcome to help</P></body></html>");
    // The padding puts the opening tag at bytes 3996 to 4002, so the title text itself starts at
    // byte 4003.
    putFile(root + "/Docs/big.htm", std::string(3996, 'x') + "<TITLE>Big</TITLE>");
    putFile(root + "/Docs/page.htlm", "<TITLE>Odd</TITLE><P>Odd body text");
}

} // namespace kytest
