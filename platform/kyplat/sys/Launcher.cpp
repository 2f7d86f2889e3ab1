/*
 * Starts programs detached from the caller and opens files and help through the desktop.
 * openWithDesktop and the desktop help viewer end up in the free launch function, which asks the
 * current launcher, so one fake set by setLauncher catches them all. Launcher and help viewer are
 * atomic pointers to built-in objects; replacements are not owned and must outlive their use.
 */
#include "sys/Launcher.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kp::sys {

namespace {

// Starts the program from a short-lived intermediate child: the program
// becomes an orphan that init reaps, and the only wait is for the
// intermediate, which ends at once with the outcome of the spawn.
class PosixLauncher : public Launcher
{
public:
    bool launch(const std::string &program, const std::vector<std::string> &args) override
    {
        if (program.empty())
            return false;
        std::vector<std::string> words;
        words.push_back(program);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        // Taken only once words is complete: argv points into its strings, and a later growth
        // could move them. Both must live until the spawn.
        for (std::string &word : words)
            argv.push_back(word.data());
        // The spawn finds the end of the arguments by this null.
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return false;
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The new session detaches the program from the caller's terminal. Blocked and ignored
        // signals would otherwise be inherited across the exec, so the mask is emptied and every
        // signal reset to its default.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);

        bool started = false;
        // Arguments, file actions and attributes are all built before the fork, so the child only
        // has to spawn and exit.
        const pid_t intermediate = fork();
        if (intermediate == 0) {
            pid_t pid;
            const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
            // _exit skips the exit handlers and stdio flushing inherited from the parent, which
            // would otherwise run twice. The code carries the spawn's outcome: 0 for started, 127
            // for not.
            _exit(rc == 0 ? 0 : 127);
        }
        if (intermediate > 0) {
            int status = 0;
            // A signal can interrupt the wait; stopping then would leave the intermediate
            // unreaped.
            while (waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
            }
            // An intermediate ended by a signal counts as a failed start, as does a failed fork,
            // which never gets here.
            started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }
};

class DesktopHelpViewer : public HelpViewer
{
public:
    bool open(const std::string &file, uint32_t context) override
    {
        // Stored before the file is tried, so the context is remembered even when nothing could be
        // opened.
        cLastContext = context;
        return !file.empty() && openWithDesktop(file);
    }
    std::atomic<uint32_t> cLastContext{0};
};

PosixLauncher gSystemLauncher;
std::atomic<Launcher *> gLauncher{&gSystemLauncher};
DesktopHelpViewer gDesktopHelpViewer;
std::atomic<HelpViewer *> gHelpViewer{&gDesktopHelpViewer};

} // namespace

// Returns the real launcher even while a replacement is set.
Launcher &systemLauncher()
{
    return gSystemLauncher;
}

Launcher &launcher()
{
    return *gLauncher.load();
}

void setLauncher(Launcher *replacement)
{
    gLauncher.store(replacement ? replacement : &gSystemLauncher);
}

bool launch(const std::string &program, const std::vector<std::string> &args)
{
    return launcher().launch(program, args);
}

// The second command is tried only when the first could not be started. An opener that starts and
// fails later still counts as success.
bool openWithDesktop(const std::string &path)
{
    return launch("xdg-open", {path}) || launch("gio", {"open", path});
}

HelpViewer &helpViewer()
{
    return *gHelpViewer.load();
}

void setHelpViewer(HelpViewer *replacement)
{
    gHelpViewer.store(replacement ? replacement : &gDesktopHelpViewer);
}

// Reads the built-in viewer, so it stays unchanged while a replacement handles the calls; 0 before
// the first one.
uint32_t lastHelpContext()
{
    return gDesktopHelpViewer.cLastContext.load();
}

} // namespace kp::sys
