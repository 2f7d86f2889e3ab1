#ifndef KY_OBJECTRECT_H
#define KY_OBJECTRECT_H

// The part of a component's position that its host's clip rectangle leaves
// visible; an empty intersection gives an empty rectangle, never a negative
// one.

#include "com/Control.h"
#include "ui/Types.h"

#include <algorithm>
#include <cstdint>

namespace ky::stim {

inline kp::ui::Rect visibleObjectRect(const kp::com::RECT &position, const kp::com::RECT &clip)
{
    const int32_t left = std::max(position.left, clip.left);
    const int32_t top = std::max(position.top, clip.top);
    const int32_t right = std::max(left, std::min(position.right, clip.right));
    const int32_t bottom = std::max(top, std::min(position.bottom, clip.bottom));
    return kp::ui::Rect{left, top, right, bottom};
}

} // namespace ky::stim

#endif
