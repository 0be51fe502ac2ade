// Window frames in two coordinate spaces, and the conversion between them.
//
// The library's alert placement is defined in "y-up" screen space: the origin is the lower-left
// corner of the primary screen, y grows upward and a frame's origin is its lower-left corner.
// Qt uses "y-down" space: the origin is the top-left corner of the primary screen and a
// geometry's origin is its top-left corner. Both measure in the same device-independent pixels.
#pragma once

#include "brenvo/Export.h"

namespace platform BRENVO_EXPORT {

// A window's frame in y-up screen coordinates: the lower-left corner and the size.
struct Frame {
    double x = 0;       // of the lower-left corner, from the screen's left edge
    double y = 0;       // of the lower-left corner, from the screen's lower edge
    double width = 0;   // the size, in the same units
    double height = 0;  // (y-up: the frame reaches from y to y + height)
};

// A y-down geometry (Qt's) as a y-up frame, given the primary screen's height.
[[nodiscard]] Frame toYUp(const Frame& yDown, double primaryScreenHeight);

// A y-up frame as a y-down geometry (Qt's), given the primary screen's height.
[[nodiscard]] Frame toYDown(const Frame& yUp, double primaryScreenHeight);

}  // namespace platform
