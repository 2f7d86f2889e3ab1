#ifndef KY_DATETEXT_H
#define KY_DATETEXT_H

#include <cstdint>
#include <string>

// The fixed English form of a time stamp, "Thu Jan 01 00:00:00 1970", in
// the local time zone, with no line end. Independent of the locale.
std::string dateText(uint32_t seconds);

#endif
