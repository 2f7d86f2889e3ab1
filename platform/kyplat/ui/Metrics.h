#ifndef KP_UI_METRICS_H
#define KP_UI_METRICS_H

#include "ui/Types.h"

namespace kp::ui {

// The fixed measures of the model: every dialog font maps a dialog unit to
// the same pixels, and frames and captions have one size, so that sizes a
// component reports (its view rectangle) are exact and testable.
constexpr int32_t kDialogBaseUnitX = 6;  // pixels per 4 horizontal dialog units
constexpr int32_t kDialogBaseUnitY = 13; // pixels per 8 vertical dialog units
constexpr int32_t SM_CXSIZEFRAME = 4;
constexpr int32_t SM_CYSIZEFRAME = 4;
constexpr int32_t SM_CYCAPTION = 18;
// The width of a character of the dialog font, for text extents.
constexpr int32_t kAverageCharWidth = 6;

constexpr int32_t dluToPixelsX(int32_t units)
{
    return units * kDialogBaseUnitX / 4;
}
constexpr int32_t dluToPixelsY(int32_t units)
{
    return units * kDialogBaseUnitY / 8;
}
// MapDialogRect: a rectangle in dialog units (left, top, right, bottom) in pixels.
constexpr Rect mapDialogRect(const Rect &units)
{
    return Rect{dluToPixelsX(units.left), dluToPixelsY(units.top), dluToPixelsX(units.right),
                dluToPixelsY(units.bottom)};
}

} // namespace kp::ui

#endif
