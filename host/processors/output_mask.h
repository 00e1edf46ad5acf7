// The output channel mask that a stream processor derives from its engine's speaker layout.
#pragma once

#include <cstdint>

namespace qx {

// Front pair, then centre, LFE, the back pair and the side pair as the layout has them; while
// the mask carries fewer channels than outChannels, the next missing one of centre, LFE, back
// left, back right, side left and side right is added.
std::uint32_t ComputeOutputMask(bool hasCentre, bool hasLfe, bool hasSurround, bool hasBack,
                                std::int32_t outChannels);

}  // namespace qx
