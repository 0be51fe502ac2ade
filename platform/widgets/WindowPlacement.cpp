// Window frames between the y-up and the y-down screen spaces.
#include "platform/widgets/WindowPlacement.h"

namespace platform BRENVO_EXPORT {

// The conversion is its own inverse: the lower edge of one space is the upper edge of the other.
Frame toYUp(const Frame& yDown, double primaryScreenHeight)
{
    return {yDown.x, primaryScreenHeight - (yDown.y + yDown.height), yDown.width, yDown.height};
}

Frame toYDown(const Frame& yUp, double primaryScreenHeight)
{
    return {yUp.x, primaryScreenHeight - (yUp.y + yUp.height), yUp.width, yUp.height};
}

}  // namespace platform
