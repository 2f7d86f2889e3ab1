// Feeds arbitrary bytes to the registry file reader. Whatever it accepts
// must write out as text that reads back to the same tree and writes the
// same text again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "UtAssert.h"
#include "reg/RegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    kp::reg::Tree tree;
    std::string error;
    if (!kp::reg::parseRegistryText(text, tree, error)) {
        KY_ASSERT(!error.empty());
        KY_ASSERT(tree == kp::reg::Tree());
        return 0;
    }
    const std::string written = kp::reg::formatRegistryText(tree);
    kp::reg::Tree again;
    KY_ASSERT(kp::reg::parseRegistryText(written, again, error));
    KY_ASSERT(again == tree);
    KY_ASSERT(kp::reg::formatRegistryText(again) == written);
    return 0;
}
