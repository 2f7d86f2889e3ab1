// Draws arbitrary bytes as the text of a screen row, whole and as a text
// pane would show them: whatever a file holds, what reaches the terminal is
// well-formed UTF-8 with no control character outside the escape sequences
// the screen writes itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "UtAssert.h"
#include "tui/Screen.h"

namespace {

// Every byte outside an escape sequence is printable UTF-8.
void checkOutput(const std::string &bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] == '\x1b') {
            KY_ASSERT(at + 1 < bytes.size() && bytes[at + 1] == '[');
            at += 2;
            while (at < bytes.size() && (bytes[at] < 0x40 || bytes[at] > 0x7E))
                ++at;
            KY_ASSERT(at < bytes.size());
            ++at;
            continue;
        }
        size_t length = 0;
        const char32_t ch = kp::tui::decodeAt(bytes, at, length);
        KY_ASSERT(kp::tui::printable(ch));
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    kp::tui::Screen screen;
    screen.resize(4, 40);
    const int used = screen.text(1, 3, bytes, 40);
    KY_ASSERT(used >= 0 && used <= 40 && static_cast<size_t>(used) <= size);
    for (size_t i = 0; i < size && i < 40; ++i)
        screen.put(2, static_cast<int>(i), bytes[i]);
    checkOutput(screen.flush());
    // Every character decoded is one code point of the text.
    KY_ASSERT(kp::tui::decodeUtf8(bytes).size() <= size);
    return 0;
}
