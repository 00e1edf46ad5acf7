// The chunk loop that both stream processors run over one process call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/channel_interleave.h"

namespace qx {

// The eight slot buffers and present flags of one process call (on the caller's stack).
struct SlotBuffers {
  alignas(64) float data[kChannelSlotCount][kMaxBlockFrames];
  float* slots[kChannelSlotCount];
  std::uint8_t inputPresent[kChannelSlotCount];
  std::uint8_t outputPresent[kChannelSlotCount];

  SlotBuffers() {
    for (int s = 0; s < kChannelSlotCount; ++s) slots[s] = data[s];
  }
  SlotBuffers(const SlotBuffers&) = delete;
  SlotBuffers& operator=(const SlotBuffers&) = delete;
};

// Cuts frames into chunks of at most kMaxBlockFrames; for each chunk: de-interleave by inMask,
// afterInput(n), run(n) unless bypassed, re-interleave by outMask, afterOutput(n).
template <typename AfterInput, typename Run, typename AfterOutput>
void ProcessInChunks(SlotBuffers& b, std::uint32_t inMask, const float* in, std::int32_t inChannels,
                     std::uint32_t outMask, float* out, std::int32_t outChannels,
                     std::uint32_t frames, bool bypass, AfterInput afterInput, Run run,
                     AfterOutput afterOutput) {
  const float* const* constSlots = b.slots;
  std::uint32_t left = frames;
  while (left > 0) {
    const auto n = static_cast<std::int32_t>(left < kMaxBlockFrames ? left : kMaxBlockFrames);
    DeinterleaveByMask(inMask, in, inChannels, n, b.slots, b.inputPresent);
    afterInput(n);
    if (!bypass) run(n);
    InterleaveByMask(outMask, out, outChannels, n, constSlots, b.outputPresent);
    afterOutput(n);
    in += static_cast<std::ptrdiff_t>(inChannels) * n;
    out += static_cast<std::ptrdiff_t>(outChannels) * n;
    left -= static_cast<std::uint32_t>(n);
  }
}

}  // namespace qx
