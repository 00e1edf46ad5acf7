// Moves interleaved blocks laid out by a speaker-position channel mask (one bit per speaker,
// channels in ascending bit order) into the eight channel slots and back.
#pragma once

#include <cstdint>

#include "dsp/dsp_primitives.h"  // kMaxBlockFrames

namespace qx {

inline constexpr int kChannelSlotCount = 8;

// The slots, in the order the engines take them and the meter records list them.
enum ChannelSlot : int {
  kSlotL = 0,
  kSlotR = 1,
  kSlotC = 2,
  kSlotLfe = 3,
  kSlotBL = 4,  // back pair: the engines' surround pair
  kSlotBR = 5,
  kSlotSL = 6,  // side pair: the engines' back pair
  kSlotSR = 7,
};

// The slot that mask bit b feeds, or -1 for a channel without a slot (b in 0..30).
int SlotOfMaskBit(int bit);

// Fills the slots from in (frames × channels samples); slots without a channel get zeros.
// present[s] is 1 for each slot that took a channel.
void DeinterleaveByMask(std::uint32_t mask, const float* in, std::int32_t channels,
                        std::int32_t frames, float* const slots[kChannelSlotCount],
                        std::uint8_t present[kChannelSlotCount]);

// Writes the slots into out (frames × channels samples); channels without a slot keep what
// out held. With frames 0 only the present flags are computed.
void InterleaveByMask(std::uint32_t mask, float* out, std::int32_t channels, std::int32_t frames,
                      const float* const slots[kChannelSlotCount],
                      std::uint8_t present[kChannelSlotCount]);

}  // namespace qx
