/*
 * Converts identifiers to text and back at run time; parsing goes through the same constexpr
 * parser that checks literals during compilation.
 */
#include "com/Guid.h"

#include "com/Text16.h"

#include <cstdio>

namespace kp::com {

std::string guidToString(const GUID &guid)
{
    // 32 digits, four dashes and two braces make 38 characters, plus the terminating zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    return text;
}

std::u16string guidToString16(const GUID &guid)
{
    return toUtf16(guidToString(guid));
}

std::optional<GUID> guidFromString(std::string_view text)
{
    return detail::parseGuid(text);
}

} // namespace kp::com
