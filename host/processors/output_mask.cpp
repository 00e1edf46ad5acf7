/*
 * Turns speaker-layout flags into a channel mask and widens it to the wanted channel count; a mask
 * that already carries more channels keeps them all.
 */
#include "host/processors/output_mask.h"

#include <bit>

namespace qx {

std::uint32_t ComputeOutputMask(bool hasCentre, bool hasLfe, bool hasSurround, bool hasBack,
                                std::int32_t outChannels) {
  std::uint32_t mask = 0x3;
  if (hasCentre) mask |= 0x4;
  if (hasLfe) mask |= 0x8;
  if (hasSurround) mask |= 0x30;
  if (hasBack) mask |= 0x600;
  static constexpr std::uint32_t kFill[] = {0x4, 0x8, 0x10, 0x20, 0x200, 0x400};
  std::int32_t count = std::popcount(mask & 0x7FFFFFFFu);
  // Front pair alone with outChannels 4: 0x3 gains 0x4, then 0x8, ending at 0xF.
  while (count < outChannels) {
    for (std::uint32_t bit : kFill) {
      if ((mask & bit) == 0) {
        mask |= bit;
        break;
      }
    }
    ++count;  // with all six set the count rises without a change
  }
  return mask;
}

}  // namespace qx
