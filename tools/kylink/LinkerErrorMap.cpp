// The partial map: what a failed link had placed when it stopped.
#include "Linker.h"

#include "DateText.h"
#include "RunClock.h"
#include "TextFile.h"
#include "UtError.h"
#include "Version.h"

#include <sstream>

namespace {

// The flag passed to display is true for the first memory of the group and false after it; an
// empty list still prints its title and a blank line.
void displayGroup(std::ostream &out, const char *title, const std::list<Memory> &memories)
{
    out << title << '\n';
    bool first = true;
    for (const Memory &memory : memories) {
        memory.display(out, first);
        first = false;
    }
    out << '\n';
}

} // namespace

std::string Linker::errorMapText() const
{
    std::ostringstream text;
    text << Version::linker();
    text << "\nLinker Error Map File - Created " << dateText(runClockSeconds()) << '\n';
    text << "\n*Warning* - This is only a partial map file due to a link time error.\n";
    text << "   Only sections which were allocated prior to the error are shown below.\n\n";
    displayGroup(text, "CODEPAGES:", cCodePage);
    displayGroup(text, "SHAREBANKS:", cShareBanks);
    displayGroup(text, "DATABANKS:", cDataBanks);
    displayGroup(text, "ACCESSBANKS:", cAccessBanks);
    return text.str();
}

namespace {

void reportMapNotOpened(const std::string &name)
{
    Error::report(Error::error, "Linker::writeErrorMapFile()", "Could not open map file '" + name + "' for writing.",
                  false);
}

} // namespace

void Linker::writeErrorMapFile()
{
    if (cMapFile.empty())
        return;
    // Replaced whole or not at all, so a failed write never leaves a map
    // that looks complete.
    TextFile file(cMapFile);
    // The tests run in order and stop at the first failure, so the text is built only once the
    // file is open; all three failures give the same message.
    if (!file.isOpen() || !file.write(errorMapText()) || !file.commit())
        reportMapNotOpened(cMapFile);
}

// Writes the map text as the memories stand now but leaves the commit to commitErrorMapFile(), so
// placements made in between do not show in it.
void Linker::holdErrorMapFile()
{
    if (cMapFile.empty())
        return;
    cErrorMap = std::make_unique<TextFile>(cMapFile);
    if (!cErrorMap->isOpen() || !cErrorMap->write(errorMapText())) {
        // With the pointer cleared, a later commitErrorMapFile() returns at once and the failure
        // is reported a single time.
        cErrorMap.reset();
        reportMapNotOpened(cMapFile);
    }
}

void Linker::commitErrorMapFile()
{
    if (!cErrorMap)
        return;
    if (!cErrorMap->commit())
        reportMapNotOpened(cMapFile);
    // Dropped whether or not the commit worked, so a second call does nothing.
    cErrorMap.reset();
}
