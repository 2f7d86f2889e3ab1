#ifndef KY_FUZZFOLDER_H
#define KY_FUZZFOLDER_H

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "UtAssert.h"

// One private folder for the files a fuzz target writes, made under the
// system's temporary folder as <tag>-XXXXXX and removed with all it holds
// when the object goes.
class FuzzFolder
{
public:
    explicit FuzzFolder(const std::string &tag)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
        KY_ASSERT(mkdtemp(pattern.data()) != nullptr);
        cPath = pattern;
    }
    ~FuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(cPath, ignored);
    }
    FuzzFolder(const FuzzFolder &) = delete;
    FuzzFolder &operator=(const FuzzFolder &) = delete;

    const std::string &path() const { return cPath; }
    std::string file(const std::string &name) const { return cPath + "/" + name; }

private:
    std::string cPath;
};

#endif
