#ifndef KP_COM_TEXT16_H
#define KP_COM_TEXT16_H

#include <string>
#include <string_view>

namespace kp::com {

// Wide strings crossing interfaces are UTF-16; the rest of the system holds
// UTF-8 bytes. A byte that is not part of valid UTF-8 (a file name in some
// other encoding) travels as a lone surrogate U+DC80..U+DCFF and comes back
// as the same byte, so any path survives the round trip.
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);
// A null pointer reads as the empty text.
std::string toUtf8(const char16_t *text);

} // namespace kp::com

#endif
