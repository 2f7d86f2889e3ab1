#ifndef KY_CONTROLLER_SCLSINK_H
#define KY_CONTROLLER_SCLSINK_H

#include "TextFile.h"

#include <memory>
#include <string>

namespace ky::stim {

// The receiving SCL file of one conversion. The text goes to a temporary
// file beside the target and replaces it only when the conversion closes the
// sink with every write intact, so a failed or abandoned conversion leaves a
// new file unmade and an attached file as it was.
class SclSink
{
public:
    bool isOpen() const { return cFile != nullptr; }
    // The file the open sink will replace.
    const std::string &target() const { return cTarget; }
    // Starts the target with `text` (a new file's head, or the kept part of
    // an attached file and its "merged" line).
    bool open(const std::string &target, const std::string &text);
    bool append(const std::string &chunk);
    // Writes the closing line and puts the file in place; false when any
    // write or the rename failed (nothing then replaces the target).
    bool close();
    // Drops what was written; the target stays as it was.
    void discard();

private:
    std::unique_ptr<TextFile> cFile;
    std::string cTarget;
    bool cFailed = false;
};

} // namespace ky::stim

#endif
