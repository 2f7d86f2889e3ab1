#ifndef KY_OUTPUTFILE_H
#define KY_OUTPUTFILE_H

#include <cstdio>
#include <string>

// An output file written under a private temporary name in the target's
// folder and renamed over the target only by commit(), so a run that fails
// never leaves a half-written file that looks good, and an older file of
// that name stays as it was. Destroyed without commit(), the temporary file
// is removed.
//
// Every live temporary file is registered, so the process's other ways out
// remove it too: removeTemporaries() (called by Error::terminate and by a
// failed assertion) and the handlers of SIGINT, SIGTERM and SIGHUP, which
// remove them and then let the signal end the process as it would have.
//
// Replacing a file keeps what its owner set on it: the new file gets the
// old one's permission bits (and its owner and group where the process may
// set them), and a target that is a symbolic link has the file it points to
// replaced, so the link and its file never part. A file with several hard
// links is replaced by the rename like any other: the other names keep the
// old contents.
class OutputFile
{
public:
    // Removes every live temporary file. Safe inside a signal handler; the
    // OutputFile objects stay valid (their later clean-up finds nothing).
    static void removeTemporaries() noexcept;
    // Installs those handlers now rather than with the first temporary
    // file, so a program can put its own handler over one of them.
    static void installSignalHandlers();

    // A target that is anything but a regular file (a folder, a device
    // node, a FIFO, a socket) cannot be opened, nor one whose name is too
    // long. Installing the handlers also makes a file-size limit a write
    // error (SIGXFSZ is ignored).
    explicit OutputFile(const std::string &target);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // False when the temporary file could not be created.
    bool isOpen() const { return cFile != nullptr; }
    FILE *file() { return cFile; }
    const std::string &target() const { return cTarget; }
    // The file that commit() replaces: the target, or the file a symbolic
    // link as the target leads to.
    const std::string &destination() const { return cDestination; }

    bool write(const void *bytes, size_t count);
    bool write(const std::string &text) { return write(text.data(), text.size()); }

    // Flushes, closes and renames; false (and nothing renamed) if any write,
    // the close or the rename failed.
    bool commit();
    // Commits several files as one: either every file is renamed into place,
    // or none is and every target keeps what it held before. False when any
    // file failed; then `failed`, if given, is the index of the first that did.
    static bool commitAll(OutputFile *const *files, size_t count, size_t *failed = nullptr);
    // Drops the temporary file.
    void discard();

private:
    // Flushes and closes; false when anything written was lost.
    bool finish();
    void dropTemporary();

    std::string cTarget;
    std::string cDestination;
    std::string cTempName;
    FILE *cFile = nullptr;
    bool cFailed = false;
};

#endif
