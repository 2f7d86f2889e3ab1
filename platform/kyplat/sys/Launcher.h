#ifndef KP_SYS_LAUNCHER_H
#define KP_SYS_LAUNCHER_H

#include <cstdint>
#include <string>
#include <vector>

namespace kp::sys {

// Starts programs on the user's behalf without waiting for them.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // Starts `program` (searched on PATH when it has no "/") with `args`,
    // each passed on as one argument exactly as given; no shell is
    // involved. True when the program was started.
    virtual bool launch(const std::string &program, const std::vector<std::string> &args) = 0;
};

// The real launcher: the program runs in a session of its own with its
// standard streams on /dev/null, and is never waited for yet never left as
// a zombie.
Launcher &systemLauncher();
// The launcher in use; a test sets a fake (not owned), null restores.
Launcher &launcher();
void setLauncher(Launcher *replacement);

bool launch(const std::string &program, const std::vector<std::string> &args);

// Opens a file or folder with the desktop's default program: "xdg-open",
// or "gio open" when that cannot be started.
bool openWithDesktop(const std::string &path);

// Where help files are shown. The desktop viewer hands the file to the
// desktop opener; a help context cannot be passed on that way, so it only
// remembers the last one asked for.
class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    virtual bool open(const std::string &file, uint32_t context) = 0;
};

HelpViewer &helpViewer();
void setHelpViewer(HelpViewer *replacement);
// The context of the last help the desktop viewer opened.
uint32_t lastHelpContext();

} // namespace kp::sys

#endif
