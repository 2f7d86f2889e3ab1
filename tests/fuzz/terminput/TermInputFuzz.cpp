// Feeds arbitrary terminal input to the key and mouse decoder, whole and
// split at every third byte: it never fails, keeps nothing it cannot use
// and gives only well-formed events.

#include <cstddef>
#include <cstdint>
#include <string>

#include "UtAssert.h"
#include "tui/Input.h"

namespace {

size_t drain(kp::tui::InputDecoder &decoder)
{
    size_t count = 0;
    kp::tui::InputEvent event;
    while (decoder.next(event)) {
        ++count;
        if (event.type == kp::tui::InputEvent::Type::Mouse)
            KY_ASSERT(event.button >= 0 && event.button <= 3 && event.wheel >= -1 && event.wheel <= 1 &&
                      (event.wheel == 0 || event.button == 3));
        if (event.type == kp::tui::InputEvent::Type::Key)
            KY_ASSERT(event.virtualKey != 0);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    kp::tui::InputDecoder whole;
    whole.feed(bytes);
    KY_ASSERT(drain(whole) <= size);
    kp::tui::InputDecoder pieces;
    size_t events = 0;
    for (size_t at = 0; at < size; at += 3) {
        pieces.feed(bytes.substr(at, 3));
        events += drain(pieces);
    }
    KY_ASSERT(events <= size);
    return 0;
}
