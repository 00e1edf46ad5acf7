#include "host/channel_interleave.h"

#include <cstring>

namespace qx {
namespace {

// Slot of each mask bit 0..17; bits 18..30 carry channels without a slot.
constexpr int kSlotOfBit[18] = {
    kSlotL,    // 0x1      front left
    kSlotR,    // 0x2      front right
    kSlotC,    // 0x4      front centre
    kSlotLfe,  // 0x8      low frequency
    kSlotBL,   // 0x10     back left
    kSlotBR,   // 0x20     back right
    kSlotL,    // 0x40     front left of centre
    kSlotR,    // 0x80     front right of centre
    kSlotC,    // 0x100    back centre
    kSlotSL,   // 0x200    side left
    kSlotSR,   // 0x400    side right
    kSlotC,    // 0x800    top centre
    kSlotL,    // 0x1000   top front left
    kSlotC,    // 0x2000   top front centre
    kSlotR,    // 0x4000   top front right
    kSlotBL,   // 0x8000   top back left
    kSlotC,    // 0x10000  top back centre
    kSlotBR,   // 0x20000  top back right
};

// Calls transfer(channel, slot) for each channel that wins a slot, in mask-bit order.
template <typename Transfer>
void WalkMask(std::uint32_t mask, std::int32_t channels, std::uint8_t present[kChannelSlotCount],
              Transfer transfer) {
  std::memset(present, 0, kChannelSlotCount);
  std::int32_t n = 0;
  for (int bit = 0; bit <= 30 && n < channels; ++bit) {
    if ((mask & (std::uint32_t{1} << bit)) == 0) continue;
    const int slot = SlotOfMaskBit(bit);
    if (slot >= 0 && present[slot] == 0) {
      transfer(n, slot);
      present[slot] = 1;
    }
    ++n;  // a channel without a slot, or whose slot a lower bit took, is passed over
  }
}

// Copies one strided channel; four frames per step, then the tail. Raw 32-bit moves keep
// every bit pattern (signalling NaNs included).
void Gather(const float* in, std::ptrdiff_t stride, std::int32_t frames, float* slot) {
  std::int32_t f = 0;
  for (; f + 4 <= frames; f += 4) {
    std::memcpy(slot + f, in + f * stride, 4);
    std::memcpy(slot + f + 1, in + (f + 1) * stride, 4);
    std::memcpy(slot + f + 2, in + (f + 2) * stride, 4);
    std::memcpy(slot + f + 3, in + (f + 3) * stride, 4);
  }
  for (; f < frames; ++f) std::memcpy(slot + f, in + f * stride, 4);
}

void Scatter(const float* slot, std::int32_t frames, float* out, std::ptrdiff_t stride) {
  std::int32_t f = 0;
  for (; f + 4 <= frames; f += 4) {
    std::memcpy(out + f * stride, slot + f, 4);
    std::memcpy(out + (f + 1) * stride, slot + f + 1, 4);
    std::memcpy(out + (f + 2) * stride, slot + f + 2, 4);
    std::memcpy(out + (f + 3) * stride, slot + f + 3, 4);
  }
  for (; f < frames; ++f) std::memcpy(out + f * stride, slot + f, 4);
}

}  // namespace

int SlotOfMaskBit(int bit) {
  if (bit < 0 || bit >= static_cast<int>(sizeof kSlotOfBit / sizeof kSlotOfBit[0])) return -1;
  return kSlotOfBit[bit];
}

void DeinterleaveByMask(std::uint32_t mask, const float* in, std::int32_t channels,
                        std::int32_t frames, float* const slots[kChannelSlotCount],
                        std::uint8_t present[kChannelSlotCount]) {
  const bool move = in != nullptr && frames > 0;
  WalkMask(mask, channels, present, [&](std::int32_t channel, int slot) {
    if (move) Gather(in + channel, channels, frames, slots[slot]);
  });
  if (frames <= 0) return;
  for (int s = 0; s < kChannelSlotCount; ++s) {
    if (present[s] == 0) std::memset(slots[s], 0, static_cast<std::size_t>(frames) * sizeof(float));
  }
}

void InterleaveByMask(std::uint32_t mask, float* out, std::int32_t channels, std::int32_t frames,
                      const float* const slots[kChannelSlotCount],
                      std::uint8_t present[kChannelSlotCount]) {
  const bool move = out != nullptr && frames > 0;
  WalkMask(mask, channels, present, [&](std::int32_t channel, int slot) {
    if (move) Scatter(slots[slot], frames, out + channel, channels);
  });
}

}  // namespace qx
