#include "OutputFile.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

OutputFile::OutputFile(const std::string &target) : cTarget(target)
{
    std::string::size_type sep = target.find_last_of('/');
    std::string folder = sep == std::string::npos ? std::string() : target.substr(0, sep + 1);
    std::string pattern = folder + ".ky-tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return;
    // mkstemp makes the file private; give it the mode an ordinary new file has.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    cTempName = name.data();
    cFile = fdopen(fd, "wb");
    if (!cFile) {
        close(fd);
        std::remove(cTempName.c_str());
        cTempName.clear();
    }
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::write(const void *bytes, size_t count)
{
    if (!cFile)
        return false;
    if (count && std::fwrite(bytes, 1, count, cFile) != count)
        cFailed = true;
    return !cFailed;
}

bool OutputFile::commit()
{
    if (!cFile)
        return false;
    bool ok = !cFailed && std::fflush(cFile) == 0 && !std::ferror(cFile);
    ok = std::fclose(cFile) == 0 && ok;
    cFile = nullptr;
    if (ok)
        ok = std::rename(cTempName.c_str(), cTarget.c_str()) == 0;
    if (!ok)
        std::remove(cTempName.c_str());
    cTempName.clear();
    return ok;
}

void OutputFile::discard()
{
    if (cFile) {
        std::fclose(cFile);
        cFile = nullptr;
    }
    if (!cTempName.empty()) {
        std::remove(cTempName.c_str());
        cTempName.clear();
    }
}
