// What both stream processors share: the slot buffers of one process call, the parameter
// block entry and the metered chunk loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/parameters/parameter_block.h"
#include "host/channel_interleave.h"
#include "host/metering/level_metering.h"
#include "host/processors/output_mask.h"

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

// A parameter block of byteCount bytes into the engine; 0 for a missing block.
template <typename Engine>
std::int32_t LoadParameterBlock(Engine& engine, std::uint32_t byteCount,
                                const std::uint32_t* words) {
  if (words == nullptr && byteCount >= 4) return 0;
  return static_cast<std::int32_t>(engine.LoadDSPParams(byteCount >> 2, words));
}

// The output mask of a stream laid out by what the engine's speaker layout produces.
inline std::uint32_t OutputMaskOf(const SpeakerLayout& layout, std::int32_t outChannels) {
  return ComputeOutputMask(layout.hasCentre != 0, layout.hasLfe != 0, layout.hasSurround != 0,
                           layout.hasBack != 0, outChannels);
}

// The level metering of a stream processor, with the chunk loop that feeds it.
class MeteredStream : public CLevelMetering {
 protected:
  using CLevelMetering::CLevelMetering;

  // The present flags follow outMask even for no frames. Otherwise the frames go in chunks of
  // at most kMaxBlockFrames: de-interleave by inMask, input peaks, run(slots, n) unless
  // bypassed, re-interleave by outMask, output peaks; then the load and the publication.
  template <typename Run>
  void ProcessMetered(std::uint32_t inMask, const float* in, std::int32_t inChannels,
                      std::uint32_t outMask, float* out, std::int32_t outChannels,
                      std::uint32_t frames, bool bypass, std::int32_t sampleRate, Run run) {
    SlotBuffers b;
    const float* const* constSlots = b.slots;
    InterleaveByMask(outMask, out, outChannels, 0, constSlots, b.outputPresent);
    if (frames == 0) return;
    for (std::uint32_t left = frames; left > 0;) {
      const auto n = static_cast<std::int32_t>(left < kMaxBlockFrames ? left : kMaxBlockFrames);
      DeinterleaveByMask(inMask, in, inChannels, n, b.slots, b.inputPresent);
      AccumulateInputPeaks(constSlots, b.inputPresent, n);
      if (!bypass) run(b.slots, n);
      InterleaveByMask(outMask, out, outChannels, n, constSlots, b.outputPresent);
      AccumulateOutputPeaks(constSlots, b.outputPresent, n);
      in += static_cast<std::ptrdiff_t>(inChannels) * n;
      out += static_cast<std::ptrdiff_t>(outChannels) * n;
      left -= static_cast<std::uint32_t>(n);
    }
    EndTiming(frames, sampleRate);
    Publish(b.inputPresent, b.outputPresent);
  }
};

}  // namespace qx
