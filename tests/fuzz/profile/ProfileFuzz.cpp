// Feeds arbitrary bytes to the settings-file reader and writer as a file.
// Reads never fail or overrun their buffer; a key written is read back as
// written, and writing it again changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "UtAssert.h"
#include "sys/Profile.h"

namespace {

std::string scratchFile()
{
    return "/tmp/ky-profile-fuzz-" + std::to_string(getpid()) + ".ini";
}

std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kp::sys;
    const std::string file = scratchFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    for (const char *section : {"KYASMWIN", "S", ""})
        for (const char *key : {"Source", "K", ""}) {
            const std::string value = getPrivateProfileString(section, key, "dflt", 250, file);
            KY_ASSERT(value.size() < 250);
            KY_ASSERT(getPrivateProfileString(section, key, "dflt", 1, file).empty());
        }
    if (writePrivateProfileString("KYASMWIN", "Source", "A.ASM", file)) {
        KY_ASSERT(getPrivateProfileString("KYASMWIN", "Source", "", 250, file) == "A.ASM");
        const std::string once = contents(file);
        KY_ASSERT(writePrivateProfileString("KYASMWIN", "Source", "A.ASM", file));
        KY_ASSERT(contents(file) == once);
        // Removes the first of the key's lines; a later duplicate may remain.
        KY_ASSERT(writePrivateProfileString("KYASMWIN", "Source", nullptr, file));
    }
    std::remove(file.c_str());
    return 0;
}
