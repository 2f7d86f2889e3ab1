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
class OutputFile
{
public:
    // Removes every live temporary file. Safe inside a signal handler; the
    // OutputFile objects stay valid (their later clean-up finds nothing).
    static void removeTemporaries() noexcept;
    // Installs those handlers now rather than with the first temporary
    // file, so a program can put its own handler over one of them.
    static void installSignalHandlers();

    explicit OutputFile(const std::string &target);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // False when the temporary file could not be created.
    bool isOpen() const { return cFile != nullptr; }
    FILE *file() { return cFile; }
    const std::string &target() const { return cTarget; }

    bool write(const void *bytes, size_t count);
    bool write(const std::string &text) { return write(text.data(), text.size()); }

    // Flushes, closes and renames; false (and nothing renamed) if any write,
    // the close or the rename failed.
    bool commit();
    // Drops the temporary file.
    void discard();

private:
    std::string cTarget;
    std::string cTempName;
    FILE *cFile = nullptr;
    bool cFailed = false;
};

#endif
